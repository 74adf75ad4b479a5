#pragma once

namespace tam {

// The image a stamp brush presses into the surface: texel values, sampled
// bilinearly at texel coordinates with the indices clamped to the image.
class StampImage {
public:
    virtual ~StampImage() = default;
    virtual int width() const = 0;
    virtual int height() const = 0;
    // The largest value a texel can hold.
    virtual float maxValue() const = 0;
    virtual float sample(float x, float y) const = 0;
};

} // namespace tam
