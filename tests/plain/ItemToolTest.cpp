// Arrays, enders and snakes: placement of the copies, ownership of the item,
// their records, link checks on loading, and the snake's bend.
#include "SceneFileSupport.h"

#include "MeshBuilders.h"

#include "OpenGL/ViewTransforms.h"
#include "Scene/Elements/Curve/Curve.h"
#include "Scene/Elements/Mesh/Mesh.h"
#include "Scene/Items/ToolItem.h"
#include "Scene/SceneHistory.h"

#include <cmath>

using namespace tam;
using namespace tam::test;

namespace {

std::vector<vec3> polygon(int n, double radius)
{
    std::vector<vec3> p;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * kPi * i / n;
        p.push_back(vec3(float(radius * std::cos(a)), float(radius * std::sin(a)), 0));
    }
    return p;
}

std::vector<vec3> line(int n, const vec3& from, const vec3& step)
{
    std::vector<vec3> p;
    for (int i = 0; i < n; ++i)
        p.push_back(from + step * float(i));
    return p;
}

Shared<Element> curveOf(const std::vector<vec3>& points, bool closed)
{
    return Shared<Element>(new Curve(points, closed, BoundsMode::BoxOnly));
}

// Copy matrices of an array (item space to the parent's space) in list order.
std::vector<mat34> copyMatrices(Array& a, const mat34& parent = mat34())
{
    std::vector<Tool*> tools;
    std::vector<mat34> matrices;
    std::vector<int> parents, tags;
    a.collectInstances(tools, matrices, parents, tags, true, parent, 0, -1);
    std::vector<mat34> out;
    for (std::size_t i = 0; i < tools.size(); ++i)
        if (tools[i] == a.Item)
            out.push_back(matrices[i]);
    return out;
}

// A curve record as files before 20180605 stored it: an unused word and
// the curve kind, the placement, points with a float size, an unused float
// and a flags byte, and segments with a material head at each end (byte
// colour and light words and one more word before 20060412).
Bytes oldCurveRecord(const std::vector<vec3>& points, int version)
{
    Bytes p;
    put(p, int32_t(0));
    put(p, int32_t(0));
    put(p, vec3(0, 0, 0));
    put(p, 1.0f);
    put(p, int32_t(points.size()));
    for (const vec3& q : points) {
        put(p, q);
        put(p, 1.0f);
        put(p, 0.0f);
        put(p, uint8_t(0));
    }
    put(p, int32_t(points.size() - 1));
    const std::size_t head = version < 20060412 ? 8 : 20;
    for (std::size_t s = 0; s + 1 < points.size(); ++s) {
        put(p, int32_t(s));
        p.insert(p.end(), head, uint8_t(0));
        put(p, int32_t(s + 1));
        p.insert(p.end(), head, uint8_t(0));
        if (version < 20060412)
            put(p, int32_t(0));
        put(p, uint8_t(0));
    }
    return record(Curve::RecordTag, p, version);
}

// The body of an item tool as the reader takes it: before 20161026 the
// tool body is read as a 175-byte record, whose colours follow 2 skipped
// bytes whatever the record holds.
Bytes itemToolBody(const ToolFields& t, int version)
{
    Bytes body = toolBody(t, version);
    if (version < fv20161026 && (version >= fv20060411 || !t.children.empty()))
        body.erase(body.begin() + 2 * 64 + 24, body.begin() + 2 * 64 + 26);
    return body;
}

// The fields a snake adds: its alternating matrix, kind, mode and count.
void putSnakeFields(Bytes& body, uint8_t type, uint8_t mode, int32_t count)
{
    const mat34 m;
    body.insert(body.end(), reinterpret_cast<const uint8_t*>(m.data()),
                reinterpret_cast<const uint8_t*>(m.data()) + sizeof(mat34));
    put(body, type);
    put(body, mode);
    put(body, count);
}

mat34 turn(double angle)
{
    const double c = std::cos(angle), s = std::sin(angle);
    return mat34(Matrix3<double>(dvec3(c, s, 0), dvec3(-s, c, 0), dvec3(0, 0, 1)));
}

} // namespace

class ItemToolTest : public SceneFileTest { };

// Copy k of a chain or zipper is its plain placement after the alternating
// matrix (odd k) and an even share of one extra turn, which only odd closed
// chains get.
TEST_F(ItemToolTest, ArrayCopiesAlternateAndTurnOddClosedChains)
{
    struct Case {
        int points;
        bool closed;
        uint8_t type;
        double step;
    } cases[] = {
        {7, true, 1, 3 * kPi / 14}, {8, true, 1, 0}, {7, false, 1, 0}, {7, true, 2, kPi / 7}, {7, true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.points << " closed " << c.closed << " type " << int(c.type));
        const Shared<Element> axis = curveOf(polygon(c.points, 2.0), c.closed);
        Array plain(axis, newTool(), mat34(), ArrayKind::Plain, nullptr, mat34(), mat34(), Material());
        Array array(axis, newTool(), mat34(), ArrayKind(c.type), nullptr, mat34(), mat34(), Material());
        const std::vector<mat34> base = copyMatrices(plain);
        const std::vector<mat34> copies = copyMatrices(array);
        const std::size_t segments = std::size_t(c.closed ? c.points : c.points - 1);
        ASSERT_EQ(copies.size(), segments);
        ASSERT_EQ(base.size(), segments);
        for (std::size_t k = 0; k < segments; ++k) {
            const mat34 alternate = c.type != 0 && k % 2 == 1 ? defaultArrayMatrix(ArrayKind(c.type)) : mat34();
            const mat34 expected = composeTransforms(composeTransforms(alternate, turn(c.step * double(k))), base[k]);
            EXPECT_TRUE(near(copies[k], expected, 1e-4)) << k;
        }
    }
}

TEST_F(ItemToolTest, ArrayPlacesOneCopyPerSegmentOrPoint)
{
    // Edge mode: centred on the segment, scaled by its length, z along it.
    Array edge(curveOf({vec3(0, 0, 0), vec3(2, 0, 0)}, false), newTool(), mat34(), ArrayKind::Plain, nullptr, mat34(),
               mat34(), Material());
    const std::vector<mat34> one = copyMatrices(edge);
    ASSERT_EQ(one.size(), 1u);
    const double toElement = 1.0 / edge.axisMatrix()[0];
    EXPECT_NEAR(one[0].zAxis().length() * toElement, 2.0, 1e-3);
    EXPECT_NEAR(one[0].xAxis().length() * toElement, 2.0, 1e-3);

    for (bool closed : {false, true}) {
        SCOPED_TRACE(closed);
        Array vertex(curveOf(polygon(4, 1.0), closed), newTool(), mat34(), ArrayKind::Plain, nullptr, mat34(), mat34(),
                     Material());
        vertex.flipPlacementMode();
        const std::vector<mat34> copies = copyMatrices(vertex);
        const std::size_t segments = closed ? 4 : 3;
        ASSERT_EQ(copies.size(), segments + 1);
        // A closed chain has a copy at its first point twice.
        EXPECT_EQ(copies.front().origin() == copies.back().origin(), closed);
    }

    // Two strokes: each chain walked once.
    Curve* two = new Curve(line(3, vec3(0, 0, 0), vec3(1, 0, 0)), false, BoundsMode::BoxOnly);
    two->append(Curve(line(4, vec3(0, 5, 0), vec3(1, 0, 0)), false, BoundsMode::BoxOnly));
    Array both(Shared<Element>(two), newTool(), mat34(), ArrayKind::Plain, nullptr, mat34(), mat34(), Material());
    EXPECT_EQ(copyMatrices(both).size(), 5u);
}

// The copies turn with the array's orientation mode: the array's whole
// transform T becomes R then T, R being T's 3x3 part, then the camera's or
// the view's, then T's again.
TEST_F(ItemToolTest, ArrayCopiesFollowTheOrientationMode)
{
    Array array(curveOf(line(4, vec3(0, 0, 0), vec3(1, 0.5f, 0)), false), newTool(), mat34(), ArrayKind::Chain, nullptr,
                turnZ(30), translation(1, 2, 3), Material());
    const mat34 parent = composeTransforms(turnZ(-50), translation(0, 0, 1));
    CameraTransform = turnZ(10, dvec3(4, 5, 6));
    WorldToView = turnZ(-20, dvec3(-1, 0, 2));
    const mat34 t = composeTransforms(array.matrix(), parent);
    const std::vector<mat34> unturned = copyMatrices(array, parent);
    ASSERT_EQ(unturned.size(), 3u);
    struct Case {
        uint16_t bits;
        Matrix3<double> turn;
    };
    const Case cases[] = {{0, {}},
                          {Tool::FacesCamera, CameraTransform.linear()},
                          {Tool::FacesView, WorldToView.linear()},
                          {Tool::OrientationBits, WorldToView.linear()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        array.Flags = uint16_t(Tool::Shown | c.bits);
        const std::vector<mat34> copies = copyMatrices(array, parent);
        ASSERT_EQ(copies.size(), unturned.size());
        const mat34 turned = c.bits == 0 ? t : mat34(t.linear() * c.turn * t.linear(), t.origin());
        const mat34 toTurned = composeTransforms(inverseTransform(t), turned);
        for (std::size_t k = 0; k < copies.size(); ++k)
            EXPECT_TRUE(near(copies[k], composeTransforms(unturned[k], toTurned), 1e-9)) << k;
    }
    resetViewTransforms();
}

TEST_F(ItemToolTest, EnderPlacesMirroredCopiesAtChainEnds)
{
    Ender one(curveOf(line(4, vec3(0, 0, 0), vec3(1, 0, 0)), false), newTool(), mat34(), mat34(), mat34(), Material());
    const std::vector<ItemCopy> ends = one.copies();
    ASSERT_EQ(ends.size(), 2u);
    int mirrored = 0;
    for (const ItemCopy& e : ends) {
        // Both point away from the stroke.
        const dvec3 outward = e.Matrix.origin() - dvec3(1.5, 0, 0);
        EXPECT_GT(dot(e.Matrix.zAxis(), outward), 0.0);
        if (determinant3x3(e.Matrix) < 0)
            ++mirrored;
    }
    EXPECT_EQ(mirrored, 1);

    Curve* three = new Curve(line(2, vec3(0, 0, 0), vec3(1, 0, 0)), false, BoundsMode::BoxOnly);
    three->append(Curve(line(3, vec3(0, 2, 0), vec3(1, 0, 0)), false, BoundsMode::BoxOnly));
    three->append(Curve(line(2, vec3(0, 4, 0), vec3(1, 0, 0)), false, BoundsMode::BoxOnly));
    Ender six(Shared<Element>(three), newTool(), mat34(), mat34(), mat34(), Material());
    EXPECT_EQ(six.copies().size(), 6u);

    Ender closed(curveOf(polygon(5, 1.0), true), newTool(), mat34(), mat34(), mat34(), Material());
    EXPECT_TRUE(closed.copies().empty());
    EXPECT_TRUE(closed.explode().empty());
}

TEST_F(ItemToolTest, ExplodeBakesCopiesThenHandsOverTheChildren)
{
    Array array(curveOf(line(4, vec3(0, 0, 0), vec3(1, 0, 0)), false), newTool(), mat34(), ArrayKind::Chain, nullptr,
                mat34(), mat34(), Material());
    Tool* first = array.addChild(newTool());
    Tool* second = array.addChild(newTool());
    const std::deque<Tool*> out = array.explode();
    ASSERT_EQ(out.size(), 1u);
    Tool* group = out.front();
    ASSERT_EQ(group->Children.size(), 5u);
    EXPECT_EQ(group->Children[3], first);
    EXPECT_EQ(group->Children[4], second);
    EXPECT_TRUE(array.Children.empty());
    for (int k = 0; k < 3; ++k)
        EXPECT_TRUE(group->Children[std::size_t(k)]->isLinkedWith(array.Item)) << k;
    History::instance().clear();
    delete group;
}

TEST_F(ItemToolTest, TheItemIsOwnedVisitedAfterTheChildrenAndDeletedOnce)
{
    delete new ToolItemAxis();

    Array* array = new Array(curveOf(polygon(3, 1.0), true), newTool(), mat34(), ArrayKind::Plain, nullptr, mat34(),
                             mat34(), Material());
    Tool* a = array->addChild(newTool());
    Tool* inner = a->addChild(newTool());
    Tool* b = array->addChild(newTool());
    Tool* item = array->Item;
    Tool* itemChild = item->addChild(newTool());
    EXPECT_EQ(item->Parent, array);
    EXPECT_TRUE(array->isItem(item));
    EXPECT_FALSE(array->isItem(a));
    std::vector<Tool*> list;
    array->collectTools(list);
    EXPECT_EQ(list, (std::vector<Tool*>{array, a, inner, b, item, itemChild}));
    delete array; // the live counts of the fixture catch a leak or a second delete
}

TEST_F(ItemToolTest, RecordSizesAndRoundTrips)
{
    const Shared<Element> axis = curveOf(polygon(6, 1.0), true);
    const mat34 custom = mat34(Matrix3<double>(dvec3(2, 0, 0), dvec3(0, 3, 0), dvec3(0, 0, 4)), dvec3(1, 2, 3));
    auto* array = new Array(axis, newTool(), mat34::translation(dvec3(0, 0, 1)), ArrayKind::Custom, &custom, mat34(),
                            mat34(), Material());
    array->addChild(newTool());
    array->addChild(newTool());
    array->flipPlacementMode();
    auto* ender = new Ender(axis, newTool(), mat34(), mat34(), mat34(), Material());
    auto* snake = new Snake(axis, newTool(), mat34(), ArrayKind::Zipper, 2, nullptr, mat34(), mat34(), Material());
    snake->RepeatCount = 5;
    snake->addChild(newTool());
    EXPECT_EQ(array->fileSize(), 387 + 8);
    EXPECT_EQ(ender->fileSize(), 290);
    EXPECT_EQ(snake->fileSize(), 392 + 4);

    Scene scene;
    scene.clear(false);
    for (Tool* t : {static_cast<Tool*>(array), static_cast<Tool*>(ender), static_cast<Tool*>(snake)}) {
        t->Flags |= Tool::InScene;
        scene.RootTool->addChild(t);
    }
    ASSERT_TRUE(scene.writeScene(path("items.tmv")));

    Scene loaded;
    loaded.clear(false);
    ASSERT_TRUE(loaded.load(path("items.tmv")));
    ASSERT_EQ(loaded.RootTool->Children.size(), 3u);
    auto* a = dynamic_cast<Array*>(loaded.RootTool->Children[0]);
    auto* e = dynamic_cast<Ender*>(loaded.RootTool->Children[1]);
    auto* s = dynamic_cast<Snake*>(loaded.RootTool->Children[2]);
    ASSERT_TRUE(a && e && s);
    EXPECT_EQ(a->EdgeMode, 1); // the placement mode is not stored
    EXPECT_EQ(a->ArrayType, ArrayKind::Custom);
    EXPECT_TRUE(near(a->ArrayMatrix, custom, 1e-12));
    EXPECT_EQ(a->Children.size(), 2u);
    ASSERT_TRUE(a->Item && e->Item && s->Item);
    EXPECT_EQ(a->Item->Parent, a);
    EXPECT_TRUE(near(a->Item->Offset, mat34::translation(dvec3(0, 0, 1)), 1e-12));
    EXPECT_EQ(s->RepeatMode, 2);
    EXPECT_EQ(s->RepeatCount, 5);
    EXPECT_EQ(s->ArrayType, ArrayKind::Zipper);
    EXPECT_EQ(a->ElementRef.get(), s->ElementRef.get());
}

// Arrays of the 16-float layout: from 20161026 on the floats are stored by
// rows, so floats 3, 7 and 11 are the origin; before, each group of four is
// one axis and those floats are the axes' dropped fourth parts.
// Item offsets of these files are halved once.
TEST_F(ItemToolTest, OldArrayRecordsReadTheirMatrixByVersion)
{
    for (int v : {int(fv20160915), int(fv20170420)}) {
        SCOPED_TRACE(v);
        ToolFields owner;
        owner.element = 0;
        Bytes body = itemToolBody(owner, v);
        put(body, int32_t(1));
        put(body, int32_t(1)); // the item
        put(body, int32_t(1));
        put(body, int32_t(0));
        put(body, uint8_t(4));
        float f[16] = {1, 4, 0, 5, 0, 2, 0, 6, 0, 0, 3, 7, 0, 0, 0, 1};
        body.insert(body.end(), reinterpret_cast<uint8_t*>(f), reinterpret_cast<uint8_t*>(f) + sizeof f);
        ToolFields item;
        item.flags = Tool::Shown;
        item.offset = mat34(Matrix3<double>(dvec3(2, 0, 0), dvec3(0, 2, 0), dvec3(0, 0, 2)));
        Bytes file = versionRecord(v);
        append(file, group({record(ftARRAY, body, v), toolRecord(item, v)}, v));
        append(file, elementTable({oldCurveRecord(line(3, vec3(0, 0, 0), vec3(1, 0, 0)), v)}, v));
        Scene scene;
        scene.clear(false);
        ASSERT_TRUE(loadBytes(scene, file));
        ASSERT_EQ(scene.RootTool->Children.size(), 1u);
        auto* a = dynamic_cast<Array*>(scene.RootTool->Children[0]);
        ASSERT_TRUE(a && a->Item && a->axis());
        EXPECT_EQ(a->ArrayType, ArrayKind::Custom);
        const mat34 byColumns(Matrix3<double>(dvec3(1, 0, 0), dvec3(4, 2, 0), dvec3(0, 0, 3)), dvec3(5, 6, 7));
        const mat34 byRows(Matrix3<double>(dvec3(1, 4, 0), dvec3(0, 2, 0), dvec3(0, 0, 3)));
        EXPECT_TRUE(near(a->ArrayMatrix, v >= fv20161026 ? byColumns : byRows, 1e-6));
        EXPECT_NEAR(a->Item->Offset.xAxis().length(), 1.0, 1e-9);
    }
}

// An item reference must name another loaded tool that nothing else holds
// and that is not above the item tool; anything else fails the load.
TEST_F(ItemToolTest, BadItemReferencesFailTheLoadCleanly)
{
    const int v = fvCurrent;
    struct Case {
        const char* name;
        int32_t item;
        bool holderOwnsArray; // tool 1 is a plain tool holding the array (tool 0)
    } cases[] = {
        {"out of range", 7, false},
        {"negative", -1, false},
        {"itself", 0, false},
        {"its parent", 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ToolFields owner;
        Bytes body = toolBody(owner, v);
        put(body, c.item);
        body.resize(body.size() + 97, 0);
        ToolFields other;
        if (c.holderOwnsArray)
            other.children = {0};
        Bytes file = versionRecord(v);
        append(file, group({record(ftARRAY, body, v), toolRecord(other, v)}, v));
        append(file, elementTable({}, v));
        clearLogs();
        Scene scene;
        scene.clear(false);
        EXPECT_FALSE(loadBytes(scene, file));
        EXPECT_TRUE(loggedError());
        EXPECT_TRUE(scene.RootTool->Children.empty());
    }
}

TEST_F(ItemToolTest, SnakeCountsFollowTheRepeatMode)
{
    const Shared<Element> axis = curveOf(line(11, vec3(0, 0, 0), vec3(0, 0, 1)), false);
    Snake snake(axis, newTool(), mat34(), ArrayKind::Plain, 0, nullptr, mat34(), mat34(), Material());
    struct Case {
        uint8_t mode;
        int32_t stored;
        int used;
        int32_t kept;
        float mul;
    } cases[] = {
        {0, 7, 1, 1, 10.0f}, {1, 7, 10, 10, 1.0f},  {2, 5, 5, 5, 2.0f},
        {2, 0, 1, 0, 10.0f}, {2, -3, 1, -3, 10.0f}, {3, 2000000000, Snake::MaxRepeat, 2000000000, 0.001f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.mode) << " " << c.stored);
        snake.RepeatMode = c.mode;
        snake.RepeatCount = c.stored;
        const int used = snake.copyCount();
        EXPECT_EQ(used, c.used);
        EXPECT_EQ(snake.RepeatCount, c.kept);
        EXPECT_FLOAT_EQ(snake.instancesMul(used), c.mul);
    }
    snake.flipPlacementMode();
    EXPECT_EQ(snake.RepeatMode, 0);
}

// The processor bend: along a straight axis copy c covers the interval from
// point c to c + 1, and points past the last one follow the end frame.
TEST_F(ItemToolTest, SnakeBendFollowsTheAxisAndExtrapolatesPastTheEnds)
{
    Curve axis(line(11, vec3(0, 0, 0), vec3(0, 0, 1)), false, BoundsMode::BoxOnly);
    axis.updateSegmentFrames(true);
    ASSERT_TRUE(axis.updatePointFrames());
    SnakeBend bend;
    bend.Frames = &axis.PointFrames;
    bend.InstancesMul = 1.0f;
    const float identity[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    std::copy(identity, identity + 12, bend.Matrices[0]);
    std::copy(identity, identity + 12, bend.Matrices[1]);
    struct Case {
        int copy;
        float z;
        float along;
    } cases[] = {{0, -0.5f, 0.0f}, {3, 0.0f, 3.5f}, {9, 0.5f, 10.0f}, {9, 0.7f, 10.2f}, {0, -0.8f, -0.3f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.copy << " " << c.z);
        const vec3 p = bend.point(c.copy, vec3(0, 0, c.z));
        EXPECT_NEAR(p.z, c.along, 1e-4);
        EXPECT_NEAR(p.x, 0.0, 1e-4);
    }
    // Across the axis the item keeps its size relative to one interval.
    const vec3 side = bend.point(2, vec3(0.25f, 0, 0));
    EXPECT_NEAR(std::hypot(side.x, side.y), 0.25, 1e-3);
}

TEST_F(ItemToolTest, SnakeWithACurveItemExplodesIntoOneRingOfBentCurves)
{
    const Shared<Element> axis = curveOf(line(11, vec3(0, 0, 0), vec3(1, 0, 0)), false);
    Tool* item = newTool(curveOf(line(3, vec3(0, 0, -0.5f), vec3(0, 0, 0.5f)), false));
    Snake snake(axis, item, mat34(), ArrayKind::Plain, 1, nullptr, mat34(), mat34(), Material());
    Tool* child = snake.addChild(newTool());
    const std::deque<Tool*> out = snake.explode();
    ASSERT_EQ(out.size(), 1u);
    Tool* group = out.front();
    ASSERT_EQ(group->Children.size(), 11u);
    EXPECT_EQ(group->Children.back(), child);
    Tool* first = group->Children.front();
    EXPECT_EQ(first->linkCount(), 10);
    for (std::size_t k = 0; k < 10; ++k) {
        Tool* t = group->Children[k];
        ASSERT_TRUE(t->ElementRef && t->ElementRef->isCurve()) << k;
        EXPECT_TRUE(t->isLinkedWith(first)) << k;
        // Copy k spans the interval from point k to point k + 1 of the axis.
        const std::deque<vec3> points = t->ElementRef->positions(mat34());
        ASSERT_EQ(points.size(), 3u);
        const mat34 toAxis = composeTransforms(t->matrix(), axis->toElementMatrix());
        const double a = toAxis.transformPoint(dvec3(points.front())).x;
        const double b = toAxis.transformPoint(dvec3(points.back())).x;
        EXPECT_NEAR(std::min(a, b), double(k), 1e-3);
        EXPECT_NEAR(std::max(a, b), double(k + 1), 1e-3);
    }
    History::instance().clear();
    delete group;
}

// Before 20161026 an item tool's body is read as a 175-byte record. That
// length chooses the bytes before the colours only: an old snake or array
// with three children (more than 175 bytes allow) keeps them all.
TEST_F(ItemToolTest, OldItemRecordsKeepEveryChild)
{
    struct Case {
        uint32_t tag;
        int version;
    } cases[] = {{ftSNAKE, fv20060411}, {ftSNAKE, fv20160915}, {ftARRAY, fv20160915}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.tag << std::dec << " " << c.version);
        const int v = c.version;
        // Tools: the item tool 0, its children 1 to 3, then its item 4.
        ToolFields owner;
        owner.children = {1, 2, 3};
        owner.element = 0;
        Bytes body = itemToolBody(owner, v);
        if (c.tag == ftSNAKE) {
            put(body, int32_t(4));
            putSnakeFields(body, 1, 2, 3);
        } else {
            put(body, int32_t(1));
            put(body, int32_t(4));
            put(body, int32_t(1));
            put(body, int32_t(0));
            put(body, uint8_t(0));
            putMatrix16(body, mat34(), v >= fv20161026);
        }
        ToolFields child, item;
        child.flags = item.flags = Tool::Shown;
        Bytes file = versionRecord(v);
        append(file, group({record(c.tag, body, v), toolRecord(child, v), toolRecord(child, v), toolRecord(child, v),
                            toolRecord(item, v)},
                           v));
        append(file, elementTable({oldCurveRecord(line(4, vec3(0, 0, 0), vec3(0, 0, 1)), v)}, v));
        Scene scene;
        scene.clear(false);
        ASSERT_TRUE(loadBytes(scene, file));
        EXPECT_FALSE(loggedError());
        EXPECT_TRUE(logged(QStringLiteral("Loaded 5 objects and 1 elements"), 0));
        ASSERT_EQ(scene.RootTool->Children.size(), 1u);
        auto* t = dynamic_cast<ToolItemAxis*>(scene.RootTool->Children[0]);
        ASSERT_TRUE(t);
        EXPECT_EQ(t->Children.size(), 3u);
        ASSERT_TRUE(t->Item);
        ASSERT_TRUE(t->axis());
        EXPECT_EQ(t->axis()->Points.size(), 4u);
        if (auto* snake = dynamic_cast<Snake*>(t)) {
            EXPECT_EQ(snake->ArrayType, ArrayKind::Chain);
            EXPECT_EQ(snake->RepeatMode, 2);
            EXPECT_EQ(snake->RepeatCount, 3);
        }
        clearLogs();
    }
}

// The bent copies of a resampled item keep their bend: each is a plain
// curve of the item's samples, not a resampled curve that would resample
// its unbent source again.
TEST_F(ItemToolTest, SnakeWithAResampledItemExplodesIntoBentCopies)
{
    const Shared<Element> axis = curveOf(line(11, vec3(0, 0, 0), vec3(1, 0, 0)), false);
    Shared<Curve> source(new Curve(line(2, vec3(0, 0, -0.5f), vec3(0, 0, 1)), false, BoundsMode::BoxOnly));
    Tool* item = newTool(Shared<Element>(new UCurve(source, 0.25f)));
    ASSERT_EQ(static_cast<UCurve*>(item->ElementRef.get())->Points.size(), 5u);
    Snake snake(axis, item, mat34(), ArrayKind::Plain, 1, nullptr, mat34(), mat34(), Material());
    const std::deque<Tool*> out = snake.explode();
    ASSERT_EQ(out.size(), 1u);
    Tool* group = out.front();
    ASSERT_EQ(group->Children.size(), 10u);
    for (std::size_t k = 0; k < 10; ++k) {
        Tool* t = group->Children[k];
        ASSERT_TRUE(t->ElementRef && t->ElementRef->isCurve()) << k;
        const std::deque<vec3> points = t->ElementRef->positions(mat34());
        ASSERT_EQ(points.size(), 5u) << k;
        const mat34 toAxis = composeTransforms(t->matrix(), axis->toElementMatrix());
        const double a = toAxis.transformPoint(dvec3(points.front())).x;
        const double b = toAxis.transformPoint(dvec3(points.back())).x;
        EXPECT_NEAR(std::min(a, b), double(k), 1e-3) << k;
        EXPECT_NEAR(std::max(a, b), double(k + 1), 1e-3) << k;
    }
    History::instance().clear();
    delete group;
}

// An array, ender or snake lays its item along its own curve. One whose
// element is missing or is no curve is refused when a file is read, and
// named in the load's warning; the rest of the file loads. The object
// holding such a tool keeps its other children.
TEST_F(ItemToolTest, ItemToolsWithoutAnAxisCurveAreRefusedOnLoading)
{
    const int v = fvCurrent;
    // Tools: holder 0 with children 1 (a good snake) and 3 (an array naming
    // a mesh); items follow their owners; then an ender and a snake of
    // their own groups whose element indices name nothing.
    ToolFields holder;
    holder.children = {1, 3};
    ToolFields plain;
    plain.flags = Tool::Shown;
    auto snakeRecord = [&](int32_t element, int32_t item, uint16_t flags) {
        ToolFields t;
        t.element = element;
        t.flags = flags;
        Bytes body = toolBody(t, v);
        put(body, item);
        putSnakeFields(body, 0, 1, 1);
        return record(ftSNAKE, body, v);
    };
    ToolFields arrayFields;
    arrayFields.element = 1;
    arrayFields.flags = Tool::Shown | Tool::InScene;
    Bytes array = toolBody(arrayFields, v);
    put(array, int32_t(4));
    array.resize(array.size() + 97, 0);
    ToolFields enderFields;
    enderFields.element = -1;
    Bytes ender = toolBody(enderFields, v);
    put(ender, int32_t(6));

    Bytes file = versionRecord(v);
    append(file, group({toolRecord(holder, v), snakeRecord(0, 2, Tool::Shown | Tool::InScene), toolRecord(plain, v),
                        record(ftARRAY, array, v), toolRecord(plain, v)},
                       v));
    append(file, group({record(ftENDER, ender, v), toolRecord(plain, v)}, v));
    append(file, group({snakeRecord(9, 8, Tool::Shown | Tool::InScene), toolRecord(plain, v)}, v));
    append(file, elementTable({elementRecord(Curve(line(3, vec3(0, 0, 0), vec3(1, 0, 0)), false, BoundsMode::BoxOnly)),
                               elementRecord(Mesh(builtCube()))},
                              v));
    Scene scene;
    scene.clear(false);
    ASSERT_TRUE(loadBytes(scene, file));
    ASSERT_EQ(scene.RootTool->Children.size(), 1u);
    Tool* kept = scene.RootTool->Children[0];
    ASSERT_EQ(kept->Children.size(), 1u);
    auto* snake = dynamic_cast<Snake*>(kept->Children[0]);
    ASSERT_TRUE(snake && snake->axis() && snake->Item);
    EXPECT_TRUE(logged(QStringLiteral("Deleted 6 incompatible objects!"), 1));
    EXPECT_TRUE(logged(QStringLiteral("Loaded 3 objects and 1 elements"), 0));
    const QString warning = warningLine();
    EXPECT_TRUE(warning.contains(QLatin1String("object 3 (array) refused: element 1 is not a curve")))
        << qPrintable(warning);
    EXPECT_TRUE(warning.contains(QLatin1String("object 5 (ender) refused: it names no element")))
        << qPrintable(warning);
    EXPECT_TRUE(warning.contains(QLatin1String("object 7 (snake) refused: element 9 is missing")))
        << qPrintable(warning);
    EXPECT_FALSE(warning.contains(QLatin1String("object 1 "))) << qPrintable(warning);
}

// Made without an axis (as a reader builds them before linking), item tools
// copy, lay out, bake and convert without touching an element they lack.
TEST_F(ItemToolTest, ItemToolsWithoutAnAxisNeverReachForIt)
{
    std::vector<Tool*> axisless;
    auto withItem = [](ToolItem* t) {
        t->setItem(newTool());
        return t;
    };
    axisless.push_back(withItem(new Array()));
    axisless.push_back(withItem(new Ender()));
    axisless.push_back(withItem(new Snake()));
    axisless.push_back(withItem(new ToolItemAxis()));
    for (Tool* t : axisless) {
        SCOPED_TRACE(int(t->type()));
        Tool* copy = t->clone(false);
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->type(), t->type());
        EXPECT_FALSE(copy->ElementRef);
        delete copy;
        std::vector<Tool*> instances;
        std::vector<mat34> matrices;
        std::vector<int> parents, tags;
        t->collectInstances(instances, matrices, parents, tags, true, mat34(), 0, -1);
        EXPECT_TRUE(instances.size() <= 1u);
        EXPECT_TRUE(t->explode().empty());
        EXPECT_TRUE(t->prepare(t->element()));
        Mesh* mesh = nullptr;
        Tool* converted = t->toMesh(false, false, mesh);
        EXPECT_EQ(mesh, nullptr);
        if (converted != t)
            delete converted;
    }
    History::instance().clear();
    for (Tool* t : axisless)
        delete t;
}
