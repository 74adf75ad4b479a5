#pragma once
#include "OpenGL/GLAtom.h"

#include <QtGui/qopengl.h>

#include <atomic>
#include <string>
#include <unordered_map>
#include <vector>

namespace tam {

// The texture unit of the mesh programs' VertexPositions, set when they are
// linked: no other sampler takes it, and the unit stack of the textures
// never reaches it.
constexpr int kPositionFetchUnit = 15;

// One GLSL program of the 3.3 core profile, written as one text in the
// sectioned format of ShaderSource.h. The GPU objects are made on the first
// compile; a program that compiled is never compiled again.
//
// Uniforms are set on the current program by name. Locations are cached: a
// name is asked of the driver when it is new to the program, and every name
// again while the program is in its first use (until its first disable()).
class Shader : public GLAtom {
public:
    std::unordered_map<std::string, int> locations;
    std::string text;
    std::string vertexDefines;
    std::string fragmentDefines;
    std::vector<GLuint> stages;
    GLuint ID = 0;
    bool Compiled = false;
    bool refreshLocations = true;

    // Live programs (read at shut-down to find leaks).
    static std::atomic<int> COUNT;
    // The program made current last by enable(), and its GL name.
    static Shader* CURRENT;
    static GLuint CURRENT_ID;

    Shader(const std::string& vertexDefines, const std::string& fragmentDefines);
    Shader(const Shader&) = delete;
    Shader& operator=(const Shader&) = delete;
    ~Shader() override;

    // The drawing compile, compile(true).
    bool compile() override;
    // Makes the program current, compiling it first if needed.
    bool enable() override;
    // Ends the first use: later uniform setters read the cache.
    void disable() override;
    // The checking compile of the shader-layer editor: the sections as
    // written, no defines, no version line; log gets the failing stage's or
    // the link's info log, and stays empty on success.
    virtual bool compile(std::string& log);
    // The drawing compile: define lines and, where missing, the version line.
    virtual bool compile(bool report);

    // Deletes the GPU objects while a context is current and forgets the
    // compile and the uniform locations: the next use builds the program
    // again from its text. The object itself stays.
    void releaseGL();

    // The cache entry of a name (a new name is entered as -1).
    int& uniformLocation(const std::string& name);

    // The location of a uniform of the current program; -1 when there is no
    // current program or it has no such active uniform.
    static int location(const std::string& name);
    // No program current, none bound. Called after code that bound programs itself.
    static void unbind();
    static std::string defineLines(const std::string& list);

    static void setUniform1i(const std::string& name, int v);
    static void setUniform1f(const std::string& name, float v);
    static void setUniform2f(const std::string& name, float x, float y);
    static void setUniform3f(const std::string& name, float x, float y, float z);
    static void setUniform4f(const std::string& name, float x, float y, float z, float w);
    static void setUniform2i(const std::string& name, int x, int y);
    static void setUniform4i(const std::string& name, int x, int y, int z, int w);
    static void setUniform1iv(const std::string& name, int count, const int* v);
    static void setUniform2iv(const std::string& name, int count, const int* v);
    static void setUniform4iv(const std::string& name, int count, const int* v);
    static void setUniform1fv(const std::string& name, int count, const float* v);
    static void setUniform2fv(const std::string& name, int count, const float* v);
    static void setUniform3fv(const std::string& name, int count, const float* v);
    static void setUniform4fv(const std::string& name, int count, const float* v);
    static void setUniformMatrix3fv(const std::string& name, int count, bool transpose, const float* v);
    static void setUniformMatrix4fv(const std::string& name, int count, bool transpose, const float* v);
    static void setUniformMatrix4x3fv(const std::string& name, int count, bool transpose, const float* v);

private:
    bool build(bool checking, bool report, std::string* log);
    void deleteObjects();
};

} // namespace tam
