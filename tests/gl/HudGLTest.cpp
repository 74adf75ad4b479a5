// The heads-up text (its lines, the bitmap font against the atlas image),
// the orientation gizmo and the unit cube.
#include "ImageCompare.h"
#include "LayerContent.h"
#include "MeshBuilders.h"
#include "OpenGL/Environment.h"
#include "OpenGL/Fonts.h"
#include "Viewport/GLView.h"
#include "input/InteractionTypes.h"
#include "Viewport/XYZCube.h"
#include "QApp.h"
#include "Scene/Elements/Mesh/Mesh.h"
#include "Scene/Scene.h"
#include "Scene/Tool.h"
#include "platform/MouseState.h"

#include <QImage>
#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace {

using namespace tam;
using namespace tam::test;

// The text of each row, with the colour of its first run.
struct Row {
    // Stays empty until a run with characters arrives. lines() tests this emptiness, so an empty
    // run at the start of a row does not yet fix the row's colour; the next run may still replace
    // it.
    std::string text;
    uint8_t color[4] = {0, 0, 0, 0};
};

// Every test gets its own 200 x 160 view. The job flag and its name are reset after each test as
// well, so a test that sets them does not leave the next one with blocked actions.
class HudGLTest : public ViewTest {
protected:
    void SetUp() override
    {
        // A fatal failure inside the base SetUp only leaves that function. The macro makes this
        // one return too, before a view is built on a fixture that did not come up.
        ASSERT_NO_FATAL_FAILURE(ViewTest::SetUp());
        view = std::make_unique<GLView>(200, 160);
        view->resize(200, 160);
    }

    void TearDown() override
    {
        // The view goes first, while what the base fixture set up still stands.
        view.reset();
        allActionsBlocked = false;
        allActionsBlockedName.clear();
        ViewTest::TearDown();
    }

    // Runs writeHud with a printer that records instead of drawing. The printer also has to move
    // the cursor: a new line adds 1 to Row and sets Column to 0, any other run moves Column on by
    // its length. A run of 7 characters without a new line therefore leaves Column at 7, and the
    // next run must start there and joins the same row.
    std::vector<Row> lines()
    {
        // Keyed by row number, so the rows come out from top to bottom whatever order they were
        // written in.
        std::map<int, Row> rows;
        TextCursor cursor;
        view->writeHud(cursor, [&](TextCursor& c, const std::string& text, bool newLine) {
            Row& row = rows[c.Row];
            if (row.text.empty())
                std::copy(c.Color, c.Color + 4, row.color);
            EXPECT_EQ(int(row.text.size()), c.Column) << "printed where the row ended";
            row.text += text;
            if (newLine) {
                ++c.Row;
                c.Column = 0;
            } else {
                c.Column += int(text.size());
            }
        });
        std::vector<Row> out;
        for (auto& entry : rows) {
            // A gap shows here: with rows 0 and 2 only, out holds one entry when row 2 arrives,
            // and 2 is not 1.
            EXPECT_EQ(entry.first, int(out.size())) << "rows follow each other";
            out.push_back(entry.second);
        }
        return out;
    }

    // Writes the whole text again on each call, with the checks of lines(), and drops the colours.
    std::vector<std::string> texts()
    {
        std::vector<std::string> out;
        for (const Row& row : lines())
            out.push_back(row.text);
        return out;
    }
};

// Pins the complete text, blank rows included, for one known state. The later table test looks
// only for the rows that a setting changes.
TEST_F(HudGLTest, StatusLinesOfTheAssembleView)
{
    // The expected row is "FPS 59": the fraction is cut off, not rounded up to 60.
    Rendering::instance().FPS = 59.9f;
    Rendering::instance().Groups = 1;
    // Both are set alike, so the mode's name stands without the dots of a transient mode.
    GLView::ModeChosen = GLView::Mode = ViewMode::vmAssemble;
    view->setInteraction(InteractionType::itInsert, false);
    const std::vector<Row> rows = lines();
    // A blank row counts as a row, because the recorder makes an entry even for an empty run. The
    // line about linked objects is taken from the view's own answer, as the test does not set that
    // option.
    const std::vector<std::string> expected = {"FPS 59",
                                               "Objects 0",
                                               "",
                                               "ASSEMBLE",
                                               "Insert",
                                               "Tree : Add To Child",
                                               "Place: Relative To Child",
                                               view->addOnLinked() ? "Add On Linked Objects" : "Add On Single Object",
                                               "Groups",
                                               "Proj : Same Depth",
                                               "Frame: Object",
                                               ""};
    // Fatal on purpose: the loop and the fixed row numbers below would read past the end of a
    // shorter list.
    ASSERT_EQ(rows.size(), expected.size());
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i].text, expected[i]) << "row " << i;
    EXPECT_EQ(rows[0].color[0], 204) << "grey";
    // Ordinary text carries alpha 0, unlike the job line of the blocked state, which carries 255.
    EXPECT_EQ(rows[0].color[3], 0);
    EXPECT_EQ(rows[3].color[1], 255) << "the mode in green";
    EXPECT_EQ(rows[3].color[0], 0);
    EXPECT_EQ(rows[5].color[0], 204);
    // Nothing snaps here, so this row is empty and its colour is all there is to check.
    EXPECT_EQ(rows[11].color[0], 255) << "the snap line in white";
}

// Each case changes a few settings on a new view and names the rows that must then appear or be
// absent. Rows not named are ignored, so a case does not depend on the rest of the text.
TEST_F(HudGLTest, LinesFollowModeInteractionAndOptions)
{
    struct Case {
        const char* name;
        // Runs after the loop has set its defaults (sculpt mode, Groups at 1), so a case states
        // only what differs from them.
        std::function<void(GLView&)> set;
        std::vector<std::string> mustHave; // rows that must appear, in order
        // Compared with whole rows: "SCULPT" is absent even when "SCULPT..." is there.
        std::vector<std::string> mustLack;
    };
    const std::vector<Case> cases = {
        {"transient mode after SCULPT",
         [](GLView&) {
             // The row takes its name from the chosen mode, not from the current one, and adds
             // dots.
             GLView::ModeChosen = ViewMode::vmSculpt;
             GLView::Mode = ViewMode::vmInside;
         },
         {"SCULPT..."},
         {"SCULPT"}},
        {"transient mode, none chosen",
         [](GLView&) {
             GLView::ModeChosen = ViewMode::vmNone;
             GLView::Mode = ViewMode::vmNone;
         },
         {"..."},
         {}},
        {"sculpt mode and selection",
         [](GLView& v) {
             GLView::ModeChosen = GLView::Mode = ViewMode::vmSculpt;
             v.SculptMode = SculptMode::smClay;
             v.SelectionMode = ComponentSelection::csPatch;
         },
         {"SCULPT", "Clay", "Sel: Patch", "Groups"},
         {}},
        {"a type without a name",
         [](GLView&) {
             GLView::ModeChosen = GLView::Mode = ViewMode::vmAssemble;
             // 13 has no name in the text. The row must stay blank, and the number itself must not
             // appear.
             GLView::Interaction = static_cast<InteractionType>(13);
         },
         {"ASSEMBLE", "", "", "Unlinked", "Groups"},
         {"13"}},
        {"pose chain at its base",
         [](GLView& v) {
             GLView::ModeChosen = GLView::Mode = ViewMode::vmAssemble;
             GLView::Interaction = InteractionType::itBase;
             // -1 is shown as the word Base; the next case shows that 2 appears as a number.
             v.IkLevel = -1;
         },
         {"IK Base"},
         {}},
        {"pose chain level 2",
         [](GLView& v) {
             GLView::ModeChosen = GLView::Mode = ViewMode::vmAssemble;
             GLView::Interaction = InteractionType::itBase;
             v.IkLevel = 2;
         },
         {"IK 2"},
         {}},
        {"projection 0 leaves the line open",
         [](GLView& v) {
             GLView::ModeChosen = GLView::Mode = ViewMode::vmSculpt;
             // With this value the label is written without a name and without ending the row, so
             // the frame text continues on it.
             v.ProjectionMode = PickProjection(0);
             v.FrameMode = FrameKind::fkObject;
         },
         {"Proj : Frame: Object"},
         {}},
        {"mirror and rotation symmetry",
         [](GLView& v) {
             // Three mirror flags for X, Y and Z, three rotation flags, then the count. X and Z
             // mirrored with Y rotated 6 times gives "Mirror X Z, Rot Y-6".
             v.setSymmetry({{true, false, true}, {false, true, false}, 6});
         },
         {"Sym  : Mirror X Z, Rot Y-6"},
         {}},
        {"rotation symmetry alone",
         [](GLView& v) {
             // Without a mirror flag the mirror part and its comma vanish. The count is written
             // once, after the last axis, and not after each one.
             v.setSymmetry({{false, false, false}, {false, true, true}, 4});
         },
         {"Sym  : Rot Y Z-4"},
         {}},
        {"snapping", [](GLView& v) { v.SnapAxes = v.SnapSymmetry = true; }, {"Snap: Axes Sym"}, {}},
        {"items", [](GLView&) { Rendering::instance().Groups = 0; }, {"Items"}, {"Groups"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Members that a case changed, such as SnapAxes, go with its view. Groups and the two
        // static modes live outside the view and would carry over, so they are set again below.
        view = std::make_unique<GLView>(200, 160);
        Rendering::instance().Groups = 1;
        GLView::ModeChosen = GLView::Mode = ViewMode::vmSculpt;
        c.set(*view);
        const std::vector<std::string> rows = texts();
        // The search starts behind the last match. This enforces the order and makes equal entries
        // need separate rows: the two "" after "ASSEMBLE" are only satisfied by two blank rows.
        size_t from = 0;
        for (const std::string& line : c.mustHave) {
            auto it = std::find(rows.begin() + std::ptrdiff_t(from), rows.end(), line);
            ASSERT_NE(it, rows.end()) << "missing row \"" << line << "\"";
            from = size_t(it - rows.begin()) + 1;
        }
        for (const std::string& line : c.mustLack)
            EXPECT_EQ(std::find(rows.begin(), rows.end(), line), rows.end()) << "unexpected row \"" << line << "\"";
    }
}

// The number of dots follows the fraction of the second: .5 gives four, .0 none and .99 seven.
// This fits eight steps a second, cut down, as 0.99 x 8 = 7.92 gives 7. The times do not rise from
// case to case, so the text must come from Time alone and not from an earlier call.
TEST_F(HudGLTest, BlockedActionsShowOnlyTheJobWithCyclingDots)
{
    allActionsBlocked = true;
    allActionsBlockedName = "Capturing";
    const std::pair<double, std::string> cases[] = {
        {3.5, "Capturing ...."}, {7.0, "Capturing "}, {2.99, "Capturing ......."}};
    for (const auto& c : cases) {
        Rendering::instance().Time = c.first;
        const std::vector<Row> rows = lines();
        // While actions are blocked the status lines are gone entirely, so exactly one row is
        // left.
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].text, c.second);
        EXPECT_EQ(rows[0].color[1], 255);
        EXPECT_EQ(rows[0].color[3], 255);
    }
}

// While a job runs only its line of dots changes: a frame for the time alone
// draws the heads-up text and the gizmo over the image the last full frame
// kept, without rendering the scene, and shows what a full frame at that time
// shows (every channel of every pixel within 1e-6).
TEST_F(HudGLTest, TheJobLineIsRedrawnOverTheKeptImageAsAFullFrameShowsIt)
{
    const int w = 200, h = 160;
    const auto sceneWithACube = [&] {
        // A view's end empties the scene: the old one goes first.
        view.reset();
        view = std::make_unique<GLView>(w, h);
        view->resize(w, h);
        // The redraw works on an image made at 10.0 and is compared with a full frame at 10.5.
        // Post-processing and animation are off so that the dots are the only thing meant to
        // differ between those times.
        view->PostProcess = PostProcessMode::ppNone;
        view->Animate = false;
        // The view's construction empties the scene.
        auto* mesh = new Mesh;
        addCube(*mesh);
        const mat34 frame(diagonalMatrix3(dvec3(0.4, 0.4, 0.4)), dvec3(-0.2, -0.2, -0.2));
        // The shared pointer takes the mesh and the scene's root takes the tool; the test deletes
        // neither.
        Scene::instance().RootTool->addChild(new Tool(Shared<Element>(mesh), frame, mat34(), Material()));
    };
    // Set before the first full frame, since a frame drawn without a job keeps no image to redraw
    // on, as the end of this test shows.
    allActionsBlocked = true;
    allActionsBlockedName = "Loading";
    struct Case {
        const char* name;
        RenderStyle style;
    };
    // The tone map of the physically based style leaves the image in the
    // other composite target.
    const Case cases[] = {
        {"flat", RenderStyle::rsFlat}, {"shaded", RenderStyle::rsShaded}, {"physically based", RenderStyle::rsPBR}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rendering::instance().RenderStyle = c.style;
        sceneWithACube();
        EXPECT_EQ(view->redrawJobLine(10.0), nullptr) << "no image kept before a full frame";
        // At a whole second the line has no dots, which makes this frame the baseline for counting
        // the pixels of the dots.
        ASSERT_NE(view->tick(10.0, 0.1), nullptr);
        // The pixels are copied out at once, because the view draws again before the images are
        // compared.
        const Image noDots = Image::fromFloats(w, h, readFloats(*view->Output));
        const uint64_t rendered = view->RenderedFrames;

        Texture2D* cheap = view->redrawJobLine(10.5);
        ASSERT_NE(cheap, nullptr);
        EXPECT_EQ(view->RenderedFrames, rendered) << "the scene was rendered for the dots";
        // The view is new for each style, so its counter starts at zero, and the refused call at
        // 10.0 was not counted.
        EXPECT_EQ(view->JobLineFrames, 1u);
        // 10.5 lies half a second into the cycle, hence four dots, as for 3.5 in the test above.
        EXPECT_EQ(view->JobDotsShown, 4);
        const Image redrawn = Image::fromFloats(w, h, readFloats(*cheap));
        ASSERT_NE(view->tick(10.5, 0.1), nullptr);
        EXPECT_EQ(view->RenderedFrames, rendered + 1);
        const Image full = Image::fromFloats(w, h, readFloats(*view->Output));
        EXPECT_TRUE(imagesMatch(redrawn, full, ImageLimits{1e-6}, {}, "redrawn against full"));
        // Without this the comparison above would also pass if neither way of drawing showed any
        // dots.
        EXPECT_GT(measureDifference(redrawn, noDots, ImageLimits{}).beyond, 20) << "the four dots were not drawn";
    }

    // A resize loses the kept image; a full frame from before the job keeps
    // none; the job's end ends the redraws.
    view->resize(w - 20, h);
    EXPECT_EQ(view->redrawJobLine(11.0), nullptr) << "after a resize";
    ASSERT_NE(view->tick(11.0, 0.1), nullptr);
    EXPECT_NE(view->redrawJobLine(11.2), nullptr);
    // Three steps, each needed: with the flag off a redraw is refused although an image was kept;
    // a full frame then runs without a job; the flag comes back on, so that the last refusal can
    // only stem from that frame.
    allActionsBlocked = false;
    EXPECT_EQ(view->redrawJobLine(11.4), nullptr) << "after the job";
    ASSERT_NE(view->tick(11.4, 0.1), nullptr);
    allActionsBlocked = true;
    EXPECT_EQ(view->redrawJobLine(11.6), nullptr) << "the last full frame came before the job";
}

// The lit pixels of text drawn with the font, on the processor: a cell's
// texel of the atlas image is lit when its red channel is not 0.
std::vector<uint8_t> twinText(const QImage& atlas, const std::string& text, int x0, int y0, int w, int h)
{
    // The atlas is 32 cells wide and 3 high: 224 x 42 pixels give cells of 7 x 14. It covers the
    // codes 32 to 127, and the text passed in must keep to them.
    const int cw = atlas.width() / 32, ch = atlas.height() / 3;
    std::vector<uint8_t> lit(size_t(w * h), 0);
    for (size_t k = 0; k < text.size(); ++k) {
        // Through unsigned char, so that a byte above 127 does not turn into a negative code.
        const int c = int(static_cast<unsigned char>(text[k]));
        // A space lights nothing but still takes its cell, because the position comes from k.
        if (c == ' ')
            continue;
        // For example 'A' is 65: 65 - 32 = 33 gives column 1 of row 1.
        const int col = (c - 32) % 32, row = (c - 32) / 32; // row from the top of the image
        for (int j = 0; j < ch; ++j)
            for (int i = 0; i < cw; ++i) {
                // With x0 = 3 the third character (k = 2) starts at 3 + 2 x 7 = 17. Here j counts
                // upwards from the bottom of the cell.
                const int px = x0 + int(k) * cw + i, py = y0 + j;
                // Image rows run downwards; the target's run upwards.
                const QRgb texel = atlas.pixel(col * cw + i, row * ch + (ch - 1 - j));
                // Pixels outside the target are dropped, so text may run over an edge.
                if (px >= 0 && px < w && py >= 0 && py < h && qRed(texel) != 0)
                    lit[size_t(py * w + px)] = 1;
            }
    }
    return lit;
}

// Draws two lines with the font on the graphics card and compares each pixel with twinText, which
// builds the same lines from the atlas image alone.
TEST_F(HudGLTest, GlyphsComeFromTheAtlasCellByCell)
{
    const QImage atlas(QStringLiteral(":/Fonts/fonts.png"));
    // Fatal, because twinText derives its cell size from these measures.
    ASSERT_EQ(atlas.width(), 224);
    ASSERT_EQ(atlas.height(), 42);
    Fonts& fonts = Fonts::instance();
    EXPECT_EQ(fonts.CharSize, vec2(7.0f, 14.0f));

    const int w = 256, h = 40;
    FBO target(DepthStencil::dsNone, w, h);
    target.addTexture(
        Shared<Texture2D>(new Texture2D(w, h, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, GL_CLAMP_TO_EDGE, GL_NEAREST)));
    ASSERT_TRUE(target.enableDraw());
    gl->glViewport(0, 0, w, h);
    gl->glDrawBuffer(GL_COLOR_ATTACHMENT0);
    gl->glClearColor(0, 0, 0, 0);
    gl->glClear(GL_COLOR_BUFFER_BIT);

    // Every printable character, 32 to a line; the second line starts at a
    // half pixel, which rounds away from zero.
    std::string all;
    // all[i] holds the code 32 + i, so the offsets in substr below are also atlas cell numbers.
    for (int c = 32; c < 128; ++c)
        all += char(c);
    // The first line holds the codes 32 to 63 and a further "0". That 33rd character stands in
    // text column 32 but comes from atlas column 16, so the two columns must not be confused. The
    // second line holds the codes 96 to 127.
    const std::string line1 = all.substr(0, 32) + "0", line2 = all.substr(64, 32);
    const uint8_t white[4] = {255, 255, 255, 255};
    ASSERT_TRUE(ShaderManager::instance().ShaderDrawLetter->enable());
    ASSERT_TRUE(fonts.enable());
    // Glyphs are 14 pixels high: this line fills rows 22 to 35 and the next one rows 4 to 17. They
    // do not overlap, so joining their two expected images hides nothing.
    fonts.drawText(line1, vec2(3, 22), vec2(float(w), float(h)), white);
    fonts.drawText(line2, vec2(2.5f, 4), vec2(float(w), float(h)), white);
    // An empty string must leave the image unchanged.
    fonts.drawText("", vec2(0, 0), vec2(float(w), float(h)), white);
    fonts.disable();

    ASSERT_TRUE(target.enableRead());
    const std::vector<uint8_t> pixels = readPixelsRGBA8(0, 0, w, h);
    FBO::bindDefault(FboBind::Read);
    std::vector<uint8_t> expected = twinText(atlas, line1, 3, 22, w, h);
    const std::vector<uint8_t> second = twinText(atlas, line2, 3, 4, w, h);
    for (size_t i = 0; i < expected.size(); ++i)
        expected[i] |= second[i];
    int lit = 0;
    for (uint8_t e : expected)
        lit += e;
    // Lit or not, by the red channel.
    const Image drawn = Image::generate(
        w, h, 1, [&](int x, int y, float* out) { *out = pixels[4 * size_t(y * w + x)] != 0 ? 1.0f : 0.0f; });
    const Image twin = Image::generate(
        w, h, 1, [&](int x, int y, float* out) { *out = expected[size_t(y * w + x)] != 0 ? 1.0f : 0.0f; });
    ASSERT_TRUE(imagesMatch(drawn, twin, ImageLimits{}, {}, "glyphs"));
    // Two blank images would match as well; this makes sure that there were glyphs to compare.
    EXPECT_GT(lit, 300);
}

TEST_F(HudGLTest, HudAndGizmoOnlyWithDisplayInfoAndTheTextOnlyAtScaleOne)
{
    Rendering::instance().RenderStyle = RenderStyle::rsFlat;
    Rendering::instance().FPS = 60.0f;
    view->PostProcess = PostProcessMode::ppNone;
    GLView::ModeChosen = GLView::Mode = ViewMode::vmAssemble;
    // Grey text rows lie 6 to 20 pixels below the top, from 8 pixels in.
    auto textPixels = [&](GLView& v) {
        const std::vector<float> image = readFloats(*v.render());
        int count = 0;
        for (int y = v.Height - 20; y < v.Height - 6; ++y)
            for (int x = 8; x < 60; ++x)
                count += image[size_t(4 * (y * v.Width + x))] > 0.5f ? 1 : 0;
        return count;
    };
    view->DisplayInfo = true;
    EXPECT_GT(textPixels(*view), 20);
    view->DisplayInfo = false;
    // Also shows that the background alone stays below the limit, so the count above came from the
    // text.
    EXPECT_EQ(textPixels(*view), 0);

    view = std::make_unique<GLView>(200, 160);
    // Set before resize, so that the size is given to a view that already has its scale.
    view->RenderScale = 2.0f;
    view->resize(200, 160);
    view->PostProcess = PostProcessMode::ppNone;
    EXPECT_EQ(textPixels(*view), 0) << "scaled views draw no text";
}

TEST_F(HudGLTest, GizmoSitsInTheTopRightSquare)
{
    Rendering::instance().RenderStyle = RenderStyle::rsFlat;
    // Wide enough that the status lines stay clear of the gizmo's column.
    view = std::make_unique<GLView>(400, 160);
    view->resize(400, 160);
    view->PostProcess = PostProcessMode::ppNone;
    const std::vector<float> image = readFloats(*view->render());
    // The channel has 16 bits, hence 65535. Its red value is compared with green and blue as well,
    // which holds only for a grey background.
    const float background = float(Rendering::instance().BackgroundColor.x) / 65535.0f;
    auto differs = [&](int x, int y) {
        const size_t i = size_t(4 * (y * view->Width + x));
        return image[i] != background || image[i + 1] != background || image[i + 2] != background;
    };
    EXPECT_TRUE(differs(view->Width - 40, view->Height - 40)) << "the gizmo's centre";
    int inside = 0;
    // In this 400 x 160 view the square covers x from 320 and y from 80, with y upwards. Its
    // centre is (360, 120).
    const auto square = [&](int x, int y) { return x >= view->Width - 80 && y >= view->Height - 80; };
    for (int y = 0; y < view->Height; ++y)
        for (int x = 200; x < view->Width; ++x)
            inside += square(x, y) && differs(x, y) ? 1 : 0;
    // A disc of radius 36 has about 4070 pixels, so the limit asks for roughly half of it.
    EXPECT_GT(inside, 2000) << "a disc of radius 0.9 x 40 pixels";
    // Right of the status lines and outside the square: background only.
    const Image shown = Image::fromFloats(view->Width, view->Height, image);
    EXPECT_TRUE(imagesMatch(
        shown, Image::filled(view->Width, view->Height, {background, background, background}), ImageLimits{},
        [&](int x, int y) { return x >= 200 && !square(x, y); }, "around the gizmo"));
    // The navigation circle around its centre.
    view->MouseX = view->Width - 40;
    // MouseY runs upwards like the image rows: 120 is the height of the gizmo's centre found
    // above.
    view->MouseY = view->Height - 40;
    EXPECT_EQ(view->pickAtMouse(PickProjection::pjSameDepth, nullptr).Kind, PickSample::AxisCube);
    // Now 45 pixels left of the centre at the same height, which is 5 pixels outside the square.
    view->MouseX = view->Width - 85;
    EXPECT_EQ(view->pickAtMouse(PickProjection::pjSameDepth, nullptr).Kind, PickSample::None);
}

TEST_F(HudGLTest, UnitCubeBufferAndProgramGiveTheSameCube)
{
    const int w = 64, h = 64;
    FBO target(DepthStencil::dsNone, w, h);
    target.addTexture(
        Shared<Texture2D>(new Texture2D(w, h, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, GL_CLAMP_TO_EDGE, GL_NEAREST)));
    ASSERT_TRUE(target.enableDraw());
    gl->glViewport(0, 0, w, h);
    gl->glDrawBuffer(GL_COLOR_ATTACHMENT0);
    // A turned, shrunk cube.
    const float pmv[16] = {0.5f, 0.2f, 0.1f, 0, -0.2f, 0.5f, 0.15f, 0, 0.1f, -0.15f, 0.5f, 0, -0.3f, -0.3f, 0, 1};
    // Reads its corners from attribute 0, so it draws the cube only if the buffer is bound and
    // laid out rightly.
    const char* fromBuffer = R"(##VERTEX
layout(location = 0) in vec3 corner;
uniform mat4 ProjectionModelViewMatrix;
void main()
{
    gl_Position = ProjectionModelViewMatrix * vec4(corner, 1.0);
}
##FRAGMENT
uniform vec4 color;
out vec4 FragColor;
void main()
{
    FragColor = color;
}
)";
    // Draws the cube with one program into the cleared target and returns the pixels. The uniforms
    // are set after enable(), as they go to the program in use.
    auto draw = [&](Shader* program, bool buffer) {
        gl->glClearColor(0, 0, 0, 0);
        gl->glClear(GL_COLOR_BUFFER_BIT);
        EXPECT_TRUE(program->enable());
        Shader::setUniformMatrix4fv("ProjectionModelViewMatrix", 1, false, pmv);
        Shader::setUniform4f("color", 1, 1, 1, 1);
        GLCube& cube = GLCube::instance();
        if (buffer)
            cube.bind();
        cube.draw();
        if (buffer) {
            // Undone by hand so that the built-in program, drawn next, gets nothing from the
            // buffer.
            gl->glDisableVertexAttribArray(0);
            gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
        }
        EXPECT_TRUE(target.enableRead());
        std::vector<uint8_t> pixels = readPixelsRGBA8(0, 0, w, h);
        // Only the read binding is given back. The target stays bound for drawing, which the
        // second call relies on.
        FBO::bindDefault(FboBind::Read);
        return pixels;
    };
    Shared<Shader> probe = ShaderManager::instance().get(fromBuffer, "", "");
    const std::vector<uint8_t> buffered = draw(probe.get(), true);
    // The built-in program takes the same corners from the vertex number.
    const std::vector<uint8_t> built = draw(ShaderManager::instance().ShaderDrawCube, false);
    int covered = 0;
    for (size_t i = 0; i < buffered.size(); i += 4)
        covered += buffered[i + 3] != 0 ? 1 : 0;
    // Covered or not, by alpha.
    const auto coverage = [&](const std::vector<uint8_t>& pixels) {
        return Image::generate(
            w, h, 1, [&](int x, int y, float* out) { *out = pixels[4 * size_t(y * w + x) + 3] != 0 ? 1.0f : 0.0f; });
    };
    ASSERT_TRUE(imagesMatch(coverage(buffered), coverage(built), ImageLimits{}, {}, "cube coverage"));
    // Guards against two empty images that match.
    EXPECT_GT(covered, 400);
    EXPECT_EQ(GLCube::instance().Count, 16);
    // 16 corners of three 4-byte floats make 192 bytes.
    EXPECT_EQ(sizeof(GLCube::Vertices), 192u);
    // Comes last, as it gives up the buffer that the draws above used; a Buffer of 0 means that
    // none is held.
    GLCube::instance().release();
    EXPECT_EQ(GLCube::instance().Buffer, 0u);
}

} // namespace
