// The view's frame step on the GPU: tiny views, the frame guard, the mouse
// copy, the turntable and progressive accumulation.
#include "ImageCompare.h"
#include "input/ActionBlock.h"
#include "OpenGL/Environment.h"
#include "Viewport/GLView.h"
#include "OpenGL/Rendering.h"
#include "RenderFixture.h"
#include "platform/MouseState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace {

using namespace tam;
using test::Image;
using test::ImageLimits;
using test::imagesMatch;

class ViewGLTest : public test::ViewTest {
protected:
    // The image's texels, RGBA floats.
    static std::vector<float> image(Texture2D* t) { return readFloats(*t); }
};

TEST_F(ViewGLTest, ViewsBelowEightPixelsStillRender)
{
    const int sizes[][2] = {{5, 3}, {1, 1}, {0, 0}};
    for (const auto& size : sizes) {
        view = std::make_unique<GLView>(size[0], size[1]);
        view->resize(size[0], size[1]);
        Texture2D* out = view->tick(0.0, 0.016);
        ASSERT_NE(out, nullptr) << size[0] << " x " << size[1];
        EXPECT_EQ(out->width(), std::max(size[0], 1));
        EXPECT_EQ(out->height(), std::max(size[1], 1));
        for (FBO* level : view->Pyramid)
            EXPECT_GE(level->Width * level->Height, 1);
        view.reset();
    }
}

TEST_F(ViewGLTest, TheStepCopiesTheMouseAndGuardsItself)
{
    view = std::make_unique<GLView>(64, 48);
    view->resize(64, 48);
    mouseState.Current[0] = -5;
    mouseState.Current[1] = 1000;
    mouseState.Left = true;
    mouseState.Wheel = 120;
    ASSERT_NE(view->tick(2.0, 0.016), nullptr);
    EXPECT_EQ(Rendering::instance().Time, 2.0);
    EXPECT_EQ(viewMouseState.Current[0], 0.0f);
    EXPECT_EQ(viewMouseState.Current[1], 47.0f);
    EXPECT_TRUE(viewMouseState.Left);
    EXPECT_EQ(viewMouseState.Wheel, 120.0f);
    EXPECT_EQ(mouseState.Wheel, 0.0f) << "cleared after the frame";
    EXPECT_EQ(view->MouseX, 0);
    EXPECT_EQ(view->MouseY, 0) << "y counts from the bottom";
    EXPECT_EQ(Rendering::instance().Mouse.y, 0.0f);
    EXPECT_EQ(view->FrameCount, 2.0);
    EXPECT_TRUE(view->Ready);
    EXPECT_FALSE(view->Dirty);
    EXPECT_EQ(view->LastChangeTime, 2.0);

    // Navigation takes the position unclamped.
    GLView::Mode = ViewMode::vmInside;
    ASSERT_NE(view->tick(2.1, 0.016), nullptr);
    EXPECT_EQ(viewMouseState.Current[0], -5.0f);

    // A nested or resizing call does nothing.
    view->Ready = false;
    EXPECT_EQ(view->tick(2.2, 0.016), nullptr);
    EXPECT_EQ(view->FrameCount, 3.0);
    view->Ready = true;

    // The turntable turns the camera about the world's up axis.
    view->Turntable = true;
    ASSERT_NE(view->tick(2.3, 0.2), nullptr);
    const dvec3 x = dvec3(1, 0, 0) * view->ViewCamera.Rotation;
    EXPECT_NEAR(std::atan2(-x.z, x.x), 0.1, 1e-9);
    EXPECT_NEAR(x.y, 0.0, 1e-12);
}

TEST_F(ViewGLTest, StillFramesAccumulateAfterHalfASecond)
{
    Rendering::instance().RenderStyle = RenderStyle::rsFlat;
    view = std::make_unique<GLView>(32, 32);
    view->resize(32, 32);
    view->Animate = false;
    ASSERT_NE(view->tick(10.0, 0.016), nullptr);
    const std::vector<float> first = image(view->Output);
    EXPECT_FALSE(view->Accumulating);

    ASSERT_NE(view->tick(10.4, 0.016), nullptr);
    EXPECT_FALSE(view->Accumulating) << "0.4 s without change";
    ASSERT_NE(view->tick(10.6, 0.016), nullptr);
    EXPECT_TRUE(view->Accumulating);
    EXPECT_EQ(view->AccumulatedFrames, 1);
    ASSERT_NE(view->tick(10.7, 0.016), nullptr);
    EXPECT_EQ(view->AccumulatedFrames, 2);
    // Every frame of an empty scene is the background: so is their mean.
    const std::vector<float> mean = image(view->Output);
    ASSERT_EQ(mean.size(), first.size());
    EXPECT_TRUE(
        imagesMatch(Image::fromFloats(32, 32, mean), Image::fromFloats(32, 32, first), ImageLimits{1e-5f}, {}, "mean"));

    // A change stops it and the count starts over.
    view->setDofStrength(0.2f);
    ASSERT_NE(view->tick(10.8, 0.016), nullptr);
    EXPECT_FALSE(view->Accumulating);
    EXPECT_EQ(view->AccumulatedFrames, 0);

    // Without post-processing nothing accumulates.
    view->setPostProcess(PostProcessMode::ppNone);
    ASSERT_NE(view->tick(20.0, 0.016), nullptr);
    EXPECT_FALSE(view->Accumulating);
}

// An animated scene changes every frame, and SCULPT keeps its brush and
// cursor in sight: neither sums still frames.
TEST_F(ViewGLTest, AnimationAndSculptingKeepTheViewFromSummingFrames)
{
    Rendering::instance().RenderStyle = RenderStyle::rsFlat;
    view = std::make_unique<GLView>(16, 16);
    view->resize(16, 16);
    ASSERT_TRUE(view->Animate);
    for (double t : {10.0, 10.6, 11.2})
        ASSERT_NE(view->tick(t, 0.016), nullptr);
    EXPECT_FALSE(view->Accumulating) << "animating";

    view->setAnimate(false);
    view->setMode(ViewMode::vmSculpt);
    for (double t : {12.0, 12.6, 13.2})
        ASSERT_NE(view->tick(t, 0.016), nullptr);
    EXPECT_FALSE(view->Accumulating) << "sculpting";

    view->setMode(ViewMode::vmAssemble);
    for (double t : {14.0, 14.6})
        ASSERT_NE(view->tick(t, 0.016), nullptr);
    EXPECT_TRUE(view->Accumulating) << "still, assembling";
}

// A view at rest wants frames only until its still image is summed enough;
// a change since the last frame, or whatever keeps changing, wants them again.
TEST_F(ViewGLTest, ARestingViewWantsFramesUntilItsImageIsSummed)
{
    Rendering& r = Rendering::instance();
    r.RenderStyle = RenderStyle::rsFlat;
    view = std::make_unique<GLView>(16, 16);
    view->resize(16, 16);
    view->setAnimate(false);
    double t = 10.0;
    ASSERT_NE(view->tick(t, 0.1), nullptr);
    EXPECT_TRUE(view->wantsFrames()) << "the summing starts after half a second of frames";
    int frames = 0;
    while (view->wantsFrames() && frames < 2 * GLView::SummedFramesEnough) {
        t += 0.1;
        ASSERT_NE(view->tick(t, 0.1), nullptr);
        ++frames;
    }
    EXPECT_TRUE(view->Accumulating);
    EXPECT_EQ(view->AccumulatedFrames, GLView::SummedFramesEnough);
    EXPECT_FALSE(view->wantsFrames());

    struct Case {
        const char* what;
        std::function<void(bool)> set;
    };
    const Case cases[] = {
        {"a change since the last frame", [&](bool on) { view->Dirty = on; }},
        {"a running interaction", [&](bool on) { view->InAction = on ? 1 : 0; }},
        {"the turntable", [&](bool on) { view->Turntable = on; }},
        {"a held button", [&](bool on) { mouseState.Middle = on; }},
        {"film grain", [&](bool on) { r.Noise = on ? 1 : 0; }},
        {"a shader layer, which sees the time", [&](bool on) { r.LayersFinal.front().Enabled = on; }},
    };
    for (const Case& c : cases) {
        c.set(true);
        EXPECT_TRUE(view->wantsFrames()) << c.what;
        c.set(false);
        EXPECT_FALSE(view->wantsFrames()) << c.what;
    }

    // A running job shows its name with dots that change eight times a
    // second: a frame is due only when the dots would differ.
    allActionsBlocked = true;
    allActionsBlockedName = "Loading";
    t = std::floor(t) + 1.01;
    ASSERT_NE(view->tick(t, 0.1), nullptr);
    EXPECT_FALSE(view->wantsFrames());
    EXPECT_FALSE(view->jobLineDue(t + 0.1)) << "the same dots";
    EXPECT_TRUE(view->jobLineDue(t + 0.2)) << "one dot more";
    // Without the heads-up text no dots show.
    view->DisplayInfo = false;
    EXPECT_FALSE(view->jobLineDue(t + 0.2)) << "the heads-up text switched off";
    view->DisplayInfo = true;
    view->RenderScale = 2.0f;
    EXPECT_FALSE(view->jobLineDue(t + 0.2)) << "a scaled view, which draws no text";
    view->RenderScale = 1.0f;
    allActionsBlocked = false;
    allActionsBlockedName.clear();
    EXPECT_FALSE(view->jobLineDue(t + 0.2)) << "the job ended";

    // Animation marks every frame changed, so the view never sums; with
    // nothing in the scene that moves it rests at once.
    view->setAnimate(true);
    t += 0.1;
    ASSERT_NE(view->tick(t, 0.1), nullptr);
    EXPECT_FALSE(view->SceneMoves);
    EXPECT_FALSE(view->Accumulating);
    EXPECT_FALSE(view->wantsFrames());
}

} // namespace
