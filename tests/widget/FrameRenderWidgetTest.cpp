// The running application's viewport, seen as the user sees it: a
// screenshot of the empty scene in each render style, with the status text in
// the top-left corner and the orientation gizmo in the top-right one.
#include "ImageCompare.h"
#include "Viewport/GLView.h"
#include "Viewport/GLWidget.h"
#include "OpenGL/Rendering.h"
#include "OpenGL/Shader.h"
#include "OpenGL/ShaderManager.h"
#include "Scene/Elements/Mesh/Mesh.h"
#include "Scene/SceneHistory.h"
#include "TestApp.h"
#include "ToneCurve.h"
#include "MainWindow/mainwindow.h"

#include <QDir>
#include <QImage>
#include <QtTest>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using tam::test::Image;
using tam::test::ImageLimits;
using tam::test::imagesMatch;
using tam::test::toneMapped;

class FrameRenderWidgetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        style = tam::Rendering::instance().RenderStyle;
        tam::History::instance().clear();
        window = new MainWindow(nullptr);
        // The window starts in the MatCap style; these tests begin in the
        // physically based one.
        window->ui->actionRender_PBR->trigger();
        window->resize(640, 400);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        viewport = window->viewport;
        ASSERT_NE(viewport, nullptr);
        ASSERT_TRUE(stepFrames(2));
    }

    void TearDown() override
    {
        tam::Rendering::instance().RenderStyle = style;
        // The viewport's destructor checks that only the program table's
        // programs are alive, their GPU objects deleted with the view.
        delete window;
        EXPECT_EQ(tam::Shader::COUNT.load(), int(tam::ShaderManager::instance().cache.size()));
        for (const auto& entry : tam::ShaderManager::instance().cache)
            EXPECT_EQ(entry.second->ID, 0u);
    }

    bool stepFrames(int n)
    {
        // A viewport at rest draws only when asked.
        const double target = viewport->View->FrameCount + n;
        return tam::test::waitFor(
            [&] {
                viewport->update();
                return viewport->View->FrameCount >= target;
            },
            10000);
    }

    MainWindow* window = nullptr;
    GLWidget* viewport = nullptr;
    tam::RenderStyle style = tam::RenderStyle::rsPBR;
};

TEST_F(FrameRenderWidgetTest, EachStyleShowsItsBackgroundAroundTheTextAndTheGizmo)
{
    const tam::Rendering& r = tam::Rendering::instance();
    const double grey = double(r.BackgroundColor.x) / 65535.0;
    // Flat, IDs, Shaded and MatCap clear to the background colour as it is;
    // the physically based style clears the albedo to the colour inverted
    // through gamma and exposure and then tone-maps it; Depth clears to black
    // and Normals to the colour of a normal facing the viewer.
    struct Expected {
        tam::RenderStyle style;
        double rgb[3];
    };
    const double pbr = toneMapped(double(r.linearColor(r.BackgroundColor)[0]) * double(r.Exposure), double(r.Gamma));
    const Expected cases[] = {
        {tam::RenderStyle::rsFlat, {grey, grey, grey}},   {tam::RenderStyle::rsDepth, {0, 0, 0}},
        {tam::RenderStyle::rsIDs, {grey, grey, grey}},    {tam::RenderStyle::rsNormals, {0.5, 0.5, 1.0}},
        {tam::RenderStyle::rsShaded, {grey, grey, grey}}, {tam::RenderStyle::rsMatCap, {grey, grey, grey}},
        {tam::RenderStyle::rsPBR, {pbr, pbr, pbr}},
    };
    EXPECT_EQ(std::lround(grey * 255.0), 34);
    EXPECT_EQ(std::lround(pbr * 255.0), 22);

    const QString shots = qEnvironmentVariable("TAMVORAL_SCREENSHOT_DIR");
    for (const Expected& c : cases) {
        SCOPED_TRACE(int(c.style));
        // As the main window's style setter does: the view is marked changed,
        // so that no frame of the previous style stays in the accumulated mean.
        tam::Rendering::instance().RenderStyle = c.style;
        viewport->View->Dirty = true;
        ASSERT_TRUE(stepFrames(3));
        const QImage shot = viewport->grabFramebuffer();
        if (!shots.isEmpty())
            shot.save(QDir(shots).filePath(QStringLiteral("frame-style-%1.png").arg(int(c.style))));
        const int w = shot.width(), h = shot.height();
        ASSERT_GT(w, 300);
        ASSERT_GT(h, 200);

        // Everything right of the text column and outside the gizmo's square.
        const int text = int(std::lround(8 + 26 * 7 * viewport->devicePixelRatioF()));
        const int gizmo = int(std::lround(80 * viewport->devicePixelRatioF())) + 2;
        int checked = 0;
        const auto clear = [&](int x, int y) {
            const bool in = x >= text && !(x >= w - gizmo && y < gizmo);
            checked += in ? 1 : 0;
            return in;
        };
        const Image expected = Image::filled(
            w, h, {float(c.rgb[0] * 255.0), float(c.rgb[1] * 255.0), float(c.rgb[2] * 255.0)}, 255.0f, false);
        ASSERT_TRUE(imagesMatch(Image::fromQImage(shot), expected, ImageLimits{0.51}, clear,
                                "style " + std::to_string(int(c.style))));
        EXPECT_GT(checked, 1000);

        // The first status line ("FPS ...") is drawn in the top-left corner.
        const QColor background = shot.pixelColor(w / 2, h / 2);
        int textPixels = 0;
        for (int y = 6; y < 20; ++y)
            for (int x = 8; x < 40; ++x)
                textPixels += shot.pixelColor(x, y) != background ? 1 : 0;
        EXPECT_GT(textPixels, 5);
    }

    tam::Mesh probe;
    if (probe.renderShader(tam::TRenderState(tam::rtCOLOR))) {
        const QImage shot = viewport->grabFramebuffer();
        EXPECT_NE(shot.pixelColor(shot.width() - 40, 40), shot.pixelColor(shot.width() / 2, shot.height() / 2))
            << "the gizmo's centre";
    }
}

} // namespace
