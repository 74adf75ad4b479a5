#pragma once
// What the mouse did during one interaction: a small state machine that the
// interaction code drives, and the recorder of a drawing's strokes.
#include "input/PickSample.h"

#include <vector>

namespace tam {

class Gesture {
public:
    enum : int { Idle = 0, Started = 1, Updated = 2, Finished = 3 };

    int State = Idle;

    virtual ~Gesture() = default;
    virtual void reset(bool all);
    virtual void start();
    virtual void update();
    virtual void finish();
    virtual bool isStarted() const { return State == Started; }
    virtual bool isUpdated() const { return State == Updated; }
    virtual bool isFinished() const { return State == Finished; }
};

// One stroke: the samples recorded between a press and a release.
class AStroke : public Gesture {
public:
    std::vector<PickSample> Samples;

    void reset(bool all) override;
};

// The recorder of a drawing: the points placed before the strokes and the
// finished strokes, oldest first.
class Assemblor : public Gesture {
public:
    // Samples added to strokes since the last reset.
    int Counter = 0;
    std::vector<PickSample> Samples;
    std::vector<AStroke> Strokes;

    // Drops the strokes; with all, the current samples too.
    void reset(bool all) override;
    // A new stroke holding the sample alone.
    void addStroke(const PickSample& sample);
    // To the current samples, or appended to the last stroke.
    void addSample(const PickSample& sample, bool toCurrent);
    // Samples over all strokes (current samples not counted).
    int sampleCount() const;
    bool empty() const { return Strokes.empty(); }
};

} // namespace tam
