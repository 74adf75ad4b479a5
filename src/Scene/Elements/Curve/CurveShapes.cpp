/*
 * Computes point lists for simple shapes and wraps each in a new Curve, along with a closed or
 * open flag and a bounds mode. Every shape but the helix lies in the plane z = 0; the helix winds
 * around the x axis. Sharpness and Scale are set on the finished curve, because the constructor
 * calls take neither.
 */
#include "Scene/Elements/Curve/CurveShapes.h"

#include "Scene/Elements/Curve/Curve.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tam {

namespace {

// Angle steps are formed in double and rounded to a float, then multiplied
// by the index as floats: the shapes come out bit for bit the same as the
// ones stored in existing files.
constexpr double kPiDouble = 3.141592653589793;

} // namespace

Curve* createPolygonCurve(int n, bool sharp)
{
    const float step = float(2.0 * kPiDouble / double(n));
    std::vector<vec3> points;
    // Stops short of i = n, which would repeat the first point: the closed flag joins the ends.
    // With n = 4 the points are about (0,1), (1,0), (0,-1) and (-1,0).
    for (int i = 0; i < n; ++i) {
        const float t = step * float(i);
        points.emplace_back(std::sin(t), std::cos(t), 0.0f);
    }
    Curve* c = new Curve(points, true, BoundsMode::BoxOnly);
    c->Scale = 2.0f;
    if (sharp)
        c->setSharp(true);
    return c;
}

Curve* createHelixCurve(int steps, int turns)
{
    const float inverse = 1.0f / float(steps);
    const float step = float(double(turns) * 2.0 * kPiDouble * double(inverse));
    std::vector<vec3> points;
    // Includes i = steps, so the open curve has steps + 1 points and x runs from 0 to 2.
    for (int i = 0; i <= steps; ++i) {
        const float t = step * float(i);
        points.emplace_back(inverse * 2.0f * float(i), std::cos(t), std::sin(t));
    }
    return new Curve(points, false, BoundsMode::BoxCentre);
}

Curve* createChainlinkCurve(int count, bool sharpEnds)
{
    const int m = std::max(count / 2, 1);
    // Two arcs of m + 1 points plus four inset points. For count = 8, m = 4 and n = 14: the right
    // arc takes 1 to 5, the left 12 down to 8, the insets 0, 13, 6 and 7.
    const int n = 2 * m + 6;
    const float step = float(kPiDouble / double(m));
    std::vector<vec3> p(static_cast<std::size_t>(n));
    const auto at = [&p](int i) -> vec3& { return p[std::size_t(i)]; };
    for (int c = 0; c <= m; ++c) {
        const float a = step * float(c);
        at(1 + c) = vec3(1.0f + std::sin(a), std::cos(a), 0.0f);
        at(n - 2 - c) = vec3(-(1.0f + std::sin(a)), std::cos(a), 0.0f);
    }
    const vec3 inward(-0.1f, 0.0f, 0.0f);
    p[0] = p[1] + inward;
    at(n - 1) = vec3(-p[0].x, p[0].y, p[0].z);
    at(m + 2) = at(m + 1) + inward;
    at(m + 3) = vec3(-at(m + 2).x, at(m + 2).y, at(m + 2).z);
    Curve* curve = new Curve(p, true, BoundsMode::BoxCentre);
    if (sharpEnds)
        for (int i : {0, n - 1, m + 2, m + 3})
            curve->Points[std::size_t(i)].Flags |= cpSharp;
    return curve;
}

Curve* createRectangleCurve(float w, float h)
{
    Curve* c = new Curve({vec3(0, 0, 0), vec3(0, h, 0), vec3(w, h, 0), vec3(w, 0, 0)}, true, BoundsMode::Centroid);
    c->setSharp(true);
    c->Scale = std::max(w, h);
    return c;
}

Curve* createSegmentCurve()
{
    return new Curve({vec3(0, 0, 0), vec3(1, 0, 0)}, false, BoundsMode::Centroid);
}

} // namespace tam
