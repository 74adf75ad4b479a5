// Vertex stage of the snake-bent sprite programs: the sprite's square bent
// along the axis curve as vMeshSnakeRender bends a mesh.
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
out vec2 vCorner;
out vec3 vNormal;
mat4x3 bone(int k)
{
    return mat4x3(texelFetch(BonesMatrices, ivec2(4 * k, 0), 0).xyz, texelFetch(BonesMatrices, ivec2(4 * k + 1, 0), 0).xyz,
                  texelFetch(BonesMatrices, ivec2(4 * k + 2, 0), 0).xyz, texelFetch(BonesMatrices, ivec2(4 * k + 3, 0), 0).xyz);
}
void main()
{
    vec2 corner = vec2(gl_VertexID >> 1, gl_VertexID & 1);
    vCorner = corner;
    int c = gl_InstanceID;
    vec3 q = ItemMatrix[c & 1] * vec4(corner, 0.0, 1.0);
#ifdef RENDER_FAST
    vec3 nq = vec3(0.0, 0.0, 1.0);
#else
    vec3 nq = ItemNormalMatrix[c & 1] * vec3(0.0, 0.0, 1.0);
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
#ifdef RENDER_FAST
    vNormal = vec3(0.0, 0.0, 1.0);
#else
    vNormal = NormalMatrix * n;
#endif
    gl_Position = ProjectionModelViewMatrix * vec4(p, 1.0);
}
