// The curve records, construction, editing and the queries every other
// curve file walks the chains with.
#include "Scene/Elements/Curve/Curve.h"

#include "math/Half.h"
#include "memory/ScratchpadMemory.h"

#include <algorithm>
#include <cmath>

namespace tam {

namespace {

// The size of a point that was given none, in the half-float form that Sizes stores.
const uint16_t kHalfOne = floatToHalf(1.0f);

} // namespace

// Borrowed memory of a single shared scratch pad: every curve whose UsesSculptCopy is set reads
// and writes this same array. It is indexed by point number without a range check, and the pointer
// must not be freed.
vec3* curveSculptCopy()
{
    return reinterpret_cast<vec3*>(ScratchPad3::instance().memory.data());
}

// --- Construction

Curve::Curve() : CurveVBO(AttributeLayout::None) { }

// Members are listed by hand, so a new one has to be added here or clones lose it. FrameTexture is
// left out on purpose: the destructor releases it, and two curves holding the same one would
// release it twice. The copy is marked to build its own instead. A copied UsesSculptCopy means
// that the clone, too, reads its points from the scratch pad.
Curve::Curve(const Curve& other)
    : CurveVBO(other), HasSizes(other.HasSizes), Points(other.Points), Sizes(other.Sizes), Segments(other.Segments),
      SegmentFrames(other.SegmentFrames), SegmentMaterials(other.SegmentMaterials), SegmentValues(other.SegmentValues),
      EndPoints(other.EndPoints), EndFrames(other.EndFrames), DerivedDirty(other.DerivedDirty),
      PointFrames(other.PointFrames), PointFramesDirty(other.PointFramesDirty), FrameTextureDirty(true),
      ComponentCount(other.ComponentCount), PatchCount(other.PatchCount), SegmentFramesDirty(other.SegmentFramesDirty),
      UsesSculptCopy(other.UsesSculptCopy), RestampPending(other.RestampPending)
{
}

Curve::Curve(const std::vector<vec3>& points, const std::vector<float>& sizes, const std::vector<bool>& sharp,
             bool closed)
    : CurveVBO(AttributeLayout::None)
{
    // Has to be set before the first point: addPoint and addSegment extend Sizes and SegmentFrames
    // only while the flag is on. Lists shorter than points are allowed; the missing entries become
    // size 1 and not sharp.
    HasSizes = true;
    for (std::size_t i = 0; i < points.size(); ++i)
        addPoint(points[i], i < sizes.size() ? sizes[i] : 1.0f, i < sharp.size() && sharp[i], -1);
    addPolylineSegments(int(points.size()), closed);
    rebuildAfterBuild(BoundsMode::BoxOnly);
}

Curve::Curve(const std::vector<vec3>& points, bool closed, BoundsMode boundsMode) : CurveVBO(AttributeLayout::None)
{
    for (const vec3& p : points)
        addPoint(p, false, -1);
    addPolylineSegments(int(points.size()), closed);
    rebuildAfterBuild(boundsMode);
}

Curve::~Curve()
{
    releaseFrameTexture(FrameTexture);
}

// A closing segment is only added between two distinct points: a single
// closed point would be a segment from the point to itself.
void Curve::addPolylineSegments(int n, bool closed)
{
    // The closing segment goes in first, so it precedes the others in the list. Four closed points
    // give (3,0), (0,1), (1,2), (2,3); left open they give the last three. Two closed points give
    // (1,0) and (0,1).
    if (closed && n >= 2)
        addSegment(n - 1, 0, -1, -1, false, false);
    for (int i = 0; i + 1 < n; ++i)
        addSegment(i, i + 1, -1, -1, false, false);
}

// The order matters: the chains are oriented and numbered only once the topology has been
// accepted. A curve that fails keeps its old bounds and is marked Invalid, yet is still touched
// and has its buffers reset, so that nothing goes on showing its former state.
void Curve::rebuildAfterBuild(BoundsMode boundsMode)
{
    Invalid = !checkTopology();
    if (!Invalid) {
        orientChains();
        numberSegments();
        if (!Points.empty())
            updateBounds(boundsMode);
    }
    // From the constructors the curve's own touch is the one meant: a
    // resampled curve is not built yet.
    touch(); // NOLINT(clang-analyzer-optin.cplusplus.VirtualCall)
    resetBuffers();
}

// --- Element slots

void Curve::rebuild(BoundsMode boundsMode)
{
    rebuildAfterBuild(boundsMode);
}

// The caller owns the result. The placement is copied in a separate step after the copy
// constructor.
Element* Curve::clone()
{
    Curve* c = new Curve(*this);
    c->copyPlacement(*this);
    return c;
}

std::deque<vec3> Curve::positions(const mat34& m) const
{
    std::deque<vec3> out;
    // Spares the unmoved case a matrix product and a round trip through double for each point.
    const bool identity = m == mat34::identity();
    for (int p : walkOrder()) {
        vec3 v = fromElement(point(p));
        if (!identity)
            v = vec3(m.transformPoint(dvec3(v)));
        out.push_back(v);
    }
    return out;
}

// Maps the place in the walk to the point index, not the reverse: a walk of 4, 2, 7 gives 0 to 4,
// 1 to 2 and 2 to 7. Points that walkOrder skips do not appear.
std::unordered_map<int, int> Curve::chainOrder() const
{
    std::unordered_map<int, int> order;
    int k = 0;
    for (int p : walkOrder())
        order[k++] = p;
    return order;
}

// The walk marks points in a list of its own instead of the cpVisited bits,
// so that it can run on a const curve and leaves every flag as it was.
std::vector<int> Curve::walkOrder() const
{
    const int n = int(Points.size());
    std::vector<char> visited(std::size_t(n), 0);
    std::vector<int> out;
    for (int j = 0; j < n; ++j) {
        // Dead points and points without a segment are left out, so the result can be shorter than
        // Points. Points listed with an earlier chain are passed over, which gives each chain one
        // listing.
        if (!(Points[j].Flags & cpAlive) || visited[std::size_t(j)] || Points[j].Segment < 0)
            continue;
        // Find the chain's first point: walk away from j's first neighbour.
        int first = j, inner = nextPoint(j, -1);
        if (inner < 0)
            continue;
        int prev = inner, p = j;
        // With segments (2,0) and (0,1), j = 0 and inner = 1, the walk steps from 0 to 2, finds no
        // further neighbour and sets first to 2; the listing is then 2, 0, 1. Coming back to j
        // means a loop, which starts at j itself. The guard ends the walk when damaged links
        // circle without passing j.
        for (int guard = 0; guard <= n; ++guard) {
            const int q = nextPoint(p, prev);
            if (q < 0 || q == j) {
                first = q == j ? j : p;
                break;
            }
            prev = p;
            p = q;
        }
        // List from first toward the inside of the chain.
        int from = -1;
        p = first;
        // On a loop the visited test ends the listing when it comes round to first; on an open
        // chain p becomes -1 after the last point.
        for (int guard = 0; guard <= n && p >= 0 && !visited[std::size_t(p)]; ++guard) {
            visited[std::size_t(p)] = 1;
            out.push_back(p);
            // From the first point the listing heads for its first neighbour:
            // into the chain at an end, toward `inner` on a loop.
            const int q = nextPoint(p, from);
            from = p;
            p = q;
        }
    }
    return out;
}

// Marks the derived data, the segment frames and the GPU buffers as stale. The small editing
// calls, such as setPoint, addPoint, resize and append, do not do this themselves, so whoever uses
// them has to touch or rebuild the curve afterwards.
int64_t Curve::touch()
{
    SegmentFramesDirty = true;
    DerivedDirty = true;
    setBuffersDirty(true);
    return Element::touch();
}

// At most one of the two lists is kept, with one entry per segment. Switching to another kind
// empties the list of the former one, so its contents are lost.
void Curve::setAttributeKind(AttributeLayout kind)
{
    ElementVBO::setAttributeKind(kind);
    SegmentMaterials.resize(kind == AttributeLayout::Materials ? Segments.size() : 0);
    SegmentValues.resize(kind == AttributeLayout::Values ? Segments.size() : 0);
}

// --- Curve slots

void Curve::setHasSizes(bool on)
{
    // The frames turn stale on a real change only, but the lists are resized every time, because
    // copyFrom can leave them filled while the flag is off. Switching off discards the sizes;
    // switching on again starts missing ones at 1.
    if (on != HasSizes)
        SegmentFramesDirty = true;
    HasSizes = on;
    Sizes.resize(on ? Points.size() : 0, kHalfOne);
    SegmentFrames.resize(on ? Segments.size() : 0);
}

void Curve::setPoints(const std::vector<vec3>& points, const std::vector<float>& sizes, const std::vector<bool>& sharp,
                      bool closed)
{
    // Emptying through the resize calls also clears the per-segment list of the current attribute
    // kind, which addSegment then fills again in step with the segments.
    resize(0);
    resizeSegments(0);
    // A curve filled from a sized one (copyFrom) may hold sizes and frames
    // while its flag is off: resize leaves those alone.
    Sizes.clear();
    SegmentFrames.clear();
    HasSizes = true;
    SegmentFramesDirty = true;
    for (std::size_t i = 0; i < points.size(); ++i)
        addPoint(points[i], i < sizes.size() ? sizes[i] : 1.0f, i < sharp.size() && sharp[i], -1);
    addPolylineSegments(int(points.size()), closed);
    rebuild(BoundsMode::BoxOnly);
}

void Curve::setPoints(const std::vector<vec3>& points, const std::vector<bool>& sharp, bool closed)
{
    resize(0);
    resizeSegments(0);
    // Cleared before the points are added, otherwise addPoint would go on filling Sizes.
    HasSizes = false;
    Sizes.clear();
    SegmentFrames.clear();
    SegmentFramesDirty = true;
    for (std::size_t i = 0; i < points.size(); ++i)
        addPoint(points[i], i < sharp.size() && sharp[i], -1);
    addPolylineSegments(int(points.size()), closed);
    rebuild(BoundsMode::BoxOnly);
}

// The positions are copied as stored, so Offset and Scale have to come along for the curve to keep
// its place and size.
void Curve::assign(const Curve& other)
{
    copyFrom(other, true);
    Offset = other.Offset;
    Scale = other.Scale;
    SegmentFramesDirty = true;
}

// HasSizes stays as it was even though Sizes and SegmentFrames are replaced; a caller that needs
// the flag to match has to set it.
void Curve::copyFrom(const Curve& other, bool touchAfter)
{
    ComponentCount = other.ComponentCount;
    PatchCount = other.PatchCount;
    // While other is being sculpted its current positions are in the scratch pad, not in its
    // Points. Only positions are taken in that case: this curve keeps its own point count, flags
    // and segment links, and the smaller count keeps both arrays in range.
    if (other.UsesSculptCopy) {
        const vec3* copy = curveSculptCopy();
        const std::size_t n = std::min(Points.size(), other.Points.size());
        for (std::size_t i = 0; i < n; ++i)
            Points[i].Position = copy[i];
    } else {
        Points = other.Points;
    }
    Segments = other.Segments;
    Sizes = other.Sizes;
    SegmentFrames = other.SegmentFrames;
    if (touchAfter)
        touch();
}

void Curve::segmentDistance(int s, vec3& p0, vec3& p1, float& d, float& s0, float& s1) const
{
    segmentEnds(s, p0, p1, s0, s1);
    d = (p1 - p0).length();
}

void Curve::close()
{
    const int n = int(Points.size());
    if (n < 2)
        return; // nothing to close: a point cannot be joined to itself
    // Goes by list order, not by walking the chain, so point n - 1 and point 0 have to be the two
    // ends that are to be joined.
    addSegment(n - 1, 0, -1, -1, false, false);
    // The two points are now inside a loop, so their end and sharp marks go before the rebuild.
    for (int p : {0, n - 1})
        Points[std::size_t(p)].Flags &= uint8_t(~(cpEnd | cpSharp));
    rebuild(BoundsMode::BoxOnly);
}

// --- Editing

int Curve::addPoint(const vec3& position, bool sharp, int segment)
{
    CurvePoint p;
    p.Position = position;
    p.Segment = segment;
    p.Flags = uint8_t(cpAlive | (sharp ? cpSharp : 0));
    Points.push_back(p);
    // Sizes must stay as long as Points while HasSizes is on, since both are read with the same
    // index. The overload with a size relies on this push when it overwrites Sizes.back().
    if (HasSizes)
        Sizes.push_back(kHalfOne);
    return int(Points.size()) - 1;
}

int Curve::addPoint(const vec3& position, float size, bool sharp, int segment)
{
    const int i = addPoint(position, sharp, segment);
    if (HasSizes)
        Sizes.back() = floatToHalf(size);
    return i;
}

// Extends each list that runs parallel to Segments, so that one index fits them all. Neither the
// neighbours' Prev and Next nor the points' Segment are changed to refer to the new record.
int Curve::addSegment(const CurveSegment& record)
{
    Segments.push_back(record);
    if (HasSizes)
        SegmentFrames.emplace_back();
    if (AttributeKind == AttributeLayout::Materials)
        SegmentMaterials.emplace_back();
    else if (AttributeKind == AttributeLayout::Values)
        SegmentValues.push_back(0);
    return int(Segments.size()) - 1;
}

int Curve::addSegment(int p0, int p1, int prev, int next, bool sharpP0, bool sharpP1)
{
    CurveSegment s;
    s.P0 = p0;
    s.P1 = p1;
    s.Prev = prev;
    s.Next = next;
    s.Flags = uint8_t(csAlive | (sharpP0 ? csSharpP0 : 0) | (sharpP1 ? csSharpP1 : 0));
    return addSegment(s);
}

// A negative n counts as 0. Segments are not looked at, so the caller must deal with those that
// refer to removed points.
void Curve::resize(int n)
{
    Points.resize(std::size_t(std::max(n, 0)));
    if (HasSizes)
        Sizes.resize(Points.size(), kHalfOne);
}

void Curve::resizeSegments(int n)
{
    const std::size_t count = std::size_t(std::max(n, 0));
    Segments.resize(count);
    if (HasSizes)
        SegmentFrames.resize(count);
    if (AttributeKind == AttributeLayout::Materials)
        SegmentMaterials.resize(count);
    else if (AttributeKind == AttributeLayout::Values)
        SegmentValues.resize(count, 0);
}

// Sharpness is stored twice, on the points and on the segment ends, and both are changed together
// so that they agree. The segments are renumbered afterwards.
void Curve::setSharp(bool on)
{
    for (CurvePoint& p : Points)
        p.Flags = on ? uint8_t(p.Flags | cpSharp) : uint8_t(p.Flags & ~cpSharp);
    const uint8_t ends = csSharpP0 | csSharpP1;
    for (CurveSegment& s : Segments)
        s.Flags = on ? uint8_t(s.Flags | ends) : uint8_t(s.Flags & ~ends);
    numberSegments();
}

// other must be a different curve, because the loops run to other's size while this curve grows.
// Positions are taken over as stored, without converting between the two placements.
void Curve::append(const Curve& other)
{
    const int points = int(Points.size());
    const int segments = int(Segments.size());
    for (std::size_t i = 0; i < other.Points.size(); ++i) {
        CurvePoint p = other.Points[i];
        p.Position = other.point(int(i));
        if (p.Segment >= 0)
            p.Segment += segments;
        Points.push_back(p);
        if (HasSizes)
            Sizes.push_back(other.HasSizes ? other.Sizes[i] : kHalfOne);
    }
    for (std::size_t i = 0; i < other.Segments.size(); ++i) {
        // Indices shift by the counts from before the call and -1 stays -1. Onto 5 points and 4
        // segments, a segment with P0 0, P1 1, Prev -1, Next 1 arrives as 5, 6, -1, 5.
        CurveSegment s = other.Segments[i];
        s.P0 += points;
        s.P1 += points;
        if (s.Prev >= 0)
            s.Prev += segments;
        if (s.Next >= 0)
            s.Next += segments;
        Segments.push_back(s);
        // A curve without sizes normally has no frames, hence the test of the index; its segments
        // get default ones.
        if (HasSizes)
            SegmentFrames.push_back(i < other.SegmentFrames.size() ? other.SegmentFrames[i] : CurveSegmentFrame());
        if (AttributeKind == AttributeLayout::Materials)
            SegmentMaterials.emplace_back();
        else if (AttributeKind == AttributeLayout::Values)
            SegmentValues.push_back(0);
    }
}

// --- Queries

vec3 Curve::point(int i) const
{
    return UsesSculptCopy ? curveSculptCopy()[i] : Points[std::size_t(i)].Position;
}

// Writes to the same place that point() reads. During a stroke Points therefore keeps the old
// position.
void Curve::setPoint(int i, const vec3& p)
{
    if (UsesSculptCopy)
        curveSculptCopy()[i] = p;
    else
        Points[std::size_t(i)].Position = p;
}

// Gives 1 when the curve has no sizes and also when the list is shorter than the points.
float Curve::size(int i) const
{
    return HasSizes && std::size_t(i) < Sizes.size() ? halfToFloat(Sizes[std::size_t(i)]) : 1.0f;
}

double Curve::totalLength() const
{
    double sum = 0.0;
    for (const CurveSegment& s : Segments)
        sum += double((point(s.P1) - point(s.P0)).length());
    return sum;
}

std::vector<int> Curve::segmentsOfPoint(int p) const
{
    std::vector<int> out;
    if (p < 0 || std::size_t(p) >= Points.size())
        return out;
    const int s = Points[std::size_t(p)].Segment;
    if (s < 0 || std::size_t(s) >= Segments.size())
        return out;
    out.push_back(s);
    const CurveSegment& seg = Segments[std::size_t(s)];
    // A point stores one of its segments; the other is found through the links. Segments run from
    // P0 to P1, so Prev shares P0 and Next shares P1. With segments 0 (0,1) and 1 (1,2), point 1
    // storing segment 0 is its P1, so Next adds segment 1. This needs oriented chains.
    const int other = seg.P0 == p ? seg.Prev : seg.Next;
    if (other >= 0)
        out.push_back(other);
    return out;
}

std::vector<int> Curve::neighbourPoints(int p) const
{
    std::vector<int> out;
    for (int s : segmentsOfPoint(p)) {
        const CurveSegment& seg = Segments[std::size_t(s)];
        out.push_back(seg.P0 == p ? seg.P1 : seg.P0);
    }
    return out;
}

// Passing -1 as from excludes nothing and gives the first neighbour. At the end of a chain, coming
// from its one neighbour, the result is -1; so it is on a loop of two points, where both
// neighbours are the same point.
int Curve::nextPoint(int p, int from) const
{
    for (int q : neighbourPoints(p))
        if (q != from)
            return q;
    return -1;
}

int Curve::segmentBetween(int a, int b) const
{
    if (a < 0 || b < 0)
        return -1;
    for (int s : segmentsOfPoint(a)) {
        const CurveSegment& seg = Segments[std::size_t(s)];
        if (seg.P0 == b || seg.P1 == b)
            return s;
    }
    return -1;
}

// Follows Prev back to the segment that has none. A loop has no such segment, so s itself is
// returned and the answer depends on where the search began. The guard bounds the search when the
// links circle without reaching s.
int Curve::chainStart(int s) const
{
    int c = s;
    for (std::size_t guard = 0; guard <= Segments.size(); ++guard) {
        const int prev = Segments[std::size_t(c)].Prev;
        if (prev < 0)
            return c;
        if (prev == s)
            return s;
        c = prev;
    }
    return s;
}

void Curve::segmentPoints(int s, vec3& p0, vec3& p1) const
{
    const CurveSegment& seg = Segments[std::size_t(s)];
    p0 = point(seg.P0);
    p1 = point(seg.P1);
}

void Curve::segmentSizes(int s, float& s0, float& s1) const
{
    const CurveSegment& seg = Segments[std::size_t(s)];
    s0 = size(seg.P0);
    s1 = size(seg.P1);
}

void Curve::segmentEnds(int s, vec3& p0, vec3& p1, float& s0, float& s1) const
{
    segmentPoints(s, p0, p1);
    segmentSizes(s, s0, s1);
}

// The point's own position is not part of the average: neighbours at x 0 and x 2 give x 1 wherever
// the point lies. An end point has one neighbour and gets exactly that position, while sharp and
// isolated points stay put.
vec3 Curve::neighbourAverage(int p) const
{
    if (Points[std::size_t(p)].Flags & cpSharp)
        return point(p);
    const std::vector<int> n = neighbourPoints(p);
    if (n.empty())
        return point(p);
    vec3 sum;
    for (int q : n)
        sum += point(q);
    return sum / float(n.size());
}

} // namespace tam
