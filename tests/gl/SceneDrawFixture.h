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

class SceneDrawTest : public RenderTest {
protected:
    RenderingSnapshot keep;
    Root root;
    InstanceList list;
    int elements = 0;

    void SetUp() override
    {
        RenderTest::SetUp();
        elements = Element::COUNT;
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
        EXPECT_EQ(Element::COUNT, elements);
        keep.restore();
        resetViewTransforms();
        RenderTest::TearDown();
    }
};

} // namespace tam::test
