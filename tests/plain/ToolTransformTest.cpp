#include "SceneTestSupport.h"

#include "Scene/Tool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using namespace tam;
using namespace tam::test;

using ToolTransformTest = LiveCountTest;

bool finite(const mat34& m)
{
    for (double v : m.m)
        if (!std::isfinite(v))
            return false;
    return true;
}

// A tool under the root, with a child, off the identity.
struct Placed {
    Root root;
    Tool* tool = root.addChild(newTool(fakeElement(), composeTransforms(turnZ(20), translation(1, 0, 0)),
                                       composeTransforms(scaling(2), translation(0, 3, 0))));
    Tool* child = tool->addChild(newTool(Shared<Element>(), turnZ(-45), translation(0, 1, 2)));
    mat34 childWorld() const { return composeTransforms(child->matrix(), tool->matrix()); }
};

TEST_F(ToolTransformTest, SingleToolTransforms)
{
    const mat34 m = composeTransforms(turnZ(35), translation(2, -1, 0.5));
    {
        // transform: m acts in the tool's own coordinates; children stay put.
        Placed p;
        const mat34 before = p.tool->matrix(), world = p.childWorld();
        p.tool->transform(m, false);
        EXPECT_TRUE(near(p.tool->matrix(), composeTransforms(m, before)));
        EXPECT_TRUE(near(p.childWorld(), world));
    }
    {
        // transformFrame and transformOffset give the same product, stored
        // in different fields; the children move along.
        Placed p, q;
        const mat34 frame = p.tool->Frame, offset = p.tool->Offset, childLocal = p.child->matrix();
        p.tool->transformFrame(m, false);
        q.tool->transformOffset(m, false);
        const mat34 expected = composeTransforms(composeTransforms(frame, m), offset);
        EXPECT_TRUE(near(p.tool->matrix(), expected));
        EXPECT_TRUE(near(q.tool->matrix(), expected));
        EXPECT_EQ(p.tool->Offset, offset);
        EXPECT_EQ(q.tool->Frame, frame);
        EXPECT_TRUE(near(p.childWorld(), composeTransforms(childLocal, expected)));
        p.tool->multiplyFrame(inverseTransform(m), false);
        EXPECT_TRUE(near(p.tool->Frame, frame));
    }
    {
        // movePivot changes the split, not the product.
        Placed p;
        const mat34 before = p.tool->matrix(), frame = p.tool->Frame, offset = p.tool->Offset;
        p.tool->movePivot(m, false);
        EXPECT_TRUE(near(p.tool->matrix(), before));
        EXPECT_FALSE(near(p.tool->Frame, frame));
        EXPECT_FALSE(near(p.tool->Offset, offset));
    }
}

// A collapsed transform has no inverse: the tool is left as it was instead
// of being filled with infinities.
TEST_F(ToolTransformTest, SingularTransformsLeaveTheToolUnchanged)
{
    Placed p;
    const mat34 frame = p.tool->Frame, offset = p.tool->Offset, childOffset = p.child->Offset;
    for (const mat34& m : {scaling(0), mat34(Matrix3<double>(dvec3(1, 0, 0), dvec3(2, 0, 0), dvec3(0, 0, 1)))}) {
        p.tool->transform(m, false);
        p.tool->movePivot(m, true);
        EXPECT_EQ(p.tool->Frame, frame);
        EXPECT_EQ(p.tool->Offset, offset);
        EXPECT_EQ(p.child->Offset, childOffset);
    }
}

// A tool, a linked copy twice its size, a linked copy with a translation
// constraint and a linked copy outside the scene.
struct Linked {
    Root root;
    Tool* tool = root.addChild(newTool(fakeElement()));
    Tool* big = root.addChild(tool->instantiate(true, scaling(2), mat34()));
    Tool* constrained = root.addChild(tool->instantiate(true, mat34(), mat34()));
    std::unique_ptr<Tool> outside{tool->instantiate(false, mat34(), mat34())};
    Linked() { constrained->TranslationConstraint = vec3(0, 1, 0); }
};

TEST_F(ToolTransformTest, ConstrainedMoves)
{
    struct Case {
        vec3 constraint;
        dvec3 move, expected;
    };
    const Case cases[] = {
        {vec3(0, 0, 0), dvec3(3, 4, 5), dvec3(3, 4, 5)},
        {vec3(1, 0, 0), dvec3(3, 4, 5), dvec3(3, 0, 0)},
        {vec3(0, 0, 1), dvec3(3, 4, 5), dvec3(0, 0, 5)},
    };
    for (const Case& c : cases) {
        for (bool frame : {false, true}) {
            std::unique_ptr<Tool> t(newTool());
            t->TranslationConstraint = c.constraint;
            const mat34 m = translation(c.move.x, c.move.y, c.move.z);
            if (frame)
                t->moveFrameConstrained(m, false);
            else
                t->moveConstrained(m, false);
            EXPECT_TRUE(near(t->matrix().origin(), c.expected, 1e-6)) << frame;
        }
    }

    // Linked copies: the free copy follows scaled by its size, the
    // constrained one and the one outside the scene stay; a tool outside the
    // scene still moves itself.
    Linked l;
    // The copy twice the size is moved by twice the translation, through
    // transform like the tool itself (in its own coordinates).
    l.tool->moveConstrained(translation(1, 2, 0), true);
    EXPECT_TRUE(near(l.tool->matrix().origin(), dvec3(1, 2, 0), 1e-6));
    const mat34 bigMoved = composeTransforms(translation(2, 4, 0), scaling(2));
    EXPECT_TRUE(near(l.big->matrix(), bigMoved, 1e-6));
    EXPECT_EQ(l.constrained->matrix().origin(), dvec3());
    EXPECT_EQ(l.outside->matrix().origin(), dvec3());

    // A constrained tool moves its constrained copies along their own axes.
    l.tool->TranslationConstraint = vec3(1, 0, 0);
    l.tool->moveConstrained(translation(2, 9, 9), true);
    EXPECT_TRUE(near(l.constrained->matrix().origin(), dvec3(0, 2, 0), 1e-6));
    EXPECT_TRUE(near(l.big->matrix(), bigMoved, 1e-6));

    l.outside->moveConstrained(translation(0, 0, 1), true);
    EXPECT_TRUE(near(l.outside->matrix().origin(), dvec3(0, 0, 1), 1e-6));
}

// A tool whose frame has collapsed to zero size still moves its linked
// copies by finite amounts.
TEST_F(ToolTransformTest, ZeroSizeFrameKeepsLinkedMovesFinite)
{
    Linked l;
    l.tool->Frame = scaling(0);
    l.tool->moveConstrained(translation(1, 0, 0), true);
    EXPECT_TRUE(near(l.big->matrix(), composeTransforms(translation(2, 0, 0), scaling(2)), 1e-6));
    l.tool->moveFrameConstrained(translation(1, 0, 0), true);
    for (Tool* t : {l.tool, l.big, l.constrained}) {
        EXPECT_TRUE(finite(t->Frame));
        EXPECT_TRUE(finite(t->Offset));
    }
    EXPECT_TRUE(near(l.big->matrix().origin(), dvec3(6, 0, 0), 1e-6));

    // The element placement of a zero-size element stays finite too.
    l.tool->Frame = mat34();
    l.tool->ElementRef->Scale = 0;
    EXPECT_TRUE(finite(l.tool->elementWorldTransform()));
}

TEST_F(ToolTransformTest, ConstrainedRotations)
{
    // About the constraint axis: the rotation is applied and reported with a
    // zero origin; a pure translation turns nothing.
    std::unique_ptr<Tool> t(newTool());
    t->RotationConstraint = vec3(0, 0, 1);
    t->TranslationConstraint = vec3(1, 0, 0);
    mat34 out = translation(9, 9, 9);
    t->rotateConstrained(out, turnZ(30, dvec3(5, 5, 5)), false);
    EXPECT_TRUE(near(out, turnZ(30)));
    EXPECT_TRUE(near(t->matrix(), turnZ(30)));
    EXPECT_TRUE(near(dvec3(t->TranslationConstraint), dvec3(std::cos(kPi / 6), std::sin(kPi / 6), 0), 1e-6));
    t->rotateConstrained(out, translation(1, 2, 3), false);
    EXPECT_TRUE(near(out, mat34()));
    EXPECT_TRUE(near(t->matrix(), turnZ(30)));

    // A turn about another axis only keeps its part about the constraint.
    std::unique_ptr<Tool> u(newTool());
    u->RotationConstraint = vec3(0, 0, 2);
    const mat34 tilted =
        composeTransforms(turnZ(40), mat34(Matrix3<double>(dvec3(1, 0, 0), dvec3(0, 0.6, 0.8), dvec3(0, -0.8, 0.6))));
    u->rotateFrameConstrained(out, tilted, false);
    EXPECT_EQ(out.zAxis(), dvec3(0, 0, 1));

    // Free: rotateConstrained leaves out alone; the frame variant reports m
    // and maps the translation constraint as a point.
    std::unique_ptr<Tool> f(newTool());
    f->TranslationConstraint = vec3(1, 0, 0);
    out = translation(7, 7, 7);
    const mat34 m = turnZ(90, dvec3(0, 0, 1));
    f->rotateConstrained(out, m, false);
    EXPECT_EQ(out, translation(7, 7, 7));
    EXPECT_EQ(f->TranslationConstraint, vec3(1, 0, 0));
    EXPECT_EQ(f->rotateFrameConstrained(out, m, false), m);
    EXPECT_TRUE(near(dvec3(f->TranslationConstraint), dvec3(0, 1, 1), 1e-6));
}

TEST_F(ToolTransformTest, LinkedRotationsFollowTheMultiplicity)
{
    Root root;
    Tool* t = root.addChild(newTool(fakeElement()));
    Tool* half = root.addChild(t->instantiate(true, mat34(), mat34()));
    Tool* free = root.addChild(t->instantiate(true, mat34(), mat34()));
    std::unique_ptr<Tool> outside(t->instantiate(false, mat34(), mat34()));
    t->RotationConstraint = half->RotationConstraint = outside->RotationConstraint = vec3(0, 0, 1);
    free->RotationConstraint = vec3(0, 0, 0);
    t->RotationMultiplicity = 2;
    half->RotationMultiplicity = 1;

    mat34 out;
    t->rotateConstrained(out, turnZ(60), true);
    EXPECT_TRUE(near(t->matrix(), turnZ(60)));
    EXPECT_TRUE(near(half->matrix(), turnZ(30)));
    EXPECT_EQ(free->matrix(), mat34());
    EXPECT_EQ(outside->matrix(), mat34());

    // A free tool turns its free copies by the same transform.
    free->rotateFrameConstrained(out, turnZ(10), true);
    EXPECT_TRUE(near(free->matrix(), turnZ(10)));
    EXPECT_TRUE(near(t->matrix(), turnZ(60)));

    // A multiplicity of zero gives no ratio: the copies stay, nothing turns
    // into infinities.
    t->RotationMultiplicity = 0;
    t->rotateConstrained(out, turnZ(20), true);
    EXPECT_TRUE(near(half->matrix(), turnZ(30)));
    EXPECT_TRUE(finite(half->Frame));
}

TEST_F(ToolTransformTest, RingVariantsReachInSceneCopiesOnly)
{
    // Each in-scene copy receives the single-tool operation: compare with a
    // lone tool of the same size.
    Linked l;
    std::unique_ptr<Tool> reference(newTool(Shared<Element>(), scaling(2)));
    const mat34 m = composeTransforms(turnZ(15), translation(0, 0, 2));
    for (bool all : {true, false}) {
        Tool* t = all ? l.tool : reference.get();
        t->transform(m, all);
        t->transformFrame(m, all);
        t->multiplyFrame(m, all);
        t->transformOffset(m, all);
        t->movePivot(m, all);
    }
    EXPECT_TRUE(near(l.big->Frame, reference->Frame, 1e-9));
    EXPECT_TRUE(near(l.big->Offset, reference->Offset, 1e-9));
    EXPECT_FALSE(near(l.tool->matrix(), mat34()));
    EXPECT_TRUE(near(l.constrained->matrix(), l.tool->matrix()));
    EXPECT_EQ(l.outside->matrix(), mat34());

    // A tool outside the scene is skipped by its own ring variant.
    const mat34 frame = l.tool->Frame;
    l.outside->transformFrame(m, true);
    EXPECT_EQ(l.outside->matrix(), mat34());
    EXPECT_TRUE(near(l.tool->Frame, composeTransforms(frame, m)));
}

TEST_F(ToolTransformTest, TransformConstrainedAppliesBothConstraints)
{
    Root root;
    Tool* t = root.addChild(newTool(fakeElement(), translation(1, 0, 0)));
    Tool* copy = root.addChild(t->instantiate(true, mat34(), mat34()));
    t->RotationConstraint = vec3(0, 0, 1);
    t->TranslationConstraint = vec3(0, 1, 0);
    const mat34 pre = translation(0, 0, 1), post = scaling(2);
    t->transformConstrained(turnZ(90, dvec3(5, 7, 9)), pre, post, false);
    EXPECT_TRUE(near(t->Frame, turnZ(90, dvec3(0, 1 + 7, 0))));
    EXPECT_TRUE(near(t->Offset, composeTransforms(pre, post)));
    EXPECT_EQ(copy->Frame, mat34());

    // The copy has neither constraint: its frame keeps orientation and place.
    t->transformConstrained(turnZ(90), mat34(), mat34(), true);
    EXPECT_EQ(copy->Frame, mat34());
    EXPECT_TRUE(near(t->Frame, turnZ(180, dvec3(-8, 0, 0))));
}

TEST_F(ToolTransformTest, ElementWorldTransformPlacesElementCoordinates)
{
    Root root;
    Tool* t = root.addChild(newTool(fakeElement(), translation(0, 0, 1)));
    t->ElementRef->Scale = 2;
    t->ElementRef->Offset = vec3(2, 0, 0);
    const dvec3 p = transformPoint(dvec3(4, 2, 0), t->elementWorldTransform());
    EXPECT_TRUE(near(p, dvec3(1, 1, 1)));
    Tool* group = root.addChild(newTool(Shared<Element>(), translation(3, 0, 0)));
    EXPECT_EQ(group->elementWorldTransform(), group->matrix());
}

} // namespace
