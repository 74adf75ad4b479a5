/*
 * Computes numbers for a draw from transforms, material switches and time. The results depend on
 * the arguments alone, so the functions need no order of calls; normalMatrix takes as its last
 * factor a sign such as mirrorSign returns. Matrix work is done in double precision and narrowed
 * by the toFloat functions at the end. Singular matrices, near-zero sprite sizes and unusable
 * times get fallback values.
 */
#include "Scene/DrawUniforms.h"

#include <cmath>

namespace tam {

uint32_t renderFlagsOf(int32_t f)
{
    uint32_t bits = kFlagAlways;
    if (f & Material::Lit)
        bits |= kFlagLit;
    if (f & Material::ColorIsLight)
        bits |= kFlagColorGlows;
    if (f & Material::Features)
        bits |= kFlagFeatures;
    if (f & Material::Contours)
        bits |= kFlagContours;
    return bits;
}

std::array<uint32_t, 2> backFaceFlags(uint32_t base, bool flipped, bool mirrored)
{
    const uint32_t back = base | kFlagBackFace;
    // With flipped true and mirrored false the pair is {back, base}; with both true the two
    // reversals cancel and it is {base, back} again.
    return flipped != mirrored ? std::array<uint32_t, 2>{back, base} : std::array<uint32_t, 2>{base, back};
}

double mirrorSign(const mat34& w, bool sculpting, bool twoSided)
{
    if (sculpting && twoSided)
        return 1.0;
    return determinant3x3(w) < 0.0 ? -1.0 : 1.0;
}

namespace {

Matrix3<double> scaled(const Matrix3<double>& a, double s)
{
    Matrix3<double> r = a;
    for (double& v : r.m)
        v *= s;
    return r;
}

} // namespace

Matrix3<double> normalMatrix(const mat34& w, const Matrix3<double>& viewRotation, double viewSign, double mirror)
{
    const Matrix3<double> a = w.linear();
    if (!invertibleDeterminant(determinant3x3(a)))
        return scaled(viewRotation, viewSign * mirror);
    // For a uniform scale of 2 the inverse transpose is 0.5 on the diagonal, its determinant 0.125
    // and the cube root 0.5, so the division gives the plain view rotation back.
    const Matrix3<double> t = transposed(inverse3x3(a)) * viewRotation;
    const double det = determinant3x3(t);
    // Checked again because this determinant is divided by below, and a very large scale in w
    // makes it very small.
    if (!invertibleDeterminant(det))
        return scaled(viewRotation, viewSign * mirror);
    // fabs keeps the reflection of a mirroring w in the matrix; a mirror of -1 negates all three
    // axes and so turns the determinant's sign back.
    return scaled(t, viewSign * mirror / std::cbrt(std::fabs(det)));
}

Matrix3<double> itemNormalMatrix(const mat34& m)
{
    const Matrix3<double> a = m.linear();
    if (!invertibleDeterminant(determinant3x3(a)))
        return Matrix3<double>();
    const Matrix3<double> inverse = inverse3x3(a);
    return scaled(transposed(inverse), 1.0 / std::cbrt(std::fabs(determinant3x3(inverse))));
}

std::array<float, 4> objectColor(const Material& m)
{
    const wvec4& c = m.Color;
    return {float(c.x) / 65535.0f, float(c.y) / 65535.0f, float(c.z) / 65535.0f, float(c.w) / 65535.0f};
}

std::array<float, 4> objectLight(const Material& m)
{
    const wvec4& l = m.Light;
    const float k = m.LightMultiplier;
    return {float(l.x) / 65535.0f * k, float(l.y) / 65535.0f * k, float(l.z) / 65535.0f * k, float(l.w) / 65535.0f};
}

std::array<float, 9> toFloat3x3(const Matrix3<double>& m)
{
    std::array<float, 9> f;
    for (int i = 0; i < 9; ++i)
        f[std::size_t(i)] = float(m.m[i]);
    return f;
}

std::array<float, 12> toFloat4x3(const mat34& m)
{
    std::array<float, 12> f;
    for (int i = 0; i < 12; ++i)
        f[std::size_t(i)] = float(m.m[i]);
    return f;
}

mat34 spriteQuad(float w, float h)
{
    const float d2 = w * w + h * h;
    // A 3 x 4 sprite becomes 0.6 x 0.8 with its origin at (-0.3, -0.4). Sizes with a diagonal
    // under about 1e-5 skip the division and stay as they are.
    if (d2 > 1e-10f) {
        const float d = std::sqrt(d2);
        w = w / d;
        h = h / d;
    }
    mat34 q;
    q.setAxis(0, dvec3(double(w), 0, 0));
    q.setAxis(1, dvec3(0, double(h), 0));
    q.setAxis(2, dvec3(0, 0, 1));
    q.setOrigin(dvec3(double(-w / 2), double(-h / 2), 0));
    return q;
}

float spriteFrameDepth(float time, float frameDuration, int frames)
{
    if (frames <= 0)
        return 0.0f;
    const float count = float(frames);
    float n = 0.0f;
    if (frameDuration > 0.0f && std::isfinite(frameDuration) && std::isfinite(time)) {
        n = std::round(time / frameDuration);
        // Two finite values can still overflow when divided, for example by a tiny frame duration.
        if (!std::isfinite(n))
            n = 0.0f;
    }
    // A negative time gives a negative remainder; the texture repeats along
    // its depth, so it still names the right slice.
    return std::fmod(n + 0.5f, count) / count;
}

} // namespace tam
