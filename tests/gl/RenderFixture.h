#pragma once
// Fixture of the tests that draw: a vertex array object bound (the passes
// take their vertices from the vertex number), the default state, and checks
// that every test gives its texture units back.
#include "GLTestContext.h"
#include "OpenGL/FBO.h"
#include "OpenGL/GLAtom.h"
#include "OpenGL/Shader.h"
#include "OpenGL/Texture.h"

#include <QOpenGLFunctions_3_3_Core>

#include <cstring>
#include <vector>

namespace tam::test {

class RenderTest : public GLTest {
protected:
    GLuint vao = 0;

    void SetUp() override
    {
        GLTest::SetUp();
        gl->glGenVertexArrays(1, &vao);
        gl->glBindVertexArray(vao);
        resetGLState();
        gl->glDisable(GL_DEPTH_TEST);
        gl->glDisable(GL_SCISSOR_TEST);
        while (gl->glGetError() != GL_NO_ERROR) {
        }
    }

    void TearDown() override
    {
        EXPECT_EQ(gl->glGetError(), GLenum(GL_NO_ERROR));
        EXPECT_EQ(nextTextureUnit, 0);
        Shader::unbind();
        FBO::bindDefault(2);
        gl->glBindVertexArray(0);
        gl->glDeleteVertexArrays(1, &vao);
        resetGLState();
    }

public:
    static Shared<Texture2D> floatTarget(int w, int h, GLenum internal = GL_RGBA32F)
    {
        return Shared<Texture2D>(new Texture2D(w, h, internal, GL_RGBA, GL_FLOAT, GL_CLAMP_TO_EDGE, GL_NEAREST));
    }

    // A float texture filled with the given RGBA texels (row 0 first).
    static Shared<Texture2D> floatImage(int w, int h, const std::vector<float>& rgba, GLint filter = GL_NEAREST)
    {
        Shared<Texture2D> t(new Texture2D(w, h, GL_RGBA32F, GL_RGBA, GL_FLOAT, GL_CLAMP_TO_EDGE, filter));
        t->setData(rgba.data(), int(rgba.size() * sizeof(float)));
        return t;
    }

    static std::vector<float> readFloats(Texture2D& t)
    {
        const GLenum format = t.format, type = t.type;
        t.format = GL_RGBA;
        t.type = GL_FLOAT;
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(t.download(bytes));
        t.format = format;
        t.type = type;
        std::vector<float> out(bytes.size() / 4);
        std::memcpy(out.data(), bytes.data(), out.size() * 4);
        return out;
    }

    static void clearTo(Texture2D& t, float r, float g, float b, float a)
    {
        gl->glDrawBuffer(GLenum(t.attachment));
        gl->glClearColor(r, g, b, a);
        gl->glClear(GL_COLOR_BUFFER_BIT);
    }
};

} // namespace tam::test
