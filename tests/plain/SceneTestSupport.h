/*
 * Replaces a real element in scene tests with a fake that draws nothing and stores the calls made
 * on it, next to builders for tools and matrices and comparisons with a tolerance. A test wraps
 * the fake with fakeElement, hands it to newTool, drives the tool and reads the record back
 * through fakeOf. The fixture compares the static live counts before and after, so a test must
 * release its tools and elements before TearDown runs.
 */
#pragma once
// Helpers shared by the object tree and scene tests.
#include "Scene/Element.h"
#include "Scene/Tool.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tam::test {

// A small element that records what the tool asks of it.
struct FakeElement : Element {
    explicit FakeElement(ElementType kind_ = ElementType::etMESH) : kind(kind_) { }

    ElementType type() const override { return kind; }
    uint32_t fileTag() const override { return 0; }
    Shader* renderShader(const TRenderState& s) override
    {
        shaderState = s;
        return nullptr;
    }
    bool renderBegin(const TRenderState& s) override
    {
        ++begun;
        beginState = s;
        // Set beginResult to false beforehand to play an element that refuses to begin; begun goes
        // up either way.
        return beginResult;
    }
    void renderEnd(const TRenderState&) override { ++ended; }
    void render(const TRenderState& s, const mat34& world, int objectId, int drawNumber, int item, int elementId,
                const Material* material, float time) override
    {
        ++rendered;
        renderState = s;
        renderWorld = world;
        ids = {objectId, drawNumber, item, elementId};
        renderMaterial = material;
        renderTime = time;
    }
    bool animate(double time) override
    {
        animatedTo = time;
        return moves;
    }
    void sculpt(const StrokeList& strokes, const Shared<Element>& self, const StampImage*) override
    {
        // Adds up strokes, not calls: calls with 3 and then 2 strokes give 5.
        sculpted += int(strokes.size());
        sculptedSelf = self.get() == this;
    }
    void resolveLinks(const std::vector<Shared<Element>>&) override { ++resolved; }

    ElementType kind;
    bool beginResult = true;
    int begun = 0, ended = 0, rendered = 0, sculpted = 0, resolved = 0;
    bool sculptedSelf = false;
    double animatedTo = -1;
    bool moves = false; // what animate answers
    TRenderState shaderState, beginState, renderState;
    mat34 renderWorld;
    std::vector<int> ids;
    const Material* renderMaterial = nullptr;
    float renderTime = -1;
};

inline Shared<Element> fakeElement(ElementType kind = ElementType::etMESH)
{
    return Shared<Element>(new FakeElement(kind));
}

inline FakeElement* fakeOf(const Tool* t)
{
    // The cast is unchecked, so the tool must hold a FakeElement; a null pointer stays null.
    return static_cast<FakeElement*>(t->ElementRef.get());
}

inline Tool* newTool(const Shared<Element>& e = Shared<Element>(), const mat34& frame = mat34(),
                     const mat34& offset = mat34())
{
    return new Tool(e, frame, offset, Material());
}

// Every test leaves the live tool and element counts where it found them:
// nothing leaks and nothing is deleted twice.
class LiveCountTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The counts are static, so the test compares with this baseline rather than with zero. A
        // derived fixture with its own SetUp must call this one.
        tools = Tool::COUNT;
        elements = Element::COUNT;
    }
    void TearDown() override
    {
        EXPECT_EQ(Tool::COUNT, tools);
        EXPECT_EQ(Element::COUNT, elements);
    }
    int tools = 0;
    int elements = 0;
};

inline mat34 translation(double x, double y, double z)
{
    return mat34::translation(dvec3(x, y, z));
}

inline mat34 scaling(double s)
{
    return mat34(Matrix3<double>(dvec3(s, 0, 0), dvec3(0, s, 0), dvec3(0, 0, s)));
}

// Counter-clockwise turn about Z seen from +Z (row vectors).
inline mat34 turnZ(double degrees, const dvec3& origin = dvec3())
{
    const double a = degrees * 3.14159265358979323846 / 180.0;
    // At 90 degrees the first row is about (0, 1, 0), so X turns to Y; the cosine comes out near
    // 6e-17, not 0, hence the tolerance in near.
    return mat34(
        Matrix3<double>(dvec3(std::cos(a), std::sin(a), 0), dvec3(-std::sin(a), std::cos(a), 0), dvec3(0, 0, 1)),
        origin);
}

inline ::testing::AssertionResult near(const mat34& a, const mat34& b, double tolerance = 1e-9)
{
    // Negating <= makes a NaN fail, which a plain > would let through. The tolerance is absolute,
    // whatever the size of the values.
    for (int i = 0; i < 12; ++i)
        if (!(std::abs(a[i] - b[i]) <= tolerance))
            return ::testing::AssertionFailure() << "value " << i << ": " << a[i] << " vs " << b[i];
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult near(const dvec3& a, const dvec3& b, double tolerance = 1e-9)
{
    for (int i = 0; i < 3; ++i)
        if (!(std::abs(a[i] - b[i]) <= tolerance))
            return ::testing::AssertionFailure()
                   << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y << ", " << b.z << ")";
    return ::testing::AssertionSuccess();
}

// The whole ring of t, starting at t.
inline std::vector<Tool*> ringOf(Tool* t)
{
    std::vector<Tool*> out;
    Tool* p = t;
    // Testing after the push lets a tool linked to itself give one entry. Next must lead back to
    // t, or the loop does not end properly.
    do {
        out.push_back(p);
        p = p->Next;
    } while (p != t);
    return out;
}

} // namespace tam::test
