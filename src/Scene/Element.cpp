/*
 * Gives elements their default behaviour and manages placement, change stamps and GL buffer
 * ownership. Most base operations return a neutral answer that subclasses override. Change
 * tracking runs through touch, which copies the shared CLOCK into Stamp, and refresh, which
 * compares stamps along the elements that this one depends on. A draw is bracketed by renderBegin
 * and renderEnd, with renderEnd due only after renderBegin returned true. The VBO classes add a
 * set of buffers whose number depends on the class and which is replaced as a whole.
 */
#include "Scene/Element.h"

#include "Scene/PositionFetch.h"
#include "Scene/VertexBuffer.h"

#include <QOpenGLFunctions_3_3_Core>

#include <algorithm>
#include <cfloat>

namespace tam {

std::atomic<int> Element::COUNT{0};
std::atomic<int> Element::NEXT_ID{0};
std::atomic<int64_t> Element::CLOCK{1};

Element::Element() : Id(NEXT_ID++)
{
    ++COUNT;
    for (int i = 0; i < 3; ++i) {
        // The box starts inside out, so the first point measured against it replaces both ends.
        BoxMin[i] = double(FLT_MAX);
        BoxMax[i] = -double(FLT_MAX);
    }
}

// The copy gets an id of its own but keeps the stamp, so refresh treats it as being as old as its
// source.
Element::Element(const Element& other)
    : Id(NEXT_ID++), Stamp(other.Stamp), Invalid(other.Invalid), Transparent(other.Transparent), Offset(other.Offset),
      Scale(other.Scale), Enabled(other.Enabled)
{
    ++COUNT;
    std::copy(other.BoxMin, other.BoxMin + 3, BoxMin);
    std::copy(other.BoxMax, other.BoxMax + 3, BoxMax);
    Atoms.atoms = other.Atoms.atoms;
    Atoms.enabled = other.Atoms.enabled;
}

Element::~Element()
{
    --COUNT;
    Atoms.disable();
    Atoms.atoms.clear();
}

float Element::inverseScale() const
{
    return Scale != 0.0f ? 1.0f / Scale : 1.0f;
}

vec3 Element::toElement(const vec3& p) const
{
    return p * Scale + Offset;
}

vec3 Element::fromElement(const vec3& p) const
{
    // Undoes toElement: with Scale 2 and Offset 1, 3 goes to 7 and (7 - 1) * 0.5 gives 3 again.
    // With Scale 0 toElement sends every point to Offset, and this only subtracts Offset.
    return (p - Offset) * inverseScale();
}

float Element::toElementLength(float x) const
{
    return x * Scale;
}

float Element::fromElementLength(float x) const
{
    return x * inverseScale();
}

mat34 Element::fromElementMatrix(float k) const
{
    // The matrix form of fromElement with the result enlarged by k: p maps to (p - Offset) * k /
    // Scale.
    const float d = k * inverseScale();
    mat34 m;
    m.setAxis(0, dvec3(d, 0, 0));
    m.setAxis(1, dvec3(0, d, 0));
    m.setAxis(2, dvec3(0, 0, d));
    m.setOrigin(dvec3(double(-Offset.x * d), double(-Offset.y * d), double(-Offset.z * d)));
    return m;
}

mat34 Element::toElementMatrix() const
{
    mat34 m;
    m.setAxis(0, dvec3(Scale, 0, 0));
    m.setAxis(1, dvec3(0, Scale, 0));
    m.setAxis(2, dvec3(0, 0, Scale));
    m.setOrigin(dvec3(Offset));
    return m;
}

mat34 Element::frameAt(vec3&, int, int)
{
    const float s = inverseScale();
    mat34 m;
    m.setAxis(0, dvec3(s, 0, 0));
    m.setAxis(1, dvec3(0, s, 0));
    m.setAxis(2, dvec3(0, 0, s));
    m.setOrigin(dvec3());
    return m;
}

Shared<Element> Element::curve()
{
    return Shared<Element>();
}

void Element::rebuild(BoundsMode)
{
    touch();
}

void Element::copyPlacement(const Element& other)
{
    Offset = other.Offset;
    Scale = other.Scale;
}

Element* Element::clone()
{
    // No copy is made here: the caller gets this same element, so changes through the result show
    // in the original.
    return this;
}

std::deque<vec3> Element::positions(const mat34&) const
{
    return {};
}

Element* Element::variant(Element*, Element*, int)
{
    return this;
}

Element* Element::variantOfKind3(Element* a, Element* b)
{
    // Both kind-specific calls go through variant, so a subclass that overrides variant alone
    // changes them too.
    return variant(a, b, 3);
}

Element* Element::variantAt(int)
{
    return nullptr;
}

Element* Element::variantOfKind1(Element* a, Element* b)
{
    return variant(a, b, 1);
}

std::deque<ElementInstance> Element::instances(bool)
{
    return {ElementInstance{this, mat34::identity()}};
}

void Element::collectElements(std::vector<Element*>& out)
{
    // The element itself comes first. animate and refresh skip index 0 for that reason; an
    // override that put itself elsewhere would make them call themselves without end.
    out.push_back(this);
}

int64_t Element::touch()
{
    Stamp = CLOCK;
    return Stamp;
}

bool Element::animate(double time)
{
    std::vector<Element*> sources;
    collectElements(sources);
    bool changed = false;
    for (std::size_t i = 1; i < sources.size(); ++i)
        changed |= sources[i]->animate(time);
    return changed;
}

int Element::refresh()
{
    const int64_t clock = CLOCK;
    // Already stamped at this clock value, so the sources need no visit; this also spares repeated
    // walks when several elements share a source.
    if (Stamp == clock)
        return int(clock);
    std::vector<Element*> sources;
    collectElements(sources);
    // Starting at 1 makes a never touched element, with Stamp 0, take the clock even without
    // sources. Otherwise a newer source decides: with own stamp 4, source stamp 7 and clock 9, 4 <
    // 7 sets the stamp to 9, which in turn reaches elements depending on this one.
    int64_t newest = 1;
    for (std::size_t i = 1; i < sources.size(); ++i)
        newest = std::max<int64_t>(newest, sources[i]->refresh());
    if (Stamp < newest)
        touch();
    return int(Stamp);
}

bool Element::renderBegin(const TRenderState& state)
{
    // Nothing has been queued at this point, so a failure here needs no cleanup.
    if (!bindBuffers(state))
        return false;
    bindTextures(state);
    if (Atoms.enable())
        return true;
    // Nothing is drawn and renderEnd will not run: no array stays enabled,
    // and the textures are not queued again on top of these next time.
    unbindBuffers(state);
    Atoms.atoms.clear();
    return false;
}

void Element::renderEnd(const TRenderState& state)
{
    unbindBuffers(state);
    Atoms.disable();
}

// --- ElementVBO ---

ElementVBO::ElementVBO(AttributeLayout attributeKind) : AttributeKind(attributeKind)
{
    makeBuffers(ElementVBO::bufferCount());
}

// Copying the handles makes both elements use the same vertex buffers, including their Dirty
// flags, until one of them calls resetBuffers.
ElementVBO::ElementVBO(const ElementVBO& other)
    : Element(other), Sculpting(other.Sculpting), SculptPasses(other.SculptPasses), SculptFrame(other.SculptFrame),
      AttributeKind(other.AttributeKind), BoundAttributes(other.BoundAttributes), Buffers(other.Buffers),
      BuffersBound(other.BuffersBound), DrawCount(other.DrawCount)
{
}

ElementVBO::~ElementVBO() = default;

void ElementVBO::rebuild(BoundsMode)
{
    touch();
    resetBuffers();
}

void ElementVBO::copyPlacement(const Element& other)
{
    Element::copyPlacement(other);
    resetBuffers();
}

void ElementVBO::unbindBuffers(const TRenderState&)
{
    // Makes a second call harmless, and keeps arrays that this element did not enable from being
    // disabled.
    if (!BuffersBound)
        return;
    for (int i = BoundAttributes - 1; i >= 0; --i)
        gl->glDisableVertexAttribArray(GLuint(i));
    BuffersBound = false;
}

void ElementVBO::setAttributeKind(AttributeLayout kind)
{
    AttributeKind = kind;
    resetBuffers();
}

bool ElementVBO::buffersDirty() const
{
    return std::any_of(Buffers.begin(), Buffers.end(), [](const Shared<VertexBuffer>& b) { return b->Dirty; });
}

void ElementVBO::setBuffersDirty(bool d)
{
    for (auto& b : Buffers)
        b->Dirty = d;
}

void ElementVBO::markForUpload(VertexBuffer* buffer)
{
    buffer->Dirty = true;
}

void ElementVBO::resetBuffers()
{
    // The virtual count is right here because the object is complete: a mesh gets nine buffers, a
    // curve one.
    makeBuffers(bufferCount());
}

void ElementVBO::makeBuffers(int n)
{
    // Drops only this element's handles; a copy that shares the old buffers keeps them.
    Buffers.clear();
    for (int i = 0; i < n; ++i)
        Buffers.emplace_back(new VertexBuffer);
}

// --- MeshVBO and CurveVBO ---

// The constructors make the buffers once more: inside the base constructor
// the count was still the base class's.
MeshVBO::MeshVBO(AttributeLayout attributeKind) : ElementVBO(attributeKind)
{
    makeBuffers(MeshVBO::bufferCount());
}

// The base copy already brings the source's full set of buffers, so makeBuffers is not called
// again as in the other constructor.
MeshVBO::MeshVBO(const MeshVBO& other) : ElementVBO(other), TriangleCount(other.TriangleCount) { }

MeshVBO::~MeshVBO() = default;

CurveVBO::CurveVBO(AttributeLayout attributeKind) : ElementVBO(attributeKind)
{
    makeBuffers(CurveVBO::bufferCount());
}

CurveVBO::CurveVBO(const CurveVBO& other) : ElementVBO(other) { }

} // namespace tam
