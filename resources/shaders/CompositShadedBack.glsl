// Shaded style with back faces in red.
##VERTEX
#include "Common/FullScreen.glsl"
##FRAGMENT
#define BACK_FACES_RED
#include "Common/ShadedStyle.glsl"
