#pragma once
// The values an element draw hands its program, computed on the processor
// (no GL here): render flags, the mirror sign, the normal matrices, the
// material uniforms and the sprite's rectangle and animation depth.
#include "Scene/Material.h"
#include "math/Matrix3.h"
#include "math/Transform.h"

#include <array>
#include <cstdint>

namespace tam {

// Render-flag bits every element draw writes with its pixels (the w channel
// of the normal target), read back by the composition, contour and picking
// passes.
enum RenderFlagBit : uint32_t {
    kFlagLit = 0x1,             // shaded by the physically based composite
    kFlagColorGlows = 0x2,      // the glow is tinted by the albedo
    kFlagBackFace = 0x4,        // back face (two-sided back-face programs)
    kFlagCurve = 0x100000,      // curve pixel
    kFlagFeatures = 0x20000000, // patch and component borders give contours
    kFlagContours = 0x40000000, // object borders give contours
    kFlagAlways = 0x80000000u,  // set by every element draw
};

// The render flags of a material's switches.
uint32_t renderFlagsOf(int32_t materialFlags);

// The (front, back) pair that the two-sided back-face programs choose from
// by facing: the back-face bit marks the back side, which is the other one
// when exactly one of flipped and mirrored holds.
std::array<uint32_t, 2> backFaceFlags(uint32_t base, bool flipped, bool mirrored);

// -1 when the transform mirrors (negative determinant of its 3x3 part), else
// +1; always +1 for a two-sided draw while a sculpt stroke runs.
double mirrorSign(const mat34& w, bool sculpting, bool twoSided);

// Normals of a draw into view space: the inverse transpose of w's 3x3 part
// times the view rotation, scaled to unit determinant, times viewSign and
// mirror. A singular w keeps the view rotation alone.
Matrix3<double> normalMatrix(const mat34& w, const Matrix3<double>& viewRotation, double viewSign, double mirror);

// The inverse transpose of m's 3x3 part divided by the cube root of the
// absolute determinant of that inverse (the identity for a singular m).
Matrix3<double> itemNormalMatrix(const mat34& m);

// "ObjectColor": Color / 65535 (red, green, blue, Alpha).
std::array<float, 4> objectColor(const Material& m);
// "ObjectLight": Light red, green, blue / 65535 times LightMultiplier, then Thick / 65535.
std::array<float, 4> objectLight(const Material& m);

// Row-major floats of a 3x3 matrix (uploaded untransposed: GLSL's matrix
// times a column vector is then the row-vector product).
std::array<float, 9> toFloat3x3(const Matrix3<double>& m);
// X axis, Y axis, Z axis, origin as twelve floats: a GLSL mat4x3.
std::array<float, 12> toFloat4x3(const mat34& m);

// The sprite's rectangle: the unit square mapped to a w x h rectangle
// centred on the origin, scaled to a diagonal of 1 unless the size is zero.
mat34 spriteQuad(float width, float height);

// Depth coordinate of the current frame's slice of an animated sprite: the
// centre of frame round(time / frameDuration) modulo frames. A frame
// duration that is zero, negative or not finite shows frame 0; so does a
// time that is not finite. No frames give 0. The remainder keeps the sign
// of the frame number (the texture repeats along its depth).
float spriteFrameDepth(float time, float frameDuration, int frames);

} // namespace tam
