// The control net of a patch in one colour.
#include "Common/SolidColor.glsl"
