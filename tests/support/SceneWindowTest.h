#pragma once
// Tests that place objects in the scene of the real main window and act on
// them through the harness (WindowHarness.h): the objects are seeded with
// the helpers below, and the fixture puts back the process-wide settings the
// gestures change (the kind an insert creates, the brush radius, the drawing
// style, the stroke profile and the "Tool" slot) for the tests that run
// after it.
#include "MeshBuilders.h"
#include "Scene/Elements/Curve/Curve.h"
#include "Scene/Elements/Mesh/Mesh.h"
#include "Scene/Scene.h"
#include "Scene/SceneHistory.h"
#include "Scene/Tool.h"
#include "Viewport/GLView.h"
#include "Viewport/GLWidget.h"
#include "Viewport/ToolSlot.h"
#include "WindowHarness.h"
#include "input/CreationKind.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace tam::test {

// An element centred at (x, y, 0): Frame is the identity and Offset the place.
inline Tool* toolAt(Element* e, double x, double y)
{
    return new Tool(Shared<Element>(e), mat34(), mat34::translation(dvec3(x, y, 0)), Material());
}

// Hangs child under parent as a part of the scene, its Offset kept.
inline Tool* addTo(Tool* parent, Tool* child)
{
    child->Flags |= Tool::InScene;
    return parent->addChild(child);
}

// The tool's matrix in the world: its own after those of the tools above it.
inline mat34 worldOf(const Tool* t)
{
    mat34 m = t->matrix();
    for (const Tool* p = t->Parent; p && !p->isRoot(); p = p->Parent)
        m = composeTransforms(m, p->matrix());
    return m;
}

class SceneWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The window turns the history on as a starting program does.
        History::instance().Enabled = true;
        History::instance().clear();
        h = std::make_unique<WindowHarness>();
        ASSERT_TRUE(h->ready());
        ASSERT_NE(Scene::instance().RootTool, nullptr);
        savedKind = creationKind;
        savedRadius = GLView::BrushRadius;
        savedDrawStyle = GLView::DrawStyle;
        savedProfile = GLView::StrokeProfile;
    }

    void TearDown() override
    {
        // The commands and the slot's tool go before the window, which
        // checks that no tool outlives it.
        forgetSlotTool();
        h.reset();
        creationKind = savedKind;
        GLView::BrushRadius = savedRadius;
        GLView::DrawStyle = savedDrawStyle;
        GLView::StrokeProfile = savedProfile;
    }

    GLView& view() const { return h->view(); }
    Root* root() const { return Scene::instance().RootTool; }

    // The widget point of a world point of the plane z = 0 (the default
    // camera: one world unit is the smaller view side, the origin at the
    // centre).
    QPoint at(double x, double y) const { return planePoint(h->viewport(), x, y); }

    void assemble(InteractionType type)
    {
        view().setMode(ViewMode::vmAssemble);
        view().setInteraction(type, false);
    }

    // Draw with the curve kind in the Free style: a release leaves the
    // drawing open for more strokes, and its preview is drawn every frame.
    void drawFreeCurves()
    {
        slotTool = new Tool(Shared<Element>(new Curve({vec3(0, 0, 0), vec3(0.1f, 0, 0)}, false, BoundsMode::BoxOnly)),
                            mat34(), mat34(), Material());
        mainSlot().SlotTool = slotTool;
        creationKind = CreationKind::tcCurve;
        GLView::DrawStyle = 1;
        assemble(InteractionType::itDraw);
    }

    // The history and the "Tool" slot emptied, the slot's tool deleted: a
    // case of a table starts from nothing, as the next test does.
    void forgetSlotTool()
    {
        History::instance().clear();
        mainSlot() = ToolSlotRecord();
        delete slotTool;
        slotTool = nullptr;
    }

    bool hover(QPoint p) { return h->hover(p); }

    std::unique_ptr<WindowHarness> h;
    // The "Tool" slot's tool, when a test puts one there.
    Tool* slotTool = nullptr;
    CreationKind savedKind = CreationKind::tcSimple;
    float savedRadius = 300;
    int savedDrawStyle = 0;
    StrokeProfileKind savedProfile = StrokeProfileKind::spUniform;
};

} // namespace tam::test
