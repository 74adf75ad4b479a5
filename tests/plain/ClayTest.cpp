// The clay element without a graphics card: the texture layout of its
// records, and the operations that work on the records alone while it is
// not compiled.
#include "MeshBuilders.h"
#include "Scene/Elements/Mesh/Clay.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>

namespace {

using tam::Clay;
using tam::Mesh;
using tam::vec3;
using namespace tam::test;

class ClayTest : public MeshFixture { };

TEST_F(ClayTest, TextureSizeIsAnEvenWidthAndEnoughRows)
{
    const std::pair<int, std::pair<int, int>> cases[] = {
        {1, {2, 1}}, {2, {2, 1}}, {4, {2, 2}}, {9, {4, 3}}, {10, {4, 3}}, {16, {4, 4}}, {17, {4, 5}}, {26, {6, 5}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Clay::textureSize(c.first), c.second) << c.first;
    // Every record has a texel, and the last row is not empty.
    for (int n = 1; n < 300; ++n) {
        const auto s = Clay::textureSize(n);
        EXPECT_EQ(s.first % 2, 0) << n;
        EXPECT_GE(s.first * s.second, n) << n;
        EXPECT_LT(s.first * (s.second - 1), n) << n;
    }
}

TEST_F(ClayTest, TexelCodesPackColumnAndRow)
{
    EXPECT_EQ(Clay::texelCode(0, 4), 0u);
    EXPECT_EQ(Clay::texelCode(3, 4), 3u);
    EXPECT_EQ(Clay::texelCode(9, 4), 1u | (2u << 14));
    EXPECT_EQ(Clay::texelCode(-1, 4), 0x0fffffffu);
}

// Without a GPU mirror the records are the shape: clone and toMesh copy
// them, and the copies keep their kinds.
TEST_F(ClayTest, AnUncompiledClayClonesAndConvertsFromItsRecords)
{
    Mesh m;
    addCube(m);
    m.rebuild(tam::BoundsMode::BoxOnly);
    m.Offset = vec3(1, 2, 3);
    m.Scale = 2.0f;
    Clay clay(m);
    clay.readBack();
    std::unique_ptr<Clay> copy(clay.clone());
    EXPECT_EQ(copy->type(), tam::ElementType::etCLAY);
    EXPECT_EQ(copy->fileTag(), Clay::RecordTag);
    std::unique_ptr<Mesh> mesh(clay.toMesh());
    ASSERT_NE(mesh.get(), &clay);
    EXPECT_EQ(mesh->type(), tam::ElementType::etMESH);
    for (const Mesh* out : {static_cast<const Mesh*>(copy.get()), static_cast<const Mesh*>(mesh.get())}) {
        ASSERT_EQ(out->verts.size(), 8u);
        for (size_t i = 0; i < 8; ++i)
            EXPECT_EQ(out->verts[i].position, m.verts[i].position);
        EXPECT_EQ(out->Offset, m.Offset);
        EXPECT_EQ(out->Scale, m.Scale);
        EXPECT_MESH_VALID(*out);
    }
}

} // namespace
