#pragma once
#include "input/InteractionTypes.h"
#include "math/Transform.h"

#include <vector>

namespace tam {

class Tool;

// What ending a drawing reads of the view. The view fills it after the
// final rebuild of the draw tool from the gesture, which leaves DrawFrame
// holding the frame of the drawn path.
struct DrawingEnd {
    mat34 DrawFrame;
    // The gesture recorder still holds current (unfinished) samples: the
    // copies are then placed in the drawn path's frame.
    bool HasCurrentSamples = false;
    // Where copies of the drawn object go; composed with the drawn object's
    // placement in place, as the view keeps them.
    std::vector<mat34> Placements;
    // The first id value of the picked sample, flag bits included.
    int PickedId = 0;
    // Where copies go (the root, the picked top-level object or the picked
    // instance) and whether copies also go under the target's linked copies.
    TreeTarget Target = TreeTarget::ttScene;
    bool AllLinks = false;
    // The active tool of the "Tool" slot, which the draw tool was copied
    // from; null when the slot is empty.
    Tool* SlotTool = nullptr;
};

// Ends a drawing: the draw tool (Tool::DrawTool) takes its element's
// placement into its transforms, copies of it are added at every placement,
// the slot's tool leaves the ring of the new objects and the draw tool is
// reset. Every change is a command on the history, inside the group that the
// drawing opened, which is closed here. A missing or empty draw tool only
// resets. The view resets its own gesture state afterwards. False when
// nothing was added.
bool addDrawnObjects(DrawingEnd& end);

// The draw-tool half of resetting a drawing: when a draw tool exists, it is
// taken out of use by a command and the drawing's history group is closed.
void resetDrawTool();

} // namespace tam
