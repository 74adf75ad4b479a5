// MatCap style with back faces at half brightness.
##VERTEX
#include "Common/FullScreen.glsl"
##FRAGMENT
#define BACK_FACES_DIMMED
#include "Common/MatCapStyle.glsl"
