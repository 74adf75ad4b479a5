// Writes the red clay MatCap: a sphere lit by a warm key light from the upper
// left, a cool fill from the right and a rim light, seen from the front. The
// MatCap style reads it at normal.xy x 0.48 + 0.5, so the sphere fills the
// image; outside it the colour of the sphere's edge continues, which keeps
// filtering at the silhouette from darkening it.
//
//   tool_make_matcap resources/Materials/MatCaps/RedClay.png
#include <QImage>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

struct V {
    double x, y, z;
};
double dot(V a, V b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
V normalized(V a)
{
    const double l = std::sqrt(dot(a, a));
    return {a.x / l, a.y / l, a.z / l};
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s output.png\n", argv[0]);
        return 2;
    }
    const int size = 256;
    const V albedo = {0.62, 0.20, 0.13};
    const V key = normalized({-0.55, 0.65, 0.55}), fill = normalized({0.8, -0.1, 0.45});
    const V view = {0, 0, 1};
    QImage image(size, size, QImage::Format_RGB888);
    for (int row = 0; row < size; ++row)
        for (int col = 0; col < size; ++col) {
            // Texture coordinate t maps to the normal (t - 0.5) / 0.48.
            double nx = ((col + 0.5) / size - 0.5) / 0.48, ny = (0.5 - (row + 0.5) / size) / 0.48;
            const double r2 = nx * nx + ny * ny;
            if (r2 > 0.999) {
                const double r = std::sqrt(r2 / 0.999);
                nx /= r;
                ny /= r;
            }
            const V n = {nx, ny, std::sqrt(std::max(0.0, 1.0 - nx * nx - ny * ny))};
            const double diffuse = std::max(0.0, dot(n, key)) * 1.05;
            const double soft = std::max(0.0, dot(n, fill)) * 0.22;
            const double ambient = 0.10 + 0.06 * n.y;
            const double rim = std::pow(1.0 - std::max(0.0, dot(n, view)), 3.0) * 0.35;
            const V h = normalized({key.x + view.x, key.y + view.y, key.z + view.z});
            const double specular = std::pow(std::max(0.0, dot(n, h)), 24.0) * 0.18;
            const double light[3] = {diffuse + soft * 0.85 + ambient, diffuse * 0.95 + soft * 0.95 + ambient,
                                     diffuse * 0.88 + soft * 1.1 + ambient};
            const double base[3] = {albedo.x, albedo.y, albedo.z};
            int rgb[3];
            for (int k = 0; k < 3; ++k) {
                const double linear = base[k] * light[k] + rim * base[k] * 1.5 + specular;
                const double display = std::pow(std::min(1.0, std::max(0.0, linear)), 1.0 / 2.2);
                rgb[k] = int(std::lround(display * 255.0));
            }
            image.setPixel(col, row, qRgb(rgb[0], rgb[1], rgb[2]));
        }
    if (!image.save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
