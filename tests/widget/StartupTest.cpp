/*
 * Brings up the real main window inside the running application and checks its start, its exit and
 * its OpenGL context. The first test shows the window maximised, reads title and font, then closes
 * it from within the event loop and expects exit code 0. The second waits until the viewport has
 * become the main GL widget, then takes its context through release, make current, state reset and
 * lock. Both share the program's globals, so each puts back what it changes: the application's
 * window pointer in one, the context lock in the other.
 */
#include "OpenGL/GLAtom.h"
#include "Viewport/GLWidget.h"
#include "QApp.h"
#include "MainWindow/mainwindow.h"

#include <QFontInfo>
#include <QOpenGLContext>
#include <QOpenGLFunctions_3_3_Core>
#include <QTimer>
#include <QtTest>
#include <gtest/gtest.h>

namespace {

QApp* app()
{
    // The cast is unchecked: it relies on the test program having created a QApp. Null stays null,
    // which the first test asserts against.
    return static_cast<QApp*>(QCoreApplication::instance());
}

TEST(StartupTest, MaximisedWindowWithTitleFontAndCleanExit)
{
    ASSERT_NE(app(), nullptr);
    MainWindow window(nullptr);
    EXPECT_EQ(MainWindow::Instance, &window);
    app()->mainWindow = &window;
    window.showMaximized();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    EXPECT_EQ(window.windowTitle(), QStringLiteral("Tamvoral 2.1.3"));
    EXPECT_TRUE(window.windowState() & Qt::WindowMaximized);
    const QFont font = QApplication::font();
    EXPECT_EQ(font.family(), QStringLiteral("Inconsolata"));
    EXPECT_EQ(font.pointSize(), 10);
    EXPECT_EQ(QFontInfo(window.font()).family(), QStringLiteral("Inconsolata")) << "the font really loaded";

    // Closed from inside the running loop, which then ends with the window's
    // close handled.
    QTimer::singleShot(0, &window, [&window] {
        window.close();
        QCoreApplication::quit();
    });
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_FALSE(window.isVisible());
    // The window lives on this function's stack, so the application must let go of it before it is
    // destroyed.
    app()->mainWindow = nullptr;
}

TEST(StartupTest, ViewportIsTheMainCoreContextAndBracketingWorks)
{
    MainWindow window(nullptr);
    window.resize(320, 240);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY(mainGLWidget == window.viewport);
    ASSERT_NE(gl, nullptr);
    // Kept to show at the end that a second initialisation leaves the same function table in
    // place.
    QOpenGLFunctions_3_3_Core* const table = gl;

    const QSurfaceFormat format = window.viewport->context()->format();
    EXPECT_EQ(format.profile(), QSurfaceFormat::CoreProfile);
    // Major and minor are folded into one number: 3.3 gives 33 and passes, 3.2 gives 32 and fails,
    // 4.1 gives 41.
    EXPECT_GE(format.majorVersion() * 10 + format.minorVersion(), 33);

    // Released first, so that the next call has to make the context current itself instead of
    // finding it so.
    doneContextCurrent();
    ASSERT_TRUE(makeMainContextCurrent());
    EXPECT_EQ(currentGLWidget, window.viewport);
    EXPECT_EQ(QOpenGLContext::currentContext(), window.viewport->context());
    resetGLState();
    EXPECT_TRUE(gl->glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(gl->glIsEnabled(GL_TEXTURE_CUBE_MAP_SEAMLESS));
    EXPECT_FALSE(gl->glIsEnabled(GL_BLEND));
    GLint func = 0;
    gl->glGetIntegerv(GL_DEPTH_FUNC, &func);
    EXPECT_EQ(func, GL_LEQUAL);
    doneContextCurrent();
    EXPECT_EQ(QOpenGLContext::currentContext(), nullptr);

    // While locked, the bracket leaves whatever context is current alone.
    window.viewport->makeCurrent();
    contextLocked = true;
    EXPECT_TRUE(makeMainContextCurrent());
    doneContextCurrent();
    EXPECT_EQ(QOpenGLContext::currentContext(), window.viewport->context());
    // Unlocked before the last release, which would otherwise leave the context current.
    contextLocked = false;
    doneContextCurrent();

    initGLFunctions(window.viewport); // a second widget initialising changes nothing
    EXPECT_EQ(gl, table);
}

} // namespace
