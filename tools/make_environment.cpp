// Writes the default environment of the physically based style: an
// equirectangular Radiance HDR panorama of a loft interior (plastered walls,
// a brick wall, a plank floor, a white ceiling with two lamps) lit through
// tall windows whose sky is many times brighter than 1, so that the
// reflections and the tone mapping have real highlights to work with.
// The top row of the file is straight up; the middle column looks along -Z.
//
//   tool_make_environment resources/PBR/Newport_Loft_Ref.hdr
#include "image/HdrImage.h"
#include "math/Vector3.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <vector>

namespace {

using tam::kPi;

struct V {
    double x = 0, y = 0, z = 0;
};
V operator+(V a, V b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
V operator-(V a, V b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
V operator*(V a, double s)
{
    return {a.x * s, a.y * s, a.z * s};
}
V mul(V a, V b)
{
    return {a.x * b.x, a.y * b.y, a.z * b.z};
}
double dot(V a, V b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// Room: x in [-4, 4], y (up) in [0, 3.2], z in [-5, 5].
const V kMin = {-4, 0, -5}, kMax = {4, 3.2, 5};
const V kEye = {0.4, 1.5, 0.6};

struct Window {
    V corner, u, v; // corner + s u + t v, s and t in [0, 1]
    V normal;       // into the room
};
const Window kWindows[] = {
    {{-3.0, 0.9, -5}, {1.6, 0, 0}, {0, 1.9, 0}, {0, 0, 1}},
    {{-0.8, 0.9, -5}, {1.6, 0, 0}, {0, 1.9, 0}, {0, 0, 1}},
    {{1.4, 0.9, -5}, {1.6, 0, 0}, {0, 1.9, 0}, {0, 0, 1}},
    {{4, 0.8, -2}, {0, 0, 4}, {0, 2.1, 0}, {-1, 0, 0}},
};
const V kLamps[] = {{-2, 3.2, -1}, {2, 3.2, 1.5}};
const double kLampRadius = 0.25;
const V kLampRadiance = {42, 36, 27};

double hash(int a, int b)
{
    uint32_t h = uint32_t(a) * 374761393u + uint32_t(b) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return double(h ^ (h >> 16)) / 4294967296.0;
}

// Sky seen through a window: bright blue above, warm sunlit facades below.
V skyRadiance(double t)
{
    const V low = {3.2, 2.8, 2.2}, high = {5.5, 7.0, 10.0};
    const double k = std::clamp((t - 0.25) / 0.5, 0.0, 1.0);
    return low * (1 - k) + high * k;
}

// Radiance of a window point (s, t), or negative when a frame bar is there.
bool windowRadiance(double s, double t, const Window& w, V& out)
{
    const double width = std::sqrt(dot(w.u, w.u)), height = std::sqrt(dot(w.v, w.v));
    const double bar = 0.05;
    const bool frame = s * width < bar || (1 - s) * width < bar || t * height < bar || (1 - t) * height < bar ||
                       std::abs(s - 0.5) * width < bar / 2 || std::abs(t - 0.62) * height < bar / 2;
    if (frame)
        return false;
    out = skyRadiance(t);
    return true;
}

V irradiance(V p, V n)
{
    V e = {0.30, 0.28, 0.25}; // light bounced around the room
    e = e * kPi;
    const int g = 5;
    for (const Window& w : kWindows) {
        const double area = std::sqrt(dot(w.u, w.u)) * std::sqrt(dot(w.v, w.v)) / (g * g);
        for (int i = 0; i < g; ++i)
            for (int j = 0; j < g; ++j) {
                const double s = (i + 0.5) / g, t = (j + 0.5) / g;
                V l;
                if (!windowRadiance(s, t, w, l))
                    continue;
                const V q = w.corner + w.u * s + w.v * t;
                const V d = q - p;
                const double d2 = dot(d, d), len = std::sqrt(d2);
                const double c1 = dot(n, d) / len, c2 = -dot(w.normal, d) / len;
                if (c1 > 0 && c2 > 0)
                    e = e + l * (area * c1 * c2 / d2);
            }
    }
    for (const V& lamp : kLamps) {
        const V d = lamp - p;
        const double d2 = dot(d, d), len = std::sqrt(d2);
        const double c1 = dot(n, d) / len, c2 = d.y < 0 ? -d.y / len : 0;
        if (c1 > 0 && c2 > 0)
            e = e + kLampRadiance * (kPi * kLampRadius * kLampRadius * c1 * c2 / d2);
    }
    return e;
}

V albedoAt(V p, V n)
{
    if (n.y > 0.5) { // floor: planks along x
        const int plank = int(std::floor(p.z / 0.18));
        const int board = int(std::floor((p.x + 7 * hash(plank, 1)) / 1.4));
        const double tone = 0.8 + 0.35 * hash(plank, board);
        const bool gap = std::fmod(p.z / 0.18 - std::floor(p.z / 0.18), 1.0) < 0.04;
        return gap ? V{0.08, 0.05, 0.03} : V{0.40 * tone, 0.25 * tone, 0.13 * tone};
    }
    if (n.y < -0.5) { // ceiling with beams across
        const bool beam = std::fmod(p.z + 100, 2.5) < 0.3;
        return beam ? V{0.45, 0.32, 0.2} : V{0.85, 0.85, 0.83};
    }
    if (p.y < 0.12)
        return {0.12, 0.11, 0.1}; // baseboard
    if (n.z < -0.5) {             // the wall behind: brick
        const int row = int(std::floor(p.y / 0.075));
        const double shift = (row % 2) * 0.11;
        const bool mortar = std::fmod(p.y, 0.075) < 0.012 || std::fmod(p.x + 10 + shift, 0.22) < 0.012;
        const double tone = 0.85 + 0.3 * hash(row, int(std::floor((p.x + 10 + shift) / 0.22)));
        return mortar ? V{0.6, 0.58, 0.55} : V{0.50 * tone, 0.22 * tone, 0.15 * tone};
    }
    return {0.74, 0.71, 0.65};
}

V radiance(V dir)
{
    // Leave the box from the eye.
    double t = 1e30;
    V n;
    for (int axis = 0; axis < 3; ++axis) {
        const double d = axis == 0 ? dir.x : axis == 1 ? dir.y : dir.z;
        const double o = axis == 0 ? kEye.x : axis == 1 ? kEye.y : kEye.z;
        if (std::abs(d) < 1e-12)
            continue;
        const double bound = d > 0 ? (axis == 0   ? kMax.x
                                      : axis == 1 ? kMax.y
                                                  : kMax.z)
                                   : (axis == 0   ? kMin.x
                                      : axis == 1 ? kMin.y
                                                  : kMin.z);
        const double ta = (bound - o) / d;
        if (ta < t) {
            t = ta;
            n = {axis == 0 ? -std::copysign(1.0, d) : 0, axis == 1 ? -std::copysign(1.0, d) : 0,
                 axis == 2 ? -std::copysign(1.0, d) : 0};
        }
    }
    const V p = kEye + dir * t;
    for (const Window& w : kWindows) {
        if (dot(n, w.normal) < 0.99)
            continue;
        const V q = p - w.corner;
        const double s = dot(q, w.u) / dot(w.u, w.u), tt = dot(q, w.v) / dot(w.v, w.v);
        if (s >= 0 && s <= 1 && tt >= 0 && tt <= 1) {
            V l;
            return windowRadiance(s, tt, w, l) ? l : V{0.04, 0.04, 0.045};
        }
    }
    if (n.y < -0.5)
        for (const V& lamp : kLamps) {
            const double dx = p.x - lamp.x, dz = p.z - lamp.z;
            if (dx * dx + dz * dz < kLampRadius * kLampRadius)
                return kLampRadiance;
        }
    return mul(albedoAt(p, n), irradiance(p, n)) * (1 / kPi);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s output.hdr\n", argv[0]);
        return 2;
    }
    const int W = 1024, H = 512;
    std::vector<float> rgb(size_t(W) * H * 3);
    for (int row = 0; row < H; ++row)
        for (int col = 0; col < W; ++col) {
            V sum;
            for (int sy = 0; sy < 2; ++sy)
                for (int sx = 0; sx < 2; ++sx) {
                    // Row 0 of the file is up; column W/4 looks along -X, W/2 along -Z.
                    const double elevation = (0.5 - (row + 0.25 + 0.5 * sy) / H) * kPi;
                    const double longitude = (0.25 - (col + 0.25 + 0.5 * sx) / W) * 2 * kPi;
                    const double a = std::cos(elevation) * std::cos(longitude);
                    const double b = std::cos(elevation) * std::sin(longitude);
                    const V dir = {-a, std::sin(elevation), b};
                    sum = sum + radiance(dir);
                }
            float* out = &rgb[(size_t(row) * W + col) * 3];
            out[0] = float(sum.x / 4);
            out[1] = float(sum.y / 4);
            out[2] = float(sum.z / 4);
        }
    if (!tam::writeHdrImage(argv[1], W, H, rgb.data())) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
