/*
 * Copies chosen parts of one material into another under a bit mask and converts panel percentages
 * to the stored integers, pulling converted numbers into range rather than rejecting them.
 */
#include "Scene/Material.h"

#include <algorithm>

namespace tam {

namespace {

int16_t clampValue(int16_t v)
{
    return int16_t(std::clamp<int>(v, -Material::ValueLimit, Material::ValueLimit));
}

// Copies the masked colour channels: all four, red/green/blue only, or the
// fourth only.
void assignChannels(wvec4& dst, const wvec4& src, bool rgb, bool fourth)
{
    if (rgb && fourth) {
        dst = src;
    } else if (rgb) {
        dst.x = src.x;
        dst.y = src.y;
        dst.z = src.z;
    } else if (fourth) {
        dst.w = src.w;
    }
}

// Truncates toward zero into lo..hi; a value that is no number gives zero.
int truncateInto(float v, int lo, int hi)
{
    // NaN differs from itself; it must leave here because converting it to int is undefined.
    if (!(v == v))
        return 0;
    // The float clamp keeps huge values convertible to int, and the int clamp sets the exact
    // limit: for 0..65535, 70000 becomes 65536, then 65535.
    return std::clamp(int(std::clamp(v, float(lo) - 1.0f, float(hi) + 1.0f)), lo, hi);
}

} // namespace

int16_t Material::valueFromPercent(float percent)
{
    // For example, 75 % gives 0.5 x 32766 = 16383.
    return int16_t(truncateInto((percent / 50.0f - 1.0f) * float(ValueLimit), -ValueLimit, ValueLimit));
}

uint16_t Material::channelFromPercent(float percent)
{
    return uint16_t(truncateInto(percent / 100.0f * 65535.0f, 0, 65535));
}

void Material::assign(const Material& src, int mask)
{
    assignChannels(Color, src.Color, mask & MaskColor, mask & MaskAlpha);
    assignChannels(Light, src.Light, mask & MaskLight, mask & MaskThick);
    if (mask & MaskRough)
        Rough = clampValue(src.Rough);
    if (mask & MaskMetal)
        Metal = clampValue(src.Metal);
    // A masked switch is taken over whether on or off; the others keep their state.
    for (int32_t bit : {Lit, ColorIsLight, Contours, Features, TwoSided, Flipped})
        if (mask & bit)
            Flags = (Flags & ~bit) | (src.Flags & bit);
    if (mask & MaskLightMultiplier)
        LightMultiplier = src.LightMultiplier;
}

ivec4 Material::objectMaterial(int scale) const
{
    return ivec4{Rough * scale, Metal * scale, 0, 0};
}

} // namespace tam
