// Vertex stage of the snake-bent mesh programs (fragment stage: fMeshRender).
// Copy c of the item (the instance number) is placed by item matrix c mod 2
// and bent along the axis curve: its z from -0.5 to 0.5 spans one copy's
// share of the curve. BonesMatrices holds four texels per curve point in one
// row (X axis, Y axis, Z axis, position of the point's frame); BonesMax is
// the last point, InstancesMul the curve intervals per copy.
##VERTEX
uniform mat4 ProjectionModelViewMatrix;
uniform mat4x3 ItemMatrix[2];
uniform sampler2D BonesMatrices;
uniform int BonesMax;
uniform float InstancesMul;
#ifndef RENDER_FAST
uniform mat3 NormalMatrix;
uniform mat3 ItemNormalMatrix[2];
#endif
layout(location = 0) in vec3 Position;
layout(location = 1) in ivec3 ComponentPatchFace;
#ifdef MESH_PBR
layout(location = 2) in ivec2 Material;
layout(location = 3) in vec4 Color;
layout(location = 4) in vec4 Light;
layout(location = 5) in vec3 Normal;
#else
#ifndef RENDER_FAST
layout(location = 2) in vec3 Normal;
#endif
#endif
flat out ivec3 vIds;
out vec3 vNormal;
#ifdef MESH_PBR
out vec2 vRoughMetal;
out vec4 vColor;
out vec4 vLight;
#endif
mat4x3 bone(int k)
{
    return mat4x3(texelFetch(BonesMatrices, ivec2(4 * k, 0), 0).xyz, texelFetch(BonesMatrices, ivec2(4 * k + 1, 0), 0).xyz,
                  texelFetch(BonesMatrices, ivec2(4 * k + 2, 0), 0).xyz, texelFetch(BonesMatrices, ivec2(4 * k + 3, 0), 0).xyz);
}
void main()
{
    int c = gl_InstanceID;
    vec3 q = ItemMatrix[c & 1] * vec4(Position, 1.0);
#ifdef RENDER_FAST
    vec3 nq = vec3(0.0, 0.0, 1.0);
#else
    vec3 nq = ItemNormalMatrix[c & 1] * Normal;
#endif
    vec3 p = q;
    vec3 n = nq;
    if (BonesMax >= 0) {
        float t = (q.z + 0.5 + float(c)) * InstancesMul;
        float t0 = floor(t);
        int k0 = clamp(int(t0), 0, BonesMax);
        int k1 = clamp(int(t0) + 1, 0, BonesMax);
        float f = t - float(k0);
        vec2 across = q.xy * InstancesMul;
        mat4x3 b0 = bone(k0);
        vec3 p0 = b0 * vec4(across, f, 1.0);
        vec3 n0 = mat3(b0) * nq;
        if (k0 == k1) {
            p = p0;
            n = n0;
        } else {
            mat4x3 b1 = bone(k1);
            p = mix(p0, b1 * vec4(across, f - 1.0, 1.0), f);
            n = mix(n0, mat3(b1) * nq, f);
        }
    }
    vIds = ComponentPatchFace;
#ifdef RENDER_FAST
    vNormal = vec3(0.0, 0.0, 1.0);
#else
    vNormal = NormalMatrix * n;
#endif
#ifdef MESH_PBR
    vRoughMetal = vec2(Material) / 65532.0 + 0.5;
    vColor = Color;
    vLight = Light;
#endif
    gl_Position = ProjectionModelViewMatrix * vec4(p, 1.0);
}
