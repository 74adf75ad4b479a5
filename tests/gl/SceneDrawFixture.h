#pragma once
// Fixture of the tests that draw a scene tree: flat style with depth test and
// groups, a view where world x and y in [-1, 1] fill the target and clip
// z = -z / 2 (so +z is towards the viewer, as in the views), the render
// settings restored and every element made in the test gone at its end.
#include "OpenGL/Rendering.h"
#include "OpenGL/ViewTransforms.h"
#include "RenderFixture.h"
#include "Scene/InstanceList.h"
#include "Scene/Tool.h"

namespace tam::test {

class SceneDrawTest : public ElementRenderTest {
protected:
    RenderingSnapshot keep;
    Root root;
    InstanceList list;

    void SetUp() override
    {
        ElementRenderTest::SetUp();
        Rendering& r = Rendering::instance();
        r.RenderStyle = RenderStyle::rsFlat;
        r.DepthTest = 1;
        r.TwoSided = 0;
        r.Backface = 0;
        r.Sculpting = 0;
        r.Wireframe = 0;
        r.Groups = 1;
        resetViewTransforms();
        WorldToScreen[2][2] = -0.5;
        WorldToScreenOffset = WorldToScreen;
        MirrorSign = 1.0f;
    }

    void TearDown() override
    {
        root.deleteChildren();
        keep.restore();
        resetViewTransforms();
        ElementRenderTest::TearDown();
    }
};

} // namespace tam::test
