// Normals from the depth buffer while sculpting: the slope of the view
// distance across neighbouring pixels. The flags in w are kept.
##VERTEX
#include "Common/FullScreenUV.glsl"
##FRAGMENT
in vec2 uv;
uniform sampler2D iDepth;
uniform sampler2D iNormal;
uniform mat4 iScreenToView;
out vec4 FragColor;
void main()
{
    ivec2 p = ivec2(gl_FragCoord.xy);
    vec4 v = iScreenToView * vec4(uv, texelFetch(iDepth, p, 0).r, 1.0);
    float d = -v.z / v.w;
    FragColor = vec4(normalize(vec3(dFdx(d), dFdy(d), 1.0)), texelFetch(iNormal, p, 0).w);
}
