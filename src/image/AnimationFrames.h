#pragma once
#include "image/ImageSizeLimits.h"

#include <cstdint>
#include <string>
#include <vector>

class QImage;
class QIODevice;

namespace tam {

// The frames of an animated image as consecutive RGBA8 images of one size,
// ready to become the layers of a 3D texture.
struct AnimationFrames {
    int width = 0;
    int height = 0;
    int count = 0;          // frames held in rgba
    float frameTime = 0.1f; // seconds per frame
    std::vector<uint8_t> rgba;
};

// Seconds per frame for a reader's delay in milliseconds. Images that give no
// delay (0 or less) play at 10 frames per second: a zero frame time would
// stall the animation clock, which divides by it.
float frameTimeFromDelay(int delayMs);

// Appends one frame, converted to RGBA8 and mirrored vertically when flip is
// set. The first frame fixes the size; a frame of another size is scaled to
// it, so that every layer has the same byte count.
void appendAnimationFrame(AnimationFrames& frames, const QImage& image, bool flip);

// Reads every decodable frame of an image file (format detected from the
// contents), up to limits.maxFrames of them. False when the file cannot be
// opened, not one frame decodes, or the frames together claim more than the
// limits allow; out then holds no frame and problem (when given) says why.
bool readAnimationFrames(const std::string& path, bool flip, AnimationFrames& out,
                         const ImageSizeLimits& limits = ImageSizeLimits(), std::string* problem = nullptr);

// The same from an open device.
bool readAnimationFrames(QIODevice& device, bool flip, AnimationFrames& out,
                         const ImageSizeLimits& limits = ImageSizeLimits(), std::string* problem = nullptr);

} // namespace tam
