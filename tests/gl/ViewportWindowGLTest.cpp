// The viewport alone as a window, driven by the window harness: the frame it
// shows is the tone-mapped background of an empty scene.
#include "ImageCompare.h"
#include "OpenGL/Rendering.h"
#include "ToneCurve.h"
#include "Viewport/GLView.h"
#include "Viewport/GLWidget.h"
#include "WindowHarness.h"

#include <gtest/gtest.h>

namespace {

using tam::test::Image;
using tam::test::ImageLimits;
using tam::test::WindowHarness;

TEST(ViewportWindowGLTest, TheShownFrameIsTheBackgroundThroughTheToneMap)
{
    WindowHarness h(WindowHarness::Kind::Viewport, QSize(320, 240));
    ASSERT_TRUE(h.ready());
    EXPECT_EQ(h.mainWindow(), nullptr);
    ASSERT_TRUE(h.enter(QPoint(40, 30)));
    ASSERT_TRUE(h.stepFrames(2));

    const tam::Rendering& r = tam::Rendering::instance();
    const std::array<float, 4> linear = r.linearColor(r.BackgroundColor);
    std::vector<float> shown;
    for (int c = 0; c < 3; ++c)
        shown.push_back(255.0f * float(tam::test::toneMapped(linear[size_t(c)] * r.Exposure, r.Gamma)));
    const Image frame = h.frameImage();
    EXPECT_EQ(frame.width, h.viewport().ViewportWidth);
    EXPECT_EQ(frame.height, h.viewport().ViewportHeight);
    EXPECT_EQ(frame.width, h.view().Width);
    // The heads-up text and the orientation cube take the upper half; the
    // lower half (rows from the bottom) is background only.
    ImageLimits limits;
    limits.maxDiff = 1.5;
    const int half = frame.height / 2;
    EXPECT_TRUE(tam::test::imagesMatch(
        frame, Image::filled(frame.width, frame.height, shown, 255.0f), limits, [half](int, int y) { return y < half; },
        "background"));
}

} // namespace
