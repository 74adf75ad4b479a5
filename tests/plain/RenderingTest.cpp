// Render settings: the defaults of a fresh start, the lighting textures, the
// shader-layer lists, the Groups setter and the working-colour conversion.
#include "Scene/Communicate.h"
#include "OpenGL/Environment.h"
#include "OpenGL/Rendering.h"
#include "OpenGL/TextureManager.h"

#include <QFile>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <iterator>

namespace {

using namespace tam;

using RenderingTest = ::testing::Test;

// The settings are one shared instance, so this holds only while nothing has altered them. The
// tests below that change a setting put it back for that reason.
TEST_F(RenderingTest, FreshSettingsHaveTheirDefaults)
{
    const Rendering& r = Rendering::instance();
    struct Option {
        const char* name;
        int value;
        int expected;
    };
    const Option options[] = {
        {"DepthTest", r.DepthTest, 1},
        {"Sculpting", r.Sculpting, 0},
        {"Groups", r.Groups, 1},
        {"TwoSided", r.TwoSided, 0},
        {"Backface", r.Backface, 0},
        {"Contour", r.Contour, 1},
        {"SolidWire", r.SolidWire, 0},
        {"Wireframe", r.Wireframe, 0},
        {"Glow", r.Glow, 1},
        {"Bloom", r.Bloom, 0},
        {"EdgeDetection", r.EdgeDetection, 0},
        {"SSAO", r.SSAO, 0},
        {"Noise", r.Noise, 0},
        {"ComputeDepthRange", r.ComputeDepthRange, 1},
        {"ShowCurves", r.ShowCurves, 1},
        {"ShowTransparent", r.ShowTransparent, 1},
        {"IDsRender0", r.IDsRender0, 0},
        {"IDsRender1", r.IDsRender1, 1},
        {"RotateEnvironment", r.RotateEnvironment, 0},
        {"IdBase", r.IdBase, 1},
        {"RenderStyle", int(r.RenderStyle), int(RenderStyle::rsPBR)},
    };
    for (const Option& o : options)
        EXPECT_EQ(o.value, o.expected) << o.name;

    // Floats widen to double without loss, so exact comparison works, provided a float setting is
    // compared with a float literal: 0.05f and 0.05 are different doubles.
    struct Value {
        const char* name;
        double value;
        double expected;
    };
    // The length of (-1, 1, 2) is the root of 1 + 1 + 4, so the light direction is a unit vector.
    const double s6 = std::sqrt(6.0);
    const Value values[] = {
        {"Time", r.Time, 0.0},
        {"FPS", r.FPS, 0.0},
        {"NoiseAmount", r.NoiseAmount, 0.05f},
        {"SSAOStrength", r.SSAOStrength, 1.0},
        {"DepthMapOffset", r.DepthMapOffset, -0.47f},
        {"DepthMapScale", r.DepthMapScale, 19.0},
        {"GlowStrength", r.GlowStrength, 128.0},
        {"BloomMultiplier", r.BloomMultiplier, 0.001f},
        {"Exposure", r.Exposure, 1.0},
        {"Gamma", r.Gamma, 2.2f},
        {"LightDirection.x", r.LightDirection.x, float(-1.0 / s6)},
        {"LightDirection.y", r.LightDirection.y, float(1.0 / s6)},
        {"LightDirection.z", r.LightDirection.z, float(2.0 / s6)},
        {"Mouse.x", r.Mouse.x, 0.0},
        {"Mouse.y", r.Mouse.y, 0.0},
        {"Mouse.z", r.Mouse.z, 0.0},
    };
    for (const Value& v : values)
        EXPECT_EQ(v.value, v.expected) << v.name;

    EXPECT_EQ(r.ContourColor, (wvec4{0, 0, 0, 0x8000}));
    EXPECT_EQ(r.SelectionColor, (wvec4{0xef00, 0xba00, 0x4000, 0xff00}));
    EXPECT_EQ(r.BackgroundColor, (wvec4{0x2200, 0x2200, 0x2200, 0xff00}));
    EXPECT_EQ(r.ObjectsColor, (wvec4{0xaa00, 0xaa00, 0xaa00, 0xff00}));
    EXPECT_EQ(r.EnvironmentRotation, Matrix3<double>::identity());

    // The enumerators must keep the numbers 0 to 6 in this order; the style loop further down
    // casts plain integers to styles.
    const RenderStyle styles[] = {RenderStyle::rsFlat,    RenderStyle::rsDepth,  RenderStyle::rsIDs,
                                  RenderStyle::rsNormals, RenderStyle::rsShaded, RenderStyle::rsMatCap,
                                  RenderStyle::rsPBR};
    for (int i = 0; i < kRenderStyleCount; ++i)
        EXPECT_EQ(int(styles[i]), i);
}

TEST_F(RenderingTest, LightingTexturesComeFromTheCacheWithTheirSampling)
{
    const Rendering& r = Rendering::instance();
    TextureManager& cache = TextureManager::instance();
    ASSERT_NE(r.environment(), nullptr);
    // Comparing addresses shows that the settings use the cached texture itself and not a second
    // load of the same file.
    EXPECT_EQ(r.environment(), cache.find(":/PBR/Newport_Loft_Ref.hdr").get());
    struct Case {
        Texture* texture;
        const char* path;
        GLint wrap;
    };
    // The wrap mode belongs to the use: clamping keeps samples at the border of a lookup image
    // from blending with the opposite edge, while the hues are meant to repeat.
    const Case cases[] = {
        {r.MatCap, ":/Materials/MatCaps/RedClay.png", GL_CLAMP_TO_EDGE},
        {r.Hues, ":/Images/light_hues.png", GL_REPEAT},
        {r.BRDF, ":/PBR/ibl_brdf_lut.png", GL_CLAMP_TO_EDGE},
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.texture, nullptr) << c.path;
        EXPECT_EQ(c.texture, cache.find(c.path).get()) << c.path;
        EXPECT_EQ(c.texture->wrap, c.wrap) << c.path;
        EXPECT_EQ(c.texture->filter, GL_LINEAR) << c.path;
        EXPECT_FALSE(c.texture->LoadError) << c.path;
    }
    EXPECT_EQ(r.Alpha.get(), nullptr);
}

TEST_F(RenderingTest, FourListsOfFiveDisabledLayersWithTheirHeaders)
{
    const Rendering& r = Rendering::instance();
    // A file that cannot be opened gives an empty string instead of a failure, so the caller has
    // to check. Text mode turns line ends into a single newline, which the replacement below
    // relies on.
    auto text = [](const char* path) {
        QFile f(QString::fromUtf8(path));
        return f.open(QIODevice::ReadOnly | QIODevice::Text) ? QString::fromUtf8(f.readAll()) : QString();
    };
    // The inputs both kinds share stand in one piece, put in place.
    const QString inputs = text(":/shaders/ShaderIO/LayerInputs.glsl");
    // An empty text would make the `contains` checks below pass without proving anything.
    ASSERT_FALSE(inputs.isEmpty());
    // The whole include line goes, its newline included, and the shared text takes its place. If
    // the line in the file were spelled differently, nothing would be replaced and the `#include`
    // check below would fail.
    auto header = [&](const char* path) {
        return text(path).replace(QStringLiteral("#include \"ShaderIO/LayerInputs.glsl\"\n"), inputs);
    };
    const QString opaque = header(":/shaders/ShaderIO/OpaqueIO.glsl");
    const QString final = header(":/shaders/ShaderIO/FinalShaderIO.glsl");
    for (const QString& h : {opaque, final}) {
        EXPECT_TRUE(h.contains(inputs));
        EXPECT_FALSE(h.contains(QStringLiteral("#include")));
    }
    const std::pair<const std::deque<ShaderLayer>*, QString> lists[] = {
        {&r.LayersPreOpaque, opaque},
        {&r.LayersPostOpaque, opaque},
        {&r.LayersPostComposit, final},
        {&r.LayersFinal, final},
    };
    for (const auto& list : lists) {
        ASSERT_EQ(list.first->size(), 5u);
        for (const ShaderLayer& layer : *list.first) {
            EXPECT_FALSE(layer.Enabled);
            // A new layer is marked dirty although it is disabled and has neither source nor
            // program.
            EXPECT_TRUE(layer.Dirty);
            EXPECT_TRUE(layer.Source.isEmpty());
            EXPECT_FALSE(layer.Program);
            EXPECT_EQ(layer.Textures.size(), 8u);
            EXPECT_EQ(layer.Header, list.second);
        }
    }
}

// Each list's layers, its button text and the folder its file dialogs
// start in: Post Composit layers share the Final folder.
TEST_F(RenderingTest, ShaderLayerListsKeepTheirLayersNamesAndFolders)
{
    Rendering& r = Rendering::instance();
    struct Case {
        ShaderLayerList list;
        const std::deque<ShaderLayer>* layers;
        const char* name;
        ShaderFolder folder;
    };
    const Case cases[] = {
        {ShaderLayerList::slPreOpaque, &r.LayersPreOpaque, "Pre Opaque", ShaderFolder::sfPre},
        {ShaderLayerList::slPostOpaque, &r.LayersPostOpaque, "Post Opaque", ShaderFolder::sfPost},
        {ShaderLayerList::slPostComposit, &r.LayersPostComposit, "Post Composit", ShaderFolder::sfFinal},
        {ShaderLayerList::slFinal, &r.LayersFinal, "Final", ShaderFolder::sfFinal},
    };
    // This must stop the test on a mismatch, because the loop indexes `kShaderLayerLists` with the
    // positions of this table.
    ASSERT_EQ(std::size(cases), kShaderLayerLists.size());
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kShaderLayerLists[i], c.list); // the frame's order
        // The addresses must match: `layers` gives access to the member itself, so a change made
        // through it reaches the settings.
        EXPECT_EQ(&r.layers(c.list), c.layers);
        EXPECT_STREQ(shaderLayerListName(c.list), c.name);
        EXPECT_EQ(shaderFolderOf(c.list), c.folder);
    }
}

TEST_F(RenderingTest, SetGroupsSignalsOnlyAChange)
{
    Rendering& r = Rendering::instance();
    const bool was = r.Groups != 0;
    // The spy counts from its construction on, so earlier signals do not disturb the numbers.
    QSignalSpy updates(&Communicate::instance(), &Communicate::signalUpdateViews);
    r.setGroups(was);
    EXPECT_EQ(updates.count(), 0);
    r.setGroups(!was);
    EXPECT_EQ(updates.count(), 1);
    EXPECT_EQ(r.Groups != 0, !was);
    // Restores the setting for the other tests and also shows that changing back signals once
    // more.
    r.setGroups(was);
    EXPECT_EQ(updates.count(), 2);
}

TEST_F(RenderingTest, LinearColorByStyle)
{
    Rendering& r = Rendering::instance();
    // Style, gamma and exposure are saved because the instance is shared. The checks below are all
    // EXPECTs, which do not leave the test early, so the restoring lines are reached.
    const RenderStyle style = r.RenderStyle;
    const float gamma = r.Gamma, exposure = r.Exposure;

    // The expected PBR value is p / (1.0001 - p) / exposure, with p the channel raised to gamma.
    // The channel 0x8000 gives p of about 0.218 and a result of about 0.278, or 0.139 at exposure
    // 2. The 1.0001 keeps the divisor above zero at full intensity. Settings are read at each
    // call, so the exposure loop below needs no second formula.
    const auto pbr = [&](uint16_t channel) {
        const double p = std::pow(double(float(channel) / 65535.0f), double(r.Gamma));
        return float(p / (1.0001 - p) / double(r.Exposure));
    };
    const wvec4 colors[] = {{0xffff, 0x8000, 0x0000, 0x8000}, {0x2200, 0xaa00, 0xef00, 0xff00}};
    for (const wvec4& c : colors) {
        const float plain[4] = {float(c.x) / 65535.0f, float(c.y) / 65535.0f, float(c.z) / 65535.0f,
                                float(c.w) / 65535.0f};
        // These styles pass all four channels through as plain fractions of 65535, alpha included,
        // so the comparison can be exact.
        for (RenderStyle s : {RenderStyle::rsFlat, RenderStyle::rsDepth, RenderStyle::rsIDs, RenderStyle::rsNormals,
                              RenderStyle::rsShaded}) {
            r.RenderStyle = s;
            const auto out = r.linearColor(c);
            for (int k = 0; k < 4; ++k)
                EXPECT_EQ(out[size_t(k)], plain[k]) << "style " << int(s);
        }
        r.RenderStyle = RenderStyle::rsMatCap;
        auto out = r.linearColor(c);
        EXPECT_EQ(out[0], plain[0]);
        // This style halves the alpha: 0x8000, about 0.5, comes out as about 0.25.
        EXPECT_EQ(out[3], plain[3] * 0.5f);

        r.RenderStyle = RenderStyle::rsPBR;
        for (float e : {1.0f, 2.0f}) {
            r.Exposure = e;
            out = r.linearColor(c);
            // The colour channels go through a power and divisions, where rounding may differ in
            // the last bits, hence the float tolerance. Alpha takes no part in the conversion and
            // stays exact.
            EXPECT_FLOAT_EQ(out[0], pbr(c.x));
            EXPECT_FLOAT_EQ(out[1], pbr(c.y));
            EXPECT_FLOAT_EQ(out[2], pbr(c.z));
            EXPECT_EQ(out[3], plain[3]);
        }
        // Put back inside the loop, so that the second colour and the checks after it start from
        // the saved exposure.
        r.Exposure = exposure;
    }
    // At the default gamma and exposure full intensity becomes 1 / 0.0001.
    r.RenderStyle = RenderStyle::rsPBR;
    EXPECT_NEAR(r.linearColor(wvec4{0xffff, 0, 0, 0})[0], 10000.0f, 0.01f);
    EXPECT_EQ(r.linearColor(wvec4{0, 0, 0, 0})[0], 0.0f);

    r.RenderStyle = style;
    r.Gamma = gamma;
}

TEST_F(RenderingTest, RenderStyleInAsksForTheCurrentStyle)
{
    Rendering& r = Rendering::instance();
    const RenderStyle style = r.RenderStyle;
    using RS = RenderStyle;
    const std::deque<RS> images{RS::rsFlat, RS::rsShaded, RS::rsMatCap, RS::rsPBR};
    for (int s = 0; s < kRenderStyleCount; ++s) {
        r.RenderStyle = RS(s);
        // The list above written as numbers: `rsFlat` is 0, and `rsShaded`, `rsMatCap` and `rsPBR`
        // are 4 to 6. Depth, IDs and normals, 1 to 3, are left out.
        const bool image = s == 0 || s >= 4;
        EXPECT_EQ(r.renderStyleIn(images), image) << "style " << s;
        // A list holding just the current style always matches, and an empty list matches none.
        EXPECT_TRUE(r.renderStyleIn({RS(s)})) << "style " << s;
        EXPECT_FALSE(r.renderStyleIn({})) << "style " << s;
    }
    r.RenderStyle = style;
}

} // namespace
