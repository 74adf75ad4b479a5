// The steps of a curve's rebuild: the topology check that relinks points and
// segments, compaction, chain orientation and the numbering of chains and
// smooth runs.
#include "Scene/Elements/Curve/Curve.h"

#include "memory/ScratchLease.h"

#include <utility>

namespace tam {

namespace {

bool validIndex(int i, std::size_t n)
{
    return i >= 0 && std::size_t(i) < n;
}

// Links of segment s at point p: Prev at its P0 end, Next at its P1 end.
int32_t& linkAt(CurveSegment& s, int p)
{
    return s.P0 == p ? s.Prev : s.Next;
}

} // namespace

// Segments out of range or from a point to itself would make the pair table
// write out of bounds or the chain walks loop; they fail the check like a
// branching point does.
bool Curve::checkTopology()
{
    DerivedDirty = false;
    const std::size_t n = Points.size();
    bool deadSegment = false;
    for (std::size_t i = 0; i < Segments.size(); ++i) {
        CurveSegment& s = Segments[i];
        if (!validIndex(s.P0, n) || !validIndex(s.P1, n) || s.P0 == s.P1)
            return false;
        s.Prev = s.Next = -1;
        // A segment out of use is linked to nothing: compaction drops it.
        if (!(s.Flags & csAlive)) {
            deadSegment = true;
            continue;
        }
        Points[std::size_t(s.P0)].Segment = int32_t(i);
        Points[std::size_t(s.P1)].Segment = int32_t(i);
    }
    bool unused = false;
    for (CurvePoint& p : Points) {
        p.Flags = p.Segment >= 0 ? uint8_t(p.Flags | cpAlive) : uint8_t(p.Flags & ~cpAlive);
        unused |= p.Segment < 0;
    }
    if (!pairSegments())
        return false;
    propagateSharpness();
    compact(unused || deadSegment);
    return true;
}

// Two segments per point at most, linked to each other at it; false at a
// third. The table is two ints per point on the first scratch pad, or on the
// heap for a curve too large for it.
bool Curve::pairSegments()
{
    ScratchLease<ScratchPad0> lease(Points.size() * 2 * sizeof(int32_t));
    int32_t* pairs = lease.as<int32_t>();
    std::fill(pairs, pairs + Points.size() * 2, -1);
    for (std::size_t i = 0; i < Segments.size(); ++i) {
        if (!(Segments[i].Flags & csAlive))
            continue;
        for (int end = 0; end < 2; ++end) {
            CurveSegment& s = Segments[i];
            const int p = end == 0 ? s.P0 : s.P1;
            int32_t* entry = pairs + 2 * std::size_t(p);
            if (entry[0] < 0) {
                entry[0] = int32_t(i);
                continue;
            }
            if (entry[1] >= 0)
                return false;
            entry[1] = int32_t(i);
            const int f = entry[0];
            (end == 0 ? s.Prev : s.Next) = f;
            linkAt(Segments[std::size_t(f)], p) = int32_t(i);
        }
    }
    return true;
}

// Sharpness flows from segment ends to points, and from points to the ends
// of segments handled after them; open ends are marked.
void Curve::propagateSharpness()
{
    for (CurveSegment& s : Segments) {
        if (!(s.Flags & csAlive))
            continue;
        for (int end = 0; end < 2; ++end) {
            const uint8_t bit = end == 0 ? csSharpP0 : csSharpP1;
            const int link = end == 0 ? s.Prev : s.Next;
            CurvePoint& p = Points[std::size_t(end == 0 ? s.P0 : s.P1)];
            if ((s.Flags & bit) || link < 0)
                p.Flags |= cpSharp;
            else if (p.Flags & cpSharp)
                s.Flags |= bit;
            p.Flags = link < 0 ? uint8_t(p.Flags | cpEnd) : uint8_t(p.Flags & ~cpEnd);
            DerivedDirty = true;
        }
    }
}

namespace {

// Fills the dead slots at the front with live ones from the back (two
// fingers walking inwards), so only moved records change index; returns how
// many slots stay. move(from, to) carries a record and its links.
template <class Alive, class Move>
int compactInPlace(int n, Alive alive, Move move)
{
    int i = 0, j = n - 1;
    for (;;) {
        while (i < n && alive(i))
            ++i;
        while (j > i && !alive(j))
            --j;
        if (i >= j)
            break;
        move(j, i);
        ++i;
        --j;
    }
    return j >= 0 && j < n && alive(j) ? j + 1 : std::max(j, 0);
}

} // namespace

void Curve::compact(bool force)
{
    if (!force)
        return;
    compactPoints();
    compactSegments();
    touch();
}

void Curve::compactPoints()
{
    const int keep = compactInPlace(
        int(Points.size()), [&](int k) { return (Points[std::size_t(k)].Flags & cpAlive) != 0; },
        [&](int from, int to) {
            for (int s : segmentsOfPoint(from)) {
                CurveSegment& seg = Segments[std::size_t(s)];
                (seg.P0 == from ? seg.P0 : seg.P1) = to;
            }
            Points[std::size_t(to)] = Points[std::size_t(from)];
            if (HasSizes)
                Sizes[std::size_t(to)] = Sizes[std::size_t(from)];
        });
    Points.resize(std::size_t(keep));
    if (HasSizes)
        Sizes.resize(std::size_t(keep));
}

void Curve::compactSegments()
{
    const int keep = compactInPlace(
        int(Segments.size()), [&](int k) { return (Segments[std::size_t(k)].Flags & csAlive) != 0; },
        [&](int from, int to) { moveSegment(from, to); });
    Segments.resize(std::size_t(keep));
    if (!SegmentFrames.empty())
        SegmentFrames.resize(std::size_t(keep));
    if (!SegmentMaterials.empty())
        SegmentMaterials.resize(std::size_t(keep));
    if (!SegmentValues.empty())
        SegmentValues.resize(std::size_t(keep));
}

// Segment j takes slot i: its points and neighbours are told.
void Curve::moveSegment(int j, int i)
{
    const CurveSegment& s = Segments[std::size_t(j)];
    for (int end = 0; end < 2; ++end) {
        const int p = end == 0 ? s.P0 : s.P1;
        const int neighbour = end == 0 ? s.Prev : s.Next;
        if (Points[std::size_t(p)].Segment == j)
            Points[std::size_t(p)].Segment = i;
        if (neighbour >= 0) {
            CurveSegment& o = Segments[std::size_t(neighbour)];
            (o.Prev == j ? o.Prev : o.Next) = i;
        }
    }
    Segments[std::size_t(i)] = Segments[std::size_t(j)];
    if (std::size_t(j) < SegmentFrames.size())
        SegmentFrames[std::size_t(i)] = SegmentFrames[std::size_t(j)];
    if (std::size_t(j) < SegmentMaterials.size())
        SegmentMaterials[std::size_t(i)] = SegmentMaterials[std::size_t(j)];
    if (std::size_t(j) < SegmentValues.size())
        SegmentValues[std::size_t(i)] = SegmentValues[std::size_t(j)];
}

namespace {

void reverse(CurveSegment& s)
{
    std::swap(s.P0, s.P1);
    std::swap(s.Prev, s.Next);
    const bool sharp0 = (s.Flags & csSharpP1) || s.Prev < 0;
    const bool sharp1 = (s.Flags & csSharpP0) || s.Next < 0;
    s.Flags = uint8_t((s.Flags & ~(csSharpP0 | csSharpP1)) | (sharp0 ? csSharpP0 : 0) | (sharp1 ? csSharpP1 : 0));
}

} // namespace

// Each chain takes the direction of its lowest-numbered segment. The walks
// are bounded by the segment count, so damaged links cannot loop forever.
void Curve::orientChains()
{
    const std::size_t n = Segments.size();
    bool reversed = false;
    const auto walk = [&](int s, bool backward) {
        int prev = s;
        int c = backward ? Segments[std::size_t(s)].Prev : Segments[std::size_t(s)].Next;
        for (std::size_t guard = 0; c >= 0 && guard < n; ++guard) {
            if (c == s)
                return true; // a loop, now fully oriented
            CurveSegment& seg = Segments[std::size_t(c)];
            seg.Flags |= csVisited;
            if ((backward ? seg.Next : seg.Prev) != prev) {
                reverse(seg);
                reversed = true;
            }
            prev = c;
            c = backward ? seg.Prev : seg.Next;
        }
        return false;
    };
    for (std::size_t s = 0; s < n; ++s) {
        if (Segments[s].Flags & csVisited)
            continue;
        Segments[s].Flags |= csVisited;
        if (!walk(int(s), true))
            walk(int(s), false);
    }
    for (CurveSegment& s : Segments)
        s.Flags &= uint8_t(~csVisited);
    if (reversed)
        touch();
}

void Curve::numberSegments()
{
    ComponentCount = PatchCount = 0;
    for (CurveSegment& s : Segments)
        s.Component = s.Patch = -1;
    const std::size_t n = Segments.size();
    // Numbers the segments reached from r along one link while go allows.
    const auto spread = [&](int r, int32_t CurveSegment::*number, int32_t value, bool backward, bool smoothOnly) {
        int c = r;
        for (std::size_t guard = 0; guard < n; ++guard) {
            const CurveSegment& cur = Segments[std::size_t(c)];
            if (smoothOnly && (cur.Flags & (backward ? csSharpP0 : csSharpP1)))
                return;
            c = backward ? cur.Prev : cur.Next;
            if (c < 0 || Segments[std::size_t(c)].*number == value)
                return;
            Segments[std::size_t(c)].*number = value;
        }
    };
    for (std::size_t r = 0; r < n; ++r) {
        if (Segments[r].Component == -1) {
            Segments[r].Component = ComponentCount;
            spread(int(r), &CurveSegment::Component, ComponentCount, true, false);
            spread(int(r), &CurveSegment::Component, ComponentCount, false, false);
            ++ComponentCount;
        }
        if (Segments[r].Patch == -1) {
            Segments[r].Patch = PatchCount;
            spread(int(r), &CurveSegment::Patch, PatchCount, true, true);
            spread(int(r), &CurveSegment::Patch, PatchCount, false, true);
            ++PatchCount;
        }
    }
}

} // namespace tam
