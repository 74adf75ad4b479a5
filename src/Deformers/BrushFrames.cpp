#include "Deformers/BrushFrames.h"

#include "math/Frames.h"

namespace tam {

namespace {

// Nearly parallel vectors give too short a remainder to orthogonalise.
constexpr float kParallelCosine = 0.95f;

} // namespace

BrushFrame BrushFrame::fromVectors(const vec3& a, const vec3& b, const vec3& c, bool transpose)
{
    const vec3 v[3] = {a, b, c};
    BrushFrame f;
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k) {
            if (transpose)
                f.m[3 * k + i] = v[i][k];
            else
                f.m[3 * i + k] = v[i][k];
        }
    return f;
}

namespace {

BrushFrame fromMatrix(const Matrix3<float>& f)
{
    // An untransposed brush frame holds its axes where a frame's rows are.
    BrushFrame b;
    for (int i = 0; i < 9; ++i)
        b.m[i] = f.m[i];
    return b;
}

} // namespace

BrushFrame frameFromNormal(vec3 n, bool transpose)
{
    return fromMatrix(frameFromNormal<float>(n, transpose));
}

BrushFrame frameFromDirection(vec3 d, bool transpose)
{
    return fromMatrix(oneVectorFrame<float>(d, transpose));
}

BrushFrame frameFromVectors(vec3 dir, vec3 up, bool transpose, bool flip)
{
    return fromMatrix(frameFromVectors<float>(dir, up, transpose, flip));
}

// Not frameFromVectorsX: a zero up keeps the direction's own frame here,
// where the placement frames take the identity.
BrushFrame frameFromVectorsKeepDirection(vec3 dir, vec3 up, bool transpose, bool flip)
{
    if (isZeroVector(dir - up) || isZeroVector(up))
        return frameFromDirection(dir, transpose);
    if (isZeroVector(dir))
        return frameFromNormal(up, transpose);
    dir = normalized(dir);
    up = normalized(up);
    const float c = dot(dir, up);
    if (std::abs(c) > kParallelCosine)
        return frameFromDirection(dir, transpose);
    up = up - c * dir;
    if (isZeroVector(up))
        return frameFromDirection(dir, transpose);
    up = normalized(up);
    vec3 side = cross(up, dir);
    if (flip)
        side = -side;
    return BrushFrame::fromVectors(dir, side, up, transpose);
}

} // namespace tam
