/*
 * Tracks an interaction through its states and records the strokes of a drawing. The state setters
 * check no order, so the caller must drive them in sequence.
 */
#include "input/Gesture.h"

namespace tam {

void Gesture::reset(bool)
{
    State = Idle;
}

void Gesture::start()
{
    // The call is virtual: starting an Assemblor also drops its strokes and current samples.
    reset(true);
    State = Started;
}

void Gesture::update()
{
    State = Updated;
}

void Gesture::finish()
{
    State = Finished;
}

void AStroke::reset(bool all)
{
    Gesture::reset(all);
    Samples.clear();
}

void Assemblor::reset(bool all)
{
    Gesture::reset(all);
    Strokes.clear();
    Counter = 0;
    if (all)
        Samples.clear();
}

void Assemblor::addStroke(const PickSample& sample)
{
    AStroke stroke;
    // Starting clears the stroke's samples, so it has to come before the first one is added.
    stroke.start();
    stroke.Samples.push_back(sample);
    Strokes.push_back(std::move(stroke));
    ++Counter;
}

void Assemblor::addSample(const PickSample& sample, bool toCurrent)
{
    if (toCurrent) {
        Samples.push_back(sample);
        return;
    }
    if (Strokes.empty())
        addStroke(sample);
    else {
        // The recorder and its last stroke both become Updated; a first sample handled by
        // addStroke leaves the recorder's own state alone.
        update();
        Strokes.back().update();
        Strokes.back().Samples.push_back(sample);
        ++Counter;
    }
}

int Assemblor::sampleCount() const
{
    int n = 0;
    for (const AStroke& stroke : Strokes)
        n += static_cast<int>(stroke.Samples.size());
    return n;
}

} // namespace tam
