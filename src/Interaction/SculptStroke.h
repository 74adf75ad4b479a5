#pragma once
// The sculptors of a SCULPT stroke: one per stroke sample (the brush and its
// symmetry copies), each fed one brush point per frame and handed, all
// together, to the sculpt operation of the tool under the brush.
#include "Scene/Element.h"
#include "input/PickSample.h"
#include "input/Sculptor.h"

namespace tam {

// What a stroke copy takes over from the view as it starts.
struct StrokeSettings {
    SculptMode Mode{};
    ComponentSelection Selection = ComponentSelection::csElement;
    int Option = 0;
    uint8_t Flag = 0;
};

// A started sculptor holding the sample's brush point, with the sample's view
// direction carried into brush space as its axis.
Sculptor* startSculptor(const PickSample& sample, const StrokeSettings& settings);
// The same for a stroke that acts on the whole element.
Sculptor* startSculptor(const PickSample& sample, SculptMode mode);

// Appends the frame's brush point to a running sculptor.
void advanceSculptor(Sculptor& sculptor, const PickSample& sample);

// Appends the last brush point and marks the sculptor finished.
void finishSculptor(Sculptor& sculptor, const PickSample& sample);

// Deletes every sculptor of the list and empties it.
void deleteSculptors(StrokeList& strokes);

} // namespace tam
