// Face and corner normals of a mesh (smooth groups between sharp edges),
// the double-precision face normals of the booleans and the smooth-group
// representatives of export.
#include "Scene/Elements/Mesh/MeshNormals.h"

#include "Scene/Elements/Mesh/Mesh.h"
#include "Scene/Elements/Mesh/MeshStrokeTrack.h"
#include "math/Half.h"
#include "memory/ScratchLease.h"
#include "util/Parallel.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <utility>
#include <vector>

namespace tam {

namespace {

// The fan sum of cross products from the first corner, accumulated corner
// by corner, so a face loop needs no gathered copy of its positions.
template <class T>
struct FanSum {
    Vector3<T> first, previous, sum;
    int count = 0;

    void add(const Vector3<T>& p)
    {
        if (count == 0)
            first = p;
        else if (count >= 2)
            sum += cross(previous - first, p - first);
        previous = p;
        ++count;
    }

    Vector3<T> normal() const
    {
        if (count < 3)
            return Vector3<T>();
        // Overflowing coordinates would turn into NaN when normalised.
        if (!std::isfinite(sum.lengthSquared()))
            return Vector3<T>();
        return normalized(sum);
    }
};

// A group sum as a corner normal: unit length when it has a direction.
vec3 unitGroupNormal(const vec3& sum)
{
    if (!std::isfinite(sum.lengthSquared()))
        return vec3();
    return normalized(sum);
}

// A face's normal and centre worked out again and stored in half floats;
// the normal in float for the corners that follow, zero for a dead face.
vec3 refreshFaceNormal(Mesh& mesh, std::size_t f)
{
    const Mesh::Face& face = mesh.faces[f];
    if (!face.alive())
        return vec3();
    vec3 centre;
    const vec3 normal = mesh.faceNormal(face, &centre);
    Mesh::FaceShading& shading = mesh.faces.normals[f];
    for (int i = 0; i < 3; ++i) {
        shading.normal[i] = floatToHalf(normal[i]);
        shading.centre[i] = floatToHalf(centre[i]);
    }
    return normal;
}

} // namespace

vec3 polygonNormal(const vec3* points, int n)
{
    FanSum<float> s;
    for (int i = 0; i < n; ++i)
        s.add(points[i]);
    return s.normal();
}

Vector3<double> polygonNormalDouble(const Vector3<double>* points, int n)
{
    FanSum<double> s;
    for (int i = 0; i < n; ++i)
        s.add(points[i]);
    return s.normal();
}

void Mesh::updateNormals()
{
    if (!AutoNormals) {
        NormalsRefreshed = false;
        NormalsCurrent = false;
        return;
    }
    const std::size_t faceCount = faces.size();
    ScratchLease<ScratchPad0> lease(faceCount * sizeof(vec3));
    vec3* working = lease.as<vec3>();
    for (std::size_t f = 0; f < faceCount; ++f)
        working[f] = refreshFaceNormal(*this, f);
    // Each vertex's stored half-edge opens one fan of corners; where solids
    // touch at a vertex the other fans are found by elimination.
    int corners = 0;
    for (const Vertex& v : verts)
        if (v.alive() && v.e >= 0)
            corners += updateFanNormals(v.e, working, nullptr);
    SingleFans = updateOtherFanNormals(working, corners);
    refreshBox();
    AutoNormals = true;
    markForUpload(normalBuffer());
    NormalsRefreshed = true;
    NormalsCurrent = SingleFans;
}

void Mesh::refreshBox()
{
    double box[6];
    boundingBox(box, mat34::identity());
    for (int i = 0; i < 3; ++i) {
        BoxMin[i] = box[i];
        BoxMax[i] = box[i + 3];
    }
}

namespace {

// Marks kept as bits, set from several cores at once.
struct SharedMarks {
    std::vector<uint64_t> words;
    explicit SharedMarks(std::size_t n) : words((n + 63) / 64, 0) { }
    // Most marks are set several times over (a face from each of its
    // corners): a plain read first spares the locked write for those.
    void add(int i)
    {
        uint64_t& word = words[std::size_t(i) >> 6];
        const uint64_t bit = uint64_t(1) << (i & 63);
        if (!(__atomic_load_n(&word, __ATOMIC_RELAXED) & bit))
            __atomic_fetch_or(&word, bit, __ATOMIC_RELAXED);
    }
    // The bits of one word at once.
    void addBits(std::size_t w, uint64_t bits)
    {
        uint64_t& word = words[w];
        if ((__atomic_load_n(&word, __ATOMIC_RELAXED) & bits) != bits)
            __atomic_fetch_or(&word, bits, __ATOMIC_RELAXED);
    }
    // body(i) for every marked i, spans of words on the cores.
    template <class Body>
    void forEach(const Body& body) const
    {
        constexpr std::size_t span = 256;
        parallelFor((words.size() + span - 1) / span, [&](std::size_t s) {
            for (std::size_t w = s * span; w < std::min(words.size(), (s + 1) * span); ++w)
                for (uint64_t word = words[w]; word; word &= word - 1)
                    body(int(w * 64 + std::size_t(__builtin_ctzll(word))));
        });
    }
};

// The runs (first, end, first, end, ...) cut into pieces of at most piece
// items.
std::vector<std::pair<int, int>> runPieces(const std::vector<int32_t>& runs, int piece)
{
    std::vector<std::pair<int, int>> pieces;
    for (std::size_t r = 0; r + 1 < runs.size(); r += 2)
        for (int first = runs[r]; first < runs[r + 1]; first += piece)
            pieces.emplace_back(first, std::min(runs[r + 1], first + piece));
    return pieces;
}

// body(first, end) for the pieces of the runs, on the cores.
template <class Body>
void forRunPieces(const std::vector<int32_t>& runs, int piece, const Body& body)
{
    const std::vector<std::pair<int, int>> pieces = runPieces(runs, piece);
    parallelFor(pieces.size(), [&](std::size_t k) { body(pieces[k].first, pieces[k].second); });
}

// The marked items as runs first, end, first, end, ...
std::vector<int32_t> runsOfMarks(const std::vector<uint64_t>& words)
{
    std::vector<int32_t> runs;
    // A word's runs of set bits at a time: a region is mostly whole words.
    for (std::size_t w = 0; w < words.size(); ++w)
        for (uint64_t word = words[w]; word;) {
            const int start = __builtin_ctzll(word);
            const uint64_t gaps = ~(word >> start);
            const int length = gaps ? __builtin_ctzll(gaps) : 64 - start;
            const int first = int(w * 64) + start;
            if (!runs.empty() && runs.back() == first)
                runs.back() += length;
            else
                runs.insert(runs.end(), {first, first + length});
            word = start + length == 64 ? 0 : word & ~(((uint64_t(1) << length) - 1) << start);
        }
    return runs;
}

constexpr int kRunPiece = 4096;

// The items the runs hold.
std::size_t runLength(const std::vector<int32_t>& runs)
{
    std::size_t n = 0;
    for (std::size_t r = 0; r + 1 < runs.size(); r += 2)
        n += std::size_t(runs[r + 1] - runs[r]);
    return n;
}

// Keeps the faces and corners of a swap's region in its memo.
void rememberRegion(MeshSwapMemo& memo, const std::vector<uint64_t>& faceMarks,
                    const std::vector<uint64_t>& cornerMarks)
{
    memo.faceRuns = runsOfMarks(faceMarks);
    memo.cornerRuns = runsOfMarks(cornerMarks);
    memo.regionKnown = true;
}

// Which way a side's copy of the region's normals goes.
enum class NormalsTransfer {
    Keep,   // from the mesh into the side
    Restore // from the side into the mesh
};

// The halves of the items of the runs, per items each, kept in store or
// restored from it piece by piece on the cores (move(first, end, at) moves
// those of items [first, end)); store holds per halves for every item.
template <class Move>
void transferRuns(const std::vector<int32_t>& runs, std::size_t per, std::vector<uint16_t>& store, const Move& move)
{
    const std::vector<std::pair<int, int>> pieces = runPieces(runs, kRunPiece);
    std::vector<std::size_t> start(pieces.size() + 1, 0);
    for (std::size_t k = 0; k < pieces.size(); ++k)
        start[k + 1] = start[k] + std::size_t(pieces[k].second - pieces[k].first);
    parallelFor(pieces.size(),
                [&](std::size_t k) { move(pieces[k].first, pieces[k].second, store.data() + per * start[k]); });
}

// n bytes between the mesh and a side.
void transfer(void* mesh, void* side, std::size_t n, NormalsTransfer how)
{
    if (how == NormalsTransfer::Keep)
        std::memcpy(side, mesh, n);
    else
        std::memcpy(mesh, side, n);
}

// The face normals and centres and the corner normals of the memo's region,
// between the mesh and one of its sides; false, with nothing moved, when
// the side's arrays do not fit the region.
bool transferRegionNormals(Mesh& m, const MeshSwapMemo& memo, MeshSwapMemo::Side& side, NormalsTransfer how)
{
    // A run's face normals and centres lie side by side, as do its corner
    // normals.
    const auto faces = [&](int first, int end, uint16_t* at) {
        transfer(m.faces.normals.data() + first, at, sizeof(Mesh::FaceShading) * std::size_t(end - first), how);
    };
    const auto corners = [&](int first, int end, uint16_t* at) {
        transfer(m.edges.normals.data() + first, at, sizeof(Mesh::CornerNormal) * std::size_t(end - first), how);
    };
    if (side.faceHalves.size() != 6 * runLength(memo.faceRuns) ||
        side.cornerNormals.size() != 3 * runLength(memo.edgeRuns))
        return false;
    transferRuns(memo.faceRuns, 6, side.faceHalves, faces);
    transferRuns(memo.edgeRuns, 3, side.cornerNormals, corners);
    return true;
}

// The region's normals as the mesh has them now, kept in the side.
void keepRegionNormals(Mesh& m, const MeshSwapMemo& memo, MeshSwapMemo::Side& side)
{
    side.faceHalves.resize(6 * runLength(memo.faceRuns));
    side.cornerNormals.resize(3 * runLength(memo.edgeRuns));
    transferRegionNormals(m, memo, side, NormalsTransfer::Keep);
    side.normals = true;
}

// The half-edges of the memo's region (its faces' loops, whose corners
// hold every corner normal the region changes) as runs.
void listRegionEdges(const Mesh& m, MeshSwapMemo& memo)
{
    SharedMarks loops(m.edges.size());
    forRunPieces(memo.faceRuns, kRunPiece, [&](int first, int end) {
        // The loops of neighbouring faces mostly lie side by side: their
        // bits go in word by word rather than one locked write each.
        std::size_t w = 0;
        uint64_t bits = 0;
        for (int f = first; f < end; ++f) {
            const Mesh::Face& face = m.faces[std::size_t(f)];
            if (!face.alive())
                continue;
            int h = face.edge;
            do {
                if (std::size_t(h) >> 6 != w) {
                    if (bits)
                        loops.addBits(w, bits);
                    w = std::size_t(h) >> 6;
                    bits = 0;
                }
                bits |= uint64_t(1) << (h & 63);
                h = m.edges[std::size_t(h)].next;
            } while (h != face.edge);
        }
        if (bits)
            loops.addBits(w, bits);
    });
    memo.edgeRuns = runsOfMarks(loops.words);
}

// The normals of a swap's region as its memo keeps it worked out on the
// cores: a face writes only its own normal and a vertex only its incoming
// corners.
void refreshRemembered(Mesh& m, const MeshSwapMemo& memo)
{
    ScratchLease<ScratchPad0> lease(m.faces.size() * sizeof(vec3));
    vec3* working = lease.as<vec3>();
    forRunPieces(memo.faceRuns, kRunPiece, [&](int first, int end) {
        for (int f = first; f < end; ++f)
            working[f] = refreshFaceNormal(m, std::size_t(f));
    });
    forRunPieces(memo.cornerRuns, kRunPiece, [&](int first, int end) {
        for (int v = first; v < end; ++v) {
            const Mesh::Vertex& vertex = m.verts[std::size_t(v)];
            if (vertex.alive() && vertex.e >= 0)
                m.updateFanNormals(vertex.e, working, nullptr);
        }
    });
}

} // namespace

void Mesh::keepLeftNormals(const std::shared_ptr<MeshSwapMemo>& memo)
{
    const std::shared_ptr<MeshSwapMemo> earlier = NormalsMemo.lock();
    if (earlier && earlier != memo) {
        // Its storage serves the new memo, whose region is mostly of a like
        // size: fresh pages would cost more than the copies into them.
        const auto reuse = [](MeshSwapMemo::Side& to, MeshSwapMemo::Side& from) {
            to.faceHalves.swap(from.faceHalves);
            to.cornerNormals.swap(from.cornerNormals);
            to.arrayNormals.swap(from.arrayNormals);
            to.normals = to.arrays = false;
        };
        reuse(memo->here, earlier->here);
        reuse(memo->there, earlier->there);
        earlier->dropNormals();
    }
    NormalsMemo = memo;
    listRegionEdges(*this, *memo);
    memo->here.normals = memo->here.arrays = false;
    keepRegionNormals(*this, *memo, memo->there);
}

bool Mesh::updateRegionNormals()
{
    if (!Track || !Track->ended || !AutoNormals || !NormalsRefreshed || !SingleFans ||
        (!Track->touched.empty() && Track->chunks.pointCount() != int(verts.size())))
        return false;
    if (Track->memo && Track->memo->regionKnown) {
        MeshSwapMemo& memo = *Track->memo;
        // Both sides are kept from the first refresh on; a side whose
        // storage went to another memo is kept again as it is left.
        if (memo.here.normals && !memo.there.normals)
            keepRegionNormals(*this, memo, memo.there);
        if (!memo.here.normals || !transferRegionNormals(*this, memo, memo.here, NormalsTransfer::Restore)) {
            keepLeftNormals(Track->memo);
            refreshRemembered(*this, memo);
            keepRegionNormals(*this, memo, memo.here);
        }
        if (!Track->stateKnown && !Track->boxKept)
            refreshBox();
        ElementVBO::markForUpload(normalBuffer());
        return true;
    }
    // The faces around the moved vertices have new normals; the corners of
    // their vertices sum them with the unchanged faces around those. Each
    // stage marks from the cores; a face writes only its own normal and a
    // vertex only those of its own incoming corners, so the order is free.
    const int size = PointChunks::kChunk, n = int(verts.size());
    const auto facesAround = [&](int v, SharedMarks& out) {
        const Vertex& vertex = verts[std::size_t(v)];
        if (!vertex.alive() || vertex.e < 0)
            return;
        const int start = vertex.e;
        int h = start;
        while (true) {
            const Edge& in = edges[std::size_t(h)];
            if (in.face >= 0)
                out.add(in.face);
            const int t = edges[std::size_t(in.next)].twin;
            if (t < 0 || t == start)
                break;
            h = t;
        }
    };
    SharedMarks moved(faces.size()), around(faces.size()), corners(verts.size());
    parallelFor(Track->touched.size(), [&](std::size_t c) {
        if (Track->touched[c])
            for (int v = int(c) * size; v < std::min(n, (int(c) + 1) * size); ++v)
                facesAround(v, moved);
    });
    forBlocks(Track->moved.size(), [&](std::size_t begin, std::size_t end) {
        for (std::size_t k = begin; k < end; ++k)
            facesAround(Track->moved[k], moved);
    });
    moved.forEach([&](int f) {
        int h = faces[std::size_t(f)].edge;
        do {
            corners.add(edges[std::size_t(h)].v0);
            h = edges[std::size_t(h)].next;
        } while (h != faces[std::size_t(f)].edge);
    });
    corners.forEach([&](int v) { facesAround(v, around); });
    if (Track->memo) {
        rememberRegion(*Track->memo, around.words, corners.words);
        keepLeftNormals(Track->memo);
    }
    ScratchLease<ScratchPad0> lease(faces.size() * sizeof(vec3));
    vec3* working = lease.as<vec3>();
    around.forEach([&](int f) { working[f] = refreshFaceNormal(*this, std::size_t(f)); });
    corners.forEach([&](int v) {
        const Vertex& vertex = verts[std::size_t(v)];
        if (vertex.alive() && vertex.e >= 0)
            updateFanNormals(vertex.e, working, nullptr);
    });
    if (Track->memo)
        keepRegionNormals(*this, *Track->memo, Track->memo->here);
    if (!Track->stateKnown && !Track->boxKept)
        refreshBox();
    // The faces whose arrays change, for the upload that follows.
    Track->faceBits = std::move(around.words);
    RegionLowWord = 0;
    RegionHighWord = int(Track->faceBits.size()) - 1;
    NormalsCurrent = false;
    ElementVBO::markForUpload(normalBuffer());
    return true;
}

vec3 Mesh::faceNormal(const Face& face, vec3* centre) const
{
    FanSum<float> fan;
    vec3 sum;
    int h = face.edge;
    do {
        const Edge& e = edges[h];
        const vec3& p = verts[e.v0].position;
        fan.add(p);
        sum += p;
        h = e.next;
    } while (h != face.edge);
    if (centre)
        *centre = sum / float(fan.count);
    return fan.normal();
}

// Blocks of vertices on the cores, each with its own box: the smallest and
// largest values are the same whatever order they are met in.
void Mesh::pointBox(double box[6]) const
{
    const std::array<double, 6> empty = {double(FLT_MAX),  double(FLT_MAX),  double(FLT_MAX),
                                         -double(FLT_MAX), -double(FLT_MAX), -double(FLT_MAX)};
    std::vector<std::array<double, 6>> parts((verts.size() + kRecordBlock - 1) / kRecordBlock, empty);
    forBlocks(verts.size(), [&](std::size_t begin, std::size_t end) {
        double* part = parts[begin / kRecordBlock].data();
        for (std::size_t k = begin; k < end; ++k)
            extendBox(part, dvec3(verts[k].position));
    });
    std::copy(empty.begin(), empty.end(), box);
    for (const std::array<double, 6>& part : parts)
        for (std::size_t i = 0; i < 3; ++i) {
            box[i] = std::min(box[i], part[i]);
            box[i + 3] = std::max(box[i + 3], part[i + 3]);
        }
}

void Mesh::faceNormals(vec3* out) const
{
    const std::size_t count = faces.size();
    for (std::size_t f = 0; f < count; ++f)
        out[f] = faces[f].alive() ? faceNormal(faces[f]) : vec3();
}

namespace {

// The corners of one smooth group, listed while it is summed so that its
// normal is written without walking the fan again (each step of the walk
// waits for the last one's record); a larger group is walked again.
struct GroupCorners {
    static constexpr int kMost = 16;
    int list[kMost];
    int count = 0;
};

int sumGroup(const Mesh::EdgeList& edges, int first, int stop, const vec3* faceNormals, vec3& sum, int& previousFace,
             GroupCorners* corners)
{
    int b = first;
    while (true) {
        if (corners) {
            if (corners->count < GroupCorners::kMost)
                corners->list[corners->count] = b;
            ++corners->count;
        }
        const Mesh::Edge& in = edges[std::size_t(b)];
        if (in.face != previousFace && in.face >= 0)
            sum += faceNormals[in.face];
        previousFace = in.face;
        const Mesh::Edge& out = edges[std::size_t(in.next)];
        const int t = out.twin;
        if (out.isSharp() || t < 0 || t == stop)
            return b;
        b = t;
    }
}

} // namespace

int Mesh::sumNormalGroup(int first, int stop, const vec3* faceNormals, vec3& sum, int& previousFace) const
{
    return sumGroup(edges, first, stop, faceNormals, sum, previousFace, nullptr);
}

vec3 Mesh::normalGroupNormal(int first, const vec3* faceNormals) const
{
    vec3 sum;
    int previousFace = None;
    sumNormalGroup(first, first, faceNormals, sum, previousFace);
    return unitGroupNormal(sum);
}

void Mesh::updateCornerNormals(const Vertex& v, const vec3* faceNormals)
{
    if (v.e >= 0)
        updateFanNormals(v.e, faceNormals, nullptr);
}

int Mesh::updateFanNormals(int start, const vec3* faceNormals, uint8_t* reached)
{
    int groupStart = start;
    int corners = 0;
    // Carried across groups: a face met again right after itself counts once.
    int previousFace = None;
    while (true) {
        vec3 sum;
        GroupCorners group;
        const int last = sumGroup(edges, groupStart, start, faceNormals, sum, previousFace, &group);
        // Converted once: every corner of the group stores the same half floats.
        const vec3 n = unitGroupNormal(sum);
        const uint16_t half[3] = {floatToHalf(n.x), floatToHalf(n.y), floatToHalf(n.z)};
        const auto write = [&](int g) {
            std::copy(half, half + 3, edges.normal(std::size_t(g)));
            if (reached)
                reached[g] = 1;
        };
        if (group.count <= GroupCorners::kMost) {
            std::for_each(group.list, group.list + group.count, write);
        } else {
            for (int g = groupStart;; g = edges[std::size_t(edges[std::size_t(g)].next)].twin) {
                write(g);
                if (g == last)
                    break;
            }
        }
        corners += group.count;
        const int t = edges[edges[last].next].twin;
        if (t < 0 || t == start)
            break;
        groupStart = t;
    }
    return corners;
}

bool Mesh::updateOtherFanNormals(const vec3* faceNormals, int reachedCorners)
{
    int alive = 0;
    for (const Edge& e : edges)
        alive += e.alive() ? 1 : 0;
    if (alive == reachedCorners)
        return true;
    // Rare (solids touching at a vertex): the fans already written are walked
    // once more to mark them, then every unmarked corner opens its own fan.
    std::vector<uint8_t> reached(edges.size(), 0);
    for (const Vertex& v : verts)
        if (v.alive() && v.e >= 0)
            updateFanNormals(v.e, faceNormals, reached.data());
    for (std::size_t h = 0; h < edges.size(); ++h)
        if (edges[h].alive() && !reached[h])
            updateFanNormals(fanStart(int(h)), faceNormals, reached.data());
    return false;
}

int Mesh::fanStart(int h) const
{
    // Backward over the corners of h's fan, choosing as the vertex's own
    // half-edge is chosen: the border one of an open fan, else a sharp one.
    int start = h;
    int g = h;
    do {
        const Edge& e = edges[g];
        if (e.twin < 0)
            return g;
        if (e.isSharp())
            start = g;
        g = edges[e.twin].prev;
    } while (g != h);
    return start;
}

Vector3<double> Mesh::faceNormalDouble(const Face& face) const
{
    FanSum<double> fan;
    int h = face.edge;
    do {
        fan.add(Vector3<double>(verts[edges[h].v0].position));
        h = edges[h].next;
    } while (h != face.edge);
    return fan.normal();
}

void Mesh::faceNormalsDouble(std::deque<Vector3<double>>& out) const
{
    out.resize(faces.size());
    std::size_t k = 0;
    for (const Face& f : faces)
        if (f.alive())
            out[k++] = faceNormalDouble(f);
}

int Mesh::normalGroupEdge(int h) const
{
    const Vertex& v = verts[edges[h].v1];
    if (!v.isSharp())
        return v.e;
    // Backward from h to the sharp or border half-edge that opens its group.
    int g = h;
    do {
        const Edge& e = edges[g];
        if (e.isSharpOrBorder())
            return g;
        g = edges[e.twin].prev;
    } while (g != h);
    return v.e;
}

std::vector<int> Mesh::normalGroupEdges(const Vertex& v) const
{
    if (!v.isSharp())
        return {v.e};
    std::vector<int> out;
    const int start = v.e;
    int h = start;
    while (true) {
        if (edges[h].isSharpOrBorder())
            out.push_back(h);
        const int t = edges[edges[h].next].twin;
        if (t < 0 || t == start)
            break;
        h = t;
    }
    return out;
}

void Mesh::setVertexNormal(const Vertex& v, const vec3& n)
{
    const int start = v.e;
    if (start < 0)
        return;
    int h = start;
    while (true) {
        edges.setNormal(std::size_t(h), n);
        const int t = edges[edges[h].next].twin;
        if (t < 0 || t == start)
            break;
        h = t;
    }
}

void Mesh::projectToSphere()
{
    const float radius = Scale * 0.5f;
    for (Vertex& v : verts) {
        const vec3 d = normalized(v.position - Offset);
        v.position = Offset + d * radius;
    }
    AutoNormals = true;
    markForUpload(normalBuffer());
}

} // namespace tam
