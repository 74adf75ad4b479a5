// What an opaque shader layer reads and writes. It runs before or after the
// scene is drawn and writes the render layer itself: identifiers, normal and
// render flags, and in the physically based style the material targets.

// Inputs: the render layer as it is before this pass.
uniform sampler2D iDepth;
uniform sampler2D iNormal;
#ifdef RENDER_PBR
uniform sampler2D iRoughMetal;
uniform sampler2D iColorAlpha;
uniform sampler2D iLightThick;
#endif
#include "ShaderIO/LayerInputs.glsl"

// Outputs.
layout(location = 0) out ivec4 oIDs0;
layout(location = 1) out ivec4 oIDs1;
layout(location = 2) out vec4 oNormal;
#ifdef RENDER_PBR
layout(location = 3) out vec2 oRoughMetal;
layout(location = 4) out vec4 oColorAlpha;
layout(location = 5) out vec4 oLightThick;
#endif

#define RENDER_LIT 1

// A normal with render flags as the layer stores them: the flag bits ride in
// the fourth channel.
vec4 fNormal(vec3 n, int RenderFlags)
{
    return vec4(n, intBitsToFloat(RenderFlags));
}
