#pragma once
#include <cstdint>

#include "math/Vector3.h"

namespace tam {

// The material of an object: a plain 28-byte record, copied by value and sent
// through signals together with a mask of the parts to apply.
struct Material {
    // Switches in Flags.
    static constexpr int32_t Lit = 0x40;
    static constexpr int32_t ColorIsLight = 0x80;
    static constexpr int32_t Contours = 0x100;
    static constexpr int32_t Features = 0x200;
    static constexpr int32_t TwoSided = 0x400;
    static constexpr int32_t Flipped = 0x800;

    // Mask bits of assign (the same numbers the material editor sends); the
    // switches use their own values as mask bits.
    static constexpr int MaskColor = 0x1; // Color red, green, blue
    static constexpr int MaskLight = 0x2; // Light red, green, blue
    static constexpr int MaskRough = 0x4;
    static constexpr int MaskMetal = 0x8;
    static constexpr int MaskAlpha = 0x10; // Color alpha
    static constexpr int MaskThick = 0x20; // Light fourth channel
    static constexpr int MaskLightMultiplier = 0x1000;
    static constexpr int MaskAll = -1;

    // Roughness and metalness span -ValueLimit..ValueLimit (0 % .. 100 %).
    static constexpr int ValueLimit = 32766;

    wvec4 Color{65535, 65535, 65535, 65535}; // surface colour, then alpha (opacity)
    wvec4 Light{0, 0, 0, 0};                 // glow colour, then thickness
    int16_t Rough = 0;
    int16_t Metal = 0;
    float LightMultiplier = 1.0f;
    int32_t Flags = Lit | Contours | Features | TwoSided;

    // Copies the parts of src selected by mask. Rough and Metal are clamped
    // into range; Flags bits outside the six switches are never copied.
    void assign(const Material& src, int mask);

    // The panel's percentages as stored: Rough and Metal run from
    // -ValueLimit at 0 % through 0 at 50 % to ValueLimit at 100 %; Alpha and
    // Thick from 0 to 65535. Both truncate.
    static int16_t valueFromPercent(float percent);
    static uint16_t channelFromPercent(float percent);

    // (Rough x scale, Metal x scale, 0, 0), the shaders' "ObjectMaterial".
    ivec4 objectMaterial(int scale) const;

    friend bool operator==(const Material& a, const Material& b)
    {
        return a.Color == b.Color && a.Light == b.Light && a.Rough == b.Rough && a.Metal == b.Metal &&
               a.LightMultiplier == b.LightMultiplier && a.Flags == b.Flags;
    }
    friend bool operator!=(const Material& a, const Material& b) { return !(a == b); }
};

static_assert(sizeof(Material) == 28, "Material is a 28-byte record");

inline ivec4 objectMaterial(const Material& material, int scale)
{
    return material.objectMaterial(scale);
}

} // namespace tam
