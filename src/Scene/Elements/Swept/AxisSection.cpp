// The swept surfaces: construction, links to their curves, change
// propagation, frames at axis points and the caps of closed tubes.
#include "Scene/Elements/Swept/AxisSection.h"

#include "util/Log.h"
#include "Scene/Elements/Curve/CurveShapes.h"
#include "Scene/Elements/Mesh/Mesh.h"
#include "Scene/Scene.h"

#include <QString>
#include <cmath>

namespace tam {

// --- AxisSection

AxisSection::AxisSection(const Shared<Curve>& axis, const Shared<Curve>& section, const mat34& sectionMatrix,
                         AttributeLayout attributeKind)
    : MeshVBO(attributeKind), Axis(axis), Section(section), SectionMatrix(sectionMatrix)
{
}

// A copy never shares the curve under edit.
AxisSection::AxisSection(const AxisSection& other)
    : MeshVBO(other), Axis(other.Axis), Section(other.Section), EditSection(other.EditSection),
      EditFrame(other.EditFrame), SectionToElement(other.SectionToElement), BlendFrame(other.BlendFrame),
      EditPoint(other.EditPoint), SectionScale(other.SectionScale), SectionMatrix(other.SectionMatrix)
{
    // EditCurve, EditCopy and the table indices are left out of the initialisers, so they start at
    // null and -1. Axis and Section are still the other surface's curves until a clone method
    // replaces them.
    Sculpting = false;
}

AxisSection::~AxisSection()
{
    // endEdit refuses while Sculpting is set, so the flag has to be cleared first for the edit to
    // be released.
    Sculpting = false;
    AxisSection::endEdit();
}

bool AxisSection::isEmpty() const
{
    return !Axis || !Section || Axis->isEmpty() || Section->isEmpty();
}

Shared<Element> AxisSection::curve()
{
    return EditSection ? Shared<Element>(Section) : Shared<Element>(Axis);
}

void AxisSection::rebuild(BoundsMode boundsMode)
{
    // The placement is taken over before touch, which is virtual: on a SolidTube it also brings
    // the cap up to date.
    adoptAxisPlacement(boundsMode);
    touch();
    resetBuffers();
}

void AxisSection::subdivide(bool smooth)
{
    if (Axis)
        Axis->subdivide(smooth);
    if (Section)
        Section->subdivide(smooth);
    // This comes after both curves have changed, because a SolidTube compares its cap with the
    // section's stamp inside touch.
    touch();
}

bool AxisSection::endEdit()
{
    // The view ends the edit of the object under the cursor at the end of
    // every frame; a stroke running through the edit keeps it until its own
    // last frame, which ends it.
    if (Sculpting)
        return false;
    // EditCurve may point into the curve EditCopy holds, so the two are cleared together; a
    // pointer left behind could outlive its curve.
    EditCopy = Shared<Curve>();
    EditCurve = nullptr;
    return true;
}

void AxisSection::collectElements(std::vector<Element*>& out)
{
    out.push_back(this);
    if (Axis)
        Axis->collectElements(out);
    if (Section)
        Section->collectElements(out);
}

bool AxisSection::resolveCurve(Shared<Curve>& handle, int& index, const std::vector<Shared<Element>>& elements,
                               const char* role)
{
    // A negative index means there is nothing to resolve, which counts as success and leaves the
    // handle as it is.
    if (index < 0)
        return true;
    const std::size_t i = std::size_t(index);
    // The range test must come first, as the later tests read the table entry. The last one keeps
    // a surface from becoming its own curve.
    const bool ok = i < elements.size() && elements[i] && elements[i]->isCurve() && elements[i].get() != this;
    if (!ok) {
        Invalid = true;
        logLine(QStringLiteral("A swept surface names no curve as its %1 (element %2).")
                    .arg(QLatin1String(role))
                    .arg(index),
                LogLevel::Error);
        index = -1;
        return false;
    }
    // The index is used up here, so resolving the links a second time finds -1 and does nothing.
    index = -1;
    handle = Shared<Curve>::staticCast(elements[i]);
    handle->resolveLinks(elements);
    return true;
}

void AxisSection::resolveLinks(const std::vector<Shared<Element>>& elements)
{
    // The section is tried only when the axis succeeded, so one damaged surface logs at most one
    // missing curve.
    if (resolveCurve(Axis, AxisIndex, elements, "axis"))
        resolveCurve(Section, SectionIndex, elements, "section");
}

int64_t AxisSection::touch()
{
    setBuffersDirty(true);
    // The stamp comes from the clock shared by the elements, which is what lets updateCap compare
    // a cap with a section.
    Stamp = Element::CLOCK;
    return Stamp;
}

void AxisSection::setAxis(const Shared<Curve>& axis)
{
    Axis = axis;
    if (Axis)
        Axis->touch();
    touch();
}

void AxisSection::setSection(const Shared<Curve>& section)
{
    Section = section;
    // The curve is stamped before the surface, so that a cap check run by the virtual touch below
    // already sees the new section as changed.
    if (Section)
        Section->touch();
    touch();
}

Curve* AxisSection::beginEdit()
{
    // Without an axis this gives null, and isEditing then stays false.
    EditCurve = Axis ? Axis->baseCurve() : nullptr;
    return EditCurve;
}

void AxisSection::adoptAxisPlacement(BoundsMode mode)
{
    if (!Axis)
        return;
    // The bounds are updated before Offset and Scale are read from the axis. Without an axis the
    // surface keeps the placement it has.
    Axis->updateBounds(mode);
    Offset = Axis->Offset;
    Scale = Axis->Scale;
}

vec3 AxisSection::sectionPoint(int i) const
{
    // Section must be set and i must be one of its points; neither is checked here. The transform
    // runs in double and is narrowed to float at the end.
    return vec3(SectionMatrix.transformPoint(dvec3(Section->fromElement(Section->point(i)))));
}

// --- Tube

Tube::Tube(const Shared<Curve>& axis, const Shared<Curve>& section, const mat34& sectionMatrix, NoSetup)
    : AxisSection(axis, section, sectionMatrix, AttributeLayout::None)
{
}

Tube::Tube(const Shared<Curve>& axis, const Shared<Curve>& section, const mat34& sectionMatrix)
    : Tube(axis, section, sectionMatrix, NoSetup())
{
    // Setup stands here and not in the NoSetup constructor, because a SolidTube passes through
    // that one before its own OwnsCap and Cap exist and runs its own setup afterwards.
    Tube::adoptAxisPlacement(BoundsMode::BoxOnly);
    Tube::touch();
    resetBuffers();
}

Tube::Tube() : AxisSection(Shared<Curve>(), Shared<Curve>(), mat34(), AttributeLayout::None) { }

Element* Tube::clone()
{
    auto* t = new Tube(*this);
    // The copy constructor shares the curves, so both are replaced by clones; otherwise editing
    // the copy would change the original.
    t->setAxis(Shared<Curve>(Axis ? static_cast<Curve*>(Axis->clone()) : nullptr));
    t->setSection(Shared<Curve>(Section ? static_cast<Curve*>(Section->clone()) : nullptr));
    t->copyPlacement(*this);
    return t;
}

mat34 Tube::axisFrame(int i, bool& collapsed) const
{
    collapsed = false;
    return mat34(Axis->pointFrame(i, false), dvec3(Axis->point(i)));
}

// --- SolidTube

SolidTube::SolidTube(const Shared<Curve>& axis, const Shared<Curve>& section, const mat34& sectionMatrix,
                     const Shared<Mesh>& cap)
    : Tube(axis, section, sectionMatrix, NoSetup()), OwnsCap(!cap), Cap(cap)
{
    SolidTube::adoptAxisPlacement(BoundsMode::BoxOnly);
    SolidTube::touch();
    resetBuffers();
}

SolidTube::SolidTube() = default;

// The cap goes before the curves the base releases.
SolidTube::~SolidTube()
{
    // During a stroke this call is refused; the base destructor then clears Sculpting and ends the
    // edit.
    endEdit();
    Cap = Shared<Mesh>();
}

Element* SolidTube::clone()
{
    auto* t = new SolidTube(*this);
    t->setAxis(Shared<Curve>(Axis ? static_cast<Curve*>(Axis->clone()) : nullptr));
    t->setSection(Shared<Curve>(Section ? static_cast<Curve*>(Section->clone()) : nullptr));
    // An own cap is dropped, and the touch inside setCap builds a new one from the cloned section.
    // A cap that was handed in cannot be made from the section, so it is cloned.
    if (OwnsCap)
        t->setCap(Shared<Mesh>());
    else
        t->setCap(Shared<Mesh>(Cap ? static_cast<Mesh*>(Cap->clone()) : nullptr));
    t->updateCap(false);
    t->copyPlacement(*this);
    return t;
}

void SolidTube::rebuild(BoundsMode boundsMode)
{
    AxisSection::rebuild(boundsMode);
    updateCap(false);
}

void SolidTube::resolveLinks(const std::vector<Shared<Element>>& elements)
{
    AxisSection::resolveLinks(elements);
    // Forcing skips the stamp comparison, so the cap is filled from the section just linked even
    // if its stamp looks current.
    if (!Invalid)
        updateCap(true);
}

int64_t SolidTube::touch()
{
    const int64_t s = AxisSection::touch();
    updateCap(false);
    return s;
}

void SolidTube::setSection(const Shared<Curve>& section)
{
    AxisSection::setSection(section);
    updateCap(false);
}

void SolidTube::setCap(const Shared<Mesh>& cap)
{
    // OwnsCap is not changed here. While it is true, a null handle makes the touch below create a
    // fresh mesh, provided both curves are set.
    Cap = cap;
    if (Cap)
        Cap->touch();
    touch();
}

void SolidTube::updateCap(bool force)
{
    if (!Section || !Axis || !OwnsCap)
        return;
    const bool made = !Cap;
    if (made)
        Cap = Shared<Mesh>(new Mesh(AttributeLayout::None));
    // Equal stamps count as current: with the section at 8, a cap at 8 is kept and one at 7 is
    // refilled. A mesh just made is still empty, so its stamp is ignored.
    if (!force && !made && Cap->Stamp >= Section->Stamp)
        return;
    std::deque<Vector3<double>> outline;
    for (const vec3& p : Section->positions(mat34::identity()))
        outline.push_back(Vector3<double>(p));
    // A refused outline leaves the cap as it was, stamp included: the cap is
    // only current once it is built, so the next change of the section (a
    // section still empty while a file is read gets its points later in the
    // same frame) tries again.
    Cap->fillPolygon(outline, Refinement::None, TriangulationDomain::Enclosed);
}

std::deque<ElementInstance> SolidTube::instances(bool withSelf)
{
    std::deque<ElementInstance> out;
    if (withSelf)
        out.push_back({this, mat34()});
    if (!Cap || !Axis || Axis->Segments.empty())
        return out;
    Axis->refresh();
    Axis->updateSegmentFrames(false);
    Axis->updateDerived();
    const mat34 toTube = fromElementMatrix(1.0f);
    // The loop stops at the shorter of the two lists, so an end without a frame gets no cap.
    for (std::size_t k = 0; k < Axis->EndPoints.size() && k < Axis->EndFrames.size(); ++k) {
        mat34 t = SectionMatrix;
        if (Axis->HasSizes) {
            // End points are numbered from 1 and may carry a sign: both 5 and -5 read the size of
            // point 4.
            const double s = Axis->size(std::abs(Axis->EndPoints[k]) - 1);
            t = rotateTransform(t, Matrix3<double>(dvec3(s, 0, 0), dvec3(0, s, 0), dvec3(0, 0, s)));
        }
        // The order matters: section matrix, then the uniform size, then the frame of the end. The
        // step by toTube is added only when the tube itself is in the list.
        t = composeTransforms(t, Axis->EndFrames[k]);
        if (withSelf)
            t = composeTransforms(t, toTube);
        out.push_back({Cap.get(), t});
    }
    return out;
}

// --- Revoluton

Revoluton::Revoluton(const Shared<Curve>& axis, const Shared<Curve>& section, const mat34& sectionMatrix)
    : AxisSection(axis, section, sectionMatrix, AttributeLayout::None)
{
    Revoluton::adoptAxisPlacement(BoundsMode::BoxOnly);
    Revoluton::touch();
    resetBuffers();
}

Revoluton::Revoluton()
    : AxisSection(Shared<Curve>(), Shared<Curve>(),
                  mat34(Matrix3<double>(dvec3(2, 0, 0), dvec3(0, 2, 0), dvec3(0, 0, 2))), AttributeLayout::None)
{
}

Element* Revoluton::clone()
{
    auto* t = new Revoluton(*this);
    t->setAxis(Shared<Curve>(Axis ? static_cast<Curve*>(Axis->clone()) : nullptr));
    t->setSection(Shared<Curve>(Section ? static_cast<Curve*>(Section->clone()) : nullptr));
    t->copyPlacement(*this);
    return t;
}

mat34 Revoluton::axisFrame(int i, bool& collapsed) const
{
    const vec3 p = Axis->point(i);
    // x and y are tested separately, so (0.00009, 0.00009) counts as on the axis although its
    // distance is about 0.00013.
    collapsed = std::fabs(p.x) < OnAxis && std::fabs(p.y) < OnAxis;
    const double r = double(std::sqrt(p.x * p.x + p.y * p.y));
    // For p = (3, 4, 5) r is 5, and the three vectors are perpendicular with length 5 each: a
    // rotation scaled by the distance from the z axis. On the axis they all shrink to zero, hence
    // the collapsed flag.
    return mat34(Matrix3<double>(dvec3(p.x, -p.y, 0), dvec3(p.y, p.x, 0), dvec3(0, 0, r)), dvec3(0, 0, p.z));
}

void Revoluton::adoptAxisPlacement(BoundsMode mode)
{
    if (!Axis)
        return;
    Axis->updateBounds(mode);
    // The surface turns about the z axis, so only the height of the profile's offset is kept.
    Offset = vec3(0, 0, Axis->Offset.z);
    Scale = Axis->Scale;
}

// Files of the oldest versions held the profile with y and z exchanged. A
// curve shared by several surfaces is turned once.
void Revoluton::resolveLinks(const std::vector<Shared<Element>>& elements)
{
    AxisSection::resolveLinks(elements);
    if (Invalid || !Axis || Scene::FileVersion > 20161026)
        return;
    // insert reports false for a curve already in the set; exchanging y and z a second time would
    // undo the first.
    if (!Scene::ConvertedAxes.insert(Axis.get()).second)
        return;
    for (CurvePoint& p : Axis->Points)
        std::swap(p.Position.y, p.Position.z);
    std::swap(Axis->Offset.y, Axis->Offset.z);
    Axis->touch();
}

vec3 Revoluton::profileToSurface(const vec3& p, const vec3& e)
{
    const float r = std::sqrt(p.x * p.x + p.y * p.y);
    // With p = (3, 4, 5) and e = (2, 0, 0.5) r is 5 and the result is (6, -8, 7.5): e turns and
    // scales x and y, and its z lifts the point in proportion to r.
    return vec3(p.x * e.x + p.y * e.y, p.x * e.y - p.y * e.x, p.z + r * e.z);
}

vec3 Revoluton::surfaceToProfile(const vec3& p, const vec3& e)
{
    // The section point must lie off the z axis, or d is zero and the divisions below fail to give
    // a point.
    const float d = e.x * e.x + e.y * e.y;
    const float x = (p.x * e.x + p.y * e.y) / d, y = (p.x * e.y - p.y * e.x) / d;
    // The height needs the profile's own radius, so x and y are recovered first. For (6, -8, 7.5)
    // and e = (2, 0, 0.5) d is 4, x is 3, y is 4 and z is 7.5 - 5 * 0.5 = 5.
    return vec3(x, y, p.z - std::sqrt(x * x + y * y) * e.z);
}

} // namespace tam
