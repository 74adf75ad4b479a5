/*
 * Checks that the test fixture's current context is a core profile of at least 3.3, and that a
 * clear colour survives the way through a texture-backed framebuffer and a pixel read.
 */
#include "GLTestContext.h"
#include "OpenGL/GLAtom.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions_3_3_Core>

namespace {

using tam::test::GLTest;

TEST_F(GLTest, CoreContextOfAtLeast33WithClearAndReadBack)
{
    const QSurfaceFormat f = QOpenGLContext::currentContext()->format();
    EXPECT_EQ(f.profile(), QSurfaceFormat::CoreProfile);
    EXPECT_GE(f.majorVersion() * 10 + f.minorVersion(), 33);

    GLuint fbo = 0, tex = 0;
    gl->glGenTextures(1, &tex);
    gl->glBindTexture(GL_TEXTURE_2D, tex);
    gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 64, 64, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    gl->glGenFramebuffers(1, &fbo);
    gl->glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    gl->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
    ASSERT_EQ(gl->glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    gl->glViewport(0, 0, 64, 64);
    gl->glClearColor(34 / 255.0f, 0.5f, 1.0f, 1.0f);
    gl->glClear(GL_COLOR_BUFFER_BIT);
    const auto px = tam::test::readPixelsRGBA8(10, 10, 1, 1);
    EXPECT_EQ(px[0], 34);
    // 0.5 times 255 is 127.5, which may be stored as 127 or 128, hence the tolerance; 34/255 and
    // 1.0 fall on whole byte values.
    EXPECT_NEAR(px[1], 128, 1);
    EXPECT_EQ(px[2], 255);
    gl->glBindFramebuffer(GL_FRAMEBUFFER, 0);
    gl->glDeleteFramebuffers(1, &fbo);
    gl->glDeleteTextures(1, &tex);
}

} // namespace
