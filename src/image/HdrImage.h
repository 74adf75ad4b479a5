#pragma once
#include "image/ImageSizeLimits.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tam {

// Decodes a Radiance HDR file (RGBE pixels, flat or run-length encoded
// scanlines, rows from the top) into three floats per texel, the last row of
// the file first. Files are read through Qt, so built-in resources (":/...")
// work too. Nothing else is taken for one: a file in any other image format
// is refused. False when the file cannot be read, is damaged or cut short, or
// claims a size beyond the limits; the outputs are then empty and problem
// (when given) says why.
bool decodeHdrImage(const std::string& path, int& width, int& height, std::vector<float>& rgb,
                    const ImageSizeLimits& limits = ImageSizeLimits(), std::string* problem = nullptr);

// The same for the bytes of a file held in memory.
bool decodeHdrBytes(const uint8_t* bytes, std::size_t size, int& width, int& height, std::vector<float>& rgb,
                    const ImageSizeLimits& limits = ImageSizeLimits(), std::string* problem = nullptr);

// Writes three floats per texel as a Radiance HDR file, rows in file order
// (the top row first). False when the file cannot be written.
bool writeHdrImage(const std::string& path, int width, int height, const float* rgb);

} // namespace tam
