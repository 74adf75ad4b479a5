#include "Interaction/SculptStroke.h"

namespace tam {

namespace {

// The sample's move into brush space: into the element, then the extra
// transform the element asks for.
mat34 brushSpace(const PickSample& s)
{
    return composeTransforms(s.ToLocal, s.PostTransform);
}

vec3 turned(const vec3& v, const mat34& m)
{
    return vec3(dvec3(v) * m.linear());
}

// Normalised only when there is a direction to keep: a zero vector stays
// zero instead of becoming NaN.
vec3 unitOrSame(const vec3& v)
{
    return dot(v, v) > 1e-10f ? normalized(v) : v;
}

} // namespace

Sculptor* startSculptor(const PickSample& sample, SculptMode mode)
{
    StrokeSettings settings;
    settings.Mode = mode;
    return startSculptor(sample, settings);
}

Sculptor* startSculptor(const PickSample& sample, const StrokeSettings& settings)
{
    auto* s = new Sculptor;
    s->Mode = settings.Mode;
    s->Selection = settings.Selection;
    s->Option = settings.Option;
    s->Flag = settings.Flag;
    s->Sign = static_cast<int8_t>(sample.MirrorSign);
    s->start();
    s->Points.push_back(BrushPoint(sample));
    s->Axis = unitOrSame(turned(sample.ViewDirection, brushSpace(sample)));
    return s;
}

void advanceSculptor(Sculptor& sculptor, const PickSample& sample)
{
    sculptor.update();
    sculptor.Points.push_back(BrushPoint(sample));
}

void finishSculptor(Sculptor& sculptor, const PickSample& sample)
{
    sculptor.finish();
    sculptor.Points.push_back(BrushPoint(sample));
}

void deleteSculptors(StrokeList& strokes)
{
    for (Sculptor* s : strokes)
        delete s;
    strokes.clear();
}

} // namespace tam
