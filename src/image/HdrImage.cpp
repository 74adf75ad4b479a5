#include "image/HdrImage.h"

#include "image/ImageFile.h"

#include <QByteArray>
#include <QFile>

#include <cmath>
#include <cstring>

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif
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
// Header lines are short; a longer one means this is no Radiance file.
constexpr std::size_t kMaxHeaderLine = 4096;
// Scanlines of these widths cannot be run-length encoded.
constexpr int kMinEncodedWidth = 8;
constexpr int kMaxEncodedWidth = 0x7fff;

// The decoder keeps its own bounds: every read is checked against the end of
// the data, so a file cut short ends the decoding instead of looping on.
class ByteReader {
public:
    ByteReader(const uint8_t* data, std::size_t size) : p_(data), end_(data + size) { }

    std::size_t left() const { return std::size_t(end_ - p_); }
    const uint8_t* position() const { return p_; }
    bool take(uint8_t& out)
    {
        if (p_ == end_)
            return false;
        out = *p_++;
        return true;
    }
    bool take(uint8_t* out, std::size_t n)
    {
        if (left() < n)
            return false;
        std::memcpy(out, p_, n);
        p_ += n;
        return true;
    }
    // One header line without its newline; false at the end of the data or
    // for a line that is too long.
    bool line(std::string& out)
    {
        const std::size_t n = std::min(left(), kMaxHeaderLine + 1);
        const void* newline = std::memchr(p_, '\n', n);
        if (!newline)
            return false;
        const uint8_t* stop = static_cast<const uint8_t*>(newline);
        out.assign(reinterpret_cast<const char*>(p_), std::size_t(stop - p_));
        p_ = stop + 1;
        return true;
    }

private:
    const uint8_t* p_;
    const uint8_t* end_;
};

bool fail(std::string* problem, const char* why)
{
    if (problem)
        *problem = why;
    return false;
}

// A positive decimal number that ends at a space or the end of the text.
bool readDimension(const std::string& text, std::size_t& at, int64_t& out)
{
    out = 0;
    const std::size_t start = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at - start < 10)
        out = out * 10 + (text[at++] - '0');
    return at > start && (at == text.size() || text[at] == ' ') && out > 0;
}

// The header: the signature, lines up to an empty one (of which only the
// pixel format matters) and the resolution line. Only the usual orientation
// (rows from the top, columns from the left) is read.
bool readHeader(ByteReader& in, int64_t& width, int64_t& height, std::string* problem)
{
    std::string line;
    if (!in.line(line) || (line != "#?RADIANCE" && line != "#?RGBE"))
        return fail(problem, "it is not a Radiance HDR file");
    bool rgbe = false;
    for (;;) {
        if (!in.line(line))
            return fail(problem, "its header is cut off");
        if (line.empty())
            break;
        if (line.compare(0, 7, "FORMAT=") == 0)
            rgbe = line == "FORMAT=32-bit_rle_rgbe";
    }
    if (!rgbe)
        return fail(problem, "its pixel format is not RGBE");
    if (!in.line(line))
        return fail(problem, "its resolution line is cut off");
    std::size_t at = 3;
    if (line.compare(0, 3, "-Y ") != 0 || !readDimension(line, at, height) || line.compare(at, 4, " +X ") != 0)
        return fail(problem, "its resolution line is not understood");
    at += 4;
    if (!readDimension(line, at, width) || at != line.size())
        return fail(problem, "its resolution line is not understood");
    return true;
}

void toFloats(const uint8_t rgbe[4], float* out)
{
    if (rgbe[3] == 0) {
        out[0] = out[1] = out[2] = 0.0f;
        return;
    }
    const float scale = std::ldexp(1.0f, int(rgbe[3]) - (128 + 8));
    for (int c = 0; c < 3; ++c)
        out[c] = float(rgbe[c]) * scale;
}

// Whether the scanlines are run-length encoded, told by the first one.
bool encodedScanlines(const ByteReader& in, int64_t width)
{
    if (width < kMinEncodedWidth || width > kMaxEncodedWidth || in.left() < 4)
        return false;
    const uint8_t* p = in.position();
    return p[0] == 2 && p[1] == 2 && (p[2] & 0x80) == 0;
}

// The fewest bytes that can hold the claimed pixels: checked before the
// image is allocated, so that a short file cannot claim a large image.
bool enoughData(const ByteReader& in, int64_t width, int64_t height, bool encoded)
{
    // A run covers at most 127 bytes of one component and takes two.
    const int64_t perRow = encoded ? 4 + 4 * 2 * ((width + 126) / 127) : 4 * width;
    return int64_t(in.left()) / perRow >= height;
}

// One run-length encoded scanline into width RGBE texels.
bool readEncodedRow(ByteReader& in, int width, std::vector<uint8_t>& components, std::vector<uint8_t>& row)
{
    uint8_t head[4];
    if (!in.take(head, 4) || head[0] != 2 || head[1] != 2 || ((head[2] << 8) | head[3]) != width)
        return false;
    for (int c = 0; c < 4; ++c) {
        uint8_t* out = components.data() + std::size_t(c) * std::size_t(width);
        int filled = 0;
        while (filled < width) {
            uint8_t count = 0;
            if (!in.take(count))
                return false;
            const bool run = count > 128;
            const int n = run ? count - 128 : count;
            if (n == 0 || n > width - filled)
                return false;
            if (run) {
                uint8_t value = 0;
                if (!in.take(value))
                    return false;
                std::memset(out + filled, value, std::size_t(n));
            } else if (!in.take(out + filled, std::size_t(n))) {
                return false;
            }
            filled += n;
        }
    }
    for (int x = 0; x < width; ++x)
        for (int c = 0; c < 4; ++c)
            row[std::size_t(x) * 4 + std::size_t(c)] = components[std::size_t(c) * std::size_t(width) + std::size_t(x)];
    return true;
}

} // namespace

bool decodeHdrBytes(const uint8_t* bytes, std::size_t size, int& width, int& height, std::vector<float>& rgb,
                    const ImageSizeLimits& limits, std::string* problem)
{
    width = height = 0;
    rgb.clear();
    ByteReader in(bytes, size);
    int64_t w = 0, h = 0;
    if (!readHeader(in, w, h, problem))
        return false;
    const std::string tooLarge = imageSizeProblem(w, h, 1, limits);
    if (!tooLarge.empty()) {
        if (problem)
            *problem = tooLarge;
        return false;
    }
    const bool encoded = encodedScanlines(in, w);
    if (!enoughData(in, w, h, encoded))
        return fail(problem, "its pixel data is cut off");

    const std::size_t rowTexels = std::size_t(w);
    std::vector<float> out(rowTexels * std::size_t(h) * 3);
    std::vector<uint8_t> row(rowTexels * 4), components(encoded ? rowTexels * 4 : 0);
    // Rows are stored from the last one of the file up.
    for (int64_t y = 0; y < h; ++y) {
        const bool ok = encoded ? readEncodedRow(in, int(w), components, row) : in.take(row.data(), row.size());
        if (!ok)
            return fail(problem, "its pixel data is damaged or cut off");
        float* target = out.data() + std::size_t(h - 1 - y) * rowTexels * 3;
        for (std::size_t x = 0; x < rowTexels; ++x)
            toFloats(row.data() + x * 4, target + x * 3);
    }
    rgb = std::move(out);
    width = int(w);
    height = int(h);
    return true;
}

bool decodeHdrImage(const std::string& path, int& width, int& height, std::vector<float>& rgb,
                    const ImageSizeLimits& limits, std::string* problem)
{
    width = height = 0;
    rgb.clear();
    QByteArray bytes;
    QFile file(QString::fromStdString(path));
    if (!isImageFile(path) || !file.open(QIODevice::ReadOnly) || file.isSequential())
        return fail(problem, "it cannot be opened");
    if (file.size() > kMaxFileBytes)
        return fail(problem, "it is too large");
    bytes = file.readAll();
    return decodeHdrBytes(reinterpret_cast<const uint8_t*>(bytes.constData()), std::size_t(bytes.size()), width, height,
                          rgb, limits, problem);
}

bool writeHdrImage(const std::string& path, int width, int height, const float* rgb)
{
    if (width <= 0 || height <= 0 || !rgb)
        return false;
    return stbi_write_hdr(path.c_str(), width, height, 3, rgb) != 0;
}

} // namespace tam
