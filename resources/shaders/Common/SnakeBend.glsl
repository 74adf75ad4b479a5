// Bending along the axis curve, shared by the snake-bent programs. Copy c of
// the item (the instance number) is placed by item matrix c mod 2 and bent
// along the axis curve: its z from -0.5 to 0.5 spans one copy's share of the
// curve. BonesMatrices holds four texels per curve point (X axis, Y axis,
// Z axis, position of the point's frame), row after row; BonesMax is the
// last point (negative: no curve, the copy stays where its item matrix puts it),
// InstancesMul the curve intervals per copy.
uniform mat4x3 ItemMatrix[2];
uniform sampler2D BonesMatrices;
uniform int BonesMax;
uniform float InstancesMul;
#ifndef RENDER_FAST
uniform mat3 ItemNormalMatrix[2];
#endif

// Texel i of the frame list, which wraps over the texture's rows.
vec3 boneTexel(int i)
{
    int w = textureSize(BonesMatrices, 0).x;
    return texelFetch(BonesMatrices, ivec2(i % w, i / w), 0).xyz;
}

mat4x3 bone(int k)
{
    return mat4x3(boneTexel(4 * k), boneTexel(4 * k + 1), boneTexel(4 * k + 2), boneTexel(4 * k + 3));
}

// The point q and normal nq of copy c, both already placed by the copy's item
// matrices, bent onto the curve as p and n.
void snakeBend(int c, vec3 q, vec3 nq, out vec3 p, out vec3 n)
{
    p = q;
    n = nq;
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
}

// Places copy gl_InstanceID of a point and its normal, both in item
// coordinates, bends it onto the curve and writes vNormal and gl_Position;
// the includer declares vNormal and includes Common/ViewMatrices.glsl
// before including this piece.
void snakeVertex(vec3 position, vec3 normal)
{
    int c = gl_InstanceID;
    vec3 q = ItemMatrix[c & 1] * vec4(position, 1.0);
#ifdef RENDER_FAST
    vec3 nq = vec3(0.0, 0.0, 1.0);
#else
    vec3 nq = ItemNormalMatrix[c & 1] * normal;
#endif
    vec3 p;
    vec3 n;
    snakeBend(c, q, nq, p, n);
#ifdef RENDER_FAST
    vNormal = vec3(0.0, 0.0, 1.0);
#else
    vNormal = NormalMatrix * n;
#endif
    gl_Position = ProjectionModelViewMatrix * vec4(p, 1.0);
}
