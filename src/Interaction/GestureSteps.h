#pragma once
// Steps the gesture handlers of the view share between their files.
#include "math/Transform.h"

#include <vector>

namespace tam {

class GLView;
class Tool;

// Insert, PlaceCenterRadius, PlaceEnds and InsertPaint with their boolean
// variants, and DistributeOnSurface: the types that add the main slot's tool.
bool isInsertOrPlaceType(int type);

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

// Release handlers of the transform ends, Mirror, Align, the pivots and
// SetParent; false when the type is none of them.
bool finishTransform(GLView& view, bool released);

} // namespace tam
