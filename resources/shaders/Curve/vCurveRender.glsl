// Vertex stage of the curve programs (fragment stage: fCurveRender).
##VERTEX
#include "Common/CurveVertex.glsl"
