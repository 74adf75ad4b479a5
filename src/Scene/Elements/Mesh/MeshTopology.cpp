// Turning raw records into a consistent half-edge mesh: twin pairing,
// non-manifold cutting, orientation repair, stored half-edges, vertex flags,
// component and patch ids, compaction, and the sharp-edge marks.
#include "Scene/Elements/Mesh/Mesh.h"

#include "util/Assert.h"
#include "util/Log.h"
#include "util/LowestRootSets.h"
#include "memory/ScratchLease.h"
#include "util/Parallel.h"
#include "util/StreamingStores.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cmath>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tam {

namespace {

// What the pairing and the orientation repair found.
struct RepairState {
    bool nonManifold = false;
    bool conflict = false;
    bool fixedOrientation = false;
    // Every flip of the orientation repair, so that it can be undone.
    std::vector<int> flips;

    void take(const RepairState& other)
    {
        nonManifold = nonManifold || other.nonManifold;
        conflict = conflict || other.conflict;
        flips.insert(flips.end(), other.flips.begin(), other.flips.end());
    }
};

// A half-edge in the bucket of its lower vertex: the other vertex in the
// high word, then its index, its own sharp mark and its direction (set when
// it ends at the bucket's vertex). Ordering keys orders by vertex pair, then
// by index.
constexpr uint64_t kReversed = 1, kOwnSharp = 2;
constexpr int kIndexShift = 2;

int keyIndex(uint64_t key)
{
    return int(uint32_t(key) >> kIndexShift);
}

// The pairing's result per half-edge, in one word: the twin (kNoTwin when
// none) and, in the top bit, the sharp mark the pair ends up with (a mark
// on either side marks both).
constexpr uint32_t kNoTwin = 0x7FFFFFFFu, kSharpTwin = 0x80000000u;

int twinOf(uint32_t word)
{
    const uint32_t t = word & kNoTwin;
    return t == kNoTwin ? -1 : int(t);
}

void link(uint32_t* twins, int a, int b)
{
    twins[a] = (twins[a] & kSharpTwin) | uint32_t(b);
    twins[b] = (twins[b] & kSharpTwin) | uint32_t(a);
}

void unlink(uint32_t* twins, int a)
{
    twins[a] |= kNoTwin;
}

// Pairs the half-edges of one vertex pair, keys[run .. runEnd) in index
// order, against a map that holds at most one entry per direction. This is
// the whole-mesh directed-edge map restricted to the two keys these
// half-edges can ever look up, so pairing pair by pair gives the same result
// as one pass in index order over the whole mesh. loop: both ends are one
// vertex (a degenerate half-edge is its own reverse). A half-edge paired
// against its direction is turned round at once.
void pairRun(Mesh::Edge* edges, const uint64_t* keys, std::size_t run, std::size_t runEnd, bool loop, uint32_t* twins,
             RepairState& state)
{
    int entry[2] = {-1, -1}; // map value for lo -> hi and hi -> lo
    for (std::size_t k = run; k < runEnd; ++k) {
        const int h = keyIndex(keys[k]);
        const int forward = loop ? 0 : int(keys[k] & kReversed), reverse = loop ? 0 : 1 - forward;
        if (entry[forward] >= 0) {
            if (entry[reverse] >= 0) {
                unlink(twins, h);
                unlink(twins, entry[forward]);
                unlink(twins, entry[reverse]);
                state.nonManifold = true;
            } else {
                edges[h].flip();
                state.flips.push_back(h);
                link(twins, h, entry[forward]);
                entry[reverse] = h;
                state.conflict = true;
            }
        } else {
            if (entry[reverse] >= 0)
                link(twins, h, entry[reverse]);
            entry[forward] = h;
        }
    }
    // Each pair takes the marks of both sides; pairs are within the run.
    for (std::size_t k = run; k < runEnd; ++k) {
        const int h = keyIndex(keys[k]);
        const int t = twinOf(twins[h]);
        if (t > h && ((twins[h] | twins[t]) & kSharpTwin)) {
            twins[h] |= kSharpTwin;
            twins[t] |= kSharpTwin;
        }
    }
}

// Sorts a small bucket by key (insertion sort: buckets hold a vertex's few
// edges to higher vertices, and mostly arrive in order already).
void sortBucket(uint64_t* begin, uint64_t* end)
{
    for (uint64_t* i = begin + 1; i < end; ++i) {
        const uint64_t key = *i;
        uint64_t* j = i;
        for (; j > begin && *(j - 1) > key; --j)
            *j = *(j - 1);
        *j = key;
    }
}

// Pairs every vertex pair of the buckets of vertices [first, last). The
// common run, two half-edges running against each other, is paired at
// once; anything else goes through the map of pairRun.
void pairBuckets(Mesh::Edge* edges, uint64_t* keys, const int* bucketEnd, int first, int last, uint32_t* twins,
                 RepairState& state)
{
    // Each half-edge's word is written once where it can be (a run of one,
    // or the common pair), from its key's own sharp mark: the words are
    // scattered over the whole list.
    const auto ownMark = [keys](std::size_t k) { return keys[k] & kOwnSharp ? kSharpTwin : 0u; };
    std::size_t begin = first == 0 ? 0 : std::size_t(bucketEnd[first - 1]);
    for (int v = first; v < last; ++v) {
        const std::size_t end = std::size_t(bucketEnd[v]);
        if (end - begin >= 2)
            sortBucket(keys + begin, keys + end);
        std::size_t run = begin;
        while (run < end) {
            const uint64_t hi = keys[run] >> 32;
            std::size_t runEnd = run + 1;
            while (runEnd < end && (keys[runEnd] >> 32) == hi)
                ++runEnd;
            const bool loop = hi == uint64_t(v);
            if (runEnd - run == 1) {
                twins[keyIndex(keys[run])] = kNoTwin | ownMark(run);
            } else if (runEnd - run == 2 && !loop && ((keys[run] ^ keys[run + 1]) & kReversed)) {
                const int a = keyIndex(keys[run]), b = keyIndex(keys[run + 1]);
                const uint32_t sharp = ownMark(run) | ownMark(run + 1);
                twins[a] = sharp | uint32_t(b);
                twins[b] = sharp | uint32_t(a);
            } else {
                for (std::size_t k = run; k < runEnd; ++k)
                    twins[keyIndex(keys[k])] = kNoTwin | ownMark(k);
                pairRun(edges, keys, run, runEnd, loop, twins, state);
            }
            run = runEnd;
        }
        begin = end;
    }
}

// The passes below split their items into parts for the cores once there
// are enough of them (a streaming pass over half-edges gains only on large
// meshes; pairing a vertex's bucket is more work per item); body(begin, end,
// part) runs each part. With one part everything runs on the calling
// thread, without atomics.
constexpr std::size_t kEdgesPerPart = std::size_t(1) << 18;
constexpr std::size_t kVerticesPerPart = std::size_t(1) << 16;
constexpr std::size_t kMaxParts = 64;

std::size_t partsFor(std::size_t count, std::size_t perPart = kEdgesPerPart)
{
    return std::min(kMaxParts, std::max<std::size_t>(1, count / perPart));
}

template <class Body>
void forParts(std::size_t count, const Body& body, std::size_t perPart = kEdgesPerPart)
{
    const std::size_t parts = partsFor(count, perPart);
    if (parts == 1) {
        body(std::size_t(0), count, std::size_t(0));
        return;
    }
    parallelFor(parts, [&](std::size_t k) { body(count * k / parts, count * (k + 1) / parts, k); });
}

template <bool Shared>
void raiseTo(int* slot, int value)
{
    if constexpr (Shared) {
        int seen = __atomic_load_n(slot, __ATOMIC_RELAXED);
        while (seen < value &&
               !__atomic_compare_exchange_n(slot, &seen, value, true, __ATOMIC_RELAXED, __ATOMIC_RELAXED)) { }
    } else if (*slot < value) {
        *slot = value;
    }
}

// The key of alive half-edge h (see kReversed) in the bucket of its lower
// vertex, which goes to lo.
uint64_t bucketKey(const Mesh::Edge& e, std::size_t h, uint32_t& lo)
{
    const bool up = e.v0 <= e.v1;
    lo = uint32_t(up ? e.v0 : e.v1);
    const uint32_t hi = uint32_t(up ? e.v1 : e.v0);
    return (uint64_t(hi) << 32) | (uint64_t(h) << kIndexShift) | (e.isSharp() ? kOwnSharp : 0u) | (up ? 0u : kReversed);
}

uint32_t lowerVertex(const Mesh::Edge& e)
{
    return uint32_t(std::min(e.v0, e.v1));
}

// The prefix sums of the bucket sizes at bucketEnd[v + 1], and every alive
// half-edge's key into its bucket.
void placeKeys(const Mesh::Edge* edges, std::size_t edgeCount, int vertexCount, int* bucketEnd, uint64_t* keys)
{
    for (int v = 0; v < vertexCount; ++v)
        bucketEnd[v + 1] += bucketEnd[v];
    for (std::size_t h = 0; h < edgeCount; ++h) {
        if (!edges[h].alive())
            continue;
        uint32_t lo;
        const uint64_t key = bucketKey(edges[h], h, lo);
        keys[bucketEnd[lo]++] = key;
    }
}

// 1a. One thread: bucket sizes by lower vertex, at bucketEnd[v + 1], their
// prefix sums, then each alive half-edge's key into its bucket. Keys of
// one bucket may arrive in any order: the pairing orders them. Leaves
// bucketEnd[v] at the end of v's bucket; true when a dead record was met.
bool bucketAtOnce(const Mesh::Edge* edges, std::size_t edgeCount, int vertexCount, int* bucketEnd, uint64_t* keys)
{
    bool dead = false;
    std::fill(bucketEnd, bucketEnd + vertexCount + 1, 0);
    for (std::size_t h = 0; h < edgeCount; ++h) {
        if (edges[h].alive())
            ++bucketEnd[lowerVertex(edges[h]) + 1];
        else
            dead = true;
    }
    placeKeys(edges, edgeCount, vertexCount, bucketEnd, keys);
    return dead;
}

// Vertices per block of the sums over the parts' counts.
constexpr int kSumBlock = 1 << 14;

// 1a with the bucket sizes counted by the caller in one row (every record
// alive): the keys placed in one pass over the records.
bool placeCounted(const Mesh::Edge* edges, std::size_t edgeCount, int vertexCount, const int* lowerCounts,
                  int* bucketEnd, uint64_t* keys)
{
    bucketEnd[0] = 0;
    std::copy(lowerCounts, lowerCounts + vertexCount, bucketEnd + 1);
    placeKeys(edges, edgeCount, vertexCount, bucketEnd, keys);
    return false;
}

// The rows' counts (one row of V per part) turned into each part's first
// position in each bucket, by the sums over the parts, vertex by vertex,
// and bucketEnd[v] at the end of v's bucket.
void rowStarts(int* counts, std::size_t parts, std::size_t V, int* bucketEnd)
{
    const std::size_t blocks = (V + kSumBlock - 1) / kSumBlock;
    std::vector<std::size_t> blockStart(blocks + 1, 0);
    parallelFor(blocks, [&](std::size_t b) {
        std::size_t n = 0;
        for (std::size_t v = b * kSumBlock; v < std::min(V, (b + 1) * kSumBlock); ++v)
            for (std::size_t part = 0; part < parts; ++part)
                n += std::size_t(counts[part * V + v]);
        blockStart[b + 1] = n;
    });
    for (std::size_t b = 0; b < blocks; ++b)
        blockStart[b + 1] += blockStart[b];
    parallelFor(blocks, [&](std::size_t b) {
        int at = int(blockStart[b]);
        for (std::size_t v = b * kSumBlock; v < std::min(V, (b + 1) * kSumBlock); ++v) {
            for (std::size_t part = 0; part < parts; ++part)
                at += std::exchange(counts[part * V + v], at);
            bucketEnd[v] = at;
        }
    });
}

// 1a with the bucket sizes counted by the caller in rows (every record
// alive): each row places the keys of the spans it counted from its own
// positions, so no place is taken twice without an atomic. The keys are
// made from the caller's ends, a quarter of the records' bytes.
bool placeRows(std::size_t edgeCount, std::size_t vertexCount, const Mesh::LowerCounts& counts, int* bucketEnd,
               uint64_t* keys)
{
    TAM_ASSERT(counts.ends);
    rowStarts(counts.rows, counts.rowCount, vertexCount, bucketEnd);
    using Ends = Mesh::LowerCounts;
    constexpr uint64_t kVertex = 0x7FFFFFFFu;
    parallelFor(counts.rowCount, [&](std::size_t row) {
        int* next = counts.rows + row * vertexCount;
        for (const uint32_t span : counts.spans[row]) {
            const std::size_t end = std::min(edgeCount, (std::size_t(span) + 1) * counts.spanSize);
            for (std::size_t h = std::size_t(span) * counts.spanSize; h < end; ++h) {
                const uint64_t ends = counts.ends[h];
                keys[next[ends & kVertex]++] = (((ends >> 32) & kVertex) << 32) | (uint64_t(h) << kIndexShift) |
                                               ((ends & Ends::kEndsSharp) ? kOwnSharp : 0u) |
                                               ((ends & Ends::kEndsDown) ? kReversed : 0u);
            }
        }
    });
    return false;
}

// How many parts the bucketing splits the half-edges into; each part counts
// over every vertex (one int per vertex and part), so there are no more of
// them than threads to run them.
std::size_t bucketParts(std::size_t edgeCount)
{
    const std::size_t parts = partsFor(edgeCount);
    return parts == 1 ? 1 : std::min(parts, std::size_t(std::max(1, threadCount())));
}

// 1a in parts, with every write place owned by one part: each part of the
// half-edges counts its own bucket sizes over all vertices (counts, one
// row per part), the sums over the parts, vertex by vertex, turn every
// count into that part's first position in the bucket, and each part then
// places its keys. Same result as bucketAtOnce, up to the order within a
// bucket.
bool bucketInParts(const Mesh::Edge* edges, std::size_t edgeCount, int vertexCount, std::size_t parts, int* counts,
                   int* bucketEnd, uint64_t* keys)
{
    const std::size_t V = std::size_t(vertexCount);
    const auto partRange = [&](std::size_t part) {
        return std::make_pair(edgeCount * part / parts, edgeCount * (part + 1) / parts);
    };
    std::vector<uint8_t> dead(parts, 0);
    parallelFor(parts, [&](std::size_t part) {
        int* count = counts + part * V;
        std::fill(count, count + V, 0);
        const auto [begin, end] = partRange(part);
        for (std::size_t h = begin; h < end; ++h) {
            if (edges[h].alive())
                ++count[lowerVertex(edges[h])];
            else
                dead[part] = 1;
        }
    });
    rowStarts(counts, parts, V, bucketEnd);
    parallelFor(parts, [&](std::size_t part) {
        int* next = counts + part * V;
        const auto [begin, end] = partRange(part);
        for (std::size_t h = begin; h < end; ++h) {
            if (!edges[h].alive())
                continue;
            uint32_t lo;
            const uint64_t key = bucketKey(edges[h], h, lo);
            keys[next[lo]++] = key;
        }
    });
    return std::find(dead.begin(), dead.end(), uint8_t(1)) != dead.end();
}

// 1. Twin pairing. Half-edges are bucketed by their lower vertex (a counting
// sort into one compact key array), each bucket is ordered by the other
// vertex, and each run of one vertex pair is paired on its own, the buckets
// of separate vertex ranges on separate cores. The twins and the sharp marks
// the pairs end up with go to twins (one word per half-edge; dead ones are
// left alone). Every twin is derived again from the vertex pairs, so a twin
// left pointing at a killed record cannot survive. keys holds one entry per
// half-edge, bucketEnd one per vertex and one more, counts one per vertex
// and bucketing part (bucketing of them, from bucketParts) when there are
// several.
void pairTwins(Mesh& mesh, uint64_t* keys, int* bucketEnd, std::size_t bucketing, int* counts,
               const Mesh::LowerCounts* lowerCounts, uint32_t* twins, RepairState& state)
{
    const Mesh::Edge* records = mesh.edges.data();
    const std::size_t edgeCount = mesh.edges.size();
    const int vertexCount = int(mesh.verts.size());
    const bool dead = lowerCounts && lowerCounts->rowCount > 1
                          ? placeRows(edgeCount, std::size_t(vertexCount), *lowerCounts, bucketEnd, keys)
                      : lowerCounts ? placeCounted(records, edgeCount, vertexCount, lowerCounts->rows, bucketEnd, keys)
                      : bucketing > 1
                          ? bucketInParts(records, edgeCount, vertexCount, bucketing, counts, bucketEnd, keys)
                          : bucketAtOnce(records, edgeCount, vertexCount, bucketEnd, keys);
    if (dead)
        mesh.NeedsCompaction = true;
    // bucketEnd[v] is now the end of v's bucket. Flips are kept in vertex
    // order, as one pass would make them.
    Mesh::Edge* edges = mesh.edges.data();
    std::vector<RepairState> parts(partsFor(std::size_t(vertexCount), kVerticesPerPart));
    forParts(
        std::size_t(vertexCount),
        [&](std::size_t begin, std::size_t end, std::size_t part) {
            pairBuckets(edges, keys, bucketEnd, int(begin), int(end), twins, parts[part]);
        },
        kVerticesPerPart);
    for (RepairState& part : parts)
        state.take(part);
}

// 1c. The twins into the records, with nothing else.
void storeTwins(Mesh::EdgeList& edges, const uint32_t* twins)
{
    Mesh::Edge* e = edges.data();
    forParts(edges.size(), [&](std::size_t begin, std::size_t end, std::size_t) {
        for (std::size_t h = begin; h < end; ++h)
            if (e[h].alive())
                e[h].twin = twinOf(twins[h]);
    });
}

// 2. Orientation: each connected piece takes the orientation of its
// lowest-indexed half-edge, spread across twins and along face loops.
void orientPieces(Mesh::EdgeList& edges, RepairState& state)
{
    const int edgeCount = int(edges.size());
    std::vector<uint8_t> visited(std::size_t(edgeCount), 0);
    std::vector<int> queue;
    // Takes q into the piece; reversed: q runs against the half-edge it was
    // reached from and is turned round.
    const auto reach = [&](int q, bool reversed) {
        if (visited[std::size_t(q)])
            return;
        visited[std::size_t(q)] = 1;
        queue.push_back(q);
        if (reversed) {
            edges[q].flip();
            state.flips.push_back(q);
            state.fixedOrientation = true;
        }
    };
    for (int s = 0; s < edgeCount; ++s) {
        if (visited[std::size_t(s)] || !edges[s].alive())
            continue;
        visited[std::size_t(s)] = 1;
        queue.clear();
        queue.push_back(s);
        for (std::size_t head = 0; head < queue.size(); ++head) {
            const int r = queue[head];
            const int t = edges[r].twin;
            if (t >= 0)
                reach(t, edges[t].v0 == edges[r].v0);
            const int p = edges[r].prev;
            reach(p, edges[p].prev == r);
            const int n = edges[r].next;
            reach(n, edges[n].next == r);
        }
    }
}

// 2b. A surface that cannot be oriented (a Moebius band, faces that disagree
// around a loop) defeats the propagation: it leaves loops whose links no
// longer agree, or twins that run the same way. Broken loops take back every
// flip; then each twin pair that does not run both ways is cut apart, as
// non-manifold edges are.
void cutUnorientable(Mesh::EdgeList& edges, RepairState& state)
{
    const int edgeCount = int(edges.size());
    bool loopsHold = true;
    for (int r = 0; r < edgeCount && loopsHold; ++r) {
        const Mesh::Edge& e = edges[r];
        if (e.alive())
            loopsHold = edges[e.next].prev == r && edges[e.prev].next == r && edges[e.prev].v1 == e.v0;
    }
    if (!loopsHold) {
        for (int h : state.flips)
            edges[h].flip();
        state.fixedOrientation = false;
    }
    for (int h = 0; h < edgeCount; ++h) {
        Mesh::Edge& e = edges[h];
        if (!e.alive() || e.twin < 0)
            continue;
        Mesh::Edge& t = edges[e.twin];
        if (t.v0 != e.v1 || t.v1 != e.v0) {
            t.twin = -1;
            e.twin = -1;
            state.nonManifold = true;
        }
    }
}

// 3. Stored half-edges, chosen again from scratch (the last incoming one
// wins) so that none refers to a killed record. In the same pass a sharp
// mark on either side of an edge marks both sides; this comes before the
// vertex flags so that an edge marked from one face only still makes both of
// its vertices sharp. hard[v] is set for the vertices a sharp or border
// half-edge ends at.
void chooseStoredEdges(Mesh& mesh, uint8_t* hard)
{
    auto& edges = mesh.edges;
    std::fill(hard, hard + mesh.verts.size(), uint8_t(0));
    for (Mesh::Vertex& v : mesh.verts)
        v.e = Mesh::None;
    int h = 0;
    for (auto it = edges.begin(); it != edges.end(); ++it, ++h) {
        Mesh::Edge& e = *it;
        if (!e.alive())
            continue;
        mesh.verts[e.v1].e = h;
        if (e.twin >= 0 && e.twin < h) {
            Mesh::Edge& t = edges[e.twin];
            const bool sharp = e.isSharp() || t.isSharp();
            e.set(Mesh::efSharp, sharp);
            t.set(Mesh::efSharp, sharp);
            if (sharp)
                hard[t.v1] = 1;
        }
        if (e.isSharpOrBorder())
            hard[e.v1] = 1;
    }
}

// 3 (when nothing was turned round). The same, in parts for the cores,
// storing the twins with the sharp marks as the pairing decided them.
// lastIn[v] gathers the last half-edge ending at v (one int per vertex).
// With component given (one parent a face), each pair also joins its two
// faces there, as updateComponents would, and sharpPairs tells whether any
// pair is sharp: one pass instead of a second one over every half-edge. A
// pair is joined at its later half-edge, whose twin this pass has just
// passed and most likely left in the cache. The face shares its word with
// the flags, which the part of the twin writes: a twin in another part is
// left in across, to be joined once every part is done.
//
// With a loop claim (see LoopClaim), the pass also gives every loop its face
// as it meets the loop's lowest half-edge, instead of a pass of its own
// over every record before. A loop's half-edges past the part's end belong
// to the part after it, which writes their flags at the same time: their
// face goes to spilled and is written once every part is done, and the
// part after finds them without a face and leaves their pairs in across.
struct LoopClaim {
    const int8_t* lowest = nullptr; // the loop's size at its lowest half-edge, 0 at the others
    std::vector<int> firstFace;     // of each part of forParts over the half-edges
};

struct TwinStore {
    const uint32_t* twins;
    int* lastIn;
    uint8_t* hard;
    int* component;
    const int8_t* lowest = nullptr; // the claim's, when the pass claims the loops
    Mesh::Face* faces = nullptr;
    int nextFace = 0;
    bool sharpPairs = false;
    std::vector<int> across;                  // later half-edges of pairs joined once the parts are done
    std::vector<std::pair<int, int>> spilled; // (half-edge, face) past the part's end
};

// A new face record for the loop whose lowest half-edge is h, given to the
// loop's half-edges before end (the others go to spilled). The record is
// written whole, past the cache: the new records are fresh memory, which
// would otherwise be read in before being written, and the passes after
// this one find them in memory anyway.
void claimLoopAt(Mesh::Edge* edges, Mesh::Face& face, int f, int h, std::size_t end,
                 std::vector<std::pair<int, int>>& spilled)
{
    Mesh::Face record;
    std::memset(static_cast<void*>(&record), 0, sizeof record);
    record.edge = h;
    record.patch = -1;
    record.component = Mesh::None;
    record.flags = Mesh::ffAlive;
    static_assert(sizeof(Mesh::Face) == 12 && alignof(Mesh::Face) == 4, "a face record is three 4-byte stores");
    streamWords<uint32_t>(&face, &record, 3);
    int g = h;
    do {
        Mesh::Edge& e = edges[g];
        if (std::size_t(g) < end)
            e.face = f;
        else
            spilled.emplace_back(g, f);
        g = e.next;
    } while (g != h);
}

// The face of the loop h is lowest of (claiming it), or h's face.
int claimOrRead(Mesh::Edge* edges, std::size_t h, std::size_t end, TwinStore& store)
{
    if (store.lowest && store.lowest[h] > 0) {
        const int f = store.nextFace++;
        // Each face starts as a set of its own here, where it is made.
        if (store.component)
            store.component[f] = f;
        claimLoopAt(edges, store.faces[f], f, int(h), end, store.spilled);
        return f;
    }
    return edges[h].face;
}

template <bool Shared>
void storeTwinAndMark(Mesh::Edge& e, std::size_t h, TwinStore& store)
{
    const uint32_t word = store.twins[h];
    const bool sharp = word & kSharpTwin;
    const int twin = twinOf(word);
    e.twin = twin;
    e.set(Mesh::efSharp, sharp);
    raiseTo<Shared>(&store.lastIn[e.v1], int(h));
    if (sharp || twin < 0) {
        if constexpr (Shared)
            __atomic_store_n(&store.hard[e.v1], uint8_t(1), __ATOMIC_RELAXED);
        else
            store.hard[e.v1] = 1;
    }
}

// The pair of h (of face) and twin at h, the later one; twins before begin
// are another part's. While the pass claims the loops, a pair with a side
// that has no face yet (claimed by an earlier part) waits in across too, and
// so does every pair into another part, whose faces may not be claimed yet.
template <bool Shared>
void joinAtLater(const Mesh::Edge* edges, std::size_t h, int face, int twin, bool sharp, std::size_t begin,
                 TwinStore& store)
{
    if (twin < 0 || twin >= int(h))
        return;
    const bool claiming = store.lowest != nullptr;
    if (face < 0 && !claiming)
        return;
    if ((Shared || claiming) && std::size_t(twin) < begin) {
        store.across.push_back(int(h));
        return;
    }
    const int other = edges[twin].face;
    if (claiming && (face < 0 || other < 0)) {
        store.across.push_back(int(h));
    } else if (other >= 0) {
        // A claiming part meets only faces it claimed itself, whose sets no
        // other part touches until the parts are done: no compare-and-swap.
        if (claiming) // NOLINT(bugprone-branch-clone): the branches differ in their template argument
            uniteLowest<false>(store.component, face, other);
        else
            uniteLowest<Shared>(store.component, face, other);
        store.sharpPairs = store.sharpPairs || sharp;
    }
}

// Half-edges per block of the shared store.
constexpr std::size_t kStoreBlock = std::size_t(1) << 13;

template <bool Shared>
void storeTwinsAndMarks(Mesh::Edge* edges, std::size_t begin, std::size_t end, TwinStore& store)
{
    if constexpr (Shared) {
        // Each block backwards, so that a block raises each vertex's slot
        // about once (its later half-edges come first), then forwards for
        // the unions while the block is in the cache: the sets grow from
        // their lowest faces, the roots, and the unions find short paths to
        // them (backwards, every union would hang the set's root one level
        // deeper).
        for (std::size_t first = begin; first < end; first += kStoreBlock) {
            const std::size_t last = std::min(end, first + kStoreBlock);
            for (std::size_t h = last; h-- > first;)
                if (edges[h].alive())
                    storeTwinAndMark<true>(edges[h], h, store);
            if (!store.component && !store.lowest)
                continue;
            for (std::size_t h = first; h < last; ++h) {
                if (!edges[h].alive())
                    continue;
                const int face = claimOrRead(edges, h, end, store);
                const Mesh::Edge& e = edges[h];
                if (store.component)
                    joinAtLater<true>(edges, h, face, e.twin, e.isSharp(), begin, store);
            }
        }
    } else {
        // Forwards, for the same short paths. The record's face is read
        // before its flags are written, since a word read straight after a
        // byte of it was stored waits for the store.
        for (std::size_t h = begin; h < end; ++h) {
            Mesh::Edge& e = edges[h];
            if (!e.alive())
                continue;
            const int face = claimOrRead(edges, h, end, store);
            storeTwinAndMark<false>(e, h, store);
            if (store.component)
                joinAtLater<false>(edges, h, face, e.twin, e.isSharp(), begin, store);
        }
    }
}

// The faces the parts spilled, then the pairs they left across, joined once
// the records are stored.
bool joinAcross(Mesh::Edge* edges, std::vector<TwinStore>& parts, int* component)
{
    for (const TwinStore& part : parts)
        for (const auto& [h, f] : part.spilled)
            edges[h].face = f;
    const bool waiting =
        std::any_of(parts.begin(), parts.end(), [](const TwinStore& part) { return !part.across.empty(); });
    if (!waiting || !component)
        return std::any_of(parts.begin(), parts.end(), [](const TwinStore& part) { return part.sharpPairs; });
    std::atomic<bool> sharpPairs{false};
    parallelFor(parts.size(), [&](std::size_t part) {
        bool sharp = parts[part].sharpPairs;
        for (const int h : parts[part].across) {
            const int face = edges[h].face, other = edges[edges[h].twin].face;
            if (face >= 0 && other >= 0) {
                uniteLowest<true>(component, face, other);
                sharp = sharp || edges[h].isSharp();
            }
        }
        if (sharp)
            sharpPairs.store(true, std::memory_order_relaxed);
    });
    return sharpPairs;
}

// Turns each of the half-edges round.
void turn(Mesh::EdgeList& edges, const std::vector<int>& which)
{
    for (const int h : which)
        edges[std::size_t(h)].flip();
}

// The loops of claim in a pass of their own (the twin store claims them
// otherwise); claim is used up.
void claimLoops(Mesh& mesh, LoopClaim& claim)
{
    if (!claim.lowest)
        return;
    Mesh::Edge* edges = mesh.edges.data();
    Mesh::Face* faces = mesh.faces.data();
    const std::size_t edgeCount = mesh.edges.size();
    forParts(edgeCount, [&](std::size_t begin, std::size_t end, std::size_t part) {
        std::vector<std::pair<int, int>> spilled; // stays empty: every half-edge is before edgeCount
        int f = claim.firstFace[part];
        for (std::size_t h = begin; h < end; ++h)
            if (claim.lowest[h] > 0) {
                claimLoopAt(edges, faces[f], f, int(h), edgeCount, spilled);
                ++f;
            }
        streamFence();
    });
    claim.lowest = nullptr;
}

// component: see TwinStore; sharpPairs as there; claim: the loops to claim
// on the way, if any.
void storeTwinsAndChooseEdges(Mesh& mesh, const uint32_t* twins, int* lastIn, uint8_t* hard, int* component,
                              const LoopClaim& claim, bool& sharpPairs)
{
    const std::size_t vertexCount = mesh.verts.size();
    std::fill(hard, hard + vertexCount, uint8_t(0));
    std::fill(lastIn, lastIn + vertexCount, int(Mesh::None));
    Mesh::Edge* edges = mesh.edges.data();
    const bool shared = partsFor(mesh.edges.size()) > 1 && threadCount() > 1;
    std::vector<TwinStore> parts(partsFor(mesh.edges.size()),
                                 TwinStore{twins, lastIn, hard, component, nullptr, nullptr, 0, false, {}, {}});
    for (std::size_t part = 0; claim.lowest && part < parts.size(); ++part) {
        parts[part].lowest = claim.lowest;
        parts[part].faces = mesh.faces.data();
        parts[part].nextFace = claim.firstFace[part];
    }
    forParts(mesh.edges.size(), [&](std::size_t begin, std::size_t end, std::size_t part) {
        if (shared)
            storeTwinsAndMarks<true>(edges, begin, end, parts[part]);
        else
            storeTwinsAndMarks<false>(edges, begin, end, parts[part]);
        streamFence();
    });
    sharpPairs = joinAcross(edges, parts, component);
}

// 4 and 5 in one pass over the vertices, each of which reads and writes
// only its own record (and reads half-edges), with the stored half-edge of
// each vertex from lastIn first when given (see storeTwinsAndChooseEdges).
// 4. Vertex liveness: a vertex no alive half-edge ends at goes. 5. Vertex
// sharp, border and anchor bits: only vertices with a sharp or border edge
// need the walks; on the others they would clear all three. True when a dead
// vertex was met or made.
bool finishVertices(Mesh& mesh, const int* lastIn, const uint8_t* hard)
{
    std::atomic<bool> compactVertices{false};
    forBlocks(mesh.verts.size(), [&](std::size_t begin, std::size_t end) {
        bool dead = false;
        for (std::size_t k = begin; k < end; ++k) {
            Mesh::Vertex& v = mesh.verts[k];
            if (lastIn)
                v.e = lastIn[k];
            if (!v.alive()) {
                dead = true;
            } else if (v.e == Mesh::None) {
                v.set(Mesh::vfAlive, false);
                dead = true;
            } else if (hard[k]) {
                mesh.updateVertexSharpness(int(k));
                mesh.updateVertexAnchor(int(k));
            } else {
                v.set(Mesh::vfSharp | Mesh::vfAnchor | Mesh::vfBorder, false);
            }
        }
        if (dead)
            compactVertices.store(true, std::memory_order_relaxed);
    });
    return compactVertices;
}

// 7. Report.
void reportRepairs(const RepairState& state)
{
    QString text;
    if (state.nonManifold)
        text += "Mesh has non-manifold features. ";
    if (state.fixedOrientation)
        text += "Fixed orientations. ";
    if (!text.isEmpty())
        logLine(text, LogLevel::Warning);
}

// Every face its own component set, before the unions (the patches are
// joined apart only with a sharp pair: see Mesh::finishPatches).
void startFaceSets(std::size_t faceCount, int* component)
{
    forBlocks(faceCount, [&](std::size_t begin, std::size_t end) {
        for (std::size_t f = begin; f < end; ++f)
            component[f] = int(f);
    });
}

} // namespace

// The rebuild's working memory: the sort keys, the pairing's result, the
// bucket ends (reused for the stored half-edges once the pairing is done),
// the bucketing parts' counts (countWords of them), the face sets (of
// faceCount faces) and the hard-vertex marks; and the loops the twin store
// is to claim, when the claim left them to it.
struct Mesh::TopologyMemory {
    TopologyMemory(std::size_t edgeCount, std::size_t vertexCount, std::size_t countWords, std::size_t faces)
        : lease(edgeCount * (sizeof(uint64_t) + sizeof(uint32_t)) +
                (vertexCount + 1 + countWords + 2 * faces) * sizeof(int) + vertexCount),
          faceCount(faces)
    {
        keys = lease.as<uint64_t>();
        twins = reinterpret_cast<uint32_t*>(keys + edgeCount);
        bucketEnd = reinterpret_cast<int*>(twins + edgeCount);
        counts = bucketEnd + vertexCount + 1;
        component = counts + countWords;
        hard = reinterpret_cast<uint8_t*>(component + 2 * faces);
    }

    ScratchLease<ScratchPad0> lease;
    uint64_t* keys;
    uint32_t* twins;
    int* bucketEnd;
    int* counts;
    int* component;
    uint8_t* hard;
    std::size_t faceCount;
    LoopClaim claim;

    // For the half-edges and vertices of mesh, with the bucketing the
    // rebuild chooses for them.
    static std::unique_ptr<TopologyMemory> make(const Mesh& mesh, const LowerCounts* lowerCounts, std::size_t faceCount)
    {
        const std::size_t edgeCount = mesh.edges.size(), vertexCount = mesh.verts.size();
        const std::size_t parts = lowerCounts ? 1 : bucketParts(edgeCount);
        const std::size_t countWords = parts > 1 ? parts * vertexCount : 0;
        return std::make_unique<TopologyMemory>(edgeCount, vertexCount, countWords, faceCount);
    }
};

bool Mesh::rebuildTopology(FaceIds ids, const LowerCounts* lowerCounts)
{
    return rebuildTopology(ids, lowerCounts, nullptr);
}

bool Mesh::rebuildTopology(FaceIds ids, const LowerCounts* lowerCounts, std::unique_ptr<TopologyMemory> memory)
{
    bool numbered = false;
    {
        const int edgeCount = int(edges.size());
        const std::size_t faceCount = ids == FaceIds::Derive ? faces.size() : 0;
        TAM_ASSERT(edgeCount < (1 << 30));
        RepairState state;

        const std::size_t parts = lowerCounts ? 1 : bucketParts(std::size_t(edgeCount));
        if (!memory || memory->faceCount != faceCount) {
            TAM_ASSERT(!memory || !memory->claim.lowest);
            memory.reset(); // its pad, if it held one, is taken again here
            memory = TopologyMemory::make(*this, lowerCounts, faceCount);
        }
        uint64_t* keys = memory->keys;
        uint32_t* twins = memory->twins;
        int* bucketEnd = memory->bucketEnd;
        int* counts = memory->counts;
        int* component = memory->component;
        uint8_t* hard = memory->hard;
        pairTwins(*this, keys, bucketEnd, parts, counts, lowerCounts, twins, state);
        bool joined = false, sharpPairs = false;
        if (state.conflict) {
            // The loops are claimed as they were read: the pairing turned
            // single half-edges round, which breaks the loops' links until
            // the orientation is mended. Turning is its own undoing.
            if (memory->claim.lowest) {
                turn(edges, state.flips);
                claimLoops(*this, memory->claim);
                turn(edges, state.flips);
            }
            storeTwins(edges, twins);
            orientPieces(edges, state);
            cutUnorientable(edges, state);
            chooseStoredEdges(*this, hard);
        } else {
            if (faceCount > 0)
                if (!memory->claim.lowest)
                    startFaceSets(faceCount, component);
            storeTwinsAndChooseEdges(*this, twins, bucketEnd, hard, faceCount > 0 ? component : nullptr, memory->claim,
                                     sharpPairs);
            joined = faceCount > 0;
        }
        const bool compactVertices = finishVertices(*this, state.conflict ? nullptr : bucketEnd, hard);

        // 6. Dead records go; compaction is forced when vertices died here
        // or edges were cut apart. It renumbers the faces the sets were
        // joined on.
        const bool compacts = NeedsCompaction || compactVertices || state.nonManifold;
        if (joined && !compacts) {
            finishFaceSets(component, component + faceCount, sharpPairs);
            numbered = true;
        }
        compactMesh(compactVertices || state.nonManifold);
        reportRepairs(state);
    }
    memory.reset(); // before updateComponents takes the pad
    if (ids == FaceIds::Derive && !numbered)
        updateComponents();
    return true;
}

int Mesh::claimLoop(int edge, int face)
{
    int size = 0;
    int h = edge;
    do {
        edges[h].face = face;
        ++size;
        h = edges[h].next;
    } while (h != edge);
    return size;
}

// Loops are stored through `prev` alone; `next` and each start vertex follow from it.
void Mesh::linkLoopsFromPrev()
{
    const int edgeCount = int(edges.size());
    for (int i = 0; i < edgeCount; ++i) {
        if (!edges[i].alive())
            continue;
        Edge& p = edges[edges[i].prev];
        edges[i].v0 = p.v1;
        p.next = i;
    }
}

void Mesh::finishLoopRebuild(const LowerCounts* lowerCounts, std::unique_ptr<TopologyMemory> memory)
{
    rebuildTopology(FaceIds::Derive, lowerCounts, std::move(memory));
    touch();
    resetBuffers();
}

void Mesh::rebuildFromLoops()
{
    for (Edge& e : edges)
        e.twin = -1;
    linkLoopsFromPrev();
    TriangleTotal = 0;
    const int faceCount = int(faces.size());
    for (int f = 0; f < faceCount; ++f)
        if (faces[f].alive())
            TriangleTotal += claimLoop(faces[f].edge, f) - 2;
    finishLoopRebuild();
}

void Mesh::rebuildFromEdges(EdgeLinks links, int8_t* loopStarts, const LowerCounts* lowerCounts)
{
    // The reader has checked that the links of the alive half-edges form
    // closed loops (each is the prev of exactly one), so every half-edge's
    // predecessor is written by that half-edge alone: the links are set in
    // parts on the cores.
    Edge* records = edges.data();
    if (links == EdgeLinks::FromPrev)
        forParts(edges.size(), [records](std::size_t begin, std::size_t end, std::size_t) {
            for (std::size_t i = begin; i < end; ++i) {
                if (!records[i].alive())
                    continue;
                Edge& p = records[records[i].prev];
                records[i].v0 = p.v1;
                p.next = int(i);
            }
        });
    TriangleTotal = 0;
    std::unique_ptr<TopologyMemory> memory;
    if (!claimLoopsInParts(loopStarts, lowerCounts, memory)) {
        const int edgeCount = int(edges.size());
        for (int i = 0; i < edgeCount; ++i) {
            if (!edges[i].alive() || edges[i].face != None)
                continue;
            TriangleTotal += claimLoop(i, addFaceRecord(i, None, -1)) - 2;
        }
    }
    finishLoopRebuild(lowerCounts, std::move(memory));
}

// One face per loop, numbered in the order of each loop's lowest index as
// the serial claim numbers them: first every half-edge finds out whether it
// is the lowest of its loop (walking at most kShortLoop links; the reader
// may have found it out already), then each part numbers its lowest ones
// from the count of the parts before it, and their loops are claimed. Only
// the loop's lowest half-edge writes its loop's records. False, with nothing
// changed, when a face is already claimed or a loop is longer: the serial
// claim then handles everything. With the reader's loop starts, which
// outlive the rebuild, the claiming is left to the rebuild's twin store
// (memory, which this makes), so that it needs no pass of its own over the
// records.
bool Mesh::claimLoopsInParts(int8_t* loopStarts, const LowerCounts* lowerCounts,
                             std::unique_ptr<TopologyMemory>& memory)
{
    const std::size_t edgeCount = edges.size();
    if (!faces.empty() || partsFor(edgeCount) == 1)
        return false;
    // The loop's size at its lowest half-edge, 0 at the others.
    std::optional<ScratchLease<ScratchPad0>> lease;
    if (!loopStarts)
        lease.emplace(edgeCount * sizeof(int8_t));
    int8_t* lowest = loopStarts ? loopStarts : lease->as<int8_t>();
    const Edge* records = edges.data();
    std::vector<int> counts(partsFor(edgeCount), 0);
    std::vector<long long> triangles(counts.size(), 0);
    std::atomic<bool> serial{false};
    const auto findLowest = [&](std::size_t h) {
        int size = 1;
        int g = records[h].next;
        while (g != int(h) && g > int(h) && size <= kShortLoop) {
            g = records[g].next;
            ++size;
        }
        if (size > kShortLoop)
            serial = true;
        lowest[h] = size <= kShortLoop && g == int(h) ? int8_t(size) : int8_t(0);
    };
    forParts(edgeCount, [&](std::size_t begin, std::size_t end, std::size_t part) {
        int count = 0;
        long long corners = 0;
        for (std::size_t h = begin; h < end; ++h) {
            if (loopStarts) {
                // The reader's half-edges have no face yet.
                if (lowest[h] == kLoopStartUnknown)
                    findLowest(h);
            } else {
                lowest[h] = 0;
                if (!records[h].alive())
                    continue;
                if (records[h].face != None) {
                    serial = true;
                    continue;
                }
                findLowest(h);
            }
            if (lowest[h] > 0) {
                ++count;
                corners += lowest[h];
            }
        }
        counts[part] = count;
        triangles[part] = corners - 2 * count;
    });
    if (serial)
        return false;
    LoopClaim claim{lowest, std::vector<int>(counts.size() + 1, 0)};
    for (std::size_t k = 0; k < counts.size(); ++k) {
        claim.firstFace[k + 1] = claim.firstFace[k] + counts[k];
        TriangleTotal += int(triangles[k]);
    }
    faces.resizeUnwritten(std::size_t(claim.firstFace.back()));
    if (loopStarts) {
        memory = TopologyMemory::make(*this, lowerCounts, faces.size());
        memory->claim = std::move(claim);
    } else {
        claimLoops(*this, claim);
    }
    return true;
}

void Mesh::rebuildImported(const std::unordered_map<int, std::pair<int, int>>& normalIndices, BoundsMode boundsMode)
{
    rebuildImported(
        [&normalIndices](int edge, std::pair<int, int>& ends) {
            const auto found = normalIndices.find(edge);
            if (found == normalIndices.end())
                return false;
            ends = found->second;
            return true;
        },
        boundsMode);
}

namespace {

enum class NormalMark : uint8_t { Keep, Smooth, Sharp };

// The mark the normal indices of a pair's two sides give: a and b are the
// (start, end) indices of the two half-edges, in either order.
NormalMark markOf(const std::pair<int, int>& a, const std::pair<int, int>& b)
{
    return b.first == a.second && b.second == a.first ? NormalMark::Smooth : NormalMark::Sharp;
}

// The marks set on a freshly rebuilt mesh (every record alive, every twin
// pair running both ways), in parts on the cores; mark(h) reads nothing the
// pass writes. walk[v] is set for the vertices a sharp or border half-edge
// ends at. True when a twin pair ends up sharp.
template <class Mark>
bool applyNormalMarks(Mesh& mesh, const Mark& mark, uint8_t* walk)
{
    Mesh::Edge* edges = mesh.edges.data();
    std::atomic<bool> sharpPairs{false};
    forParts(mesh.edges.size(), [&](std::size_t begin, std::size_t end, std::size_t) {
        bool sharpPair = false;
        for (std::size_t h = begin; h < end; ++h) {
            Mesh::Edge& e = edges[h];
            const NormalMark m = mark(h);
            if (m != NormalMark::Keep)
                e.set(Mesh::efSharp, m == NormalMark::Sharp);
            if (e.alive() && e.isSharpOrBorder()) {
                __atomic_store_n(&walk[e.v1], uint8_t(1), __ATOMIC_RELAXED);
                sharpPair = sharpPair || e.twin >= 0;
            }
        }
        if (sharpPair)
            sharpPairs.store(true, std::memory_order_relaxed);
    });
    return sharpPairs;
}

// markSharpFromNormalIndices after a rebuild: each half-edge decides its own
// mark from both sides of its pair, looked up in the same roles as the
// serial pass gives them, before any record changes.
bool markSharpAfterRebuild(Mesh& mesh, const Mesh::NormalIndexLookup& normalIndices, uint8_t* walk)
{
    std::vector<NormalMark> marks(mesh.edges.size(), NormalMark::Keep);
    const Mesh::Edge* records = mesh.edges.data();
    forParts(mesh.edges.size(), [&](std::size_t begin, std::size_t end, std::size_t) {
        for (std::size_t h = begin; h < end; ++h) {
            const int t = records[h].twin;
            if (t < 0)
                continue;
            const int i = std::min(int(h), t), j = std::max(int(h), t);
            std::pair<int, int> a, b;
            if (normalIndices(i, a) && normalIndices(j, b))
                marks[h] = markOf(a, b);
        }
    });
    return applyNormalMarks(
        mesh, [&](std::size_t h) { return marks[h]; }, walk);
}

// The same from the normal index at the end of every half-edge as the faces
// were added. The rebuild may have reversed a face: its first half-edge,
// built with the second one next, then has the last one next, and each
// half-edge starts at the corner it ended at. The (start, end) pair of every
// half-edge is gathered first, so that deciding a pair reads one entry of
// the far side.
bool markSharpAfterRebuild(Mesh& mesh, const int* cornerNormals, uint8_t* walk)
{
    constexpr uint64_t kNone = ~uint64_t(0);
    // Every entry is written below: no need to clear them first.
    const std::unique_ptr<uint64_t[]> ends(new uint64_t[mesh.edges.size()]);
    const Mesh::Edge* records = mesh.edges.data();
    const Mesh::Face* faces = mesh.faces.data();
    forParts(mesh.edges.size(), [&](std::size_t begin, std::size_t end, std::size_t) {
        for (std::size_t h = begin; h < end; ++h) {
            const Mesh::Edge& e = records[h];
            if (!e.alive() || e.face < 0 || cornerNormals[h] < 0) {
                ends[h] = kNone;
                continue;
            }
            const int first = faces[e.face].edge;
            const bool reversed = records[first].next != first + 1;
            const int from = cornerNormals[reversed ? int(h) : e.prev];
            const int to = cornerNormals[reversed ? e.next : int(h)];
            ends[h] = (uint64_t(uint32_t(from)) << 32) | uint32_t(to);
        }
    });
    const auto pairOf = [](uint64_t packed) { return std::pair<int, int>(int(packed >> 32), int(uint32_t(packed))); };
    return applyNormalMarks(
        mesh,
        [&](std::size_t h) {
            const int t = records[h].twin;
            if (t < 0 || ends[h] == kNone || ends[std::size_t(t)] == kNone)
                return NormalMark::Keep;
            return markOf(pairOf(ends[h]), pairOf(ends[std::size_t(t)]));
        },
        walk);
}

} // namespace

void Mesh::rebuildImported(const NormalIndexLookup& normalIndices, BoundsMode boundsMode)
{
    rebuildImported(boundsMode, [&](uint8_t* walk) {
        return markSharpAfterRebuild(*this, normalIndices, walk) ? SharpPairs::Some : SharpPairs::None;
    });
}

void Mesh::rebuildImported(const int* cornerNormals, std::size_t count, BoundsMode boundsMode)
{
    const std::size_t faceCount = faces.size();
    rebuildImported(boundsMode, [&](uint8_t* walk) {
        // The repair moves no half-edge or face of a fresh import (none is
        // dead), so the list still matches the records.
        if (count == 0 || count != edges.size() || faces.size() != faceCount)
            return SharpPairs::Unchanged;
        return markSharpAfterRebuild(*this, cornerNormals, walk) ? SharpPairs::Some : SharpPairs::None;
    });
}

template <class Marks>
void Mesh::rebuildImported(BoundsMode boundsMode, const Marks& marks)
{
    // The components do not depend on the marks: the rebuild joins them on
    // its way, and only the patches follow the marks afterwards.
    Invalid = !rebuildTopology(FaceIds::Derive);
    updateBounds(boundsMode);
    // The vertex flags change only around the edges the marks touch: the
    // walks run where a flag is set or a sharp or border edge ends, and
    // everywhere else they would leave the cleared flags as they are.
    std::vector<uint8_t> walk(verts.size());
    forBlocks(verts.size(), [&](std::size_t begin, std::size_t end) {
        for (std::size_t v = begin; v < end; ++v)
            walk[v] = verts[v].has(vfSharp | vfBorder | vfAnchor);
    });
    const SharpPairs marked = marks(walk.data());
    forBlocks(verts.size(), [&](std::size_t begin, std::size_t end) {
        for (std::size_t v = begin; v < end; ++v) {
            if (!walk[v] || !verts[v].alive() || verts[v].e == None)
                continue;
            updateVertexSharpness(int(v));
            updateVertexAnchor(int(v));
        }
    });
    if (marked != SharpPairs::Unchanged)
        updatePatches(marked == SharpPairs::Some);
    touch();
    resetBuffers();
}

// --- Vertex flags ---

void Mesh::updateVertexFlags()
{
    const int count = int(verts.size());
    for (int v = 0; v < count; ++v) {
        if (!verts[v].alive() || verts[v].e == None)
            continue;
        updateVertexSharpness(v);
        updateVertexAnchor(v);
    }
}

void Mesh::updateVertexSharpness(int vertex)
{
    Vertex& v = verts[vertex];
    const bool anchor = v.isAnchor();
    v.set(vfSharp, false);
    v.set(vfAnchor, false);
    // Backward walk over the incoming half-edges: h -> prev(twin(h)).
    const int start = v.e;
    int h = start;
    do {
        const Edge& e = edges[h];
        if (e.twin < 0) {
            v.e = h;
            v.set(vfSharp | vfBorder, true);
            v.set(vfAnchor, anchor);
            return;
        }
        if (e.isSharp()) {
            v.e = h;
            v.set(vfSharp, true);
            v.set(vfAnchor, anchor);
        }
        h = edges[e.twin].prev;
    } while (h != start);
    v.set(vfBorder, false);
}

void Mesh::updateVertexAnchor(int vertex)
{
    Vertex& v = verts[vertex];
    if (!v.isSharp() || v.isAnchor())
        return;
    const int e = v.e;
    int count = edges[e].isSharpOrBorder() ? 1 : 0;
    int h = e;
    while (true) {
        const Edge& o = edges[edges[h].next];
        if (o.twin == e)
            return;
        if (o.isSharpOrBorder()) {
            if (++count > 2) {
                v.set(vfSharp | vfAnchor, true);
                return;
            }
        }
        if (o.twin < 0)
            return;
        h = o.twin;
    }
}

// --- Components and patches ---

namespace {

// Both: the patches are the components, ids included, written in the same
// pass.
enum class SetKind { Component, Patch, Both };

template <SetKind Kind>
void setNumber(Mesh::Face& face, int id)
{
    if constexpr (Kind != SetKind::Patch)
        face.component = id;
    if constexpr (Kind != SetKind::Component)
        face.patch = id;
}

template <SetKind Kind>
int numberOf(const Mesh::Face& face)
{
    return Kind == SetKind::Patch ? face.patch : int(face.component);
}

// While the sets are numbered, the slot of an alive root holds its number,
// or its rank among the alive roots of its block, as ~rank (below zero); a
// dead root's slot still holds itself. The number then lives in the parent
// list, which is a sixth of the face records' size, and a face reads it from
// there rather than from its root's record.
int rootWhileNumbering(int* parent, int f)
{
    int p = __atomic_load_n(&parent[f], __ATOMIC_RELAXED);
    while (p >= 0 && p != f) {
        const int grand = __atomic_load_n(&parent[p], __ATOMIC_RELAXED);
        if (grand >= 0 && grand != p)
            __atomic_store_n(&parent[f], grand, __ATOMIC_RELAXED);
        f = p;
        p = grand;
    }
    return f;
}

// A face whose root is dead keeps the root's old number, as a walk in face
// order would give it.
template <SetKind Kind>
int numberFromRoot(const Mesh::FaceList& faces, int root, int slot, int blockStart)
{
    return slot < 0 ? blockStart + ~slot : numberOf<Kind>(faces[std::size_t(root)]);
}

// In face order a root (the lowest face of its set) is numbered before the
// other faces of its set: one pass.
template <SetKind Kind>
int numberInOrder(Mesh::FaceList& faces, int* parent)
{
    int n = 0;
    for (std::size_t f = 0; f < faces.size(); ++f) {
        Mesh::Face& face = faces[f];
        const int root = rootWhileNumbering(parent, int(f));
        if (root == int(f)) {
            if (face.alive()) {
                parent[f] = ~n;
                setNumber<Kind>(face, n++);
            }
            continue;
        }
        if (parent[f] != root) // most faces point at their root already: leave their line clean
            parent[f] = root;
        if (face.alive())
            setNumber<Kind>(face, numberFromRoot<Kind>(faces, root, parent[root], 0));
    }
    return n;
}

// Two passes on the cores. The first reads the parent list alone (a face
// record only at a root): each alive root takes its rank in its block and
// every other face learns its root. The second numbers every alive face
// from its root's slot and the alive roots before the root's block.
template <SetKind Kind>
int numberInBlocks(Mesh::FaceList& faces, int* parent)
{
    const std::size_t faceCount = faces.size();
    const std::size_t blocks = (faceCount + kRecordBlock - 1) / kRecordBlock;
    std::vector<int> start(blocks + 1, 0);
    forBlocks(faceCount, [&](std::size_t begin, std::size_t end) {
        int n = 0;
        for (std::size_t f = begin; f < end; ++f) {
            const int root = rootWhileNumbering(parent, int(f));
            if (root != int(f)) {
                if (__atomic_load_n(&parent[f], __ATOMIC_RELAXED) != root)
                    __atomic_store_n(&parent[f], root, __ATOMIC_RELAXED);
            } else if (faces[f].alive())
                __atomic_store_n(&parent[f], ~n++, __ATOMIC_RELAXED);
        }
        start[begin / kRecordBlock + 1] = n;
    });
    for (std::size_t b = 0; b < blocks; ++b)
        start[b + 1] += start[b];
    forBlocks(faceCount, [&](std::size_t begin, std::size_t end) {
        for (std::size_t f = begin; f < end; ++f) {
            Mesh::Face& face = faces[f];
            if (!face.alive())
                continue;
            // A walk from another block may have halved this face's path
            // after the face stored its root: follow it up.
            int root = int(f), slot = parent[f];
            while (slot >= 0 && slot != root) {
                root = slot;
                slot = parent[std::size_t(root)];
            }
            setNumber<Kind>(face, numberFromRoot<Kind>(faces, root, slot, start[std::size_t(root) / kRecordBlock]));
        }
    });
    return start[blocks];
}

// The alive faces' sets numbered in the order of their roots (their lowest
// faces), into the component or the patch (or both) of every alive face;
// count gets the number of sets. parent is spent.
template <SetKind Kind>
void numberSets(Mesh::FaceList& faces, int* parent, int& count)
{
    count = threadCount() == 1 ? numberInOrder<Kind>(faces, parent) : numberInBlocks<Kind>(faces, parent);
}

// Each pair of faces across a twin pair once (its sharp marks agree after a
// rebuild): f(face, other, sharp), in parts on the cores.
template <class F>
void forEachTwinPair(const Mesh::EdgeList& edges, const F& f)
{
    const Mesh::Edge* records = edges.data();
    forParts(edges.size(), [&](std::size_t begin, std::size_t end, std::size_t) {
        for (std::size_t h = begin; h < end; ++h) {
            const Mesh::Edge& e = records[h];
            if (!e.alive() || e.twin < int(h) || e.face < 0)
                continue;
            const int other = records[std::size_t(e.twin)].face;
            if (other >= 0)
                f(int(e.face), other, e.isSharp());
        }
    });
}

// A union of the sets of faces a and b, atomic when other threads unite too
// (shared).
void join(bool shared, int* parent, int a, int b)
{
    if (shared)
        uniteLowest<true>(parent, a, b);
    else
        uniteLowest<false>(parent, a, b);
}

} // namespace

// Faces joined across twins (components), or across twins of edges that are
// not sharp (patches). Ids are handed out in the order of each set's lowest
// face index, as a flood fill from each unassigned face in index order would.
// Union-find over the half-edges, in parts on the cores, keeps this fast on
// large meshes.
void Mesh::updateComponents()
{
    const std::size_t faceCount = faces.size();
    ScratchLease<ScratchPad0> lease(faceCount * 2 * sizeof(int));
    int* component = lease.as<int>();
    int* patch = component + faceCount;
    startFaceSets(faceCount, component);
    const bool shared = threadCount() > 1;
    std::atomic<bool> sharpPairs{false};
    forEachTwinPair(edges, [&](int a, int b, bool sharp) {
        join(shared, component, a, b);
        if (sharp)
            sharpPairs.store(true, std::memory_order_relaxed);
    });
    finishFaceSets(component, patch, sharpPairs);
}

void Mesh::updatePatches(bool sharpPairs)
{
    if (!sharpPairs) {
        finishPatches(nullptr, false);
        return;
    }
    ScratchLease<ScratchPad0> lease(faces.size() * sizeof(int));
    finishPatches(lease.as<int>(), true);
}

void Mesh::finishFaceSets(int* component, int* patch, bool sharpPairs)
{
    if (sharpPairs) {
        numberSets<SetKind::Component>(faces, component, ComponentCount);
        finishPatches(patch, true);
        return;
    }
    // Without a sharp pair the patches are the components, ids included.
    numberSets<SetKind::Both>(faces, component, ComponentCount);
    PatchCount = ComponentCount;
    markForUpload(componentPatchFaceBuffer());
}

void Mesh::finishPatches(int* patch, bool sharpPairs)
{
    if (sharpPairs) {
        // Every face its own set first: only here are the patches joined
        // apart from the components.
        forBlocks(faces.size(), [patch](std::size_t begin, std::size_t end) {
            for (std::size_t f = begin; f < end; ++f)
                patch[f] = int(f);
        });
        const bool shared = threadCount() > 1;
        forEachTwinPair(edges, [&](int a, int b, bool sharp) {
            if (!sharp)
                join(shared, patch, a, b);
        });
        numberSets<SetKind::Patch>(faces, patch, PatchCount);
    } else {
        forBlocks(faces.size(), [&](std::size_t begin, std::size_t end) {
            for (std::size_t f = begin; f < end; ++f)
                if (faces[f].alive())
                    faces[f].patch = faces[f].component;
        });
        PatchCount = ComponentCount;
    }
    markForUpload(componentPatchFaceBuffer());
}

// --- Compaction ---

void Mesh::compactMesh(bool force)
{
    if (!NeedsCompaction && !force) {
        touch();
        return;
    }

    // Vertices: the last alive ones move into the gaps. A moved vertex is
    // renamed in every half-edge that starts or ends at it: walking one fan
    // would miss the other fans of a vertex where solids touch.
    {
        const int count = int(verts.size());
        std::vector<int> rename;
        int i = 0, j = count - 1;
        while (true) {
            while (i < count && verts[i].alive())
                ++i;
            while (j >= 0 && !verts[j].alive())
                --j;
            if (i >= j)
                break;
            if (rename.empty())
                rename.assign(std::size_t(count), -1);
            rename[std::size_t(j)] = i;
            verts[i] = verts[j];
            verts[j].flags = 0;
            ++i;
            --j;
        }
        if (!rename.empty()) {
            for (Edge& e : edges) {
                if (!e.alive())
                    continue;
                if (rename[std::size_t(e.v0)] >= 0)
                    e.v0 = rename[std::size_t(e.v0)];
                if (rename[std::size_t(e.v1)] >= 0)
                    e.v1 = rename[std::size_t(e.v1)];
            }
        }
        int size = count;
        while (size > 0 && !verts[size - 1].alive())
            --size;
        verts.resize(std::size_t(size));
    }

    // Half-edges: every reference to a half-edge is local (its face's first
    // half-edge, its end vertex's stored half-edge, its twin, its loop
    // neighbours), so a move renames exactly those.
    {
        const int count = int(edges.size());
        int k = 0, j = count - 1;
        while (true) {
            while (k < count && edges[k].alive())
                ++k;
            while (j >= 0 && !edges[j].alive())
                --j;
            if (k >= j)
                break;
            Edge& e = edges[j];
            if (e.face >= 0 && faces[e.face].edge == j)
                faces[e.face].edge = k;
            if (verts[e.v1].e == j)
                verts[e.v1].e = k;
            TAM_ASSERT(verts[e.v0].e != j);
            if (e.twin >= 0)
                edges[e.twin].twin = k;
            edges[e.prev].next = k;
            edges[e.next].prev = k;
            copyHalfEdge(k, j);
            edges[j].flags = 0;
            ++k;
            --j;
        }
        int size = count;
        while (size > 0 && !edges[size - 1].alive())
            --size;
        resizeEdges(size);
    }

    // Faces.
    {
        const int count = int(faces.size());
        int l = 0, m = count - 1;
        while (true) {
            while (l < count && faces[l].alive())
                ++l;
            while (m >= 0 && !faces[m].alive())
                --m;
            if (l >= m)
                break;
            const int first = faces[m].edge;
            int h = first;
            do {
                edges[h].face = l;
                h = edges[h].next;
            } while (h != first);
            faces.copy(std::size_t(l), std::size_t(m));
            faces[m].flags = 0;
            ++l;
            --m;
        }
        int size = count;
        while (size > 0 && !faces[size - 1].alive())
            --size;
        faces.resize(std::size_t(size));
    }

    // Faces killed by cutting and booleans left their triangles counted.
    TriangleTotal = 0;
    for (const Face& f : faces)
        TriangleTotal += faceSize(f) - 2;

    NeedsCompaction = false;
    touch();
}

// --- Sharp marks ---

void Mesh::markSharpEdges(float angleDegrees)
{
    if (angleDegrees == 0.0f) {
        for (Vertex& v : verts)
            v.set(vfSharp, true);
        for (Edge& e : edges)
            e.set(efSharp, true);
    } else {
        const double c = std::cos(double(angleDegrees) * 0.017453292519943295);
        // Indexed by face record, so that dead faces do not shift the lookup.
        std::vector<Vector3<double>> normals(faces.size());
        for (std::size_t f = 0; f < faces.size(); ++f)
            if (faces[f].alive())
                normals[f] = faceNormalDouble(faces[f]);
        for (Vertex& v : verts) {
            v.set(vfSharp, false);
            v.set(vfAnchor, false);
        }
        for (Edge& e : edges) {
            if (!e.alive())
                continue;
            const bool sharp =
                e.twin < 0 || c > dot(normals[std::size_t(edges[e.twin].face)], normals[std::size_t(e.face)]);
            e.set(efSharp, sharp);
        }
    }
    // The vertex bits follow the new marks at once: smooth groups and
    // smoothing start from them, and the mesh may be drawn or subdivided
    // before its next rebuild.
    updateVertexFlags();
    updateComponents();
    AutoNormals = true;
    markForUpload(normalBuffer());
}

void Mesh::clearSharpMarks()
{
    for (Vertex& v : verts) {
        if (!v.isBorder()) {
            v.set(vfSharp, false);
            v.set(vfAnchor, false);
        }
    }
    for (Edge& e : edges)
        e.set(efSharp, false);
    updateComponents();
    AutoNormals = true;
    markForUpload(normalBuffer());
}

void Mesh::markSharpFromNormalIndices(const NormalIndexLookup& normalIndices)
{
    const int count = int(edges.size());
    for (int i = 0; i < count; ++i) {
        const int t = edges[i].twin;
        if (t <= i)
            continue;
        std::pair<int, int> a, b;
        if (!normalIndices(i, a) || !normalIndices(t, b))
            continue;
        const bool sharp = !(b.first == a.second && b.second == a.first);
        edges[i].set(efSharp, sharp);
        edges[t].set(efSharp, sharp);
    }
}

} // namespace tam
