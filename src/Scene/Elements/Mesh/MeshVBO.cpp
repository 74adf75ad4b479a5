// Rebuilding and uploading a mesh's vertex buffers. The arrays themselves are
// written by MeshBuffers.cpp; this file decides what is rebuilt and moves it
// into the GL buffers.
#include "Scene/Elements/Mesh/Mesh.h"

#include "Scene/Elements/Mesh/MeshBuffers.h"
#include "Scene/Elements/Mesh/MeshStrokeTrack.h"
#include "Scene/PositionFetch.h"
#include "Scene/VertexBuffer.h"
#include "memory/ScratchLease.h"
#include "util/Parallel.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace tam {

namespace {

template <class Pad>
struct PadBytes;
template <std::size_t Size, int N>
struct PadBytes<ScratchPad<Size, N>> {
    static constexpr std::size_t value = Size;
};

constexpr std::size_t kPadBytes = PadBytes<ScratchPad0>::value;

// Returns true when some face's triangles follow its outline.
bool buildBuffers(Mesh& m, bool attributes)
{
    const std::size_t V = std::size_t(meshArrayVertexCount(m));
    const bool positions = m.positionBuffer()->Dirty;
    const bool normals = m.normalBuffer()->Dirty;
    const bool ids = m.componentPatchFaceBuffer()->Dirty;
    // The material mark stands for materials, colours and lights together.
    const bool corners = attributes && m.materialBuffer()->Dirty;
    if (corners) {
        m.colorBuffer()->Dirty = true;
        m.lightBuffer()->Dirty = true;
    }

    struct Part {
        bool wanted;
        VertexBuffer* buffer;
        std::size_t bytesPerVertex;
        char* data = nullptr;
    };
    Part parts[6] = {
        {positions, m.positionBuffer(), kPositionBytes}, {ids, m.componentPatchFaceBuffer(), kIdBytes},
        {corners, m.materialBuffer(), kMaterialBytes},   {normals, m.normalBuffer(), kNormalBytes},
        {corners, m.colorBuffer(), kColorBytes},         {corners, m.lightBuffer(), kLightBytes},
    };
    const auto arraysOf = [&]() {
        MeshArrays a;
        a.positions = reinterpret_cast<float*>(parts[0].data);
        a.ids = reinterpret_cast<int32_t*>(parts[1].data);
        a.materials = reinterpret_cast<int16_t*>(parts[2].data);
        a.normals = reinterpret_cast<uint16_t*>(parts[3].data);
        a.colors = reinterpret_cast<uint8_t*>(parts[4].data);
        a.lights = reinterpret_cast<uint8_t*>(parts[5].data);
        return a;
    };

    std::size_t total = 0;
    for (const Part& p : parts)
        if (p.wanted)
            total += V * p.bytesPerVertex;

    int written = 0;
    bool outlineFaces = false;
    if (total == 0) {
        // Nothing of this kind is dirty.
    } else if (total < kPadBytes) {
        // Everything dirty fits the pad together: one walk, side by side
        // (4-byte aligned: the 2-byte and 1-byte arrays come last).
        ScratchLease<ScratchPad0> lease(total);
        char* at = lease.data();
        for (Part& p : parts)
            if (p.wanted) {
                p.data = at;
                at += V * p.bytesPerVertex;
            }
        written = writeMeshArrays(m, arraysOf(), nullptr, &outlineFaces);
        for (const Part& p : parts)
            if (p.wanted)
                p.buffer->upload(p.data, written * int(p.bytesPerVertex));
    } else {
        // One walk per array, each from the start of the working memory. An
        // array larger than the pad gets a heap block of its own.
        for (Part& p : parts) {
            if (!p.wanted)
                continue;
            ScratchLease<ScratchPad0> lease(V * p.bytesPerVertex);
            for (Part& q : parts)
                q.data = nullptr;
            p.data = lease.data();
            written = writeMeshArrays(m, arraysOf(), nullptr, &outlineFaces);
            p.buffer->upload(p.data, written * int(p.bytesPerVertex));
            p.data = nullptr;
        }
    }
    m.DrawCount = int(V);
    return outlineFaces;
}

} // namespace

bool Mesh::compile()
{
    if (Fetch && !Sculpting && !fetchFits())
        dropFetch();
    if (verts.size() < 3 || edges.empty() || faces.empty())
        return false;
    if (!buffersDirty())
        return true;
    if (Sculpting) {
        // Every second call while a stroke runs: positions only.
        if (SculptFrame++ % 2 == 0)
            return true;
        buildStrokePositions();
    } else {
        // After a tracked stroke only the region around what it moved.
        const bool region = normalBuffer()->Dirty && updateRegionNormals();
        if (!region && normalBuffer()->Dirty)
            updateNormals();
        if (region && uploadRegion()) {
            // Nothing else was dirty.
        } else if (AttributeKind == AttributeLayout::None) {
            buildPlainBuffers();
        } else if (AttributeKind == AttributeLayout::Materials) {
            buildAttributeBuffers();
        }
        Track.reset();
    }
    setBuffersDirty(false);
    BuffersBound = false;
    return true;
}

namespace {

// After a full rebuild: a face that follows its outline may have changed its
// triangles with the positions just drawn, and the layout would then
// misplace them.
void keepLayoutIfFans(std::unique_ptr<MeshArrayLayout>& layout, bool outlineFaces)
{
    if (outlineFaces || (layout && layout->outlineFaces))
        layout.reset();
    else if (layout)
        layout->renewShown();
}

} // namespace

void Mesh::buildPlainBuffers()
{
    // Positions written whole make the fetch's copy of them stale.
    if (positionBuffer()->Dirty)
        dropFetch();
    keepLayoutIfFans(ArrayLayout, buildBuffers(*this, false));
}

void Mesh::buildAttributeBuffers()
{
    if (positionBuffer()->Dirty)
        dropFetch();
    keepLayoutIfFans(ArrayLayout, buildBuffers(*this, true));
}

bool Mesh::fetchFits() const
{
    return Fetch && ArrayLayout && ArrayLayout->fits(*this) &&
           Fetch->points.Size == int(verts.size()) * kPositionBytes &&
           Fetch->corners.Size == ArrayLayout->vertexCount() * int(sizeof(int32_t));
}

void Mesh::dropFetch()
{
    if (Fetch) {
        Fetch.reset();
        BuffersBound = false;
        // The array shows the records again only once written whole.
        if (ArraysBehindFetch)
            markForUpload(positionBuffer());
    }
    ArraysBehindFetch = false;
}

void Mesh::buildStrokePositions()
{
    if (uploadMovedPositions())
        return;
    // The whole array again: the programs read it from here on.
    Fetch.reset();
    ArraysBehindFetch = false;
    const std::size_t V = std::size_t(meshArrayVertexCount(*this));
    ScratchLease<ScratchPad0> lease(V * kPositionBytes);
    MeshArrays arrays;
    arrays.positions = lease.as<float>();
    const int written = writeMeshArrays(*this, arrays, StrokePositions);
    positionBuffer()->upload(lease.data(), written * kPositionBytes);
}

namespace {

// Face runs closer than this are joined: rewriting a few unchanged
// triangles costs less than another call into the driver.
constexpr int kJoinGap = 32;

void markFaces(std::vector<uint64_t>& bits, int first, int end, int& lowWord, int& highWord)
{
    if (first >= end)
        return;
    lowWord = std::min(lowWord, first >> 6);
    highWord = std::max(highWord, (end - 1) >> 6);
    for (int f = first; f < end;) {
        const int bit = f & 63, take = std::min(64 - bit, end - f);
        const uint64_t mask = take == 64 ? ~uint64_t(0) : ((uint64_t(1) << take) - 1) << bit;
        bits[std::size_t(f >> 6)] |= mask;
        f += take;
    }
}

// The marked faces as runs, joined across small gaps; the marks are cleared.
void takeFaceRuns(std::vector<uint64_t>& bits, int lowWord, int highWord, std::vector<std::pair<int, int>>& runs)
{
    runs.clear();
    for (int w = lowWord; w <= highWord; ++w) {
        uint64_t word = bits[std::size_t(w)];
        bits[std::size_t(w)] = 0;
        while (word) {
            const int bit = __builtin_ctzll(word);
            const uint64_t rest = ~(word | ((uint64_t(1) << bit) - 1));
            const int stop = rest ? __builtin_ctzll(rest) : 64;
            const int first = w * 64 + bit, end = w * 64 + stop;
            if (!runs.empty() && first - runs.back().second <= kJoinGap)
                runs.back().second = end;
            else
                runs.emplace_back(first, end);
            word = stop == 64 ? 0 : word & ~((uint64_t(1) << stop) - 1);
        }
    }
}

// The runs of a swap's memo (first, end, ...) as pairs, joined as above.
void joinRuns(const std::vector<int32_t>& runs, std::vector<std::pair<int, int>>& out)
{
    out.clear();
    for (std::size_t r = 0; r + 1 < runs.size(); r += 2) {
        if (!out.empty() && runs[r] - out.back().second <= kJoinGap)
            out.back().second = runs[r + 1];
        else
            out.emplace_back(runs[r], runs[r + 1]);
    }
}

// Faces [first, end) and where their corner normals go.
struct FacePiece {
    int first, end;
    uint16_t* normals;
};

constexpr int kFacePiece = 2048;

// The run of faces, whose normal arrays start at n, in pieces for the cores.
void splitRun(const MeshArrayLayout& layout, const std::pair<int, int>& run, uint16_t* n,
              std::vector<FacePiece>& pieces)
{
    const int base = layout.faceStart[std::size_t(run.first)];
    for (int f = run.first; f < run.second; f += kFacePiece)
        pieces.push_back({f, std::min(run.second, f + kFacePiece), n + 3 * (layout.faceStart[std::size_t(f)] - base)});
}

// Before a swap that refreshes only its region: the state shown now is
// whole, its box current and every face a fan (clean buffers, a layout
// without outline faces), so the memo learns it; the state the swap leads
// to brings its box when the memo knows it.
void useSwapMemo(MeshSwapMemo& memo, uint64_t shown, MeshStrokeTrack& track, double boxMin[3], double boxMax[3])
{
    if (memo.generation != shown) {
        memo.forget();
        memo.generation = shown;
    }
    memo.here.known = true;
    std::copy(boxMin, boxMin + 3, memo.here.box);
    std::copy(boxMax, boxMax + 3, memo.here.box + 3);
    track.stateKnown = memo.there.known;
    if (memo.there.known) {
        std::copy(memo.there.box, memo.there.box + 3, boxMin);
        std::copy(memo.there.box + 3, memo.there.box + 6, boxMax);
    }
    std::swap(memo.here, memo.there);
}

} // namespace

void Mesh::beginTrack()
{
    Track.reset();
    // The buffers must show the records as they are, so that rewriting the
    // triangles around what moves keeps them whole.
    const std::size_t n = verts.size();
    if (buffersDirty() || n > std::size_t(RecordLimit) || positionBuffer()->Id == 0 ||
        (AttributeKind != AttributeLayout::None && AttributeKind != AttributeLayout::Materials))
        return;
    if (!ArrayLayout || !ArrayLayout->fits(*this) || ArrayLayout->chunkSize != PointChunks::kChunk) {
        ArrayLayout = std::make_unique<MeshArrayLayout>();
        makeMeshArrayLayout(*this, PointChunks::kChunk, *ArrayLayout);
    }
    // Faces that follow their outline may change their triangles while the
    // stroke moves them: such a mesh is rewritten whole.
    if (positionBuffer()->Size != ArrayLayout->vertexCount() * kPositionBytes || ArrayLayout->outlineFaces)
        return;
    Track = std::make_unique<MeshStrokeTrack>();
    Track->reset(strokeCopy(), int(n));
    Track->faceBits.assign((faces.size() + 63) / 64, 0);
    // The buffers show every face as its fan; the box is that of the last
    // normal refresh, of these positions.
    Track->startGeneration = ArrayLayout->shown;
    Track->start.known = AutoNormals && NormalsRefreshed;
    std::copy(BoxMin, BoxMin + 3, Track->start.box);
    std::copy(BoxMax, BoxMax + 3, Track->start.box + 3);
}

std::vector<int>* Mesh::swapRegion(const std::shared_ptr<MeshSwapMemo>& memo)
{
    if (Track && Track->ended) {
        // Joined to what is still to be shown: the region of an earlier swap
        // refreshed from its memo is listed here too, by its corners.
        if (Track->memo && Track->memo->regionKnown)
            for (std::size_t r = 0; r + 1 < Track->memo->cornerRuns.size(); r += 2)
                for (int v = Track->memo->cornerRuns[r]; v < Track->memo->cornerRuns[r + 1]; ++v)
                    Track->moved.push_back(v);
        if (Track->memo)
            Track->memo->here = Track->memo->there = MeshSwapMemo::Side();
        Track->memo = nullptr;
        Track->stateKnown = false;
        return &Track->moved;
    }
    Track.reset();
    // The buffers and the normals must be those of the records as they are,
    // so that rewriting the triangles around what moves keeps them whole.
    if (buffersDirty() || !AutoNormals || !NormalsRefreshed || !SingleFans || positionBuffer()->Id == 0 ||
        normalBuffer()->Id == 0 || verts.size() > std::size_t(RecordLimit) ||
        (AttributeKind != AttributeLayout::None && AttributeKind != AttributeLayout::Materials))
        return nullptr;
    if (!ArrayLayout || !ArrayLayout->fits(*this)) {
        ArrayLayout = std::make_unique<MeshArrayLayout>();
        makeMeshArrayLayout(*this, PointChunks::kChunk, *ArrayLayout);
    }
    if (ArrayLayout->outlineFaces)
        return nullptr;
    Track = std::make_unique<MeshStrokeTrack>();
    Track->ended = true;
    Track->boxKept = true;
    Track->memo = memo;
    if (Track->memo)
        useSwapMemo(*Track->memo, ArrayLayout->shown, *Track, BoxMin, BoxMax);
    return &Track->moved;
}

namespace {

// Array vertices a piece of the position writes holds at most: enough that
// scheduling costs little, few enough that one large run spreads over cores.
constexpr int kWritePiece = 1 << 13;

// The array vertices of the face runs, as runs [first, end) of the array.
void arrayRunsOf(const MeshArrayLayout& layout, const std::vector<std::pair<int, int>>& faceRuns,
                 std::vector<VertexBuffer::Part>& parts)
{
    parts.clear();
    for (const auto& run : faceRuns) {
        const int first = layout.faceStart[std::size_t(run.first)], end = layout.faceStart[std::size_t(run.second)];
        if (first < end)
            parts.push_back({first * kPositionBytes, (end - first) * kPositionBytes, nullptr});
    }
}

// The positions of the array runs written into the mapped range that starts
// at array vertex base, in pieces on every core (each piece owns its bytes);
// point(v) is vertex record v's position.
template <class Point>
void writeRunsInPlace(const MeshArrayLayout& layout, const std::vector<VertexBuffer::Part>& parts, const Point& point,
                      float* mapped, int base)
{
    std::vector<std::pair<int, int>> pieces;
    for (const VertexBuffer::Part& part : parts) {
        const int first = part.offset / kPositionBytes, end = first + part.bytes / kPositionBytes;
        for (int k = first; k < end; k += kWritePiece)
            pieces.emplace_back(k, std::min(end, k + kWritePiece));
    }
    parallelFor(pieces.size(), [&](std::size_t i) {
        const int first = pieces[i].first, end = pieces[i].second;
        writeLayoutPositions(layout, first, end, point, mapped + 3 * std::size_t(first - base));
    });
}

// The corner normals of faces [first, end), each drawn as its fan where the
// layout puts it, from out on. The layout, made from the same loops, holds
// their corner counts: a face is walked once, its corners kept on the way.
void writeFanNormals(const Mesh& m, const MeshArrayLayout& layout, int first, int end, uint16_t* out)
{
    constexpr int kMostCorners = 16;
    const uint16_t* corner[kMostCorners];
    for (int f = first; f < end; ++f) {
        const int count = layout.faceStart[std::size_t(f) + 1] - layout.faceStart[std::size_t(f)];
        const int n = count / 3 + 2;
        if (count == 0)
            continue;
        if (n > kMostCorners) {
            MeshArrays arrays;
            arrays.normals = out;
            out += 3 * writeMeshFaceArrays(m, f, f + 1, arrays, nullptr, nullptr, FaceTriangles::KnownFans);
            continue;
        }
        int h = m.faces[std::size_t(f)].edge;
        for (int i = 0; i < n; ++i, h = m.edges[std::size_t(h)].next)
            corner[i] = m.edges.normal(std::size_t(h));
        // The loop's last corner opens every triangle, as in writeMeshFaceArrays.
        for (int t = 0; t + 2 < n; ++t, out += 9) {
            std::memcpy(out, corner[n - 1], kNormalBytes);
            std::memcpy(out + 3, corner[t], kNormalBytes);
            std::memcpy(out + 6, corner[t + 1], kNormalBytes);
        }
    }
}

// The same runs as parts of the normal buffer.
std::vector<VertexBuffer::Part> normalPartsOf(std::vector<VertexBuffer::Part> parts)
{
    for (VertexBuffer::Part& part : parts) {
        part.offset = part.offset / kPositionBytes * kNormalBytes;
        part.bytes = part.bytes / kPositionBytes * kNormalBytes;
    }
    return parts;
}

// Runs of array vertices for the cores, each with where its values start
// in a store that holds the runs one after another.
struct ArrayPiece {
    int first, end;
    std::size_t stored;
};

std::vector<ArrayPiece> arrayPiecesOf(const std::vector<VertexBuffer::Part>& parts)
{
    std::vector<ArrayPiece> pieces;
    std::size_t stored = 0;
    for (const VertexBuffer::Part& part : parts) {
        const int first = part.offset / kPositionBytes, end = first + part.bytes / kPositionBytes;
        for (int k = first; k < end; k += kWritePiece) {
            pieces.push_back({k, std::min(end, k + kWritePiece), stored});
            stored += std::size_t(pieces.back().end - k);
        }
    }
    return pieces;
}

// What a swap does with its memo's copies of the region's normal arrays.
enum class RegionArrays {
    None,  // the memo keeps none
    Write, // written out of the records, and kept for the state shown
    Copy   // copied in from the side of the state shown next
};

// A side holds the normal arrays of a region of this many array vertices.
bool holdsArrays(const MeshSwapMemo::Side& side, std::size_t vertices)
{
    return side.arrays && side.arrayNormals.size() == 3 * vertices;
}

// The memo of the mesh's normals keeps their arrays too; vertices is the
// region's count of array vertices.
RegionArrays regionArraysOf(const MeshSwapMemo* memo, std::size_t vertices)
{
    if (!memo || !memo->there.normals)
        return RegionArrays::None;
    return holdsArrays(memo->here, vertices) ? RegionArrays::Copy : RegionArrays::Write;
}

// Which way the region's normals go between the buffer and a side.
enum class ArraysTransfer {
    Keep,   // from the buffer into the side
    Restore // from the side into the buffer
};

// The region's normals, mapped from array vertex low on, kept in a side's
// store or restored from it.
void moveRegionNormals(const std::vector<ArrayPiece>& pieces, uint16_t* mapped, int low, std::vector<uint16_t>& store,
                       ArraysTransfer how)
{
    parallelFor(pieces.size(), [&](std::size_t k) {
        const ArrayPiece& piece = pieces[k];
        uint16_t* at = mapped + 3 * std::size_t(piece.first - low);
        uint16_t* kept = store.data() + 3 * piece.stored;
        const std::size_t n = 3 * std::size_t(piece.end - piece.first);
        if (how == ArraysTransfer::Restore)
            std::copy(kept, kept + n, at);
        else
            std::copy(at, at + n, kept);
    });
}

// The normals the buffer shows over the region, kept in the side unless
// it holds them already.
void keepShownArrays(const std::vector<ArrayPiece>& pieces, uint16_t* mapped, int low, MeshSwapMemo::Side& side,
                     std::size_t vertices)
{
    if (holdsArrays(side, vertices))
        return;
    side.arrayNormals.resize(3 * vertices);
    moveRegionNormals(pieces, mapped, low, side.arrayNormals, ArraysTransfer::Keep);
    side.arrays = true;
}

// The region's corner normals, from the normal array of array vertex low
// on, written out of the records on the cores.
void writeRegionNormals(const Mesh& m, const MeshArrayLayout& layout, const std::vector<std::pair<int, int>>& runs,
                        uint16_t* normals, int low)
{
    std::vector<FacePiece> pieces;
    for (const auto& run : runs)
        splitRun(layout, run, normals + 3 * std::size_t(layout.faceStart[std::size_t(run.first)] - low), pieces);
    parallelFor(pieces.size(), [&](std::size_t k) {
        const FacePiece& piece = pieces[k];
        writeFanNormals(m, layout, piece.first, piece.end, piece.normals);
    });
}

// The region's normals mapped from the normal buffer for use(mapped, low),
// where low is the first array vertex mapped, then taken over by the
// driver run by run; false when the driver refused or lost the storage.
template <class Use>
bool useRegionNormals(VertexBuffer& buffer, const std::vector<VertexBuffer::Part>& parts,
                      VertexBuffer::MapAccess access, const Use& use)
{
    const int low = parts.front().offset / kPositionBytes;
    const int high = (parts.back().offset + parts.back().bytes) / kPositionBytes;
    auto* mapped = static_cast<uint16_t*>(buffer.beginWrite(low * kNormalBytes, (high - low) * kNormalBytes, access));
    if (!mapped)
        return false;
    use(mapped, low);
    const std::vector<VertexBuffer::Part> normalParts = normalPartsOf(parts);
    return buffer.finishWrite(normalParts.data(), normalParts.size());
}

// Where a region's positions go: into the triangle arrays, or only into
// the records' positions the programs fetch.
enum class RegionPositions { Arrays, Fetched };

// The positions of the array runs straight into the position buffer's
// storage, on the cores.
bool writeRegionPositions(Mesh& m, const MeshArrayLayout& layout, const std::vector<VertexBuffer::Part>& parts)
{
    const int low = parts.front().offset / kPositionBytes;
    const int high = (parts.back().offset + parts.back().bytes) / kPositionBytes;
    auto* points =
        static_cast<float*>(m.positionBuffer()->beginWrite(low * kPositionBytes, (high - low) * kPositionBytes));
    if (!points)
        return false;
    writeRunsInPlace(
        layout, parts, [&m](int v) -> const vec3& { return m.verts[std::size_t(v)].position; }, points, low);
    return m.positionBuffer()->finishWrite(parts.data(), parts.size());
}

// The positions of the records in the runs (first, end, first, end ...,
// rising) written into the fetch's storage on the cores; false when the
// driver refused or lost it.
bool writeFetchedRuns(const Mesh& m, PositionFetch& fetch, const std::vector<int32_t>& runs)
{
    std::vector<VertexBuffer::Part> parts;
    std::vector<std::pair<int, int>> pieces;
    for (std::size_t r = 0; r + 1 < runs.size(); r += 2) {
        if (runs[r] >= runs[r + 1])
            continue;
        parts.push_back({runs[r] * kPositionBytes, (runs[r + 1] - runs[r]) * kPositionBytes, nullptr});
        for (int v = runs[r]; v < runs[r + 1]; v += kWritePiece)
            pieces.emplace_back(v, std::min(runs[r + 1], v + kWritePiece));
    }
    if (parts.empty())
        return true;
    const int low = parts.front().offset, high = parts.back().offset + parts.back().bytes;
    auto* mapped = static_cast<float*>(fetch.points.beginWrite(low, high - low));
    if (!mapped)
        return false;
    const int first = low / kPositionBytes;
    parallelFor(pieces.size(), [&](std::size_t k) {
        for (int v = pieces[k].first; v < pieces[k].second; ++v)
            std::memcpy(mapped + 3 * std::size_t(v - first), &m.verts[std::size_t(v)].position, kPositionBytes);
    });
    return fetch.points.finishWrite(parts.data(), parts.size());
}

// A state shown before draws every face as its fan where the layout puts
// it: the region's positions and normals go straight into the buffers'
// storage, on the cores, and the driver takes over only the changed runs.
// A memo that holds the normal arrays of the state shown next (from the
// stroke's end on) copies them in, once it holds those of the state left.
// False leaves the buffers for a whole rebuild.
bool writeFanRegionInPlace(Mesh& m, const MeshArrayLayout& layout, const std::vector<std::pair<int, int>>& runs,
                           MeshSwapMemo* memo, RegionPositions positions)
{
    std::vector<VertexBuffer::Part> parts;
    arrayRunsOf(layout, runs, parts);
    if (parts.empty()) {
        m.positionBuffer()->Dirty = m.normalBuffer()->Dirty = false;
        return true;
    }
    const std::vector<ArrayPiece> pieces = arrayPiecesOf(parts);
    const std::size_t vertices = pieces.back().stored + std::size_t(pieces.back().end - pieces.back().first);
    const RegionArrays how = regionArraysOf(memo, vertices);
    // The state shown now is the side left (the swap turned the sides).
    const bool keepLeft = how != RegionArrays::None && !holdsArrays(memo->there, vertices);
    if (memo && how != RegionArrays::Copy)
        memo->here.arrays = false;
    if (positions == RegionPositions::Arrays && !writeRegionPositions(m, layout, parts)) {
        if (memo)
            memo->distrustArrays();
        return false;
    }
    m.positionBuffer()->Dirty = false;
    const bool reads = keepLeft || how == RegionArrays::Write;
    const auto access = reads ? VertexBuffer::MapAccess::ReadWrite : VertexBuffer::MapAccess::Write;
    const bool kept = useRegionNormals(*m.normalBuffer(), parts, access, [&](uint16_t* normals, int first) {
        if (keepLeft)
            keepShownArrays(pieces, normals, first, memo->there, vertices);
        if (how == RegionArrays::Copy) {
            moveRegionNormals(pieces, normals, first, memo->here.arrayNormals, ArraysTransfer::Restore);
            return;
        }
        writeRegionNormals(m, layout, runs, normals, first);
        if (how == RegionArrays::Write)
            keepShownArrays(pieces, normals, first, memo->here, vertices);
    });
    if (!kept && memo)
        memo->distrustArrays();
    return kept;
}

// A region whose state was not shown before, written out of the records.
// The normal buffer still shows the state left there (a stroke draws its
// steps without normals): with a memo that keeps normals, the new ones are
// written into its side of the state shown next, and the buffer's are kept
// in the side left before those are copied in. False leaves the buffers
// for a whole rebuild.
bool writeRegionFromRecords(Mesh& m, const MeshArrayLayout& layout, const std::vector<std::pair<int, int>>& runs,
                            MeshSwapMemo* memo)
{
    std::size_t vertices = 0;
    for (const auto& run : runs)
        vertices += std::size_t(layout.faceStart[std::size_t(run.second)] - layout.faceStart[std::size_t(run.first)]);
    if (memo && !memo->there.normals)
        memo = nullptr;
    if (memo) {
        memo->distrustArrays();
        memo->here.arrayNormals.resize(3 * vertices);
    }
    ScratchLease<ScratchPad0> lease(vertices * (kPositionBytes + (memo ? 0 : kNormalBytes)));
    std::vector<VertexBuffer::Part> positions, normals;
    float* p = lease.as<float>();
    auto* n = memo ? memo->here.arrayNormals.data() : reinterpret_cast<uint16_t*>(p + 3 * vertices);
    bool outlineFaces = false;
    for (const auto& run : runs) {
        const int first = layout.faceStart[std::size_t(run.first)], end = layout.faceStart[std::size_t(run.second)];
        if (first == end)
            continue;
        MeshArrays arrays;
        arrays.positions = p;
        arrays.normals = n;
        writeMeshFaceArrays(m, run.first, run.second, arrays, nullptr, &outlineFaces);
        positions.push_back({first * kPositionBytes, (end - first) * kPositionBytes, p});
        normals.push_back({first * kNormalBytes, (end - first) * kNormalBytes, n});
        p += 3 * (end - first);
        n += 3 * (end - first);
    }
    // A face the stroke bent past straight now follows its outline, and its
    // corner attributes and the layout must follow too: rebuild everything.
    if (outlineFaces)
        return false;
    m.positionBuffer()->uploadParts(positions.data(), positions.size());
    if (!memo) {
        m.normalBuffer()->uploadParts(normals.data(), normals.size());
        return true;
    }
    const std::vector<ArrayPiece> pieces = arrayPiecesOf(positions);
    const auto turn = [&](uint16_t* mapped, int low) {
        keepShownArrays(pieces, mapped, low, memo->there, vertices);
        moveRegionNormals(pieces, mapped, low, memo->here.arrayNormals, ArraysTransfer::Restore);
    };
    if (!positions.empty() &&
        !useRegionNormals(*m.normalBuffer(), positions, VertexBuffer::MapAccess::ReadWrite, turn)) {
        memo->there.arrays = false;
        return false;
    }
    m.normalBuffer()->Dirty = false;
    memo->here.arrays = true;
    return true;
}

// The positions of n records and the record of each array vertex, ready to
// draw from; null when the context cannot hold them.
std::unique_ptr<PositionFetch> fetchOf(const MeshArrayLayout& layout, const vec3* positions, int n)
{
    if (!PositionFetch::fits(n))
        return nullptr;
    auto fetch = std::make_unique<PositionFetch>();
    fetch->corners.upload(layout.cornerVertex.data(), layout.vertexCount() * int(sizeof(int32_t)));
    fetch->points.upload(positions, n * kPositionBytes);
    if (!fetch->makeTexture())
        return nullptr;
    return fetch;
}

} // namespace

bool Mesh::uploadFetchedPositions()
{
    MeshStrokeTrack& t = *Track;
    const int n = int(verts.size());
    const int chunk = PointChunks::kChunk;
    if (!Fetch) {
        // Made once the stroke has moved something: the positions the arrays
        // show until then are those of the records.
        if (t.chunks.pointCount() != n)
            return false;
        Fetch = fetchOf(*ArrayLayout, StrokePositions, n);
        if (!Fetch)
            return false;
        std::fill(t.unshown.begin(), t.unshown.end(), uint8_t(0));
        positionBuffer()->Dirty = false;
        return true;
    }
    // The chunks moved since the last upload, consecutive ones joined.
    std::vector<VertexBuffer::Part> parts;
    for (std::size_t c = 0; c < t.unshown.size(); ++c) {
        if (!t.unshown[c])
            continue;
        t.unshown[c] = 0;
        const int first = int(c) * chunk, end = std::min(n, first + chunk);
        if (!parts.empty() && parts.back().offset + parts.back().bytes == first * kPositionBytes)
            parts.back().bytes += (end - first) * kPositionBytes;
        else
            parts.push_back({first * kPositionBytes, (end - first) * kPositionBytes, StrokePositions + first});
    }
    Fetch->points.uploadParts(parts.data(), parts.size());
    positionBuffer()->Dirty = false;
    return true;
}

bool Mesh::uploadMovedPositions()
{
    const MeshArrayLayout* layout = ArrayLayout.get();
    if (!Track || !layout || StrokePositions != strokeCopy() || !layout->fits(*this) || positionBuffer()->Id == 0 ||
        positionBuffer()->Size != layout->vertexCount() * kPositionBytes)
        return false;
    MeshStrokeTrack& t = *Track;
    if (uploadFetchedPositions())
        return true;
    int lowWord = int(t.faceBits.size()), highWord = -1;
    for (std::size_t c = 0; c < t.unshown.size(); ++c) {
        if (!t.unshown[c])
            continue;
        t.unshown[c] = 0;
        for (int r = layout->chunkRunStart[c]; r < layout->chunkRunStart[c + 1]; r += 2)
            markFaces(t.faceBits, layout->chunkRuns[std::size_t(r)], layout->chunkRuns[std::size_t(r) + 1], lowWord,
                      highWord);
    }
    takeFaceRuns(t.faceBits, lowWord, highWord, t.faceRuns);
    std::vector<VertexBuffer::Part> parts;
    arrayRunsOf(*layout, t.faceRuns, parts);
    if (parts.empty()) {
        positionBuffer()->Dirty = false;
        return true;
    }
    // Straight into the buffer's storage: no staging copy for the driver to
    // copy again.
    const int low = parts.front().offset, high = parts.back().offset + parts.back().bytes;
    const vec3* points = StrokePositions;
    const auto point = [points](int v) -> const vec3& { return points[v]; };
    if (void* mapped = positionBuffer()->beginWrite(low, high - low)) {
        writeRunsInPlace(*layout, parts, point, static_cast<float*>(mapped), low / kPositionBytes);
        return positionBuffer()->finishWrite(parts.data(), parts.size());
    }
    std::size_t vertices = 0;
    for (const VertexBuffer::Part& part : parts)
        vertices += std::size_t(part.bytes / kPositionBytes);
    ScratchLease<ScratchPad0> lease(vertices * kPositionBytes);
    float* at = lease.as<float>();
    for (VertexBuffer::Part& part : parts) {
        const int first = part.offset / kPositionBytes, end = first + part.bytes / kPositionBytes;
        writeLayoutPositions(*layout, first, end, point, at);
        part.data = at;
        at += 3 * (end - first);
    }
    positionBuffer()->uploadParts(parts.data(), parts.size());
    return true;
}

bool Mesh::uploadRegion()
{
    const MeshArrayLayout* layout = ArrayLayout.get();
    if (!Track || !layout || !layout->fits(*this))
        return false;
    const int V = layout->vertexCount();
    VertexBuffer* const others[] = {componentPatchFaceBuffer(), materialBuffer(), colorBuffer(), lightBuffer()};
    for (VertexBuffer* b : others)
        if (b->Dirty)
            return false;
    if (positionBuffer()->Id == 0 || normalBuffer()->Id == 0 || positionBuffer()->Size != V * kPositionBytes ||
        normalBuffer()->Size != V * kNormalBytes)
        return false;
    MeshStrokeTrack& t = *Track;
    if (t.memo && t.memo->regionKnown)
        joinRuns(t.memo->faceRuns, t.faceRuns);
    else
        takeFaceRuns(t.faceBits, RegionLowWord, RegionHighWord, t.faceRuns);
    // The fetch follows the vertices whose corners change, which the memo
    // lists; without that list the array must show the records again.
    const std::vector<int32_t>* vertexRuns = t.memo && t.memo->regionKnown ? &t.memo->cornerRuns : nullptr;
    const bool fetched = vertexRuns && fetchFits();
    if (Fetch && !fetched) {
        const bool behind = ArraysBehindFetch;
        dropFetch();
        if (behind)
            return false;
    }
    const bool fetchOnly = t.stateKnown && fetched;
    const bool written = t.stateKnown
                             ? writeFanRegionInPlace(*this, *layout, t.faceRuns, t.memo.get(),
                                                     fetchOnly ? RegionPositions::Fetched : RegionPositions::Arrays)
                             : writeRegionFromRecords(*this, *layout, t.faceRuns, t.memo.get());
    if (written && (!fetched || writeFetchedRuns(*this, *Fetch, *vertexRuns))) {
        ArraysBehindFetch = ArraysBehindFetch || fetchOnly;
        return true;
    }
    // The fetch may now lag the records: the array is written whole instead.
    if (Fetch) {
        ArraysBehindFetch = true;
        dropFetch();
    }
    return false;
}

} // namespace tam
