// Writes the split-sum table of the image-based lighting: for N.V along the
// width and roughness along the height, the scale (red) and bias (green) that
// turn F0 into the GGX specular albedo, F0 x scale + bias, found by
// importance sampling. The texture is read upright after the loader turns the
// rows over, so the last row of the file is roughness 0.
//
//   tool_make_brdf_lut resources/PBR/ibl_brdf_lut.png
#include "math/Vector3.h"

#include <QImage>
#include <QString>

#include <cmath>
#include <cstdio>

namespace {

using tam::kPi;

double radicalInverse(unsigned bits)
{
    bits = (bits << 16u) | (bits >> 16u);
    bits = ((bits & 0x55555555u) << 1u) | ((bits & 0xAAAAAAAAu) >> 1u);
    bits = ((bits & 0x33333333u) << 2u) | ((bits & 0xCCCCCCCCu) >> 2u);
    bits = ((bits & 0x0F0F0F0Fu) << 4u) | ((bits & 0xF0F0F0F0u) >> 4u);
    bits = ((bits & 0x00FF00FFu) << 8u) | ((bits & 0xFF00FF00u) >> 8u);
    return double(bits) * 2.3283064365386963e-10;
}

double geometrySchlick(double nDot, double roughness)
{
    const double k = roughness * roughness / 2.0; // the image-based lighting remapping
    return nDot / (nDot * (1.0 - k) + k);
}

void integrate(double nv, double roughness, int samples, double& scale, double& bias)
{
    const double vx = std::sqrt(1.0 - nv * nv), vz = nv; // V in the x-z plane, N = z
    const double a = roughness * roughness;
    scale = bias = 0;
    for (int i = 0; i < samples; ++i) {
        const double u = double(i) / samples, w = radicalInverse(unsigned(i));
        const double phi = 2.0 * kPi * u;
        const double cosTheta = std::sqrt((1.0 - w) / (1.0 + (a * a - 1.0) * w));
        const double sinTheta = std::sqrt(1.0 - cosTheta * cosTheta);
        const double hx = sinTheta * std::cos(phi), hy = sinTheta * std::sin(phi), hz = cosTheta;
        const double vh = vx * hx + vz * hz;
        const double lz = 2.0 * vh * hz - vz; // L = reflect(-V, H)
        (void)hy;
        if (lz <= 0)
            continue;
        const double nh = std::max(hz, 0.0), vhc = std::max(vh, 0.0);
        const double g = geometrySchlick(nv, roughness) * geometrySchlick(lz, roughness);
        const double visibility = g * vhc / (nh * nv);
        const double fc = std::pow(1.0 - vhc, 5.0);
        scale += (1.0 - fc) * visibility;
        bias += fc * visibility;
    }
    scale /= samples;
    bias /= samples;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s output.png\n", argv[0]);
        return 2;
    }
    const int size = 128, samples = 1024;
    QImage image(size, size, QImage::Format_RGB888);
    for (int y = 0; y < size; ++y) {
        const double roughness = 1.0 - (y + 0.5) / size;
        for (int x = 0; x < size; ++x) {
            const double nv = (x + 0.5) / size;
            double scale, bias;
            integrate(nv, roughness, samples, scale, bias);
            auto byte = [](double v) { return int(std::lround(std::min(1.0, std::max(0.0, v)) * 255.0)); };
            image.setPixel(x, y, qRgb(byte(scale), byte(bias), 0));
        }
    }
    if (!image.save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
