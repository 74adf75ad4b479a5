// The maximum of the first channel over the 3 x 3 neighbourhood.
##VERTEX
#include "Common/FullScreen.glsl"
##FRAGMENT
#define EXTREMUM max
#include "Filters/Extremum3x3.glsl"
