/*
 * Keeps two singletons: the orientation sphere's mesh and a vertex buffer for a unit cube.
 * File-level flags follow their construction and destruction, so made() can answer without
 * creating either. The sphere is built at construction and again on demand after deleteMesh(); the
 * cube's buffer is made by the first bind(), which has to come before draw().
 */
#include "Viewport/XYZCube.h"

#include "OpenGL/CurrentContext.h"
#include "OpenGL/Shader.h"
#include "Scene/Elements/Mesh/Mesh.h"
#include "Scene/Elements/Mesh/Primitives.h"

#include <QOpenGLFunctions_3_3_Core>

namespace tam {

namespace {
bool cubeMade = false;
bool unitCubeMade = false;

Element* makeSphere()
{
    Mesh* cube = createXYZCubeMesh();
    // SourceMesh::Delete gives up the cube to the subdivision, so it is not deleted here.
    return cube ? cube->subdividedSphere(3, SharpMarks::Clear, Subdivision::Smooth, SourceMesh::Delete) : nullptr;
}
} // namespace

XYZCube::XYZCube()
{
    Mesh = makeSphere();
    cubeMade = true;
}

XYZCube::~XYZCube()
{
    // At exit the context is gone: the element's GPU objects are left to the
    // driver (its destructors make no GL call then).
    delete Mesh;
    Mesh = nullptr;
    cubeMade = false;
}

bool XYZCube::made()
{
    return cubeMade;
}

Element* XYZCube::mesh()
{
    if (!Mesh)
        Mesh = makeSphere();
    return Mesh;
}

bool XYZCube::enableShader()
{
    TRenderState state(rtCOLOR);
    Element* m = mesh();
    Shader* program = m ? m->renderShader(state) : nullptr;
    return program && program->enable();
}

void XYZCube::deleteMesh()
{
    delete Mesh;
    Mesh = nullptr;
}

// Each strip of eight vertices gives six triangles, or three faces: first z = 0, y = 1 and z = 1,
// then x = 1, y = 0 and x = 0.
const float GLCube::Vertices[16][3] = {
    {1, 0, 0}, {0, 0, 0}, {1, 1, 0}, {0, 1, 0}, {1, 1, 1}, {0, 1, 1}, {1, 0, 1}, {0, 0, 1},
    {1, 1, 0}, {1, 1, 1}, {1, 0, 0}, {1, 0, 1}, {0, 0, 0}, {0, 0, 1}, {0, 1, 0}, {0, 1, 1},
};

GLCube::GLCube()
{
    unitCubeMade = true;
}

GLCube::~GLCube()
{
    release();
    unitCubeMade = false;
}

bool GLCube::made()
{
    return unitCubeMade;
}

void GLCube::fill()
{
    gl->glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(sizeof(Vertices)), Vertices, GL_STATIC_DRAW);
}

void GLCube::draw()
{
    gl->glDrawArrays(GL_TRIANGLE_STRIP, 0, 8);
    gl->glDrawArrays(GL_TRIANGLE_STRIP, 8, 8);
}

void GLCube::bind()
{
    if (Buffer == 0) {
        gl->glGenBuffers(1, &Buffer);
        gl->glBindBuffer(GL_ARRAY_BUFFER, Buffer);
        fill();
    } else {
        gl->glBindBuffer(GL_ARRAY_BUFFER, Buffer);
    }
    gl->glEnableVertexAttribArray(0);
    // The null pointer means offset 0 in the bound buffer, so the buffer must be bound before this
    // call.
    gl->glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
    AttributeEnabled = true;
}

void GLCube::release()
{
    if (Buffer != 0 && hasCurrentGLContext()) {
        if (AttributeEnabled)
            gl->glDisableVertexAttribArray(0);
        gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
        gl->glDeleteBuffers(1, &Buffer);
    }
    // Reset even when no context allowed the deletion, so the next bind() makes and fills a new
    // buffer and a second release() makes no GL call.
    Buffer = 0;
    AttributeEnabled = false;
}

} // namespace tam
