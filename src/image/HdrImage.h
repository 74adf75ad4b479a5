#pragma once
#include <string>
#include <vector>

namespace tam {

// Decodes a Radiance HDR file (or any other image the decoder reads) into
// three floats per texel, the last row of the file first. Files are read
// through Qt, so built-in resources (":/...") work too. False when the file
// cannot be read or decoded; the outputs are then empty.
bool decodeHdrImage(const std::string& path, int& width, int& height, std::vector<float>& rgb);

// Writes three floats per texel as a Radiance HDR file, rows in file order
// (the top row first). False when the file cannot be written.
bool writeHdrImage(const std::string& path, int width, int height, const float* rgb);

} // namespace tam
