// Contours, the selection outline and the see-through mix over a visual's
// image, against a processor twin of the contour programs.
#include "ImageCompare.h"
#include "LayerContent.h"
#include "OpenGL/Environment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>

namespace {

using namespace tam;
using namespace tam::test;

constexpr int W = 18, H = 12;
// Bits 30 and 29 of LayerPixel::flags: the first allows contours, the second allows feature lines
// as well.
constexpr uint32_t kContours = 0x40000000u, kFeatures = 0x20000000u;
// Red matters most here: isLine below finds a line only by a change in red, so the contour colour
// must differ from 0.8 there.
const float kInput[4] = {0.8f, 0.6f, 0.4f, 1.0f};

// Two objects side by side, object 1 in two patches with feature lines
// allowed, object 2 in two patches without; a third object touches the
// first from below with render flags that forbid contours; a fourth fills the
// right edge of the image from top to bottom.
std::vector<LayerPixel> twoObjects()
{
    std::vector<LayerPixel> pixels(size_t(W * H));
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            LayerPixel& p = pixels[size_t(y * W + x)];
            const bool inside = y >= 3 && y <= 8;
            if (inside && x >= 3 && x <= 7) {
                p.oie[0] = 1;
                // The patch number steps from 1 to 2 between rows 5 and 6, so the patch line
                // belongs to row 6, the greater side.
                p.cpf[1] = y <= 5 ? 1 : 2;
                p.flags = kContours | kFeatures;
            } else if (inside && x >= 8 && x <= 13) {
                p.oie[0] = 2;
                p.oie[1] = 5;
                p.cpf[1] = y <= 5 ? 1 : 2;
                // The face number steps between columns 10 and 11. Only solid wire draws face
                // borders, so this line is absent in the other styles.
                p.cpf[2] = x <= 10 ? 1 : 2;
                p.flags = kContours;
            } else if (y == 2 && x >= 3 && x <= 7) {
                p.oie[0] = 3;
                // Any non-zero value without kContours forbids contours; 0 would not do, because
                // it counts as background and is allowed.
                p.flags = 1;
            } else if (x >= 16) {
                p.oie[0] = 4;
                p.flags = kContours;
            } else {
                // Background pixels keep the defaults of LayerPixel and must skip the lines below,
                // which would mark them as covered.
                continue;
            }
            p.covered = true;
            p.depth = 0.5f;
            p.normal[2] = 1.0f;
        }
    }
    return pixels;
}

// Ids and masks in the order the draw call takes them. A pixel is selected when every channel
// agrees with its id on the bits of the mask, so a zero mask accepts any value, and the default
// Selection accepts every pixel.
struct Selection {
    std::array<int, 4> oieIds{}, oieMask{}, cpfIds{}, cpfMask{};
};

// The contour programs on the processor. A neighbour beyond the image edge
// is the edge pixel itself, so the edge draws no line.
class ContourTwin {
public:
    explicit ContourTwin(const std::vector<LayerPixel>& p) : pixels(p) { }

    // Computes one output pixel from the pixel and its four direct neighbours: first which borders
    // lie here, then whether the pixel belongs to the selection outline, then the opacity of the
    // line, which is finally mixed over kInput. A null selection leaves out the outline step, and
    // selectionColor is then unused.
    std::array<float, 4> at(int x, int y, const std::array<float, 4>& contour, bool wire, const Selection* selection,
                            const std::array<float, 4>& selectionColor) const
    {
        const LayerPixel& p = pixel(x, y);
        const int d[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
        bool objectBorder = false, featureBorder = false, faceBorder = false, idBorder = false;
        bool contours = allowed(p.flags), features = (p.flags & kFeatures) != 0;
        // Starting values for an "and" and an "or" over the four neighbours; they are only read
        // when there is a selection.
        bool allExt = true, anyExt = false;
        for (const auto& k : d) {
            const LayerPixel& q = pixel(x + k[0], y + k[1]);
            objectBorder = objectBorder || greater(p, q);
            // Component and patch are compared one by one and without regard to the object, unlike
            // the ordered comparison of object ids in greater().
            featureBorder = featureBorder || p.cpf[0] > q.cpf[0] || p.cpf[1] > q.cpf[1];
            faceBorder = faceBorder || p.cpf[2] > q.cpf[2];
            idBorder = idBorder || p.oie[0] != q.oie[0];
            // One forbidding neighbour is enough to suppress the line: pixel (5, 3) of object 1 is
            // a border, but (5, 2) below it has flags 1.
            contours = contours && allowed(q.flags);
            features = features && (q.flags & kFeatures) != 0;
            if (selection) {
                const bool ext = selected(q, *selection, wire);
                allExt = allExt && ext;
                anyExt = anyExt || ext;
            }
        }
        bool onSelection = false;
        if (selection) {
            const bool s = selected(p, *selection, wire);
            // True on both sides of the selection's edge: a selected pixel with an unselected
            // neighbour, and an unselected one with a selected neighbour. The idBorder terms add
            // the borders between objects inside the selection, which would otherwise have no edge
            // when everything is selected.
            onSelection = (s && (!allExt || idBorder)) || ((!s || idBorder) && anyExt);
            // A selection overrides the flags, so object 3, which forbids contours, still gets its
            // line when selected. It does not create a border: with object 2 selected, (7, 5) is
            // on the outline but draws nothing, as object 1 has the smaller id.
            contours = contours || s || onSelection;
        }
        const std::array<float, 4>& c = onSelection ? selectionColor : contour;
        std::array<float, 4> out = {kInput[0], kInput[1], kInput[2], kInput[3]};
        // Negative means no line at this pixel.
        float opacity = -1.0f;
        if (wire) {
            const bool border = objectBorder || featureBorder;
            // Solid wire ignores the contour and feature flags. A face border counts for half only
            // where no object or feature border lies on the same pixel.
            if (border || faceBorder)
                opacity = border ? c[3] : c[3] * 0.5f;
        } else if (contours && (objectBorder || (features && featureBorder))) {
            // Outside solid wire, alpha is replaced only on the selection outline; an ordinary
            // contour keeps the alpha of the image.
            opacity = c[3];
            if (onSelection)
                out[3] = c[3];
        }
        // A plain linear mix of the three colour channels: 0.8 under a line of value 0 at opacity
        // 0.5 gives 0.4.
        if (opacity >= 0.0f)
            for (int i = 0; i < 3; ++i)
                out[size_t(i)] = kInput[i] + (c[size_t(i)] - kInput[i]) * opacity;
        return out;
    }

private:
    // Clamping makes a neighbour outside the image equal to the pixel itself. At x = 17 the right
    // neighbour is column 17 again, so no comparison can find a border there.
    const LayerPixel& pixel(int x, int y) const
    {
        x = std::clamp(x, 0, W - 1);
        y = std::clamp(y, 0, H - 1);
        return pixels[size_t(y * W + x)];
    }
    // Flags of 0 are the background. It has to count as allowed, since at() asks all four
    // neighbours, and an object's outline against the background would vanish otherwise.
    static bool allowed(uint32_t f) { return (f & kContours) != 0 || f == 0; }
    // Orders the ids by the first channel that differs, as unsigned numbers, so a negative id
    // ranks above every non-negative one. The comparison is strict: of two neighbours only one is
    // greater, which keeps a line one pixel wide.
    static bool greater(const LayerPixel& a, const LayerPixel& b)
    {
        for (int i = 0; i < 4; ++i)
            if (a.oie[i] != b.oie[i])
                return uint32_t(a.oie[i]) > uint32_t(b.oie[i]);
        return false;
    }
    static bool selected(const LayerPixel& p, const Selection& s, bool wire)
    {
        // In solid wire the fourth channel holds 1 instead of the flags. A mask of kFeatures then
        // sees 0 and selects nothing, while in the other styles it selects object 1.
        const int cpf[4] = {p.cpf[0], p.cpf[1], p.cpf[2], wire ? 1 : int(p.flags)};
        for (int i = 0; i < 4; ++i)
            if ((p.oie[i] & s.oieMask[size_t(i)]) != (s.oieIds[size_t(i)] & s.oieMask[size_t(i)]) ||
                (cpf[i] & s.cpfMask[size_t(i)]) != (s.cpfIds[size_t(i)] & s.cpfMask[size_t(i)]))
                return false;
        return true;
    }
    // Held by reference: the vector must outlive the twin.
    const std::vector<LayerPixel>& pixels;
};

// Provides a W by H visual and the comparison with the twin. The tests change the shared Rendering
// instance, so each starts from the settings made in SetUp, and TearDown restores the snapshot.
class ContoursGLTest : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        r.RenderStyle = RenderStyle::rsFlat;
        r.Contour = 1;
        r.SolidWire = 0;
        visual = std::make_unique<GLVisual>(W, H);
        ASSERT_TRUE(visual->enableDraw());
        gl->glViewport(0, 0, W, H);
    }

    void TearDown() override
    {
        // The visual is destroyed before the base class tears down.
        visual.reset();
        snapshot.restore();
        RenderTest::TearDown();
    }

    // Overwrites the target that is current now. A contour pass leaves its result in the current
    // target, so call this again before each further draw.
    void setImage(GLComposit& c, const float rgba[4])
    {
        std::vector<float> image(size_t(W * H) * 4);
        for (size_t i = 0; i < image.size(); ++i)
            image[i] = rgba[i % 4];
        uploadTexels(c.currentTarget(), GL_RGBA, GL_FLOAT, image.data());
    }

    // Reads the two line colours from Rendering when called, so they must still be those the image
    // was drawn with. Alpha is compared too.
    void expectTwin(const std::vector<float>& image, const std::vector<LayerPixel>& pixels, bool wire,
                    const Selection* selection)
    {
        const ContourTwin twin(pixels);
        const auto contourColor = r.linearColor(r.ContourColor);
        const auto selColor = r.linearColor(r.SelectionColor);
        const Image expected = Image::generate(W, H, 4, [&](int x, int y, float* out) {
            const auto e = twin.at(x, y, contourColor, wire, selection, selColor);
            std::copy(e.begin(), e.end(), out);
        });
        ASSERT_TRUE(imagesMatch(Image::fromFloats(W, H, image), expected, ImageLimits{1e-6f}, {}, "contours"));
    }

    Rendering& r = Rendering::instance();
    RenderingSnapshot snapshot;
    std::unique_ptr<GLVisual> visual;
};

TEST_F(ContoursGLTest, ObjectAndFeatureBordersAreOnePixelOnTheGreaterSide)
{
    const std::vector<LayerPixel> pixels = twoObjects();
    fillLayer(*visual->Layers, pixels);
    setImage(*visual, kInput);
    const int before = visual->Current;
    visual->drawContours();
    // The pass reads one of two targets and writes the other, so a single pass flips the index
    // between 0 and 1.
    EXPECT_EQ(visual->Current, 1 - before);
    const std::vector<float> image = readFloats(*visual->currentTarget());
    expectTwin(image, pixels, false, nullptr);

    // Between the two objects the line lies in object 2's first column only.
    const auto isLine = [&](int x, int y) { return image[size_t(4 * (y * W + x))] != kInput[0]; };
    // Rows 3 and 8 are left out because they carry the objects' own upper and lower outlines.
    for (int y = 4; y <= 7; ++y) {
        EXPECT_TRUE(isLine(8, y)) << y;
        EXPECT_FALSE(isLine(7, y)) << y;
        EXPECT_FALSE(isLine(9, y)) << y;
    }
    EXPECT_TRUE(isLine(5, 6)) << "patch border of object 1 (feature lines allowed)";
    EXPECT_FALSE(isLine(5, 5));
    EXPECT_FALSE(isLine(11, 6)) << "object 2 allows no feature lines";
    EXPECT_FALSE(isLine(5, 3)) << "its neighbour below forbids contours";
    EXPECT_FALSE(isLine(2, 5)) << "the background side of an outline stays clear";
    for (int y = 0; y < H; ++y) {
        EXPECT_TRUE(isLine(16, y)) << "the inner side of object 4, row " << y;
        EXPECT_FALSE(isLine(17, y)) << "no line along the image edge, row " << y;
    }

    // Solid wire: no flags, face borders at half the opacity.
    r.SolidWire = 1;
    setImage(*visual, kInput);
    visual->drawContours();
    expectTwin(readFloats(*visual->currentTarget()), pixels, true, nullptr);
}

TEST_F(ContoursGLTest, NoContourInWireframeDepthNormalsOrWhenOff)
{
    fillLayer(*visual->Layers, twoObjects());
    struct Case {
        const char* name;
        RenderStyle style;
        uint8_t contourOn, wireframe;
    };
    const Case cases[] = {{"wireframe", RenderStyle::rsFlat, 1, 1},
                          {"depth style", RenderStyle::rsDepth, 1, 0},
                          {"normals style", RenderStyle::rsNormals, 1, 0},
                          {"contours off", RenderStyle::rsShaded, 0, 0}};
    for (const Case& c : cases) {
        r.RenderStyle = c.style;
        r.Contour = c.contourOn;
        r.Wireframe = c.wireframe;
        setImage(*visual, kInput);
        const int before = visual->Current;
        visual->drawContours();
        // Zero masks select every pixel, so an outline would surely show if the call drew at all.
        visual->drawSelectionContours({0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0});
        // An unchanged index shows that no pass ran, not merely that a pass copied the image.
        EXPECT_EQ(visual->Current, before) << c.name;
        ASSERT_TRUE(imagesMatch(Image::fromFloats(W, H, readFloats(*visual->currentTarget())),
                                Image::filled(W, H, {kInput, kInput + 4}), ImageLimits{}, {}, c.name));
    }
}

TEST_F(ContoursGLTest, SelectionOutlineTakesTheSelectionColour)
{
    const std::vector<LayerPixel> pixels = twoObjects();
    fillLayer(*visual->Layers, pixels);
    // Alpha is below full, so both the mix and the alpha written on the outline differ from a
    // plain overwrite.
    r.SelectionColor = wvec4{0xef00, 0xba00, 0x4000, 0xc000};
    struct Case {
        const char* name;
        Selection selection;
    };
    // Members are ids then mask, first for the object channels, then for the component channels; a
    // mask of -1 compares all bits. The patch case selects rows 6 to 8 of objects 1 and 2
    // together, as its object masks are zero.
    const Case cases[] = {
        {"all-zero masks select every pixel", Selection{}},
        {"object 2", Selection{{2, 0, 0, 0}, {-1, 0, 0, 0}, {}, {}}},
        {"patch 2 by component mask", Selection{{}, {}, {0, 2, 0, 0}, {0, -1, 0, 0}}},
        {"feature flag bit in the fourth channel",
         Selection{{}, {}, {0, 0, 0, int(kFeatures)}, {0, 0, 0, int(kFeatures)}}},
    };
    for (const bool wire : {false, true}) {
        r.SolidWire = wire ? 1 : 0;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (wire ? " (wire)" : ""));
            setImage(*visual, kInput);
            const Selection& s = c.selection;
            visual->drawSelectionContours({s.oieIds[0], s.oieIds[1], s.oieIds[2], s.oieIds[3]},
                                          {s.oieMask[0], s.oieMask[1], s.oieMask[2], s.oieMask[3]},
                                          {s.cpfIds[0], s.cpfIds[1], s.cpfIds[2], s.cpfIds[3]},
                                          {s.cpfMask[0], s.cpfMask[1], s.cpfMask[2], s.cpfMask[3]});
            expectTwin(readFloats(*visual->currentTarget()), pixels, wire, &s);
        }
    }
}

class TransparencyGLTest : public ContoursGLTest {
protected:
    void SetUp() override
    {
        ContoursGLTest::SetUp();
        ASSERT_TRUE(r.environment()->compile());
    }
};

TEST_F(TransparencyGLTest, NothingChangesWithoutSeeThroughContentOrOutsideThePhysicalStyle)
{
    const float opaque[4] = {0.2f, 0.3f, 0.4f, 1.0f};
    struct Case {
        RenderStyle style;
        bool filled;
    };
    // Each case lacks one condition: the physical style has no see-through content, the other two
    // styles have content but must not mix it.
    for (const Case c :
         {Case{RenderStyle::rsPBR, false}, Case{RenderStyle::rsFlat, true}, Case{RenderStyle::rsShaded, true}}) {
        r.RenderStyle = c.style;
        visual->TransparentFilled = {false, c.filled};
        setImage(*visual, opaque);
        const int before = visual->Current, beforeT = visual->Transparent->Current;
        visual->mixTransparent();
        EXPECT_EQ(visual->Current, before) << int(c.style);
        EXPECT_EQ(visual->Transparent->Current, beforeT) << int(c.style);
        ASSERT_TRUE(imagesMatch(Image::fromFloats(W, H, readFloats(*visual->currentTarget())),
                                Image::filled(W, H, {opaque, opaque + 4}), ImageLimits{}, {},
                                "style " + std::to_string(int(c.style))));
    }
}

TEST_F(TransparencyGLTest, SeeThroughPixelsMixOverTheOpaqueImage)
{
    r.RenderStyle = RenderStyle::rsPBR;
    // The opaque image: a ramp, so that a displaced lookup would show.
    std::vector<float> opaque(size_t(W * H) * 4);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const size_t i = size_t(4 * (y * W + x));
            // Neighbouring columns differ by 1/18, about 0.056, far above the tolerance of 1e-5
            // used below.
            opaque[i] = float(x) / W;
            opaque[i + 1] = float(y) / H;
            opaque[i + 2] = 0.5f;
            opaque[i + 3] = 1.0f;
        }
    uploadTexels(visual->currentTarget(), GL_RGBA, GL_FLOAT, opaque.data());

    // See-through pixels in the middle rows: left half transparent alpha 0
    // with a strong refraction (it must not move), right half alpha 0.25.
    std::vector<LayerPixel> pixels(size_t(W * H));
    std::vector<float> shaded(size_t(W * H) * 4, 0.0f);
    for (int y = 4; y <= 7; ++y)
        for (int x = 2; x < W - 2; ++x) {
            LayerPixel& p = pixels[size_t(y * W + x)];
            p.covered = true;
            p.depth = 0.5f;
            p.normal[0] = 1.0f;
            p.light[3] = x < W / 2 ? 5.0f : 0.0f;
            const size_t i = size_t(4 * (y * W + x));
            shaded[i] = 1.0f;
            // Columns 2 to 8 get alpha 0 and columns 9 to 15 alpha 0.25, all with a shaded colour
            // of pure red.
            shaded[i + 3] = x < W / 2 ? 0.0f : 0.25f;
        }
    fillLayer(*visual->Transparent->Layers, pixels);
    ASSERT_TRUE(visual->Transparent->enableDraw());
    uploadTexels(visual->Transparent->currentTarget(), GL_RGBA, GL_FLOAT, shaded.data());
    // Set by hand because the layers were filled directly and no scene was drawn.
    visual->TransparentFilled = {true, false};
    visual->TransparentPasses = 1;

    visual->mixTransparent();
    const Image image = Image::fromFloats(W, H, readFloats(*visual->currentTarget()));
    const Image mixed = Image::generate(W, H, 3, [&](int x, int y, float* out) {
        const size_t i = size_t(4 * (y * W + x));
        const bool covered = pixels[size_t(y * W + x)].covered;
        const float a = shaded[i + 3];
        // At (9, 4) the opaque red 0.5 becomes 0.5 + (1 - 0.5) * 0.25 = 0.625 and blue 0.5 becomes
        // 0.375. Alpha 0 must return the opaque colour.
        for (size_t c = 0; c < 3; ++c)
            out[c] = covered ? opaque[i + c] + (shaded[i + c] - opaque[i + c]) * a : opaque[i + c];
    });
    ASSERT_TRUE(imagesMatch(image, mixed, ImageLimits{1e-5f}, {}, "mixed"));
    ASSERT_TRUE(imagesMatch(image.channel(3), Image::filled(W, H, {1.0f}), ImageLimits{}, {}, "alpha"));
}

} // namespace
