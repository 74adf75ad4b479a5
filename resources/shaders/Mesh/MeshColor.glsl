// Per-vertex colour (the orientation cube): the corner colours, unlit.
##VERTEX
uniform mat4 ProjectionModelViewMatrix;
#include "Common/MeshPosition.glsl"
layout(location = 1) in vec4 Color;
out vec4 vColor;
void main()
{
    vColor = Color;
    gl_Position = ProjectionModelViewMatrix * vec4(meshPosition(), 1.0);
}
##FRAGMENT
in vec4 vColor;
layout(location = 0) out vec4 FragColor;
void main()
{
    FragColor = vColor;
}
