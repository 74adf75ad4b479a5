// Subdividing a curve: every segment split at its midpoint, and optionally
// the old points pulled toward their new neighbours.
#include "Scene/Elements/Curve/Curve.h"

namespace tam {

void Curve::subdivide(bool smooth)
{
    if (AttributeKind == AttributeLayout::None)
        subdivideSegments(smooth);
    touch();
}

// No rebuild follows: the split keeps links, orientation and numbering.
void Curve::subdivideSegments(bool smooth)
{
    // Counted before the loop, since splitting appends: only the old segments are split and only
    // the old points smoothed.
    const int points = int(Points.size());
    const int segments = int(Segments.size());
    for (int s = 0; s < segments; ++s)
        splitSegment(s, -1, false);
    if (smooth)
        for (int k = 0; k < points; ++k) {
            // After the split an old point's neighbours are new midpoints, which this loop leaves
            // in place, so the order of k does not matter.
            const vec3 p = point(k);
            setPoint(k, p + (neighbourAverage(k) - p) * 0.5f);
        }
    touch();
}

// Segment s keeps its index and the P0 half; a new segment takes the rest. A negative mid asks for
// a point at the middle; the index of the dividing point is returned.
int Curve::splitSegment(int s, int mid, bool sharp)
{
    if (mid < 0) {
        vec3 p0, p1;
        segmentPoints(s, p0, p1);
        const vec3 m = (p0 + p1) * 0.5f;
        if (HasSizes) {
            float s0, s1;
            segmentSizes(s, s0, s1);
            mid = addPoint(m, (s0 + s1) * 0.5f, sharp, s);
        } else {
            mid = addPoint(m, sharp, s);
        }
    }
    // Copied by value because addSegment may grow Segments and leave a reference dangling; seg is
    // taken only after that call.
    const CurveSegment old = Segments[std::size_t(s)];
    const int end = old.Next;
    const bool endSharp = (old.Flags & csSharpP1) || end < 0;
    const int n = addSegment(mid, old.P1, s, end, sharp, endSharp);
    Segments[std::size_t(n)].Patch = old.Patch;
    Segments[std::size_t(n)].Component = old.Component;
    if (end >= 0)
        Segments[std::size_t(end)].Prev = n;
    CurveSegment& seg = Segments[std::size_t(s)];
    // The P1 end of s is now the dividing point, so its sharp bit follows the argument; the old
    // bit has gone to segment n.
    seg.Flags = uint8_t((seg.Flags & ~csSharpP1) | (sharp ? csSharpP1 : 0));
    seg.Next = n;
    Points[std::size_t(old.P1)].Segment = n;
    seg.P1 = mid;
    return mid;
}

} // namespace tam
