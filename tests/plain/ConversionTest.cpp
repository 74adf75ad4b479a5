// Turning elements into meshes, clays and cloths, and baking a tool (with its
// subtree) into one mesh, undone and redone by replacing the tool.
#include "CommandTestSupport.h"
#include "MeshBuilders.h"
#include "SceneTestSupport.h"

#include "Scene/Commands/TreeCommands.h"
#include "Scene/ElementConversions.h"
#include "Scene/Elements/Mesh/Clay.h"
#include "Scene/Elements/Curve/Curve.h"
#include "Scene/Elements/Mesh/Cloth.h"
#include "Scene/Elements/Sprite.h"
#include "Scene/Items/ToolItem.h"
#include "Scene/SceneHistory.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace tam;
using namespace tam::test;

Mesh* cube()
{
    auto* m = new Mesh(AttributeLayout::None);
    addCube(*m);
    m->rebuild(BoundsMode::BoxOnly);
    return m;
}

Mesh* tetrahedron()
{
    auto* m = new Mesh(AttributeLayout::None);
    for (const vec3& p : {vec3(0, 0, 0), vec3(1, 0, 0), vec3(0, 1, 0), vec3(0, 0, 1)})
        m->addVertex(p);
    addTetrahedron(*m, 0, 1, 2, 3);
    m->rebuild(BoundsMode::BoxOnly);
    return m;
}

void expectSameRecords(const Mesh& a, const Mesh& b)
{
    EXPECT_EQ(a.positions(mat34()), b.positions(mat34()));
    ASSERT_EQ(a.edges.size(), b.edges.size());
    for (std::size_t h = 0; h < a.edges.size(); ++h) {
        EXPECT_EQ(a.edges[h].v0, b.edges[h].v0) << h;
        EXPECT_EQ(a.edges[h].twin, b.edges[h].twin) << h;
    }
    EXPECT_EQ(a.faces.size(), b.faces.size());
}

// A turn about z by 90 degrees, then a move.
mat34 turnedAndMoved(double x, double y, double z)
{
    mat34 m;
    m.setAxis(0, dvec3(0, 1, 0));
    m.setAxis(1, dvec3(-1, 0, 0));
    m.setAxis(2, dvec3(0, 0, 1));
    m.setOrigin(dvec3(x, y, z));
    return m;
}

// A clay that counts the mesh forms made of it.
struct CountingClay : Clay {
    using Clay::Clay;
    Mesh* toMesh() override
    {
        ++made;
        return Clay::toMesh();
    }
    int made = 0;
};

using ConversionTest = LiveCountTest;

TEST_F(ConversionTest, MeshFormsOfElements)
{
    std::unique_ptr<Mesh> mesh(cube());
    EXPECT_EQ(asMesh(mesh.get()), mesh.get());
    std::unique_ptr<Mesh> copy(copyAsMesh(mesh.get()));
    ASSERT_TRUE(copy);
    EXPECT_NE(copy.get(), mesh.get());
    EXPECT_EQ(copy->type(), ElementType::etMESH);
    expectSameRecords(*copy, *mesh);

    // An element without a mesh form converts to nothing at all.
    Sprite sprite;
    EXPECT_EQ(asMesh(&sprite), nullptr);
    EXPECT_EQ(copyAsMesh(&sprite), nullptr);
    EXPECT_EQ(toClay(&sprite), nullptr);
    EXPECT_EQ(toCloth(&sprite), nullptr);
}

TEST_F(ConversionTest, ClayAndClothAreNewElementsOfTheSameShape)
{
    std::unique_ptr<Mesh> mesh(cube());
    mesh->Offset = vec3(1, 2, 3);
    const int before = Element::COUNT;
    std::unique_ptr<Clay> clay(toClay(mesh.get()));
    EXPECT_EQ(Element::COUNT, before + 1); // the mesh stays, nothing else is left over
    ASSERT_EQ(clay->type(), ElementType::etCLAY);
    expectSameRecords(*clay, *mesh);
    EXPECT_EQ(clay->Offset.z, 3.0f);

    // From a clay: a new clay of its mesh form, which goes again.
    std::unique_ptr<Clay> again(toClay(clay.get()));
    EXPECT_EQ(Element::COUNT, before + 2);
    EXPECT_NE(again.get(), clay.get());
    expectSameRecords(*again, *mesh);

    // A cloth made from a cloth starts afresh: simulation on, no stored rest.
    std::unique_ptr<Cloth> cloth(toCloth(mesh.get()));
    cloth->Simulating = false;
    cloth->StoredLengths = {1, 2};
    std::unique_ptr<Cloth> fresh(toCloth(cloth.get()));
    ASSERT_EQ(fresh->type(), ElementType::etCLOTH);
    EXPECT_TRUE(fresh->Simulating);
    EXPECT_TRUE(fresh->StoredLengths.empty());
    EXPECT_EQ(fresh->fboC, nullptr);
    expectSameRecords(*fresh, *mesh);
}

TEST_F(ConversionTest, WithoutGroupOrChildrenTheToolItselfIsReturned)
{
    Mesh* sentinel = reinterpret_cast<Mesh*>(&sentinel);
    std::unique_ptr<Tool> meshTool(newTool(Shared<Element>(cube())));
    Mesh* out = sentinel;
    EXPECT_EQ(meshTool->toMesh(false, false, out), meshTool.get());
    EXPECT_EQ(out, sentinel);

    std::unique_ptr<Tool> clayTool(newTool(Shared<Element>(new Clay(*std::unique_ptr<Mesh>(cube())))));
    EXPECT_EQ(clayTool->toMesh(false, true, out), clayTool.get());
    ASSERT_NE(out, sentinel);
    std::unique_ptr<Mesh> made(out);
    EXPECT_EQ(made->type(), ElementType::etMESH);
    EXPECT_NE(static_cast<Element*>(made.get()), clayTool->element());
    expectSameRecords(*made, *static_cast<Mesh*>(clayTool->element()));

    // groups on a group: a new tool with an empty mesh.
    std::unique_ptr<Tool> group(newTool());
    out = sentinel;
    std::unique_ptr<Tool> baked(group->toMesh(true, false, out));
    ASSERT_NE(baked.get(), group.get());
    EXPECT_EQ(static_cast<Element*>(out), baked->element());
    EXPECT_TRUE(out->verts.empty());
}

// A parent with two children (a mesh and a clay): the baked tool shows every
// vertex where the subtree showed it, with the parent's transforms, material
// and settings; the subtree is left as it was.
TEST_F(ConversionTest, ASubtreeBakesIntoOneMeshInTheSamePlace)
{
    Mesh* parentMesh = cube();
    parentMesh->Offset = vec3(0.5f, 0, 0);
    parentMesh->Scale = 2.0f;
    Tool* parent = newTool(Shared<Element>(parentMesh), turnedAndMoved(1, 2, 3), translation(0, 0, 5));
    parent->Material.Color.x = 1234;
    parent->Speed = 3.0f;
    Tool* child = parent->addChild(newTool(Shared<Element>(tetrahedron()), translation(4, 0, 0)));
    Tool* clayChild = parent->addChild(
        newTool(Shared<Element>(new Clay(*std::unique_ptr<Mesh>(tetrahedron()))), turnedAndMoved(0, 3, 0)));
    const std::deque<vec3> parentBefore = parentMesh->positions(mat34());

    Mesh* out = nullptr;
    std::unique_ptr<Tool> baked(parent->toMesh(false, true, out));
    ASSERT_NE(baked.get(), parent);
    ASSERT_EQ(static_cast<Element*>(out), baked->element());
    EXPECT_EQ(baked->Frame, parent->Frame);
    EXPECT_EQ(baked->Offset, parent->Offset);
    EXPECT_EQ(baked->Material, parent->Material);
    EXPECT_EQ(baked->Speed, 3.0f);
    EXPECT_TRUE(baked->Children.empty());
    EXPECT_EQ(out->Offset.x, 0.5f);
    EXPECT_EQ(out->Scale, 2.0f);
    ASSERT_EQ(out->verts.size(), 8u + 4u + 4u);
    EXPECT_MESH_VALID(*out);

    // Each part where it was: element point -> its tool -> (child) parent.
    const mat34 bakedWorld = baked->elementWorldTransform();
    const auto expectShownAt = [&](std::size_t first, const Tool* source, const mat34& above) {
        const Mesh& m = *static_cast<const Mesh*>(source->element());
        const mat34 world = composeTransforms(source->elementWorldTransform(), above);
        for (std::size_t i = 0; i < m.verts.size(); ++i) {
            const dvec3 want = transformPoint(dvec3(m.verts[i].position), world);
            const dvec3 got = transformPoint(dvec3(out->verts[first + i].position), bakedWorld);
            EXPECT_NEAR((want - got).length(), 0.0, 1e-5) << first + i;
        }
    };
    expectShownAt(0, parent, mat34());
    expectShownAt(8, child, parent->matrix());
    expectShownAt(12, clayChild, parent->matrix());
    EXPECT_EQ(parentMesh->positions(mat34()), parentBefore);
    EXPECT_EQ(parent->Children.size(), 2u);
    delete parent;
}

// Two objects showing one clay: its mesh form is made once and shows twice.
TEST_F(ConversionTest, ASharedElementIsConvertedOnce)
{
    auto* clay = new CountingClay(*std::unique_ptr<Mesh>(tetrahedron()));
    const Shared<Element> shared(clay);
    std::unique_ptr<Tool> group(newTool());
    group->addChild(newTool(shared));
    group->addChild(newTool(shared, translation(2, 0, 0)));
    Mesh* out = nullptr;
    std::unique_ptr<Tool> baked(group->toMesh(true, true, out));
    EXPECT_EQ(clay->made, 1);
    EXPECT_EQ(out->verts.size(), 8u);
    EXPECT_NEAR(out->verts[4].position.x - out->verts[0].position.x, 2.0f, 1e-6f);
}

// A snake whose item has no mesh form adds nothing to the bake, and the
// tool its own conversion made is gone again; one with a mesh item adds its
// bent copies.
TEST_F(ConversionTest, ASnakeIsBakedThroughItsBentCopyLeavingNoToolBehind)
{
    std::vector<vec3> line;
    for (int i = 0; i < 4; ++i)
        line.push_back(vec3(float(i), 0, 0));
    const Shared<Element> axis(new Curve(line, false, BoundsMode::BoxOnly));
    const Shared<Element> stroke(new Curve({vec3(0, 0, -0.5f), vec3(0, 0, 0.5f)}, false, BoundsMode::BoxOnly));
    for (bool meshItem : {false, true}) {
        SCOPED_TRACE(meshItem);
        std::unique_ptr<Tool> group(newTool());
        group->addChild(newTool(Shared<Element>(cube())));
        Tool* item = newTool(meshItem ? Shared<Element>(tetrahedron()) : stroke);
        group->addChild(new Snake(axis, item, mat34(), ArrayKind::Plain, 1, nullptr, mat34(), mat34(), Material()));
        const int live = Tool::COUNT;
        Mesh* out = nullptr;
        std::unique_ptr<Tool> baked(group->toMesh(true, true, out));
        EXPECT_EQ(Tool::COUNT, live + 1); // the baked tool alone
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(out->verts.size(), meshItem ? 8u + 3u * 4u : 8u);
    }
}

// The caller puts the baked tool in place of the old one; undo brings the
// subtree back, redo the baked tool.
TEST_F(ConversionTest, BakingIsUndoneByReplacingTheTool)
{
    Tool* root = newTool();
    Tool* parent = root->addChild(newTool(Shared<Element>(cube())));
    parent->addChild(newTool(Shared<Element>(tetrahedron()), translation(3, 0, 0)));
    Mesh* out = nullptr;
    Tool* baked = parent->toMesh(false, true, out);
    History& history = History::instance();
    history.clear();
    history.push(new CommandReplaceTool(baked, parent, false));
    EXPECT_EQ(root->Children, std::deque<Tool*>{baked});
    history.undo();
    EXPECT_EQ(root->Children, std::deque<Tool*>{parent});
    EXPECT_EQ(parent->Children.size(), 1u);
    history.redo();
    EXPECT_EQ(root->Children, std::deque<Tool*>{baked});
    EXPECT_EQ(out->verts.size(), 12u);
    history.clear();
    delete root;
}

} // namespace
