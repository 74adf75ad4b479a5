// Sorting the instance list into draw groups: grouping by program with the
// order kept inside a program, the see-through threshold, the passes of the
// physically based style, and the entries that are not drawn.
#include "OpenGL/Rendering.h"
#include "OpenGL/ShaderManager.h"
#include "Scene/Elements/Mesh/Mesh.h"
#include "Scene/Elements/Sprite.h"
#include "Scene/InstanceList.h"
#include "Scene/Tool.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace tam {
namespace {

class InstanceClassifyTest : public ::testing::Test {
protected:
    Root root;
    InstanceList list;
    RenderStyle style = RenderStyle::rsFlat;

    void SetUp() override
    {
        style = Rendering::instance().RenderStyle;
        Rendering::instance().RenderStyle = RenderStyle::rsShaded;
    }
    void TearDown() override { Rendering::instance().RenderStyle = style; }

    Tool* add(Element* e, uint16_t alpha = 0xFFFF)
    {
        Material m;
        m.Color.w = alpha;
        Tool* t = new Tool(Shared<Element>(e), mat34(), mat34(), m);
        root.addChild(t);
        return t;
    }

    void classify(bool showTransparent = true)
    {
        list.clearEntries();
        list.collect(&root);
        list.classify(true, showTransparent);
    }

    // The entries of a group in its visiting order, with their programs.
    static std::vector<std::pair<Shader*, int>> visit(const DrawGroup& g)
    {
        std::vector<std::pair<Shader*, int>> out;
        for (const auto& [shader, item] : g)
            out.emplace_back(shader, item.entry);
        return out;
    }
};

TEST_F(InstanceClassifyTest, ItemsAreGroupedByProgramAndKeepTheirOrderWithinOne)
{
    const ShaderManager& programs = ShaderManager::instance();
    ASSERT_NE(programs.ShaderMeshRender, nullptr);
    ASSERT_NE(programs.ShaderSpriteRender, nullptr);
    // Enough objects to make the container grow.
    for (int i = 0; i < 40; ++i)
        add(i % 3 == 1 ? static_cast<Element*>(new Sprite) : new Mesh);
    classify();
    EXPECT_TRUE(list.TransparentGroup.empty());
    const auto order = visit(list.OpaqueGroup);
    ASSERT_EQ(order.size(), 40u);
    std::map<Shader*, std::vector<int>> byProgram;
    Shader* previous = nullptr;
    std::vector<Shader*> runs;
    for (const auto& [shader, entry] : order) {
        if (shader != previous)
            runs.push_back(shader);
        previous = shader;
        byProgram[shader].push_back(entry);
    }
    EXPECT_EQ(runs.size(), 2u) << "one run per program";
    std::vector<int> meshes, sprites;
    for (int i = 0; i < 40; ++i)
        (i % 3 == 1 ? sprites : meshes).push_back(i);
    EXPECT_EQ(byProgram[programs.ShaderMeshRender], meshes);
    EXPECT_EQ(byProgram[programs.ShaderSpriteRender], sprites);
    for (const auto& [shader, item] : list.OpaqueGroup) {
        EXPECT_EQ(item.tool, list.tool(item.entry));
        EXPECT_EQ(item.element, list.tool(item.entry)->element());
    }
}

TEST_F(InstanceClassifyTest, SeeThroughThresholdAndThePhysicallyBasedPasses)
{
    const ShaderManager& programs = ShaderManager::instance();
    add(new Mesh, 0xFEFF);                 // entry 0: see-through
    add(new Mesh, 0xFF00);                 // entry 1: opaque
    Tool* flagged = add(new Mesh, 0xFFFF); // entry 2: see-through by its flag
    flagged->Flags |= Tool::SeeThrough;

    // Other styles: everything shown goes to the opaque group.
    classify(true);
    EXPECT_EQ(visit(list.OpaqueGroup).size(), 3u);
    EXPECT_TRUE(list.TransparentGroup.empty());
    classify(false);
    EXPECT_EQ(visit(list.OpaqueGroup), (std::vector<std::pair<Shader*, int>>{{programs.ShaderMeshRender, 1}}));

    // Physically based: the see-through objects get their own pass.
    Rendering::instance().RenderStyle = RenderStyle::rsPBR;
    classify(true);
    EXPECT_EQ(visit(list.OpaqueGroup), (std::vector<std::pair<Shader*, int>>{{programs.ShaderMeshRenderPBR, 1}}));
    EXPECT_EQ(visit(list.TransparentGroup), (std::vector<std::pair<Shader*, int>>{{programs.ShaderMeshRenderPBR, 0},
                                                                                  {programs.ShaderMeshRenderPBR, 2}}));
}

TEST_F(InstanceClassifyTest, HiddenObjectsAndGroupsAreListedButNotDrawn)
{
    Tool* hidden = add(new Mesh);
    hidden->Flags &= uint16_t(~Tool::Shown);
    Tool* group = new Tool(Shared<Element>(), mat34(), mat34(), Material());
    root.addChild(group);
    Tool* child = new Tool(Shared<Element>(new Mesh), mat34(), mat34(), Material());
    group->addChild(child);
    classify();
    EXPECT_EQ(list.size(), 3);
    const auto order = visit(list.OpaqueGroup);
    ASSERT_EQ(order.size(), 1u);
    EXPECT_EQ(order[0].second, 2);

    // Passes other than the scene passes draw nothing (no GL is reached).
    int counter = 5;
    list.draw(TRenderState(rtDEPTH), true, &counter);
    list.draw(TRenderState(rtCOLOR), true, &counter);
    EXPECT_EQ(counter, 5);
}

} // namespace
} // namespace tam
