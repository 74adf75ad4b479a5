// Frames along a curve: per segment by parallel transport along each chain
// (a loop's closing twist spread evenly over its segments), per point from
// the adjacent segments, and at the chain ends as full transforms.
#include "Scene/Elements/Curve/Curve.h"

#include "math/Half.h"
#include "math/Rotation.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace tam {

namespace {

constexpr double kTiny = double(kSmallLengthSquared);

vec3 decode(const uint16_t v[3])
{
    return halfToVector3(v[0], v[1], v[2]);
}

void encode(uint16_t out[3], const vec3& v)
{
    out[0] = floatToHalf(v.x);
    out[1] = floatToHalf(v.y);
    out[2] = floatToHalf(v.z);
}

// The first normal of a chain: the opposite of the part of +Z across the
// tangent, or, for a tangent close to +Z, of a perpendicular of it.
vec3 firstNormal(const vec3& t)
{
    const vec3 z(0, 0, 1);
    vec3 n;
    if (std::abs(dot(t, z)) > 0.95f || t == z)
        n = -normalized(perpendicular(t));
    else
        n = -normalized(z - t * dot(z, t));
    return normalized(n);
}

// The normal carried from the previous segment (tangent tp, normal np) onto
// tangent t by the rotation turning tp into t.
vec3 transportNormal(vec3 tp, const vec3& np, vec3 t)
{
    tp = normalized(tp);
    t = normalized(t);
    const vec3 c = cross(tp, t);
    const float d = dot(tp, t);
    const double c2 = double(c.x) * c.x + double(c.y) * c.y + double(c.z) * c.z;
    Matrix3<float> r;
    if (c2 < kTiny) {
        if (d < 0.0f)
            rotationMatrix(r, normalized(cross(tp, perpendicular(tp))), 0.0f, -1.0f);
    } else {
        float s = std::sqrt(float(c2)), co = d;
        const float l2 = s * s + co * co;
        if (l2 > kSmallLengthSquared) {
            const float l = std::sqrt(l2);
            s /= l;
            co /= l;
        }
        rotationMatrix(r, c / std::sqrt(float(c2)), s, co);
    }
    return normalized(np * r);
}

Matrix3<double> rowsFrom(const dvec3& n, const dvec3& t)
{
    return Matrix3<double>(n, cross(t, n), t);
}

} // namespace

void Curve::updateSegmentFrames(bool force)
{
    setHasSizes(true);
    if (!SegmentFramesDirty && !force)
        return;
    const std::size_t n = Segments.size();
    for (std::size_t j = 0; j < n; ++j) {
        const CurveSegment& s = Segments[j];
        if (!(s.Flags & csAlive) || (s.Flags & csVisited))
            continue;
        int c = int(j);
        for (std::size_t guard = 0; guard < n; ++guard) {
            const int prev = Segments[std::size_t(c)].Prev;
            if (prev < 0 || prev == int(j))
                break;
            c = prev;
        }
        const int steps = transportAlongChain(c);
        if (steps > 0)
            spreadClosingTwist(c, steps);
    }
    for (CurveSegment& s : Segments)
        s.Flags &= uint8_t(~csVisited);
    SegmentFramesDirty = false;
    PointFramesDirty = true;
}

// Walks a chain from segment c storing tangents and transported normals.
// Returns the number of segments of a loop (the walk came back to c), or 0
// for an open chain.
int Curve::transportAlongChain(int c)
{
    int s = c, k = 0;
    vec3 tp, np;
    const std::size_t n = Segments.size();
    for (std::size_t guard = 0; guard < n; ++guard, ++k) {
        CurveSegment& seg = Segments[std::size_t(s)];
        seg.Flags |= csVisited;
        const vec3 t = normalized(point(seg.P1) - point(seg.P0));
        const vec3 nrm = k == 0 ? firstNormal(t) : transportNormal(tp, np, t);
        CurveSegmentFrame& f = SegmentFrames[std::size_t(s)];
        encode(f.T, t);
        encode(f.N, nrm);
        tp = decode(f.T);
        np = decode(f.N);
        const int next = seg.Next;
        if (next < 0)
            return 0;
        if (next == c)
            return k + 1;
        s = next;
    }
    return 0;
}

// The normal carried once around a loop misses the first one by an angle;
// each joint takes an equal share of it, so the loop closes without a jump.
void Curve::spreadClosingTwist(int c, int m)
{
    int last = c;
    for (int i = 0; i < m - 1; ++i)
        last = Segments[std::size_t(last)].Next;
    vec3 tLast = decode(SegmentFrames[std::size_t(last)].T);
    vec3 tFirst = decode(SegmentFrames[std::size_t(c)].T);
    const vec3 nFirst = decode(SegmentFrames[std::size_t(c)].N);
    Matrix3<float> r;
    rotationBetween(r, tLast, tFirst);
    const vec3 carried = decode(SegmentFrames[std::size_t(last)].N) * r;
    const double delta = std::atan2(double(dot(tFirst, cross(carried, nFirst))), double(dot(nFirst, carried)));
    int s = c;
    for (int i = 0; i < m; ++i) {
        CurveSegmentFrame& f = SegmentFrames[std::size_t(s)];
        const vec3 t = decode(f.T), nrm = decode(f.N);
        const double a = double(i) * delta / double(m);
        encode(f.N, nrm * float(std::cos(a)) + cross(t, nrm) * float(std::sin(a)));
        s = Segments[std::size_t(s)].Next;
    }
}

Matrix3<double> Curve::segmentFrame(int s) const
{
    const CurveSegmentFrame& f = SegmentFrames[std::size_t(s)];
    return rowsFrom(dvec3(decode(f.N)), dvec3(decode(f.T)));
}

Matrix3<double> Curve::pointFrame(int p, bool noMiter) const
{
    const std::vector<int> segs = segmentsOfPoint(p);
    if (segs.empty())
        return Matrix3<double>();
    Matrix3<double> m = segmentFrame(segs[0]);
    dvec3 q;
    double a = 0.0;
    if (segs.size() == 2) {
        const CurveSegmentFrame& w = SegmentFrames[std::size_t(segs[0])];
        const CurveSegmentFrame& y = SegmentFrames[std::size_t(segs[1])];
        const dvec3 tw(decode(w.T)), nw(decode(w.N)), ty(decode(y.T)), ny(decode(y.N));
        const double x = dot(ty, tw);
        a = std::abs(x) >= 1.0 ? 0.0 : std::atan2(std::sqrt(1.0 - x * x), x);
        m = rowsFrom(normalized(nw + ny), normalized(tw + ty));
        q = tw - ty;
    }
    const double k = double(size(p));
    for (double& v : m.m)
        v *= k;
    const bool straight = std::abs(q.x) < kTiny && std::abs(q.y) < kTiny && std::abs(q.z) < kTiny;
    if (segs.size() == 2 && !noMiter && !straight) {
        q = normalized(q);
        const double v = std::min(1.0 / std::cos(a / 2.0) - 1.0, 2.0);
        for (int i = 0; i < 3; ++i) {
            const dvec3 r = m.row(i);
            m.setRow(i, r + q * (v * dot(q, r)));
        }
    }
    return m;
}

bool Curve::updatePointFrames()
{
    if (Points.empty() || Segments.empty())
        return false;
    if (!PointFramesDirty)
        return true;
    PointFrames.resize(Points.size());
    for (std::size_t i = 0; i < Points.size(); ++i) {
        const Matrix3<double> f = pointFrame(int(i), true);
        PointFrameRecord& r = PointFrames[i];
        for (int k = 0; k < 9; ++k)
            r[std::size_t(k)] = float(f.m[k]);
        const vec3 p = point(int(i));
        r[9] = p.x;
        r[10] = p.y;
        r[11] = p.z;
    }
    PointFramesDirty = false;
    FrameTextureDirty = true;
    return true;
}

bool frameTextureSize(std::size_t records, int& width, int& height)
{
    if (records > std::size_t(INT_MAX / 4))
        return false;
    const int t = int(records * 4);
    int w = int(std::sqrt(double(t)));
    if (w % 2 == 1)
        ++w;
    if (w == 0)
        w = 2;
    width = w;
    height = t / w + (t % w != 0 ? 1 : 0);
    return true;
}

void Curve::updateDerived()
{
    if (!DerivedDirty)
        return;
    EndPoints.clear();
    for (std::size_t i = 0; i < Points.size(); ++i)
        if (Points[i].Flags & cpEnd)
            EndPoints.push_back(int32_t(i));
    EndFrames.assign(EndPoints.size(), mat34());
    for (std::size_t k = 0; k < EndPoints.size(); ++k) {
        const int i = EndPoints[k];
        const int s = Points[std::size_t(i)].Segment;
        mat34& f = EndFrames[k];
        if (s >= 0 && std::size_t(s) < SegmentFrames.size()) {
            const Matrix3<double> m = segmentFrame(s);
            for (int a = 0; a < 3; ++a)
                f.setAxis(a, m.row(a));
        }
        f.setOrigin(dvec3(point(i)));
        const bool start = s < 0 || Segments[std::size_t(s)].P0 == i || Segments[std::size_t(s)].P1 != i;
        EndPoints[k] = start ? i + 1 : -(i + 1);
    }
    DerivedDirty = false;
}

} // namespace tam
