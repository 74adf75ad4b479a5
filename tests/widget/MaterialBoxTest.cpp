// The material editor: what its rows send through the hub (the whole
// material and the bit of the field), the conversions between the stored
// values and the percentages shown, the apply-mask mode, and which rows the
// render style leaves usable.
#include "KitEvents.h"
#include "OpenGL/Rendering.h"
#include "Scene/Communicate.h"
#include "Widgets/ColorWidgets.h"
#include "Widgets/DoubleEdit.h"
#include "Widgets/MaterialBox.h"

#include <QPushButton>
#include <QTabWidget>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

using tam::Material;
using tam::MaterialBox;
using tam::RenderStyle;

namespace {

// One emission of the hub's sendMaterial signal. The material is a copy, so a test can still
// inspect it after the editor has moved on or been destroyed.
struct Sent {
    Material material;
    int bit = 0;
};

// Records what the editor sends while it lives, and restores the style.
class MaterialBoxTest : public ::testing::Test {
protected:
    // Fixes the render style before a test opens an editor, because the style decides which rows
    // are enabled. Both lambdas capture this and are connected without a context object, so Qt
    // won't drop them when the fixture dies; their handles are kept for TearDown.
    void SetUp() override
    {
        style = tam::Rendering::instance().RenderStyle;
        tam::Rendering::instance().RenderStyle = RenderStyle::rsPBR;
        Communicate& hub = Communicate::instance();
        connections.push_back(QObject::connect(&hub, &Communicate::sendMaterial, [this](Material m, int bit) {
            sent.push_back({m, bit});
        }));
        connections.push_back(QObject::connect(&hub, &Communicate::sendMask, [this](int m) { masks.push_back(m); }));
    }
    void TearDown() override
    {
        // The hub is a singleton that outlives the fixture. A connection left behind would call a
        // lambda whose this is gone as soon as a later test makes the hub emit.
        for (const QMetaObject::Connection& c : connections)
            QObject::disconnect(c);
        tam::Rendering::instance().RenderStyle = style;
    }

    // Shows the box before handing it over, since isVisible() is false for children of a window
    // that was never shown. The caller owns the box, and whatever the test wants from the render
    // style must be set before this call.
    std::unique_ptr<MaterialBox> open(const Material& m, int mask, bool maskMode)
    {
        auto box = std::make_unique<MaterialBox>(m, mask, maskMode);
        box->show();
        kit::step();
        return box;
    }

    // The style found by SetUp, put back by TearDown so that other tests in the process don't
    // inherit a changed singleton.
    RenderStyle style = RenderStyle::rsPBR;
    std::vector<QMetaObject::Connection> connections;
    std::vector<Sent> sent;
    std::vector<int> masks;
};

TEST_F(MaterialBoxTest, ValueRowsConvertBothWaysAndSendTheirBit)
{
    struct Case {
        const char* row;
        double percent;
        int bit;
        int stored;
    };
    // Alpha and thick run from 0 to 65535, while rough and metal are signed and centred on zero:
    // the stored value is (percent / 50 - 1) * 32766, so 0 gives -32766, 50 gives 0 and 100 gives
    // 32766.
    const Case cases[] = {
        {"alpha", 100, Material::MaskAlpha, 65535}, {"alpha", 0, Material::MaskAlpha, 0},
        {"thick", 100, Material::MaskThick, 65535}, {"thick", 0, Material::MaskThick, 0},
        {"rough", 0, Material::MaskRough, -32766},  {"rough", 50, Material::MaskRough, 0},
        {"rough", 100, Material::MaskRough, 32766}, {"metal", 0, Material::MaskMetal, -32766},
        {"metal", 100, Material::MaskMetal, 32766},
    };
    Material start;
    // Each channel gets its own value, so a swapped or overwritten one shows up. The alpha of
    // 30000 and thickness of 7000 also differ from both ends of the range, which makes every alpha
    // and thick case a real change.
    start.Color = {1000, 2000, 3000, 30000};
    start.Light = {4000, 5000, 6000, 7000};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.row) + " " + std::to_string(c.percent));
        // The record spans the whole loop, so it is emptied before each editor opens; the count of
        // one below then belongs to this case alone.
        sent.clear();
        auto box = open(start, 0xFFFF, false);
        EXPECT_TRUE(sent.empty()) << "opening the editor sends nothing";
        const std::string row = c.row;
        DoubleEdit* edit = row == "alpha"   ? box->editAlpha
                           : row == "thick" ? box->editThick
                           : row == "rough" ? box->editRough
                                            : box->editMetal;
        edit->setValue(c.percent);
        // This has to be an ASSERT, because sent[0] is read right after it.
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].bit, c.bit);
        const Material& m = sent[0].material;
        // Alpha and thickness have no fields of their own: they travel in the w channels of Color
        // and Light.
        const int stored = row == "alpha" ? m.Color.w : row == "thick" ? m.Light.w : row == "rough" ? m.Rough : m.Metal;
        EXPECT_EQ(stored, c.stored);
        // The other fields go out as they came in.
        EXPECT_EQ(m.Color.x, 1000);
        EXPECT_EQ(m.Light.z, 6000);
        EXPECT_EQ(m.Flags, start.Flags);
    }

    // The stored values shown as percentages.
    Material extremes;
    // The opposite direction, from stored value to percentage: -32766 must read as 0 and 32766 as
    // 100.
    extremes.Rough = -32766;
    extremes.Metal = 32766;
    extremes.Color.w = 65535;
    extremes.Light.w = 0;
    auto box = open(extremes, 0xFFFF, false);
    EXPECT_DOUBLE_EQ(box->editRough->committedValue, 0.0);
    EXPECT_DOUBLE_EQ(box->editMetal->committedValue, 100.0);
    EXPECT_DOUBLE_EQ(box->editAlpha->committedValue, 100.0);
    EXPECT_DOUBLE_EQ(box->editThick->committedValue, 0.0);
}

TEST_F(MaterialBoxTest, PressingTheColourRingSendsTheColourAndKeepsAlpha)
{
    Material start;
    start.Color = {65535, 0, 0, 12345};
    auto box = open(start, 0xFFFF, false);
    ColorWheel* wheel = box->wheelColor;
    // Halfway across the ring, opposite red's hue.
    const float r = 0.5f * (wheel->innerRadius + wheel->outerRadius);
    // The wheel's centre is measured from the bottom edge, while Qt mouse positions count down
    // from the top, hence height() minus center.y. Subtracting r from x lands left of the centre,
    // in the middle of the ring's band.
    kit::press(wheel, QPointF(wheel->center.x - r, wheel->height() - wheel->center.y));
    kit::release(wheel, QPointF(wheel->center.x - r, wheel->height() - wheel->center.y));
    // Press and release may each send, so the count is left open and the checks look at the last
    // message.
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back().bit, Material::MaskColor);
    EXPECT_EQ(sent.back().material.Color.w, 12345);
    EXPECT_NE(sent.back().material.Color.x, 65535) << "the hue moved away from red";
    EXPECT_EQ(box->boxColor->color.x, sent.back().material.Color.x) << "the swatch follows the wheel";
}

TEST_F(MaterialBoxTest, FlagButtonsSetAndClearTheirBit)
{
    Material start;
    start.Flags = Material::Lit;
    auto box = open(start, 0xFFFF, false);
    EXPECT_TRUE(box->buttonLit->isChecked());
    EXPECT_FALSE(box->buttonTwoSided->isChecked());
    kit::click(box->buttonTwoSided, QPointF(5, 5));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].bit, Material::TwoSided);
    EXPECT_EQ(sent[0].material.Flags, Material::Lit | Material::TwoSided);
    // The second click clears the flag. The bit sent is still TwoSided, because it names the field
    // that changed and not its new state; the state is in Flags, where Lit must survive both
    // clicks.
    kit::click(box->buttonTwoSided, QPointF(5, 5));
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].bit, Material::TwoSided);
    EXPECT_EQ(sent[1].material.Flags, Material::Lit);
    EXPECT_TRUE(masks.empty()) << "normal mode has no apply mask";
}

TEST_F(MaterialBoxTest, ApplyMaskModeTogglesRowsAndSendsTheWholeMask)
{
    // Mask 0x3 holds the colour bit 0x1 and the light bit 0x2, so just those two rows start
    // switched on.
    auto box = open(Material(), 0x3, true);
    EXPECT_TRUE(box->buttonColor->isChecked());
    EXPECT_TRUE(box->buttonLight->isChecked());
    EXPECT_TRUE(box->wheelColor->isEnabled());
    EXPECT_TRUE(box->wheelLight->isEnabled());
    for (DoubleEdit* edit : {box->editAlpha, box->editThick, box->editRough, box->editMetal})
        EXPECT_FALSE(edit->isEnabled());
    // No flags, no multiplier; the switch row is four equal widgets.
    for (QPushButton* flag : {box->buttonLit, box->buttonColorIsLight, box->buttonContours, box->buttonFeatures,
                              box->buttonTwoSided, box->buttonFlipped})
        EXPECT_FALSE(flag->isVisible());
    EXPECT_FALSE(box->editLightMultiplier->isVisible());
    // Four widgets share the 256 pixel row, 64 each.
    for (QWidget* w : std::initializer_list<QWidget*>{box->buttonColor, box->boxColor, box->buttonLight, box->boxLight})
        EXPECT_EQ(w->width(), 64);

    kit::click(box->buttonAlpha, QPointF(5, 5));
    EXPECT_TRUE(box->editAlpha->isEnabled());
    ASSERT_EQ(masks.size(), 1u);
    // Alpha's bit 0x10 joins the initial 0x3, giving 0x13. The message carries the full mask, not
    // the bit that changed.
    EXPECT_EQ(masks[0], 0x13);

    // Pressing Light shows its page, and the click drops its apply bit.
    kit::click(box->buttonLight, QPointF(5, 5));
    EXPECT_EQ(box->tabs->currentIndex(), 1);
    EXPECT_FALSE(box->wheelLight->isEnabled());
    // Light's bit 0x2 leaves 0x13, giving 0x11.
    EXPECT_EQ(masks.back(), 0x11);
    EXPECT_TRUE(sent.empty()) << "toggles send the mask only";
}

TEST_F(MaterialBoxTest, TheRenderStyleLeavesOnlyTheRowsItShows)
{
    struct Case {
        RenderStyle style;
        // values covers the colour, light and material rows with the Lit and ColorIsLight buttons;
        // outlines covers Contours and Features.
        bool values, outlines;
    };
    for (const Case& c : {Case{RenderStyle::rsPBR, true, true}, Case{RenderStyle::rsShaded, false, true},
                          Case{RenderStyle::rsNormals, false, false}}) {
        SCOPED_TRACE(int(c.style));
        // Set before open(), so each pass builds a new editor under its own style. TearDown undoes
        // the last one.
        tam::Rendering::instance().RenderStyle = c.style;
        auto box = open(Material(), 0xFFFF, false);
        for (QWidget* w : std::initializer_list<QWidget*>{
                 box->wheelColor, box->wheelLight, box->boxColor, box->boxLight, box->editLightMultiplier,
                 box->editAlpha, box->editThick, box->editRough, box->editMetal, box->buttonColor, box->buttonLight,
                 box->buttonLit, box->buttonColorIsLight})
            EXPECT_EQ(w->isEnabled(), c.values);
        EXPECT_EQ(box->buttonContours->isEnabled(), c.outlines);
        EXPECT_EQ(box->buttonFeatures->isEnabled(), c.outlines);
        // These two stay usable in all three styles, so they are checked against true and not a
        // column of the table.
        EXPECT_TRUE(box->buttonTwoSided->isEnabled());
        EXPECT_TRUE(box->buttonFlipped->isEnabled());
        // The switch row of the normal mode: five widgets over 256 pixels.
        EXPECT_EQ(box->buttonColor->width(), 51);
        // 256 doesn't divide by five: 51 each makes 255, and the last widget takes the spare
        // pixel.
        EXPECT_EQ(box->boxLight->width(), 52);
    }
}

} // namespace
