// One face of a cube map drawn from another cube.
##VERTEX
#include "Common/CubeFaceVertex.glsl"
##FRAGMENT
in vec3 eye;
uniform samplerCube box;
out vec4 FragColor;
void main()
{
    FragColor = vec4(texture(box, eye).rgb, 1.0);
}
