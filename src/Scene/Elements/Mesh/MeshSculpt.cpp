// Sculpt strokes on a polygon mesh: the brushes run on a copy of the vertex
// positions for the length of a stroke, and the stroke ends in one undoable
// write-back.
#include "input/BrushProperties.h"
#include "Deformers/Deformers.h"
#include "input/Sculptor.h"
#include "input/InteractionTypes.h"
#include "Scene/Elements/Mesh/Mesh.h"
#include "Scene/Elements/Mesh/MeshCommands.h"
#include "Scene/Elements/Mesh/MeshMerge.h"
#include "Scene/Elements/Mesh/MeshStrokeTrack.h"
#include "Scene/SceneHistory.h"
#include "math/Transform.h"
#include "util/Parallel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tam {

namespace {

inline float sat(float x)
{
    return x < 0.0f ? 0.0f : (x < 1.0f ? x : 1.0f);
}

// The samples a brush step reads from one stroke copy: the first, the
// previous and the current one.
struct Samples {
    const BrushPoint* first;
    const BrushPoint* prev;
    const BrushPoint* cur;
};

// What every brush of one step shares.
struct Step {
    const StrokeList& strokes;
    int prevIndex; // of the reference copy's samples
    int curIndex;
    int n;          // points of the stroke copy
    vec3* points;   // the stroke copy
    float strength; // of the mode's brush, halved on a stroke's first step
    const BrushProperties& current;
    PointChunks* chunks; // of the stroke copy, when the stroke is tracked

    // Indices clamped to the copy's own samples; null samples for a copy
    // without any.
    Samples of(std::size_t copy) const
    {
        const Sculptor* s = strokes[copy];
        if (!s || s->Points.empty())
            return {nullptr, nullptr, nullptr};
        const int last = int(s->Points.size()) - 1;
        const BrushPoint* p = s->Points.data();
        return {p, p + std::min(prevIndex, last), p + std::min(curIndex, last)};
    }
    std::size_t copies() const { return strokes.size(); }
};

// Chisel, Carve, Crease and Ridge: along the last stroke segment. Nothing
// until the stroke has three samples.
void directionalStep(const Step& s, SculptMode mode)
{
    if (s.prevIndex == 0)
        return;
    std::vector<vec3> centres, directions, normals;
    float radius = 0;
    for (std::size_t i = 0; i < s.copies(); ++i) {
        const Samples p = s.of(i);
        if (!p.first)
            continue;
        centres.push_back(p.prev->position);
        normals.push_back(p.prev->normal);
        directions.push_back(p.cur->position - p.prev->position);
        radius = p.prev->radius;
    }
    const float falloff = s.current.Falloff;
    if (mode == SculptMode::smChisel || mode == SculptMode::smCarve)
        deformerAddSubDir(s.n, s.points, centres, directions, normals, radius, falloff, s.strength, s.current.Elevation,
                          mode == SculptMode::smChisel, s.chunks);
    else
        deformerCrease(s.n, s.points, centres, directions, normals, radius, falloff, s.strength,
                       mode == SculptMode::smCrease, s.chunks);
}

// The four stamps: the image between the first and the current sample.
void stampStep(const Step& s, SculptMode mode, const StampImage* image)
{
    const bool centred = isCentredStamp(mode);
    std::vector<vec3> centres, directions, normals;
    std::vector<bool> mirrored;
    for (std::size_t i = 0; i < s.copies(); ++i) {
        const Samples p = s.of(i);
        if (!p.first)
            continue;
        const vec3 span = p.cur->position - p.first->position;
        centres.push_back(centred ? p.first->position : (p.cur->position + p.first->position) * 0.5f);
        directions.push_back(centred ? span : span * 0.5f);
        normals.push_back(p.first->normal);
        mirrored.push_back(s.strokes[i]->Sign < 0);
    }
    if (!image || directions.empty() || directions[0] == vec3())
        return;
    const bool add = mode == SculptMode::smAddStampCenter || mode == SculptMode::smAddStampEnds;
    deformerAddSubStamp(s.n, s.points, centres, directions, normals, mirrored, *image, s.current.Strength, add, centred,
                        s.chunks);
}

// Add, Sub, Clay, Scrape and Flatten: towards a height over the sample's
// plane; Flatten against the plane through the stroke's first sample.
void addSubStep(const Step& s, SculptMode mode)
{
    const bool flatten = mode == SculptMode::smFlatten;
    std::vector<vec3> centres, normals;
    float radius = 0;
    for (std::size_t i = 0; i < s.copies(); ++i) {
        const Samples p = s.of(i);
        if (!p.first)
            continue;
        const BrushPoint& at = flatten ? *p.first : *p.prev;
        centres.push_back(at.position);
        normals.push_back(at.normal);
        if (flatten || centres.size() == 1)
            radius = p.prev->radius;
    }
    const bool addSub = mode == SculptMode::smAdd || mode == SculptMode::smSub;
    const float elevation = addSub ? 1.0f : s.current.Elevation;
    const bool keep = mode == SculptMode::smAdd || mode == SculptMode::smClay;
    deformerAddSub(s.n, s.points, centres, normals, radius, s.current.Falloff, s.strength, elevation, keep, s.chunks);
}

// Deform and DeformVolume: drag along the last stroke segment.
void deformStep(const Step& s, SculptMode mode)
{
    std::vector<vec3> centres, drags;
    std::vector<BrushFrame> frames;
    float radius = 0, weight = 0;
    for (std::size_t i = 0; i < s.copies(); ++i) {
        const Samples p = s.of(i);
        if (!p.first)
            continue;
        const vec3 drag = p.cur->position - p.prev->position;
        centres.push_back(p.prev->position);
        drags.push_back(drag);
        frames.push_back(frameFromNormal(drag, false));
        if (centres.size() == 1) {
            radius = mode == SculptMode::smDeform ? p.prev->radius : p.first->radius;
            weight = drag.length();
        }
    }
    if (mode == SculptMode::smDeform)
        deformerDeform(s.n, s.points, centres, drags, radius, s.current.Falloff, s.chunks);
    else
        deformerDeformVolume(s.n, s.points, centres, frames, weight, radius, s.chunks);
}

// Smooth, Grow and Pinch: scaled by how far the reference copy moved,
// relative to its radius.
void pullStep(Mesh& mesh, const Step& s, SculptMode mode)
{
    std::vector<vec3> centres;
    float radius = 0, k = 0;
    for (std::size_t i = 0; i < s.copies(); ++i) {
        const Samples p = s.of(i);
        if (!p.first)
            continue;
        centres.push_back(p.prev->position);
        if (centres.size() == 1) {
            radius = p.prev->radius;
            k = p.prev->weight * (p.cur->position - p.prev->position).length() / radius;
        }
    }
    if (!(radius > 0.0f))
        return;
    if (mode == SculptMode::smSmooth)
        mesh.smoothBrush(s.n, centres, s.strength * std::min(0.5f, 4.0f * k), radius, s.chunks);
    else
        deformerPinch(s.n, s.points, centres, mode == SculptMode::smGrow ? -s.strength * k : s.strength * k, radius,
                      s.chunks);
}

// The angle the pointer swept about the reference copy's axis through the
// stroke's start since the previous sample, reduced near the centre.
float twistAngle(const Samples& p, const vec3& K, float radius)
{
    const vec3 a = p.prev->position - p.first->position, b = p.cur->position - p.first->position;
    const vec3 aPerp = a - dot(K, a) * K, bPerp = b - dot(K, b) * K;
    if (aPerp == vec3() || bPerp == vec3())
        return 0.0f;
    const vec3 ua = normalized(aPerp), ub = bPerp / bPerp.length();
    return std::atan2(dot(K, cross(ua, ub)), dot(ua, ub)) * sat(bPerp.length() / radius);
}

void twistStep(const Step& s)
{
    std::vector<vec3> centres, axes;
    float radius = 0, angle = 0;
    for (std::size_t i = 0; i < s.copies(); ++i) {
        const Samples p = s.of(i);
        if (!p.first)
            continue;
        centres.push_back(p.first->position);
        axes.push_back(p.first->normal * float(s.strokes[i]->Sign));
        radius = p.first->radius;
        if (centres.size() == 1)
            angle = twistAngle(p, s.strokes[i]->Axis, p.first->radius);
    }
    deformerTwist(s.n, s.points, centres, axes, radius, std::cos(angle), std::sin(angle), s.chunks);
}

bool isPaintMode(SculptMode mode)
{
    return mode == SculptMode::smPaintMaterial || mode == SculptMode::smGradientMaterial;
}

// A connected part of the mesh, or one patch of it (a region that sharp
// edges bound).
struct Part {
    int component = -1;
    int patch = -1;
};

// The part of the face the half-edge ending at the vertex nearest to the
// point belongs to; none when the mesh has no vertex with a face.
Part partNearest(const Mesh& mesh, const vec3& point)
{
    int nearest = -1;
    float best = 0;
    for (std::size_t v = 0; v < mesh.verts.size(); ++v) {
        const Mesh::Vertex& vertex = mesh.verts[v];
        if (!vertex.alive() || vertex.e == Mesh::None)
            continue;
        const float d = (vertex.position - point).lengthSquared();
        if (nearest < 0 || d < best) {
            nearest = int(v);
            best = d;
        }
    }
    if (nearest < 0)
        return {};
    const int e = mesh.verts[std::size_t(nearest)].e;
    const int f = e >= 0 && std::size_t(e) < mesh.edges.size() ? int(mesh.edges[std::size_t(e)].face) : -1;
    if (f < 0 || std::size_t(f) >= mesh.faces.size())
        return {};
    const Mesh::Face& face = mesh.faces[std::size_t(f)];
    return {int(face.component), face.patch};
}

// What a stroke may move, by the selection it started with: with Component
// or Patch only the vertices of the part each stroke copy started on (the
// part the pick read for the picked copy, the part nearest to a symmetry
// copy's start); with Element or All Patches the whole mesh, said by an
// empty list.
std::vector<uint8_t> movableVertices(const Mesh& mesh, const StrokeList& strokes)
{
    const ComponentSelection selection = strokes.front()->Selection;
    if (selection != ComponentSelection::csComponent && selection != ComponentSelection::csPatch)
        return {};
    const bool byPatch = selection == ComponentSelection::csPatch;
    std::vector<Part> parts;
    for (std::size_t i = 0; i < strokes.size(); ++i) {
        const Sculptor* s = strokes[i];
        if (!s || s->Points.empty())
            continue;
        const BrushPoint& start = s->Points.front();
        parts.push_back(i == 0 ? Part{start.componentId, start.patchId} : partNearest(mesh, start.position));
    }
    std::vector<uint8_t> movable(mesh.verts.size(), 0);
    for (const Mesh::Face& face : mesh.faces) {
        if (!face.alive())
            continue;
        const bool chosen = std::any_of(parts.begin(), parts.end(), [&](const Part& p) {
            return p.component == int(face.component) && (!byPatch || p.patch == face.patch);
        });
        if (!chosen)
            continue;
        // The loop is bounded by the half-edge count, a damaged loop included.
        int h = face.edge;
        for (std::size_t k = 0; k < mesh.edges.size() && h >= 0; ++k) {
            const int v = mesh.edges[h].v1;
            if (v >= 0 && std::size_t(v) < movable.size())
                movable[std::size_t(v)] = 1;
            h = mesh.edges[h].next;
            if (h == face.edge)
                break;
        }
    }
    return movable;
}

// The undo of a tracked stroke leads back to the state the stroke began
// from, as it was shown. The stroke's end refreshes the region around the
// vertices the command records, which is also the undo's: it teaches that
// region to the memo, with the normals the stroke began from and those it
// leads to, so that the first undo already copies them in instead of
// working them out.
void teachTheUndo(MeshStrokeTrack& track, const CommandSculptMeshPositions& command)
{
    command.Memo->generation = track.startGeneration;
    command.Memo->there = track.start;
    track.memo = command.Memo;
    track.moved.clear();
    track.moved.reserve(command.Entries.size());
    for (const Mesh::PositionEntry& e : command.Entries)
        track.moved.push_back(e.index);
    std::fill(track.touched.begin(), track.touched.end(), uint8_t(0));
}

} // namespace

void Mesh::sculpt(const StrokeList& strokes, const Shared<Element>& self, const StampImage* stamp)
{
    if (strokes.empty() || !strokes.front())
        return;
    const Sculptor& s0 = *strokes.front();
    const bool started = s0.isStarted(), finished = s0.isFinished(), paint = isPaintMode(s0.Mode);

    if (!paint && (started || (StampStroke && !finished)))
        beginStrokeCopy(!started);
    if (!paint && started)
        StrokeMovable = movableVertices(*this, strokes);
    if (!finished || strokes.size() >= 3) {
        const BrushPhase phase = started ? BrushPhase::First : (finished ? BrushPhase::Finishing : BrushPhase::Running);
        applyBrush(strokes, int(s0.Points.size()) - 1, phase, stamp);
        keepStrokeToItsPart();
    }
    if (Track)
        Track->collect();
    if (!paint) {
        // The step's own marks keep what the stroke tracks.
        NormalsCurrent = false;
        ElementVBO::markForUpload(positionBuffer());
        ElementVBO::markForUpload(normalBuffer());
        AutoNormals = true;
    }
    if (!finished)
        return;

    if (!paint && StrokeMemory) {
        // The command keeps the mesh through the caller's handle; without
        // one it could outlive the mesh, so nothing is recorded.
        if (History::instance().Enabled && self.get() == this) {
            auto* command = new CommandSculptMeshPositions(self);
            writeBackStrokeCopy(&command->Entries);
            if (Track && Track->start.known)
                teachTheUndo(*Track, *command);
            History::instance().push(command);
        } else {
            writeBackStrokeCopy(nullptr);
        }
    }
    Sculpting = false;
    StampStroke = false;
    StrokePositions = nullptr;
    StrokeMemory.reset();
    StrokeMovable.clear();
    if (Track && !paint)
        Track->ended = true;
}

void Mesh::beginStrokeCopy(bool restart)
{
    const std::size_t n = verts.size();
    vec3* copy = strokeCopy();
    if (restart && Track && copy && Track->chunks.pointCount() == int(n)) {
        // Only what the stroke moved differs from the records.
        const int size = PointChunks::kChunk;
        for (std::size_t c = 0; c < Track->touched.size(); ++c)
            if (Track->touched[c]) {
                const std::size_t end = std::min(n, (c + 1) * std::size_t(size));
                for (std::size_t i = c * std::size_t(size); i < end; ++i)
                    copy[i] = verts[i].position;
                Track->chunks.moved(copy, int(c));
            }
        StrokePositions = copy;
        Sculpting = true;
        SculptFrame = 0;
        return;
    }
    // The pad when the mesh fits it, heap memory of its own otherwise.
    if (!StrokeMemory || StrokeMemory->size() < n * sizeof(vec3))
        StrokeMemory = std::make_unique<ScratchLease<ScratchPad3>>(n * sizeof(vec3));
    copy = strokeCopy();
    for (std::size_t i = 0; i < n; ++i)
        copy[i] = verts[i].position;
    StrokePositions = copy;
    Sculpting = true;
    SculptFrame = 0;
    // A restart without a track has nothing to begin one from: the buffers
    // show an earlier frame of the stroke.
    if (restart)
        Track.reset();
    else
        beginTrack();
}

void Mesh::keepStrokeToItsPart()
{
    vec3* copy = strokeCopy();
    if (StrokeMovable.empty() || !copy)
        return;
    const int n = int(std::min({verts.size(), StrokeMovable.size(), StrokeMemory->size() / sizeof(vec3)}));
    // With a track only the chunks the step marked can have moved.
    PointChunks* chunks = Track && Track->chunks.pointCount() == n ? &Track->chunks : nullptr;
    const int size = chunks ? PointChunks::kChunk : std::max(n, 1);
    for (int c = 0; c * size < n; ++c) {
        if (chunks && !chunks->Moved[std::size_t(c)])
            continue;
        bool putBack = false;
        for (int i = c * size; i < std::min(n, (c + 1) * size); ++i)
            if (!StrokeMovable[std::size_t(i)]) {
                copy[i] = verts[i].position;
                putBack = true;
            }
        if (chunks && putBack)
            chunks->moved(copy, c);
    }
}

void Mesh::writeBackStrokeCopy(std::deque<PositionEntry>* entries)
{
    const vec3* copy = strokeCopy();
    const std::size_t n = std::min(verts.size(), StrokeMemory->size() / sizeof(vec3));
    // A tracked stroke differs from the records only where it moved.
    const std::size_t size = PointChunks::kChunk;
    const bool tracked = Track && Track->chunks.pointCount() == int(n);
    for (std::size_t c = 0; c * size < n; ++c) {
        if (tracked && !Track->touched[c])
            continue;
        for (std::size_t i = c * size; i < std::min(n, (c + 1) * size); ++i) {
            vec3& p = verts[i].position;
            // Bits, not values: a NaN differs from everything, and a moved -0
            // is still recorded.
            // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison): the bits are what is compared
            if (std::memcmp(&p, &copy[i], sizeof(vec3)) == 0)
                continue;
            if (entries)
                entries->push_back({int32_t(i), p});
            p = copy[i];
        }
    }
}

void Mesh::applyBrush(const StrokeList& strokes, int pointIndex, BrushPhase phase, const StampImage* stamp)
{
    vec3* points = strokeCopy();
    if (strokes.empty() || !strokes.front() || strokes.front()->Points.empty() || !points)
        return;
    const Sculptor& s0 = *strokes.front();
    const SculptMode mode = s0.Mode;
    const int a = pointIndex;
    const int cur = std::min(std::max(a, 0), int(s0.Points.size()) - 1);
    const int prev = a >= 1 ? a - 1 : 0;
    const float half = phase == BrushPhase::First ? 0.5f : 1.0f;
    const int n = int(std::min(verts.size(), StrokeMemory->size() / sizeof(vec3)));
    const Step step{strokes,
                    prev,
                    cur,
                    n,
                    points,
                    brushProperties(brushIdOf(mode)).Strength * half,
                    currentBrush(),
                    Track ? &Track->chunks : nullptr};

    if (isStampMode(mode))
        StampStroke = true;
    switch (mode) {
    case SculptMode::smChisel:
    case SculptMode::smCarve:
    case SculptMode::smCrease:
    case SculptMode::smRidge:
        return directionalStep(step, mode);
    case SculptMode::smAddStampCenter:
    case SculptMode::smSubStampCenter:
    case SculptMode::smAddStampEnds:
    case SculptMode::smSubStampEnds:
        return stampStep(step, mode, stamp);
    case SculptMode::smAdd:
    case SculptMode::smSub:
    case SculptMode::smClay:
    case SculptMode::smScrape:
    case SculptMode::smFlatten:
        return addSubStep(step, mode);
    case SculptMode::smDeform:
    case SculptMode::smDeformVolume:
        return deformStep(step, mode);
    case SculptMode::smSmooth:
    case SculptMode::smGrow:
    case SculptMode::smPinch:
        return pullStep(*this, step, mode);
    case SculptMode::smTwist:
        return twistStep(step);
    default:
        return;
    }
}

void Mesh::smoothBrush(int n, const std::vector<vec3>& centres, float amount, float radius, PointChunks* chunks)
{
    vec3* P = strokeCopy();
    if (n <= 0 || !P || !(radius > 0.0f))
        return;
    if (chunks && chunks->pointCount() != n)
        chunks = nullptr;
    const int size = chunks ? PointChunks::kChunk : n;
    const int chunkCount = (n + size - 1) / size;
    ScratchLease<ScratchPad2> lease(std::size_t(n) * sizeof(float) + std::size_t(chunkCount));
    float* W = lease.as<float>();
    // Per chunk: some centre may reach it (its weights are cleared and summed).
    uint8_t* reached = reinterpret_cast<uint8_t*>(W + n);
    const float r2 = radius * radius;
    for (int c = 0; c < chunkCount; ++c) {
        reached[c] = 0;
        for (const vec3& centre : centres)
            if (!chunks || chunks->mayReach(c, centre, r2))
                reached[c] = 1;
        if (reached[c])
            std::fill(W + c * size, W + std::min(n, (c + 1) * size), 0.0f);
    }
    for (const vec3& centre : centres)
        for (int c = 0; c < chunkCount; ++c) {
            if (!reached[c] || (chunks && !chunks->mayReach(c, centre, r2)))
                continue;
            for (int j = c * size; j < std::min(n, (c + 1) * size); ++j) {
                const float q = (P[j] - centre).lengthSquared();
                if (q < r2) {
                    const float w = 1.0f - q / r2;
                    W[j] += w * w * amount / radius;
                }
            }
        }
    // In index order on the copy itself: a vertex sees the new positions of
    // the neighbours that came before it. The boxes follow chunk by chunk,
    // once a chunk is done (a later chunk reads positions, not boxes).
    for (int c = 0; c < chunkCount; ++c) {
        if (!reached[c])
            continue;
        bool moved = false;
        for (int j = c * size; j < std::min(n, (c + 1) * size); ++j)
            if (W[j] > 0.0f && verts[j].alive()) {
                const float t = std::min(W[j], 1.0f);
                P[j] += t * (ringAverageOfCopy(*this, j, P) - P[j]);
                moved = true;
            }
        if (chunks && moved)
            chunks->moved(P, c);
    }
}

void Mesh::followBox(const vec3& from, const vec3& to)
{
    if (!Track->boxKept)
        return;
    double box[6];
    for (int i = 0; i < 3; ++i) {
        box[i] = BoxMin[i];
        box[i + 3] = BoxMax[i];
    }
    // A point on a face of the box may have been the one that held it there.
    for (int i = 0; i < 3; ++i)
        if (double(from[i]) == box[i] || double(from[i]) == box[i + 3]) {
            Track->boxKept = false;
            return;
        }
    extendBox(box, dvec3(to));
    for (int i = 0; i < 3; ++i) {
        BoxMin[i] = box[i];
        BoxMax[i] = box[i + 3];
    }
}

void Mesh::swapPositions(std::deque<PositionEntry>& entries, const std::shared_ptr<MeshSwapMemo>& shared)
{
    std::vector<int>* moved = swapRegion(shared);
    MeshSwapMemo* memo = shared.get();
    const bool own = moved && memo && Track->memo.get() == memo;
    // Refreshed whole, or joined to other swaps: neither state is known.
    if (memo && !own)
        memo->here = memo->there = MeshSwapMemo::Side();
    // A state the memo knows brings its box; a known region needs no list.
    const bool follow = moved && !(own && Track->stateKnown);
    const bool list = moved && !(own && memo->regionKnown);
    const auto inRange = [&](const PositionEntry& e) { return e.index >= 0 && std::size_t(e.index) < verts.size(); };
    if (follow || list) {
        for (PositionEntry& e : entries)
            if (inRange(e)) {
                if (follow)
                    followBox(verts[e.index].position, e.position);
                std::swap(verts[e.index].position, e.position);
                if (list)
                    moved->push_back(e.index);
            }
    } else {
        // A stroke records each vertex once: blocks of entries on the cores.
        // The last refresh read these records on every core, and taking
        // their lines back costs one core far more than the swap itself.
        forBlocks(entries.size(), [&](std::size_t begin, std::size_t end) {
            // Walked rather than indexed: each index into the list divides.
            const auto last = entries.begin() + std::ptrdiff_t(end);
            for (auto e = entries.begin() + std::ptrdiff_t(begin); e != last; ++e)
                if (inRange(*e))
                    std::swap(verts[std::size_t(e->index)].position, e->position);
        });
    }
    NormalsCurrent = false;
    if (moved) {
        // The marks keep the region the next compile refreshes.
        ElementVBO::markForUpload(positionBuffer());
        ElementVBO::markForUpload(normalBuffer());
    } else {
        markForUpload(positionBuffer());
        markForUpload(normalBuffer());
    }
    AutoNormals = true;
}

} // namespace tam
