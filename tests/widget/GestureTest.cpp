// Gestures in the real main window, driven through the X server: a press, a
// drag and a release over objects in the view change the scene and leave
// the history entries a user can undo.
#include "MeshBuilders.h"
#include "OpenGL/Rendering.h"
#include "Scene/Command.h"
#include "Scene/Elements/Curve/Curve.h"
#include "Scene/Elements/Curve/CurveShapes.h"
#include "Scene/Elements/Mesh/Clay.h"
#include "Scene/Elements/Mesh/Mesh.h"
#include "Scene/Elements/Swept/AxisSection.h"
#include "Scene/Scene.h"
#include "Scene/SceneHistory.h"
#include "Scene/Tool.h"
#include "TestApp.h"
#include "Viewport/GLView.h"
#include "Viewport/GLWidget.h"
#include "Viewport/ToolSlot.h"
#include "SceneWindowTest.h"
#include "WindowHarness.h"
#include "input/BrushProperties.h"
#include "input/CreationKind.h"
#include "input/Sculptor.h"
#include "math/Half.h"
#include "math/Rotation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace {

using namespace tam;
using tam::test::toolAt;
using tam::test::WindowHarness;
using tam::test::worldOf;
using IT = InteractionType;

// A cube of the given edge centred at (x, y, 0): the mesh holds the size,
// Frame is the identity and Offset the place.
Tool* cubeTool(double x, double y, double size)
{
    return toolAt(test::centredCube(size), x, y);
}

// Hangs child under parent where it is in the world.
Tool* addInPlace(Tool* parent, Tool* child)
{
    if (!parent->isRoot())
        child->Offset = composeTransforms(child->Offset, inverseTransform(worldOf(parent)));
    return test::addTo(parent, child);
}

// An n x n grid of quads of the given width, centred at the origin, facing
// the viewer.
Mesh* gridMesh(int n, float width)
{
    auto* mesh = new Mesh;
    test::addGrid(*mesh, n);
    for (auto& v : mesh->verts)
        v.position = (v.position - vec3(float(n) / 2, float(n) / 2, 0)) * (width / float(n));
    mesh->rebuild(BoundsMode::BoxOnly);
    return mesh;
}

bool near(const mat34& a, const mat34& b, double tolerance)
{
    for (int i = 0; i < 12; ++i)
        if (std::abs(a[i] - b[i]) > tolerance)
            return false;
    return true;
}

std::vector<vec3> curvePositions(const Curve& c)
{
    std::vector<vec3> out;
    for (const CurvePoint& p : c.Points)
        out.push_back(p.Position);
    return out;
}

// The indices of the positions that differ.
std::vector<size_t> moved(const std::vector<vec3>& a, const std::vector<vec3>& b)
{
    std::vector<size_t> out;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (!(a[i] == b[i]))
            out.push_back(i);
    return out;
}

class GestureTest : public tam::test::SceneWindowTest {
protected:
    void TearDown() override
    {
        view().setSymmetry(SymmetrySwitches());
        SceneWindowTest::TearDown();
    }

    void sculpt(SculptMode mode)
    {
        view().setMode(ViewMode::vmSculpt);
        view().setSculptMode(mode);
    }

    // A small cube in the "Tool" slot, added as itself (Simple) or as kind.
    void slotCube(CreationKind kind)
    {
        slotTool = cubeTool(0, 0, 1);
        mainSlot().SlotTool = slotTool;
        mainSlot().Transform = mat34();
        creationKind = kind;
    }

    QStringList groupTypes(const Command* c) const
    {
        QStringList out;
        if (auto* group = dynamic_cast<const SuperCommand*>(c))
            for (const Command* inner : group->Commands)
                out << QString::number(inner->Type);
        return out;
    }
};

TEST_F(GestureTest, InsertAddsTheSlotsToolOnTheObjectAsOneUndoStep)
{
    Scene& scene = Scene::instance();
    addInPlace(scene.RootTool, cubeTool(0, 0, 0.4));
    GLView::BrushRadius = 20;
    assemble(IT::itInsert);

    // A plain tool: one "Add Objects" command.
    slotCube(CreationKind::tcSimple);
    ASSERT_TRUE(hover(at(0.05, 0.05)));
    ASSERT_TRUE(h->click(at(0.05, 0.05)));
    ASSERT_TRUE(h->stepFrames(1));
    EXPECT_EQ(h->sceneTree(), (QStringList{"plain mesh", "  plain mesh"}));
    ASSERT_EQ(h->historyNames(), QStringList{"Add Objects"});
    EXPECT_FALSE(History::instance().last()->isGroup());
    EXPECT_EQ(view().InAction, 0);

    // Another kind: a group of the clone, the addition and the erasing of
    // the clone, in this order; one undo takes it all back.
    History::instance().undo();
    ASSERT_TRUE(h->stepFrames(1));
    EXPECT_EQ(h->sceneTree(), QStringList{"plain mesh"});
    History::instance().clear();
    creationKind = CreationKind::tcTorus;
    ASSERT_TRUE(hover(at(-0.05, 0.05)));
    ASSERT_TRUE(h->click(at(-0.05, 0.05)));
    ASSERT_TRUE(h->stepFrames(1));
    EXPECT_EQ(h->sceneTree(), (QStringList{"plain mesh", "  plain mesh"}));
    ASSERT_EQ(h->historyNames(), QStringList{"Add Objects"});
    EXPECT_EQ(groupTypes(History::instance().last()), (QStringList{"3", "8", "4"}));
    EXPECT_EQ(innermostOpenGroupAtEnd(History::instance().Commands), nullptr);
    const Tool* added = scene.RootTool->Children.front()->Children.front();
    EXPECT_NE(added->ElementRef.get(), slotTool->ElementRef.get()) << "the copy has an element of its own";
    History::instance().undo();
    ASSERT_TRUE(h->stepFrames(1));
    EXPECT_EQ(h->sceneTree(), QStringList{"plain mesh"});

    // Over empty space the object goes onto the image plane, at the root.
    History::instance().clear();
    ASSERT_TRUE(hover(at(-0.4, -0.3)));
    ASSERT_TRUE(h->click(at(-0.4, -0.3)));
    ASSERT_TRUE(h->stepFrames(1));
    EXPECT_EQ(h->sceneTree(), (QStringList{"plain mesh", "plain mesh"}));
}

TEST_F(GestureTest, AMoveDragIsOneEntryAndMovesTheOffset)
{
    Tool* cube = addInPlace(Scene::instance().RootTool, cubeTool(0, 0, 0.3));
    assemble(IT::itMove);
    const mat34 before = cube->Offset;
    ASSERT_TRUE(hover(at(0, 0)));
    ASSERT_TRUE(h->drag({at(0, 0), at(0.05, 0), at(0.1, 0), at(0.15, 0.05), at(0.2, 0.05)}));
    ASSERT_TRUE(h->stepFrames(1));
    ASSERT_EQ(h->historyNames(), QStringList{"Transform Objects"});
    // The whole drag, to the pixel, though the program rested between the
    // moves: no frame's motion is lost.
    const dvec3 d = cube->Offset.origin() - before.origin();
    const double pixel = 1.0 / std::min(h->viewport().width(), h->viewport().height());
    EXPECT_NEAR(d.x, 0.2, 1.5 * pixel) << "follows the cursor to the right";
    EXPECT_NEAR(d.y, 0.05, 1.5 * pixel);
    EXPECT_NEAR(d.z, 0.0, 1e-3) << "at the same depth";
    EXPECT_EQ(cube->Frame, mat34()) << "the pivot space is left alone";
    History::instance().undo();
    EXPECT_EQ(cube->Offset, before);
}

TEST_F(GestureTest, RotateScaleMirrorAndTheCopyVariants)
{
    Tool* cube = addInPlace(Scene::instance().RootTool, cubeTool(0, 0, 0.3));
    const auto angleOf = [](const mat34& m) { return std::atan2(m[1], m[0]); };
    const std::vector<QPoint> arc = {at(0.1, 0), at(0.1, 0.03), at(0.09, 0.06), at(0.07, 0.08)};

    // Rotate turns about the pivot by the angle the cursor swept; with
    // Shift by a tenth of it.
    assemble(IT::itRotate);
    ASSERT_TRUE(hover(arc.front()));
    ASSERT_TRUE(h->drag(arc));
    const double full = angleOf(cube->Offset);
    EXPECT_GT(std::abs(full), 0.2);
    EXPECT_NEAR(cube->Offset.origin().x, 0.0, 1e-9) << "turns about its pivot";
    History::instance().undo();
    ASSERT_TRUE(hover(arc.front()));
    ASSERT_TRUE(h->drag(arc, Qt::LeftButton, Qt::ShiftModifier));
    EXPECT_NEAR(angleOf(cube->Offset), full / 10, std::abs(full) * 0.02);
    History::instance().undo();
    EXPECT_EQ(cube->Offset, mat34::translation(dvec3()));

    // Scale by the ratio of the distances from the pivot.
    assemble(IT::itScale);
    ASSERT_TRUE(hover(at(0.1, 0)));
    ASSERT_TRUE(h->drag({at(0.1, 0), at(0.12, 0), at(0.14, 0), at(0.16, 0)}));
    const double k = std::cbrt(determinant3x3(cube->matrix()));
    EXPECT_GT(k, 1.2);
    EXPECT_LT(k, 1.65);
    EXPECT_EQ(History::instance().count(), 1);
    History::instance().undo();

    // Mirror across the plane normal to the drag, through the press point.
    assemble(IT::itMirror);
    ASSERT_TRUE(hover(at(0.1, 0)));
    ASSERT_TRUE(h->drag({at(0.1, 0), at(0.13, 0), at(0.16, 0)}));
    EXPECT_LT(determinant3x3(cube->Offset), 0.0);
    EXPECT_GT(cube->Offset.origin().x, 0.1) << "the pivot mirrored across x = 0.1";
    ASSERT_EQ(History::instance().count(), 1);
    History::instance().undo();
    EXPECT_EQ(cube->Offset, mat34::translation(dvec3()));
    History::instance().clear();

    // Ctrl makes the copy variant: a copy stays where the object was, and
    // the object moves, as one step.
    assemble(IT::itMove);
    ASSERT_TRUE(hover(at(0, 0)));
    ASSERT_TRUE(h->drag({at(0, 0), at(0.05, 0), at(0.1, 0), at(0.15, 0)}, Qt::LeftButton, Qt::ControlModifier));
    ASSERT_TRUE(h->stepFrames(1));
    EXPECT_EQ(h->sceneTree(), (QStringList{"plain mesh", "plain mesh"}));
    ASSERT_EQ(h->historyNames(), QStringList{"Copy-Transform Objects"});
    EXPECT_EQ(groupTypes(History::instance().last()), (QStringList{"9", "15"}));
    const Tool* copy = Scene::instance().RootTool->Children.back();
    EXPECT_TRUE(near(worldOf(copy), mat34(), 1e-9)) << "the copy is where the object was";
    EXPECT_GT(cube->Offset.origin().x, 0.05);
    History::instance().undo();
    ASSERT_TRUE(h->stepFrames(1));
    EXPECT_EQ(h->sceneTree(), QStringList{"plain mesh"});
    EXPECT_EQ(cube->Offset, mat34::translation(dvec3()));
}

// A press of a copy variant that cannot place its copy (an object whose
// Offset flattens it) refuses inside its history group: the group is closed
// and, being empty, gone, so the next command is an entry of its own.
TEST_F(GestureTest, ARefusedCopyLeavesNoOpenGroup)
{
    Tool* flat = addInPlace(Scene::instance().RootTool, cubeTool(0, 0, 0.3));
    flat->Offset = mat34(Matrix3<double>(dvec3(1, 0, 0), dvec3(0, 1, 0), dvec3(0, 0, 0)));
    assemble(IT::itMove);
    ASSERT_TRUE(hover(at(0, 0)));
    ASSERT_TRUE(h->drag({at(0, 0), at(0.05, 0), at(0.1, 0)}, Qt::LeftButton, Qt::ControlModifier));
    EXPECT_EQ(h->sceneTree(), QStringList{"plain mesh"});
    EXPECT_EQ(innermostOpenGroupAtEnd(History::instance().Commands), nullptr);
    EXPECT_TRUE(h->historyNames().isEmpty()) << h->historyNames().join(", ").toStdString();
    ASSERT_TRUE(hover(at(0, 0)));
    ASSERT_TRUE(h->drag({at(0, 0), at(0.05, 0)}));
    EXPECT_EQ(h->historyNames(), QStringList{"Transform Objects"});
}

TEST_F(GestureTest, SetParentKeepsThePoseAndFallsBackToTheRoot)
{
    Root* root = Scene::instance().RootTool;
    Tool* c = addInPlace(root, cubeTool(-0.25, 0, 0.12));
    // a in the middle under c, b on the right under a: their Offsets are in
    // their parents' pivot spaces.
    Tool* a = addInPlace(c, cubeTool(0, 0, 0.12));
    Tool* b = addInPlace(a, cubeTool(0.25, 0, 0.12));
    const mat34 aWorld = worldOf(a), aOffset = a->Offset;
    assemble(IT::itSetParent);

    struct Case {
        const char* what;
        QPoint to;
    };
    const Case cases[] = {
        {"onto a descendant", at(0.25, 0)}, {"onto itself", at(0.01, 0.01)}, {"onto the background", at(0, 0.35)}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        ASSERT_TRUE(hover(at(0, 0)));
        ASSERT_TRUE(h->drag({at(0, 0), k.to}));
        ASSERT_TRUE(h->stepFrames(1));
        EXPECT_EQ(a->Parent, root);
        EXPECT_TRUE(near(worldOf(a), aWorld, 1e-9));
        ASSERT_EQ(h->historyNames(), QStringList{"Set Parent"});
        History::instance().undo();
        EXPECT_EQ(a->Parent, c);
        EXPECT_EQ(a->Offset, aOffset);
        History::instance().clear();
        ASSERT_TRUE(h->stepFrames(1));
    }

    // Onto another object: under it, at the same place in the world.
    const mat34 bWorld = worldOf(b);
    ASSERT_TRUE(hover(at(0.25, 0)));
    ASSERT_TRUE(h->drag({at(0.25, 0), at(-0.25, 0)}));
    EXPECT_EQ(b->Parent, c);
    EXPECT_TRUE(near(worldOf(b), bWorld, 1e-9));
}

class SculptGestureTest : public GestureTest {
protected:
    void SetUp() override
    {
        GestureTest::SetUp();
        GLView::BrushRadius = 25;
        for (SculptMode mode : {SculptMode::smAdd, SculptMode::smDeform})
            savedBrushes.push_back(brushProperties(brushIdOf(mode)));
        brushProperties(brushIdOf(SculptMode::smAdd)).Strength = 0.5f;
        brushProperties(brushIdOf(SculptMode::smDeform)).Strength = 1.0f;
    }

    void TearDown() override
    {
        brushProperties(brushIdOf(SculptMode::smAdd)) = savedBrushes[0];
        brushProperties(brushIdOf(SculptMode::smDeform)) = savedBrushes[1];
        GestureTest::TearDown();
    }

    std::vector<BrushProperties> savedBrushes;

    // A stroke across the middle of the view.
    bool stroke()
    {
        return hover(at(-0.05, 0)) && h->drag({at(-0.05, 0), at(-0.02, 0.01), at(0.0, 0.02), at(0.03, 0.02)});
    }
};

TEST_F(SculptGestureTest, AStrokeOnAMeshMovesWhatIsUnderTheBrushAsOneUndoStep)
{
    Mesh* mesh = gridMesh(24, 0.6f);
    Tool* tool = addInPlace(Scene::instance().RootTool, new Tool(Shared<Element>(mesh), mat34(), mat34(), Material()));
    static_cast<void>(tool);
    const auto before = test::positionsOf(*mesh);
    sculpt(SculptMode::smAdd);
    ASSERT_TRUE(stroke());
    ASSERT_TRUE(h->stepFrames(1));
    const auto after = test::positionsOf(*mesh);
    const auto changed = moved(before, after);
    ASSERT_FALSE(changed.empty());
    for (size_t i : changed)
        EXPECT_LT(std::abs(before[i].x), 0.15f) << "vertex " << i << " is far from the stroke";
    EXPECT_LT(changed.size(), before.size() / 4);
    EXPECT_EQ(History::instance().count(), 1);
    EXPECT_TRUE(view().StrokeRecord.empty());
    EXPECT_EQ(Rendering::instance().Sculpting, 0);
    History::instance().undo();
    EXPECT_TRUE(test::sameBits(test::positionsOf(*mesh), before));
}

TEST_F(SculptGestureTest, MirrorSymmetryStrokesBothSides)
{
    Mesh* mesh = gridMesh(24, 0.6f);
    addInPlace(Scene::instance().RootTool, new Tool(Shared<Element>(mesh), mat34(), mat34(), Material()));
    const auto before = test::positionsOf(*mesh);
    SymmetrySwitches mirrorX;
    mirrorX.Mirror[0] = true;
    view().setSymmetry(mirrorX);
    sculpt(SculptMode::smAdd);
    ASSERT_TRUE(hover(at(-0.12, 0)));
    ASSERT_TRUE(h->press(Qt::LeftButton));
    ASSERT_TRUE(h->moveTo(at(-0.12, 0.03)));
    ASSERT_EQ(view().StrokeRecord.size(), 2u);
    const Sculptor& own = *view().StrokeRecord[0];
    const Sculptor& mirrored = *view().StrokeRecord[1];
    EXPECT_EQ(own.Sign, 1);
    EXPECT_EQ(mirrored.Sign, -1);
    ASSERT_EQ(own.Points.size(), mirrored.Points.size());
    for (size_t i = 0; i < own.Points.size(); ++i) {
        EXPECT_NEAR(mirrored.Points[i].position.x, -own.Points[i].position.x, 1e-5);
        EXPECT_NEAR(mirrored.Points[i].position.y, own.Points[i].position.y, 1e-5);
    }
    ASSERT_TRUE(h->moveTo(at(-0.12, 0.06)));
    ASSERT_TRUE(h->release(Qt::LeftButton));
    bool left = false, right = false;
    for (size_t i : moved(before, test::positionsOf(*mesh))) {
        left |= before[i].x < -0.05f;
        right |= before[i].x > 0.05f;
    }
    EXPECT_TRUE(left && right);
    EXPECT_EQ(History::instance().count(), 1);
}

TEST_F(SculptGestureTest, AStrokeOnAClayRunsOnTheCardAsOneUndoStep)
{
    Mesh* source = gridMesh(24, 0.6f);
    auto* clay = new Clay(*source);
    delete source;
    addInPlace(Scene::instance().RootTool, new Tool(Shared<Element>(clay), mat34(), mat34(), Material()));
    // The pointer over the view makes the program draw, which puts the clay on the card.
    ASSERT_TRUE(hover(at(-0.05, 0)));
    const auto read = [&] {
        h->viewport().makeCurrent();
        std::vector<vec3> out(size_t(clay->vertexTexels()));
        clay->readPositions(clay->Current, out.data());
        h->viewport().doneCurrent();
        return out;
    };
    const auto before = read();
    sculpt(SculptMode::smAdd);
    ASSERT_TRUE(stroke());
    ASSERT_TRUE(h->stepFrames(1));
    const auto after = read();
    const auto changed = moved(before, after);
    ASSERT_FALSE(changed.empty());
    for (size_t i : changed)
        EXPECT_LT(std::abs(before[i].x), 0.15f) << "texel " << i << " is far from the stroke";
    ASSERT_EQ(h->historyNames(), QStringList{"Sculpt Clay"});
    History::instance().undo();
    EXPECT_TRUE(test::sameBits(read(), before));
}

TEST_F(SculptGestureTest, AStrokeOnACurveDragsItsPointsAsOneUndoStep)
{
    std::vector<vec3> points;
    for (int i = 0; i <= 12; ++i)
        points.push_back(vec3(-0.3f + 0.05f * float(i), 0, 0));
    auto* curve = new Curve(points, false, BoundsMode::BoxOnly);
    addInPlace(Scene::instance().RootTool, new Tool(Shared<Element>(curve), mat34(), mat34(), Material()));
    const auto before = curvePositions(*curve);
    sculpt(SculptMode::smDeform);
    ASSERT_TRUE(hover(at(0, 0)));
    ASSERT_TRUE(view().PickedSample.Hit) << "the curve is under the cursor";
    ASSERT_TRUE(h->drag({at(0, 0), at(0, 0.02), at(0, 0.04), at(0, 0.06)}));
    ASSERT_TRUE(h->stepFrames(1));
    const auto after = curvePositions(*curve);
    const auto changed = moved(before, after);
    ASSERT_FALSE(changed.empty());
    for (size_t i : changed)
        EXPECT_LT(std::abs(before[i].x), 0.1f) << "point " << i;
    EXPECT_GT(after[6].y - before[6].y, 0.02f) << "the point under the brush follows the drag up";
    EXPECT_EQ(History::instance().count(), 1);
    History::instance().undo();
    EXPECT_TRUE(test::sameBits(curvePositions(*curve), before));
}

} // namespace

namespace {

// A Draw stroke with the curve kind: the slot's curve tool is copied into
// the draw tool at the first moving frame, rebuilt from the samples while
// the button is held, and added to the scene on release, as one step.
TEST_F(GestureTest, ADrawStrokeAddsOneCurveObject)
{
    slotTool = new Tool(Shared<Element>(new Curve({vec3(0, 0, 0), vec3(0.1f, 0, 0)}, false, BoundsMode::BoxOnly)),
                        mat34(), mat34(), Material());
    mainSlot().SlotTool = slotTool;
    creationKind = CreationKind::tcCurve;
    GLView::DrawStyle = 0;
    assemble(IT::itDraw);
    std::vector<QPoint> path;
    for (int i = 0; i <= 8; ++i)
        path.push_back(at(-0.2 + 0.05 * i, 0.1 * std::sin(i * 0.6)));
    ASSERT_TRUE(hover(path.front()));
    ASSERT_TRUE(h->drag(path));
    ASSERT_TRUE(h->stepFrames(2));
    EXPECT_EQ(h->sceneTree(), QStringList{"plain curve"});
    ASSERT_EQ(h->historyNames().size(), 1) << h->historyNames().join(", ").toStdString();
    EXPECT_EQ(innermostOpenGroupAtEnd(History::instance().Commands), nullptr);
    EXPECT_EQ(Tool::DrawTool, nullptr);
    const Tool* drawn = Scene::instance().RootTool->Children.front();
    ASSERT_NE(drawn->ElementRef.get(), nullptr);
    const auto* curve = static_cast<const Curve*>(drawn->ElementRef.get());
    EXPECT_GT(curve->Points.size(), 3u);
    // The stroke lies where it was drawn: it starts under the press, ends
    // under the release (though the program drew no frame between the last
    // move and the release) and stays within the drawn band.
    const mat34 world = drawn->elementWorldTransform();
    auto placed = [&](std::size_t i) { return world.transformPoint(dvec3(curve->Points[i].Position)); };
    const dvec3 first = placed(0), last = placed(curve->Points.size() - 1);
    EXPECT_NEAR(first.x, -0.2, 0.02);
    EXPECT_NEAR(first.y, 0.0, 0.02);
    EXPECT_NEAR(last.x, 0.2, 0.01);
    EXPECT_NEAR(last.y, 0.1 * std::sin(4.8), 0.01);
    for (std::size_t i = 0; i < curve->Points.size(); ++i) {
        const dvec3 p = placed(i);
        EXPECT_TRUE(p.x > -0.22 && p.x < 0.22 && p.y > -0.12 && p.y < 0.12 && std::abs(p.z) < 1e-3)
            << i << ": " << p.x << " " << p.y << " " << p.z;
    }
    History::instance().undo();
    ASSERT_TRUE(h->stepFrames(1));
    EXPECT_TRUE(h->sceneTree().isEmpty());
}

} // namespace

namespace {

// Esc during a drawing takes back the group the drawing opened and nothing
// else: before the first moving frame no group exists, and with the history
// off none is recorded, so the entry before the drawing stays either way.
TEST_F(GestureTest, EscapeDuringADrawingTakesBackOnlyItsOwnGroup)
{
    struct Case {
        const char* name;
        bool moves;
        bool historyOn;
    };
    const Case cases[] = {
        {"a moved drawing", true, true},
        {"before the first moving frame", false, true},
        {"with the history off", true, false},
    };
    slotTool = new Tool(Shared<Element>(new Curve({vec3(0, 0, 0), vec3(0.1f, 0, 0)}, false, BoundsMode::BoxOnly)),
                        mat34(), mat34(), Material());
    mainSlot().SlotTool = slotTool;
    creationKind = CreationKind::tcCurve;
    GLView::DrawStyle = 0;
    History& history = History::instance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        history.clear();
        history.Enabled = true;
        history.beginGroup(5, "Earlier", false);
        history.endGroup();
        history.Enabled = c.historyOn;
        assemble(IT::itDraw);
        ASSERT_TRUE(hover(at(-0.2, 0)));
        ASSERT_TRUE(h->press(Qt::LeftButton));
        if (c.moves) {
            for (int i = 1; i <= 4; ++i)
                ASSERT_TRUE(h->moveTo(at(-0.2 + 0.05 * i, 0.02 * i)));
        }
        ASSERT_NE(view().InAction, 0);
        ASSERT_TRUE(h->keyClick(Qt::Key_Escape));
        ASSERT_TRUE(h->release(Qt::LeftButton));
        ASSERT_TRUE(h->stepFrames(2));
        history.Enabled = true;
        EXPECT_EQ(h->historyNames(), QStringList{"Earlier"});
        EXPECT_EQ(innermostOpenGroupAtEnd(history.Commands), nullptr);
        EXPECT_TRUE(h->sceneTree().isEmpty());
    }
}

// The slot's template for a drawn kind: an empty element of the class the
// drawing rewrites.
Element* drawTemplate(CreationKind kind)
{
    const auto ring = [] { return Shared<Curve>(createPolygonCurve(8, false)); };
    switch (kind) {
    case CreationKind::tcTubeDraw:
        return new Tube(Shared<Curve>(new Curve()), ring(), mat34());
    case CreationKind::tcSolidTubeDraw:
        return new SolidTube(Shared<Curve>(new Curve()), ring(), mat34(), Shared<Mesh>());
    case CreationKind::tcRevolutonDraw:
        return new Revoluton(Shared<Curve>(new Curve()), ring(), mat34());
    default:
        return new Mesh;
    }
}

std::vector<float> axisSizes(const Curve& axis)
{
    std::vector<float> out;
    for (uint16_t h : axis.Sizes)
        out.push_back(halfToFloat(h));
    return out;
}

// Strokes of the other drawn kinds: one object of the element the kind
// rewrites, one history entry that one undo takes back. A uniform tube gets
// its width on the section at the end; under Fade In the axis carries the
// widths, from a tenth at the start to the full width at the end.
TEST_F(GestureTest, DrawStrokesOfEveryDrawnKindAddOneObjectEach)
{
    struct Case {
        const char* name;
        CreationKind kind;
        StrokeProfileKind profile;
        const char* tree;
    };
    const Case cases[] = {
        {"tube", CreationKind::tcTubeDraw, StrokeProfileKind::spUniform, "plain tube"},
        {"tube fading in", CreationKind::tcTubeDraw, StrokeProfileKind::spFadeIn, "plain tube"},
        {"solid tube", CreationKind::tcSolidTubeDraw, StrokeProfileKind::spUniform, "plain solid-tube"},
        {"revolution", CreationKind::tcRevolutonDraw, StrokeProfileKind::spUniform, "plain revolution"},
        {"fan", CreationKind::tcFan, StrokeProfileKind::spUniform, "plain mesh"},
    };
    GLView::DrawStyle = 0;
    GLView::BrushRadius = 20;
    std::vector<QPoint> path;
    for (int i = 0; i <= 10; ++i)
        path.push_back(at(-0.25 + 0.05 * i, 0.08 * std::sin(i * 0.5)));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        History::instance().clear();
        slotTool = new Tool(Shared<Element>(drawTemplate(c.kind)), mat34(), mat34(), Material());
        mainSlot().SlotTool = slotTool;
        creationKind = c.kind;
        GLView::StrokeProfile = c.profile;
        assemble(IT::itDraw);
        ASSERT_TRUE(hover(path.front()));
        ASSERT_TRUE(h->drag(path));
        ASSERT_TRUE(h->stepFrames(2));
        ASSERT_EQ(h->sceneTree(), QStringList{c.tree});
        EXPECT_EQ(h->historyNames().size(), 1) << h->historyNames().join(", ").toStdString();
        EXPECT_EQ(innermostOpenGroupAtEnd(History::instance().Commands), nullptr);
        EXPECT_EQ(Tool::DrawTool, nullptr);
        const Element* drawn = Scene::instance().RootTool->Children.front()->ElementRef.get();
        ASSERT_NE(drawn, nullptr);
        EXPECT_NE(drawn, slotTool->ElementRef.get());
        if (c.kind == CreationKind::tcFan) {
            const auto& fan = static_cast<const Mesh&>(*drawn);
            EXPECT_GE(fan.faces.size(), 3u) << "a quad per update after the first";
            EXPECT_EQ(fan.verts.size() % 2, 0u) << "two vertices per update";
        } else {
            const auto& swept = static_cast<const AxisSection&>(*drawn);
            ASSERT_TRUE(swept.Axis);
            EXPECT_GT(swept.Axis->Points.size(), 3u);
            const Matrix3<double> s = swept.SectionMatrix.linear();
            if (c.kind == CreationKind::tcRevolutonDraw) {
                EXPECT_EQ(s, Matrix3<double>());
            } else if (c.profile == StrokeProfileKind::spUniform) {
                // (the axis's frames may switch its sizes on, all at 1)
                for (float size : axisSizes(*swept.Axis))
                    EXPECT_EQ(size, 1.0f);
                // The drawing lies in its placement, whose scale is part of
                // the width the person sees.
                const double toWorld =
                    Scene::instance().RootTool->Children.front()->elementWorldTransform().axis(0).length();
                EXPECT_GT(s.m[0] * toWorld, 0.01) << "the section takes the mean width";
                EXPECT_LT(s.m[0] * toWorld, 0.5);
                EXPECT_NEAR(s.m[4], s.m[0], 1e-9);
            } else {
                ASSERT_TRUE(swept.Axis->HasSizes);
                EXPECT_EQ(s, Matrix3<double>()) << "the widths stay on the axis";
                const std::vector<float> sizes = axisSizes(*swept.Axis);
                ASSERT_GE(sizes.size(), 2u);
                EXPECT_NEAR(sizes.front() / sizes.back(), 0.1f, 0.02f);
                for (size_t i = 1; i < sizes.size(); ++i)
                    EXPECT_GE(sizes[i], sizes[i - 1] * 0.999f) << "size " << i;
            }
        }
        History::instance().undo();
        ASSERT_TRUE(h->stepFrames(1));
        EXPECT_TRUE(h->sceneTree().isEmpty());
        History::instance().clear();
        mainSlot() = ToolSlotRecord();
        delete slotTool;
        slotTool = nullptr;
    }
}

// With the Control draw style each click adds a control point whose kind
// follows the held key (Ctrl an arc, Shift a sharp corner, neither a Bezier
// point), and Enter adds the drawn curve as one step.
TEST_F(GestureTest, ControlPointClicksTakeTheirKindsFromTheKeys)
{
    slotTool = new Tool(Shared<Element>(new Curve()), mat34(), mat34(), Material());
    mainSlot().SlotTool = slotTool;
    creationKind = CreationKind::tcCurve;
    GLView::DrawStyle = 2;
    assemble(IT::itDraw);
    struct Click {
        QPoint at;
        Qt::KeyboardModifiers keys;
        int kind;
    };
    const Click clicks[] = {{at(-0.2, 0), {}, 3},
                            {at(-0.1, 0.1), Qt::ControlModifier, 2},
                            {at(0.05, 0.05), Qt::ShiftModifier, 1},
                            {at(0.2, -0.05), {}, 3}};
    for (const Click& c : clicks) {
        ASSERT_TRUE(hover(c.at));
        ASSERT_TRUE(h->click(c.at, Qt::LeftButton, c.keys));
    }
    ASSERT_EQ(view().Recorder.Strokes.size(), 1u);
    const auto& samples = view().Recorder.Strokes.front().Samples;
    ASSERT_EQ(samples.size(), std::size(clicks));
    for (size_t i = 0; i < samples.size(); ++i)
        EXPECT_EQ(samples[i].PointKind, clicks[i].kind) << "point " << i;
    EXPECT_TRUE(h->sceneTree().isEmpty()) << "a release leaves the drawing open";

    ASSERT_TRUE(h->keyClick(Qt::Key_Return));
    ASSERT_TRUE(h->stepFrames(2));
    EXPECT_EQ(h->sceneTree(), QStringList{"plain curve"});
    EXPECT_EQ(h->historyNames().size(), 1) << h->historyNames().join(", ").toStdString();
    EXPECT_EQ(Tool::DrawTool, nullptr);
    History::instance().undo();
    ASSERT_TRUE(h->stepFrames(1));
    EXPECT_TRUE(h->sceneTree().isEmpty());
}

// A revolution drawn with Space held takes its axis first: the press
// records the first axis point, the drag the second, which follows the
// cursor until the release; the stroke after them draws the profile.
TEST_F(GestureTest, ARevolutionTakesItsAxisFirstWhileSpaceIsHeld)
{
    slotTool = new Tool(Shared<Element>(drawTemplate(CreationKind::tcRevolutonDraw)), mat34(), mat34(), Material());
    mainSlot().SlotTool = slotTool;
    creationKind = CreationKind::tcRevolutonDraw;
    GLView::DrawStyle = 0;
    assemble(IT::itDraw);
    ASSERT_TRUE(h->keyPress(Qt::Key_Space));
    ASSERT_TRUE(hover(at(0, -0.2)));
    ASSERT_TRUE(h->press(Qt::LeftButton));
    EXPECT_EQ(view().Recorder.Samples.size(), 1u);
    ASSERT_TRUE(h->moveTo(at(0, 0)));
    ASSERT_TRUE(h->moveTo(at(0, 0.2)));
    // (a drag frame takes the point the frame before picked)
    ASSERT_TRUE(h->moveTo(at(0, 0.21)));
    EXPECT_EQ(view().Recorder.Samples.size(), 2u);
    ASSERT_TRUE(h->release(Qt::LeftButton));
    EXPECT_EQ(view().Recorder.Samples.size(), 2u);
    EXPECT_NEAR(view().Recorder.Samples.back().Position.y, 0.2f, 0.02f) << "the second point followed the drag";
    EXPECT_EQ(view().InAction, 3);
    EXPECT_TRUE(view().Recorder.empty()) << "no stroke yet";
    EXPECT_TRUE(h->sceneTree().isEmpty());
    ASSERT_TRUE(h->keyRelease(Qt::Key_Space));

    std::vector<QPoint> profile;
    for (int i = 0; i <= 8; ++i)
        profile.push_back(at(0.05 + 0.04 * std::sin(i * 0.4), -0.16 + 0.04 * i));
    ASSERT_TRUE(hover(profile.front()));
    ASSERT_TRUE(h->drag(profile));
    ASSERT_TRUE(h->stepFrames(2));
    ASSERT_EQ(h->sceneTree(), QStringList{"plain revolution"});
    EXPECT_EQ(innermostOpenGroupAtEnd(History::instance().Commands), nullptr);
    const auto& drawn = static_cast<const AxisSection&>(*Scene::instance().RootTool->Children.front()->ElementRef);
    EXPECT_GT(drawn.Axis->Points.size(), 3u);
    History::instance().undo();
    ASSERT_TRUE(h->stepFrames(1));
    EXPECT_TRUE(h->sceneTree().isEmpty());
}

} // namespace

namespace {

// The world point the origin of a tool's element space lands on, and the
// tool's uniform scale in the world.
dvec3 worldCentre(const Tool* t)
{
    return worldOf(t).transformPoint(dvec3());
}

double worldScale(const Tool* t)
{
    return std::cbrt(std::abs(determinant3x3(worldOf(t))));
}

// Placing by centre and by ends: the slot's unit cube is scaled by the drag
// length and centred on the press point (centre) or between the press and
// the release point (ends); one "Add Objects" entry that one undo removes.
TEST_F(GestureTest, PlacingFitsTheSlotsToolToTheDrag)
{
    struct Case {
        const char* name;
        IT type;
        bool centredBetween;
    };
    const Case cases[] = {{"centre", IT::itPlaceCenterRadius, false}, {"ends", IT::itPlaceEnds, true}};
    addInPlace(Scene::instance().RootTool, cubeTool(0, 0, 0.6));
    slotCube(CreationKind::tcSimple);
    const dvec3 a(-0.1, 0, 0), b(0.1, 0.05, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        assemble(c.type);
        ASSERT_TRUE(hover(at(a.x, a.y)));
        // (a drag frame takes the point the frame before picked)
        ASSERT_TRUE(h->drag({at(a.x, a.y), at(0, 0.03), at(b.x, b.y), at(b.x + 0.005, b.y)}));
        ASSERT_TRUE(h->stepFrames(1));
        ASSERT_EQ(h->sceneTree().size(), 2) << h->sceneTree().join(" | ").toStdString();
        ASSERT_EQ(h->historyNames(), QStringList{"Add Objects"});
        const Tool* cube = Scene::instance().RootTool->Children.front();
        const Tool* placed =
            cube->Children.empty() ? Scene::instance().RootTool->Children.back() : cube->Children.front();
        const double L = (b - a).length();
        EXPECT_NEAR(worldScale(placed), L, L * 0.1);
        const dvec3 centre = worldCentre(placed);
        const dvec3 expected = c.centredBetween ? (a + b) * 0.5 : a;
        EXPECT_NEAR(centre.x, expected.x, 0.01);
        EXPECT_NEAR(centre.y, expected.y, 0.01);
        History::instance().undo();
        ASSERT_TRUE(h->stepFrames(1));
        EXPECT_EQ(h->sceneTree(), QStringList{"plain mesh"});
        History::instance().clear();
    }
}

// A painting stroke across an object drops copies of the slot's tool along
// the way; the release adds them all as one step.
TEST_F(GestureTest, PaintingDropsCopiesAlongTheStrokeAsOneStep)
{
    addInPlace(Scene::instance().RootTool, cubeTool(0, 0, 0.6));
    slotCube(CreationKind::tcSimple);
    GLView::BrushRadius = 10;
    assemble(IT::itInsertPaint);
    std::vector<QPoint> stroke;
    for (int i = 0; i <= 8; ++i)
        stroke.push_back(at(-0.2 + 0.05 * i, 0.02 * i));
    ASSERT_TRUE(hover(stroke.front()));
    ASSERT_TRUE(h->drag(stroke));
    ASSERT_TRUE(h->stepFrames(1));
    const QStringList tree = h->sceneTree();
    ASSERT_GE(tree.size(), 4) << tree.join(" | ").toStdString();
    ASSERT_EQ(h->historyNames(), QStringList{"Add Objects"});
    EXPECT_TRUE(view().PaintPlacements.empty());
    // The copies follow the stroke from left to right.
    double left = 1, right = -1;
    const Tool* cube = Scene::instance().RootTool->Children.front();
    for (const Tool* t : cube->Children) {
        left = std::min(left, worldCentre(t).x);
        right = std::max(right, worldCentre(t).x);
    }
    for (const Tool* t : Scene::instance().RootTool->Children)
        if (t != cube) {
            left = std::min(left, worldCentre(t).x);
            right = std::max(right, worldCentre(t).x);
        }
    EXPECT_LT(left, -0.1);
    EXPECT_GT(right, 0.1);
    History::instance().undo();
    ASSERT_TRUE(h->stepFrames(1));
    EXPECT_EQ(h->sceneTree(), QStringList{"plain mesh"});
}

// Multiply with mirror symmetry: the object's mirror copy under its own
// parent, as one step; the object's own place gets no copy.
TEST_F(GestureTest, MultiplyAddsTheSymmetryCopiesOfTheObject)
{
    Tool* cube = addInPlace(Scene::instance().RootTool, cubeTool(0.2, 0.05, 0.2));
    SymmetrySwitches mirrorX;
    mirrorX.Mirror[0] = true;
    view().setSymmetry(mirrorX);
    assemble(IT::itMultiply);
    ASSERT_TRUE(hover(at(0.2, 0.05)));
    ASSERT_TRUE(h->click(at(0.2, 0.05)));
    ASSERT_TRUE(h->stepFrames(1));
    ASSERT_EQ(h->sceneTree(), (QStringList{"plain mesh", "plain mesh"}));
    ASSERT_EQ(h->historyNames(), QStringList{"Add Objects"});
    const Tool* copy = Scene::instance().RootTool->Children.back();
    EXPECT_NEAR(worldCentre(copy).x, -0.2, 1e-6);
    EXPECT_NEAR(worldCentre(copy).y, 0.05, 1e-6);
    EXPECT_LT(determinant3x3(worldOf(copy)), 0) << "a mirror image";
    EXPECT_TRUE(near(worldOf(cube), mat34::translation(dvec3(0.2, 0.05, 0)), 1e-9));
    History::instance().undo();
    ASSERT_TRUE(h->stepFrames(1));
    EXPECT_EQ(h->sceneTree(), QStringList{"plain mesh"});
}

} // namespace

namespace {

// A cube of the given edge at (x, y, 0), turned by angle about Y.
Tool* turnedCube(double x, double y, double size, double angle)
{
    Tool* t = cubeTool(x, y, size);
    const double c = std::cos(angle), s = std::sin(angle);
    t->Offset = mat34(Matrix3<double>(dvec3(c, 0, -s), dvec3(0, 1, 0), dvec3(s, 0, c)), dvec3(x, y, 0));
    return t;
}

// Align: the object turns so that the normal under the press faces the way
// the normal under the release does, as one "Transform Objects" entry that
// one undo takes back.
TEST_F(GestureTest, AlignTurnsThePressedFaceToTheReleasedOne)
{
    Root* root = Scene::instance().RootTool;
    Tool* a = addInPlace(root, cubeTool(-0.2, 0, 0.2));
    addInPlace(root, turnedCube(0.2, 0, 0.2, 0.5));
    const mat34 before = a->Offset;
    const QPoint press = at(-0.2, 0.02), release = at(0.22, 0.02);
    ASSERT_TRUE(hover(release));
    const dvec3 to(view().PickedSample.Normal);
    EXPECT_GT(to.x, 0.2) << "the turned cube faces right";
    ASSERT_TRUE(hover(press));
    const dvec3 from(view().PickedSample.Normal);
    assemble(IT::itAlign);
    ASSERT_TRUE(hover(press));
    ASSERT_TRUE(h->drag({press, at(0, 0.02), release}));
    ASSERT_TRUE(h->stepFrames(1));
    ASSERT_EQ(h->historyNames(), QStringList{"Transform Objects"});
    // a was not turned: its local directions were the world's.
    const dvec3 facing = normalized(worldOf(a).transformPoint(from) - worldOf(a).origin());
    EXPECT_NEAR((facing - normalized(to)).length(), 0.0, 1e-3);
    EXPECT_NEAR((worldOf(a).origin() - before.origin()).length(), 0.0, 1e-9) << "turns about its pivot";
    History::instance().undo();
    EXPECT_EQ(a->Offset, before);
}

// MatchPivot moves the pivot onto the other object's pivot and leaves the
// shape where it is; MatchObjectPivot moves the object with its pivot. On
// the object itself the pivot goes to the object's own frame.
TEST_F(GestureTest, MatchingPivotsMovesThePivotOrTheObject)
{
    struct Case {
        const char* name;
        IT type;
        bool objectMoves;
    };
    const Case cases[] = {{"pivot", IT::itMatchPivot, false}, {"object", IT::itMatchObjectPivot, true}};
    Root* root = Scene::instance().RootTool;
    Tool* a = addInPlace(root, cubeTool(-0.2, 0, 0.2));
    Tool* b = addInPlace(root, cubeTool(0.2, 0.1, 0.2));
    const dvec3 shape = worldCentre(a);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const mat34 frame = a->Frame, offset = a->Offset;
        assemble(c.type);
        ASSERT_TRUE(hover(at(-0.2, 0)));
        ASSERT_TRUE(h->drag({at(-0.2, 0), at(0, 0.05), at(0.2, 0.1)}));
        ASSERT_TRUE(h->stepFrames(1));
        ASSERT_EQ(h->historyNames(), QStringList{"Transform Objects"});
        EXPECT_NEAR((a->Offset.origin() - b->Offset.origin()).length(), 0.0, 1e-6) << "the pivots meet";
        const dvec3 moved = worldCentre(a) - shape;
        EXPECT_NEAR(moved.length(), c.objectMoves ? (b->Offset.origin() - offset.origin()).length() : 0.0, 1e-6);
        History::instance().undo();
        EXPECT_EQ(a->Frame, frame);
        EXPECT_EQ(a->Offset, offset);
        History::instance().clear();
    }
}

// FlipNormals flips the pressed object at the press and leaves no
// interaction running.
TEST_F(GestureTest, FlipNormalsFlipsAtThePress)
{
    Tool* cube = addInPlace(Scene::instance().RootTool, cubeTool(0, 0, 0.3));
    assemble(IT::itFlipNormals);
    ASSERT_TRUE(hover(at(0, 0)));
    ASSERT_TRUE(h->press(Qt::LeftButton));
    EXPECT_TRUE(cube->Material.Flags & Material::Flipped);
    EXPECT_EQ(view().InAction, 0);
    ASSERT_TRUE(h->release(Qt::LeftButton));
    ASSERT_TRUE(h->stepFrames(1));
    EXPECT_EQ(History::instance().count(), 1);
    History::instance().undo();
    EXPECT_FALSE(cube->Material.Flags & Material::Flipped);
}

} // namespace

namespace {

// Speed and Delay follow the horizontal drag, a thousandth per pixel, each
// frame taking only the movement since the frame before; the press records
// the one history entry that undo takes back.
TEST_F(GestureTest, SpeedAndDelayFollowTheDrag)
{
    struct Case {
        const char* name;
        IT type;
        float Tool::*field;
        const char* entry;
    };
    const Case cases[] = {{"speed", IT::itSpeed, &Tool::Speed, "Objects Speed"},
                          {"delay", IT::itDelay, &Tool::Delay, "Objects Delay"}};
    Tool* cube = addInPlace(Scene::instance().RootTool, cubeTool(0, 0, 0.4));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const float before = cube->*c.field;
        assemble(c.type);
        ASSERT_TRUE(hover(at(0, 0)));
        const QPoint start = at(0, 0);
        ASSERT_TRUE(h->drag({start, start + QPoint(20, 0), start + QPoint(50, 3), start + QPoint(80, 3)}));
        ASSERT_TRUE(h->stepFrames(1));
        EXPECT_NEAR(cube->*c.field - before, 0.08f, 0.0015f) << "80 pixels to the right";
        ASSERT_EQ(h->historyNames(), QStringList{c.entry});
        History::instance().undo();
        EXPECT_EQ(cube->*c.field, before);
        History::instance().clear();
    }
}

// MatchMaterial: pressed on one object and dragged onto another, the first
// takes the second's material; the press recorded the entry that undo
// takes back.
TEST_F(GestureTest, MatchMaterialCarriesTheMaterialUnderTheDrag)
{
    Root* root = Scene::instance().RootTool;
    Tool* a = addInPlace(root, cubeTool(-0.2, 0, 0.2));
    Tool* b = addInPlace(root, cubeTool(0.2, 0, 0.2));
    b->Material.Color = wvec4{1000, 30000, 50000, 65535};
    const Material before = a->Material;
    assemble(IT::itMatchMaterial);
    ASSERT_TRUE(hover(at(-0.2, 0)));
    ASSERT_TRUE(h->drag({at(-0.2, 0), at(0, 0), at(0.2, 0), at(0.21, 0)}));
    ASSERT_TRUE(h->stepFrames(1));
    EXPECT_EQ(a->Material, b->Material);
    ASSERT_EQ(h->historyNames(), QStringList{"Objects Material"});
    History::instance().undo();
    EXPECT_EQ(a->Material, before);
}

// A SCULPT press over empty space moves the camera instead of starting a
// stroke.
TEST_F(SculptGestureTest, APressOffTheObjectsTurnsTheCamera)
{
    Mesh* mesh = gridMesh(8, 0.2f);
    addInPlace(Scene::instance().RootTool, new Tool(Shared<Element>(mesh), mat34(), mat34(), Material()));
    const auto before = test::positionsOf(*mesh);
    sculpt(SculptMode::smAdd);
    const Matrix3<double> camera = view().ViewCamera.Rotation;
    ASSERT_TRUE(hover(at(-0.35, 0.3)));
    ASSERT_TRUE(h->drag({at(-0.35, 0.3), at(-0.3, 0.3), at(-0.25, 0.3)}));
    ASSERT_TRUE(h->stepFrames(1));
    EXPECT_FALSE(view().ViewCamera.Rotation == camera) << "the camera turned";
    EXPECT_TRUE(test::sameBits(test::positionsOf(*mesh), before));
    EXPECT_TRUE(History::instance().Commands.empty());
}

} // namespace

namespace {

// With Ctrl every transform leaves a copy where the object was and changes
// the object itself, as one "Copy-Transform Objects" step; CopyMirror
// mirrors the object on release as Mirror does.
TEST_F(GestureTest, TheCopyVariantsLeaveACopyAndTransformTheObject)
{
    struct Case {
        const char* name;
        IT type;
        std::vector<QPoint> path;
        bool turns, grows, mirrors;
    };
    const std::vector<QPoint> arc = {at(0.1, 0), at(0.1, 0.03), at(0.09, 0.06), at(0.07, 0.08)};
    const std::vector<QPoint> outwards = {at(0.1, 0), at(0.12, 0), at(0.14, 0), at(0.16, 0)};
    const Case cases[] = {
        {"rotate", IT::itRotate, arc, true, false, false},
        {"scale", IT::itScale, outwards, false, true, false},
        {"mirror", IT::itMirror, {at(0.1, 0), at(0.13, 0), at(0.16, 0)}, false, false, true},
        {"rotate and scale",
         IT::itRotateScale,
         {at(0.1, 0), at(0.11, 0.03), at(0.11, 0.07), at(0.1, 0.1)},
         true,
         true,
         false},
    };
    Tool* cube = addInPlace(Scene::instance().RootTool, cubeTool(0, 0, 0.3));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        History::instance().clear();
        assemble(c.type);
        ASSERT_TRUE(hover(c.path.front()));
        ASSERT_TRUE(h->drag(c.path, Qt::LeftButton, Qt::ControlModifier));
        ASSERT_TRUE(h->stepFrames(1));
        ASSERT_EQ(h->sceneTree(), (QStringList{"plain mesh", "plain mesh"}));
        ASSERT_EQ(h->historyNames(), QStringList{"Copy-Transform Objects"});
        const Tool* copy = Scene::instance().RootTool->Children.back();
        EXPECT_TRUE(near(worldOf(copy), mat34(), 1e-9)) << "the copy is where the object was";
        const mat34 m = cube->matrix();
        const double det = determinant3x3(m);
        EXPECT_EQ(std::abs(m[1]) > 0.1, c.turns) << m[1];
        EXPECT_EQ(std::abs(det) > 1.1, c.grows) << det;
        EXPECT_EQ(det < 0, c.mirrors) << det;
        History::instance().undo();
        ASSERT_TRUE(h->stepFrames(1));
        EXPECT_EQ(h->sceneTree(), QStringList{"plain mesh"});
        EXPECT_EQ(cube->Offset, mat34::translation(dvec3()));
        EXPECT_EQ(cube->Frame, mat34());
    }
}

} // namespace

namespace {

// A Move drag by pivot mode: the object with its pivot, the object about a
// pivot that stays, or the pivot alone with the shape left where it is.
TEST_F(GestureTest, AMoveDragFollowsThePivotMode)
{
    struct Case {
        const char* name;
        PivotMode mode;
        bool shapeMoves, pivotMoves;
    };
    const Case cases[] = {{"object and pivot", PivotMode::pvObjectPivot, true, true},
                          {"object", PivotMode::pvObject, true, false},
                          {"pivot", PivotMode::pvPivot, false, true}};
    Tool* cube = addInPlace(Scene::instance().RootTool, cubeTool(0, 0, 0.3));
    const dvec3 shape = worldCentre(cube), pivot = cube->Offset.origin();
    assemble(IT::itMove);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        History::instance().clear();
        view().setPivotMode(c.mode);
        ASSERT_TRUE(hover(at(0, 0)));
        ASSERT_TRUE(h->drag({at(0, 0), at(0.05, 0), at(0.1, 0), at(0.15, 0), at(0.16, 0)}));
        ASSERT_TRUE(h->stepFrames(1));
        ASSERT_EQ(h->historyNames(), QStringList{"Transform Objects"});
        const double shapeMoved = (worldCentre(cube) - shape).x, pivotMoved = (cube->Offset.origin() - pivot).x;
        EXPECT_EQ(shapeMoved > 0.05, c.shapeMoves) << shapeMoved;
        EXPECT_EQ(pivotMoved > 0.05, c.pivotMoves) << pivotMoved;
        EXPECT_TRUE(std::abs(shapeMoved) < 1e-6 || c.shapeMoves) << shapeMoved;
        EXPECT_TRUE(std::abs(pivotMoved) < 1e-6 || c.pivotMoves) << pivotMoved;
        History::instance().undo();
        EXPECT_EQ(cube->Offset, mat34::translation(dvec3()));
        EXPECT_EQ(cube->Frame, mat34());
    }
    view().setPivotMode(PivotMode::pvObjectPivot);
}

} // namespace

namespace {

int sharpEdges(const Mesh& mesh)
{
    int n = 0;
    for (const Mesh::Edge& e : mesh.edges)
        n += e.alive() && e.isSharp() ? 1 : 0;
    return n;
}

// Ctrl turns FlipNormals into Sharpen: the edges of the pressed mesh whose
// faces meet at more than the angle become sharp, the angle growing with
// the whole drag, 0.3 degree a pixel, a tenth of that with Shift.
TEST_F(GestureTest, SharpenMarksTheEdgesSharperThanTheDragAngle)
{
    // A cube reaching the view's left edge, where the drag starts.
    const QWidget& w = h->viewport();
    const double unit = std::min(w.width(), w.height());
    const double left = (10 - w.width() / 2.0) / unit;
    Tool* cube = addInPlace(Scene::instance().RootTool, cubeTool(left + 0.25, 0, 0.6));
    struct Case {
        const char* name;
        Qt::KeyboardModifiers keys;
        int sharp;
    };
    // 330 pixels: 99 degrees, past the cube's right angles; with Shift 9.9.
    // (Shift first: the plain drag then clears what it marked.)
    const Case cases[] = {{"with Shift", Qt::ControlModifier | Qt::ShiftModifier, 24},
                          {"plain", Qt::ControlModifier, 0}};
    const Mesh& m = static_cast<const Mesh&>(*cube->ElementRef);
    assemble(IT::itFlipNormals);
    const QPoint start(10, h->viewport().height() / 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(hover(start));
        ASSERT_TRUE(h->drag({start, start + QPoint(110, 0), start + QPoint(220, 0), start + QPoint(330, 0)},
                            Qt::LeftButton, c.keys));
        EXPECT_EQ(sharpEdges(m), c.sharp);
    }
}

} // namespace
