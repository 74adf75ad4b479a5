#pragma once
#include "Scene/RenderState.h"
#include "memory/Singleton.h"

#include <QtGui/qopengl.h>

namespace tam {

class Element;

// The orientation gizmo of the view: the coloured unit cube rounded into a
// sphere, drawn in the top-right corner turned with the camera.
class XYZCube : public Singleton<XYZCube> {
public:
    TRenderState RenderState{rtCOLOR};
    Element* Mesh = nullptr; // owned

    ~XYZCube() override;

    // The cube's mesh, made again when it was deleted.
    Element* mesh();
    // Enables the mesh's program of the colour pass; false when the mesh has
    // none or it cannot be enabled.
    bool enableShader();
    // Deletes the mesh (the caller has the context current).
    void deleteMesh();
    // Whether the cube has been made (without making it).
    static bool made();

private:
    friend class Singleton<XYZCube>;
    XYZCube();
};

// A fixed vertex buffer of N points drawn as a unit: holds the buffer name
// and whether it enabled vertex attribute 0.
template <int N>
class GLHelper {
public:
    int Count = N;
    GLuint Buffer = 0;
    bool AttributeEnabled = false;

    virtual ~GLHelper() = default;
    // Writes the points into the bound array buffer.
    virtual void fill() = 0;
    virtual void draw() = 0;
};

// The unit cube [0, 1]^3 as two triangle strips of eight vertices.
class GLCube : public GLHelper<16>, public Singleton<GLCube> {
public:
    static const float Vertices[16][3];

    ~GLCube() override;

    void fill() override;
    void draw() override;
    // Makes and fills the buffer on first use, binds it and points vertex
    // attribute 0 at it.
    void bind();
    // Deletes the buffer (disabling attribute 0 first when it enabled it);
    // no GL call without a current context.
    void release();
    static bool made();

private:
    friend class Singleton<GLCube>;
    GLCube();
};

} // namespace tam
