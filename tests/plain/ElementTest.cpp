/*
 * Checks the state that scene elements carry on their own: ids and live count, the placement made
 * of Offset and Scale, stamps that follow source elements, the begin and end steps of drawing, and
 * the buffers that copies share. Small concrete elements supply what the base classes leave open,
 * and tests steer them through a bind result and a list of sources. Around each test the fixture
 * compares Element::COUNT, so every element a test makes must be gone when its body ends.
 */
#include "Scene/Element.h"
#include "Scene/VertexBuffer.h"

#include <gtest/gtest.h>

namespace {

using tam::Element;

// A concrete element whose sources and bindings a test can set.
struct FakeElement : tam::ElementVBO {
    FakeElement() : tam::ElementVBO(tam::AttributeLayout::None) { }
    FakeElement(const FakeElement&) = default;
    tam::ElementType type() const override { return tam::ElementType::etMESH; }
    uint32_t fileTag() const override { return 0; }
    tam::Shader* renderShader(const tam::TRenderState&) override { return nullptr; }
    bool bindBuffers(const tam::TRenderState&) override { return bindResult; }
    // Lists the element itself first, then its sources. This list is how refresh() learns of the
    // sources a test has set.
    void collectElements(std::vector<Element*>& out) override
    {
        out.push_back(this);
        out.insert(out.end(), sources.begin(), sources.end());
    }
    bool bindResult = true;
    // Not owned: a source must outlive the calls that walk this list, and a copied element points
    // at the same sources.
    std::vector<Element*> sources;
};

struct FakeMesh : tam::MeshVBO {
    FakeMesh() : tam::MeshVBO(tam::AttributeLayout::None) { }
    tam::ElementType type() const override { return tam::ElementType::etMESH; }
    uint32_t fileTag() const override { return 0; }
};
struct FakeCurve : tam::CurveVBO {
    FakeCurve() : tam::CurveVBO(tam::AttributeLayout::None) { }
    tam::ElementType type() const override { return tam::ElementType::etCURVE; }
    uint32_t fileTag() const override { return 0; }
};

// Every test leaves the live count where it found it.
class ElementTest : public ::testing::Test {
protected:
    void SetUp() override { count = Element::COUNT; }
    // Runs after the locals of the test body are destroyed, so a missed decrement in any
    // constructor and destructor pair shows up here.
    void TearDown() override { EXPECT_EQ(Element::COUNT, count); }
    int count = 0;
};

TEST_F(ElementTest, IdsAreConsecutiveAndCopiesKeepStateButNotId)
{
    FakeElement a, b;
    EXPECT_EQ(b.Id, a.Id + 1);
    a.Stamp = 7;
    a.Offset = tam::vec3(1, 2, 3);
    a.Scale = 4;
    a.BoxMin[0] = -1;
    FakeElement c(a);
    // The copy takes the next id like any new element: with a at n and b at n + 1, c gets n + 2
    // although it was copied from a.
    EXPECT_EQ(c.Id, b.Id + 1);
    EXPECT_EQ(c.Stamp, 7);
    EXPECT_EQ(c.Offset, a.Offset);
    EXPECT_EQ(c.Scale, 4);
    EXPECT_EQ(c.BoxMin[0], -1);
    EXPECT_EQ(Element::COUNT, count + 3);
}

TEST_F(ElementTest, PlacementConversions)
{
    FakeElement e;
    e.Scale = 2;
    e.Offset = tam::vec3(1, 0, 0);
    // A point is scaled first and then moved: (1, 1, 1) * 2 + (1, 0, 0) = (3, 2, 2).
    EXPECT_EQ(e.toElement(tam::vec3(1, 1, 1)), tam::vec3(3, 2, 2));
    EXPECT_EQ(e.fromElement(e.toElement(tam::vec3(0.25f, -3, 5))), tam::vec3(0.25f, -3, 5));
    // Lengths take the scale but not the offset: 3 * 2 = 6, and back 3 / 2 = 1.5.
    EXPECT_EQ(e.toElementLength(3), 6);
    EXPECT_EQ(e.fromElementLength(3), 1.5f);
    const tam::mat34 to = e.toElementMatrix(), from = e.fromElementMatrix(1);
    const tam::dvec3 p(0.5, 2, -1);
    const tam::dvec3 back = tam::transformPoint(tam::transformPoint(p, to), from);
    EXPECT_NEAR(back.x, p.x, 1e-6);
    EXPECT_NEAR(back.y, p.y, 1e-6);
    EXPECT_NEAR(back.z, p.z, 1e-6);
    tam::vec3 picked;
    EXPECT_EQ(e.frameAt(picked, 0, 0).axis(1), tam::dvec3(0, 0.5, 0));

    // Zero-size geometry: divisions by the scale stay finite.
    e.Scale = 0;
    const tam::vec3 q = e.fromElement(tam::vec3(2, 2, 2));
    EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(e.fromElementLength(1)));
    EXPECT_TRUE(std::isfinite(e.fromElementMatrix(1).m[0]));
}

TEST_F(ElementTest, RefreshFollowsTheNewestSource)
{
    FakeElement e, source;
    e.Stamp = 5;
    source.Stamp = 3;
    // The clock is shared by all elements, so it is put back at the end of the test.
    const int64_t clock = Element::CLOCK;
    Element::CLOCK = 10;
    EXPECT_EQ(e.refresh(), 5) << "no sources: its own stamp, nothing touched";
    e.sources = {&source};
    EXPECT_EQ(e.refresh(), 5) << "older source: unchanged";
    source.Stamp = 8;
    // The source's stamp 8 is newer than 5, so the element takes the clock's 10, not the source's
    // 8.
    EXPECT_EQ(e.refresh(), 10) << "newer source: touched now";
    EXPECT_EQ(e.Stamp, 10);
    Element::CLOCK = clock;
}

TEST_F(ElementTest, InstancesAndTheDrawingProtocol)
{
    FakeElement e;
    const auto inst = e.instances(false);
    ASSERT_EQ(inst.size(), 1u);
    EXPECT_EQ(inst[0].element, &e);
    EXPECT_EQ(inst[0].transform, tam::mat34::identity());

    e.bindResult = false;
    EXPECT_FALSE(e.renderBegin(tam::TRenderState(6)));
    e.renderEnd(tam::TRenderState(6)); // nothing bound, nothing to undo
    EXPECT_FALSE(e.BuffersBound);
    e.bindResult = true;
    EXPECT_TRUE(e.renderBegin(tam::TRenderState(6)));
    e.renderEnd(tam::TRenderState(6));
}

TEST_F(ElementTest, BufferCountsAndSharingBetweenCopies)
{
    FakeMesh mesh;
    FakeCurve curve;
    EXPECT_EQ(mesh.Buffers.size(), 9u);
    EXPECT_EQ(curve.Buffers.size(), 1u);
    EXPECT_TRUE(mesh.buffersDirty()) << "new buffers start dirty";
    mesh.setBuffersDirty(false);
    EXPECT_FALSE(mesh.buffersDirty());

    FakeElement a;
    FakeElement b(a);
    EXPECT_EQ(a.positionBuffer(), b.positionBuffer()) << "copies draw from the same buffers";
    b.resetBuffers();
    EXPECT_NE(a.positionBuffer(), b.positionBuffer());
    // Once b has let go of the shared buffers, a is their only holder.
    EXPECT_EQ(a.Buffers[0].useCount(), 1);
}

} // namespace
