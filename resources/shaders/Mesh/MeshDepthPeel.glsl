// Depth peeling: per pixel the nearest surface strictly behind the one found
// by the previous pass (iDepth), stored negated; 1.0 stays where none is.
##VERTEX
uniform mat4 ProjectionModelViewMatrix;
#include "Common/MeshPosition.glsl"
void main()
{
    gl_Position = ProjectionModelViewMatrix * vec4(meshPosition(), 1.0);
}
##FRAGMENT
uniform sampler2D iDepth;
layout(location = 0) out float oDepth;
void main()
{
    float d = texelFetch(iDepth, ivec2(gl_FragCoord.xy), 0).r;
    if (gl_FragCoord.z <= abs(d))
        discard;
    oDepth = -gl_FragCoord.z;
}
