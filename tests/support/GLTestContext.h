#pragma once
// The OpenGL context of the GL tests: a small hidden OpenGL widget set up as
// the application's main GL widget, so that code which brackets its GPU work
// with makeMainContextCurrent() runs as it does in the program.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

class QOpenGLWidget;

namespace tam {
namespace test {

class GLTestContext {
public:
    // Creates the widget on first use and makes its context current.
    static QOpenGLWidget* widget();
    static void makeCurrent();
    static void shutdown();
};

// Fixture of every GL test: the main context is current in SetUp.
class GLTest : public ::testing::Test {
protected:
    void SetUp() override;
};

// RGBA8 pixels of the bound read frame buffer, rows bottom to top.
std::vector<uint8_t> readPixelsRGBA8(int x, int y, int width, int height);

} // namespace test
} // namespace tam
