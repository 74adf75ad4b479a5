// Strokes on a clay: the per-frame step, the brush step that turns the
// newest samples of every stroke copy into one GPU pass, and the undo entry
// of a stroke.
#include "util/Assert.h"
#include "input/BrushProperties.h"
#include "Deformers/BrushFrames.h"
#include "input/Sculptor.h"
#include "OpenGL/FBO.h"
#include "input/InteractionTypes.h"
#include "OpenGL/Rendering.h"
#include "OpenGL/Shader.h"
#include "Scene/Elements/Mesh/Clay.h"
#include "Scene/Elements/Mesh/ClayGL.h"
#include "Scene/SceneHistory.h"
#include "memory/ScratchLease.h"

#include <QOpenGLFunctions_3_3_Core>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tam {

namespace {

// Drives a stroke from pointer samples to an undo entry. Each frame sculpt calls applyBrush, which
// has gatherInputs turn the samples into per-copy vectors, runs the pass for the mode and adds the
// result into the positions. Snapshot, Current and Alternate carry the state between frames: the
// first is filled at the start, and a stamp writes Alternate until the finishing step swaps it in.
// Only then are normals computed and the command built, since both read Current. Undo and redo
// come back through exchangePositions.
bool isPaintMode(SculptMode mode)
{
    return mode == SculptMode::smPaintMaterial || mode == SculptMode::smGradientMaterial;
}

// Where a brush step reads the samples of a stroke copy: the first, the
// previous and the current one, clamped to the copy's own samples.
struct Samples {
    const BrushPoint* first = nullptr;
    const BrushPoint* prev = nullptr;
    const BrushPoint* cur = nullptr;
};

// Only the upper end is clamped, so the indices must not be negative. A copy with 3 samples asked
// for 4 and 5 gives its sample 2 twice, hence a zero drag. The pointers lead into Points and last
// only while it is not resized.
Samples samplesOf(const Sculptor* s, int prev, int cur)
{
    if (!s || s->Points.empty())
        return {};
    const int last = int(s->Points.size()) - 1;
    const BrushPoint* p = s->Points.data();
    return {p, p + std::min(prev, last), p + std::min(cur, last)};
}

// The inputs of one brush step, one entry per stroke copy.
struct BrushInputs {
    std::vector<vec3> centres, directions, normals;
    std::vector<BrushFrame> frames;
    uint32_t mirrorBits = 0;
    // The defaults are neutral: cosA = 1 with sinA = 0 is no rotation, and k = 1 leaves the
    // strength alone.
    float r = 1.0f, k = 1.0f, cosA = 1.0f, sinA = 0.0f, length = 0.0f;
};

// Twist: the angle the pointer swept about the stroke's axis around the
// first sample since the previous sample, reduced near the centre.
void twistAngle(const Samples& p, const vec3& A, float r, BrushInputs& in)
{
    vec3 u = p.prev->position - p.first->position, w = p.cur->position - p.first->position;
    // Removing the part along A leaves the offset in the plane of rotation; this needs A to be of
    // unit length.
    u = u - dot(u, A) * A;
    w = w - dot(w, A) * A;
    // A point on the axis has no angle, so the step keeps the neutral rotation.
    if (u == vec3() || w == vec3())
        return;
    const float wl = w.length();
    const vec3 uw = w / wl, uu = normalized(u);
    // atan2 of sine and cosine gives a signed angle. With A = z, r = 2, previous offset (1, 0, 0)
    // and current offset (0, 1, 0), it is a quarter turn, and the factor 1 / 2 reduces that to an
    // eighth.
    const float angle = std::atan2(dot(cross(uu, uw), A), dot(uu, uw)) * std::min(1.0f, wl / r);
    in.cosA = std::cos(angle);
    in.sinA = std::sin(angle);
}

// Reads the samples of every copy for the mode; false when the step does
// nothing (too few samples, no drag yet, a mode without a pass).
bool gatherInputs(const StrokeList& strokes, SculptMode mode, int prev, int cur, BrushInputs& in)
{
    for (std::size_t i = 0; i < strokes.size(); ++i) {
        const Samples p = samplesOf(strokes[i], prev, cur);
        if (!p.first)
            continue;
        const bool first = i == 0;
        const vec3 drag = p.cur->position - p.prev->position;
        if (strokes[i]->Sign < 0 && i < 32)
            in.mirrorBits |= 1u << i;
        if (isCarvingMode(mode)) {
            // prev is 0 for both the first and the second sample, so carving starts with the
            // third.
            if (prev == 0)
                return false;
            in.centres.push_back(p.prev->position);
            in.normals.push_back(p.prev->normal);
            in.directions.push_back(drag);
            in.r = p.prev->radius;
        } else if (isStampMode(mode)) {
            const bool centred = isCentredStamp(mode);
            const vec3 span = p.cur->position - p.first->position;
            // With no span the stamp has neither size nor direction.
            if (first && span == vec3())
                return false;
            // For a drag from x = 0 to x = 4, a centred stamp gets centre 0 and direction 4, the
            // other kind centre 2 and direction 2, so it lies between the two ends.
            in.centres.push_back(centred ? p.first->position : (p.cur->position + p.first->position) * 0.5f);
            in.normals.push_back(p.first->normal);
            in.directions.push_back(centred ? span : span * 0.5f);
        } else if (isPushingMode(mode)) {
            in.centres.push_back(p.prev->position);
            in.normals.push_back(p.prev->normal);
            in.directions.push_back(drag);
            if (first)
                in.r = p.prev->radius;
        } else if (mode == SculptMode::smDeformVolume) {
            in.centres.push_back(p.prev->position);
            in.frames.push_back(frameFromNormal(drag, false));
            if (first) {
                in.r = p.first->radius;
                in.length = drag.length();
            }
        } else if (mode == SculptMode::smSmooth || mode == SculptMode::smGrow || mode == SculptMode::smPinch) {
            in.centres.push_back(p.prev->position);
            if (first) {
                in.r = p.prev->radius;
                // The effect follows the distance dragged in units of the radius, so a resting
                // pointer does nothing. Weight 1, drag 0.2 and radius 0.8 give 0.25; smoothing
                // takes four times that, capped at 0.5.
                const float moved = p.prev->weight * drag.length() / in.r;
                in.k = mode == SculptMode::smSmooth ? std::min(0.5f, 4.0f * moved) : moved;
            }
        } else if (mode == SculptMode::smTwist) {
            in.centres.push_back(p.first->position);
            // The angle comes from the first copy alone; a copy with negative Sign turns the other
            // way because its axis is reversed.
            in.normals.push_back(p.first->normal * float(strokes[i]->Sign));
            in.r = p.first->radius;
            if (first)
                twistAngle(p, strokes[i]->Axis, p.first->radius, in);
        } else if (mode == SculptMode::smFlatten) {
            // Centre and normal stay those of the stroke's first sample, while the radius follows
            // the pointer.
            in.centres.push_back(p.first->position);
            in.normals.push_back(p.first->normal);
            in.r = p.prev->radius;
        } else {
            return false;
        }
    }
    if (in.centres.empty())
        return false;
    // A brush without extent moves nothing (and would divide by zero).
    const bool stamp = isStampMode(mode);
    // Stamps are exempt because they take their size from the span and leave r at its default. A
    // NaN radius fails the comparison too.
    return stamp || (in.r > 0.0f && std::isfinite(in.r) && std::isfinite(in.k));
}

} // namespace

void Clay::applyBrush(const StrokeList& strokes, int last, bool finishing)
{
    if (strokes.empty() || !strokes.front() || strokes.front()->Points.empty())
        return;
    const SculptMode mode = strokes.front()->Mode;
    const int count = int(strokes.front()->Points.size());
    const int a = std::max(last, 0);
    // With 6 samples and last = 5 this gives cur = 5 and prev = 4; with a single sample both are 0
    // and the drag is zero.
    const int cur = std::min(a, count - 1), prev = std::max(a - 1, 0);
    BrushInputs in;
    if (!gatherInputs(strokes, mode, prev, cur, in))
        return;
    if (isStampMode(mode) && !Rendering::instance().Alpha)
        return;

    // Set before the pass because applyDeformations chooses its target by it, and bindTextures the
    // texture to show.
    StampStroke = isStampMode(mode);
    // A strength of 0.8 works as 0.4 during the stroke and 0.8 in the finishing step.
    const float N = brushProperties(brushIdOf(mode)).Strength * (finishing ? 1.0f : 0.5f);
    const BrushProperties& brush = currentBrush();
    const float falloff = brush.Falloff, elevation = brush.Elevation;
    const auto& C = in.centres;
    switch (mode) {
    case SculptMode::smChisel:
    case SculptMode::smCarve:
        addSubDir(C, in.directions, in.normals, in.r, falloff, N, elevation, mode == SculptMode::smChisel);
        break;
    case SculptMode::smCrease:
    case SculptMode::smRidge:
        crease(C, in.directions, in.normals, in.r, falloff, N, mode == SculptMode::smCrease);
        break;
    case SculptMode::smAddStampCenter:
    case SculptMode::smSubStampCenter:
    case SculptMode::smAddStampEnds:
    case SculptMode::smSubStampEnds:
        // Stamps take the brush strength instead of N: every step starts again from the unstamped
        // shape, so nothing builds up over the frames.
        addSubStamp(C, in.directions, in.normals, in.mirrorBits, brush.Strength,
                    mode == SculptMode::smAddStampCenter || mode == SculptMode::smAddStampEnds, isCentredStamp(mode));
        break;
    case SculptMode::smAdd:
    case SculptMode::smSub:
        addSub(C, in.normals, in.r, falloff, N, 1.0f, mode == SculptMode::smAdd);
        break;
    case SculptMode::smClay:
    case SculptMode::smScrape:
    case SculptMode::smFlatten:
        addSub(C, in.normals, in.r, falloff, N, elevation, mode == SculptMode::smClay);
        break;
    case SculptMode::smDeform:
        deform(C, in.directions, in.r, falloff);
        break;
    case SculptMode::smDeformVolume:
        deformVolume(C, in.frames, in.length, in.r);
        break;
    case SculptMode::smSmooth:
        smooth(C, N * in.k, in.r);
        break;
    case SculptMode::smGrow:
    case SculptMode::smPinch:
        pinch(C, mode == SculptMode::smGrow ? -N * in.k : N * in.k, in.r);
        break;
    case SculptMode::smTwist:
        twist(C, in.normals, in.cosA, in.sinA, in.r);
        break;
    default:
        // Leaving here skips applyDeformations, which would add in whatever an earlier pass left
        // in Deformations.
        return;
    }
    applyDeformations();
}

// Copies Current to Snapshot on the GPU. Only the read side is bound here, so fboV must already be
// the draw frame buffer, as sculpt makes it. Equal rectangles make the copy texel for texel.
void Clay::takeSnapshot()
{
    const int w = fboV->Width, h = fboV->Height;
    TAM_ASSERT(fboV->enableRead());
    gl->glDrawBuffer(GLenum(Positions[std::size_t(Snapshot)]->attachment));
    gl->glReadBuffer(GLenum(Positions[std::size_t(Current)]->attachment));
    gl->glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    FBO::bindDefault(FboBind::Read);
}

void Clay::sculpt(const StrokeList& strokes, const Shared<Element>& self, const StampImage*)
{
    if (strokes.empty() || !strokes.front() || !isCompiled())
        return;
    const Sculptor& first = *strokes.front();
    const bool started = first.isStarted(), finishing = first.isFinished(), painting = isPaintMode(first.Mode);
    const bool history = History::instance().Enabled;
    // Remembered because the brush and normal passes bind other frame buffers, which
    // DrawStateKeeper does not restore.
    const GLuint drawn = boundDrawFBO;
    {
        DrawStateKeeper keep;
        gl->glViewport(0, 0, fboV->Width, fboV->Height);
        switchOffTests();
        if (!painting)
            TAM_ASSERT(fboV->enableDraw());
        // This has to precede the first brush step, or the undo entry would miss what that step
        // moved.
        if (started && !painting && history)
            takeSnapshot();
        // A finishing step with one or two copies applies no brush; with three or more it applies
        // one at full strength.
        if (!painting && !(finishing && strokes.size() < 3))
            applyBrush(strokes, int(first.Points.size()) - 1, finishing);
        if (finishing) {
            // Swapping the indices makes the stamped shape current without copying. It must come
            // before the normals and the command, which both read Current.
            if (StampStroke)
                std::swap(Current, Alternate);
            if (!painting) {
                computeFaceNormals();
                computeCornerNormals();
                // The command keeps the clay through the caller's handle;
                // without one it could outlive the clay.
                if (history && self.get() == this)
                    History::instance().push(new CommandSculptClay(self));
            }
            StampStroke = false;
        }
        Shader::unbind();
    }
    if (!painting) {
        // A remembered 0 stands for the default frame buffer, whose real name under Qt need not be
        // 0.
        gl->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawn ? drawn : defaultFramebuffer());
        boundDrawFBO = drawn;
    }
}

// --- undo ---

std::unordered_map<int, vec3> Clay::changedVertices()
{
    std::unordered_map<int, vec3> out;
    if (!isCompiled())
        return out;
    // The texture can have more texels than there are vertices: 17 records make 4 x 5 = 20. The
    // buffers need room for all of them, while the loop below stops at the last vertex.
    const std::size_t bytes = std::size_t(vertexTexels()) * sizeof(vec3);
    // Two different pads, since both buffers are in use at once.
    ScratchLease<ScratchPad0> before(bytes);
    ScratchLease<ScratchPad3> now(bytes);
    readPositions(Snapshot, before.data());
    readPositions(Current, now.data());
    const vec3* a = before.as<vec3>();
    const vec3* b = now.as<vec3>();
    for (std::size_t i = 0; i < verts.size(); ++i)
        // Exact comparison: a NaN differs from everything.
        if (!(a[i].x == b[i].x && a[i].y == b[i].y && a[i].z == b[i].z))
            out.emplace(int(i), a[i]);
    return out;
}

// Swapping lets one map serve both directions: if it holds 1.0 for a vertex now at 1.5, afterwards
// the clay has 1.0 and the map 1.5, and the next call reverses that. Indices outside the vertex
// range are skipped.
void Clay::exchangePositions(std::unordered_map<int, vec3>& positions)
{
    const int n = int(verts.size());
    if (!isCompiled()) {
        // Released since (the records are the shape again).
        for (auto& entry : positions)
            if (entry.first >= 0 && entry.first < n)
                std::swap(verts[std::size_t(entry.first)].position, entry.second);
        return;
    }
    // GL calls need a current context, which undo outside a draw cannot count on.
    MainContextScope context;
    const GLuint drawn = boundDrawFBO;
    {
        DrawStateKeeper keep;
        ScratchLease<ScratchPad3> lease(std::size_t(vertexTexels()) * sizeof(vec3));
        readPositions(Current, lease.data());
        vec3* p = lease.as<vec3>();
        for (auto& entry : positions)
            if (entry.first >= 0 && entry.first < n)
                std::swap(p[entry.first], entry.second);
        Texture2D* t = Positions[std::size_t(Current)];
        TAM_ASSERT(t->enable());
        gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        // The whole texture is sent back, so the untouched vertices must be in the buffer too;
        // that is why it was read in full first.
        gl->glTexImage2D(GL_TEXTURE_2D, 0, GLint(t->internalFormat), t->width(), t->height(), 0, t->format, t->type,
                         lease.data());
        t->disable();
        // The normals follow the upload because they are computed from Current.
        computeFaceNormals();
        computeCornerNormals();
    }
    gl->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawn ? drawn : defaultFramebuffer());
    boundDrawFBO = drawn;
}

// Build this after the stroke's last change and before the next snapshot, because changedVertices
// compares the two textures as they are at that moment. For an element that is not a Clay the map
// stays empty and exchange does nothing.
CommandSculptClay::CommandSculptClay(const Shared<::tam::Element>& clay) : Element(clay)
{
    Type = ctGeneral;
    Mergeable = false;
    if (auto* c = dynamic_cast<Clay*>(Element.get()))
        Positions = c->changedVertices();
}

void CommandSculptClay::exchange()
{
    if (auto* c = dynamic_cast<Clay*>(Element.get()))
        c->exchangePositions(Positions);
}

} // namespace tam
