#include "image/HdrImage.h"

#include "image/ImageFile.h"

#include <QByteArray>
#include <QFile>

#include <cstring>
#include <limits>

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wtype-limits"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#endif
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#define STBI_FAILURE_USERMSG
#define STBI_MAX_DIMENSIONS (1 << 15)
#include <stb_image.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace tam {

namespace {
// Far beyond any panorama the faces are made from.
constexpr qint64 kMaxFileBytes = qint64(1) << 30;
} // namespace

bool decodeHdrImage(const std::string& path, int& width, int& height, std::vector<float>& rgb)
{
    width = height = 0;
    rgb.clear();

    QByteArray bytes;
    QFile file(QString::fromStdString(path));
    if (isImageFile(path) && file.open(QIODevice::ReadOnly) && !file.isSequential() && file.size() <= kMaxFileBytes)
        bytes = file.readAll();
    if (bytes.isEmpty())
        return false;

    int w = 0, h = 0, channels = 0;
    // Rows are turned here rather than with the decoder's global flip switch,
    // which other threads could be changing.
    float* pixels =
        stbi_loadf_from_memory(reinterpret_cast<const stbi_uc*>(bytes.constData()), bytes.size(), &w, &h, &channels, 3);
    if (!pixels)
        return false;
    if (w <= 0 || h <= 0 || size_t(w) * size_t(h) > std::numeric_limits<size_t>::max() / 12) {
        stbi_image_free(pixels);
        return false;
    }

    const size_t row = size_t(w) * 3;
    rgb.resize(row * size_t(h));
    for (int y = 0; y < h; ++y)
        std::memcpy(rgb.data() + row * size_t(y), pixels + row * size_t(h - 1 - y), row * sizeof(float));
    stbi_image_free(pixels);
    width = w;
    height = h;
    return true;
}

bool writeHdrImage(const std::string& path, int width, int height, const float* rgb)
{
    if (width <= 0 || height <= 0 || !rgb)
        return false;
    return stbi_write_hdr(path.c_str(), width, height, 3, rgb) != 0;
}

} // namespace tam
