// Depth fog of an orthographic view: linear in the depth-buffer value.
##VERTEX
#include "Common/FullScreenUV.glsl"
##FRAGMENT
in vec2 uv;
uniform sampler2D Image;
uniform sampler2D Depth;
uniform vec4 FogColor;
uniform vec2 NearFar;
out vec4 FragColor;
void main()
{
    float d = texture(Depth, uv).r;
    float f = clamp((d - NearFar.x) / max(NearFar.y - NearFar.x, 1e-6), 0.0, 1.0);
    vec4 c = texture(Image, uv);
    FragColor = vec4(mix(c.rgb, FogColor.rgb, f * FogColor.a), c.a);
}
