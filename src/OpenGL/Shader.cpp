/*
 * Turns shader text into a linked GL program on first use and feeds uniforms to it. Enabling a
 * shader builds it if needed and records it in the static CURRENT and CURRENT_ID, which the static
 * uniform setters then use to find their target and its cached locations. These statics must
 * mirror what GL has bound, so code that changes the program elsewhere has to keep them in step. A
 * failed build leaves its objects in place until the next attempt or the cleanup removes them.
 */
#include "OpenGL/Shader.h"

#include "util/Assert.h"
#include "OpenGL/CurrentContext.h"
#include "OpenGL/ShaderSource.h"
#include "util/DebugTrace.h"

#include <QOpenGLFunctions_3_3_Core>

#include <algorithm>

namespace tam {

// Goes up in the constructor and down in the destructor.
std::atomic<int> Shader::COUNT{0};
Shader* Shader::CURRENT = nullptr;
GLuint Shader::CURRENT_ID = 0;

namespace {

using GetParameter = void (QOpenGLFunctions_3_3_Core::*)(GLuint, GLenum, GLint*);
using GetInfoLog = void (QOpenGLFunctions_3_3_Core::*)(GLuint, GLsizei, GLsizei*, GLchar*);

// The info log of a stage or program object, through its pair of getters.
std::string infoLog(GLuint object, GetParameter getParameter, GetInfoLog getInfoLog)
{
    // GL counts the terminating null in this length, hence the trimming at the end; a length of 0
    // gives an empty string.
    GLint length = 0;
    (gl->*getParameter)(object, GL_INFO_LOG_LENGTH, &length);
    std::string log(size_t(length > 0 ? length : 0), '\0');
    if (length > 0)
        (gl->*getInfoLog)(object, length, nullptr, &log[0]);
    while (!log.empty() && log.back() == '\0')
        log.pop_back();
    return log;
}

std::string stageLog(GLuint stage)
{
    return infoLog(stage, &QOpenGLFunctions_3_3_Core::glGetShaderiv, &QOpenGLFunctions_3_3_Core::glGetShaderInfoLog);
}

std::string programLog(GLuint program)
{
    return infoLog(program, &QOpenGLFunctions_3_3_Core::glGetProgramiv,
                   &QOpenGLFunctions_3_3_Core::glGetProgramInfoLog);
}

// A sampler left on unit 0 would meet the first texture of another type
// there, which the driver refuses at the draw.
void bindFetchUnit(GLuint program)
{
    const GLint at = gl->glGetUniformLocation(program, "VertexPositions");
    // The program has no such sampler in use, so there is nothing to set.
    if (at < 0)
        return;
    GLint current = 0;
    // glUniform1i acts on the program in use, so this one is bound briefly and the previous one
    // restored, which keeps CURRENT_ID truthful.
    gl->glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    gl->glUseProgram(program);
    gl->glUniform1i(at, kPositionFetchUnit);
    gl->glUseProgram(GLuint(current));
}

} // namespace

Shader::Shader(const std::string& vertexDefines_, const std::string& fragmentDefines_)
    : vertexDefines(vertexDefines_), fragmentDefines(fragmentDefines_)
{
    ++COUNT;
}

Shader::~Shader()
{
    if (CURRENT == this) {
        // A later program may receive the same GL name: it must still be bound.
        CURRENT = nullptr;
        CURRENT_ID = 0;
    }
    deleteObjects();
    --COUNT;
}

void Shader::deleteObjects()
{
    // GL objects can only be deleted with a context current; without one the names are merely
    // forgotten.
    if (hasCurrentGLContext()) {
        // Stages that failed to compile were never attached.
        std::vector<GLuint> attached(stages.size() + 1);
        GLsizei count = 0;
        if (ID)
            gl->glGetAttachedShaders(ID, GLsizei(attached.size()), &count, attached.data());
        // Without a program the count is still 0, so the list becomes empty and no stage is
        // detached.
        attached.resize(size_t(count));
        for (auto it = stages.rbegin(); it != stages.rend(); ++it) {
            if (std::find(attached.begin(), attached.end(), *it) != attached.end())
                gl->glDetachShader(ID, *it);
            gl->glDeleteShader(*it);
        }
        if (ID)
            gl->glDeleteProgram(ID);
    }
    stages.clear();
    ID = 0;
}

void Shader::releaseGL()
{
    // GL only marks a program for deletion while it is in use, so it is unbound first. Comparing
    // the ids also catches the case where CURRENT points elsewhere.
    if (CURRENT == this || (ID != 0 && CURRENT_ID == ID)) {
        if (hasCurrentGLContext())
            gl->glUseProgram(0);
        CURRENT = nullptr;
        CURRENT_ID = 0;
    }
    deleteObjects();
    Compiled = false;
    // A new link may place uniforms differently, so old locations are worthless. References handed
    // out by uniformLocation() end here too.
    locations.clear();
    refreshLocations = true;
}

bool Shader::compile()
{
    return compile(true);
}

bool Shader::compile(bool report)
{
    return build(false, report, nullptr);
}

bool Shader::compile(std::string& log)
{
    log.clear();
    return build(true, true, &log);
}

bool Shader::build(bool checking, bool report, std::string* log)
{
    if (Compiled)
        return true;
    TAM_ASSERT(!text.empty());
    // Drops an error left by earlier calls, so that the check at the end judges this build.
    gl->glGetError();
    // The objects of an earlier failed attempt are not reused.
    deleteObjects();
    ID = gl->glCreateProgram();
    TAM_ASSERT(ID);

    const ShaderSections sections = splitShaderSource(text);
    // A checking build compiles the section as written, while a drawing build passes it through
    // drawingStageText with the shader's defines.
    const std::string vertexText = checking ? sections.vertex : drawingStageText(vertexDefines, sections.vertex);
    const bool hasFragment = !sections.fragment.empty();

    auto makeStage = [&](GLenum kind, const std::string& source) {
        const GLuint stage = gl->glCreateShader(kind);
        // Recorded at once, so deleteObjects() can free the stage even if it never compiles.
        stages.push_back(stage);
        const char* p = source.c_str();
        const GLint length = GLint(source.size());
        gl->glShaderSource(stage, 1, &p, &length);
    };
    makeStage(GL_VERTEX_SHADER, vertexText);
    if (hasFragment) {
        makeStage(GL_FRAGMENT_SHADER,
                  checking ? sections.fragment : drawingStageText(fragmentDefines, sections.fragment));
    } else if (!sections.varyings.empty()) {
        // A program without a fragment stage captures its vertex outputs, each into a buffer of
        // its own. GL takes in the names at link time, so they must be set before glLinkProgram.
        std::vector<const char*> names;
        for (const std::string& v : sections.varyings)
            names.push_back(v.c_str());
        gl->glTransformFeedbackVaryings(ID, GLsizei(names.size()), names.data(), GL_SEPARATE_ATTRIBS);
    }

    bool failed = false;
    // The loop carries on after a failure, so one reporting build traces the log of each broken
    // stage.
    for (GLuint stage : stages) {
        gl->glCompileShader(stage);
        GLint ok = GL_FALSE;
        gl->glGetShaderiv(stage, GL_COMPILE_STATUS, &ok);
        if (ok == GL_TRUE) {
            gl->glAttachShader(ID, stage);
            continue;
        }
        failed = true;
        if (checking)
            *log = stageLog(stage);
        else if (report)
            debugTrace(" " + stageLog(stage));
    }
    if (failed)
        return false;

    gl->glLinkProgram(ID);
    GLint linked = GL_FALSE;
    gl->glGetProgramiv(ID, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) {
        if (checking)
            *log = programLog(ID);
        else
            debugTrace(" " + programLog(ID));
        return false;
    }
    // Runs before the error check below, so a failure in setting the sampler also counts against
    // the build.
    if (!checking)
        bindFetchUnit(ID);
    Compiled = gl->glGetError() == GL_NO_ERROR;
    if (!Compiled)
        debugTrace("ERROR Shader::compile ");
    return Compiled;
}

bool Shader::enable()
{
    // The test for 0 matters: an unbuilt shader has ID 0, which would otherwise match "no program
    // bound" and skip the build.
    if (CURRENT_ID != 0 && CURRENT_ID == ID)
        return true;
    if (!compile())
        return false;
    // The outgoing shader has had its turn to look up locations; from now on its cached ones are
    // trusted.
    if (CURRENT && CURRENT != this)
        CURRENT->refreshLocations = false;
    CURRENT = this;
    CURRENT_ID = ID;
    gl->glUseProgram(ID);
    return CURRENT_ID != 0;
}

void Shader::disable()
{
    // Only ends the lookup phase. The program stays bound in GL, and unbind() is what releases it.
    refreshLocations = false;
}

int& Shader::uniformLocation(const std::string& name)
{
    // A new name starts at -1, an existing one keeps its value. location() replaces the -1 only
    // while refreshLocations is set.
    return locations.emplace(name, -1).first->second;
}

int Shader::location(const std::string& name)
{
    Shader* s = CURRENT;
    if (!s)
        return -1;
    const auto it = s->locations.find(name);
    // While refreshing, even a known name is queried again and its entry overwritten.
    if (it != s->locations.end() && !s->refreshLocations)
        return it->second;
    // A name the program lacks yields -1, which is cached as well, so later calls skip the query
    // once refreshing is over.
    const int loc = gl->glGetUniformLocation(CURRENT_ID, name.c_str());
    s->locations[name] = loc;
    return loc;
}

void Shader::unbind()
{
    // Both are cleared so that the next enable() really binds its program instead of taking the
    // early return.
    CURRENT = nullptr;
    CURRENT_ID = 0;
    gl->glUseProgram(0);
}

std::string Shader::defineLines(const std::string& list)
{
    return shaderDefineLines(list);
}

// Relies on the setter's parameter being called name, and supplies loc to the call. A location of
// -1, from an unknown uniform or no current shader, makes the setter do nothing.
#define TAM_WITH_LOCATION(call)         \
    do {                                \
        const int loc = location(name); \
        if (loc >= 0)                   \
            (call);                     \
    } while (false)

void Shader::setUniform1i(const std::string& name, int v)
{
    TAM_WITH_LOCATION(gl->glUniform1i(loc, v));
}
void Shader::setUniform1f(const std::string& name, float v)
{
    TAM_WITH_LOCATION(gl->glUniform1f(loc, v));
}
void Shader::setUniform2f(const std::string& name, float x, float y)
{
    TAM_WITH_LOCATION(gl->glUniform2f(loc, x, y));
}
void Shader::setUniform3f(const std::string& name, float x, float y, float z)
{
    TAM_WITH_LOCATION(gl->glUniform3f(loc, x, y, z));
}
void Shader::setUniform4f(const std::string& name, float x, float y, float z, float w)
{
    TAM_WITH_LOCATION(gl->glUniform4f(loc, x, y, z, w));
}
void Shader::setUniform2i(const std::string& name, int x, int y)
{
    TAM_WITH_LOCATION(gl->glUniform2i(loc, x, y));
}
void Shader::setUniform4i(const std::string& name, int x, int y, int z, int w)
{
    TAM_WITH_LOCATION(gl->glUniform4i(loc, x, y, z, w));
}
// In the array setters count is the number of uniform elements, not of values: setUniform4fv with
// count 3 reads 12 floats from v.
void Shader::setUniform1iv(const std::string& name, int count, const int* v)
{
    TAM_WITH_LOCATION(gl->glUniform1iv(loc, count, v));
}
void Shader::setUniform2iv(const std::string& name, int count, const int* v)
{
    TAM_WITH_LOCATION(gl->glUniform2iv(loc, count, v));
}
void Shader::setUniform4iv(const std::string& name, int count, const int* v)
{
    TAM_WITH_LOCATION(gl->glUniform4iv(loc, count, v));
}
void Shader::setUniform1fv(const std::string& name, int count, const float* v)
{
    TAM_WITH_LOCATION(gl->glUniform1fv(loc, count, v));
}
void Shader::setUniform2fv(const std::string& name, int count, const float* v)
{
    TAM_WITH_LOCATION(gl->glUniform2fv(loc, count, v));
}
void Shader::setUniform3fv(const std::string& name, int count, const float* v)
{
    TAM_WITH_LOCATION(gl->glUniform3fv(loc, count, v));
}
void Shader::setUniform4fv(const std::string& name, int count, const float* v)
{
    TAM_WITH_LOCATION(gl->glUniform4fv(loc, count, v));
}
// Without transpose GL reads the values column by column; with it, row by row.
void Shader::setUniformMatrix3fv(const std::string& name, int count, bool transpose, const float* v)
{
    TAM_WITH_LOCATION(gl->glUniformMatrix3fv(loc, count, transpose ? GL_TRUE : GL_FALSE, v));
}
void Shader::setUniformMatrix4fv(const std::string& name, int count, bool transpose, const float* v)
{
    TAM_WITH_LOCATION(gl->glUniformMatrix4fv(loc, count, transpose ? GL_TRUE : GL_FALSE, v));
}
// GL names this shape columns first: four columns of three rows, so 12 floats per matrix.
void Shader::setUniformMatrix4x3fv(const std::string& name, int count, bool transpose, const float* v)
{
    TAM_WITH_LOCATION(gl->glUniformMatrix4x3fv(loc, count, transpose ? GL_TRUE : GL_FALSE, v));
}

#undef TAM_WITH_LOCATION

} // namespace tam
