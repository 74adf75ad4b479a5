/*
 * Repeats an item along the chains of an axis curve (Array) or sets it at the chain ends (Ender).
 * In both, copies() computes one matrix per copy in the curve's element space, tagged with a
 * segment. collectInstances turns these into list entries below the tool's own entry, while
 * explode turns them into objects in a new group. Array::copies also leaves the start of each
 * chain in ChainStarts, which Array::explode reads right afterwards, and uses csVisited on the
 * curve's segments as a scratch mark that it clears before returning.
 */
#include "Scene/Items/ToolItem.h"

#include "util/Assert.h"
#include "Scene/Commands/ToolListCommands.h"
#include "Scene/SceneHistory.h"

#include <cmath>

namespace tam {

namespace {

// The rows of axes become the frame's axes, all scaled alike; the origin is not scaled.
mat34 scaledFrame(const Matrix3<double>& axes, double scale, const dvec3& origin)
{
    mat34 m;
    for (int a = 0; a < 3; ++a)
        m.setAxis(a, axes.row(a) * scale);
    m.setOrigin(origin);
    return m;
}

// Rows are axes here, so a positive angle turns x towards y: at 90 degrees the x axis becomes (0,
// 1, 0).
mat34 turnAboutZ(double angle)
{
    const double c = std::cos(angle), s = std::sin(angle);
    return mat34(Matrix3<double>(dvec3(c, s, 0), dvec3(-s, c, 0), dvec3(0, 0, 1)));
}

// Copies of the chain starting at segment first, marking its segments
// visited; true when the chain is closed.
struct ChainWalk {
    const Curve& curve;
    bool edgeMode;
    bool forBake;

    // Centres the item on the segment and scales it by the segment's length. A segment from (0, 0,
    // 0) to (4, 0, 0) gives origin (2, 0, 0) and, with a length of 4, scale 4.
    ItemCopy edgeCopy(int s) const
    {
        vec3 p0, p1;
        float length = 0, s0 = 0, s1 = 0;
        curve.segmentDistance(s, p0, p1, length, s0, s1);
        const dvec3 mid = (dvec3(p0) + dvec3(p1)) * 0.5;
        return ItemCopy{scaledFrame(curve.segmentFrame(s), double(length), mid), s};
    }

    // A drawn copy keeps scale 1 and asks pointFrame with its flag set; a baked copy clears that
    // flag and takes the length of segment s as its scale instead.
    ItemCopy pointCopy(int p, int s) const
    {
        double scale = 1.0;
        if (forBake) {
            vec3 p0, p1;
            float length = 0, s0 = 0, s1 = 0;
            curve.segmentDistance(s, p0, p1, length, s0, s1);
            scale = double(length);
        }
        return ItemCopy{scaledFrame(curve.pointFrame(p, !forBake), scale, dvec3(curve.point(p))), s};
    }

    // Edge mode adds one copy per segment. Point mode adds the first point up front and then the
    // far point of each segment, so an open chain of 3 segments gives 3 edge copies or 4 point
    // copies.
    bool walk(Curve& c, int first, std::vector<ItemCopy>& out) const
    {
        if (!edgeMode)
            out.push_back(pointCopy(c.Segments[std::size_t(first)].P0, first));
        int s = first;
        // Next links that loop without meeting first again would run forever; after as many steps
        // as the curve has segments the walk stops and reports the chain as open.
        for (std::size_t guard = 0; guard < c.Segments.size(); ++guard) {
            CurveSegment& seg = c.Segments[std::size_t(s)];
            seg.Flags |= csVisited;
            out.push_back(edgeMode ? edgeCopy(s) : pointCopy(seg.P1, s));
            if (seg.Next < 0)
                return false;
            if (seg.Next == first)
                return true;
            s = seg.Next;
        }
        return false;
    }
};

} // namespace

Array::Array(const Shared<tam::Element>& axis, Tool* item, const mat34& itemOffset, ArrayKind type, const mat34* custom,
             const mat34& frame, const mat34& offset, const tam::Material& material)
    : ToolItemAxis(axis, item, itemOffset, frame, offset, material), ArrayType(type)
{
    // A Custom array without a matrix falls back to the default for its type. For the other types
    // a passed matrix is ignored, so instantiate can hand over its own in every case.
    ArrayMatrix = (type == ArrayKind::Custom && custom) ? *custom : defaultArrayMatrix(type);
}

Array::Array() = default;

Tool* Array::instantiate(bool inScene, const mat34& frame, const mat34& offset)
{
    Tool* t = new Array(ElementRef, nullptr, mat34(), ArrayType, &ArrayMatrix, frame, offset, Material);
    copySettingsTo(inScene, t, true);
    return t;
}

std::vector<ItemCopy> Array::copies(bool forBake)
{
    std::vector<ItemCopy> out;
    Curve* c = framedAxis();
    if (!c)
        return out;
    const ChainWalk walker{*c, EdgeMode != CopyPerPoint, forBake};
    ChainStarts.clear();
    for (std::size_t s = 0; s < c->Segments.size(); ++s) {
        if (c->Segments[s].Flags & csVisited)
            continue;
        const std::size_t start = out.size();
        // In edge mode, chains of 3 and 2 segments record 0 and 3, which explode reads as the
        // ranges 0 to 2 and 3 to 4.
        ChainStarts.push_back(int(start));
        const bool closed = walker.walk(*c, c->chainStart(int(s)), out);
        const std::size_t n = out.size() - start;
        // An odd closed chain cannot alternate evenly; spreading one extra
        // turn over its copies closes it up smoothly.
        double step = 0.0;
        // In edge mode a closed chain of 5 segments gets a step of 270 / 5 = 54 degrees as Chain
        // and 180 / 5 = 36 as Zipper, so copy 4 is turned by 216 or 144 degrees.
        if (closed && n % 2 == 1) {
            if (ArrayType == ArrayKind::Chain)
                step = 1.5 * kPi / double(n);
            else if (ArrayType == ArrayKind::Zipper)
                step = kPi / double(n);
        }
        for (std::size_t k = 0; k < n; ++k) {
            // Every second copy takes ArrayMatrix, counted from the start of its own chain. It is
            // applied before the placement, as is the extra turn, so both act in the item's own
            // space and leave the copy's origin calculation alone.
            mat34 pre = ArrayType != ArrayKind::Plain && k % 2 == 1 ? ArrayMatrix : mat34();
            if (step != 0.0)
                pre = composeTransforms(pre, turnAboutZ(step * double(k)));
            mat34& m = out[start + k].Matrix;
            m = composeTransforms(pre, m);
        }
    }
    for (CurveSegment& seg : c->Segments)
        seg.Flags &= uint8_t(~csVisited);
    return out;
}

void Array::collectInstances(std::vector<Tool*>& tools, std::vector<mat34>& matrices, std::vector<int>& parents,
                             std::vector<int>& tags, bool recurse, mat34 m, int parent, int tag)
{
    if (!framedAxis())
        return;
    // Read before the base call appends anything, so that it is the index of the array's own
    // entry, which the copies below name as their parent.
    const int self = int(tools.size());
    Tool::collectInstances(tools, matrices, parents, tags, recurse, m, parent, tag);
    const ItemInstances item = collectItem();
    // The copies follow the array's orientation mode, as the array itself
    // would be drawn.
    const mat34 w = composeTransforms(axisMatrix(), renderMatrix(m));
    for (const ItemCopy& copy : copies(false))
        appendCopy(item, composeTransforms(copy.Matrix, w), self, copy.Segment, tools, matrices, parents, tags);
}

std::deque<Tool*> Array::explode()
{
    Curve* c = axis();
    const bool noSegments = !c || c->Segments.empty();
    if (noSegments && Children.empty())
        return {};
    Tool* group = makeBakeGroup();
    if (!noSegments && Item) {
        const std::vector<ItemCopy> all = copies(true);
        const mat34 toModel = axisMatrix();
        // Each chain is pushed as a command of its own. The end of the last chain is the end of
        // the whole list, as ChainStarts holds starts only.
        for (std::size_t chain = 0; chain < ChainStarts.size(); ++chain) {
            const std::size_t end = chain + 1 < ChainStarts.size() ? std::size_t(ChainStarts[chain + 1]) : all.size();
            std::vector<mat34> placements;
            for (std::size_t k = std::size_t(ChainStarts[chain]); k < end; ++k)
                placements.push_back(composeTransforms(all[k].Matrix, toModel));
            History::instance().push(new CommandAddObjectsOnParent(group, Item, mat34(), placements));
        }
    }
    moveChildrenTo(group);
    TAM_ASSERT(group->isGroup());
    return {group};
}

// --- Ender ---

Tool* Ender::instantiate(bool inScene, const mat34& frame, const mat34& offset)
{
    Tool* t = new Ender(ElementRef, nullptr, mat34(), frame, offset, Material);
    copySettingsTo(inScene, t, true);
    return t;
}

// EndPoints holds point numbers counted from 1, with the sign telling the end: 1 is point 0 as the
// first of its chain and has its z axis flipped, while -5 is point 4 as the last of its chain and
// keeps its frame. An entry must not be 0, which would give point -1.
std::vector<ItemCopy> Ender::copies()
{
    std::vector<ItemCopy> out;
    Curve* c = framedAxis();
    if (!c)
        return out;
    c->updateDerived();
    for (std::size_t i = 0; i < c->EndFrames.size() && i < c->EndPoints.size(); ++i) {
        mat34 e = c->EndFrames[i];
        const int entry = c->EndPoints[i];
        // A chain's first point: the mirrored frame points away from the
        // curve, as the last point's does.
        if (entry > 0)
            e.setAxis(2, e.axis(2) * -1.0);
        const int p = std::abs(entry) - 1;
        const double size = double(c->size(p));
        // The item is sized by the curve's size at that point, not by a segment length as in an
        // array.
        for (int a = 0; a < 3; ++a)
            e.setAxis(a, e.axis(a) * size);
        out.push_back(ItemCopy{e, c->Points[std::size_t(p)].Segment});
    }
    return out;
}

void Ender::collectInstances(std::vector<Tool*>& tools, std::vector<mat34>& matrices, std::vector<int>& parents,
                             std::vector<int>& tags, bool recurse, mat34 m, int parent, int tag)
{
    if (!framedAxis())
        return;
    const int self = int(tools.size());
    Tool::collectInstances(tools, matrices, parents, tags, recurse, m, parent, tag);
    const ItemInstances item = collectItem();
    // Uses the plain matrix here, where Array goes through renderMatrix.
    const mat34 w = composeTransforms(axisMatrix(), composeTransforms(matrix(), m));
    for (const ItemCopy& copy : copies())
        appendCopy(item, composeTransforms(copy.Matrix, w), self, copy.Segment, tools, matrices, parents, tags);
}

std::deque<Tool*> Ender::explode()
{
    Curve* c = axis();
    const bool noSegments = !c || c->Segments.empty();
    if (noSegments && Children.empty())
        return {};
    std::vector<ItemCopy> ends;
    if (!noSegments)
        ends = copies();
    // Checked before the group is made: a curve can have segments but no ends, and without
    // children there would be nothing to put into the group.
    if (ends.empty() && Children.empty())
        return {};
    Tool* group = makeBakeGroup();
    if (!ends.empty() && Item) {
        std::vector<mat34> placements;
        placements.reserve(ends.size());
        const mat34 toModel = axisMatrix();
        for (const ItemCopy& e : ends)
            placements.push_back(composeTransforms(e.Matrix, toModel));
        History::instance().push(new CommandAddObjectsOnParent(group, Item, mat34(), placements));
    }
    moveChildrenTo(group);
    TAM_ASSERT(group->isGroup());
    return {group};
}

} // namespace tam
