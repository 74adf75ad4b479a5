/*
 * Undo restores a whole curve from copies of its lists, while redo runs the edit again on the
 * restored curve. The constructor takes the copies before a derived command changes anything, so
 * they hold the state before the edit. Both directions work on the base curve, then touch the held
 * element too when it is a different one.
 */
#include "Scene/Elements/Curve/CurveCommands.h"

#include "util/Assert.h"
#include "Scene/SceneHistory.h"

namespace tam {

CommandSaveCurve::CommandSaveCurve(const Shared<::tam::Element>& element) : Element(element)
{
    TAM_ASSERT(element->isCurve());
    if (!History::instance().Enabled)
        return;
    const Curve& c = base();
    for (std::size_t i = 0; i < c.Points.size(); ++i) {
        Points.push_back(PointEntry{c.Points[i].Position, c.Points[i].Segment});
        PointFlags.push_back(c.Points[i].Flags);
    }
    Sizes = c.Sizes;
    for (const CurveSegment& s : c.Segments) {
        SegmentEnds.emplace_back(s.P0, s.P1);
        SegmentLinks.push_back(Links{s.Prev, s.Next});
        SegmentFlags.push_back(s.Flags);
    }
    SegmentFrames = c.SegmentFrames;
    SegmentMaterials = c.SegmentMaterials;
    SegmentValues = c.SegmentValues;
    SegmentFramesDirty = c.SegmentFramesDirty;
}

Curve& CommandSaveCurve::base() const
{
    // The cast is unchecked and relies on the constructor's assertion that the element is a curve.
    return *static_cast<Curve*>(Element.get())->baseCurve();
}

bool CommandSaveCurve::undo()
{
    Curve& c = base();
    // Resized first, because the loop below writes by index.
    c.resize(int(Points.size()));
    for (std::size_t i = 0; i < Points.size(); ++i) {
        CurvePoint& p = c.Points[i];
        p.Position = Points[i].Position;
        p.Segment = Points[i].Segment;
        p.Flags = PointFlags[i];
        if (c.HasSizes && i < Sizes.size())
            c.Sizes[i] = Sizes[i];
    }
    c.resizeSegments(int(SegmentEnds.size()));
    for (std::size_t i = 0; i < SegmentEnds.size(); ++i) {
        CurveSegment& s = c.Segments[i];
        s.P0 = SegmentEnds[i].first;
        s.P1 = SegmentEnds[i].second;
        s.Prev = SegmentLinks[i].Prev;
        s.Next = SegmentLinks[i].Next;
        s.Flags = SegmentFlags[i];
        // The last segment using a point wins over the saved link: with segments 0-1 and 1-2,
        // point 1 ends up with segment 1.
        c.Points[std::size_t(s.P0)].Segment = int32_t(i);
        c.Points[std::size_t(s.P1)].Segment = int32_t(i);
    }
    const bool framesRestored = c.HasSizes && SegmentFrames.size() == c.Segments.size();
    if (framesRestored)
        c.SegmentFrames = SegmentFrames;
    if (SegmentMaterials.size() == c.SegmentMaterials.size())
        c.SegmentMaterials = SegmentMaterials;
    if (SegmentValues.size() == c.SegmentValues.size())
        c.SegmentValues = SegmentValues;
    c.touch();
    // A resampled curve follows its restored source.
    if (&c != Element.get())
        Element->touch();
    // Set after touch so this value stands: frames that were stale when saved, or not restored,
    // get recomputed.
    c.SegmentFramesDirty = SegmentFramesDirty || !framesRestored;
    Done = !Done;
    return Done;
}

CommandSubdivideCurve::CommandSubdivideCurve(const Shared<::tam::Element>& element) : CommandSaveCurve(element)
{
    Type = ctSubdivideCurve;
    base().subdivide(true);
    if (&base() != Element.get())
        Element->touch();
}

bool CommandSubdivideCurve::redo()
{
    // Nothing from the first run is kept, so the result depends on undo having restored the
    // points, flags and links.
    base().subdivide(true);
    if (&base() != Element.get())
        Element->touch();
    Done = !Done;
    return Done;
}

std::string CommandSubdivideCurve::name() const
{
    return "Subdivide Curve";
}

} // namespace tam
