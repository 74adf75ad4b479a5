// Sculpt strokes on a curve: the brush kernels run on the sculpt copy of the
// point positions while a stroke lasts, and the stroke ends in one undoable
// write-back.
#include "input/BrushProperties.h"
#include "util/Log.h"
#include "Deformers/Deformers.h"
#include "input/InteractionTypes.h"
#include "input/Sculptor.h"
#include "Scene/Elements/Curve/Curve.h"
#include "Scene/Elements/Mesh/MeshCommands.h"
#include "Scene/SceneHistory.h"

#include <QString>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace tam {

using CommandSculptCurvePositions = CommandSculptPositions<Curve>;

namespace {

// For these modes sculpt takes no copy and commits nothing.
bool isPaintMode(SculptMode mode)
{
    return mode == SculptMode::smPaintMaterial || mode == SculptMode::smGradientMaterial;
}

// The brush points one step reads from a stroke.
struct Samples {
    // These point into the stroke's own list, so they hold only as long as that list is not
    // changed.
    const BrushPoint* first = nullptr;
    const BrushPoint* prev = nullptr;
    const BrushPoint* cur = nullptr;
};

Samples samplesOf(const Sculptor& s, int index)
{
    if (s.Points.empty())
        return {};
    // The index is clamped to the list. With 6 points, index 5 gives the current point 5 and the
    // previous 4; below index 2 the previous point is the first one.
    const int last = int(s.Points.size()) - 1;
    const int k = std::min(std::max(index, 0), last);
    const int p = index >= 2 ? k - 1 : 0;
    return {&s.Points[0], &s.Points[std::size_t(p)], &s.Points[std::size_t(k)]};
}

// The angle the pointer swept about the stroke's axis around its first
// point, reduced near that point.
float twistAngle(const Samples& p, const vec3& K, float radius)
{
    // Both offsets are projected onto the plane across K, which must have unit length for that,
    // and atan2 then gives a signed angle. A quarter turn at a quarter of the radius has a reach
    // of 0.25 and yields 22.5 degrees.
    const vec3 a = p.prev->position - p.first->position, b = p.cur->position - p.first->position;
    const vec3 aPerp = a - dot(K, a) * K, bPerp = b - dot(K, b) * K;
    // With either point on the axis there is no direction to measure from, and normalizing would
    // fail.
    if (aPerp == vec3() || bPerp == vec3() || !(radius > 0.0f))
        return 0.0f;
    const vec3 ua = normalized(aPerp), ub = normalized(bPerp);
    const float reach = std::min(1.0f, std::max(0.0f, bPerp.length() / radius));
    return std::atan2(dot(K, cross(ua, ub)), dot(ua, ub)) * reach;
}

// The kernel inputs of every stroke and the values taken from the first.
struct Inputs {
    // One entry per stroke, in the same order in each list that the mode fills; collect leaves the
    // lists that a mode does not need empty.
    std::vector<vec3> centres, directions, normals;
    std::vector<BrushFrame> frames;
    std::vector<bool> mirrored;
    float radius = 0, amount = 0, drag = 0, angle = 0;
    bool skip = false;
};

// Called once per stroke of a step. Only the reference stroke, the first, sets the radius and
// amounts, so mirrored strokes act with the same size and force.
void collect(Inputs& in, const Sculptor& s, const Samples& p, SculptMode mode, bool reference)
{
    if (!p.first || !p.prev || !p.cur)
        return; // a stroke without points adds no kernel input
    const vec3 step = p.cur->position - p.prev->position;
    const vec3 span = p.cur->position - p.first->position;
    in.mirrored.push_back(s.Sign < 0);
    // Chisel to Ridge, like every brush without a case of its own, work from
    // the previous sample towards the current one (the last branch).
    if (mode == SculptMode::smAddStampCenter || mode == SculptMode::smSubStampCenter) {
        in.centres.push_back(p.first->position);
        in.directions.push_back(span);
        in.normals.push_back(p.first->normal);
    } else if (mode == SculptMode::smAddStampEnds || mode == SculptMode::smSubStampEnds) {
        // The stamp spans from the first point to the current one: its centre is halfway and its
        // direction is half the span. Points at 0 and 4 give a centre of 2 and a reach of 2.
        in.centres.push_back((p.first->position + p.cur->position) * 0.5f);
        in.directions.push_back(span * 0.5f);
        in.normals.push_back(p.first->normal);
    } else if (mode == SculptMode::smDeformVolume) {
        in.centres.push_back(p.prev->position);
        in.frames.push_back(frameFromNormal(step, false));
    } else if (mode == SculptMode::smTwist) {
        in.centres.push_back(p.first->position);
        // A mirrored stroke turns the axis around, so that the shared angle twists its side in the
        // opposite sense.
        in.normals.push_back(p.first->normal * float(s.Sign < 0 ? -1 : 1));
    } else if (mode == SculptMode::smFlatten) {
        // The plane is that of the first point for the whole stroke, however far the pointer
        // travels.
        in.centres.push_back(p.first->position);
        in.normals.push_back(p.first->normal);
    } else {
        in.centres.push_back(p.prev->position);
        in.directions.push_back(step);
        in.normals.push_back(p.prev->normal);
    }
    if (!reference)
        return;
    // The two volume modes keep the radius from the start of the stroke; the others follow the
    // radius of the previous point.
    const float r =
        (mode == SculptMode::smDeformVolume || mode == SculptMode::smTwist) ? p.first->radius : p.prev->radius;
    in.radius = r;
    in.drag = step.length();
    // The amount grows with the distance travelled relative to the radius, so a resting pointer
    // does nothing. With weight 1 and radius 1, a step of 0.1 gives 0.4 and a step of 0.2 is
    // capped at 0.5.
    if (mode == SculptMode::smSmooth && r > 0.0f)
        in.amount = std::min(0.5f, 4.0f * p.prev->weight * step.length() / r);
    else if ((mode == SculptMode::smGrow || mode == SculptMode::smPinch) && r > 0.0f)
        in.amount = step.length() * p.prev->weight / r;
    else if (mode == SculptMode::smTwist)
        in.angle = twistAngle(p, s.Axis, r);
}

} // namespace

// Runs one step of the stroke. The first stroke decides the mode, collect gathers the inputs of
// all strokes, and one kernel then changes the sculpt copy, which must have been taken before;
// without it the call does nothing.
void Curve::applyBrush(const StrokeList& strokes, int index, BrushPhase phase, const StampImage* stamp)
{
    if (strokes.empty() || !strokes.front() || strokes.front()->Points.empty() || !UsesSculptCopy)
        return;
    const SculptMode mode = strokes.front()->Mode;
    Inputs in;
    for (std::size_t i = 0; i < strokes.size(); ++i)
        if (strokes[i] && !strokes[i]->Points.empty())
            collect(in, *strokes[i], samplesOf(*strokes[i], index), mode, i == 0);
    // A stamp is placed anew at each step and must not pile up on the previous one. The flag makes
    // sculpt refill the copy from the untouched positions before the next step.
    if (isStampMode(mode))
        RestampPending = true;

    // The first step of a stroke works at half strength.
    const float M = brushProperties(brushIdOf(mode)).Strength * (phase == BrushPhase::First ? 0.5f : 1.0f);
    const BrushProperties& brush = currentBrush();
    const int n = int(Points.size());
    vec3* P = curveSculptCopy();
    const float r = in.radius, v = M * in.amount;
    switch (mode) {
    case SculptMode::smChisel:
    case SculptMode::smCarve:
        // The directional kernels wait for the third point of the stroke; a single point has a
        // zero step and thus no direction.
        if (index >= 2)
            deformerAddSubDir(n, P, in.centres, in.directions, in.normals, r, brush.Falloff, M, brush.Elevation,
                              mode == SculptMode::smChisel);
        return;
    case SculptMode::smCrease:
    case SculptMode::smRidge:
        if (index >= 2)
            deformerCrease(n, P, in.centres, in.directions, in.normals, r, brush.Falloff, M,
                           mode == SculptMode::smCrease);
        return;
    case SculptMode::smAddStampCenter:
    case SculptMode::smSubStampCenter:
    case SculptMode::smAddStampEnds:
    case SculptMode::smSubStampEnds: {
        // Until the pointer has left the first point the span is zero, and the stamp could be
        // neither oriented nor scaled.
        if (!stamp || in.directions.empty() || in.directions[0] == vec3())
            return;
        const bool add = mode == SculptMode::smAddStampCenter || mode == SculptMode::smAddStampEnds;
        const bool centred = isCentredStamp(mode);
        // Stamps take the brush strength itself and not M, so the halving of the first step does
        // not apply to them.
        deformerAddSubStamp(n, P, in.centres, in.directions, in.normals, in.mirrored, *stamp, brush.Strength, add,
                            centred);
        return;
    }
    case SculptMode::smAdd:
    case SculptMode::smSub:
        deformerAddSub(n, P, in.centres, in.normals, r, brush.Falloff, M, 1.0f, mode == SculptMode::smAdd);
        return;
    case SculptMode::smClay:
        deformerAddSub(n, P, in.centres, in.normals, r, brush.Falloff, M, brush.Elevation, true);
        return;
    // Both modes share this kernel and differ in their inputs: Scrape uses the plane at the
    // previous point, Flatten the one at the first.
    case SculptMode::smScrape:
    case SculptMode::smFlatten:
        deformerAddSub(n, P, in.centres, in.normals, r, brush.Falloff, M, brush.Elevation, false);
        return;
    case SculptMode::smDeform:
        deformerDeform(n, P, in.centres, in.directions, r, brush.Falloff);
        return;
    case SculptMode::smDeformVolume:
        deformerDeformVolume(n, P, in.centres, in.frames, in.drag, r);
        return;
    case SculptMode::smSmooth:
        smoothBrush(n, in.centres, v, r);
        return;
    case SculptMode::smGrow:
    case SculptMode::smPinch:
        // Growing is pinching with the sign reversed.
        deformerPinch(n, P, in.centres, mode == SculptMode::smGrow ? -v : v, r);
        return;
    case SculptMode::smTwist:
        deformerTwist(n, P, in.centres, in.normals, r, std::cos(in.angle), std::sin(in.angle));
        return;
    default:
        return;
    }
}

// The copy lives on the last pad for the whole stroke; a curve that does
// not fit it, or a pad another stroke holds, is not sculpted.
bool Curve::takeSculptCopy()
{
    const std::size_t bytes = Points.size() * sizeof(vec3);
    // A restamp within the stroke keeps the lease it has and only refills the copy.
    if (!SculptLease)
        SculptLease = std::make_unique<ScratchLease<ScratchPad3>>(bytes);
    if (!SculptLease->onPad()) {
        SculptLease.reset();
        logLine(QStringLiteral("The curve cannot be sculpted: it has too many points (%1).").arg(Points.size()),
                LogLevel::Warning);
        return false;
    }
    vec3* copy = curveSculptCopy();
    // The curve's own positions stay unchanged until commitSculptCopy, so this also undoes what
    // the kernels did to an earlier copy.
    for (std::size_t i = 0; i < Points.size(); ++i)
        copy[i] = Points[i].Position;
    return true;
}

void Curve::commitSculptCopy(const Shared<Element>& self)
{
    const vec3* copy = curveSculptCopy();
    CommandSculptCurvePositions* command = nullptr;
    // The command keeps the curve through the caller's handle; without one
    // it could outlive the curve, so nothing is recorded.
    if (History::instance().Enabled && self.get() == this)
        command = new CommandSculptCurvePositions(self);
    for (std::size_t i = 0; i < Points.size(); ++i) {
        vec3& p = Points[i].Position;
        // Bits, not values: a NaN differs from everything.
        // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison): the bits are what is compared
        if (std::memcmp(&p, &copy[i], sizeof(vec3)) == 0)
            continue;
        // The old position has to be recorded before the next statement overwrites it;
        // swapPositions later exchanges it with the new one.
        if (command)
            command->Entries.push_back({int32_t(i), p});
        p = copy[i];
    }
    if (command)
        History::instance().push(command);
}

// Drives one step of a stroke: take or refill the copy, apply the brush, mark the positions for
// upload and, at the end, commit. It has to be called for the start and the finish of a stroke as
// well, since the copy is taken at one and released at the other.
void Curve::sculpt(const StrokeList& strokes, const Shared<Element>& self, const StampImage* stamp)
{
    if (strokes.empty() || !strokes.front())
        return;
    const Sculptor& s0 = *strokes.front();
    const bool started = s0.isStarted(), finished = s0.isFinished(), paint = isPaintMode(s0.Mode);

    // A stamp's final step does not refill the copy: the last placed stamp must still be there for
    // the commit.
    if (!paint && (started || (RestampPending && !finished))) {
        // Cleared first, so that a failed attempt leaves it false and the later steps of the same
        // stroke return at the check below.
        UsesSculptCopy = false;
        if (!takeSculptCopy()) {
            Sculpting = false;
            return;
        }
        UsesSculptCopy = true;
        // While the stroke runs the positions go up on every second frame.
        if (started) {
            Sculpting = true;
            SculptFrame = 0;
        }
    }
    if (!paint && !UsesSculptCopy)
        return; // the stroke could not take its copy
    // The finishing step runs the brush again only with three or more strokes; with fewer it just
    // commits what the earlier steps left in the copy.
    if (!finished || strokes.size() >= 3) {
        const BrushPhase phase = started ? BrushPhase::First : (finished ? BrushPhase::Finishing : BrushPhase::Running);
        applyBrush(strokes, int(s0.Points.size()) - 1, phase, stamp);
    }
    if (!paint)
        markForUpload(positionBuffer());
    if (finished && !paint) {
        // The commit reads the copy, so it must come before the lease is released.
        commitSculptCopy(self);
        UsesSculptCopy = false;
        Sculpting = false;
        SculptLease.reset();
        // Left set, the flag would carry this stroke's stamp state into the next one.
        RestampPending = false;
    }
    touch();
}

// Swapping leaves the replaced positions in the entries, so the same call serves undo and redo. An
// entry whose index no longer fits the curve is passed over.
void Curve::swapPositions(std::deque<PositionEntry>& entries)
{
    for (PositionEntry& e : entries)
        if (e.index >= 0 && std::size_t(e.index) < Points.size())
            std::swap(Points[std::size_t(e.index)].Position, e.position);
    touch();
}

void UCurve::sculpt(const StrokeList& strokes, const Shared<Element>& /*self*/, const StampImage* stamp)
{
    if (!Source)
        return;
    // Source is handed on as its own handle, because commitSculptCopy records an undo step only if
    // the handle refers to the curve being sculpted. This element's own handle would not match.
    Source->sculpt(strokes, Source, stamp);
    touch();
}

} // namespace tam
