// Slivers at the seams of touching operands: where the tool was moved a
// hair to decide a contact, the curve vertices are put back on the operands
// where they are, and the triangles between a seam and the edge or corner
// it was moved off keep no area. They are removed here, on the finished
// result, by local changes that keep a closed manifold closed: an edge
// collapse (for a sliver whose corners coincide), an edge flip (for a cap,
// whose middle corner lies on its longest edge: the flip splits the
// neighbour at that corner), the same corner taken into a polygon that
// borders the cap, a cut along a seam that shrank to a point between
// solids that touch there (or a neck between two coincident corners), and
// the removal of a shell shrunk to a point or pressed flat, and of the
// corners of a fin folded flat in its plane, whose faces give way to
// triangles over the polygon around each.
#include "Booleans/BooleanSlivers.h"

#include "Booleans/BooleanParallel.h"
#include "Booleans/BooleanStages.h"
#include "Scene/Elements/Mesh/Predicates.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <mutex>
#include <tuple>
#include <vector>

namespace tam {

double sliverArea(double size)
{
    return 1e-12 * size * size;
}

namespace {

// Seam corners put back from a moved run lie a few float steps apart at
// most: an edge shorter than this share of the operands' size (some ten
// float steps) is one corner twice, and collapsing it moves nothing that
// can be seen.
constexpr double kCoincident = 1e-6;
// A longer edge is collapsed only when no flip helps, and only while the
// volume moves by less than this share of the size cubed.
constexpr double kCollapseReach = 1e-5;
constexpr double kVolumeBudget = 1e-9;
// Changes per sliver found, so that a cluster of corners on one line
// cannot flip back and forth forever.
constexpr int kChangesPerSliver = 8;
// The most faces a shell shrunk to a point is looked for in.
constexpr std::size_t kSpeckFaces = 64;
// The most faces around a corner of a fin pressed flat, and the most
// corners of one fin taken away in one change.
constexpr std::size_t kFoldFaces = 12;
constexpr int kFoldCorners = 8;

dvec3 at(const Mesh& m, int v)
{
    return dvec3(m.verts[std::size_t(v)].position);
}

// Twice the vector area of a face, and the volume its fan encloses with o
// (six times), with the corner moved replaced by to.
struct FaceMeasure {
    dvec3 area;
    double volume = 0;
};
FaceMeasure measureFace(const Mesh& m, int f, const dvec3& o, int moved = -1, const dvec3& to = dvec3())
{
    FaceMeasure r;
    const int first = m.faces[std::size_t(f)].edge;
    const auto place = [&](int v) { return v == moved ? to : at(m, v); };
    const dvec3 p0 = place(m.edges[std::size_t(first)].v0);
    int h = m.edges[std::size_t(first)].next;
    for (int guard = 0; m.edges[std::size_t(h)].next != first && guard < 1 << 20; ++guard) {
        const Mesh::Edge& e = m.edges[std::size_t(h)];
        const dvec3 p1 = place(e.v0), p2 = place(e.v1);
        r.area += cross(p1 - p0, p2 - p0);
        r.volume += dot(p0 - o, cross(p1 - o, p2 - o));
        h = e.next;
    }
    return r;
}

// Twice the area against twice the limit, squared: no root for the faces
// far above it.
bool areaBelow(const dvec3& twiceArea, double limit)
{
    return lengthSquared(twiceArea) < 4 * limit * limit;
}

bool isTriangle(const Mesh& m, int h)
{
    const Mesh::Edge& e = m.edges[std::size_t(h)];
    return m.edges[std::size_t(m.edges[std::size_t(e.next)].next)].next == h;
}

// The half-edges leaving the start of h, h first.
std::vector<int> outgoing(const Mesh& m, int h)
{
    std::vector<int> out;
    int g = h;
    do {
        out.push_back(g);
        g = m.edges[std::size_t(m.edges[std::size_t(g)].prev)].twin;
    } while (g != h && out.size() < (1u << 16));
    return out;
}

std::vector<int> neighbours(const Mesh& m, const std::vector<int>& out)
{
    std::vector<int> n;
    n.reserve(out.size());
    for (int g : out)
        n.push_back(m.edges[std::size_t(g)].v1);
    std::sort(n.begin(), n.end());
    return n;
}

bool faceHolds(const Mesh& m, int f, int v)
{
    const int first = m.faces[std::size_t(f)].edge;
    int h = first;
    do {
        if (m.edges[std::size_t(h)].v0 == v)
            return true;
        h = m.edges[std::size_t(h)].next;
    } while (h != first);
    return false;
}

// The corner positions of a face in order, placed by place when given.
std::vector<dvec3> placedCorners(const Mesh& m, int f, const mat34* place)
{
    std::vector<dvec3> corners;
    for (int v : m.faceVerticesOf(f))
        corners.push_back(place ? place->transformPoint(at(m, v)) : at(m, v));
    return corners;
}

// The corner positions of a face, sorted: two faces with the same corners
// in any order compare equal.
std::vector<dvec3> cornerKey(const Mesh& m, int f, const mat34* place)
{
    std::vector<dvec3> key = placedCorners(m, f, place);
    std::sort(key.begin(), key.end(),
              [](const dvec3& p, const dvec3& q) { return std::tie(p.x, p.y, p.z) < std::tie(q.x, q.y, q.z); });
    return key;
}

// The alive faces of m whose area lies below limit (in the frame place
// takes m to, when given), in order.
std::vector<int> facesBelow(const Mesh& m, double limit, const mat34* place)
{
    std::mutex lock;
    std::vector<int> found;
    forBlocks(m.faces.size(), [&](std::size_t begin, std::size_t end) {
        std::vector<int> here;
        for (std::size_t f = begin; f < end; ++f) {
            if (!m.faces[f].alive())
                continue;
            dvec3 twice;
            if (!place) {
                twice = measureFace(m, int(f), dvec3()).area;
            } else {
                const std::vector<dvec3> corners = placedCorners(m, int(f), place);
                for (std::size_t i = 1; i + 1 < corners.size(); ++i)
                    twice += cross(corners[i] - corners[0], corners[i + 1] - corners[0]);
            }
            if (areaBelow(twice, limit))
                here.push_back(int(f));
        }
        if (!here.empty()) {
            std::lock_guard<std::mutex> guard(lock);
            found.insert(found.end(), here.begin(), here.end());
        }
    });
    std::sort(found.begin(), found.end());
    return found;
}

void growBox(double box[6], const dvec3& p)
{
    for (int k = 0; k < 3; ++k) {
        box[k] = std::min(box[k], p[k]);
        box[3 + k] = std::max(box[3 + k], p[k]);
    }
}

// Grows box by the alive vertices of m, placed by place when given.
void growByVertices(double box[6], const Mesh& m, const mat34* place)
{
    std::mutex lock;
    forBlocks(m.verts.size(), [&](std::size_t begin, std::size_t end) {
        double here[6] = {HUGE_VAL, HUGE_VAL, HUGE_VAL, -HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
        for (std::size_t i = begin; i < end; ++i) {
            const Mesh::Vertex& v = m.verts[i];
            if (v.alive())
                growBox(here, place ? place->transformPoint(dvec3(v.position)) : dvec3(v.position));
        }
        std::lock_guard<std::mutex> guard(lock);
        growBox(box, dvec3(here[0], here[1], here[2]));
        growBox(box, dvec3(here[3], here[4], here[5]));
    });
}

// The largest extent of the operands' joint box in a's local frame.
double operandsSize(const Mesh& a, const Mesh& b, const mat34& toA)
{
    double box[6] = {HUGE_VAL, HUGE_VAL, HUGE_VAL, -HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    growByVertices(box, a, nullptr);
    growByVertices(box, b, &toA);
    return std::max({box[3] - box[0], box[4] - box[1], box[5] - box[2], 0.0});
}

class SliverPass {
public:
    SliverPass(Mesh& mesh, double extent) : m(mesh), size(extent), limit(sliverArea(extent)) { }

    // The slivers the operands held already stay as they are.
    void keep(const std::vector<std::vector<dvec3>>& keys) { kept = keys; }

    // Works the slivers off, round after round while a round changes
    // anything (a sliver that waits for its neighbours is tried again);
    // true when anything changed.
    bool run(std::vector<int> work)
    {
        int budget = kChangesPerSliver * int(work.size()) + 16;
        bool changed = false, progress = true;
        while (!work.empty() && budget > 0 && progress) {
            progress = false;
            std::vector<int> next;
            for (int f : work) {
                if (!isSliver(f) || isKept(f))
                    continue;
                touched.clear();
                if (budget <= 0 || !mend(f)) {
                    next.push_back(f);
                    continue;
                }
                changed = progress = true;
                --budget;
                for (int g : touched)
                    if (isSliver(g))
                        next.push_back(g);
            }
            std::sort(next.begin(), next.end());
            next.erase(std::unique(next.begin(), next.end()), next.end());
            work.swap(next);
        }
        return changed;
    }

private:
    Mesh& m;
    double size, limit;
    std::vector<std::vector<dvec3>> kept;
    std::vector<int> touched; // faces the last change rebuilt

    Mesh::Edge& edge(int h) { return m.edges[std::size_t(h)]; }

    bool isSliver(int f)
    {
        const Mesh::Face& face = m.faces[std::size_t(f)];
        return face.alive() && isTriangle(m, face.edge) && areaBelow(measureFace(m, f, dvec3()).area, limit);
    }

    bool isKept(int f)
    {
        if (kept.empty())
            return false;
        const std::vector<dvec3> key = cornerKey(m, f, nullptr);
        const double close = 1e-6 * size;
        for (const std::vector<dvec3>& k : kept) {
            if (k.size() != key.size())
                continue;
            bool same = true;
            for (std::size_t i = 0; i < k.size() && same; ++i)
                same = (k[i] - key[i]).length() <= close;
            if (same)
                return true;
        }
        return false;
    }

    // One change that removes sliver f: a collapse of a short edge when
    // its ends coincide, else a flip of its long edge, else a collapse
    // that moves the volume by next to nothing. The short edges are tried
    // shortest first: where the corners all coincide, one edge may be held
    // by its neighbours where another is free.
    bool mend(int f)
    {
        if (dropSpeck(f))
            return true;
        std::array<std::pair<double, int>, 3> sides;
        const int h0 = m.faces[std::size_t(f)].edge;
        for (int h = h0, i = 0; i < 3; ++i, h = edge(h).next)
            sides[std::size_t(i)] = {(at(m, edge(h).v1) - at(m, edge(h).v0)).length(), h};
        std::sort(sides.begin(), sides.end());
        for (const auto& [length, h] : sides)
            if (length <= kCoincident * size && (collapseEither(h) || openPinch(h)))
                return true;
        const int longest = sides[2].second;
        if (flip(longest) || zip(longest) || absorb(longest) || collapseTip(longest))
            return true;
        for (const auto& [length, h] : sides)
            if (length <= kCollapseReach * size && collapseEither(h))
                return true;
        return unfoldFin(f);
    }

    // A closed shell of a few faces that holds nothing goes whole: its
    // faces all lack area (a dent or a neck that the seams shrank to a
    // point, or a fin pressed flat onto a line), or it is pressed flat (a
    // sheet of two faces back to back, their corners a seam's rounding
    // apart, that a touching contact leaves), its mean thickness below the
    // seams' rounding and its volume within the budget.
    bool dropSpeck(int f)
    {
        std::vector<int> shell = {f};
        const dvec3 o = at(m, edge(m.faces[std::size_t(f)].edge).v0);
        double area = 0, volume = 0;
        bool specks = true;
        for (std::size_t i = 0; i < shell.size(); ++i) {
            const FaceMeasure measure = measureFace(m, shell[i], o);
            area += measure.area.length() / 2;
            volume += measure.volume / 6;
            specks = specks && measure.area.length() / 2 < limit;
            const int first = m.faces[std::size_t(shell[i])].edge;
            int h = first;
            do {
                const int g = edge(edge(h).twin).face;
                if (std::find(shell.begin(), shell.end(), g) == shell.end()) {
                    if (shell.size() >= kSpeckFaces)
                        return false;
                    shell.push_back(g);
                }
                h = edge(h).next;
            } while (h != first);
        }
        const bool flat =
            std::abs(volume) <= kVolumeBudget * size * size * size && std::abs(volume) <= area * kCoincident * size;
        if (!specks && !flat)
            return false;
        for (int g : shell) {
            const int first = m.faces[std::size_t(g)].edge;
            int h = first;
            do {
                edge(h).set(Mesh::efAlive, false);
                m.verts[std::size_t(edge(h).v1)].set(Mesh::vfAlive, false);
                m.verts[std::size_t(edge(h).v1)].e = Mesh::None;
                h = edge(h).next;
            } while (h != first);
            m.faces[std::size_t(g)].set(Mesh::ffAlive, false);
        }
        m.NeedsCompaction = true;
        return true;
    }

    // The faces around a corner v, in order: spokes[i] leaves v for
    // ring[i], rim[i] runs from ring[i] to ring[i + 1] in the same face.
    struct Fan {
        std::vector<int> spokes, rim, ring;
    };

    // A fin pressed flat: where a seam ran along an edge line of the tool,
    // the surface can run out along a plane and back on itself with no
    // thickness between, and a cap on that line is then held by the fin's
    // edges so that no flip applies. A corner of f whose faces all lie in
    // one plane and fold back goes, its faces giving way to triangles over
    // the polygon around it in that plane; the fin's other corners that
    // are left so go too, which takes the fin away whole.
    bool unfoldFin(int f)
    {
        std::vector<int> ring;
        for (int v : m.faceVerticesOf(f))
            if (unfold(v, ring)) {
                std::vector<int> work = ring;
                for (int gone = 1; gone < kFoldCorners && !work.empty();) {
                    const int w = work.back();
                    work.pop_back();
                    if (m.verts[std::size_t(w)].alive() && unfold(w, ring)) {
                        ++gone;
                        work.insert(work.end(), ring.begin(), ring.end());
                    }
                }
                return true;
            }
        return false;
    }

    // Takes v away when its fan is a fin pressed flat; ring receives the
    // corners around it.
    bool unfold(int v, std::vector<int>& ring)
    {
        Fan fan;
        dvec3 facing;
        Triangles triangles;
        if (!fanOf(v, fan) || !foldedFlat(v, fan, facing) || !triangulate(v, fan, facing, triangles))
            return false;
        replaceFan(v, fan, triangles, facing);
        ring = fan.ring;
        return true;
    }

    bool fanOf(int v, Fan& fan)
    {
        const int in = m.verts[std::size_t(v)].e;
        if (in < 0 || !m.verts[std::size_t(v)].alive())
            return false;
        fan.spokes = outgoing(m, edge(in).next);
        if (fan.spokes.size() < 3 || fan.spokes.size() > kFoldFaces)
            return false;
        for (int g : fan.spokes) {
            if (!isTriangle(m, g))
                return false;
            fan.rim.push_back(edge(g).next);
            fan.ring.push_back(edge(g).v1);
        }
        std::vector<int> sorted = fan.ring;
        std::sort(sorted.begin(), sorted.end());
        return std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end();
    }

    // Whether the faces of the fan around v lie in one plane (that of its
    // widest face) and some turn their back on it; facing receives their
    // joint vector area (twice), the facing of the polygon around v.
    bool foldedFlat(int v, const Fan& fan, dvec3& facing)
    {
        const dvec3 o = at(m, v);
        std::vector<dvec3> areas;
        dvec3 widest;
        facing = dvec3();
        for (int g : fan.spokes) {
            areas.push_back(measureFace(m, edge(g).face, o).area);
            facing += areas.back();
            if (lengthSquared(areas.back()) > lengthSquared(widest))
                widest = areas.back();
        }
        if (areaBelow(widest, limit) || areaBelow(facing, limit))
            return false;
        const dvec3 n = widest / widest.length();
        for (int w : fan.ring)
            if (std::abs(dot(at(m, w) - o, n)) > kCoincident * size)
                return false;
        return std::any_of(areas.begin(), areas.end(),
                           [&](const dvec3& a) { return dot(a, n) < 0 && !areaBelow(a, limit); });
    }

    using Point2 = std::array<double, 2>;
    using Triangles = std::vector<std::array<int, 3>>;

    // Triangles over the polygon of the fan's ring (as ring positions), cut
    // off ear by ear in the plane across facing: each keeps area and faces
    // that way, no new edge joins corners that an edge joins already, and
    // the volume moves by less than the budget.
    bool triangulate(int v, const Fan& fan, const dvec3& facing, Triangles& triangles)
    {
        const dvec3 n = facing / facing.length();
        const dvec3 across = std::abs(n.x) < 0.9 ? cross(n, dvec3(1, 0, 0)) : cross(n, dvec3(0, 1, 0));
        const dvec3 u = across / across.length(), w = cross(n, u), o = at(m, v);
        std::vector<Point2> p;
        for (int r : fan.ring)
            p.push_back({dot(at(m, r) - o, u), dot(at(m, r) - o, w)});
        if (!simplePolygon(p) || !clipEars(fan, p, triangles))
            return false;
        if (fan.ring.size() == 3 && closesShell(fan))
            return false;
        double volume = 0;
        for (const auto& t : triangles) {
            const dvec3 a = at(m, fan.ring[std::size_t(t[0])]), b = at(m, fan.ring[std::size_t(t[1])]),
                        c = at(m, fan.ring[std::size_t(t[2])]);
            const dvec3 twice = cross(b - a, c - a);
            if (areaBelow(twice, limit) || dot(twice, n) <= 0)
                return false;
            volume += dot(a - o, cross(b - o, c - o));
        }
        return std::abs(volume) / 6 <= kVolumeBudget * size * size * size;
    }

    bool clipEars(const Fan& fan, const std::vector<Point2>& p, Triangles& triangles)
    {
        std::vector<int> left(p.size());
        for (std::size_t i = 0; i < left.size(); ++i)
            left[i] = int(i);
        while (left.size() > 3) {
            const std::size_t s = left.size();
            std::size_t cut = 0;
            while (cut < s && !isEar(fan, p, left, cut))
                ++cut;
            if (cut == s)
                return false;
            triangles.push_back({left[(cut + s - 1) % s], left[cut], left[(cut + 1) % s]});
            left.erase(left.begin() + std::ptrdiff_t(cut));
        }
        triangles.push_back({left[0], left[1], left[2]});
        return true;
    }

    // Whether the closed polygon p runs round without crossing itself.
    static bool simplePolygon(const std::vector<Point2>& p)
    {
        const std::size_t k = p.size();
        for (std::size_t i = 0; i < k; ++i)
            for (std::size_t j = i + 2; j < k; ++j) {
                if (i == 0 && j + 1 == k)
                    continue;
                const Point2 &a = p[i], &b = p[(i + 1) % k], &c = p[j], &d = p[(j + 1) % k];
                const double t1 = orient2d(a.data(), b.data(), c.data()), t2 = orient2d(a.data(), b.data(), d.data()),
                             t3 = orient2d(c.data(), d.data(), a.data()), t4 = orient2d(c.data(), d.data(), b.data());
                if ((t1 <= 0) != (t2 <= 0) || t1 == 0 || t2 == 0)
                    if ((t3 <= 0) != (t4 <= 0) || t3 == 0 || t4 == 0)
                        return false;
            }
        return true;
    }

    // Whether the corner at left[i] is an ear: it turns the polygon's way,
    // no other corner lies in or on it, and its new edge is new.
    bool isEar(const Fan& fan, const std::vector<Point2>& p, const std::vector<int>& left, std::size_t i)
    {
        const std::size_t s = left.size();
        const int ia = left[(i + s - 1) % s], ib = left[i], ic = left[(i + 1) % s];
        const Point2 &a = p[std::size_t(ia)], &b = p[std::size_t(ib)], &c = p[std::size_t(ic)];
        if (orient2d(a.data(), b.data(), c.data()) <= 0)
            return false;
        for (int j : left)
            if (j != ia && j != ib && j != ic &&
                pointInTriangle(p[std::size_t(j)].data(), a.data(), b.data(), c.data()))
                return false;
        const int ra = fan.ring[std::size_t(ia)], rc = fan.ring[std::size_t(ic)];
        return findEdge(ra, rc) < 0;
    }

    // The one triangle over a ring of three would lie back to back with a
    // face already there.
    bool closesShell(const Fan& fan)
    {
        const int g = edge(edge(fan.rim[0]).twin).face;
        return isTriangle(m, edge(fan.rim[0]).twin) && edge(edge(fan.rim[1]).twin).face == g &&
               edge(edge(fan.rim[2]).twin).face == g;
    }

    // The fan's faces and v go; the triangles take the fan's face records
    // (those that face the polygon's way first) and its spokes' half-edges
    // for their new edges; the rim stays.
    void replaceFan(int v, const Fan& fan, const Triangles& triangles, const dvec3& facing)
    {
        std::vector<int> records, spare;
        for (bool along : {true, false})
            for (int g : fan.spokes)
                if ((dot(measureFace(m, edge(g).face, at(m, v)).area, facing) > 0) == along)
                    records.push_back(edge(g).face);
        for (int g : fan.spokes)
            for (int k : {g, int(edge(g).twin)}) {
                edge(k).set(Mesh::efAlive, false);
                spare.push_back(k);
            }
        for (int r : records)
            m.faces[std::size_t(r)].set(Mesh::ffAlive, false);
        m.verts[std::size_t(v)].set(Mesh::vfAlive, false);
        m.verts[std::size_t(v)].e = Mesh::None;
        std::vector<std::array<int, 3>> made; // ring positions from and to, and the half-edge
        for (std::size_t i = 0; i < triangles.size(); ++i) {
            std::array<int, 3> loop;
            for (std::size_t j = 0; j < 3; ++j)
                loop[j] = sideOf(fan, triangles[i][j], triangles[i][(j + 1) % 3], spare, made);
            for (std::size_t j = 0; j < 3; ++j)
                link(loop[j], loop[(j + 1) % 3], records[i]);
            m.faces[std::size_t(records[i])].edge = loop[0];
            m.faces[std::size_t(records[i])].set(Mesh::ffAlive, true);
            touched.push_back(records[i]);
        }
        const std::size_t k = fan.ring.size();
        for (std::size_t i = 0; i < k; ++i)
            m.verts[std::size_t(fan.ring[i])].e = fan.rim[(i + k - 1) % k];
        m.NeedsCompaction = true;
    }

    // The half-edge from ring position from to to: the rim's, or a new
    // edge's made of two spare records (their corners as the rim's that
    // end at the same corners).
    int sideOf(const Fan& fan, int from, int to, std::vector<int>& spare, std::vector<std::array<int, 3>>& made)
    {
        const std::size_t k = fan.ring.size();
        if (std::size_t(to) == (std::size_t(from) + 1) % k)
            return fan.rim[std::size_t(from)];
        for (const auto& e : made)
            if (e[0] == from && e[1] == to)
                return e[2];
        const int h = spare.back(), t = spare[spare.size() - 2];
        spare.resize(spare.size() - 2);
        edge(h) =
            Mesh::Edge::make(fan.ring[std::size_t(from)], fan.ring[std::size_t(to)], -1, -1, t, -1, Mesh::efAlive);
        edge(t) =
            Mesh::Edge::make(fan.ring[std::size_t(to)], fan.ring[std::size_t(from)], -1, -1, h, -1, Mesh::efAlive);
        // Their corner normals were the spokes' own: new corners have none.
        m.edges.normals[std::size_t(h)] = m.edges.normals[std::size_t(t)] = Mesh::CornerNormal{};
        copyCorner(fan.rim[(std::size_t(to) + k - 1) % k], h);
        copyCorner(fan.rim[(std::size_t(from) + k - 1) % k], t);
        made.push_back({from, to, h});
        made.push_back({to, from, t});
        return h;
    }

    // The collapse of h either way that moves the volume least.
    bool collapseEither(int h)
    {
        double moveH = 0, moveT = 0;
        const int t = edge(h).twin;
        const bool canH = collapsible(h, moveH), canT = collapsible(t, moveT);
        if (!canH && !canT)
            return false;
        collapse(canH && (!canT || std::abs(moveH) <= std::abs(moveT)) ? h : t);
        return true;
    }

    // Whether the start of h can go into its end: both faces of h are
    // triangles, the two ends share no neighbour but the faces' third
    // corners (and no face), no corner is left with fewer than three
    // edges, no face that stays turns over, and the volume moves by less
    // than the budget; volume receives that move (six times).
    bool collapsible(int h, double& volume)
    {
        const Mesh::Edge& e = edge(h);
        const int t = e.twin, u = e.v0, v = e.v1;
        if (!isTriangle(m, h) || !isTriangle(m, t))
            return false;
        const int x = edge(e.next).v1, y = edge(edge(t).next).v1;
        if (x == y)
            return false;
        const std::vector<int> outU = outgoing(m, h), outV = outgoing(m, t);
        const std::vector<int> nu = neighbours(m, outU), nv = neighbours(m, outV);
        std::vector<int> common;
        std::set_intersection(nu.begin(), nu.end(), nv.begin(), nv.end(), std::back_inserter(common));
        if (common.size() != 2 || nu.size() + nv.size() < 4 + 3)
            return false;
        if (outgoing(m, edge(e.next).twin).size() < 4 || outgoing(m, edge(edge(t).next).twin).size() < 4)
            return false;
        const int f1 = e.face, f2 = edge(t).face;
        const dvec3 to = at(m, v);
        volume = 0;
        for (int g : outU) {
            const int f = edge(g).face;
            const FaceMeasure before = measureFace(m, f, to);
            volume -= before.volume;
            if (f == f1 || f == f2)
                continue;
            if (faceHolds(m, f, v))
                return false;
            const FaceMeasure after = measureFace(m, f, to, u, to);
            volume += after.volume;
            if (before.area.length() / 2 >= limit && dot(before.area, after.area) <= 0)
                return false;
        }
        return std::abs(volume) / 6 <= kVolumeBudget * size * size * size;
    }

    // The start of h goes into its end; h's two faces go.
    void collapse(int h)
    {
        const int t = edge(h).twin;
        const int h1 = edge(h).next, h2 = edge(h1).next;
        const int t1 = edge(t).next, t2 = edge(t1).next;
        const int u = edge(h).v0, v = edge(h).v1, x = edge(h1).v1, y = edge(t1).v1;
        const int o1 = edge(h1).twin, o2 = edge(h2).twin, p1 = edge(t1).twin, p2 = edge(t2).twin;
        for (int g : outgoing(m, h)) {
            edge(g).v0 = v;
            edge(edge(g).twin).v1 = v;
        }
        const auto join = [&](int i, int j, int k, int l) {
            const bool sharp = edge(i).isSharp() || edge(j).isSharp() || edge(k).isSharp() || edge(l).isSharp();
            edge(i).twin = j;
            edge(j).twin = i;
            edge(i).set(Mesh::efSharp, sharp);
            edge(j).set(Mesh::efSharp, sharp);
        };
        join(o1, o2, h1, h2);
        join(p1, p2, t1, t2);
        for (int g : {h, h1, h2, t, t1, t2})
            edge(g).set(Mesh::efAlive, false);
        for (int f : {int(edge(h).face), int(edge(t).face)})
            m.faces[std::size_t(f)].set(Mesh::ffAlive, false);
        m.verts[std::size_t(u)].set(Mesh::vfAlive, false);
        m.verts[std::size_t(u)].e = Mesh::None;
        m.verts[std::size_t(v)].e = o1;
        m.verts[std::size_t(x)].e = o2;
        m.verts[std::size_t(y)].e = p2;
        m.NeedsCompaction = true;
        for (int g : outgoing(m, edge(o1).twin))
            touched.push_back(edge(g).face);
    }

    bool coincide(int p, int q) { return (at(m, p) - at(m, q)).length() <= kCoincident * size; }

    // The triangle u v w (u and v coinciding) has no area: w at the same
    // place, or the edges from w to u and to v running along one line.
    bool pressedFlat(int u, int v, int w)
    {
        return coincide(u, w) || cross(at(m, u) - at(m, w), at(m, v) - at(m, w)).length() / 2 < limit;
    }

    // The half-edge from p to q, or -1.
    int findEdge(int p, int q)
    {
        const int start = m.verts[std::size_t(p)].e;
        for (int g : outgoing(m, edge(start).next))
            if (edge(g).v1 == q)
                return g;
        return -1;
    }

    // Where two solids touch at a point or along a line, their union
    // passes through it twice: the seam there shrinks to a cycle of three
    // edges without area (at one place, or two of them along one line)
    // that bounds no face and that no collapse may shorten. The cycle
    // through h is cut open and each side closed by a triangle of its own,
    // which the collapses then shrink to a corner or an edge: the two
    // solids touch again at a corner or an edge each, as touching solids
    // that are apart do.
    bool openPinch(int h)
    {
        const int u = edge(h).v0, v = edge(h).v1;
        const int x = edge(edge(h).next).v1, y = edge(edge(edge(h).twin).next).v1;
        // A cycle pressed flat first; else any: u and v coincide, so the
        // cycle through a third corner w bounds a neck no wider than the
        // seams' rounding, which no collapse may shorten either.
        for (bool anyCycle : {false, true})
            for (int g : outgoing(m, edge(h).twin)) {
                const int w = edge(g).v1;
                if (w == u || w == x || w == y || (!anyCycle && !pressedFlat(u, v, w)))
                    continue;
                const int k = findEdge(w, u);
                if (k < 0)
                    continue;
                const int f1 = edge(h).face, f2 = edge(edge(h).twin).face;
                cutCycle({h, g, k});
                // The closing triangles of a wide cycle keep area: the
                // slivers by h are tried again.
                touched.push_back(f1);
                touched.push_back(f2);
                return true;
            }
        return false;
    }

    // cycle: the half-edges of a closed path of three edges that bounds no
    // face, each ending where the next starts; their faces lie on its left.
    void cutCycle(const std::array<int, 3>& cycle)
    {
        for (int i = 0; i < 3; ++i) {
            const int in = cycle[std::size_t((i + 2) % 3)], out = cycle[std::size_t(i)];
            const int p = edge(out).v0;
            const int q = m.addVertex(m.verts[std::size_t(p)].position);
            // The outgoing half-edges from the twin of in up to out lie on
            // the right of the cycle.
            for (int g = edge(in).twin; g != out; g = edge(edge(g).prev).twin) {
                edge(g).v0 = q;
                edge(edge(g).prev).v1 = q;
            }
        }
        // The left side's triangle runs against the cycle, the right
        // side's along it.
        const std::array<int, 3> rightOpen = {edge(cycle[0]).twin, edge(cycle[1]).twin, edge(cycle[2]).twin};
        const int left = closeSide({cycle[0], cycle[2], cycle[1]});
        const int right = closeSide(rightOpen);
        m.NeedsCompaction = true;
        touched.push_back(left);
        touched.push_back(right);
    }

    // A triangle whose half-edges are the twins of open (each of which has
    // lost its twin to the cut), in loop order: open[i] reversed runs from
    // its end to its start.
    int closeSide(const std::array<int, 3>& open)
    {
        const int face = m.addFaceRecord(-1, 0, -1);
        std::array<int, 3> made;
        for (int i = 0; i < 3; ++i) {
            const int o = open[std::size_t(i)];
            made[std::size_t(i)] = m.addHalfEdge(edge(o).v1, edge(o).v0, -1, -1, o, face, true);
            edge(o).twin = made[std::size_t(i)];
            edge(o).set(Mesh::efSharp, true);
        }
        for (int i = 0; i < 3; ++i) {
            const int h = made[std::size_t(i)], n = made[std::size_t((i + 1) % 3)];
            edge(h).next = n;
            edge(n).prev = h;
            m.verts[std::size_t(edge(h).v1)].e = h;
        }
        m.faces[std::size_t(face)].edge = made[0];
        return face;
    }

    // Flips h (from a to b, in the sliver a b c) when the twin's face b a d
    // is a triangle whose halves a d c and d b c both keep area and face
    // its way, and c and d are not joined yet: each flip leaves one sliver
    // fewer, so flips cannot undo each other.
    bool flip(int h)
    {
        if (!flippable(h))
            return false;
        const int g = edge(h).twin;
        const int a = edge(h).v0, b = edge(h).v1, c = edge(edge(h).next).v1, d = edge(edge(g).next).v1;
        const dvec3 pa = at(m, a), pb = at(m, b), pc = at(m, c), pd = at(m, d);
        const dvec3 n = cross(pa - pb, pd - pb);
        const dvec3 n1 = cross(pd - pa, pc - pa), n2 = cross(pb - pd, pc - pd);
        if (n1.length() / 2 < limit || n2.length() / 2 < limit || dot(n1, n) <= 0 || dot(n2, n) <= 0)
            return false;
        turn(h);
        return true;
    }

    // A cap with long edge h (from a to b, its middle corner c) whose end
    // has only three edges, so that it cannot be flipped: that end's faces
    // are the cap and two faces in one plane, as a, b and c lie on one line.
    // The end goes into c, which takes away a tetrahedron of no volume and
    // keeps the shape of every face that stays.
    bool collapseTip(int h)
    {
        const int h1 = edge(h).next, h2 = edge(h1).next;
        for (int g : {edge(h2).twin, h1}) {
            double volume = 0;
            if (outgoing(m, g).size() == 3 && collapsible(g, volume)) {
                collapse(g);
                return true;
            }
        }
        return false;
    }

    // Two slivers back to back across h whose far corners coincide (a
    // seam pressed flat along a line): the flip joins the two corners by an
    // edge of no length, which the collapse then takes away with both
    // faces; when it cannot, the flip is undone.
    bool zip(int h)
    {
        if (!flippable(h))
            return false;
        const int c = edge(edge(h).next).v1, d = edge(edge(edge(h).twin).next).v1;
        if (!coincide(c, d))
            return false;
        turn(h);
        if (collapseEither(h))
            return true;
        turn(h);
        return false;
    }

    // A cap whose long edge h borders a polygon (a face of an operand that
    // the seams left whole): the polygon takes the cap's middle corner c
    // into that side, which changes neither its shape nor its area, and the
    // cap goes. The polygon's fan then starts at c, so that no fan triangle
    // runs along the straight side.
    bool absorb(int h)
    {
        const int g = edge(h).twin;
        if (!isTriangle(m, h) || isTriangle(m, g))
            return false;
        const int h1 = edge(h).next, h2 = edge(h1).next;
        const int a = edge(h).v0, b = edge(h).v1, c = edge(h1).v1;
        const int polygon = edge(g).face;
        if (faceHolds(m, polygon, c) || outgoing(m, h).size() < 4 || outgoing(m, g).size() < 4)
            return false;
        const int o1 = edge(h1).twin, o2 = edge(h2).twin, after = edge(g).next;
        const bool sharp = edge(h).isSharp() || edge(g).isSharp();
        const auto pair = [&](int i, int j, bool mark) {
            edge(i).twin = j;
            edge(j).twin = i;
            edge(i).set(Mesh::efSharp, mark);
            edge(j).set(Mesh::efSharp, mark);
        };
        copyCorner(g, h);
        copyCorner(h1, g);
        // g runs from b to c, h from c to a, both in the polygon.
        edge(g).v1 = c;
        edge(h).v0 = c;
        edge(h).v1 = a;
        link(g, h, polygon);
        link(h, after, polygon);
        pair(g, o1, sharp || edge(o1).isSharp() || edge(h1).isSharp());
        pair(h, o2, sharp || edge(o2).isSharp() || edge(h2).isSharp());
        m.faces[std::size_t(edge(h1).face)].set(Mesh::ffAlive, false);
        edge(h1).set(Mesh::efAlive, false);
        edge(h2).set(Mesh::efAlive, false);
        m.faces[std::size_t(polygon)].edge = h;
        m.verts[std::size_t(a)].e = h;
        m.verts[std::size_t(b)].e = o1;
        m.verts[std::size_t(c)].e = g;
        m.NeedsCompaction = true;
        return true;
    }

    // Both faces of h are triangles with different far corners that no edge
    // joins yet, and h's ends keep three edges each once it goes.
    bool flippable(int h)
    {
        const int g = edge(h).twin;
        if (!isTriangle(m, h) || !isTriangle(m, g))
            return false;
        const int c = edge(edge(h).next).v1, d = edge(edge(g).next).v1;
        if (c == d)
            return false;
        const std::vector<int> nc = neighbours(m, outgoing(m, edge(edge(h).next).next));
        if (std::binary_search(nc.begin(), nc.end(), d))
            return false;
        return outgoing(m, h).size() >= 4 && outgoing(m, g).size() >= 4;
    }

    // The flip itself: h from a to b between a b c and b a d becomes d to c
    // between a d c and d b c.
    void turn(int h)
    {
        const int g = edge(h).twin;
        const int h1 = edge(h).next, h2 = edge(h1).next;
        const int g1 = edge(g).next, g2 = edge(g1).next;
        const int a = edge(h).v0, b = edge(h).v1, c = edge(h1).v1, d = edge(g1).v1;
        const int f1 = edge(h).face, f2 = edge(g).face;
        // The long edge's sharp mark passes to the two edges that now run
        // where it ran.
        if (edge(h).isSharp() || edge(g).isSharp())
            for (int k : {h1, h2}) {
                edge(k).set(Mesh::efSharp, true);
                edge(edge(k).twin).set(Mesh::efSharp, true);
            }
        edge(h).set(Mesh::efSharp, false);
        edge(g).set(Mesh::efSharp, false);
        copyCorner(h1, h);
        copyCorner(g1, g);
        // f1: a d c from g1, h, h2; f2: d b c from g2, h1, g.
        link(g1, h, f1);
        link(h, h2, f1);
        link(h2, g1, f1);
        link(g2, h1, f2);
        link(h1, g, f2);
        link(g, g2, f2);
        edge(h).v0 = d;
        edge(h).v1 = c;
        edge(g).v0 = c;
        edge(g).v1 = d;
        m.faces[std::size_t(f1)].edge = h;
        m.faces[std::size_t(f2)].edge = g;
        m.verts[std::size_t(a)].e = h2;
        m.verts[std::size_t(b)].e = g2;
        m.verts[std::size_t(c)].e = h1;
        m.verts[std::size_t(d)].e = g1;
        touched.push_back(f1);
        touched.push_back(f2);
    }

    void link(int from, int to, int face)
    {
        edge(from).next = to;
        edge(to).prev = from;
        edge(from).face = face;
    }

    // The corner attributes of the half-edge that ends where to now ends.
    void copyCorner(int from, int to)
    {
        if (m.cornerMaterials.size() == m.edges.size())
            m.cornerMaterials[std::size_t(to)] = m.cornerMaterials[std::size_t(from)];
        if (m.cornerValues.size() == m.edges.size())
            m.cornerValues[std::size_t(to)] = m.cornerValues[std::size_t(from)];
    }
};

} // namespace

double booleanSliverLimit(const Mesh& a, const Mesh& b, const mat34& ma, const mat34& mb)
{
    return sliverArea(operandsSize(a, b, composeTransforms(mb, inverseTransform(ma))));
}

bool removeBooleanSlivers(Mesh& result, const Mesh& a, const Mesh& b, const mat34& ma, const mat34& mb,
                          const std::vector<int>* found)
{
    if (found && found->empty())
        return true;
    const mat34 toA = composeTransforms(mb, inverseTransform(ma));
    const double size = operandsSize(a, b, toA);
    const double limit = sliverArea(size);
    std::vector<int> slivers = found ? *found : facesBelow(result, limit, nullptr);
    if (slivers.empty() || !(size > 0))
        return true;
    SliverPass pass(result, size);
    std::vector<std::vector<dvec3>> kept;
    for (int f : facesBelow(a, limit, nullptr))
        kept.push_back(cornerKey(a, f, nullptr));
    for (int f : facesBelow(b, limit, &toA))
        kept.push_back(cornerKey(b, f, &toA));
    pass.keep(kept);
    if (!pass.run(std::move(slivers)))
        return true;
    return finishBooleanResult(result);
}

} // namespace tam
