// The minimum of each 2 x 2 block of the first channel.
##VERTEX
#include "Common/FullScreen.glsl"
##FRAGMENT
#define EXTREMUM min
#include "Filters/ExtremumBlock2.glsl"
