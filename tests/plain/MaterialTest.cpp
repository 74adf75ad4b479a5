/*
 * Checks the material record: its default values, its byte layout, the selective copy done by
 * assign, and the conversion from percentages to stored integers. The copy test edits a fresh copy
 * of one target for each mask and compares whole records, so a field that changes without its mask
 * bit fails as surely as one that was not copied.
 */
#include <gtest/gtest.h>

#include <cstddef>

#include "Scene/Material.h"

using namespace tam;

TEST(MaterialRecord, DefaultsAndObjectMaterial)
{
    const Material m;
    EXPECT_EQ(m.Color, (wvec4{65535, 65535, 65535, 65535}));
    EXPECT_EQ(m.Light, (wvec4{0, 0, 0, 0}));
    EXPECT_EQ(m.Rough, 0);
    EXPECT_EQ(m.Metal, 0);
    EXPECT_EQ(m.LightMultiplier, 1.0f);
    EXPECT_EQ(m.Flags, 0x740);

    // Field order is the record layout.
    EXPECT_EQ(offsetof(Material, Light), 8u);
    // Four 16-bit channels take 8 bytes, so two colours fill bytes 0 to 15 and the two 16-bit
    // values end at 20, where the float starts without padding.
    EXPECT_EQ(offsetof(Material, Rough), 16u);
    EXPECT_EQ(offsetof(Material, Metal), 18u);
    EXPECT_EQ(offsetof(Material, LightMultiplier), 20u);
    EXPECT_EQ(offsetof(Material, Flags), 24u);

    Material v;
    v.Rough = -3;
    v.Metal = 100;
    EXPECT_EQ(objectMaterial(v, 2), (ivec4{-6, 200, 0, 0}));
    v.Rough = -32766;
    v.Metal = 32766;
    // Doubling -32766 gives -65532, which no longer fits 16 bits, so the product has to be formed
    // and returned in int.
    EXPECT_EQ(v.objectMaterial(2), (ivec4{-65532, 65532, 0, 0}));
}

TEST(MaterialAssign, CopiesOnlyTheMaskedParts)
{
    Material dst;
    dst.Color = {1, 2, 3, 4};
    dst.Light = {5, 6, 7, 8};
    dst.Rough = 9;
    dst.Metal = 10;
    dst.LightMultiplier = 0.5f;
    dst.Flags = 0x10000 | 0x400 | 0x40 | 0x1; // outside bits, TwoSided, Lit

    Material src;
    src.Color = {100, 200, 300, 400};
    src.Light = {500, 600, 700, 800};
    // Both values lie just outside the range -32766 to 32766, so the cases that copy them show the
    // clamp.
    src.Rough = 32767;
    src.Metal = -32768;
    src.LightMultiplier = 4.0f;
    src.Flags = 0x20000 | 0x800 | 0x200 | 0x80 | 0x2; // outside bits, Flipped, Features, ColorIsLight

    auto changed = [&](auto edit) {
        Material m = dst;
        edit(m);
        return m;
    };
    struct Case {
        int mask;
        Material expected;
    };
    const Case cases[] = {
        {0, dst},
        {0x1, changed([](Material& m) {
             m.Color = {100, 200, 300, 4};
         })},
        {0x10, changed([](Material& m) { m.Color.w = 400; })},
        {0x11, changed([](Material& m) {
             m.Color = {100, 200, 300, 400};
         })},
        {0x2, changed([](Material& m) {
             m.Light = {500, 600, 700, 8};
         })},
        {0x20, changed([](Material& m) { m.Light.w = 800; })},
        {0x22, changed([](Material& m) {
             m.Light = {500, 600, 700, 800};
         })},
        {0x4, changed([](Material& m) { m.Rough = 32766; })},     // clamped
        {0x8, changed([](Material& m) { m.Metal = -32766; })},    // clamped
        {0x800, changed([](Material& m) { m.Flags |= 0x800; })},  // sets Flipped, TwoSided kept
        {0x400, changed([](Material& m) { m.Flags &= ~0x400; })}, // clears TwoSided
        {0x1000, changed([](Material& m) { m.LightMultiplier = 4.0f; })},
        {-1, changed([](Material& m) {
             m.Color = {100, 200, 300, 400};
             m.Light = {500, 600, 700, 800};
             m.Rough = 32766;
             m.Metal = -32766;
             m.LightMultiplier = 4.0f;
             // Even with every mask bit set, 0x10000 and 0x1 survive from the target and 0x20000
             // and 0x2 do not arrive, while 0x400 and 0x40 are cleared because the source lacks
             // them.
             m.Flags = 0x10000 | 0x800 | 0x200 | 0x80 | 0x1; // switches from src, the rest kept
         })},
    };
    for (const Case& c : cases) {
        Material m = dst;
        m.assign(src, c.mask);
        EXPECT_EQ(m, c.expected) << "mask 0x" << std::hex << c.mask;
    }

    // A flag bit in the mask copies the source's bit both ways.
    Material flipped;
    flipped.Flags |= Material::Flipped;
    Material plain;
    plain.assign(flipped, Material::Flipped);
    EXPECT_EQ(plain.Flags, 0x740 | 0x800);
    plain.assign(Material(), Material::Flipped);
    EXPECT_EQ(plain.Flags, 0x740);

    // In-range values pass through unclamped.
    src.Rough = -32766;
    src.Metal = 1234;
    Material m;
    m.assign(src, Material::MaskRough | Material::MaskMetal);
    EXPECT_EQ(m.Rough, -32766);
    EXPECT_EQ(m.Metal, 1234);
}

TEST(MaterialRecord, PercentEncodings)
{
    // Fractions are cut toward zero after the offset: 0.001 percent gives -32766 + 0.655 =
    // -32765.345, stored as -32765, while 25 percent of 65535 is 16383.75, stored as 16383. Inputs
    // outside 0 to 100 take the end values.
    const struct {
        float percent;
        int value;   // Rough and Metal
        int channel; // Alpha and Thick
    } cases[] = {
        {0.0f, -32766, 0},      {50.0f, 0, 32767},   {100.0f, 32766, 65535}, {25.0f, -16383, 16383},
        {33.3f, -10943, 21823}, {-10.0f, -32766, 0}, {250.0f, 32766, 65535}, {0.001f, -32765, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Material::valueFromPercent(c.percent), c.value) << c.percent;
        EXPECT_EQ(Material::channelFromPercent(c.percent), c.channel) << c.percent;
    }
}
