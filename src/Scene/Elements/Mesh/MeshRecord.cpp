// The mesh record of scene and object files: writing the current layout and
// reading it and every older one. Only the independent data is stored
// (vertex positions and flags, the end vertex, previous link and flags of
// each half-edge, the corner data); everything else is rebuilt.
//
// Everything read is checked before the rebuild follows it: the rebuild
// walks links as given, so a count beyond the bytes, an index outside a
// list or a link order that is not a permutation would make it read out of
// bounds or loop forever.
#include "Scene/Elements/Mesh/Mesh.h"

#include "util/Assert.h"
#include "util/Log.h"
#include "io/FileStream.h"
#include "memory/ScratchLease.h"
#include "util/Parallel.h"
#include "util/StreamingStores.h"

#include <QString>

#include <algorithm>
#include <climits>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tam {

namespace {

// File versions at which the record layout changed.
constexpr int kAttributeKindVersion = 20200406; // kind byte, corner data kept, no trailer
constexpr int kHalfEdgeVersion = 20180605;      // half-edges instead of a triangle list
constexpr int kWideColourVersion = 20160915;    // 16-bit colour channels in the triangle list

constexpr std::size_t kVertexEntry = 13;
static_assert(sizeof(vec3) == 12 && sizeof(wvec4) == 8, "entries are memory images of these");
constexpr std::size_t kLegacyCorner = 20; // a CornerMaterial image
// Entries are written in blocks of about this size, each encoded and written
// by one thread while others do the same with theirs.
constexpr std::size_t kBlockBytes = std::size_t(256) << 10;
// Lists up to this size are encoded whole, on the calling thread.
constexpr std::size_t kSmallList = std::size_t(16) << 10;
// Entries are read in spans of this many, side by side on the cores.
constexpr std::size_t kSpan = 16384;
// The next link of a half-edge read, until a following one claims it.
constexpr int32_t kUnclaimed = INT32_MAX;

std::size_t halfEdgeEntrySize(AttributeLayout kind)
{
    return kind == AttributeLayout::Materials ? 29 : kind == AttributeLayout::Values ? 13 : 9;
}

// The 5-bit flag fields are stored as signed bytes: bits 5 to 7 repeat bit 4.
uint8_t flagByte(uint32_t flags)
{
    const uint8_t low = uint8_t(flags & 0x1Fu);
    return (low & 0x10u) ? uint8_t(low | 0xE0u) : low;
}

template <class T>
T loadAs(const uint8_t* p)
{
    T value;
    std::memcpy(&value, p, sizeof(T));
    return value;
}

template <class T>
uint8_t* store(uint8_t* p, const T& value)
{
    std::memcpy(p, &value, sizeof(T));
    return p + sizeof(T);
}

// body(first, end) over spans of kSpan items of [0, count), side by side
// on the cores.
template <class Body>
void forSpans(std::size_t count, const Body& body)
{
    parallelFor((count + kSpan - 1) / kSpan, [&](std::size_t s) { body(s * kSpan, std::min(count, (s + 1) * kSpan)); });
}

// The encoding buffers of one record, one per thread at work, taken for a
// block and given back after it; they are not zero-filled, as every block
// is encoded over.
class BlockBuffers {
public:
    using Buffer = std::unique_ptr<uint8_t[]>;
    Buffer take()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            if (!free_.empty()) {
                Buffer b = std::move(free_.back());
                free_.pop_back();
                return b;
            }
        }
        return Buffer(new uint8_t[kBlockBytes]);
    }
    void give(Buffer b)
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        free_.push_back(std::move(b));
    }

private:
    std::mutex mutex_;
    std::vector<Buffer> free_;
};

// Output of count entries of entrySize bytes, encoded straight from the
// lists a block at a time: the blocks are encoded side by side on the
// cores and each is written to its own place in the file as soon as it is
// ready, so that writing overlaps the encoding of the others.
template <class Encode>
bool writeEntries(OFile& out, BlockBuffers& buffers, std::size_t count, std::size_t entrySize, const Encode& encode)
{
    if (count * entrySize <= kSmallList) {
        // Small lists join the stream's buffer instead of costing writes of
        // their own.
        std::vector<uint8_t> bytes(count * entrySize);
        for (std::size_t k = 0; k < count; ++k)
            encode(k, bytes.data() + k * entrySize);
        return out.writeBytes(bytes.data(), bytes.size());
    }
    const std::size_t start = out.reserve(count * entrySize);
    const std::size_t perBlock = kBlockBytes / entrySize;
    parallelFor((count + perBlock - 1) / perBlock, [&](std::size_t block) {
        if (!out.good())
            return; // a failed write fails the record: the rest is not worth encoding
        const std::size_t first = block * perBlock;
        const std::size_t n = std::min(perBlock, count - first);
        BlockBuffers::Buffer buffer = buffers.take();
        uint8_t* p = buffer.get();
        for (std::size_t k = 0; k < n; ++k, p += entrySize)
            encode(first + k, p);
        out.writeAt(start + first * entrySize, buffer.get(), n * entrySize);
        buffers.give(std::move(buffer));
    });
    return out.good();
}

// One half-edge entry with the corner data of its kind (material for kind
// 1, value for kind 2, neither for kind 0); returns its size.
std::size_t encodeHalfEdge(const Mesh::Edge& e, const Mesh::CornerMaterial* material, const uint32_t* value,
                           uint8_t* out)
{
    uint8_t* p = store(out, int32_t(e.v1));
    p = store(p, int32_t(e.prev));
    *p++ = flagByte(e.flags);
    if (material) {
        p = store(p, material->Color);
        p = store(p, material->Light);
        // The two 16-bit values are stored the other way round.
        p = store(p, material->Metal);
        p = store(p, material->Rough);
    } else if (value) {
        p = store(p, *value);
    }
    return std::size_t(p - out);
}

// Input of count entries of entrySize bytes, parsed where the stream holds
// them. The caller has checked that the stream holds them all.
template <class Parse>
bool readEntries(IFile& in, std::size_t count, std::size_t entrySize, Parse parse)
{
    const uint8_t* p = in.view(count * entrySize);
    if (!p)
        return false;
    for (std::size_t k = 0; k < count; ++k, p += entrySize)
        parse(k, p);
    return true;
}

// True when the stream still holds count entries of entrySize bytes.
bool holds(const IFile& in, uint64_t count, uint64_t entrySize)
{
    return count <= in.remaining() / entrySize;
}

bool damaged(const QString& why)
{
    logLine(QString("Damaged mesh record: %1.").arg(why), LogLevel::Error);
    return false;
}

} // namespace

thread_local Mesh::ReadRepairs Mesh::LastRead;

Mesh::Mesh(IFile& in) : Mesh(AttributeLayout::None)
{
    Mesh::read(in);
}

// --- Writing ---

uint64_t Mesh::recordSize() const
{
    const uint64_t entry = 9 + (cornerMaterials.empty() ? 0 : 20) + (cornerValues.empty() ? 0 : 4);
    return 33 + kVertexEntry * uint64_t(verts.size()) + entry * uint64_t(edges.size());
}

int Mesh::fileSize() const
{
    const uint64_t size = recordSize();
    return size > RecordSizeLimit ? -1 : int(size);
}

void Mesh::write(OFile& out) const
{
    writeWithTag(out, 0xE0000001u);
}

std::size_t Mesh::writeHalfEdge(int index, uint8_t* out) const
{
    const Edge& e = edges[std::size_t(index)];
    if (AttributeKind == AttributeLayout::Materials)
        return encodeHalfEdge(e, &cornerMaterials[std::size_t(index)], nullptr, out);
    if (AttributeKind == AttributeLayout::Values)
        return encodeHalfEdge(e, nullptr, &cornerValues[std::size_t(index)], out);
    return encodeHalfEdge(e, nullptr, nullptr, out);
}

bool Mesh::writeWithTag(OFile& out, uint32_t tag) const
{
    // The size is the most derived element's: a cloth counts its own data.
    // It covers the mesh record, so a mesh record past the limit gives -1.
    const int size = fileSize();
    if (size < 0) {
        logLine(QString("The mesh is too large to be saved: its record would take %1 bytes, a file record at most %2.")
                    .arg(qulonglong(recordSize()))
                    .arg(qulonglong(RecordSizeLimit)),
                LogLevel::Error);
        return false;
    }
    TAM_ASSERT(cornerMaterials.size() == (AttributeKind == AttributeLayout::Materials ? edges.size() : 0));
    TAM_ASSERT(cornerValues.size() == (AttributeKind == AttributeLayout::Values ? edges.size() : 0));

    // Tag, size, placement, kind and vertex count; with the half-edge count
    // they make the 33 bytes besides the entries.
    static_assert(sizeof(Offset) + sizeof(Scale) == 16, "placement of 16 bytes");
    uint8_t header[29];
    uint8_t* q = store(header, tag);
    q = store(q, uint32_t(size));
    q = store(q, Offset);
    q = store(q, Scale);
    *q++ = uint8_t(AttributeKind);
    store(q, uint32_t(verts.size()));
    if (!out.writeBytes(header, sizeof header))
        return false;

    BlockBuffers block;
    const bool vertices = writeEntries(out, block, verts.size(), kVertexEntry, [this](std::size_t i, uint8_t* p) {
        const Vertex& v = verts[i];
        store(p, v.position);
        p[12] = flagByte(v.flags);
    });
    if (!vertices || !out.write(uint32_t(edges.size())))
        return false;
    const std::size_t entry = halfEdgeEntrySize(AttributeKind);
    bool ok;
    // One loop per kind, so that the kind is not asked once per entry.
    if (AttributeKind == AttributeLayout::Materials)
        ok = writeEntries(out, block, edges.size(), entry, [this](std::size_t i, uint8_t* p) {
            encodeHalfEdge(edges[i], &cornerMaterials[i], nullptr, p);
        });
    else if (AttributeKind == AttributeLayout::Values)
        ok = writeEntries(out, block, edges.size(), entry, [this](std::size_t i, uint8_t* p) {
            encodeHalfEdge(edges[i], nullptr, &cornerValues[i], p);
        });
    else
        ok = writeEntries(out, block, edges.size(), entry,
                          [this](std::size_t i, uint8_t* p) { encodeHalfEdge(edges[i], nullptr, nullptr, p); });
    return ok && out.good();
}

// --- Reading ---

namespace {

// One loop per flag layout, so that the layout is not asked once per entry.
// Each record is put together whole and stored at once, through pointers
// the loop keeps to itself: a copy out of the file's bytes may alias any
// memory, so anything read through the closure would be read again for
// every entry.
template <class Flags>
bool readVertexEntries(Mesh& mesh, IFile& in, std::size_t count, const Flags& flags)
{
    const uint8_t* entries = in.view(count * kVertexEntry);
    if (!entries)
        return false;
    Mesh::Vertex* verts = mesh.verts.data();
    std::atomic<std::size_t> dead{0};
    forSpans(count, [entries, verts, &flags, &dead](std::size_t begin, std::size_t end) {
        const uint8_t* p = entries + begin * kVertexEntry;
        Mesh::Vertex* v = verts + begin;
        Mesh::Vertex* const stop = verts + end;
        std::size_t deadHere = 0;
        for (; v != stop; ++v, p += kVertexEntry) {
            Mesh::Vertex record;
            record.position = loadAs<vec3>(p);
            record.e = Mesh::None;
            record.flags = flags(p[12]);
            deadHere += !(record.flags & Mesh::vfAlive);
            *v = record;
        }
        if (deadHere > 0)
            dead.fetch_add(deadHere, std::memory_order_relaxed);
    });
    Mesh::LastRead.deadVertices = dead.load();
    return true;
}

// The vertex list; false, reported, when it does not fit or ends early.
bool readVertices(Mesh& mesh, IFile& in, int version, uint32_t& vertexCount)
{
    vertexCount = in.get<uint32_t>();
    if (!in.good() || !holds(in, vertexCount, kVertexEntry))
        return damaged(QString("%1 vertices do not fit in the bytes left").arg(vertexCount));
    mesh.resizeVertices(int(vertexCount), Mesh::NewRecords::Unwritten);
    const bool ok = version >= kAttributeKindVersion
                        ? readVertexEntries(mesh, in, vertexCount, [](uint8_t b) { return b & 0x1Fu; })
                        : readVertexEntries(mesh, in, vertexCount, [](uint8_t b) {
                              return Mesh::vfAlive | ((b & 0x20u) ? (Mesh::vfSharp | Mesh::vfAnchor) : 0u);
                          });
    return ok || damaged("it ends early");
}

// The links must describe closed loops of alive half-edges between alive
// vertices before the rebuild follows them: every alive half-edge is the
// previous one of exactly one alive half-edge (a permutation), and each loop
// has at least three. Dead half-edges get harmless links. The checks run on
// the cores, and on the way they set the links the rebuild takes from prev
// (next and the start vertex), so that the half-edges are read twice instead
// of once per check and once more for the links. Of several faults, the one
// at the lowest half-edge is reported, as a walk in index order meets it
// first; faults of the links before any loop of one or two.
//
// 7a. Each alive half-edge is claimed by the lowest alive one that follows
// it: its next ends as that one's index, so that another one following it
// too is a fault. The reader left every next at kUnclaimed.

// Shared: other threads claim at once, so a claim is a compare-and-swap;
// alone, a plain minimum does.
template <bool Shared>
void claimSpan(Mesh::Edge* edges, std::size_t E, std::size_t begin, std::size_t end)
{
    for (std::size_t h = begin; h < end; ++h) {
        const int prev = edges[h].prev;
        if (!edges[h].alive() || prev < 0 || std::size_t(prev) >= E)
            continue;
        int32_t* next = &edges[std::size_t(prev)].next;
        if constexpr (Shared) {
            int32_t seen = __atomic_load_n(next, __ATOMIC_RELAXED);
            while (int32_t(h) < seen &&
                   !__atomic_compare_exchange_n(next, &seen, int32_t(h), true, __ATOMIC_RELAXED, __ATOMIC_RELAXED)) { }
        } else {
            *next = std::min(*next, int32_t(h));
        }
    }
}

void claimPredecessors(Mesh& mesh)
{
    Mesh::Edge* edges = mesh.edges.data();
    const std::size_t E = mesh.edges.size();
    if (threadCount() == 1)
        claimSpan<false>(edges, E, 0, E);
    else
        forSpans(E, [&](std::size_t begin, std::size_t end) { claimSpan<true>(edges, E, begin, end); });
}

// What is wrong with a half-edge's links.
enum class LinkFault { None, EndVertex, PreviousLink, FollowedTwice };

// The first fault of a span at each level: links, then short loops.
struct SpanFaults {
    std::size_t link = SIZE_MAX;
    LinkFault kind = LinkFault::None;
    std::size_t loop = SIZE_MAX;
};

bool reportFaults(const Mesh& mesh, const std::vector<SpanFaults>& faults, uint32_t vertexCount)
{
    const auto& edges = mesh.edges;
    for (const SpanFaults& f : faults) {
        if (f.kind == LinkFault::None)
            continue;
        const Mesh::Edge& e = edges[f.link];
        if (f.kind == LinkFault::EndVertex)
            return damaged(QString("half-edge %1 ends at vertex %2 of %3").arg(f.link).arg(e.v1).arg(vertexCount));
        if (f.kind == LinkFault::PreviousLink)
            return damaged(
                QString("half-edge %1 follows half-edge %2 of %3").arg(f.link).arg(e.prev).arg(edges.size()));
        return damaged(QString("half-edge %1 is followed twice").arg(e.prev));
    }
    for (const SpanFaults& f : faults) {
        if (f.loop == SIZE_MAX)
            continue;
        const int length = std::size_t(edges[f.loop].prev) == f.loop ? 1 : 2;
        return damaged(QString("half-edge %1 closes a loop of %2").arg(f.loop).arg(length));
    }
    return true;
}

// 7b. Ends, previous links and claims, loops of one or two half-edges, and
// the start vertex of every alive half-edge. Only records of the half-edge
// at hand are written; the ones read of its predecessor (alive) are not.
bool checkLinks(Mesh& mesh, uint32_t vertexCount)
{
    claimPredecessors(mesh);
    Mesh::Edge* edges = mesh.edges.data();
    const std::size_t E = mesh.edges.size();
    const auto linkOk = [&](int prev) { return prev >= 0 && std::size_t(prev) < E && edges[prev].alive(); };
    const std::size_t spans = (E + kSpan - 1) / kSpan;
    std::vector<SpanFaults> faults(spans);
    parallelFor(spans, [&](std::size_t s) {
        SpanFaults& f = faults[s];
        for (std::size_t h = s * kSpan; h < std::min(E, (s + 1) * kSpan); ++h) {
            Mesh::Edge& e = edges[h];
            if (!e.alive()) {
                e.v1 = e.prev = 0;
                e.next = -1;
                continue;
            }
            const LinkFault kind = e.v1 < 0 || e.v1 >= int(vertexCount) || !mesh.verts[e.v1].alive()
                                       ? LinkFault::EndVertex
                                   : !linkOk(e.prev)                  ? LinkFault::PreviousLink
                                   : edges[e.prev].next != int32_t(h) ? LinkFault::FollowedTwice
                                                                      : LinkFault::None;
            if (kind != LinkFault::None) {
                if (f.kind == LinkFault::None)
                    f.link = h, f.kind = kind;
                continue;
            }
            const Mesh::Edge& p = edges[e.prev];
            e.v0 = p.v1;
            if (f.loop == SIZE_MAX && (std::size_t(e.prev) == h || std::size_t(p.prev) == h))
                f.loop = h;
        }
    });
    return reportFaults(mesh, faults, vertexCount);
}

// 7c. The checks and links of 7a and 7b, made on each span of half-edges as
// soon as it is read, while its records are in the cache, instead of in
// passes of their own over the whole list. A span claims and checks the
// half-edges whose previous one lies in the same span (nearly all: a loop's
// half-edges are written side by side); the others are left to finish,
// which claims across spans with a compare-and-swap. Any claim of a
// half-edge already claimed, a link out of the list or to a dead half-edge,
// a bad end vertex or a loop of one or two is a fault; with none, every
// alive half-edge is claimed once, which is what checkLinks makes sure of.
// On a fault, the claims are undone and checkLinks runs, so that the fault
// reported is the one it reports.
class LinkPass {
public:
    LinkPass(Mesh& mesh, uint32_t vertexCount) : mesh_(mesh), vertexCount_(vertexCount) { }

    // Once the list has its size, before the spans. The ends (with several
    // rows), the bucket sizes (when counting) and the loop starts share one
    // lease, in that order, so that each is aligned and a repeated load
    // touches no fresh pages for them.
    void start()
    {
        const std::size_t E = mesh_.edges.size();
        const std::size_t spans = (E + kSpan - 1) / kSpan;
        later_.assign(spans, {});
        rows_ = threadCount() == 1 ? 1 : E >= kRowsFrom ? std::size_t(threadCount()) : 0;
        spanRow_.assign(rows_ > 1 ? spans : 0, 0);
        const std::size_t countWords = rows_ * vertexCount_;
        const std::size_t endWords = rows_ > 1 ? E : 0;
        scratch_.emplace(endWords * sizeof(uint64_t) + countWords * sizeof(int) + E);
        ends_ = endWords > 0 ? scratch_->as<uint64_t>() : nullptr;
        counts_ = reinterpret_cast<int*>(scratch_->as<uint64_t>() + endWords);
        starts_ = reinterpret_cast<int8_t*>(counts_ + countWords);
        forBlocks(countWords,
                  [this](std::size_t begin, std::size_t end) { std::fill(counts_ + begin, counts_ + end, 0); });
    }

    // For the rebuild (see Mesh::rebuildFromEdges) once every link holds.
    int8_t* loopStarts() const { return starts_ && !fault_.load() ? starts_ : nullptr; }
    const Mesh::LowerCounts* lowerCounts() const
    {
        return rows_ > 0 && dead_.load() == 0 && !fault_.load() ? &counted_ : nullptr;
    }
    // The half-edges read with their alive bit clear.
    std::size_t deadCount() const { return dead_.load(); }

    // The records of the span [begin, end) from their entries (entry bytes
    // each from bytes; flagsOf decodes an entry's flag byte, corner(i, p)
    // takes the rest of entry i), with their links, checks and loop starts.
    // The claims, the start vertices and the loop starts are worked out
    // from the entries and the span's own short lists, so that each record
    // is written once, whole, and never read back here; it is written past
    // the cache, as the passes after this one find it in memory anyway.
    template <class Flags, class Corner>
    void readSpan(const uint8_t* bytes, std::size_t entry, std::size_t begin, std::size_t end, const Flags& flagsOf,
                  const Corner& corner)
    {
        SpanLists& lists = spanLists();
        int32_t* next = lists.next.data();
        uint8_t* flags = lists.flags.data();
        const auto at = [&](std::size_t h) { return bytes + h * entry; };
        std::size_t dead = 0;
        bool fault = false;
        for (std::size_t h = begin; h < end; ++h) {
            next[h - begin] = kUnclaimed;
            flags[h - begin] = uint8_t(flagsOf(at(h)[8]));
            dead += !(flags[h - begin] & Mesh::efAlive);
        }
        std::vector<int32_t>& later = later_[begin / kSpan];
        for (std::size_t h = begin; h < end; ++h) {
            if (!(flags[h - begin] & Mesh::efAlive))
                continue;
            const std::size_t prev = loadAs<uint32_t>(at(h) + 4);
            if (prev < begin || prev >= end) {
                later.push_back(int32_t(h));
                continue;
            }
            fault = fault || next[prev - begin] != kUnclaimed;
            next[prev - begin] = int32_t(h);
        }
        int* row = rowOf(begin / kSpan, threadSlot());
        for (std::size_t h = begin; h < end; ++h) {
            corner(h, at(h));
            fault = writeRecord(h, at, begin, end, lists, row) || fault;
        }
        streamFence();
        if (dead > 0)
            dead_.fetch_add(dead, std::memory_order_relaxed);
        if (fault)
            fault_.store(true, std::memory_order_relaxed);
        else
            findLoopStarts(begin, end, next, flags);
    }

    // The half-edges left for later; true when every link holds (or,
    // after a fault, what checkLinks finds).
    bool finish()
    {
        parallelFor(later_.size(), [&](std::size_t s) { finishSpan(s); });
        counted_.spans.assign(rows_ > 1 ? rows_ : 0, {});
        for (std::size_t s = 0; s < spanRow_.size(); ++s)
            counted_.spans[spanRow_[s]].push_back(uint32_t(s));
        counted_.ends = ends_;
        counted_.rows = counts_;
        counted_.rowCount = rows_;
        counted_.spanSize = kSpan;
        const std::size_t E = mesh_.edges.size();
        Mesh::Edge* edges = mesh_.edges.data();
        later_.clear();
        if (!fault_.load())
            return true;
        forBlocks(E, [edges](std::size_t begin, std::size_t end) {
            for (std::size_t h = begin; h < end; ++h)
                edges[h].next = kUnclaimed;
        });
        return checkLinks(mesh_, vertexCount_);
    }

private:
    // The claims (the next link each half-edge of the span gets from within
    // it) and the decoded flags of one span, per thread.
    struct SpanLists {
        std::vector<int32_t> next = std::vector<int32_t>(kSpan);
        std::vector<uint8_t> flags = std::vector<uint8_t>(kSpan);
    };
    static SpanLists& spanLists()
    {
        static thread_local SpanLists lists;
        return lists;
    }

    // Record h of a span, whole; true on a fault of its links. A dead record
    // gets harmless links.
    template <class At>
    bool writeRecord(std::size_t h, const At& at, std::size_t begin, std::size_t end, const SpanLists& lists, int* row)
    {
        Mesh::Edge e;
        std::memset(static_cast<void*>(&e), 0, sizeof e);
        e.twin = -1;
        e.face = Mesh::None;
        e.flags = lists.flags[h - begin];
        bool fault = false;
        if (!e.alive()) {
            e.next = -1;
        } else {
            const uint8_t* p = at(h);
            e.v1 = loadAs<int32_t>(p);
            e.prev = loadAs<int32_t>(p + 4);
            e.next = lists.next[h - begin];
            const std::size_t prev = std::size_t(uint32_t(e.prev));
            if (prev >= begin && prev < end)
                fault = badEnd(e.v1) || !(lists.flags[prev - begin] & Mesh::efAlive) || prev == h ||
                        std::size_t(loadAs<uint32_t>(at(prev) + 4)) == h;
            // One of another span is checked in finish; its end is read from
            // its entry all the same, which holds it whenever the links hold.
            if (prev < mesh_.edges.size()) {
                e.v0 = loadAs<int32_t>(at(prev));
                count(e, row);
                if (ends_) {
                    const uint64_t ends = Mesh::LowerCounts::endsOf(e);
                    streamWords(ends_ + h, &ends, 1);
                }
            }
        }
        static_assert(sizeof(Mesh::Edge) == 24, "a record is three 8-byte stores");
        Mesh::Edge* to = mesh_.edges.data() + h;
        if ((reinterpret_cast<std::uintptr_t>(to) & 7) == 0)
            streamWords(to, &e, 3);
        else
            *to = e;
        return fault;
    }

    // Rows per thread from this many half-edges on, where the rebuild would
    // otherwise count them in parts of its own.
    static constexpr std::size_t kRowsFrom = std::size_t(1) << 19;

    // The row span s counts into, taken by the thread in slot.
    int* rowOf(std::size_t s, int slot)
    {
        if (rows_ <= 1)
            return counts_;
        TAM_ASSERT(std::size_t(slot) < rows_);
        spanRow_[s] = uint16_t(slot);
        return counts_ + std::size_t(slot) * vertexCount_;
    }

    // The half-edges of span s whose previous one lies in another span,
    // checked and claimed (the previous one's next link atomically).
    void finishSpan(std::size_t s)
    {
        Mesh::Edge* edges = mesh_.edges.data();
        const std::size_t E = mesh_.edges.size();
        bool fault = false;
        for (const int32_t h : later_[s]) {
            Mesh::Edge& e = edges[h];
            const std::size_t prev = std::size_t(uint32_t(e.prev));
            // Fields of the previous half-edge other than its next link
            // are only read here; its next is claimed atomically.
            if (prev >= E || !edges[prev].alive() || badEnd(e.v1) || std::size_t(edges[prev].prev) == std::size_t(h)) {
                fault = true;
                continue;
            }
            int32_t unclaimed = kUnclaimed;
            fault = fault || !__atomic_compare_exchange_n(&edges[prev].next, &unclaimed, h, false, __ATOMIC_RELAXED,
                                                          __ATOMIC_RELAXED);
        }
        if (fault)
            fault_.store(true, std::memory_order_relaxed);
    }

    // Whether each half-edge of the span is the lowest of its loop, where
    // the loop can be walked within the span; the rebuild walks the others.
    // next and flags: the span's, from readSpan.
    void findLoopStarts(std::size_t begin, std::size_t end, const int32_t* next, const uint8_t* flags)
    {
        int8_t* starts = starts_;
        for (std::size_t h = begin; h < end; ++h) {
            int8_t found = 0;
            if (flags[h - begin] & Mesh::efAlive) {
                int size = 1;
                std::size_t g = std::size_t(uint32_t(next[h - begin]));
                found = Mesh::kLoopStartUnknown;
                while (size <= Mesh::kShortLoop) {
                    if (g == h)
                        found = int8_t(size);
                    else if (g < h)
                        found = 0;
                    if (g <= h || g >= end) // out of the span: unclaimed yet, or another span's
                        break;
                    g = std::size_t(uint32_t(next[g - begin]));
                    ++size;
                }
            }
            starts[h] = found;
        }
    }

    // The bucket sizes of the rebuild's twin pairing (see
    // Mesh::rebuildTopology) are counted while the records are in the
    // cache, instead of in a pass of their own: on one thread in one row, on
    // several in a row per thread (an atomic increment per half-edge into
    // one row cost more than the rebuild's counting). An end out of the
    // list is a fault reported later: it is only kept from writing out of
    // bounds.
    void count(const Mesh::Edge& e, int* row)
    {
        const uint32_t lower = std::min(uint32_t(e.v0), uint32_t(e.v1));
        if (rows_ > 0 && lower < vertexCount_)
            ++row[lower];
    }

    bool badEnd(int v1) const
    {
        return v1 < 0 || uint32_t(v1) >= vertexCount_ || !mesh_.verts[std::size_t(v1)].alive();
    }

    Mesh& mesh_;
    const uint32_t vertexCount_;
    std::vector<std::vector<int32_t>> later_; // per span
    std::optional<ScratchLease<ScratchPad1>> scratch_;
    uint64_t* ends_ = nullptr; // per half-edge, with several rows
    int* counts_ = nullptr;    // rows_ rows of one per vertex
    int8_t* starts_ = nullptr; // per half-edge
    std::atomic<bool> fault_{false};
    std::atomic<std::size_t> dead_{0}; // dead records read
    std::size_t rows_ = 0;
    std::vector<uint16_t> spanRow_; // the row each span counted into, with several
    Mesh::LowerCounts counted_;
};

// The half-edge list with its corner data, and the trailer of older files
// (skipped); false, reported, when it does not fit or ends early.
bool readHalfEdges(Mesh& mesh, IFile& in, int version, AttributeLayout kind, LinkPass& links)
{
    const uint32_t edgeCount = in.get<uint32_t>();
    const bool current = version >= kAttributeKindVersion;
    const std::size_t entry = current ? halfEdgeEntrySize(kind) : 9 + kLegacyCorner;
    if (!in.good())
        return damaged("it ends early");
    if (!mesh.roomFor(edgeCount, edgeCount / 3, "Reading the mesh record"))
        return false;
    if (!holds(in, edgeCount, entry))
        return damaged(QString("%1 half-edges do not fit in the bytes left").arg(edgeCount));
    mesh.resizeEdges(int(edgeCount), Mesh::NewRecords::Unwritten);
    links.start();
    const auto flagsOf = [current](uint8_t b) {
        return current ? uint32_t(b & 0x1Fu) : Mesh::efAlive | ((b & 0x04u) ? Mesh::efSharp : 0u);
    };
    // The corner data; in the oldest files the corner image is not kept.
    const auto corner = [&](std::size_t i, const uint8_t* p) {
        if (!current)
            return;
        if (kind == AttributeLayout::Materials) {
            Mesh::CornerMaterial& c = mesh.cornerMaterials[i];
            c.Color = loadAs<wvec4>(p + 9);
            c.Light = loadAs<wvec4>(p + 17);
            c.Metal = loadAs<int16_t>(p + 25);
            c.Rough = loadAs<int16_t>(p + 27);
        } else if (kind == AttributeLayout::Values) {
            mesh.cornerValues[i] = loadAs<uint32_t>(p + 9);
        }
    };
    const uint8_t* bytes = in.view(std::size_t(edgeCount) * entry);
    if (bytes)
        forSpans(edgeCount, [&](std::size_t begin, std::size_t end) {
            links.readSpan(bytes, entry, begin, end, flagsOf, corner);
        });
    const bool ok = bytes != nullptr;
    if (!ok)
        return damaged("it ends early");

    if (!current) {
        const int32_t n = in.get<int32_t>();
        if (!in.good() || n < 0 || !holds(in, uint64_t(n), 5) || !in.skip(5 * std::size_t(n)))
            return damaged("its trailer does not fit in the bytes left");
    }
    return links.finish();
}

// --- Loops that pass a vertex twice ---
//
// A face holds each of its corners once, and the walks around a vertex
// take a loop that comes back to it for another face. Such a loop (a
// damaged end vertex makes one) is cut at the vertex it passes again.

// The ends of loop start in loop order, in ends; true when one repeats.
bool repeatsAVertex(const Mesh::Edge* edges, int start, std::vector<int>& ends)
{
    ends.clear();
    int h = start;
    do {
        ends.push_back(edges[h].v1);
        h = edges[h].next;
    } while (h != start);
    if (ends.size() <= 8) {
        for (std::size_t i = 1; i < ends.size(); ++i)
            if (std::find(ends.begin(), ends.begin() + std::ptrdiff_t(i), ends[i]) != ends.begin() + std::ptrdiff_t(i))
                return true;
        return false;
    }
    std::sort(ends.begin(), ends.end());
    return std::adjacent_find(ends.begin(), ends.end()) != ends.end();
}

// A half-edge of each loop that passes a vertex twice. With the reader's
// loop starts, the short loops it walked whole are checked at their lowest
// half-edge, side by side on the cores; the others (long, or spread over
// spans) are walked once each here.
std::vector<int> loopsToCut(const Mesh& mesh, const int8_t* loopStarts)
{
    const Mesh::Edge* edges = mesh.edges.data();
    const std::size_t E = mesh.edges.size();
    const std::size_t spans = (E + kSpan - 1) / kSpan;
    std::vector<std::vector<int>> found(spans), unknown(spans);
    parallelFor(spans, [&](std::size_t s) {
        std::vector<int> ends;
        for (std::size_t h = s * kSpan; h < std::min(E, (s + 1) * kSpan); ++h) {
            if (!edges[h].alive())
                continue;
            const int8_t start = loopStarts ? loopStarts[h] : Mesh::kLoopStartUnknown;
            if (start == Mesh::kLoopStartUnknown)
                unknown[s].push_back(int(h));
            else if (start > 0 && repeatsAVertex(edges, int(h), ends))
                found[s].push_back(int(h));
        }
    });
    std::vector<int> cut;
    std::vector<uint8_t> walked;
    std::vector<int> ends;
    for (std::size_t s = 0; s < spans; ++s) {
        cut.insert(cut.end(), found[s].begin(), found[s].end());
        for (const int h : unknown[s]) {
            if (walked.empty())
                walked.assign(E, 0);
            if (walked[std::size_t(h)])
                continue;
            int g = h;
            do {
                walked[std::size_t(g)] = 1;
                g = edges[g].next;
            } while (g != h);
            if (repeatsAVertex(edges, h, ends))
                cut.push_back(h);
        }
    }
    return cut;
}

// Closes piece into a loop of its own; a piece of one or two half-edges
// bounds no face and is killed instead.
void closePiece(Mesh& mesh, const std::vector<int>& piece)
{
    const std::size_t n = piece.size();
    if (n < 3) {
        for (const int h : piece)
            mesh.edges[std::size_t(h)].set(Mesh::efAlive, false);
        Mesh::LastRead.leftOver += n;
        return;
    }
    for (std::size_t i = 0; i < n; ++i) {
        const int h = piece[i], g = piece[(i + 1) % n];
        mesh.edges[std::size_t(h)].next = g;
        mesh.edges[std::size_t(g)].prev = h;
    }
}

// Cuts the loop of start into pieces that pass each vertex once. The loop
// is followed as an open path from its start vertex; a half-edge that
// comes back to a vertex on the path closes the piece since that vertex,
// which leaves the path, and the path goes on from the vertex.
void cutLoop(Mesh& mesh, int start)
{
    std::vector<int> loop;
    int h = start;
    do {
        loop.push_back(h);
        h = mesh.edges[std::size_t(h)].next;
    } while (h != start);
    std::vector<int> path, piece;
    std::unordered_map<int, std::size_t> reached; // vertex -> path length when it was reached
    reached[mesh.edges[std::size_t(start)].v0] = 0;
    for (const int x : loop) {
        const int w = mesh.edges[std::size_t(x)].v1;
        const auto at = reached.find(w);
        if (at == reached.end()) {
            path.push_back(x);
            reached[w] = path.size();
            continue;
        }
        const std::size_t from = at->second;
        piece.assign(path.begin() + std::ptrdiff_t(from), path.end());
        piece.push_back(x);
        for (std::size_t i = from; i < path.size(); ++i)
            reached.erase(mesh.edges[std::size_t(path[i])].v1);
        path.resize(from);
        closePiece(mesh, piece);
    }
}

// Cuts every loop that passes a vertex twice; true when there was one.
bool cutLoopsAtRepeatedVertices(Mesh& mesh, const int8_t* loopStarts)
{
    const std::vector<int> cut = loopsToCut(mesh, loopStarts);
    for (const int h : cut)
        cutLoop(mesh, h);
    Mesh::LastRead.cutLoops = cut.size();
    return !cut.empty();
}

} // namespace

void Mesh::read(IFile& in)
{
    clear();
    LastRead = ReadRepairs();

    const int version = in.version();
    bool ok = true;

    // 1. Placement.
    in.read(Offset);
    in.read(Scale);

    // 2. Attribute kind, before any list is sized.
    AttributeLayout kind = AttributeLayout::Materials;
    if (version >= kAttributeKindVersion) {
        const int stored = in.get<uint8_t>();
        if (stored > 2)
            ok = damaged(QString("unknown attribute kind %1").arg(stored));
        else
            kind = AttributeLayout(stored);
    }
    if (ok && !in.good())
        ok = damaged("it ends early");
    // Only a plain mesh is constructed from a record (Mesh(IFile&)), so the
    // mesh's own versions are the ones meant when this runs from there.
    if (ok)
        setAttributeKind(kind); // NOLINT(clang-analyzer-optin.cplusplus.VirtualCall)

    // 3. Vertices.
    uint32_t vertexCount = 0;
    ok = ok && readVertices(*this, in, version, vertexCount);

    // 4. The oldest files hold a triangle list instead of half-edges; the
    // others (5.) half-edges and (6.) a trailer in older files, then (7.)
    // their loops are checked and rebuilt.
    if (ok && version < kHalfEdgeVersion) {
        ok = readLegacyTriangles(in);
    } else if (ok) {
        LinkPass links(*this, vertexCount);
        ok = readHalfEdges(*this, in, version, kind, links);
        if (ok) {
            LastRead.deadHalfEdges = links.deadCount();
            // Cut loops have new links and perhaps killed pieces: what the
            // reader found out about the loops and their half-edges is then
            // found out again.
            const bool cut = cutLoopsAtRepeatedVertices(*this, links.loopStarts());
            rebuildFromEdges(EdgeLinks::Set, cut ? nullptr : links.loopStarts(), cut ? nullptr : links.lowerCounts());
        }
    }

    if (!ok) {
        clear();
        resetBuffers();
        LastRead = ReadRepairs();
    }
    Invalid = !ok;
}

bool Mesh::readLegacyTriangles(IFile& in)
{
    const int32_t count = in.get<int32_t>();
    const bool wide = in.version() >= kWideColourVersion;
    // Corner: index, then 16-bit colour, light, rough and metal; or index,
    // then 8-bit colour and light. Trailer: edge bits, after 4 unused bytes
    // in the narrow form.
    const std::size_t corner = wide ? 4 + kLegacyCorner : 4 + 8;
    const std::size_t entry = 3 * corner + (wide ? 1 : 5);
    if (!in.good())
        return damaged("it ends early");
    if (count < 0)
        return damaged(QString("it holds %1 triangles").arg(count));
    if (!roomFor(3 * int64_t(count), count, "Reading the mesh record"))
        return false;
    if (!holds(in, uint64_t(count), entry))
        return damaged(QString("%1 triangles do not fit in the bytes left").arg(count));
    const int vertexCount = int(verts.size());
    if (count == 0) {
        // Nothing refers to the vertices: the rebuild would drop them all.
        verts.clear();
        return true;
    }
    if (vertexCount < 3)
        return damaged(QString("%1 triangles on %2 vertices").arg(count).arg(vertexCount));

    std::vector<int> indices(3);
    std::vector<bool> sharp(3);
    std::vector<CornerMaterial> corners(3);
    bool ok = true;
    const bool complete = readEntries(in, std::size_t(count), entry, [&](std::size_t t, const uint8_t* p) {
        if (!ok)
            return;
        for (int j = 0; j < 3; ++j) {
            const uint8_t* c = p + std::size_t(j) * corner;
            const int32_t index = loadAs<int32_t>(c);
            if (index < 0 || index >= vertexCount) {
                ok = damaged(QString("triangle %1 uses vertex %2 of %3").arg(t).arg(index).arg(vertexCount));
                return;
            }
            indices[j] = index;
            CornerMaterial& m = corners[j];
            if (wide) {
                m.Color = loadAs<wvec4>(c + 4);
                m.Light = loadAs<wvec4>(c + 12);
                m.Rough = loadAs<int16_t>(c + 20);
                m.Metal = loadAs<int16_t>(c + 22);
            } else {
                m.Color = wvec4{uint16_t(c[4] << 8), uint16_t(c[5] << 8), uint16_t(c[6] << 8), uint16_t(c[7] << 8)};
                m.Light = wvec4{uint16_t(c[8] << 8), uint16_t(c[9] << 8), uint16_t(c[10] << 8), uint16_t(c[11] << 8)};
                m.Rough = m.Metal = 0;
            }
        }
        const uint8_t bits = p[entry - 1];
        sharp[0] = bits & 0x04u; // corner 0 to corner 1
        sharp[1] = bits & 0x01u; // corner 1 to corner 2
        sharp[2] = bits & 0x02u; // corner 2 to corner 0
        addFace(indices, sharp, corners);
    });
    if (!complete)
        return damaged("it ends early");
    if (!ok)
        return false;
    rebuild(BoundsMode::BoxOnly); // NOLINT(clang-analyzer-optin.cplusplus.VirtualCall): see Mesh::read
    return true;
}

} // namespace tam
