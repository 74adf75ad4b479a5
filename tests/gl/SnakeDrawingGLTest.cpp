// A snake drawn by the bending vertex program covers the same pixels as the
// mesh its processor conversion bakes.
#include "LayerContent.h"
#include "SceneDrawFixture.h"
#include "MeshBuilders.h"
#include "Viewport/GLLayer.h"
#include "OpenGL/Rendering.h"
#include "OpenGL/ViewTransforms.h"
#include "Scene/Elements/Curve/Curve.h"
#include "Scene/Elements/Mesh/Mesh.h"
#include "Scene/InstanceList.h"
#include "Scene/Items/ToolItem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace tam::test {
namespace {

constexpr int S = 128;

class SnakeDrawingTest : public SceneDrawTest {
protected:
    // Which pixels an object covers when the root holds only tool.
    std::vector<bool> coverage(Tool* tool)
    {
        root.addChild(tool);
        rebuildList();
        GLLayer layer(S, S);
        drawInto(layer, rtPLAIN);
        root.takeChild(0);
        const std::vector<int32_t> ids = readInts(*layer.ObjectItemsElement);
        std::vector<bool> out(std::size_t(S * S));
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i] = ids[4 * i] != 0;
        return out;
    }
};

TEST_F(SnakeDrawingTest, TheDrawnSnakeMatchesItsConvertedMesh)
{
    std::vector<vec3> arc;
    for (int i = 0; i < 6; ++i) {
        const double a = 0.3 + 0.5 * i;
        arc.push_back(vec3(float(0.6 * std::cos(a)), float(0.6 * std::sin(a) - 0.2), 0.0f));
    }
    Shared<Element> axis(new Curve(arc, false, BoundsMode::BoxOnly));
    auto* cube = new Mesh;
    addCube(*cube);
    cube->rebuild(BoundsMode::BoxOnly);
    mat34 frame;
    frame.setAxis(0, dvec3(0.2, 0, 0));
    frame.setAxis(1, dvec3(0, 0.2, 0));
    frame.setOrigin(dvec3(-0.1, -0.1, -0.5));
    const Shared<Element> cubeRef(cube);

    for (uint8_t mode : {uint8_t(0), uint8_t(1)}) {
        SCOPED_TRACE(int(mode));
        Snake* snake = new Snake(axis, new Tool(cubeRef, frame, mat34(), Material()), mat34(), ArrayKind::Chain, mode,
                                 nullptr, mat34(), mat34(), Material());
        Mesh* baked = nullptr;
        Tool* converted = snake->toMesh(false, true, baked);
        ASSERT_NE(baked, nullptr);
        EXPECT_EQ(baked->verts.size(), cube->verts.size() * std::size_t(snake->copyCount()));

        const std::vector<bool> drawn = coverage(snake);
        const std::vector<bool> bent = coverage(converted);
        int covered = 0, differing = 0;
        for (std::size_t i = 0; i < drawn.size(); ++i) {
            covered += drawn[i] ? 1 : 0;
            differing += drawn[i] != bent[i] ? 1 : 0;
        }
        EXPECT_GT(covered, S * S / 50);
        // Both bend the same vertices in float; only pixels whose centres
        // lie on an edge may fall either way.
        EXPECT_LE(differing, covered / 100 + 4);
        delete snake;
        delete converted;
    }
}

} // namespace
} // namespace tam::test
