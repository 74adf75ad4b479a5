// Editing a swept surface through its curves: the frame at a picked point,
// the transform the curve under edit is drawn with, and sculpt strokes on
// the surface passed to that curve.
#include "input/InteractionTypes.h"
#include "input/Sculptor.h"
#include "Scene/Elements/Mesh/MeshCommands.h"
#include "Scene/Elements/Swept/AxisSection.h"
#include "Scene/SceneHistory.h"

#include <cmath>
#include <cstring>
#include <deque>

namespace tam {

namespace {

mat34 lerp(const mat34& a, const mat34& b, double t)
{
    mat34 m;
    for (int k = 0; k < 12; ++k)
        m[k] = a[k] + (b[k] - a[k]) * t;
    return m;
}

// The sign of point . (a x (b x a)): which side of the line through a the
// point lies, b's side counting as positive.
bool onSide(const dvec3& point, const dvec3& b, const dvec3& a)
{
    return dot(point, cross(a, cross(b, a))) >= 0.0;
}

bool quadContains(const dvec3& p, const dvec3& corner, const dvec3& midA, const dvec3& centre, const dvec3& midB)
{
    const dvec3 q = p - centre, c = corner - centre, a = midA - centre, b = midB - centre;
    return (onSide(q, c, a) || onSide(q, b, a)) && (onSide(q, c, b) || onSide(q, a, b));
}

// (u, v) of p in the quad c[0..3] = P00, P10, P11, P01 by ten bisections.
void quadParameters(const dvec3& p, dvec3 c[4], double& u, double& v)
{
    double uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int step = 0; step < 10; ++step) {
        const dvec3 centre = (c[0] + c[1] + c[2] + c[3]) * 0.25;
        for (int k = 0; k < 4; ++k) {
            const int next = (k + 1) % 4, prev = (k + 3) % 4;
            const dvec3 midA = (c[k] + c[next]) * 0.5, midB = (c[prev] + c[k]) * 0.5;
            if (!quadContains(p, c[k], midA, centre, midB))
                continue;
            // The sub-quad keeps the corner's place in the cyclic order.
            dvec3 q[4];
            double w[4][2];
            const double cu = (uv[0][0] + uv[1][0] + uv[2][0] + uv[3][0]) * 0.25;
            const double cv = (uv[0][1] + uv[1][1] + uv[2][1] + uv[3][1]) * 0.25;
            q[k] = c[k];
            q[next] = midA;
            q[(k + 2) % 4] = centre;
            q[prev] = midB;
            for (int d = 0; d < 2; ++d) {
                w[k][d] = uv[k][d];
                w[next][d] = (uv[k][d] + uv[next][d]) * 0.5;
                w[prev][d] = (uv[prev][d] + uv[k][d]) * 0.5;
            }
            w[(k + 2) % 4][0] = cu;
            w[(k + 2) % 4][1] = cv;
            std::memcpy(uv, w, sizeof uv);
            for (int j = 0; j < 4; ++j)
                c[j] = q[j];
            break;
        }
    }
    u = (uv[0][0] + uv[1][0] + uv[2][0] + uv[3][0]) * 0.25;
    v = (uv[0][1] + uv[1][1] + uv[2][1] + uv[3][1]) * 0.25;
}

// A brush point carried into a section curve's element space: its position
// by the matrix, its normal by the matrix's 3x3 part, its radius by scale.
BrushPoint toSection(const BrushPoint& b, const mat34& toElement, float scale)
{
    const Matrix3<double> linear = toElement.linear();
    BrushPoint r = b;
    r.position = vec3(toElement.transformPoint(dvec3(b.position)));
    const dvec3 n(b.normal);
    r.normal = vec3(n.x * linear.row(0) + n.y * linear.row(1) + n.z * linear.row(2));
    r.radius = b.radius * scale;
    return r;
}

} // namespace

mat34 AxisSection::frameAt(vec3& point, int axisSegment, int sectionSegment)
{
    if (Sculpting || !Axis || !Section || axisSegment < 0 || sectionSegment < 0 ||
        std::size_t(axisSegment) >= Axis->Segments.size() || std::size_t(sectionSegment) >= Section->Segments.size())
        return EditFrame;
    if (usesAxisFrames())
        Axis->updateSegmentFrames(false);
    const CurveSegment &sa = Axis->Segments[std::size_t(axisSegment)],
                       &ss = Section->Segments[std::size_t(sectionSegment)];
    bool collapsed = false;
    const mat34 F0 = axisFrame(sa.P0, collapsed), F1 = axisFrame(sa.P1, collapsed);
    const dvec3 S0(sectionPoint(ss.P0)), S1(sectionPoint(ss.P1));
    dvec3 c[4] = {F0.transformPoint(S0), F1.transformPoint(S0), F1.transformPoint(S1), F0.transformPoint(S1)};
    double u = 0.5, v = 0.5;
    quadParameters(dvec3(point), c, u, v);
    BlendFrame = lerp(F0, F1, u);

    if (EditSection) {
        EditCurve = Section->baseCurve();
        EditFrame = composeTransforms(composeTransforms(SectionMatrix, BlendFrame), fromElementMatrix(1.0f));
        return EditFrame;
    }
    EditFrame = fromElementMatrix(1.0f);
    if (usesAxisFrames())
        point = vec3(F0.origin() + (F1.origin() - F0.origin()) * u);
    else
        EditPoint = vec3(S0 + (S1 - S0) * v);
    beginEdit();
    return EditFrame;
}

mat34 AxisSection::editTransform(const mat34& parent, bool local)
{
    if (!EditCurve)
        return parent;
    mat34 inner;
    if (EditSection && local)
        inner = EditCurve->fromElementMatrix(1.0f);
    else if (!EditSection && !local)
        inner = inverseTransform(EditCurve->fromElementMatrix(1.0f));
    return composeTransforms(composeTransforms(inner, EditFrame), parent);
}

// Tubes: strokes go to the axis as they are, or to the section carried into
// its element space.
void AxisSection::sculpt(const StrokeList& strokes, const Shared<Element>&, const StampImage* stamp)
{
    if (strokes.empty() || !strokes.front())
        return;
    const bool finished = strokes.front()->isFinished();
    if (EditSection && Section) {
        if (!Sculpting) {
            SectionToElement = Section->toElementMatrix();
            SectionScale = Section->Scale;
        }
        // The strokes stay in world space for their other readers and for
        // frames that bring no new point: the section reads copies carried
        // into its element space, every point by the matrix of the stroke's
        // start.
        std::deque<Sculptor> carried;
        StrokeList sectionStrokes;
        for (Sculptor* s : strokes) {
            if (!s) {
                sectionStrokes.push_back(nullptr);
                continue;
            }
            carried.push_back(*s);
            for (BrushPoint& b : carried.back().Points)
                b = toSection(b, SectionToElement, SectionScale);
            sectionStrokes.push_back(&carried.back());
        }
        Section->sculpt(sectionStrokes, Section, stamp);
    } else if (Axis) {
        Axis->sculpt(strokes, Axis, stamp);
    }
    if (finished)
        EditCurve = nullptr;
    Sculpting = !finished && EditCurve != nullptr;
}

// --- Revoluton: the profile is edited as it lies on the surface through the
// picked section point, and mapped back after every frame.

Curve* Revoluton::beginEdit()
{
    // On the z axis (within the tolerance that collapses a ring onto it) the
    // mapping back divides by almost nothing. A refused edit leaves nothing
    // of an earlier one behind.
    if (!Axis || (std::fabs(EditPoint.x) < OnAxis && std::fabs(EditPoint.y) < OnAxis)) {
        EditCopy = Shared<Curve>();
        EditCurve = nullptr;
        return nullptr;
    }
    if (!EditCopy) {
        EditCopy = Shared<Curve>(new Curve());
        EditCopy->Offset = Offset;
        EditCopy->Scale = Scale;
    }
    EditCurve = EditCopy.get();
    EditCopy->copyFrom(*Axis->baseCurve(), true);
    for (CurvePoint& p : EditCopy->Points)
        p.Position = profileToSurface(p.Position, EditPoint);
    EditCopy->touch();
    return EditCurve;
}

Shared<Curve> Revoluton::baseHandle() const
{
    if (Axis && Axis->type() == ElementType::etUCURVE)
        return static_cast<UCurve*>(Axis.get())->Source;
    return Axis;
}

// Points the stroke left alone keep their exact profile position.
void Revoluton::mapCopyBack()
{
    Curve* base = Axis->baseCurve();
    base->copyFrom(*EditCopy, true);
    const std::size_t n = std::min(base->Points.size(), std::min(ProfileAtStart.size(), CopyAtStart.size()));
    for (std::size_t i = 0; i < base->Points.size(); ++i) {
        const vec3 q = EditCopy->point(int(i));
        // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison): the bits are what is compared
        if (i < n && std::memcmp(&q, &CopyAtStart[i], sizeof(vec3)) == 0)
            base->Points[i].Position = ProfileAtStart[i];
        else
            base->Points[i].Position = surfaceToProfile(q, EditPoint);
    }
    base->touch();
}

// The stroke on the copy recorded its own command; it becomes the profile's,
// holding the profile's positions from before the stroke. Anything else on
// the history is left alone.
void Revoluton::retargetStrokeCommand(SculptMode mode)
{
    History& h = History::instance();
    if (!h.Enabled || mode == SculptMode::smSmoothMaterial || mode == SculptMode::smPaintMaterial)
        return;
    auto* command = dynamic_cast<CommandSculptPositions<Curve>*>(h.last());
    const Shared<Curve> base = baseHandle();
    if (!command || !base || command->Element.get() != EditCopy.get())
        return;
    command->Element = Shared<Element>(base);
    command->Entries.clear();
    for (std::size_t i = 0; i < base->Points.size() && i < ProfileAtStart.size(); ++i) {
        const vec3& p = base->Points[i].Position;
        // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison): the bits are what is compared
        if (std::memcmp(&p, &ProfileAtStart[i], sizeof(vec3)) != 0)
            command->Entries.push_back({int32_t(i), ProfileAtStart[i]});
    }
}

void Revoluton::sculpt(const StrokeList& strokes, const Shared<Element>& self, const StampImage* stamp)
{
    if (EditSection || strokes.empty() || !strokes.front())
        return AxisSection::sculpt(strokes, self, stamp);
    const Sculptor& s0 = *strokes.front();
    const bool finished = s0.isFinished();
    if (EditCopy && Axis) {
        if (!Sculpting) {
            ProfileAtStart.clear();
            CopyAtStart.clear();
            for (const CurvePoint& p : Axis->baseCurve()->Points)
                ProfileAtStart.push_back(p.Position);
            for (const CurvePoint& p : EditCopy->Points)
                CopyAtStart.push_back(p.Position);
        }
        EditCopy->sculpt(strokes, EditCopy, stamp);
        mapCopyBack();
        if (finished) {
            retargetStrokeCommand(s0.Mode);
            EditCopy = Shared<Curve>();
            EditCurve = nullptr;
        }
        touch();
    }
    if (finished)
        EditCurve = nullptr;
    Sculpting = !finished && EditCurve != nullptr;
}

} // namespace tam
