/*
 * Turns recorded brush samples into one polyline with a radius and a sharp flag per point. Samples
 * pass through the inverse of a transform in brushPoints; buildPath drops the non-finite ones,
 * treats a single point and a closed pair apart, and hands the rest to PathBuilder. The builder
 * first records circle pieces and tangents, then emits points from them, so the two passes cannot
 * be swapped. Fits are computed in double and returned in float, with radius 0 standing for a
 * straight run.
 */
#include "Interaction/StrokePath.h"

#include "input/Gesture.h"
#include "math/Frames.h"

#include <cmath>
#include <string>

namespace tam {

namespace {

// Below this sine between two directions they count as parallel: a circle
// through such points would have a radius of more than a million chords,
// which the float path cannot carry without losing the points themselves.
constexpr double kStraightSine = 1e-6;

dvec3 wide(const vec3& v)
{
    return dvec3(v);
}

vec3 narrow(const dvec3& v)
{
    return vec3(v);
}

// Gives n + 1 evenly spaced points. The last one is q itself, not an interpolated value, so
// rounding leaves no gap at the end.
std::vector<vec3> straightRun(const vec3& p, const vec3& q, int n)
{
    std::vector<vec3> out;
    out.reserve(std::size_t(n) + 1);
    const dvec3 a = wide(p), b = wide(q);
    for (int k = 0; k <= n; ++k) {
        const double s = n > 0 ? double(k) / n : 0.0;
        out.push_back(k == n ? q : narrow(a + (b - a) * s));
    }
    return out;
}

} // namespace

std::vector<vec3> arcPoints(const vec3& p, const vec3& t, const vec3& q, const vec3& c, float r, int n)
{
    if (n < 1)
        n = 1;
    // Written as !(r > 0) so that a NaN radius also takes the straight run. Radius 0 is how the
    // fits mark a straight piece.
    if (!(r > 0.0f) || !std::isfinite(r) || !isFinite(c) || !isFinite(t))
        return straightRun(p, q, n);
    const dvec3 u = normalized(wide(p) - wide(c));
    const dvec3 w = normalized(wide(q) - wide(c));
    const dvec3 v = normalized(wide(t));
    // The angle of q is measured from p in the direction of travel. A negative result means that q
    // lies more than half a turn ahead, so a full turn is added: -90 degrees becomes 270, the long
    // way round that the tangent asks for.
    double a = std::atan2(dot(v, w), dot(u, w));
    if (a < 0)
        a += 2.0 * kPi;
    std::vector<vec3> out;
    out.reserve(std::size_t(n) + 1);
    for (int k = 0; k <= n; ++k) {
        const double angle = double(k) * a / n;
        // Both ends are computed from the circle too, so they match p and q only up to rounding.
        out.push_back(narrow(wide(c) + double(r) * (u * std::cos(angle) + v * std::sin(angle))));
    }
    return out;
}

CircleFit circleThroughPoints(const vec3& a, const vec3& b, const vec3& c)
{
    const dvec3 A = wide(a), B = wide(b), C = wide(c);
    const dvec3 u = B - A, v = C - A;
    const dvec3 w = cross(u, v);
    const double w2 = w.lengthSquared();
    CircleFit fit;
    // The length of w is |u| |v| times the sine at a, so the squared comparison needs neither a
    // root nor a division. Coincident points make both sides 0 and fail the strict test, as NaN
    // does.
    if (!(w2 > kStraightSine * kStraightSine * u.lengthSquared() * v.lengthSquared()) || !std::isfinite(w2)) {
        // On one line or coincident: the run from a to c.
        const dvec3 d = normalized(C - A);
        fit.centre = narrow((A + C) * 0.5);
        fit.tangents[0] = fit.tangents[1] = fit.tangents[2] = narrow(d);
        return fit;
    }
    // For a = (0, 0, 0), b = (2, 0, 0) and c = (0, 2, 0), w is (0, 0, 4) and w2 is 16; the sum is
    // (32, 32, 0), and divided by 32 it gives the centre (1, 1, 0).
    const dvec3 centre = A + (u.lengthSquared() * cross(v, w) + v.lengthSquared() * cross(w, u)) / (2.0 * w2);
    // The normal follows the turn from a through b to c, so its cross product with an outward
    // radius points along the travel.
    const dvec3 n = normalized(w);
    const dvec3 points[3] = {A, B, C};
    for (int i = 0; i < 3; ++i)
        fit.tangents[i] = narrow(normalized(cross(n, normalized(points[i] - centre))));
    fit.centre = narrow(centre);
    fit.radius = float((A - centre).length());
    fit.straight = false;
    return fit;
}

ArcFit tangentArc(const vec3& p, const vec3& t, const vec3& q)
{
    const dvec3 P = wide(p), Q = wide(q), T = normalized(wide(t));
    const dvec3 chord = Q - P;
    const dvec3 d = normalized(chord);
    const double h = chord.length() * 0.5;
    const dvec3 turn = cross(T, d);
    const double sine = turn.length();
    ArcFit fit;
    fit.centre = narrow((P + Q) * 0.5);
    // A tangent pointing straight back from q also has sine 0 and ends here: the run then follows
    // the chord, not the tangent.
    if (!(sine > kStraightSine) || !(h > 0) || !std::isfinite(h)) {
        // Along the chord, no tangent or no chord: the straight run.
        fit.endTangent = narrow(chord.lengthSquared() > double(kSmallLengthSquared) ? d : T);
        return fit;
    }
    // Half the chord is the radius times the sine between tangent and chord. For p = (0, 0, 0), q
    // = (2, 0, 0) and t at 45 degrees towards +Y, h = 1 and sine = 0.707 give radius 1.414 and
    // centre (1, -1, 0).
    const double radius = h / sine;
    const dvec3 s = normalized(T - dot(T, d) * d);
    // When t leans backwards the dot product is negative and the centre moves to the side t points
    // to, which makes the arc longer than half a turn.
    const dvec3 centre = (P + Q) * 0.5 - dot(T, d) * radius * s;
    const dvec3 axis = turn / sine;
    fit.centre = narrow(centre);
    fit.radius = float(radius);
    fit.endTangent = narrow(normalized(cross(axis, Q - centre)));
    fit.straight = false;
    return fit;
}

std::vector<vec3> bezierPoints(const vec3& p0, const vec3& p1, const vec3& p2, const vec3& p3, int n)
{
    if (n < 1)
        n = 1;
    std::vector<vec3> out;
    out.reserve(std::size_t(n) + 1);
    for (int k = 0; k <= n; ++k) {
        const double t = double(k) / n, s = 1.0 - t;
        out.push_back(narrow(s * s * s * wide(p0) + 3.0 * s * s * t * wide(p1) + 3.0 * s * t * t * wide(p2) +
                             t * t * t * wide(p3)));
    }
    return out;
}

// With 1, 1, 3, 3 the value a quarter of the way along is 1.3125 instead of the linear 1.5, so a
// radius changes slowly near both ends.
std::vector<float> bezierValues(float v0, float v1, float v2, float v3, int n)
{
    if (n < 1)
        n = 1;
    std::vector<float> out;
    out.reserve(std::size_t(n) + 1);
    for (int k = 0; k <= n; ++k) {
        const double t = double(k) / n, s = 1.0 - t;
        out.push_back(float(s * s * s * v0 + 3.0 * s * s * t * v1 + 3.0 * s * t * t * v2 + t * t * t * v3));
    }
    return out;
}

namespace {

// New positions are collected in target before any value changes, so the result does not depend on
// the order of the points. In an open run 0, 10, 0 the middle value becomes 5 after one pass and
// 2.5 after two.
template <class T>
void smoothPath(std::vector<T>& values, const std::vector<bool>& sharp, bool closed, int passes)
{
    const int n = int(values.size());
    if (n == 0)
        return;
    std::vector<T> target(values.size());
    for (int pass = 0; pass < passes; ++pass) {
        for (int i = 0; i < n; ++i) {
            // The sharp list may be shorter than the values; points past its end count as not
            // sharp.
            const bool fixed = (i < int(sharp.size()) && sharp[i]) || (!closed && (i == 0 || i == n - 1));
            if (fixed) {
                target[i] = values[i];
                continue;
            }
            const T& before = values[i > 0 ? i - 1 : n - 1];
            const T& after = values[i < n - 1 ? i + 1 : 0];
            target[i] = (before + after) * 0.5f;
        }
        for (int i = 0; i < n; ++i)
            values[i] = (values[i] + target[i]) * 0.5f;
    }
}

} // namespace

void smoothPathPoints(std::vector<vec3>& points, const std::vector<bool>& sharp, bool closed, int passes)
{
    smoothPath(points, sharp, closed, passes);
}

void smoothPathValues(std::vector<float>& values, const std::vector<bool>& sharp, bool closed, int passes)
{
    smoothPath(values, sharp, closed, passes);
}

namespace {

char kindLetter(int kind)
{
    switch (kind) {
    case PickSample::SharpPoint:
        return 's';
    case PickSample::ArcPoint:
        return 'a';
    case PickSample::BezierPoint:
        return 'b';
    default:
        return 'f';
    }
}

// The general path: arc pieces found first, then every point emitted with
// the piece that leaves it.
class PathBuilder {
public:
    // Keeps references to the points and to the output, so both must outlive the builder.
    PathBuilder(const std::vector<BrushPoint>& points, bool closed, DrawnPath& out)
        : B(points), Closed(closed), N(int(points.size())), Out(out), ArcStart(points.size(), false),
          Centre(points.size()), Radius(points.size(), 0.0f), HasTangent(points.size(), false), Tangent(points.size())
    {
        for (const BrushPoint& b : B)
            Kinds.push_back(kindLetter(b.kind));
    }

    void run()
    {
        findArcs();
        for (int k = 0; k < N; ++k)
            emitPiece(k);
    }

private:
    const std::vector<BrushPoint>& B;
    const bool Closed;
    const int N;
    DrawnPath& Out;
    std::string Kinds;
    // Marks that the piece from this point to the next one is a circle piece; Centre and Radius
    // are read only where it is set.
    std::vector<bool> ArcStart;
    std::vector<vec3> Centre;
    std::vector<float> Radius;
    // Can be set without ArcStart: the point where an arc ends keeps the arriving tangent, which a
    // following Bezier piece uses for its handle.
    std::vector<bool> HasTangent;
    std::vector<vec3> Tangent;

    const vec3& at(int i) const { return B[std::size_t(i)].position; }
    float radiusAt(int i) const { return B[std::size_t(i)].radius; }
    bool isArc(int i) const { return Kinds[std::size_t(i)] == 'a'; }
    bool isBezier(int i) const { return Kinds[std::size_t(i)] == 'b'; }
    bool isSharp(int i) const { return Kinds[std::size_t(i)] == 's'; }
    // -1 stands for no neighbour, at the ends of an open path, and must be tested before it is
    // used as an index.
    int previous(int i) const { return i > 0 ? i - 1 : (Closed ? N - 1 : -1); }
    int next(int i) const { return i < N - 1 ? i + 1 : (Closed ? 0 : -1); }

    void setPiece(int k, const vec3& centre, float radius, const vec3& tangent)
    {
        ArcStart[k] = true;
        Centre[k] = centre;
        Radius[k] = radius;
        Tangent[k] = tangent;
        HasTangent[k] = true;
    }

    // A point that starts an arc piece keeps that piece's tangent.
    void storeTangent(int k, const vec3& tangent)
    {
        // The stored centre was fitted to the old tangent; replacing the tangent alone would send
        // arcPoints off that circle.
        if (ArcStart[k])
            return;
        Tangent[k] = tangent;
        HasTangent[k] = true;
    }

    // Continues a chain from the tangent that the piece before left at its start point, so the
    // pieces must be made in path order.
    void tangentPiece(int from, int to)
    {
        const vec3 t = HasTangent[from] ? Tangent[from] : vec3();
        const ArcFit fit = tangentArc(at(from), t, at(to));
        setPiece(from, fit.centre, fit.straight ? 0.0f : fit.radius, t);
        storeTangent(to, fit.endTangent);
    }

    // One circle serves two pieces, a to b and b to c. Point c receives only the arriving tangent,
    // since the piece leaving it is decided elsewhere.
    void circlePieces(int a, int b, int c)
    {
        const CircleFit fit = circleThroughPoints(at(a), at(b), at(c));
        const float r = fit.straight ? 0.0f : fit.radius;
        setPiece(a, fit.centre, r, fit.tangents[0]);
        setPiece(b, fit.centre, r, fit.tangents[1]);
        storeTangent(c, fit.tangents[2]);
    }

    void findArcs()
    {
        for (int s = 0; s < N;) {
            if (!isArc(s)) {
                ++s;
                continue;
            }
            int e = s;
            while (e + 1 < N && isArc(e + 1))
                ++e;
            if (s == e)
                singleArc(s);
            else
                arcChain(s, e);
            s = e + 1;
        }
        if (Closed && N > 1 && isArc(N - 1) && ArcStart[0] && !isArc(0)) {
            // The last piece is fitted backwards from point 0 so that it
            // meets the arc that leaves point 0 without a kink.
            const ArcFit fit = tangentArc(at(0), -Tangent[0], at(N - 1));
            // The fit ran from point 0 back to the last point, so its end tangent is negated to
            // lead forwards again.
            setPiece(N - 1, fit.centre, fit.straight ? 0.0f : fit.radius, -fit.endTangent);
        }
    }

    void singleArc(int j)
    {
        if (!Closed && (j == 0 || j == N - 1))
            return; // an arc point at an end of an open path has no circle
        if (Closed && j == 0 && isArc(N - 1))
            return; // the run at the end of the path goes on through point 0
        circlePieces(previous(j), j, next(j));
        // An arc point 0 was passed over when its own turn came, so its piece to point 1 is added
        // now, from the tangent just stored there.
        if (!Closed || j != N - 1)
            return;
        // Closed path, last point: the circle closes through point 0.
        if (!ArcStart[0] && isArc(0))
            tangentPiece(0, 1);
    }

    // For an open path of kinds f a a f the chain is 0, 1, 2, 3: a circle through the first three
    // points covers two pieces, and tangentPiece(2, 3) adds the third without a kink at point 2.
    void arcChain(int s, int e)
    {
        std::vector<int> chain;
        if (s > 0 && !isArc(s - 1))
            chain.push_back(s - 1);
        for (int i = s; i <= e; ++i)
            chain.push_back(i);
        const int after = next(e);
        if (after >= 0) {
            chain.push_back(after);
            // A lone arc point 0 was left to this run by singleArc, so the chain goes on to point
            // 1.
            if (Closed && e == N - 1 && isArc(0) && N > 1 && !isArc(1))
                chain.push_back(1);
        }
        // Happens when an open path consists of just two arc points; its piece then stays
        // straight.
        if (chain.size() < 3)
            return;
        circlePieces(chain[0], chain[1], chain[2]);
        for (std::size_t i = 3; i < chain.size(); ++i)
            tangentPiece(chain[i - 1], chain[i]);
    }

    void push(const vec3& p, float r, bool sharp)
    {
        Out.points.push_back(p);
        Out.radii.push_back(r);
        Out.sharp.push_back(sharp);
    }

    // Points first..n - 1 of a piece (its last point is the next piece's first).
    void pushPiece(const std::vector<vec3>& points, const std::vector<float>& radii, std::size_t first, bool sharpFirst)
    {
        // Leaving out the last point avoids doubles where pieces meet, and a closed path ends
        // without repeating point 0.
        for (std::size_t i = first; i + 1 < points.size(); ++i)
            push(points[i], radii[i], i == first && sharpFirst);
    }

    void emitPiece(int k)
    {
        const int q = next(k);
        // The last point of an open path has no piece leaving it and would be lost if it were not
        // pushed here.
        if (q < 0) {
            push(at(k), radiusAt(k), isSharp(k));
            return;
        }
        const std::vector<float> radii =
            bezierValues(radiusAt(k), radiusAt(k), radiusAt(q), radiusAt(q), kPathPieceSegments);
        if (ArcStart[k]) {
            pushPiece(arcPoints(at(k), Tangent[k], at(q), Centre[k], Radius[k], kPathPieceSegments), radii, 0,
                      isSharp(k));
        } else if (isBezier(k)) {
            pushPiece(cubic(k, q), radii, 0, false);
        } else {
            // A straight piece needs just its first point, as the next piece brings the other end.
            // Before a Bezier point the cubic starts at index 1, because index 0 has been pushed
            // here with its sharp flag.
            push(at(k), radiusAt(k), isSharp(k));
            if (isBezier(q))
                pushPiece(cubic(k, q), radii, 1, false);
        }
    }

    std::vector<vec3> cubic(int p, int q) const
    {
        vec3 hp, hq;
        handles(p, q, hp, hq);
        return bezierPoints(at(p), at(p) + hp, at(q) - hq, at(q), kPathPieceSegments);
    }

    // A handle of length 4 with u = 1.5 is scaled by 0.375; shorter ones pass unchanged.
    static vec3 limited(const vec3& h, float u)
    {
        const float l = h.length();
        return l > u && l > 0.0f ? h * (u / l) : h;
    }

    // The handles of the cubic from P to Q: tangents where the arcs left
    // them, else from the neighbours, never longer than half the chord.
    void handles(int p, int q, vec3& hp, vec3& hq) const
    {
        const int r = next(q), before = previous(p);
        const vec3 P = at(p), Q = at(q);
        const float u = (Q - P).length() * 0.5f;
        const bool hasR = r >= 0, hasBefore = before >= 0;
        // A cubic is asked for only when one of its ends is a Bezier point, so in this branch q is
        // one. In both branches hq is set before hp, because the fallback for hp aims halfway
        // towards the end of that handle.
        if (!isBezier(p)) {
            hq = HasTangent[q] ? u * Tangent[q] : hasR ? (at(r) - P) * 0.25f : vec3();
            if (HasTangent[p])
                hp = u * Tangent[p];
            else if (hasBefore && isSharp(p) && isSharp(before))
                hp = P - at(before);
            else
                hp = ((Q - hq) - P) * 0.5f;
        } else {
            if (HasTangent[q])
                hq = u * Tangent[q];
            else if (hasR && isBezier(q))
                hq = (at(r) - P) * 0.25f;
            else if (hasR && isSharp(q) && isSharp(r))
                hq = at(r) - Q;
            else
                hq = vec3();
            if (HasTangent[p])
                hp = u * Tangent[p];
            else if (!hasBefore)
                hp = ((Q - hq) - P) * 0.5f;
            else
                hp = (Q - at(before)) * 0.25f;
        }
        hq = limited(hq, u);
        hp = limited(hp, u);
        // At the end of an open path there may be nothing to derive hq from; it then takes half of
        // what hp leaves of the chord.
        if (hq == vec3() && !hasR)
            hq = limited(((Q - P) - hp) * 0.5f, u);
    }
};

// The points must number kPathLoopSegments + 1 to match the radii. Each half drops its last point,
// so a loop of two halves has 64.
void appendLoopHalf(DrawnPath& out, const std::vector<vec3>& points, float r0, float r1, bool sharpFirst)
{
    const std::vector<float> radii = bezierValues(r0, r0, r1, r1, kPathLoopSegments);
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        out.points.push_back(points[i]);
        out.radii.push_back(radii[i]);
        out.sharp.push_back(i == 0 && sharpFirst);
    }
}

// A closed path of two points: a circle on the chord, a flat loop, or two
// Bezier halves, by the two kinds.
void twoPointLoop(const BrushPoint& a, const BrushPoint& b, DrawnPath& out)
{
    // Free points count as Bezier points here, which leaves three letters to tell apart.
    std::string kinds{kindLetter(a.kind), kindLetter(b.kind)};
    for (char& k : kinds)
        if (k == 'f')
            k = 'b';
    const vec3 p0 = a.position, p1 = b.position;
    const float r0 = a.radius, r1 = b.radius;
    const vec3 d = p1 - p0;
    if (kinds == "ss") {
        const vec3 mid = (p0 + p1) * 0.5f;
        const float rm = (r0 + r1) * 0.5f;
        out.points = {p0, mid, p1, mid, p0};
        out.radii = {r0, rm, r1, rm, r0};
        out.sharp = {true, false, true, false, true};
        return;
    }
    if (kinds.find('a') != std::string::npos) {
        vec3 t(-d.z, 0.0f, d.x);
        if (nearZero(t))
            t = vec3(-d.y, d.x, 0.0f); // a chord along Y has no tangent in the XZ plane
        const vec3 mid = (p0 + p1) * 0.5f;
        const float r = d.length() * 0.5f;
        appendLoopHalf(out, arcPoints(p0, t, p1, mid, r, kPathLoopSegments), r0, r1, kinds == "sa");
        appendLoopHalf(out, arcPoints(p1, -t, p0, mid, r, kPathLoopSegments), r1, r0, kinds == "as");
        return;
    }
    // For d = (10, 0, 0), e is (4, 0, 0) and m is (0, 4, 0). A Bezier point gets the opposite
    // handles m and -m and is passed smoothly; at a sharp point both lean by e towards the other
    // point, which makes a corner.
    const vec3 e = d * 0.4f;
    const vec3 m(-e.y, e.x, 0.0f);
    const vec3 k0 = kinds == "sb" ? e : vec3();
    const vec3 k1 = kinds == "bs" ? -e : vec3();
    appendLoopHalf(out, bezierPoints(p0, p0 + m + k0, p1 + m + k1, p1, kPathLoopSegments), r0, r1, kinds == "sb");
    appendLoopHalf(out, bezierPoints(p1, p1 - m + k1, p0 - m + k0, p0, kPathLoopSegments), r1, r0, kinds == "bs");
}

BrushPoint carried(const PickSample& sample, const mat34& I, float scale)
{
    BrushPoint b(sample);
    b.position = vec3(I.transformPoint(dvec3(b.position)));
    b.normal = vec3(dvec3(b.normal) * I.linear());
    b.radius *= scale;
    return b;
}

} // namespace

DrawnPath buildPath(const std::vector<BrushPoint>& points, bool closed)
{
    std::vector<BrushPoint> usable;
    usable.reserve(points.size());
    for (const BrushPoint& b : points)
        if (isFinite(b.position) && std::isfinite(b.radius))
            usable.push_back(b);
    DrawnPath out;
    if (usable.empty())
        return out;
    if (usable.size() == 1) {
        out.points = {usable[0].position};
        out.radii = {usable[0].radius};
        out.sharp = {usable[0].kind == PickSample::SharpPoint};
        return out;
    }
    // In a closed pair the previous and the next neighbour are the same point, so the general fits
    // would have no third point to work with.
    if (usable.size() == 2 && closed) {
        twoPointLoop(usable[0], usable[1], out);
        return out;
    }
    PathBuilder(usable, closed, out).run();
    return out;
}

mat34 brushPoints(const Assemblor& recorder, const mat34& F, std::vector<BrushPoint>& out)
{
    mat34 I;
    if (!invertTransform(F, I))
        I = mat34();
    // The cube root of the volume factor is a mean scale per axis: an F that doubles lengths has
    // an inverse of determinant 1/8, so radii are halved. The absolute value keeps a mirroring F
    // from making them negative.
    const float scale = float(std::cbrt(std::abs(determinant3x3(I))));
    std::vector<BrushPoint> axis;
    for (const PickSample& s : recorder.Samples)
        axis.push_back(carried(s, I, scale));
    out.clear();
    for (const AStroke& stroke : recorder.Strokes)
        for (const PickSample& s : stroke.Samples)
            out.push_back(carried(s, I, scale));
    if (axis.size() != 2)
        return mat34();
    const dvec3 p0(axis[0].position), p1(axis[1].position);
    const mat34 A(frameFromNormal(p1 - p0, false), p0);
    mat34 toAxis;
    // Without an inverse the points stay as they are and the identity is returned, so points and
    // frame still belong together.
    if (!invertTransform(A, toAxis))
        return mat34();
    for (BrushPoint& b : out)
        b.position = vec3(toAxis.transformPoint(dvec3(b.position)));
    return A;
}

DrawnPath buildPath(const Assemblor& recorder, bool closed, const mat34& F)
{
    std::vector<BrushPoint> points;
    const mat34 frame = brushPoints(recorder, F, points);
    DrawnPath path = buildPath(points, closed);
    // Set last, because the path built from the points carries the identity.
    path.frame = frame;
    return path;
}

} // namespace tam
