// The running application draws a scene: a few meshes in every render style,
// checked by regions of the window's image (objects against background and
// against each other), not by exact pixels.
#include "ImageCompare.h"
#include "MeshBuilders.h"
#include "OpenGL/Environment.h"
#include "Viewport/GLView.h"
#include "Viewport/GLWidget.h"
#include "OpenGL/Rendering.h"
#include "Scene/Element.h"
#include "Scene/Elements/Mesh/Mesh.h"
#include "Scene/Scene.h"
#include "Scene/SceneHistory.h"
#include "Scene/Tool.h"
#include "TestApp.h"
#include "MainWindow/mainwindow.h"
#include "math/Rotation.h"

#include <QtTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

using namespace tam;

struct Rgb {
    double r = 0, g = 0, b = 0;
    double distance(const Rgb& o) const { return std::fabs(r - o.r) + std::fabs(g - o.g) + std::fabs(b - o.b); }
};

std::ostream& operator<<(std::ostream& os, const Rgb& c)
{
    return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

// A unit cube turned by (a, b) about x and y, scaled to size and centred at (x, y).
Tool* cubeAt(double x, double y, double size, double a, double b, const Material& material)
{
    auto* mesh = new Mesh;
    test::addCube(*mesh);
    mesh->rebuild(BoundsMode::BoxOnly);
    mesh->markSharpEdges(0.0f); // flat faces
    Matrix3<double> turn = rotationAboutAxis(dvec3(1, 0, 0), std::sin(a), std::cos(a)) *
                           rotationAboutAxis(dvec3(0, 1, 0), std::sin(b), std::cos(b));
    for (double& v : turn.m)
        v *= size;
    mat34 frame(turn);
    frame.setOrigin(dvec3(x, y, 0) - frame.transformPoint(dvec3(0.5, 0.5, 0.5)) + frame.origin());
    auto* tool = new Tool(Shared<Element>(mesh), frame, mat34(), material);
    tool->Flags |= Tool::InScene;
    return tool;
}

class SceneStylesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        History::instance().clear();
        window = new MainWindow(nullptr);
        // The window starts in the MatCap style; these tests begin in the
        // physically based one.
        window->ui->actionRender_PBR->trigger();
        window->resize(480, 360);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        viewport = window->viewport;
        ASSERT_NE(viewport, nullptr);
        ASSERT_NE(viewport->View, nullptr);
        style = Rendering::instance().RenderStyle;
        ASSERT_TRUE(stepFrames(2));
    }

    void TearDown() override
    {
        Rendering::instance().RenderStyle = style;
        delete window;
        EXPECT_EQ(Tool::COUNT, 0);
        EXPECT_EQ(Element::COUNT, 0);
    }

    bool stepFrames(int n, int timeoutMs = 20000)
    {
        // A viewport at rest draws only when asked.
        const double target = viewport->View->FrameCount + n;
        return test::waitFor(
            [&] {
                viewport->update();
                return viewport->View->FrameCount >= target;
            },
            timeoutMs);
    }

    // Median colour (per channel) of a (2r+1)-pixel square of the image around
    // a world point of the plane z = 0 (the default camera: one world unit is
    // the smaller view side, the origin at the centre). The median ignores the
    // few pixels of a contour or face border crossing the square.
    Rgb around(const QImage& image, double x, double y, int r = 3) const
    {
        const double unit = std::min(image.width(), image.height());
        const int cx = int(image.width() / 2.0 + x * unit), cy = int(image.height() / 2.0 - y * unit);
        std::vector<int> red, green, blue;
        for (int j = cy - r; j <= cy + r; ++j)
            for (int i = cx - r; i <= cx + r; ++i) {
                const QColor c = image.pixelColor(i, j);
                red.push_back(c.red());
                green.push_back(c.green());
                blue.push_back(c.blue());
            }
        const auto median = [](std::vector<int>& v) {
            std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(v.size() / 2), v.end());
            return double(v[v.size() / 2]);
        };
        return Rgb{median(red), median(green), median(blue)};
    }

    MainWindow* window = nullptr;
    GLWidget* viewport = nullptr;
    RenderStyle style = RenderStyle::rsPBR;
};

TEST_F(SceneStylesTest, AFewMeshesShowInEveryRenderStyle)
{
    Scene& scene = Scene::instance();
    ASSERT_NE(scene.RootTool, nullptr);
    Material red, blue, gold;
    red.Color = {0xE000, 0x2000, 0x2000, 0xFFFF};
    blue.Color = {0x2000, 0x4000, 0xE000, 0xFFFF};
    gold.Color = {0xE000, 0xB000, 0x3000, 0xFFFF};
    gold.Metal = 32766;
    gold.Rough = -16000;
    const double xs[3] = {-0.3, 0.0, 0.3};
    scene.RootTool->addChild(cubeAt(xs[0], 0.0, 0.16, 0.5, 0.6, red));
    scene.RootTool->addChild(cubeAt(xs[1], 0.0, 0.16, -0.4, 0.9, blue));
    scene.RootTool->addChild(cubeAt(xs[2], 0.0, 0.16, 0.9, -0.3, gold));

    const char* names[kRenderStyleCount] = {"flat", "depth", "ids", "normals", "shaded", "matcap", "pbr"};
    for (int s = 0; s < kRenderStyleCount; ++s) {
        SCOPED_TRACE(names[s]);
        Rendering::instance().RenderStyle = RenderStyle(s);
        viewport->View->Dirty = true;
        ASSERT_TRUE(stepFrames(3));
        const QImage image = viewport->grabFramebuffer();
        // Between the objects: background only.
        const Rgb background = around(image, 0.15, 0.0, 2);
        std::array<Rgb, 3> objects;
        for (int k = 0; k < 3; ++k) {
            objects[size_t(k)] = around(image, xs[k], 0.0);
            EXPECT_GT(objects[size_t(k)].distance(background), 30.0)
                << "object " << k << " " << objects[size_t(k)] << " against " << background;
        }
        if (RenderStyle(s) == RenderStyle::rsFlat) {
            // The objects colour and the background colour of the settings.
            for (const Rgb& o : objects)
                EXPECT_NEAR(o.r, 170.0, 3.0);
            EXPECT_NEAR(background.r, 34.0, 2.0);
        }
        if (RenderStyle(s) == RenderStyle::rsIDs || RenderStyle(s) == RenderStyle::rsPBR ||
            RenderStyle(s) == RenderStyle::rsNormals) {
            // Objects apart by id, by material, or by the way their faces turn.
            EXPECT_GT(objects[0].distance(objects[1]), 20.0) << objects[0] << objects[1];
            EXPECT_GT(objects[1].distance(objects[2]), 20.0) << objects[1] << objects[2];
        }
    }
}

TEST_F(SceneStylesTest, TheEnvironmentIsMadeByTheFirstFrameWithSomethingToLight)
{
    Rendering& r = Rendering::instance();
    ASSERT_EQ(r.RenderStyle, RenderStyle::rsPBR);
    Environment* sky = r.environment();
    // Made already when an earlier test of this process lit something.
    sky->release();
    ASSERT_TRUE(stepFrames(2));
    EXPECT_FALSE(sky->Compiled) << "an empty scene has nothing to light";

    // Still frames stay as they are: no jittered accumulation.
    viewport->View->PostProcess = PostProcessMode::ppNone;
    Material gold;
    gold.Color = {0xE000, 0xB000, 0x3000, 0xFFFF};
    gold.Metal = 32766;
    Scene::instance().RootTool->addChild(cubeAt(0.0, 0.0, 0.3, 0.5, 0.6, gold));
    viewport->View->Dirty = true;
    // Each grab paints a frame: the first one makes the environment in the
    // middle of its passes, the second finds it made.
    const QImage first = viewport->grabFramebuffer();
    EXPECT_TRUE(sky->Compiled);
    const QImage second = viewport->grabFramebuffer();
    const int cx = first.width() / 2, cy = first.height() / 2;
    const int half = std::min(first.width(), first.height()) / 8;
    const auto onCube = [&](int x, int y) { return std::abs(x - cx) <= half && std::abs(y - cy) <= half; };
    EXPECT_GT(around(second, 0.0, 0.0).distance(around(second, 0.4, 0.0)), 30.0) << "the cube shows";
    EXPECT_TRUE(test::imagesMatch(test::Image::fromQImage(first), test::Image::fromQImage(second), test::ImageLimits{},
                                  onCube, "first lit frame"));
}

} // namespace
