// Shaded style.
##VERTEX
#include "Common/FullScreen.glsl"
##FRAGMENT
#include "Common/ShadedStyle.glsl"
