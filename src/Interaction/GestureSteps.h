#pragma once
// Steps the gesture handlers of the view share between their files.
#include "math/Transform.h"

#include <deque>
#include <vector>

namespace tam {

class GLView;
class Tool;

// The drawn object follows a change of the drawing gesture. Every call of
// the drawing from the gestures goes through here.
void drawingChanged(GLView& view);

// The release of a Draw stroke.
void finishDrawStroke(GLView& view, bool released);

// The transform drag of one frame (Pose, Move, Rotate, Scale, RotateScale
// and the copy variants).
void transformDrag(GLView& view);

// Release handlers of the types that add objects; the tools added by Insert
// and Place (for the boolean that may follow).
std::vector<Tool*> finishAdding(GLView& view, bool released);

// The release of DrawPickAxis, DrawPickAxisFromHierarchy, DrawPickSection,
// DrawPickItem, Pick and DetachComponent; false when the type is none of
// them.
bool finishDrawPick(GLView& view, bool released);

// The tool, its first child, that child's first child and so on.
std::deque<Tool*> toolChain(Tool* t);

// The release of a click-to-combine boolean (VoxUnion .. VoxSubtraction,
// CsgUnion .. CsgSplit); false when the type is none of them.
bool finishClickBoolean(GLView& view, bool released);

// After the boolean variants of Insert and Place: what they added is
// combined into the object under the press.
void combineAdded(GLView& view, const std::vector<Tool*>& added);

// Release handlers of Remove, the captures, Link and Unlink, the
// constraints, RotateMultiplicity, Material, MatchMaterial and
// Orientation; false when the type is none of them.
bool finishObjectRelease(GLView& view, bool released);

// Release handlers of the transform ends, Mirror, Align, the pivots and
// SetParent; false when the type is none of them.
bool finishTransform(GLView& view, bool released);

} // namespace tam
