#pragma once
#include "image/ImageSizeLimits.h"

#include <string>

class QImage;
class QImageReader;

namespace tam {

// True when the path names a regular file (or a built-in resource) that may
// be read as an image. Image paths come from scene files too: a device or a
// pipe named there must not block the reader or feed it without end.
bool isImageFile(const std::string& path);

// Empty when the image the reader is about to decode claims a size within
// the limits for the given number of frames; otherwise why it is refused. An
// image whose size cannot be told before decoding is refused too.
std::string claimedSizeProblem(QImageReader& reader, int frames, const ImageSizeLimits& limits);

// Reads one image file (format detected from the contents) after checking
// its claimed size. False when it cannot be read or is too large; problem
// (when given) then says why.
bool readImageFile(const std::string& path, QImage& image, const ImageSizeLimits& limits = ImageSizeLimits(),
                   std::string* problem = nullptr);

} // namespace tam
