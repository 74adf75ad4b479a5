/*
 * Resamples a panorama into cube faces by working backwards from the output: each face texel is
 * turned into a direction, the direction into a panorama position, and the four texels around that
 * position are blended. The first two steps are pure functions without shared state, so they can
 * be used on their own.
 */
#include "image/Panorama.h"

#include "math/Vector3.h"

#include <cmath>
#include <cstddef>

namespace tam {

void cubeFaceDirection(int face, int row, int column, int n, double& a, double& b, double& z)
{
    // Samples sit at texel centres, inside -1..1: for n = 4 the rows give -0.75, -0.25, 0.25 and
    // 0.75.
    const double u = row * 2.0 / n + (1.0 / n - 1.0);
    const double v = column * 2.0 / n + (1.0 / n - 1.0);
    switch (face) {
    case 0:
        a = -1;
        b = -v;
        z = u;
        break;
    case 1:
        a = 1;
        b = v;
        z = u;
        break;
    case 2:
        a = -v;
        b = u;
        z = -1;
        break;
    case 3:
        a = -v;
        b = -u;
        z = 1;
        break;
    case 4:
        a = -v;
        b = 1;
        z = u;
        break;
    default:
        a = v;
        b = -1;
        z = u;
        break;
    }
}

void panoramaPosition(double a, double b, double z, int width, int height, double& x, double& y)
{
    // Only angles are used, so the direction needs no normalizing. Longitude spans -pi..pi, which
    // puts x between -0.25 and 0.75 of the width; direction (1, 0, 0) lands at a quarter of the
    // width and half the height.
    const double longitude = std::atan2(b, a);
    const double latitude = std::atan2(z, std::sqrt(a * a + b * b));
    x = (0.25 - longitude / (2 * kPi)) * width;
    y = (0.5 - latitude / kPi) * height;
}

void panoramaToCubeFace(const float* panorama, int width, int height, int face, int n, float* out)
{
    auto texel = [&](int column, int row) { return panorama + (size_t(row) * size_t(width) + size_t(column)) * 3; };
    for (int r = 0; r < n; ++r) {
        for (int c = 0; c < n; ++c) {
            double a, b, z, x, y;
            cubeFaceDirection(face, r, c, n, a, b, z);
            panoramaPosition(a, b, z, width, height, x, y);
            // Floor, unlike a cast, keeps the fractions in 0..1 for negative positions: on a width
            // of 8, x = -0.5 gives i0 = -1 and fx = 0.5, blending columns 7 and 0.
            const double i0 = std::floor(x), j0 = std::floor(y);
            const float fx = float(x - i0), fy = float(y - j0);
            // Wrap with a true modulo: positions can lie a whole turn outside.
            const int c0 = int(((long long)i0 % width + width) % width), c1 = (c0 + 1) % width;
            const int r0 = int(((long long)j0 % height + height) % height), r1 = (r0 + 1) % height;
            const float* p00 = texel(c0, r0);
            const float* p10 = texel(c1, r0);
            const float* p01 = texel(c0, r1);
            const float* p11 = texel(c1, r1);
            float* o = out + (size_t(r) * size_t(n) + size_t(c)) * 3;
            for (int k = 0; k < 3; ++k) {
                const float top = p00[k] + (p10[k] - p00[k]) * fx;
                const float bottom = p01[k] + (p11[k] - p01[k]) * fx;
                o[k] = top + (bottom - top) * fy;
            }
        }
    }
}

} // namespace tam
