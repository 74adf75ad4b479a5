// Paint pass: material, colour and light only, into the targets 3 to 5 of
// the layer convention (Common/LayerTargets). Per-corner records (Material, Color,
// Light at 1 to 3) tint and replace the object's as in the painted-mesh
// programs; a plain mesh binds no record arrays and gives the constant
// values its bind sets: white, no light and no material of its own.
##VERTEX
uniform mat4 ProjectionModelViewMatrix;
#include "Common/MeshPosition.glsl"
layout(location = 1) in ivec2 Material;
layout(location = 2) in vec4 Color;
layout(location = 3) in vec4 Light;
flat out int vOwnMaterial;
out vec2 vRoughMetal;
out vec4 vColor;
out vec4 vLight;
void main()
{
    // -32768 is outside the corner range: the mesh has no corner records.
    vOwnMaterial = Material.x == -32768 ? 0 : 1;
    vRoughMetal = vec2(Material) / 65532.0 + 0.5;
    vColor = Color;
    vLight = Light;
    gl_Position = ProjectionModelViewMatrix * vec4(meshPosition(), 1.0);
}
##FRAGMENT
uniform vec4 ObjectColor;
uniform vec4 ObjectLight;
uniform ivec2 ObjectMaterial;
flat in int vOwnMaterial;
in vec2 vRoughMetal;
in vec4 vColor;
in vec4 vLight;
layout(location = 3) out vec2 oRoughMetal;
layout(location = 4) out vec4 oColorAlpha;
layout(location = 5) out vec4 oLightThick;
void main()
{
    vec2 roughMetal = vOwnMaterial != 0 ? vRoughMetal : vec2(ObjectMaterial) / 131064.0 + 0.5;
    oRoughMetal = clamp(roughMetal, 0.0, 1.0);
    oColorAlpha = ObjectColor * vColor;
    oLightThick = vec4(ObjectLight.rgb + vLight.rgb, ObjectLight.a);
}
