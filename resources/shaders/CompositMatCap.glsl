// MatCap style.
##VERTEX
#include "Common/FullScreen.glsl"
##FRAGMENT
#include "Common/MatCapStyle.glsl"
