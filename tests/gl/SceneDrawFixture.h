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
#include "Scene/VertexBuffer.h"
#include "Viewport/GLLayer.h"

#include <vector>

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

    // Lists the objects under the root, every one drawn.
    void rebuildList()
    {
        list.clearEntries();
        list.collect(&root);
        list.classify(true, true);
    }

    // Draws the list into the whole layer, the first object's id 1.
    void drawList(GLLayer& layer, const TRenderState& state)
    {
        gl->glViewport(0, 0, layer.Width, layer.Height);
        Rendering::instance().IdBase = 1;
        layer.draw(state, true, list);
    }

    // Draws the list for a pass of this type, with the settings' culling.
    void drawInto(GLLayer& layer, int type)
    {
        const Rendering& r = Rendering::instance();
        drawList(layer, TRenderState::forView(type, r));
    }

    // The floats of a vertex buffer as the card holds them.
    static std::vector<float> readBuffer(const VertexBuffer& b)
    {
        std::vector<float> out(size_t(b.Size) / sizeof(float));
        gl->glBindBuffer(GL_ARRAY_BUFFER, b.Id);
        gl->glGetBufferSubData(GL_ARRAY_BUFFER, 0, b.Size, out.data());
        gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
        return out;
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
