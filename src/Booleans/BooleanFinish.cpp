// The last stage of the booleans: the sewn result already has every twin,
// loop and orientation right, so of a topology rebuild only the stored
// half-edges, the vertex flags, the compaction and the ids remain to do.
// The records come out as the rebuild would leave them, except that the
// compaction keeps the order of the records that stay.
#include "Booleans/BooleanParallel.h"
#include "Booleans/BooleanStages.h"

#include "memory/ScratchLease.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <numeric>

namespace tam {

namespace {

// The records' new indices in the compaction, -1 for the dead ones, and
// how many of each kind stay. They live on a scratch pad, whose pages stay
// with the process: fresh ones for every boolean would cost a page fault
// each.
struct Ranks {
    Ranks(const Mesh& mesh, int* pad) : verts(pad), edges(verts + mesh.verts.size()), faces(edges + mesh.edges.size())
    {
    }
    int* verts;
    int* edges;
    int* faces;
    int vertexCount = 0, edgeCount = 0, faceCount = 0;
};

// storeHalfEdges on one thread: one pass in record order. A twin met
// earlier already holds the joint mark this half-edge computes (its own
// twin being this one, as the check of that twin required), so reading it
// after its write gives the same mark; the last write to a vertex comes
// from the half-edge with the largest index.
bool storeHalfEdgesInOrder(Mesh& mesh, std::vector<uint8_t>& hard, std::size_t& sharpCount, Ranks& ranks)
{
    auto& edges = mesh.edges;
    const std::size_t ne = edges.size(), nv = mesh.verts.size();
    std::vector<int> last(nv, Mesh::None);
    hard.assign(nv, 0);
    int next = 0;
    for (std::size_t h = 0; h < ne; ++h) {
        Mesh::Edge& e = edges[h];
        if (!e.alive()) {
            ranks.edges[h] = -1;
            continue;
        }
        ranks.edges[h] = next++;
        if (!closedHalfEdgeHolds(mesh, e, int(h)))
            return false;
        const bool sharp = e.isSharp() || edges[std::size_t(e.twin)].isSharp();
        e.set(Mesh::efSharp, sharp);
        e.set(Mesh::efInside | Mesh::efOutside, false);
        last[std::size_t(e.v1)] = int(h);
        if (sharp) {
            hard[std::size_t(e.v1)] = 1;
            ++sharpCount;
        }
    }
    for (std::size_t v = 0; v < nv; ++v)
        mesh.verts[v].e = last[v];
    ranks.edgeCount = next;
    return true;
}

// Each vertex stores the last alive half-edge that ends at it; the two sides
// of an edge share its sharp mark; the classes' marks go; hard marks the
// vertices a sharp edge meets. On several threads the marks are read in one pass and written in
// the next, so that no record is read while another block writes it.
// The pass that reads each half-edge and its twin also makes the closed
// mesh's check of the half-edge, which reads neither the marks written
// here nor the vertices' stored half-edges, and finds a vertex alive just
// when dropUnusedVertices leaves it so (an alive half-edge ends at it).
// False when an alive half-edge fails it; the records may then be half
// written, and the working result is dropped. sharpCount: how many alive
// half-edges are sharp. The same passes rank the half-edges for the
// compaction.
bool storeHalfEdges(Mesh& mesh, std::vector<uint8_t>& hard, std::size_t& sharpCount, Ranks& ranks)
{
    sharpCount = 0;
    if (threadCount() == 1)
        return storeHalfEdgesInOrder(mesh, hard, sharpCount, ranks);
    auto& edges = mesh.edges;
    const std::size_t ne = edges.size(), nv = mesh.verts.size();
    std::vector<uint8_t> sharp(ne, 0);
    std::vector<int> start((ne + kBooleanBlock - 1) / kBooleanBlock + 1, 0);
    std::atomic<bool> linked{true};
    std::atomic<std::size_t> sharpTotal{0};
    forBlocks(ne, [&](std::size_t begin, std::size_t end) {
        std::size_t sharpHere = 0;
        int alive = 0;
        for (std::size_t h = begin; h < end; ++h) {
            const Mesh::Edge& e = edges[h];
            if (!e.alive())
                continue;
            ++alive;
            if (!closedHalfEdgeHolds(mesh, e, int(h))) {
                linked.store(false, std::memory_order_relaxed);
                continue;
            }
            sharp[h] = e.isSharp() || edges[std::size_t(e.twin)].isSharp();
            sharpHere += sharp[h];
        }
        sharpTotal.fetch_add(sharpHere, std::memory_order_relaxed);
        start[begin / kBooleanBlock + 1] = alive;
    });
    if (!linked.load())
        return false;
    sharpCount = sharpTotal.load();
    for (std::size_t b = 1; b < start.size(); ++b)
        start[b] += start[b - 1];
    ranks.edgeCount = start.back();
    std::vector<std::atomic<int>> last(nv);
    std::vector<std::atomic<uint8_t>> marks(nv);
    forBlocks(nv, [&](std::size_t begin, std::size_t end) {
        for (std::size_t v = begin; v < end; ++v) {
            last[v].store(Mesh::None, std::memory_order_relaxed);
            marks[v].store(0, std::memory_order_relaxed);
        }
    });
    forBlocks(ne, [&](std::size_t begin, std::size_t end) {
        int next = start[begin / kBooleanBlock];
        for (std::size_t h = begin; h < end; ++h) {
            Mesh::Edge& e = edges[h];
            if (!e.alive()) {
                ranks.edges[h] = -1;
                continue;
            }
            ranks.edges[h] = next++;
            e.set(Mesh::efSharp, sharp[h] != 0);
            e.set(Mesh::efInside | Mesh::efOutside, false);
            std::atomic<int>& stored = last[std::size_t(e.v1)];
            int seen = stored.load(std::memory_order_relaxed);
            while (seen < int(h) && !stored.compare_exchange_weak(seen, int(h), std::memory_order_relaxed)) { }
            if (sharp[h])
                marks[std::size_t(e.v1)].store(1, std::memory_order_relaxed);
        }
    });
    hard.resize(nv);
    forBlocks(nv, [&](std::size_t begin, std::size_t end) {
        for (std::size_t v = begin; v < end; ++v) {
            mesh.verts[v].e = last[v].load(std::memory_order_relaxed);
            hard[v] = marks[v].load(std::memory_order_relaxed);
        }
    });
    return true;
}

// New indices of the alive records in order, -1 for the dead; returns how
// many are alive.
template <class Alive>
int rankAlive(std::size_t count, const Alive& alive, int* rank)
{
    if (threadCount() > 1)
        return rankInOrder(count, alive, [&](std::size_t i, int r) { rank[i] = r; });
    // One thread counts and ranks in the same pass.
    int next = 0;
    for (std::size_t i = 0; i < count; ++i)
        rank[i] = alive(i) ? next++ : -1;
    return next;
}

// The faces' part of the closed mesh's check, ranking them for the
// compaction on the way.
bool checkAndRankFaces(const Mesh& mesh, Ranks& ranks)
{
    std::atomic<bool> holds{true};
    const auto alive = [&](std::size_t i) {
        const Mesh::Face& f = mesh.faces[i];
        if (!f.alive())
            return false;
        if (!closedFaceHolds(mesh, f, int(i)))
            holds.store(false, std::memory_order_relaxed);
        return true;
    };
    ranks.faceCount = rankAlive(mesh.faces.size(), alive, ranks.faces);
    return holds.load();
}

// A vertex no alive half-edge ends at goes (the removed pieces' own); every
// vertex that stays stores one that ends at it, as the closed mesh's check
// requires, and must be finite, which finite tells. dead tells whether a
// vertex is dead. The vertices are ranked for the compaction on the way.
void dropUnusedVertices(Mesh& mesh, bool& dead, bool& finiteAll, Ranks& ranks)
{
    std::atomic<bool> anyDead{false}, finite{true};
    // Asked twice per vertex on several threads: the drop is made at the
    // first asking and found made at the second.
    const auto keep = [&](std::size_t i) {
        Mesh::Vertex& v = mesh.verts[i];
        if (v.alive() && v.e == Mesh::None)
            v.set(Mesh::vfAlive, false);
        if (!v.alive()) {
            anyDead.store(true, std::memory_order_relaxed);
            return false;
        }
        if (!isFinite(v.position))
            finite.store(false, std::memory_order_relaxed);
        return true;
    };
    ranks.vertexCount = rankAlive(mesh.verts.size(), keep, ranks.verts);
    dead = anyDead.load();
    finiteAll = finite.load();
}

// Records the compaction moves at once on several threads: a few blocks'
// worth, so that every core has blocks and the window stays in the cache.
constexpr std::size_t kCompactWindow = kBooleanBlock * 8;

// Moves the alive records of one list down to their ranks in place,
// renaming the links; a rank is never above its index, so one forward pass
// reads every record before anything lands on it. On several threads the
// list goes window by window: the window's alive records are renamed into
// a scratch copy by blocks, then copied down to their ranks, which lie in
// this window or in the ones before, already moved.
template <class List, class Rename>
void compactList(List& list, const int* rank, int alive, const Rename& rename)
{
    using Record = typename List::value_type;
    const std::size_t n = list.size();
    Record* const records = list.data();
    if (threadCount() == 1 || n <= kBooleanBlock) {
        for (std::size_t i = 0; i < n; ++i)
            if (rank[i] >= 0) {
                Record r = records[i];
                rename(r);
                records[rank[i]] = r;
            }
        list.resize(std::size_t(alive));
        return;
    }
    ScratchLease<ScratchPad2> lease(std::min(n, kCompactWindow) * sizeof(Record));
    Record* const moved = lease.as<Record>();
    std::size_t to = 0;
    for (std::size_t first = 0; first < n; first += kCompactWindow) {
        std::atomic<std::size_t> count{0};
        forBlocks(std::min(kCompactWindow, n - first), [&](std::size_t begin, std::size_t end) {
            std::size_t here = 0;
            for (std::size_t i = first + begin; i < first + end; ++i)
                if (rank[i] >= 0) {
                    Record r = records[i];
                    rename(r);
                    moved[std::size_t(rank[i]) - to] = r;
                    ++here;
                }
            count.fetch_add(here, std::memory_order_relaxed);
        });
        const std::size_t stay = count.load();
        forBlocks(stay, [&](std::size_t begin, std::size_t end) {
            std::memcpy(static_cast<void*>(records + to + begin), moved + begin, (end - begin) * sizeof(Record));
        });
        to += stay;
    }
    list.resize(std::size_t(alive));
}

// Dead records go, the alive keeping their order; every link of an alive
// record names an alive one in a closed mesh. In place: the lists are
// large and already in memory.
void compactResult(Mesh& mesh, std::vector<uint8_t>& hard, const Ranks& ranks)
{
    const int* const vr = ranks.verts;
    const int* const er = ranks.edges;
    const int* const fr = ranks.faces;
    const int nv = ranks.vertexCount, ne = ranks.edgeCount, nf = ranks.faceCount;
    compactList(hard, vr, nv, [](uint8_t&) {});
    const auto corner = [](auto&) {};
    if (mesh.cornerMaterials.size() == mesh.edges.size())
        compactList(mesh.cornerMaterials, er, ne, corner);
    if (mesh.cornerValues.size() == mesh.edges.size())
        compactList(mesh.cornerValues, er, ne, corner);
    compactList(mesh.edges.normals, er, ne, corner);
    compactList(mesh.faces.normals, fr, nf, corner);
    compactList(mesh.verts, vr, nv, [&](Mesh::Vertex& v) { v.e = er[std::size_t(v.e)]; });
    compactList(mesh.edges, er, ne, [&](Mesh::Edge& e) {
        e.v0 = vr[std::size_t(e.v0)];
        e.v1 = vr[std::size_t(e.v1)];
        e.prev = er[std::size_t(e.prev)];
        e.next = er[std::size_t(e.next)];
        e.twin = er[std::size_t(e.twin)];
        e.face = fr[std::size_t(e.face)];
    });
    compactList(mesh.faces, fr, nf, [&](Mesh::Face& f) { f.edge = er[std::size_t(f.edge)]; });
    // Every face a fan of its corners less two.
    mesh.TriangleTotal = ne - 2 * nf;
    mesh.NeedsCompaction = false;
    mesh.touch();
}

// The lowest of a small list's sets, by path halving.
int lowestOf(std::vector<int>& up, int i)
{
    while (up[std::size_t(i)] != i) {
        up[std::size_t(i)] = up[std::size_t(up[std::size_t(i)])];
        i = up[std::size_t(i)];
    }
    return i;
}

// Numbers the kept regions' sets, joined across the seams that join
// (both faces alive, and not sharp when notSharp), in the order of each
// set's lowest face: ids receives each region's number. Returns how many
// sets, or -1 when a seam's face lies in no kept region.
template <class RegionOf>
int numberKept(const Mesh& mesh, const std::vector<int>& kept, const std::vector<std::pair<int, int>>& seams,
               const RegionOf& regionOf, bool notSharp, std::vector<int>& ids)
{
    const auto indexOf = [&](int face) {
        const std::size_t i = std::size_t(std::lower_bound(kept.begin(), kept.end(), face) - kept.begin());
        return i < kept.size() && kept[i] == face ? int(i) : -1;
    };
    std::vector<int> up(kept.size());
    std::iota(up.begin(), up.end(), 0);
    for (const auto& seam : seams) {
        const Mesh::Edge& e = mesh.edges[std::size_t(seam.first)];
        const int f = e.face, g = mesh.edges[std::size_t(seam.second)].face;
        if (!mesh.faces[std::size_t(f)].alive() || !mesh.faces[std::size_t(g)].alive() || (notSharp && e.isSharp()))
            continue;
        const int x = indexOf(regionOf(std::size_t(f))), y = indexOf(regionOf(std::size_t(g)));
        if (x < 0 || y < 0)
            return -1;
        const int rx = lowestOf(up, x), ry = lowestOf(up, y);
        up[std::size_t(std::max(rx, ry))] = std::min(rx, ry);
    }
    ids.resize(kept.size());
    int count = 0;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        const int top = lowestOf(up, int(i));
        ids[i] = top == int(i) ? count++ : ids[std::size_t(top)];
    }
    return count;
}

// Whether every alive sharp half-edge is one of the seams': then no sharp
// pair lies inside a region, and the patches are the kept regions joined
// across the seams that are not sharp.
bool sharpOnSeams(const Mesh& mesh, const std::vector<std::pair<int, int>>& seams, std::size_t sharpCount)
{
    if (sharpCount == 0)
        return true;
    std::vector<int> halves;
    halves.reserve(seams.size() * 2);
    for (const auto& seam : seams)
        halves.insert(halves.end(), {seam.first, seam.second});
    std::sort(halves.begin(), halves.end());
    halves.erase(std::unique(halves.begin(), halves.end()), halves.end());
    std::size_t onSeams = 0;
    for (int h : halves) {
        const Mesh::Edge& e = mesh.edges[std::size_t(h)];
        onSeams += e.alive() && e.isSharp() ? 1 : 0;
    }
    return onSeams == sharpCount;
}

// The components and patches of a result about to be compacted, from the
// sides' flood: the kept regions (a region is kept or dropped whole)
// joined across the seams. They come out as updateComponents numbers them
// after the compaction, which keeps the faces' order: in the order of each
// set's lowest face. False when the regions do not fit the result; the ids
// may then be half written.
bool numberFromRegions(Mesh& mesh, const BooleanSide& a, const BooleanSide& b, std::size_t sharpCount)
{
    const std::size_t firstB = a.regions.size();
    if (firstB + b.regions.size() != mesh.faces.size() || !sharpOnSeams(mesh, a.seams, sharpCount))
        return false;
    const auto regionOf = [&](std::size_t f) {
        return f < firstB ? a.regions[f] : int(firstB) + b.regions[f - firstB];
    };
    std::vector<int> kept;
    for (int r : a.regionRoots)
        if (mesh.faces[std::size_t(r)].alive())
            kept.push_back(r);
    for (int r : b.regionRoots)
        if (mesh.faces[firstB + std::size_t(r)].alive())
            kept.push_back(int(firstB) + r);
    std::vector<int> components, patches;
    const int componentCount = numberKept(mesh, kept, a.seams, regionOf, false, components);
    const int patchCount = sharpCount == 0 ? componentCount : numberKept(mesh, kept, a.seams, regionOf, true, patches);
    if (componentCount < 0 || patchCount < 0)
        return false;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        Mesh::Face& root = mesh.faces[std::size_t(kept[i])];
        root.component = components[i];
        root.patch = sharpCount == 0 ? components[i] : patches[i];
    }
    // Every other face from its region's root, which no block writes.
    std::atomic<bool> fits{true};
    forBlocks(mesh.faces.size(), [&](std::size_t begin, std::size_t end) {
        for (std::size_t f = begin; f < end; ++f) {
            Mesh::Face& face = mesh.faces[f];
            const int root = regionOf(f);
            if (!face.alive() || root == int(f))
                continue;
            const Mesh::Face& rootFace = mesh.faces[std::size_t(root)];
            if (!rootFace.alive())
                fits.store(false, std::memory_order_relaxed);
            face.component = rootFace.component;
            face.patch = rootFace.patch;
        }
    });
    mesh.ComponentCount = componentCount;
    mesh.PatchCount = patchCount;
    return fits.load();
}

// The vertices a sharp edge meets (hard) take their sharp and anchor marks
// again; the others lose them.
void markVertices(Mesh& mesh, const std::vector<uint8_t>& hard)
{
    const int vertexCount = int(mesh.verts.size());
    for (int v = 0; v < vertexCount; ++v) {
        Mesh::Vertex& vertex = mesh.verts[v];
        if (hard[std::size_t(v)]) {
            mesh.updateVertexSharpness(v);
            mesh.updateVertexAnchor(v);
        } else {
            vertex.set(Mesh::vfSharp | Mesh::vfAnchor | Mesh::vfBorder, false);
        }
    }
}

} // namespace

bool finishBooleanResult(Mesh& mesh, const BooleanSide* a, const BooleanSide* b)
{
    std::vector<uint8_t> hard;
    ScratchLease<ScratchPad1> lease((mesh.verts.size() + mesh.edges.size() + mesh.faces.size()) * sizeof(int));
    Ranks ranks(mesh, lease.as<int>());
    // The closed mesh's check, made in the passes below and the faces' own
    // one, before the compaction: it passes over dead records and fails a
    // link from an alive record to a dead one, so the compaction then
    // renames only links between alive records, which keeps a closed mesh
    // closed. The walks below trust the links.
    std::size_t sharpCount = 0;
    if (!checkAndRankFaces(mesh, ranks) || !storeHalfEdges(mesh, hard, sharpCount, ranks))
        return false;
    bool dead = false, finiteAll = true;
    dropUnusedVertices(mesh, dead, finiteAll, ranks);
    if (!finiteAll)
        return false;
    const bool compact = dead || mesh.NeedsCompaction;
    // The regions tell the components of a result whose faces all stay
    // alive once compacted.
    const bool numbered = compact && a && b && a->seamsHold && numberFromRegions(mesh, *a, *b, sharpCount);
    if (compact)
        compactResult(mesh, hard, ranks);
    markVertices(mesh, hard);
    if (!numbered)
        mesh.updateComponents();
    return true;
}

} // namespace tam
