/*
 * Turns a cursor position on the screen into a world point relative to a reference sample, under a
 * chosen projection. projectCursor picks the routine, which fills the output sample with a
 * position, its offset from the reference and a kind. Perspective planes are met by a sight ray in
 * camera space, while orthographic ones are solved for depth in screen space. The normal plane
 * keeps its axis in the view between calls, so successive cursor positions share one plane. Where
 * a routine returns early, the output keeps what the caller passed in.
 */
#include "Interaction/CursorProjections.h"

#include "OpenGL/ViewTransforms.h"
#include "math/Frames.h"

#include <cmath>

namespace tam {

namespace {

// A direction's screen depth beyond which its plane is seen edge-on.
constexpr float kEdgeOn = 0.95f;
// Below this the tangent plane is seen edge-on in an orthographic view.
constexpr float kTangentEdgeOn = 0.05f;
constexpr float kTinyDenominator = 1e-10f;

dvec3 wide(const vec3& v)
{
    return dvec3(v);
}

vec3 narrow(const dvec3& v)
{
    return vec3(float(v.x), float(v.y), float(v.z));
}

vec3 toView(const vec3& p)
{
    return narrow(WorldToView.transformPoint(wide(p)));
}

vec3 toWorld(const vec3& p)
{
    return narrow(ViewToWorld.transformPoint(wide(p)));
}

// Nearest integer, halves away from zero.
float roundHalfAway(float v)
{
    return std::round(v);
}

// The exact zero vector stands for "no axis stored yet".
bool isSet(const vec3& v)
{
    return !(v.x == 0.0f && v.y == 0.0f && v.z == 0.0f);
}

// The line of sight through the pixel in camera space, pointing back at the
// eye (which sits at the origin of a perspective view's space): a surface
// facing the viewer has a positive dot product with it.
vec3 sightRay(const CursorView& view, float x, float y)
{
    return vec3(0.5f * float(view.Frame.Width) - x, 0.5f * float(view.Frame.Height) - y, view.ImagePlaneDistance);
}

// Kind 1: the cursor at the reference's depth.
void sameDepth(CursorView& view, float x, float y, const PickSample& ref, PickSample& out)
{
    const vec3 s = worldToScreen(view.Frame, ref.Position);
    vec3 point(x, y, s.z);
    if (view.SnapGrid) {
        const float g = view.GridStep;
        // Snapping counts steps from the reference, not from the screen origin: with s.x = 100, g
        // = 20 and x = 133, 33 / 20 rounds to 2 and gives 140. The step must not be zero.
        point.x = s.x + roundHalfAway((x - s.x) / g) * g;
        point.y = s.y + roundHalfAway((y - s.y) / g) * g;
    }
    out.Position = screenToWorldLinear(view.Frame, point);
    out.Delta = out.Position - ref.Position;
    out.Rotation = frameFromVectorsX(wide(out.Delta), wide(out.Normal), false, false);
    out.Kind = PickSample::SameDepth;
}

// The normal plane's in-plane axis, in view space: the stored one, or a new
// one made from the candidate, stored with the plane's frame.
vec3 planeAxis(CursorView& view, const vec3& candidate, const vec3& worldAxis, const PickSample& ref)
{
    // A stored axis wins over the candidate, so the plane does not swing as the cursor moves. It
    // is kept in world space and brought into the current view on each call.
    if (isSet(view.PlaneAxis))
        return normalized(worldToViewDirection(view.PlaneAxis));
    const vec3 c = normalized(candidate);
    view.PlaneAxis = viewToWorldDirection(c);
    const vec3 Y = cross(worldAxis, view.PlaneAxis);
    view.PickFrame = mat34(Matrix3<double>(wide(view.PlaneAxis), wide(Y), wide(worldAxis)), wide(ref.Position));
    return c;
}

void normalPlaneOrthographic(CursorView& view, float x, float y, const PickSample& ref, PickSample& out)
{
    const vec3 a = view.StageAxis ? *view.StageAxis : ref.Normal;
    const vec3 d = worldToViewDirection(a);
    // For a unit axis this means within about 18 degrees of the line of sight, where the candidate
    // axis below shrinks towards zero length.
    if (std::abs(d.z) > kEdgeOn) {
        sameDepth(view, x, y, ref, out);
        return;
    }
    const vec3 s = worldToScreen(view.Frame, ref.Position);
    // The candidate is perpendicular to d and has no depth, which makes the new plane face the
    // viewer as far as an axis along d allows.
    const vec3 c = planeAxis(view, vec3(-d.y, d.x, 0), a, ref);
    const vec3 m = normalized(cross(d, c));
    // A stored axis can become edge-on after the view turns; the depth division below would then
    // blow up.
    if (std::abs(m.z) < kTinyDenominator)
        return;
    // Solves dot(m, point - s) = 0 for depth. With m = (0.6, 0, 0.8) and the cursor 40 to the
    // right of s, z is s.z - 30.
    vec3 point(x, y, s.z + (m.x * (s.x - x) + m.y * (s.y - y)) / m.z);
    if (view.SnapGrid) {
        const vec3 q = (point - s) / view.GridStep;
        // c and d are perpendicular, so the offset is rounded along each on its own and the
        // snapped point stays in the plane.
        const float k = roundHalfAway(dot(q, c)), l = roundHalfAway(dot(q, d));
        point = s + (k * c + l * d) * view.GridStep;
    }
    out.Position = screenToWorldLinear(view.Frame, point);
    out.Delta = out.Position - ref.Position;
    out.Rotation = frameFromVectorsX(wide(out.Delta), perpendicular(wide(out.Delta)), false, false);
    out.Kind = PickSample::NormalPlane;
}

void normalPlanePerspective(CursorView& view, float x, float y, const PickSample& ref, PickSample& out)
{
    const vec3 P = toView(ref.Position);
    const vec3 n = normalized(worldToViewDirection(ref.Normal));
    const vec3 r = sightRay(view, x, y);
    const vec3 c = planeAxis(view, cross(n, r), ref.Normal, ref);
    const vec3 m = cross(c, n);
    const float rm = dot(r, m);
    // A sight ray parallel to the plane never meets it.
    if (std::abs(rm) < kTinyDenominator)
        return;
    // The eye is the origin, so the hit is a multiple of r, scaled until its dot product with m
    // equals that of P.
    vec3 X = r * (dot(P, m) / rm);
    if (view.SnapGrid) {
        const vec3 q = (X - P) / view.GridStep;
        const float k = roundHalfAway(dot(q, c)), l = roundHalfAway(dot(q, n));
        X = P + (k * c + l * n) * view.GridStep;
    }
    out.Position = toWorld(X);
    out.Delta = out.Position - ref.Position;
    out.Kind = PickSample::NormalPlane;
}

void tangentPlane(CursorView& view, float x, float y, const PickSample& ref, PickSample& out)
{
    if (view.Frame.Projection == ProjectionKind::pkPerspective) {
        const vec3 P = toView(ref.Position);
        const vec3 n = normalized(worldToViewDirection(ref.Normal));
        const vec3 r = sightRay(view, x, y);
        const float rn = dot(r, n);
        // The test is signed: a plane that is edge-on or turned away from the viewer gives the
        // reference position, hence a zero offset.
        out.Position = rn < kTinyDenominator ? ref.Position : toWorld(r * (dot(P, n) / rn));
    } else if (view.Frame.Projection == ProjectionKind::pkOrthographic) {
        const vec3 d = worldToViewDirection(ref.Normal);
        // Dividing by a smaller d.z would let one pixel of cursor travel change the depth by about
        // 20 units or more.
        if (std::abs(d.z) < kTangentEdgeOn) {
            sameDepth(view, x, y, ref, out);
            return;
        }
        const vec3 s = worldToScreen(view.Frame, ref.Position);
        const float z = s.z + (d.x * (s.x - x) + d.y * (s.y - y)) / d.z;
        out.Position = screenToWorldLinear(view.Frame, vec3(x, y, z));
    } else {
        out.Position = ref.Position;
    }
    out.Delta = out.Position - ref.Position;
    out.Rotation = frameFromVectorsX(wide(out.Delta), wide(ref.Normal), false, false);
    out.Kind = PickSample::TangentPlane;
}

void alongNormal(CursorView& view, float x, float y, const PickSample& ref, PickSample& out)
{
    const vec3 s = worldToScreen(view.Frame, ref.Position);
    // Outside orthographic views the direction on screen depends on the position, so it is taken
    // from the projected ends of the normal.
    const vec3 d = view.Frame.Projection == ProjectionKind::pkOrthographic
                       ? worldToViewDirection(ref.Normal)
                       : normalized(worldToScreen(view.Frame, ref.Position + ref.Normal) - s);
    // Also keeps L, the on-screen length of the unit direction, above about 0.31 for the divisions
    // below.
    if (std::abs(d.z) > kEdgeOn)
        return;
    const float L = std::sqrt(d.x * d.x + d.y * d.y);
    const float ux = d.x / L, uy = d.y / L;
    const float mx = x - s.x, my = y - s.y;
    const float t = ux * mx + uy * my;
    // Within one pixel of travel along the normal the position and offset passed in stay, while
    // the twist below is still updated.
    if (std::abs(t) > 1.0f) {
        // Dividing by L makes the point keep pace with the cursor: for d = (0.6, 0, 0.8) and t =
        // 30, the factor is 50 and the point moves 30 across and 40 in depth.
        out.Position = screenToWorldLinear(view.Frame, s + d * (t / L));
        out.Delta = out.Position - ref.Position;
    }
    float vx = -uy, vy = ux;
    const float v2 = vx * vx + vy * vy;
    if (v2 > kSmallLengthSquared) {
        vx /= std::sqrt(v2);
        vy /= std::sqrt(v2);
    }
    // Cursor travel across the normal sets the twist, with its sign giving the side: 40 pixels
    // give 0.2.
    const double twist = double(vx * mx + vy * my) / 200.0;
    const dvec3 delta = wide(out.Delta);
    out.Rotation = rotationFromAngles(twist, 0, 0) * frameFromVectorsX(delta, perpendicular(delta), false, false);
    out.Kind = PickSample::AlongNormal;
}

} // namespace

void projectCursor(PickProjection projection, CursorView& view, float x, float y, const PickSample& reference,
                   PickSample& out)
{
    switch (projection) {
    case PickProjection::pjSameDepth:
        sameDepth(view, x, y, reference, out);
        break;
    case PickProjection::pjNormalPlane:
        if (view.Frame.Projection == ProjectionKind::pkPerspective)
            normalPlanePerspective(view, x, y, reference, out);
        else
            normalPlaneOrthographic(view, x, y, reference, out);
        break;
    case PickProjection::pjTangentPlane:
        tangentPlane(view, x, y, reference, out);
        break;
    case PickProjection::pjOnNormal:
        alongNormal(view, x, y, reference, out);
        break;
    default:
        break;
    }
}

} // namespace tam
