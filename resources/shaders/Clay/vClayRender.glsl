// Vertex stage of the clay programs (fragment stage: fMeshRender): every
// corner fetches its position, normal and attributes from the clay's
// textures by the texel codes it carries.
##VERTEX
#include "Clay/ClayCorners.glsl"
#include "Common/CornerVertex.glsl"
