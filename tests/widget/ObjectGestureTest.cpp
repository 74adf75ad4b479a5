// Gestures on objects that already are in the scene, through the real main
// window: combining two objects by a boolean, inserting and combining,
// building tools from picked objects, linking, unlinking, removing,
// capturing the view's depth, constraints and the value pop-ups that follow
// some of them.
#include "Booleans/MeshBoolean.h"
#include "LogCapture.h"
#include "MainWindow/mainwindow.h"
#include "MeshBuilders.h"
#include "OpenGL/Rendering.h"
#include "OpenGL/Texture.h"
#include "Scene/Command.h"
#include "Scene/Commands/ValueCommands.h"
#include "Scene/Elements/Curve/Curve.h"
#include "Scene/Elements/Curve/CurveShapes.h"
#include "Scene/Elements/Mesh/Clay.h"
#include "Scene/Elements/Mesh/Mesh.h"
#include "Scene/Elements/Swept/AxisSection.h"
#include "Scene/Items/ToolItem.h"
#include "Scene/Scene.h"
#include "Scene/SceneHistory.h"
#include "Scene/Tool.h"
#include "TestApp.h"
#include "Viewport/GLView.h"
#include "Viewport/GLWidget.h"
#include "Viewport/ToolSlot.h"
#include "SceneWindowTest.h"
#include "WheelPoints.h"
#include "WindowHarness.h"
#include "Widgets/DoubleEdit.h"
#include "Widgets/ColorWidgets.h"
#include "Widgets/LabelEdits.h"
#include "Widgets/MaterialBox.h"
#include "Widgets/Popups.h"
#include "Widgets/Tools/ToolView.h"
#include "input/ActionBlock.h"
#include "input/CreationKind.h"
#include "math/Frames.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDoubleSpinBox>
#include <QMenu>
#include <QPushButton>

#include <cmath>
#include <functional>
#include <memory>

namespace {

using namespace tam;
using tam::test::addTo;
using tam::test::LogCapture;
using tam::test::toolAt;
using tam::test::WindowHarness;
using IT = InteractionType;

// Sharp edges: each face has its own flat normal.
Mesh* cubeMesh(double size)
{
    return test::centredCube(size, {true, true, true, true});
}

// A slot that keeps what it is given, as the Tool slot does.
class KeepingSlot : public ToolSlot {
public:
    ~KeepingSlot() override { delete Received; }
    void receiveSimpleTool(bool, Tool* t, const mat34&) override { Received = t; }
    void setCurrent() override { }
    Tool* Received = nullptr;
};

class ObjectGestureTest : public tam::test::SceneWindowTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(SceneWindowTest::SetUp());
        // Inserted copies take their size from the brush.
        GLView::BrushRadius = 300;
    }

    void TearDown() override
    {
        if (currentPopup)
            currentPopup->hide();
        // The menu's object goes with the scene of this test.
        gSelectedObjectMenu = nullptr;
        gSelectedObjectMenuId = 0;
        SceneWindowTest::TearDown();
    }

    // A press over one point and a release over another.
    bool dragFromTo(QPoint from, QPoint to)
    {
        const QPoint mid((from.x() + to.x()) / 2, (from.y() + to.y()) / 2);
        return hover(from) && h->drag({from, mid, to}) && h->stepFrames(1);
    }

    bool clickOn(QPoint p) { return hover(p) && h->click(p) && h->stepFrames(1); }

    // Closes the value pop-up: what it changed is one history entry, whose
    // undo puts the multiplicity back.
    void closeAndUndo(const Tool& cube, float before)
    {
        currentPopup->hide();
        ASSERT_TRUE(h->stepFrames(1));
        ASSERT_EQ(History::instance().count(), 1);
        History::instance().undo();
        EXPECT_EQ(cube.RotationMultiplicity, before);
        History::instance().clear();
    }

    // Two overlapping cubes: A on the left, B on the right and higher; the
    // points that only A and only B cover.
    void twoCubes(Element* a = nullptr)
    {
        A = addTo(root(), toolAt(a ? a : cubeMesh(0.3), -0.05, 0));
        B = addTo(root(), toolAt(cubeMesh(0.3), 0.1, 0.05));
        onlyA = at(-0.15, -0.1);
        onlyB = at(0.2, 0.15);
    }

    Tool* A = nullptr;
    Tool* B = nullptr;
    QPoint onlyA, onlyB;
};

TEST_F(ObjectGestureTest, EachMeshBooleanCombinesTheSecondObjectIntoTheFirst)
{
    struct Case {
        IT type;
        const char* name;
    };
    const Case cases[] = {
        {IT::itCsgUnion, "CSG Union"},
        {IT::itCsgIntersection, "CSG Intersection"},
        {IT::itCsgSubtraction, "CSG Subtraction"},
        {IT::itCsgContour, "CSG Contour"},
        {IT::itCsgCut, "CSG Cut"},
        {IT::itCsgClip, "CSG Clip"},
        {IT::itCsgSplit, "CSG Split"},
    };
    twoCubes();
    const Element* original = A->ElementRef.get();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        assemble(c.type);
        ASSERT_TRUE(dragFromTo(onlyA, onlyB));
        ASSERT_EQ(h->historyNames(), QStringList{c.name});
        const auto* result = dynamic_cast<const Mesh*>(A->ElementRef.get());
        ASSERT_NE(result, nullptr);
        EXPECT_NE(result, original);
        EXPECT_TRUE(isClosedMesh(*result));
        EXPECT_EQ(h->sceneTree(), (QStringList{"plain mesh", "plain mesh"})) << "the operand stays";
        History::instance().undo();
        EXPECT_EQ(A->ElementRef.get(), original);
        History::instance().clear();
    }
}

TEST_F(ObjectGestureTest, EachVoxelBooleanReplacesTheFirstObjectsElement)
{
    twoCubes();
    A->VoxelSize = 0.02;
    const Element* original = A->ElementRef.get();
    for (IT type : {IT::itVoxUnion, IT::itVoxIntersection, IT::itVoxSubtraction}) {
        SCOPED_TRACE(int(type));
        assemble(type);
        ASSERT_TRUE(dragFromTo(onlyA, onlyB));
        ASSERT_EQ(h->historyNames(), QStringList{"Replace Element"});
        const auto* result = dynamic_cast<const Mesh*>(A->ElementRef.get());
        ASSERT_NE(result, nullptr);
        EXPECT_FALSE(result->faces.empty());
        EXPECT_TRUE(isClosedMesh(*result));
        History::instance().undo();
        EXPECT_EQ(A->ElementRef.get(), original);
        History::instance().clear();
    }
}

TEST_F(ObjectGestureTest, AClayStaysAClayAndAFailedBooleanChangesNothing)
{
    Mesh* m = cubeMesh(0.3);
    auto* clay = new Clay(*m);
    delete m;
    twoCubes(clay);
    assemble(IT::itCsgUnion);
    ASSERT_TRUE(dragFromTo(onlyA, onlyB));
    ASSERT_EQ(h->historyNames(), QStringList{"CSG Union"});
    EXPECT_EQ(A->ElementRef->type(), ElementType::etCLAY);
    History::instance().clear();

    // An open operand (a flat grid) cannot be combined.
    Mesh* grid = new Mesh;
    test::addGrid(*grid, 4);
    for (auto& v : grid->verts)
        v.position = (v.position - vec3(2, 2, 0)) * 0.08f;
    grid->rebuild(BoundsMode::BoxOnly);
    Tool* open = addTo(root(), toolAt(grid, 0.3, -0.25));
    const Element* before = A->ElementRef.get();
    const Element* openBefore = open->ElementRef.get();
    const QStringList scene = h->sceneTree();
    LogCapture log;
    ASSERT_TRUE(dragFromTo(onlyA, at(0.33, -0.28)));
    // The line says that the operation failed, then why.
    EXPECT_EQ(log.logs.filter("CSG"), QStringList{"CSG operation failed! The second object is not closed."});
    EXPECT_EQ(A->ElementRef.get(), before);
    EXPECT_EQ(open->ElementRef.get(), openBefore);
    EXPECT_EQ(h->sceneTree(), scene);
    EXPECT_EQ(History::instance().count(), 0);

    // Over a curve (no mesh) or over the object itself nothing happens.
    addTo(root(), toolAt(new Curve({vec3(-0.1f, 0, 0), vec3(0.1f, 0.02f, 0)}, false, BoundsMode::BoxOnly), -0.2, 0.3));
    ASSERT_TRUE(dragFromTo(onlyA, at(-0.2, 0.3)));
    ASSERT_TRUE(dragFromTo(onlyA, at(-0.16, -0.12)));
    EXPECT_EQ(A->ElementRef.get(), before);
    EXPECT_EQ(History::instance().count(), 0);
}

TEST_F(ObjectGestureTest, InsertAndCombineLeavesOneObjectAndOneEntry)
{
    struct Case {
        IT type;
        QStringList history;
    };
    const Case cases[] = {
        {IT::itInsertCsgAdd, {"Add Objects CSG"}},
        {IT::itInsertCsgSub, {"Add Objects CSG"}},
        {IT::itInsertVoxAdd, {"Replace Element"}},
        {IT::itInsertVoxSub, {"Replace Element"}},
    };
    Tool* target = addTo(root(), toolAt(cubeMesh(0.4), 0, 0));
    target->VoxelSize = 0.02;
    slotTool = toolAt(cubeMesh(0.25), 0, 0);
    slotTool->Offset = mat34();
    mainSlot().SlotTool = slotTool;
    creationKind = CreationKind::tcSimple;
    const Element* original = target->ElementRef.get();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.history.front().toStdString() + " " + std::to_string(int(c.type)));
        assemble(c.type);
        ASSERT_TRUE(clickOn(at(0.1, 0.1)));
        ASSERT_TRUE(h->stepFrames(1));
        EXPECT_EQ(h->sceneTree(), QStringList{"plain mesh"}) << "the inserted copy is gone";
        EXPECT_EQ(h->historyNames(), c.history);
        const auto* result = dynamic_cast<const Mesh*>(target->ElementRef.get());
        ASSERT_NE(result, nullptr);
        EXPECT_NE(result, original);
        EXPECT_TRUE(isClosedMesh(*result));
        History::instance().undo();
        ASSERT_TRUE(h->stepFrames(1));
        EXPECT_EQ(target->ElementRef.get(), original);
        EXPECT_EQ(h->sceneTree(), QStringList{"plain mesh"});
        History::instance().clear();
    }
}

// With the history off nothing can be undone: the added copy is removed
// directly, and the object keeps the combined element.
TEST_F(ObjectGestureTest, InsertAndCombineWithTheHistoryOff)
{
    History::instance().Enabled = false;
    Tool* target = addTo(root(), toolAt(cubeMesh(0.4), 0, 0));
    target->VoxelSize = 0.02;
    slotTool = toolAt(cubeMesh(0.25), 0, 0);
    slotTool->Offset = mat34();
    mainSlot().SlotTool = slotTool;
    creationKind = CreationKind::tcSimple;
    for (IT type : {IT::itInsertVoxAdd, IT::itInsertCsgSub}) {
        SCOPED_TRACE(int(type));
        const Element* before = target->ElementRef.get();
        assemble(type);
        ASSERT_TRUE(clickOn(at(0.1, 0.1)));
        ASSERT_TRUE(h->stepFrames(1));
        EXPECT_EQ(h->sceneTree(), QStringList{"plain mesh"});
        EXPECT_NE(target->ElementRef.get(), before);
        EXPECT_EQ(History::instance().count(), 0);
    }
}

QStringList groupTypes(const Command* c)
{
    QStringList out;
    if (auto* group = dynamic_cast<const SuperCommand*>(c))
        for (const Command* inner : group->Commands)
            out << QString::number(inner->Type);
    return out;
}

TEST_F(ObjectGestureTest, PickingAnAxisBuildsANewToolOnTheObjectsCurve)
{
    std::vector<vec3> points;
    for (int i = 0; i <= 8; ++i)
        points.push_back(vec3(-0.3f + 0.075f * float(i), 0.05f * std::sin(float(i) * 0.785398f), 0));
    addTo(root(), toolAt(new Curve(points, false, BoundsMode::BoxOnly), 0, 0.1));
    addTo(root(), toolAt(cubeMesh(0.2), 0, -0.25));
    assemble(IT::itDrawPickAxis);
    const QPoint onCurve = at(0, 0.1);

    // A curve kind takes the curve itself, as one "Pick Object" step.
    creationKind = CreationKind::tcCurve;
    ASSERT_TRUE(clickOn(onCurve));
    ASSERT_EQ(h->historyNames(), QStringList{"Pick Object"});
    EXPECT_EQ(groupTypes(History::instance().last()), (QStringList{"2", "9", "4"}));
    EXPECT_EQ(h->sceneTree(), (QStringList{"plain curve", "  plain curve", "plain mesh"}));
    History::instance().undo();
    ASSERT_TRUE(h->stepFrames(1));
    EXPECT_EQ(h->sceneTree(), (QStringList{"plain curve", "plain mesh"}));
    History::instance().clear();

    // A tube needs the Section slot's curve: without one the pick is
    // refused and nothing changes.
    creationKind = CreationKind::tcTubeDraw;
    LogCapture log;
    ASSERT_TRUE(clickOn(onCurve));
    EXPECT_EQ(log.levels, std::vector<int>{2});
    EXPECT_EQ(History::instance().count(), 0);
    EXPECT_EQ(h->sceneTree(), (QStringList{"plain curve", "plain mesh"}));
    EXPECT_EQ(innermostOpenGroupAtEnd(History::instance().Commands), nullptr);

    // An object without a curve has no axis to give.
    creationKind = CreationKind::tcCurve;
    log.logs.clear();
    ASSERT_TRUE(clickOn(at(0, -0.25)));
    EXPECT_EQ(log.logs, QStringList{"No curves found!"});
    EXPECT_EQ(History::instance().count(), 0);
}

TEST_F(ObjectGestureTest, PickingAnAxisFromTheHierarchyRunsThroughTheFirstChildren)
{
    Tool* top = addTo(root(), toolAt(cubeMesh(0.1), -0.2, 0));
    Tool* middle = addTo(top, toolAt(cubeMesh(0.1), 0.2, 0.05));
    addTo(middle, toolAt(cubeMesh(0.1), 0.2, -0.05));
    creationKind = CreationKind::tcCurve;
    assemble(IT::itDrawPickAxisFromHierarchy);
    ASSERT_TRUE(clickOn(at(-0.2, 0)));
    ASSERT_EQ(h->historyNames(), QStringList{"Pick Object"});
    // The new curve hangs next to the picked object, through the three pivots.
    ASSERT_EQ(root()->Children.size(), 2u);
    const Tool* made = root()->Children.back();
    const auto* curve = dynamic_cast<const Curve*>(made->ElementRef.get());
    ASSERT_NE(curve, nullptr);
    ASSERT_EQ(curve->Points.size(), 3u);
    const mat34 m = made->matrix();
    const dvec3 ends[3] = {dvec3(-0.2, 0, 0), dvec3(0, 0.05, 0), dvec3(0.2, 0, 0)};
    for (int i = 0; i < 3; ++i) {
        const dvec3 p = m.transformPoint(dvec3(curve->Points[std::size_t(i)].Position));
        EXPECT_NEAR(p.x, ends[i].x, 1e-6) << i;
        EXPECT_NEAR(p.y, ends[i].y, 1e-6) << i;
    }
}

// Each kind built along a picked axis takes what it needs from the real
// Section and Item slots, which the kind's own creation filled.
TEST_F(ObjectGestureTest, PickingAnAxisBuildsEachKindFromTheSlots)
{
    std::vector<vec3> points;
    for (int i = 0; i <= 8; ++i)
        points.push_back(vec3(-0.3f + 0.075f * float(i), 0.05f * std::sin(float(i) * 0.785398f), 0));
    Tool* curve = addTo(root(), toolAt(new Curve(points, false, BoundsMode::BoxOnly), 0, 0.1));
    ToolView* main = ToolView::forKind(ToolSlotKind::skTool);
    ASSERT_NE(main, nullptr);
    struct Case {
        int kind;
        ToolKind tool;
        ElementType element;
    };
    const Case cases[] = {
        {24, ToolKind::tkPlain, ElementType::etREVOLUTON}, {27, ToolKind::tkPlain, ElementType::etTUBE},
        {29, ToolKind::tkPlain, ElementType::etSOLIDTUBE}, {33, ToolKind::tkSnake, ElementType::etUCURVE},
        {35, ToolKind::tkSnake, ElementType::etUCURVE},    {43, ToolKind::tkArray, ElementType::etUCURVE},
        {46, ToolKind::tkEnder, ElementType::etCURVE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        main->ReceiveToolCreation(c.kind);
        History::instance().clear();
        assemble(IT::itDrawPickAxis);
        ASSERT_TRUE(clickOn(at(0, 0.1)));
        ASSERT_EQ(h->historyNames(), QStringList{"Pick Object"});
        ASSERT_EQ(curve->Children.size(), 1u);
        const Tool* made = curve->Children.front();
        EXPECT_EQ(made->type(), c.tool);
        ASSERT_NE(made->ElementRef.get(), nullptr);
        EXPECT_EQ(made->ElementRef->type(), c.element);
        if (auto* swept = dynamic_cast<const AxisSection*>(made->ElementRef.get())) {
            ASSERT_NE(sectionSlot().SlotTool, nullptr);
            EXPECT_EQ(swept->Section.get(), sectionSlot().SlotTool->element());
        }
        if (c.tool != ToolKind::tkPlain) {
            // A copy of the Item slot's tool, not the tool itself.
            ASSERT_NE(made->itemOf(), nullptr);
            EXPECT_NE(made->itemOf(), itemSlot().SlotTool);
        }
        History::instance().undo();
        EXPECT_TRUE(curve->Children.empty());
        // The view lets go of the undone tool before the history deletes it.
        ASSERT_TRUE(h->stepFrames(2));
        History::instance().clear();
    }
}

// The Section slot takes a picked curve, or the curve a swept surface is
// edited through; the Item slot takes a copy of a picked object.
TEST_F(ObjectGestureTest, PickingASectionOrAnItemFillsItsSlot)
{
    Tool* curve = addTo(
        root(), toolAt(new Curve({vec3(-0.2f, 0, 0), vec3(0, 0.02f, 0), vec3(0.2f, 0, 0)}, false, BoundsMode::BoxOnly),
                       0, 0.25));
    const Shared<Curve> axis(new Curve({vec3(-0.2f, 0, 0), vec3(0.2f, 0, 0)}, false, BoundsMode::BoxOnly));
    auto* tube = new Tube(axis, Shared<Curve>(createPolygonCurve(8, false)),
                          mat34(Matrix3<double>(dvec3(0.06, 0, 0), dvec3(0, 0.06, 0), dvec3(0, 0, 0.06))));
    Tool* tubeTool = addTo(root(), toolAt(tube, 0, -0.25));
    Tool* cube = addTo(root(), toolAt(cubeMesh(0.15), 0.35, 0));
    struct Case {
        const char* what;
        IT type;
        QPoint at;
        bool editSection;
        std::function<const Element*()> expected;
        ToolSlotRecord& (*slot)();
    };
    const Case cases[] = {
        {"a curve", IT::itDrawPickSection, at(0, 0.25), false, [&] { return curve->element(); }, &sectionSlot},
        {"a tube's axis", IT::itDrawPickSection, at(0, -0.25), false, [&] { return tube->Axis.get(); }, &sectionSlot},
        {"a tube's section", IT::itDrawPickSection, at(0, -0.25), true, [&] { return tube->Section.get(); },
         &sectionSlot},
        {"a mesh", IT::itDrawPickItem, at(0.35, 0), false, [&] { return cube->element(); }, &itemSlot},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tube->EditSection = c.editSection;
        const Tool* before = c.slot().SlotTool;
        assemble(c.type);
        ASSERT_TRUE(clickOn(c.at));
        ASSERT_EQ(h->historyNames(), QStringList{"Pick Object"});
        const Tool* taken = c.slot().SlotTool;
        ASSERT_NE(taken, nullptr);
        EXPECT_NE(taken, before);
        EXPECT_EQ(taken->element(), c.expected());
        EXPECT_FALSE(taken == cube || taken == tubeTool || taken == curve) << "the slot holds a tool of its own";
        History::instance().undo();
        EXPECT_EQ(c.slot().SlotTool, before);
        History::instance().clear();
        ASSERT_TRUE(h->stepFrames(1));
    }
}

TEST_F(ObjectGestureTest, LinkUnlinkAndRemove)
{
    Tool* a = addTo(root(), toolAt(cubeMesh(0.2), -0.2, 0));
    Tool* b = addTo(root(), toolAt(cubeMesh(0.2), 0.2, 0));

    // Onto itself nothing happens.
    assemble(IT::itLink);
    ASSERT_TRUE(dragFromTo(at(-0.2, 0), at(-0.18, 0.02)));
    EXPECT_EQ(History::instance().count(), 0);
    ASSERT_TRUE(dragFromTo(at(-0.2, 0), at(0.2, 0)));
    ASSERT_EQ(h->historyNames(), QStringList{"Link Objects"});
    EXPECT_TRUE(a->isLinkedWith(b));
    EXPECT_EQ(a->linkCount(), 2);

    assemble(IT::itUnlink);
    ASSERT_TRUE(clickOn(at(0.2, 0)));
    ASSERT_EQ(h->historyNames(), (QStringList{"Link Objects", "Unlink Object"}));
    EXPECT_FALSE(a->isLinkedWith(b));
    History::instance().undo();
    EXPECT_TRUE(a->isLinkedWith(b));
    History::instance().undo();
    EXPECT_FALSE(a->isLinkedWith(b));
    History::instance().clear();

    assemble(IT::itRemove);
    ASSERT_TRUE(clickOn(at(-0.2, 0)));
    ASSERT_EQ(h->historyNames(), QStringList{"Erase Objects"});
    EXPECT_EQ(root()->Children.size(), 1u);
    EXPECT_EQ(root()->Children.front(), b);
    History::instance().undo();
    EXPECT_EQ(root()->Children.front(), a);
}

TEST_F(ObjectGestureTest, ConstraintsTakeThePickedNormalInTheObjectsAxes)
{
    Tool* cube = addTo(root(), toolAt(cubeMesh(0.3), 0, 0));
    // Turned a quarter about z: the front face's normal (0, 0, 1) stays
    // (0, 0, 1) in its axes, while a scale of 2 along z is divided out.
    cube->Offset = mat34(Matrix3<double>(dvec3(0, 1, 0), dvec3(-1, 0, 0), dvec3(0, 0, 2)));
    struct Case {
        IT type;
        vec3 Tool::*field;
        float sign;
    };
    const Case cases[] = {
        {IT::itConstrainRotation, &Tool::RotationConstraint, 1},
        {IT::itCounterConstrainRotation, &Tool::RotationConstraint, -1},
        {IT::itConstrainTranslation, &Tool::TranslationConstraint, 1},
        {IT::itCounterConstrainTranslation, &Tool::TranslationConstraint, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.type));
        assemble(c.type);
        ASSERT_TRUE(clickOn(at(0.02, 0.03)));
        const vec3 axis = cube->*c.field;
        EXPECT_NEAR(axis.x, 0.0f, 1e-3f);
        EXPECT_NEAR(axis.y, 0.0f, 1e-3f);
        EXPECT_NEAR(axis.z, c.sign, 1e-3f);
        ASSERT_EQ(History::instance().count(), 1);
        History::instance().undo();
        EXPECT_EQ(cube->*c.field, vec3(0, 0, 0));
        History::instance().clear();
    }
    // Removing a constraint sets it back to free.
    cube->RotationConstraint = vec3(0, 0, 1);
    assemble(IT::itRemoveRotationConstraint);
    ASSERT_TRUE(clickOn(at(0.02, 0.03)));
    EXPECT_EQ(cube->RotationConstraint, vec3(0, 0, 0));
    History::instance().undo();
    EXPECT_EQ(cube->RotationConstraint, vec3(0, 0, 1));
}

TEST_F(ObjectGestureTest, CapturesNeedAnAreaWithRelief)
{
    const Texture* alphaBefore = Rendering::instance().Alpha.get();
    LogCapture log;
    // A click captures nothing and says nothing.
    assemble(IT::itCaptureAlpha);
    ASSERT_TRUE(clickOn(at(0, 0)));
    EXPECT_TRUE(log.logs.isEmpty());
    // Empty background, and a face turned to the viewer, are flat.
    addTo(root(), toolAt(cubeMesh(0.4), 0, 0));
    for (auto area : {std::pair{at(-0.45, 0.4), at(-0.35, 0.3)}, std::pair{at(-0.1, 0.1), at(0.1, -0.1)}}) {
        log.logs.clear();
        log.levels.clear();
        ASSERT_TRUE(dragFromTo(area.first, area.second));
        ASSERT_EQ(log.logs, QStringList{"Capture is empty or flat!"});
        EXPECT_EQ(log.levels, std::vector<int>{1});
    }
    EXPECT_EQ(Rendering::instance().Alpha.get(), alphaBefore);
}

TEST_F(ObjectGestureTest, AlphaAndMeshCapturesOfATurnedCube)
{
    Tool* cube = addTo(root(), toolAt(cubeMesh(0.4), 0, 0));
    cube->Offset = mat34(rotationFromAngles(0.5, 0.6, 0));
    LogCapture log;
    assemble(IT::itCaptureAlpha);
    ASSERT_TRUE(dragFromTo(at(-0.45, 0.45), at(0.45, -0.45)));
    EXPECT_TRUE(log.logs.isEmpty()) << log.logs.join(", ").toStdString();
    const Texture* alpha = Rendering::instance().Alpha.get();
    ASSERT_NE(alpha, nullptr);
    // Cropped to the cube, which is narrower than the rectangle.
    const double unit = std::min(h->viewport().width(), h->viewport().height());
    EXPECT_GT(alpha->width(), int(0.3 * unit));
    EXPECT_LT(alpha->width(), int(0.85 * unit));
    EXPECT_LT(alpha->height(), int(0.85 * unit));
    EXPECT_EQ(History::instance().count(), 0);
    h->viewport().makeCurrent();
    Rendering::instance().Alpha = Shared<Texture>();
    h->viewport().doneCurrent();

    KeepingSlot slot;
    registerToolSlot(ToolSlotKind::skTool, &slot);
    assemble(IT::itCaptureMesh);
    ASSERT_TRUE(dragFromTo(at(-0.3, 0.3), at(0.3, -0.3)));
    ASSERT_TRUE(h->stepUntil([&] { return slot.Received != nullptr; }));
    registerToolSlot(ToolSlotKind::skTool, nullptr);
    ASSERT_NE(slot.Received, nullptr);
    const auto* mesh = dynamic_cast<const Mesh*>(slot.Received->ElementRef.get());
    ASSERT_NE(mesh, nullptr);
    EXPECT_FALSE(mesh->faces.empty());
    EXPECT_TRUE(h->stepUntil([] { return !allActionsBlocked; })) << "the capture job ended";
}

// The captures reach the real slots: the Alpha slot shows the new image,
// and the captured mesh is one closed entry in the Tool slot.
TEST_F(ObjectGestureTest, CapturesReachTheRealSlots)
{
    Tool* cube = addTo(root(), toolAt(cubeMesh(0.4), 0, 0));
    cube->Offset = mat34(rotationFromAngles(0.5, 0.6, 0));
    ToolView* alphaSlot = ToolView::forKind(ToolSlotKind::skAlpha);
    ToolView* mainView = ToolView::forKind(ToolSlotKind::skTool);
    ASSERT_NE(alphaSlot, nullptr);
    ASSERT_NE(mainView, nullptr);
    alphaSlot->Changed = false;
    assemble(IT::itCaptureAlpha);
    ASSERT_TRUE(dragFromTo(at(-0.45, 0.45), at(0.45, -0.45)));
    ASSERT_NE(Rendering::instance().Alpha.get(), nullptr);
    EXPECT_TRUE(alphaSlot->Changed);
    h->viewport().makeCurrent();
    Rendering::instance().Alpha = Shared<Texture>();
    h->viewport().doneCurrent();

    const Tool* before = mainView->SlotTool;
    assemble(IT::itCaptureMesh);
    ASSERT_TRUE(dragFromTo(at(-0.3, 0.3), at(0.3, -0.3)));
    ASSERT_TRUE(h->stepUntil([&] { return !allActionsBlocked && mainView->SlotTool != before; }));
    ASSERT_NE(mainView->SlotTool, before);
    ASSERT_EQ(h->historyNames(), QStringList{"Capture Mesh"});
    EXPECT_TRUE(History::instance().last()->isClosed());
    EXPECT_EQ(innermostOpenGroupAtEnd(History::instance().Commands), nullptr);
    History::instance().undo();
    EXPECT_EQ(mainView->SlotTool, before);
}

TEST_F(ObjectGestureTest, TheMultiplicityPopUpIsOneStepOrNone)
{
    Tool* cube = addTo(root(), toolAt(cubeMesh(0.3), 0, 0));
    cube->RotationMultiplicity = 1.0f;
    assemble(IT::itRotateMultiplicity);
    ASSERT_TRUE(clickOn(at(0, 0)));
    ASSERT_NE(currentPopup, nullptr);
    auto* editor = currentPopup->findChild<LabelEditF*>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->spinBox->value(), 1.0);
    editor->spinBox->setValue(4);
    editor->spinBox->setValue(6);
    EXPECT_EQ(cube->RotationMultiplicity, 6.0f);
    ASSERT_NO_FATAL_FAILURE(closeAndUndo(*cube, 1.0f));

    // Closed unchanged: no entry.
    ASSERT_TRUE(clickOn(at(0, 0)));
    ASSERT_NE(currentPopup, nullptr);
    currentPopup->hide();
    ASSERT_TRUE(h->stepFrames(1));
    EXPECT_EQ(History::instance().count(), 0);
}

// The mean red minus the mean blue over a square of the frame around a
// widget point: how red the object there looks.
double redness(const test::Image& image, QPoint centre, int half)
{
    double sum = 0;
    int n = 0;
    for (int y = centre.y() - half; y <= centre.y() + half; ++y)
        for (int x = centre.x() - half; x <= centre.x() + half; ++x, ++n) {
            const int row = image.bottomUp ? image.height - 1 - y : y;
            sum += image.at(x, row, 0) - image.at(x, row, 2);
        }
    return sum / n;
}

// The Material interaction through the window: a click on an object opens
// the material editor, clicks on its colour wheel and a drag on its
// roughness change the object as the view shows it, Escape closes it, and
// one undo brings the picture back. Closing it unchanged leaves no entry.
TEST_F(ObjectGestureTest, TheMaterialEditorChangesTheObjectAndOneUndoRestoresIt)
{
    h->mainWindow()->ui->actionRender_PBR->trigger();
    Tool* cube = addTo(root(), toolAt(cubeMesh(0.4), 0, 0));
    const Material original = cube->Material;
    const QPoint centre = at(0, 0);
    assemble(IT::itMaterial);
    ASSERT_TRUE(hover(at(0.45, 0.45)));
    const test::Image before = h->frameImage();

    ASSERT_TRUE(clickOn(centre));
    ASSERT_NE(currentPopup, nullptr);
    auto* editor = currentPopup->findChild<MaterialBox*>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->material, original);

    // Red: the hue on the ring, then full colour at the triangle's apex.
    ColorWheel& wheel = *editor->wheelColor;
    ASSERT_TRUE(h->clickOn(wheel, test::wheelRing(wheel, 0.0f)));
    ASSERT_TRUE(h->clickOn(wheel, test::wheelTriangleApex(wheel)));
    EXPECT_GT(cube->Material.Color.x, 60000);
    EXPECT_LT(cube->Material.Color.z, 5000);
    EXPECT_EQ(cube->Material.Color.w, original.Color.w) << "the wheel leaves alpha alone";
    // A drag up on the roughness field raises it.
    DoubleEdit& rough = *editor->editRough;
    const QPoint field(rough.width() / 2, rough.height() / 2);
    ASSERT_TRUE(h->moveOn(rough, field));
    ASSERT_TRUE(h->press(Qt::LeftButton));
    for (int dy : {-15, -30, -45})
        ASSERT_TRUE(h->moveOn(rough, field + QPoint(0, dy)));
    ASSERT_TRUE(h->release(Qt::LeftButton));
    EXPECT_GT(cube->Material.Rough, 0);
    ASSERT_TRUE(h->stepFrames(2));
    const test::Image edited = h->frameImage();
    EXPECT_GT(redness(edited, centre, 20), redness(before, centre, 20) + 50) << "the cube turned red";

    ASSERT_TRUE(h->keyClick(Qt::Key_Escape));
    EXPECT_TRUE(h->stepUntil([] { return currentPopup == nullptr; })) << "the editor closed";
    EXPECT_EQ(view().InAction, 0);
    ASSERT_EQ(h->historyNames().size(), 1);

    ASSERT_TRUE(hover(at(0.45, 0.45)));
    ASSERT_TRUE(h->keyClick(Qt::Key_Z, Qt::ControlModifier));
    ASSERT_TRUE(h->stepFrames(2));
    EXPECT_EQ(cube->Material, original);
    // The scene's part of the frame, below the information text (which
    // counts the frames per second).
    const test::Image now = h->frameImage();
    const test::PixelMask scene = [&](int, int y) { return y < now.height - 90; };
    test::ImageLimits limits;
    limits.maxDiff = 3.0;
    limits.outliers = 50;
    EXPECT_TRUE(test::imagesMatch(now, before, limits, scene)) << "undo brings the old picture back";

    // Opened and closed without an edit: the redo entry is gone (a new
    // step began), the undone one stays as it was and none is added.
    ASSERT_TRUE(clickOn(centre));
    ASSERT_NE(currentPopup, nullptr);
    ASSERT_TRUE(h->keyClick(Qt::Key_Escape));
    EXPECT_TRUE(h->stepUntil([] { return currentPopup == nullptr; })) << "the editor closed";
    EXPECT_EQ(History::instance().count(), 0);
    EXPECT_EQ(cube->Material, original);
}

// The brush material has an editor of its own in apply-mask mode: it writes
// the brush's values and mask and leaves the objects alone, and an object's
// editor opened afterwards leaves the brush alone.
TEST_F(ObjectGestureTest, TheBrushMaterialEditorAndTheObjectEditorKeepToTheirOwn)
{
    const BrushMaterialValues savedBrush = GLView::BrushMaterial;
    const int savedMask = GLView::BrushMaterialMask;
    h->mainWindow()->ui->actionRender_PBR->trigger();
    Tool* cube = addTo(root(), toolAt(cubeMesh(0.4), 0, 0));
    ASSERT_TRUE(hover(at(0.4, 0.4)));

    h->mainWindow()->ui->actionBrush_Material->trigger();
    ASSERT_NE(currentPopup, nullptr);
    auto* brush = currentPopup->findChild<MaterialBox*>();
    ASSERT_NE(brush, nullptr);
    EXPECT_EQ(brush->material.Flags, 0x740);
    brush->editRough->setValue(100);
    EXPECT_EQ(GLView::BrushMaterial.ValueA, Material::ValueLimit);
    const int mask = GLView::BrushMaterialMask;
    ASSERT_TRUE(h->clickOn(*brush->buttonAlpha, QPoint(5, 5)));
    EXPECT_EQ(GLView::BrushMaterialMask, mask ^ Material::MaskAlpha);
    EXPECT_EQ(cube->Material, Material());
    ASSERT_TRUE(h->keyClick(Qt::Key_Escape));
    EXPECT_TRUE(History::instance().Commands.empty()) << "the brush material is no step";

    assemble(IT::itMaterial);
    ASSERT_TRUE(clickOn(at(0, 0)));
    ASSERT_NE(currentPopup, nullptr);
    auto* object = currentPopup->findChild<MaterialBox*>();
    ASSERT_NE(object, nullptr);
    const BrushMaterialValues brushBefore = GLView::BrushMaterial;
    object->editRough->setValue(0);
    EXPECT_EQ(cube->Material.Rough, -Material::ValueLimit);
    EXPECT_EQ(GLView::BrushMaterial.ValueA, brushBefore.ValueA);
    currentPopup->hide();
    GLView::BrushMaterial = savedBrush;
    GLView::BrushMaterialMask = savedMask;
}

// Each opening of the brush-material editor builds a whole panel; closing it
// must take every one of its widgets along, the ones the apply-mask mode
// does not show included.
TEST_F(ObjectGestureTest, TheBrushMaterialEditorLeavesNoWidgetBehind)
{
    const BrushMaterialValues savedBrush = GLView::BrushMaterial;
    const int savedMask = GLView::BrushMaterialMask;
    ASSERT_TRUE(hover(at(0.3, 0.3)));
    const auto openAndClose = [&] {
        h->mainWindow()->ui->actionBrush_Material->trigger();
        if (!currentPopup || !currentPopup->findChild<MaterialBox*>())
            return false;
        if (!h->keyClick(Qt::Key_Escape) || !h->stepUntil([] { return currentPopup == nullptr; }))
            return false;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return true;
    };
    ASSERT_TRUE(openAndClose());
    const int alive = QApplication::allWidgets().size();
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(openAndClose()) << i;
    EXPECT_EQ(QApplication::allWidgets().size(), alive);
    GLView::BrushMaterial = savedBrush;
    GLView::BrushMaterialMask = savedMask;
}

// An unchanged pop-up takes back the entry its gesture pushed and no other:
// with the history off the gesture kept none, and an entry pushed while the
// pop-up is open is newer than the gesture's.
TEST_F(ObjectGestureTest, AnUnchangedPopUpTakesBackNoOtherEntry)
{
    Tool* cube = addTo(root(), toolAt(cubeMesh(0.3), 0, 0));
    cube->RotationConstraint = vec3(0, 0, 1);
    assemble(IT::itRemoveRotationConstraint);
    ASSERT_TRUE(clickOn(at(0, 0)));
    ASSERT_EQ(h->historyNames(), QStringList{"Constrain Rotation"});
    const int id = view().PickedSample.objectId();
    ASSERT_GT(id, 0);

    History::instance().Enabled = false;
    assemble(IT::itRotateMultiplicity);
    ASSERT_TRUE(clickOn(at(0, 0)));
    ASSERT_NE(currentPopup, nullptr);
    currentPopup->hide();
    ASSERT_TRUE(h->stepFrames(1));
    History::instance().Enabled = true;
    EXPECT_EQ(h->historyNames(), QStringList{"Constrain Rotation"});

    ASSERT_TRUE(clickOn(at(0, 0)));
    ASSERT_NE(currentPopup, nullptr);
    History::instance().push(new CommandConstrainTranslationObjects(id, false, false));
    currentPopup->hide();
    ASSERT_TRUE(h->stepFrames(1));
    EXPECT_EQ(History::instance().count(), 3);
    EXPECT_EQ(h->historyNames().last(), QStringLiteral("Constrain Translation"));
}

// The generic value pop-up, reached by name, calls the slot it is given
// and is one step like the others; its range defaults as the multiplicity's.
TEST_F(ObjectGestureTest, TheGenericValuePopUpCallsTheNamedSlot)
{
    Tool* cube = addTo(root(), toolAt(cubeMesh(0.3), 0, 0));
    cube->RotationMultiplicity = 1.0f;
    ASSERT_TRUE(hover(at(0, 0)));
    const int id = view().PickedSample.objectId();
    ASSERT_GT(id, 0);
    MainWindow* window = h->mainWindow();
    const char* slot = SLOT(ChangeRotationMultiplicityObjects(double));
    struct Case {
        int arguments;
        double minimum, maximum;
    };
    const Case cases[] = {{5, 0.5, 8}, {4, 0.5, 100000}, {3, 0.00001, 100000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        History::instance().push(new CommandRotationMultiplicityObjects(id, false, false));
        const QString text = QStringLiteral("Multiplicity");
        bool invoked = false;
        if (c.arguments == 5)
            invoked =
                QMetaObject::invokeMethod(window, "openDoubleDialog", Q_ARG(QString, text), Q_ARG(const char*, slot),
                                          Q_ARG(double, 1.0), Q_ARG(double, c.minimum), Q_ARG(double, c.maximum));
        else if (c.arguments == 4)
            invoked = QMetaObject::invokeMethod(window, "openDoubleDialog", Q_ARG(QString, text),
                                                Q_ARG(const char*, slot), Q_ARG(double, 1.0), Q_ARG(double, c.minimum));
        else
            invoked = QMetaObject::invokeMethod(window, "openDoubleDialog", Q_ARG(QString, text),
                                                Q_ARG(const char*, slot), Q_ARG(double, 1.0));
        ASSERT_TRUE(invoked);
        ASSERT_NE(currentPopup, nullptr);
        auto* editor = currentPopup->findChild<LabelEditF*>();
        ASSERT_NE(editor, nullptr);
        const LabelEditF reference(text, 1.0, c.minimum, c.maximum);
        EXPECT_EQ(editor->spinBox->minimum(), reference.spinBox->minimum());
        EXPECT_EQ(editor->spinBox->maximum(), reference.spinBox->maximum());
        editor->spinBox->setValue(3);
        EXPECT_EQ(cube->RotationMultiplicity, 3.0f);
        ASSERT_NO_FATAL_FAILURE(closeAndUndo(*cube, 1.0f));
    }
    // A slot the window does not have gets no editor.
    ASSERT_TRUE(QMetaObject::invokeMethod(window, "openDoubleDialog", Q_ARG(QString, QStringLiteral("None")),
                                          Q_ARG(const char*, SLOT(noSuchSlot(double))), Q_ARG(double, 1.0)));
    EXPECT_TRUE(currentPopup == nullptr || !currentPopup->isVisible());
}

// The first voxel-size change of a menu makes its own command, even right
// after another value edit (here the multiplicity pop-up) gathered objects.
TEST_F(ObjectGestureTest, VoxelSizeChangesInTheMenuAreOneStep)
{
    Tool* cube = addTo(root(), toolAt(cubeMesh(0.3), 0, 0));
    cube->VoxelSize = 0.01;
    Tool* other = addTo(root(), toolAt(cubeMesh(0.2), -0.35, 0));
    other->VoxelSize = 0.01;
    assemble(IT::itRotateMultiplicity);
    ASSERT_TRUE(clickOn(at(-0.35, 0)));
    ASSERT_NE(currentPopup, nullptr);
    currentPopup->findChild<LabelEditF*>()->spinBox->setValue(3);
    currentPopup->hide();
    ASSERT_TRUE(h->stepFrames(1));
    History::instance().clear();
    assemble(IT::itMove);

    Ui_MainWindow& ui = *h->mainWindow()->ui;
    ASSERT_TRUE(hover(at(0, 0)));
    ASSERT_TRUE(h->click(at(0, 0), Qt::RightButton, Qt::ControlModifier));
    ASSERT_TRUE(h->stepUntil([&] { return ui.menuObject->isVisible(); })) << "the object menu opened";
    DoubleEdit* edit = h->mainWindow()->VoxelSizeEdit;
    for (double v : {0.02, 0.03, 0.04})
        emit edit->valueChanged(v);
    EXPECT_EQ(cube->VoxelSize, 0.04);
    EXPECT_EQ(other->VoxelSize, 0.01);
    ui.menuObject->hide();
    ASSERT_EQ(History::instance().count(), 1);
    History::instance().undo();
    EXPECT_EQ(cube->VoxelSize, 0.01);
}

// The cursor leaving the view in the middle of a drag ends the gesture as a
// release there would: one entry, and the view is idle again.
TEST_F(ObjectGestureTest, LeavingTheViewMidDragEndsTheGesture)
{
    Tool* cube = addTo(root(), toolAt(cubeMesh(0.3), 0, 0));
    const mat34 before = cube->Offset;
    assemble(IT::itMove);
    ASSERT_TRUE(hover(at(0, 0)));
    ASSERT_TRUE(h->press(Qt::LeftButton));
    ASSERT_TRUE(h->moveTo(at(0.05, 0)));
    ASSERT_TRUE(h->moveTo(at(0.1, 0)));
    ASSERT_NE(view().InAction, 0);
    ASSERT_TRUE(h->leave());
    ASSERT_TRUE(h->release(Qt::LeftButton));
    ASSERT_TRUE(h->stepFrames(1));
    EXPECT_EQ(view().InAction, 0);
    EXPECT_EQ(h->historyNames(), QStringList{"Transform Objects"});
    EXPECT_GT(cube->Offset.origin().x, before.origin().x);
}

} // namespace

// The view counts the pointer in pixels of its image; Hi-res makes that image
// twice the widget, and a pop-up placed in those units opened at twice the
// pointer's offset, off to the lower right.
TEST_F(ObjectGestureTest, ValuePopUpsOpenAtThePointer)
{
    Tool* cube = addTo(root(), toolAt(cubeMesh(0.3), 0, 0));
    const QPoint target = at(0, 0);
    QAction* hiRes = h->mainWindow()->ui->actionHi_res;
    for (const bool sharp : {false, true}) {
        SCOPED_TRACE(sharp ? "Hi-res" : "normal");
        if (hiRes->isChecked() != sharp)
            hiRes->trigger();
        ASSERT_TRUE(h->stepFrames(2));
        assemble(IT::itRotateMultiplicity);
        ASSERT_TRUE(clickOn(target));
        ASSERT_NE(currentPopup, nullptr);
        const QPoint offset = currentPopup->pos() - h->viewport().mapToGlobal(target);
        EXPECT_LE(offset.manhattanLength(), 4) << offset.x() << ", " << offset.y();
        currentPopup->hide();
        ASSERT_TRUE(h->stepFrames(1));

        ASSERT_TRUE(hover(target));
        h->mainWindow()->ui->actionBrush_Material->trigger();
        ASSERT_NE(currentPopup, nullptr);
        const QPoint brushOffset = currentPopup->pos() - h->viewport().mapToGlobal(target);
        EXPECT_LE(brushOffset.manhattanLength(), 4) << brushOffset.x() << ", " << brushOffset.y();
        currentPopup->hide();
        ASSERT_TRUE(h->stepFrames(1));
    }
    if (hiRes->isChecked())
        hiRes->trigger();
    History::instance().clear();
    (void)cube;
}
