#pragma once
#include "Scene/Command.h"
#include "Scene/Elements/Curve/Curve.h"
#include "memory/Shared.h"

#include <deque>
#include <string>

namespace tam {

// Undo of an edit of a whole curve: the constructor snapshots the base
// curve (the source of a resampled one), undo writes it back. While the
// history is off nothing is recorded: the history drops such a command.
class CommandSaveCurve : public Command {
public:
    struct PointEntry {
        vec3 Position;
        int32_t Segment;
    };
    struct Links {
        int32_t Prev, Next;
    };

    explicit CommandSaveCurve(const Shared<::tam::Element>& element);

    bool undo() override;

    Shared<::tam::Element> Element;
    std::deque<PointEntry> Points;
    std::deque<uint8_t> PointFlags;
    std::deque<uint16_t> Sizes;
    std::deque<std::pair<int32_t, int32_t>> SegmentEnds;
    std::deque<Links> SegmentLinks;
    std::deque<uint8_t> SegmentFlags;
    std::deque<CurveSegmentFrame> SegmentFrames;
    std::deque<CurveSegmentMaterials> SegmentMaterials;
    std::deque<uint32_t> SegmentValues;
    // Whether the frames were stale when taken: restored frames are only
    // current when they were current then.
    bool SegmentFramesDirty = true;

protected:
    Curve& base() const;
};

// Subdivides the base curve with smoothing when built and on every redo.
class CommandSubdivideCurve : public CommandSaveCurve {
public:
    explicit CommandSubdivideCurve(const Shared<::tam::Element>& element);

    bool redo() override;
    std::string name() const override;
};

} // namespace tam
