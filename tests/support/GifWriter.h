/*
 * Builds a whole GIF file in memory from frames of palette indices, so the colour of each pixel
 * can be worked out from its index. gifFrame fills a frame with a computed pattern; encodeGif
 * writes the header, the palette, then each frame's delay and pixel codes.
 */
#pragma once
// A minimal GIF89a writer for the image tests: 256-colour global palette,
// LZW codes kept at 9 bits by clearing the table often (no compression).
#include <cstdint>
#include <string>
#include <vector>

namespace tam::test {

struct GifFrame {
    int width = 0, height = 0;
    int delayCentiseconds = 0;
    std::vector<uint8_t> indices; // width x height palette indices, top row first
};

inline std::vector<uint8_t> encodeGif(int screenWidth, int screenHeight, const std::vector<GifFrame>& frames)
{
    std::vector<uint8_t> out;
    auto u8 = [&](int v) { out.push_back(uint8_t(v)); };
    // GIF stores 16-bit numbers low byte first: 300 goes out as 0x2C, 0x01.
    auto u16 = [&](int v) {
        u8(v & 0xff);
        u8((v >> 8) & 0xff);
    };
    for (char c : std::string("GIF89a"))
        u8(c);
    u16(screenWidth);
    u16(screenHeight);
    u8(0xF7); // global table of 256 entries
    u8(0);
    u8(0);
    for (int i = 0; i < 256; ++i) { // palette entry i: (i, 255 - i, i / 2)
        u8(i);
        u8(255 - i);
        u8(i / 2);
    }
    for (const GifFrame& f : frames) {
        u8(0x21);
        u8(0xF9);
        u8(4);
        u8(0x04);
        u16(f.delayCentiseconds);
        u8(0);
        u8(0);
        u8(0x2C);
        u16(0);
        u16(0);
        u16(f.width);
        u16(f.height);
        u8(0);
        u8(8); // minimum code size
        std::vector<uint8_t> bits;
        uint32_t acc = 0;
        int n = 0;
        // Codes are packed from the low bit up. After the opening 256 one bit (1) is left over, so
        // index 5 gives 1 | 5 << 1 = 11 as the next byte.
        auto code = [&](int c) {
            acc |= uint32_t(c) << n;
            n += 9;
            while (n >= 8) {
                bits.push_back(uint8_t(acc & 0xff));
                acc >>= 8;
                n -= 8;
            }
        };
        code(256);
        int sinceClear = 0;
        for (uint8_t index : f.indices) {
            // A decoder adds a table entry per code from 258 on and widens its codes near 512; 200
            // codes stay well below that.
            if (sinceClear == 200) {
                code(256);
                sinceClear = 0;
            }
            code(index);
            ++sinceClear;
        }
        code(257);
        if (n > 0)
            bits.push_back(uint8_t(acc & 0xff));
        // A length is one byte, so 600 bytes go out as blocks of 255, 255 and 90; a zero length
        // ends them.
        for (size_t i = 0; i < bits.size(); i += 255) {
            const size_t len = std::min<size_t>(255, bits.size() - i);
            u8(int(len));
            out.insert(out.end(), bits.begin() + long(i), bits.begin() + long(i + len));
        }
        u8(0);
    }
    u8(0x3B);
    return out;
}

inline GifFrame gifFrame(int width, int height, int delay, uint8_t base)
{
    GifFrame f;
    f.width = width;
    f.height = height;
    f.delayCentiseconds = delay;
    // The index wraps at 256: base 250 at (10, 0) gives 4.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            f.indices.push_back(uint8_t(base + x + 16 * y));
    return f;
}

} // namespace tam::test
