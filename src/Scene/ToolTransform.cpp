/*
 * Changes a tool's placement, held in its Frame and Offset, and carries the change to the tools
 * linked with it through the Next ring. In composeTransforms(a, b) the transform a acts first. The
 * plain operations compose one matrix into the chosen tools. The constrained moves and turns
 * reduce the matrix to what a tool's own axes permit, derive a matching step for each eligible
 * link, and apply these one tool at a time through transform or transformFrame. The functions at
 * the end leave the tools alone and compose element, tool and ancestor matrices.
 */
#include "Scene/Tool.h"

#include "math/Rotation.h"

#include <cmath>

namespace tam {

namespace {

bool isZero(const vec3& v)
{
    // The comparison is exact because a zero vector stands for "no constraint"; even a tiny
    // non-zero vector counts as one.
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

// Cube root of |determinant| of the 3x3 part.
double uniformScale(const mat34& m)
{
    // The absolute value ignores mirroring, and the cube root evens out unequal axes: scales 1, 2
    // and 4 give determinant 8 and a result of 2.
    return std::cbrt(std::abs(determinant3x3(m)));
}

// The scale a linked move is divided by. A collapsed frame has no scale to
// divide by; it counts as 1 so that the linked copies still move by finite
// amounts.
float divisorScale(const mat34& m)
{
    // The test below runs on the narrowed value, so a double too small for a float also ends up as
    // 1.
    const float s = float(uniformScale(m));
    return s != 0.0f && std::isfinite(s) ? s : 1.0f;
}

// A transform whose inverse is needed must be invertible: a singular one
// would fill the tool's transforms with infinities for good.
bool invertible(const mat34& m)
{
    return invertibleDeterminant(determinant3x3(m));
}

dvec3 widen(const vec3& v)
{
    return dvec3(v);
}

// Rotation about the (normalised when not tiny) axis by angle, zero origin.
mat34 rotationAbout(const vec3& axis, double angle)
{
    const dvec3 n = normalized(dvec3(axis));
    return mat34(rotationAboutAxis(n, std::sin(angle), std::cos(angle)));
}

vec3 turned(const vec3& v, const mat34& m)
{
    return vec3(widen(v) * m.linear());
}

vec3 mappedAsPoint(const vec3& v, const mat34& m)
{
    return vec3(m.transformPoint(widen(v)));
}

void transformOne(Tool* t, const mat34& m, const mat34& inverse)
{
    // The inverse that ends Frame cancels the m that starts Offset, so Frame followed by Offset
    // gains just a leading m: m·F·m⁻¹·m·O = m·F·O.
    t->Frame = composeTransforms(composeTransforms(m, t->Frame), inverse);
    t->Offset = composeTransforms(m, t->Offset);
    // Ending each child's Offset with the inverse cancels the m that now leads the parent's
    // product, so the children keep their place.
    for (Tool* c : t->Children)
        c->Offset = composeTransforms(c->Offset, inverse);
}

// The single-tool step of the constrained operations: through transform or
// through transformFrame.
void applyTo(Tool* t, const mat34& m, bool throughFrame)
{
    // Both calls pass false for the links: the callers walk the ring themselves, since each link
    // may need a different step.
    if (throughFrame)
        t->transformFrame(m, false);
    else
        t->transform(m, false);
}

void translate(Tool* t, const vec3& d, bool throughFrame)
{
    applyTo(t, mat34::translation(widen(d)), throughFrame);
}

void moveConstrainedThrough(Tool* self, const mat34& m, bool allLinks, bool throughFrame,
                            const std::vector<Tool*>& others)
{
    // Only the translation of m is used; a rotation in it has no effect here.
    const vec3 t{float(m[9]), float(m[10]), float(m[11])};
    const vec3 c = self->TranslationConstraint;
    const float s = divisorScale(self->Frame);
    if (isZero(c)) {
        translate(self, t, throughFrame);
        if (!allLinks)
            return;
        // Links move in proportion to their scale: a move of 4 on a tool of scale 2 becomes 1 on a
        // link of scale 0.5. A free tool leads only links that are free too.
        const vec3 tl = t / s;
        for (Tool* k : others)
            if (k->isInScene() && isZero(k->TranslationConstraint))
                translate(k, tl * float(uniformScale(k->Frame)), throughFrame);
        return;
    }
    // With a unit axis, c * u is the projection of t on it: t = (3, 4, 0) and c = (1, 0, 0) move
    // the tool by (3, 0, 0).
    const float u = dot(t, c);
    translate(self, c * u, throughFrame);
    if (!allLinks)
        return;
    const float ul = u / s;
    // Each constrained link follows along its own axis, whatever its direction: u = 3, s = 2 and a
    // link scale of 4 give a factor of 6.
    for (Tool* k : others)
        if (k->isInScene() && !isZero(k->TranslationConstraint))
            translate(k, k->TranslationConstraint * (float(uniformScale(k->Frame)) * ul), throughFrame);
}

void rotateConstrainedThrough(Tool* self, mat34& out, const mat34& m, bool allLinks, bool throughFrame,
                              const std::vector<Tool*>& others)
{
    const vec3 r = self->RotationConstraint;
    if (isZero(r)) {
        std::vector<Tool*> turnedTools{self};
        if (allLinks)
            for (Tool* k : others)
                if (k->isInScene() && isZero(k->RotationConstraint))
                    turnedTools.push_back(k);
        for (Tool* k : turnedTools) {
            applyTo(k, m, throughFrame);
            if (throughFrame)
                k->TranslationConstraint = mappedAsPoint(k->TranslationConstraint, m);
        }
        // On this free path out is written only for frame turns; otherwise it keeps the caller's
        // value.
        if (throughFrame)
            out = m;
        return;
    }

    dvec3 axis(r);
    const double angle = rotationAngleAbout(m, axis);
    const mat34 turn = rotationAbout(r, angle);
    out = turn;
    applyTo(self, turn, throughFrame);
    // The translation axis turns with the tool, so that a later constrained move follows the new
    // orientation.
    self->TranslationConstraint = turned(self->TranslationConstraint, turn);
    if (!allLinks)
        return;

    const double k0 = self->RotationMultiplicity;
    for (Tool* k : others) {
        if (!k->isInScene() || isZero(k->RotationConstraint))
            continue;
        // Links turn in the ratio of the multiplicities: with 2 here and 3 on the link, a turn of
        // 30 degrees becomes 45.
        const double a = angle / k0 * double(k->RotationMultiplicity);
        // A multiplicity of 0 on the turned tool gives no ratio to follow.
        if (!std::isfinite(a))
            continue;
        const mat34 kturn = rotationAbout(k->RotationConstraint, a);
        applyTo(k, kturn, throughFrame);
        k->TranslationConstraint = turned(k->TranslationConstraint, kturn);
    }
}

} // namespace

void Tool::transform(const mat34& m, bool allLinks)
{
    if (!invertible(m))
        return;
    const mat34 inverse = inverseTransform(m);
    if (!allLinks) {
        transformOne(this, m, inverse);
        return;
    }
    // This tool is changed here only if it is in the scene itself; the single-tool branch above
    // makes no such test.
    for (Tool* t : linkedInScene(false))
        transformOne(t, m, inverse);
}

void Tool::transformFrame(const mat34& m, bool allLinks)
{
    // m goes after Frame, and the children's Offsets are not compensated as they are in transform.
    for (Tool* t : chosen(allLinks, false))
        t->Frame = composeTransforms(t->Frame, m);
}

void Tool::multiplyFrame(const mat34& m, bool allLinks)
{
    transformFrame(m, allLinks);
}

void Tool::transformOffset(const mat34& m, bool allLinks)
{
    for (Tool* t : chosen(allLinks, false))
        t->Offset = composeTransforms(m, t->Offset);
}

void Tool::movePivot(const mat34& m, bool allLinks)
{
    if (!invertible(m))
        return;
    const mat34 inverse = inverseTransform(m);
    for (Tool* t : chosen(allLinks, false)) {
        // The pivot between Frame and Offset shifts while their product stays the same: F·m⁻¹·m·O
        // = F·O.
        t->Frame = composeTransforms(t->Frame, inverse);
        t->Offset = composeTransforms(m, t->Offset);
    }
}

void Tool::moveConstrained(const mat34& m, bool allLinks)
{
    moveConstrainedThrough(this, m, allLinks, false, otherLinks());
}

void Tool::moveFrameConstrained(const mat34& m, bool allLinks)
{
    moveConstrainedThrough(this, m, allLinks, true, otherLinks());
}

void Tool::rotateConstrained(mat34& out, const mat34& m, bool allLinks)
{
    rotateConstrainedThrough(this, out, m, allLinks, false, otherLinks());
}

mat34 Tool::rotateFrameConstrained(mat34& out, const mat34& m, bool allLinks)
{
    rotateConstrainedThrough(this, out, m, allLinks, true, otherLinks());
    return out;
}

void Tool::transformConstrained(const mat34& m, const mat34& pre, const mat34& post, bool allLinks)
{
    const dvec3 t = m.origin();
    // Each tool measures m against its own axes; no scale or multiplicity ratio is applied between
    // links.
    for (Tool* k : chosen(allLinks, false)) {
        // A free rotation axis gives no direction to measure the angle
        // about; the frame then keeps its orientation.
        if (!isZero(k->RotationConstraint)) {
            dvec3 axis(k->RotationConstraint);
            const double angle = rotationAngleAbout(m, axis);
            k->Frame = rotateTransform(k->Frame, rotationAbout(k->RotationConstraint, angle).linear());
        }
        // A zero translation constraint means no move here, whereas moveConstrained treats it as
        // free. The origin is read after the turn above, so the shift adds to the turned frame.
        const dvec3 c(k->TranslationConstraint);
        k->Frame.setOrigin(k->Frame.origin() + c * dot(c, t));
        k->Offset = composeTransforms(composeTransforms(pre, k->Offset), post);
    }
}

mat34 Tool::elementWorldTransform() const
{
    // Ancestors are not included; accumulatedTransform adds them.
    if (!ElementRef)
        return matrix();
    return composeTransforms(ElementRef->fromElementMatrix(1.0f), matrix());
}

mat34 Tool::elementFrameAt(const Tool* tool, dvec3& point, int component, int extra)
{
    Element* element = tool->ElementRef.get();
    if (!element)
        return tool->matrix();
    const vec3 given(point);
    vec3 p = given;
    // The element works on a float copy of the point and may change it, which makes point both
    // input and output.
    const mat34 frame = element->frameAt(p, component, extra);
    // A point the element left alone keeps its double precision.
    if (p != given)
        point = dvec3(p);
    return composeTransforms(frame, tool->matrix());
}

mat34 Tool::accumulatedTransform(const Tool* tool, bool withElement)
{
    // Without the element the start is the identity, so the tool's own matrix is left out as well
    // and only its ancestors count.
    mat34 m = withElement ? tool->elementWorldTransform() : mat34();
    // The walk goes outwards, nearest parent first, and stops before the root, whose matrix is not
    // applied.
    for (const Tool* p = tool->Parent; p && !p->isRoot(); p = p->Parent)
        m = composeTransforms(m, p->matrix());
    return m;
}

} // namespace tam
