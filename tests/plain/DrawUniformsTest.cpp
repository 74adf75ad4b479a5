// The values element draws hand their programs, on the processor: render
// flags, mirror sign, normal matrices, material values, the sprite's
// rectangle and the frame of an animated sprite.
#include "Scene/DrawUniforms.h"
#include "math/Rotation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tam {
namespace {

TEST(DrawUniforms, RenderFlagsFollowTheMaterialSwitches)
{
    struct Case {
        int32_t flags;
        uint32_t bits;
    };
    const Case cases[] = {
        {0, 0x80000000u},
        {Material::Lit, 0x80000001u},
        {Material::ColorIsLight, 0x80000002u},
        {Material::Lit | Material::Contours | Material::Features, 0xE0000001u},
        // The draw switches are not render flags.
        {Material::TwoSided | Material::Flipped, 0x80000000u},
        {Material().Flags, 0xE0000001u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(renderFlagsOf(c.flags), c.bits) << std::hex << c.flags;
}

TEST(DrawUniforms, BackFaceFlagsMarkTheSideThatFacesAway)
{
    const uint32_t base = 0xE0000001u;
    using Pair = std::array<uint32_t, 2>;
    EXPECT_EQ(backFaceFlags(base, false, false), (Pair{base, base | 4}));
    EXPECT_EQ(backFaceFlags(base, true, true), (Pair{base, base | 4}));
    EXPECT_EQ(backFaceFlags(base, true, false), (Pair{base | 4, base}));
    EXPECT_EQ(backFaceFlags(base, false, true), (Pair{base | 4, base}));
}

mat34 scaling(double x, double y, double z)
{
    mat34 m;
    m.setAxis(0, dvec3(x, 0, 0));
    m.setAxis(1, dvec3(0, y, 0));
    m.setAxis(2, dvec3(0, 0, z));
    return m;
}

void expectMatrixNear(const Matrix3<double>& a, const Matrix3<double>& b, double tolerance = 1e-12)
{
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(a.m[i], b.m[i], tolerance) << i;
}

Matrix3<double> times(Matrix3<double> m, double s)
{
    for (double& v : m.m)
        v *= s;
    return m;
}

TEST(DrawUniforms, MirrorSignAndNormalMatrix)
{
    const mat34 mirrorX = scaling(-2, 2, 2);
    EXPECT_EQ(mirrorSign(mirrorX, false, false), -1.0);
    EXPECT_EQ(mirrorSign(mirrorX, false, true), -1.0);
    // A two-sided draw during a stroke counts as not mirrored.
    EXPECT_EQ(mirrorSign(mirrorX, true, true), 1.0);
    EXPECT_EQ(mirrorSign(mirrorX, true, false), -1.0);
    EXPECT_EQ(mirrorSign(scaling(3, 3, 3), false, false), 1.0);

    const Matrix3<double> view = rotationAboutAxis(normalized(dvec3(1, 2, 3)), std::sin(0.7), std::cos(0.7));
    // A uniform scale drops out: only the view rotation is left.
    expectMatrixNear(normalMatrix(scaling(5, 5, 5), view, 1.0, 1.0), view);
    // A mirror gives the mirrored normals, negated, and the view sign applies.
    expectMatrixNear(normalMatrix(mirrorX, view, 1.0, -1.0), times(scaling(-1, 1, 1).linear() * view, -1.0));
    expectMatrixNear(normalMatrix(mirrorX, view, -1.0, -1.0), scaling(-1, 1, 1).linear() * view);
    // A non-uniform scale bends normals towards the squeezed axis, at unit determinant.
    const Matrix3<double> n = normalMatrix(scaling(1, 4, 1), Matrix3<double>(), 1.0, 1.0);
    EXPECT_NEAR(determinant3x3(n), 1.0, 1e-12);
    EXPECT_NEAR(n.m[0] / n.m[4], 4.0, 1e-12);
    // A singular transform keeps the rotation instead of dividing by zero.
    const Matrix3<double> flat = normalMatrix(scaling(1, 1, 0), view, 1.0, 1.0);
    for (double v : flat.m)
        EXPECT_TRUE(std::isfinite(v));
}

TEST(DrawUniforms, ItemNormalMatrixHasUnitDeterminant)
{
    const Matrix3<double> n = itemNormalMatrix(scaling(2, 2, 8));
    EXPECT_NEAR(std::fabs(determinant3x3(n)), 1.0, 1e-12);
    EXPECT_NEAR(n.m[8] * 4.0, n.m[0], 1e-12);
    expectMatrixNear(itemNormalMatrix(scaling(0, 1, 1)), Matrix3<double>());
}

TEST(DrawUniforms, MaterialValues)
{
    Material m;
    m.Color = {65535, 0, 0, 32768};
    m.Light = {65535, 32768, 0, 13107};
    m.LightMultiplier = 2.0f;
    m.Rough = 16383;
    m.Metal = -32766;
    const auto c = objectColor(m);
    EXPECT_EQ(c[0], 1.0f);
    EXPECT_EQ(c[1], 0.0f);
    EXPECT_EQ(c[3], 32768.0f / 65535.0f);
    const auto l = objectLight(m);
    EXPECT_FLOAT_EQ(l[0], 2.0f);
    EXPECT_FLOAT_EQ(l[1], 2.0f * 32768.0f / 65535.0f);
    EXPECT_FLOAT_EQ(l[3], 0.2f); // thickness is not multiplied
    const ivec4 om = m.objectMaterial(2);
    EXPECT_EQ(om.x, 32766);
    EXPECT_EQ(om.y, -65532);
}

TEST(DrawUniforms, SpriteQuadHasDiagonalOneAndIsCentred)
{
    const mat34 q = spriteQuad(400, 300);
    const dvec3 lo = q.transformPoint(dvec3(0, 0, 0)), hi = q.transformPoint(dvec3(1, 1, 0));
    EXPECT_NEAR(lo.x, -0.4, 1e-7);
    EXPECT_NEAR(lo.y, -0.3, 1e-7);
    EXPECT_NEAR(hi.x, 0.4, 1e-7);
    EXPECT_NEAR(hi.y, 0.3, 1e-7);
    EXPECT_EQ(q.zAxis(), dvec3(0, 0, 1));
    // No size: no normalisation, no division by zero.
    const mat34 none = spriteQuad(0, 0);
    for (double v : none.m)
        EXPECT_TRUE(std::isfinite(v));
    EXPECT_EQ(none.transformPoint(dvec3(1, 1, 0)), dvec3(0, 0, 0));
}

TEST(DrawUniforms, AnimatedSpriteShowsTheFrameOfItsTime)
{
    struct Case {
        float time, duration;
        int frames;
        float depth;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {0.26f, 0.1f, 10, 0.35f}, // frame 3
        {1.04f, 0.1f, 10, 0.05f}, // frame 10 is frame 0 again
        {0.25f, 0.1f, 10, 0.35f}, // halves round away from zero
        {0.0f, 0.1f, 1, 0.5f},
        // A frame duration of 0 (or none that makes sense) shows frame 0.
        {0.26f, 0.0f, 10, 0.05f},
        {0.26f, -0.1f, 10, 0.05f},
        {0.26f, nan, 10, 0.05f},
        {nan, 0.1f, 10, 0.05f},
        {inf, 0.1f, 10, 0.05f},
        {0.26f, 0.1f, 0, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(spriteFrameDepth(c.time, c.duration, c.frames), c.depth, 1e-6f)
            << c.time << " " << c.duration << " " << c.frames;
}

} // namespace
} // namespace tam
