// The path of a clay stroke in one colour.
#include "Common/SolidColor.glsl"
