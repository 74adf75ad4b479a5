/*
 * Bends an item along an axis curve, as one stretched copy or as several in a row. Drawing passes
 * the curve's point frames to the shader as a texture, along with the copy count and the item's
 * matrices. Baking does the bend here instead, through SnakeBend::point: toMesh joins the copies
 * into one mesh and explode makes one object per copy. Both ways take their count from copyCount,
 * which also brings the point frames up to date, so it has to run before instancesMul or bendOf
 * reads them.
 */
#include "util/Assert.h"
#include "OpenGL/Shader.h"
#include "OpenGL/Texture.h"
#include "Scene/Elements/Mesh/Mesh.h"
#include "Scene/Elements/Mesh/MeshMerge.h"
#include "Scene/Items/ToolItem.h"
#include "Scene/SceneHistory.h"

#include <algorithm>
#include <cmath>

namespace tam {

namespace {

void toFloats(const mat34& m, float out[12])
{
    for (int i = 0; i < 12; ++i)
        out[i] = float(m[i]);
}

// Elements 0 to 8 are the three axes and 9 to 11 the origin, with the point multiplied from the
// left.
vec3 applyFloats(const float* m, const vec3& p)
{
    return vec3(p.x * m[0] + p.y * m[3] + p.z * m[6] + m[9], p.x * m[1] + p.y * m[4] + p.z * m[7] + m[10],
                p.x * m[2] + p.y * m[5] + p.z * m[8] + m[11]);
}

} // namespace

vec3 SnakeBend::point(int c, const vec3& p) const
{
    const vec3 q = applyFloats(Matrices[c & 1], p);
    if (!Frames || Frames->empty())
        return q;
    const int last = int(Frames->size()) - 1;
    const float t = (q.z + 0.5f + float(c)) * InstancesMul;
    const float t0 = std::floor(t);
    const int k0 = std::clamp(int(t0), 0, last);
    const int k1 = std::clamp(int(t0) + 1, 0, last);
    // Not clamped: beyond the ends the end frame is extrapolated.
    const float f = t - float(k0);
    // Depth is measured in frame intervals, so x and y are scaled by the same factor to keep the
    // item's proportions.
    const float x = q.x * InstancesMul, y = q.y * InstancesMul;
    const vec3 p0 = applyFloats((*Frames)[std::size_t(k0)].data(), vec3(x, y, f));
    // Both indices meet beyond the ends or when there is a single frame. Blending would then pull
    // the point back along the frame's z axis, as the second position is taken one interval
    // earlier.
    if (k0 == k1)
        return p0;
    const vec3 p1 = applyFloats((*Frames)[std::size_t(k1)].data(), vec3(x, y, f - 1.0f));
    return p0 + (p1 - p0) * f;
}

uint8_t Snake::repeatModeOf(CreationKind kind)
{
    return kind == CreationKind::tcSnakeDraw ? StretchedCopy : CopyPerInterval;
}

Snake::Snake(const Shared<tam::Element>& axis, Tool* item, const mat34& itemOffset, ArrayKind type, uint8_t repeatMode,
             const mat34* custom, const mat34& frame, const mat34& offset, const tam::Material& material)
    : ToolItemAxis(axis, item, itemOffset, frame, offset, material), ArrayType(type), RepeatMode(repeatMode)
{
    ArrayMatrix = (type == ArrayKind::Custom && custom) ? *custom : defaultArrayMatrix(type);
}

Snake::Snake() = default;

// The entry in the instance list shows the item's element, not the axis curve. The copies are made
// while drawing, so collectInstances adds no entry for each of them.
tam::Element* Snake::element() const
{
    return Item ? Item->element() : nullptr;
}

Tool* Snake::instantiate(bool inScene, const mat34& frame, const mat34& offset)
{
    auto* t = new Snake(ElementRef, nullptr, mat34(), ArrayType, RepeatMode, &ArrayMatrix, frame, offset, Material);
    // The constructor takes no count, so it is carried over here.
    t->RepeatCount = RepeatCount;
    copySettingsTo(inScene, t, true);
    return t;
}

void Snake::collectInstances(std::vector<Tool*>& tools, std::vector<mat34>& matrices, std::vector<int>& parents,
                             std::vector<int>& tags, bool recurse, mat34 m, int parent, int tag)
{
    if (!framedAxis())
        return;
    Tool::collectInstances(tools, matrices, parents, tags, recurse, m, parent, tag);
}

int Snake::copyCount()
{
    // Two of the modes overwrite the stored RepeatCount: with 5 frames CopyPerInterval stores 4,
    // and with one frame or none it stores 1. In the remaining mode the stored count stands, and
    // the clamp limits only the returned value.
    Curve* c = framedAxis();
    const int frames = c && c->updatePointFrames() ? int(c->PointFrames.size()) : 0;
    if (RepeatMode == StretchedCopy)
        RepeatCount = 1;
    else if (RepeatMode == CopyPerInterval)
        RepeatCount = std::max(frames - 1, 1);
    // A stored count is only trusted within bounds: zero would divide by
    // zero, a huge one would bake without end.
    return std::clamp(RepeatCount, 1, MaxRepeat);
}

float Snake::instancesMul(int count) const
{
    const Curve* c = axis();
    if (!c || c->PointFrames.empty() || count < 1)
        return 0.0f;
    // Frame intervals per copy: 9 frames and 2 copies give 8 / 2 = 4.
    return float(int(c->PointFrames.size()) - 1) / float(count);
}

void Snake::itemMatrices(float out[2][12]) const
{
    mat34 a;
    if (Item) {
        const tam::Element* e = Item->element();
        // Element coordinates go to the item's space first and then through the item's own matrix;
        // the odd copies' ArrayMatrix comes after both.
        a = composeTransforms(e ? e->fromElementMatrix(1.0f) : mat34(), Item->matrix());
    }
    toFloats(a, out[0]);
    toFloats(ArrayMatrix == mat34() ? a : composeTransforms(a, ArrayMatrix), out[1]);
}

// --- drawing ---

tam::Shader* Snake::renderShader(tam::Element* e, const TRenderState& s)
{
    if (Shader)
        return Shader.get();
    return e ? e->renderSnakeShader(adjustedState(s)) : nullptr;
}

bool Snake::renderBegin(tam::Element* e, const TRenderState& s)
{
    Curve* c = framedAxis();
    Texture2D* frames = nullptr;
    if (c && c->updatePointFrames() && c->updateFrameTexture() && c->FrameTexture) {
        frames = c->FrameTexture;
        auto& atoms = e->Atoms.atoms;
        // The texture stays in the element's atoms from one draw to the next, so it is added only
        // if it is not there yet.
        if (std::find(atoms.begin(), atoms.end(), frames) == atoms.end())
            e->Atoms.add(frames);
    }
    const bool r = e->renderBegin(s);
    const int bones = c ? int(c->Points.size()) - 1 : -1;
    const int count = copyCount();
    // BonesMax is -1 when there is no frame texture, and BonesMatrices is then left unset.
    Shader::setUniform1i("BonesMax", frames ? bones : -1);
    if (frames)
        Shader::setUniform1i("BonesMatrices", frames->enableUnit());
    Shader::setUniform1f("InstancesMul", float(bones) / float(count));
    return r;
}

void Snake::render(tam::Element* e, const TRenderState& s, const mat34& local, const mat34& world, int id,
                   int drawNumber, int item, int)
{
    if (!e || !Item)
        return;
    const TRenderState state = adjustedState(s);
    if (!renderBegin(e, state))
        return;
    const bool hasMatrix = ArrayMatrix != mat34();
    // t1 places the part within the item and t2 takes the axis curve's space to the world. The
    // bend lies between the two, so they are passed apart and not multiplied together.
    const mat34 t1 = composeTransforms(local, Item->matrix());
    const mat34 t2 = composeTransforms(axisMatrix(), world);
    const float time = float((double(Delay) + Time) * double(Speed));
    const Curve* c = axis();
    e->renderItems(state, t2, t1, hasMatrix, hasMatrix ? ArrayMatrix : mat34(), id, drawNumber, item, c ? c->Id : -1,
                   &Material, time, copyCount());
    e->renderEnd(state);
}

bool Snake::prepare(tam::Element* e)
{
    if (Curve* c = framedAxis())
        c->updateFrameTexture();
    return e ? e->prepare() : true;
}

// --- conversion and bake ---

Mesh* Snake::bentMesh()
{
    Curve* c = framedAxis();
    tam::Element* e = element();
    if (!c || !e || !e->hasMesh() || !c->updatePointFrames())
        return nullptr;
    Mesh* source = e->toMesh();
    if (!source)
        return nullptr;
    // toMesh may return the element itself or a new mesh; only a new one is deleted at the end.
    const bool temporary = source != dynamic_cast<Mesh*>(e);
    const int count = copyCount();
    const SnakeBend bend = bendOf(*c, count);
    // The bend takes item element coordinates: the item mesh's own
    // placement is in the item matrices.
    auto* result = new Mesh(source->AttributeKind);
    // Bent points lie in the curve's element space, so the result takes over the curve's offset
    // and scale while each piece is reset to none.
    result->Offset = c->Offset;
    result->Scale = c->Scale;
    for (int copy = 0; copy < count; ++copy) {
        Mesh piece(*source);
        piece.Offset = vec3(0, 0, 0);
        piece.Scale = 1.0f;
        for (auto& v : piece.verts)
            v.position = bend.point(copy, v.position);
        appendMesh(*result, piece, mat34());
    }
    if (temporary)
        delete source;
    return result;
}

Tool* Snake::toMesh(bool groups, bool withChildren, Mesh*& out)
{
    if (withChildren && !Children.empty())
        return Tool::toMesh(groups, withChildren, out);
    // When nothing can be bent, out is null and the returned tool has an empty element.
    out = bentMesh();
    Tool* t = new Tool(out ? Shared<tam::Element>(out) : Shared<tam::Element>(), Frame, Offset, Material);
    // The bake is a plain tool: it takes only the settings a plain tool has.
    Tool::copySettingsTo(isInScene(), t, false); // NOLINT(bugprone-parent-virtual-call)
    Copy = nullptr;
    return t;
}

SnakeBend Snake::bendOf(Curve& axisCurve, int count) const
{
    SnakeBend bend;
    // Only a pointer is kept, so the curve must outlive the bend and its frames must not be
    // rebuilt while it is in use.
    bend.Frames = &axisCurve.PointFrames;
    bend.InstancesMul = instancesMul(count);
    itemMatrices(bend.Matrices);
    return bend;
}

// Returns a new element for the caller to own. Without a mesh, e must be a Curve, since the cast
// is not checked; explode makes sure of that beforehand.
Element* Snake::bentCopy(tam::Element* e, Mesh* mesh, const SnakeBend& bend, int copy) const
{
    if (mesh) {
        auto* piece = new Mesh(*mesh);
        piece->Offset = vec3(0, 0, 0);
        piece->Scale = 1.0f;
        for (auto& v : piece->verts)
            v.position = bend.point(copy, v.position);
        piece->rebuild(BoundsMode::Centroid);
        return piece;
    }
    // A plain curve of the item's points as drawn: a resampled item would
    // resample its unbent source again on the rebuild below.
    auto* curve = new Curve(*static_cast<Curve*>(e));
    curve->Offset = vec3(0, 0, 0);
    curve->Scale = 1.0f;
    for (CurvePoint& p : curve->Points)
        p.Position = bend.point(copy, p.Position);
    curve->rebuild(BoundsMode::Centroid);
    return curve;
}

std::deque<Tool*> Snake::explode()
{
    Curve* c = framedAxis();
    tam::Element* e = element();
    // Unlike toMesh, this also accepts an item that is a curve.
    if (!c || !e || !c->updatePointFrames() || !(e->hasMesh() || e->isCurve()))
        return {};
    Mesh* mesh = e->hasMesh() ? e->toMesh() : nullptr;
    if (e->hasMesh() && !mesh)
        return {};
    const bool temporary = mesh && mesh != dynamic_cast<Mesh*>(e);
    const int count = copyCount();
    const SnakeBend bend = bendOf(*c, count);
    Tool* group = makeBakeGroup();
    const mat34 toModel = axisMatrix();
    for (int copy = 0; copy < count; ++copy) {
        Element* bent = bentCopy(e, mesh, bend, copy);
        // The bent points lie in the axis's element space; the rebuild gave
        // the copy a placement of its own.
        const mat34 offset = composeTransforms(bent->toElementMatrix(), toModel);
        Tool* t = group->addChild(new Tool(Shared<tam::Element>(bent), mat34(), offset, Material));
        if (t != group->Children.front())
            t->link(group->Children.front());
    }
    if (temporary)
        delete mesh;
    // Moved only after the loop, which takes the group's front child for the first copy when
    // linking the others.
    moveChildrenTo(group);
    TAM_ASSERT(group->isGroup());
    return {group};
}

} // namespace tam
