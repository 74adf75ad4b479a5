#include "Interaction/PoseSolver.h"

#include "Scene/Tool.h"
#include "math/Frames.h"
#include "math/Rotation.h"

namespace tam {

namespace {

// The shortest segment that still turns its tool.
constexpr double kShortestSegment = 1e-5;

vec3 normalizedDirection(const vec3& d)
{
    return d.lengthSquared() > kSmallLengthSquared ? d / d.length() : d;
}

vec3 toFloat(const dvec3& v)
{
    return vec3(float(v.x), float(v.y), float(v.z));
}

struct Chain {
    std::vector<mat34> offsets;  // M: each tool's Offset at the start
    std::vector<vec3> joints;    // P: pivots, then the end
    std::vector<vec3> reference; // Q: the pivots before any change
    std::vector<float> lengths;  // L
};

Chain buildChain(const std::vector<Tool*>& tools, const std::vector<mat34>& parentWorld, const vec3& end)
{
    const size_t n = tools.size();
    Chain c;
    for (size_t i = 0; i < n; ++i) {
        c.offsets.push_back(tools[i]->Offset);
        c.joints.push_back(toFloat(parentWorld[i].transformPoint(c.offsets[i].origin())));
    }
    c.joints.push_back(end);
    c.reference = c.joints;
    for (size_t i = 0; i < n; ++i)
        c.lengths.push_back((c.joints[i + 1] - c.joints[i]).length());
    return c;
}

// The base never moves here.
void reachBackward(Chain& c)
{
    for (size_t i = c.lengths.size() - 1; i >= 1; --i) {
        const vec3 d = normalizedDirection(c.joints[i] - c.joints[i + 1]);
        c.joints[i] = c.joints[i + 1] + c.lengths[i] * d;
    }
}

dvec3 unitIfLong(dvec3 v)
{
    return v.lengthSquared() > double(kSmallLengthSquared) ? v / v.length() : v;
}

// Turns tool i from the old direction of the next joint to the new one;
// false when its pivot space cannot be inverted or the turn is not finite.
bool turnTool(Tool& tool, const mat34& pivotToWorld, const vec3& from, const vec3& to)
{
    mat34 worldToPivot;
    if (!invertTransform(pivotToWorld, worldToPivot))
        return false;
    dvec3 a = unitIfLong(worldToPivot.transformPoint(dvec3(from)));
    dvec3 b = unitIfLong(worldToPivot.transformPoint(dvec3(to)));
    const Matrix3<double> r = rotationBetween(a, b);
    if (!isFiniteFrame(r))
        return false;
    mat34 reported;
    tool.rotateFrameConstrained(reported, mat34(r), false);
    return true;
}

void propagate(const std::vector<Tool*>& tools, std::vector<mat34>& parentWorld, size_t i)
{
    mat34 g = composeTransforms(tools[i]->matrix(), parentWorld[i]);
    for (size_t m = i + 1; m < tools.size(); ++m) {
        parentWorld[m] = g;
        g = composeTransforms(tools[m]->matrix(), g);
    }
}

// The reference positions after i follow the turn that carried the old
// segment i onto the new one, about the old joint i.
void turnReference(Chain& c, size_t i)
{
    dvec3 from = dvec3(c.reference[i + 1] - c.reference[i]);
    dvec3 to = dvec3(c.joints[i + 1] - c.joints[i]);
    const Matrix3<double> r = rotationBetween(from, to);
    if (!isFiniteFrame(r))
        return;
    const dvec3 pivot(c.reference[i]);
    const mat34 z =
        composeTransforms(composeTransforms(mat34::translation(-pivot), mat34(r)), mat34::translation(pivot));
    for (size_t m = i + 1; m < c.reference.size(); ++m)
        c.reference[m] = toFloat(z.transformPoint(dvec3(c.reference[m])));
}

} // namespace

void solveChainPose(const std::vector<Tool*>& tools, std::vector<mat34>& parentWorld, const vec3& end,
                    const vec3& target)
{
    const size_t n = tools.size();
    if (n == 0 || parentWorld.size() < n)
        return;
    Chain c = buildChain(tools, parentWorld, end);
    c.joints[n] = target;
    if (n > 1)
        reachBackward(c);

    for (size_t i = 0; i < n; ++i) {
        const vec3 d = normalizedDirection(c.joints[i + 1] - c.joints[i]);
        c.joints[i + 1] = c.joints[i] + c.lengths[i] * d;
        const mat34 pivotToWorld = composeTransforms(c.offsets[i], parentWorld[i]);
        if (double(c.lengths[i]) < kShortestSegment)
            continue;
        if (!turnTool(*tools[i], pivotToWorld, c.reference[i + 1], c.joints[i + 1]))
            continue;
        propagate(tools, parentWorld, i);
        if (i + 1 < n) {
            c.joints[i + 1] = toFloat(parentWorld[i + 1].transformPoint(c.offsets[i + 1].origin()));
            turnReference(c, i);
        }
    }
}

} // namespace tam
