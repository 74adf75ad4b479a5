// The interaction overlays on a view whose interaction state each test sets
// directly: markers, the drawing's samples and path, the insert footprint,
// the ends of a placement, the capture rectangle, the transform gizmo in each
// frame, the curve under edit and the brush hints of SCULPT. Each is checked
// against a reference image the test draws from the geometry (pixels sure to
// be covered, pixels sure to be untouched, a narrow band left out along
// rasterised edges), and each vanishes once the state says its gesture ended.
#include "ImageCompare.h"
#include "LayerContent.h"
#include "RenderFixture.h"
#include "Scene/Elements/Curve/CurveShapes.h"
#include "Scene/Elements/Swept/AxisSection.h"
#include "Scene/Scene.h"
#include "Scene/Tool.h"
#include "Viewport/GLView.h"
#include "input/BrushProperties.h"
#include "input/CreationKind.h"
#include "platform/MouseState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace {

using namespace tam;
using namespace tam::test;
using IT = InteractionType;

constexpr int W = 400, H = 320;

struct Colour {
    float r, g, b, a;
};

Colour bytes(int r, int g, int b, int a)
{
    return Colour{float(r) / 255.0f, float(g) / 255.0f, float(b) / 255.0f, float(a) / 255.0f};
}

const Colour kBackground = bytes(0x40, 0x40, 0x40, 0xFF);
const Colour kHint = bytes(0x33, 0xDD, 0xFF, 0xFF);
const Colour kSmoothHint = bytes(0x11, 0x44, 0xFF, 0xFF);
const Colour kOrange = bytes(0xEF, 0xBA, 0x00, 0x00);
const Colour kGreen = bytes(0x00, 0xFF, 0x00, 0xFF);
const Colour kRed = bytes(0xFF, 0x00, 0x00, 0xFF);
const Colour kWhite = bytes(0xFF, 0xFF, 0xFF, 0xFF);
const Colour kBlue = bytes(0x00, 0x00, 0xFF, 0xFF);
const Colour kAxis[3] = {bytes(0xFF, 0x44, 0x44, 0xFF), bytes(0x44, 0xFF, 0x44, 0xFF), bytes(0x44, 0x44, 0xFF, 0xFF)};

// A hint behind the scene: a fifth of it over the image.
Colour behind(const Colour& hint)
{
    auto mix = [](float a, float b) { return a * 0.8f + b * 0.2f; };
    return Colour{mix(kBackground.r, hint.r), mix(kBackground.g, hint.g), mix(kBackground.b, hint.b),
                  mix(kBackground.a, hint.a)};
}

// The images go through an 8-bit buffer and a half-float target.
const ImageLimits kLimits{3e-3};

// What the test expects of each pixel: drawn in a colour, untouched (the
// background), or left out (the edge of a rasterised line or circle).
class Expected {
public:
    Expected() : colour(size_t(W * H), kBackground), state(size_t(W * H), Untouched) { }

    void set(int x, int y, const Colour& c)
    {
        if (x < 0 || y < 0 || x >= W || y >= H)
            return;
        colour[idx(x, y)] = c;
        state[idx(x, y)] = Drawn;
    }
    void unsure(int x, int y)
    {
        if (x >= 0 && y >= 0 && x < W && y < H && state[idx(x, y)] == Untouched)
            state[idx(x, y)] = Unsure;
    }
    // A square of 7 pixels about (x, y).
    void point(int x, int y, const Colour& c)
    {
        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -3; dx <= 3; ++dx)
                set(x + dx, y + dy, c);
    }
    // A line between pixel centres: the band of `band` pixels about it is
    // unsure, the pixels on it away from its ends (horizontal or vertical
    // lines only) are drawn.
    void line(float x0, float y0, float x1, float y1, int band, const Colour* c)
    {
        const float length = std::hypot(x1 - x0, y1 - y0);
        const int steps = std::max(1, int(length * 2.0f));
        for (int i = 0; i <= steps; ++i) {
            const float t = float(i) / float(steps);
            const int x = int(std::floor(x0 + (x1 - x0) * t)), y = int(std::floor(y0 + (y1 - y0) * t));
            for (int dy = -band; dy <= band; ++dy)
                for (int dx = -band; dx <= band; ++dx)
                    unsure(x + dx, y + dy);
            const bool straight = x0 == x1 || y0 == y1;
            if (c && straight && t * length > 2.0f && (1.0f - t) * length > 2.0f)
                set(x, y, *c);
        }
    }
    // A circle of radius r pixels about (cx, cy): its band is unsure.
    void circle(float cx, float cy, float r, int band)
    {
        const int steps = int(r * 8.0f) + 8;
        for (int i = 0; i < steps; ++i) {
            const float a = 2.0f * float(M_PI) * float(i) / float(steps);
            line(cx + r * std::cos(a), cy + r * std::sin(a), cx + r * std::cos(a), cy + r * std::sin(a), band, nullptr);
        }
    }

    Image image() const
    {
        return Image::generate(W, H, 4, [&](int x, int y, float* out) {
            const Colour& c = colour[idx(x, y)];
            out[0] = c.r;
            out[1] = c.g;
            out[2] = c.b;
            out[3] = c.a;
        });
    }
    PixelMask mask() const
    {
        return [this](int x, int y) { return state[idx(x, y)] != Unsure; };
    }

private:
    enum State { Untouched, Drawn, Unsure };
    static size_t idx(int x, int y) { return size_t(y * W + x); }
    std::vector<Colour> colour;
    std::vector<State> state;
};

class OverlaysGLTest : public ViewTest {
protected:
    std::vector<LayerPixel> pixels = std::vector<LayerPixel>(size_t(W * H));
    Texture2D* image = nullptr;
    Texture2D* result = nullptr;
    CreationKind savedKind = creationKind;
    float savedRadius = GLView::BrushRadius;
    int savedBrush = GLView::BrushId;

    void SetUp() override
    {
        ViewTest::SetUp();
        Rendering::instance().RenderStyle = RenderStyle::rsFlat;
        view = std::make_unique<GLView>(W, H);
        view->resize(W, H);
        view->DisplayInfo = false;
        view->PostProcess = PostProcessMode::ppNone;
        view->updateProjection(true);
        GLView::Mode = GLView::ModeChosen = ViewMode::vmAssemble;
        GLView::Interaction = GLView::InteractionChosen = IT::itBase;
        // The cursor rests in the view, on nothing.
        view->MouseOutside = false;
        mouseState.Current[0] = viewMouseState.Current[0] = 10;
        mouseState.Current[1] = viewMouseState.Current[1] = 10;
    }
    void TearDown() override
    {
        creationKind = savedKind;
        GLView::BrushRadius = savedRadius;
        GLView::BrushId = savedBrush;
        ViewTest::TearDown();
    }

    // The world point at the centre of a pixel, at a depth-buffer value.
    vec3 at(float x, float y, float depth = 0.5f) const { return view->screenToWorld(vec2(x + 0.5f, y + 0.5f), depth); }
    // World size of one pixel, and the world direction of the screen's z.
    float pixel() const { return view->pixelVectorAt(0.5f, false).length(); }
    vec3 towardsViewer() const { return normalized(at(0, 0, 0.25f) - at(0, 0, 0.75f)); }

    // A sample on a surface facing the viewer at a pixel.
    PickSample sampleAt(float x, float y, float radius = 40.0f) const
    {
        PickSample s;
        s.Kind = PickSample::Surface;
        s.Hit = true;
        s.Pixel[0] = int(x);
        s.Pixel[1] = int(y);
        s.Depth = 0.5f;
        s.Position = at(x, y);
        s.Normal = towardsViewer();
        s.PixelVector = view->pixelVectorAt(0.5f, false);
        s.Radius = radius;
        return s;
    }

    // The scene covers the rectangle at a depth.
    void object(int x0, int y0, int x1, int y1, float depth)
    {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                LayerPixel& p = pixels[size_t(y * W + x)];
                p.covered = true;
                p.depth = depth;
                p.normal[2] = 1.0f;
                p.oie[0] = 1;
            }
    }

    // The overlay step over an image of the background colour.
    Image overlays()
    {
        fillLayer(*view->Layers, pixels);
        image = view->currentTarget();
        EXPECT_TRUE(view->enableDraw());
        clearTo(*image, kBackground.r, kBackground.g, kBackground.b, kBackground.a);
        result = view->drawOverlays(image);
        Shader::unbind();
        FBO::bindDefault(FboBind::Both);
        EXPECT_NE(result, nullptr);
        return Image::fromFloats(W, H, readFloats(*result));
    }

    // Nothing drawn: the image comes back itself, untouched.
    void expectNoOverlay(const char* what)
    {
        const Image out = overlays();
        EXPECT_EQ(result, image) << what;
        EXPECT_TRUE(imagesMatch(out, Expected().image(), kLimits, {}, what));
    }
    // Nothing drawn, though the hints buffer was taken.
    void expectUnchanged(const char* what)
    {
        EXPECT_TRUE(imagesMatch(overlays(), Expected().image(), kLimits, {}, what));
    }
};

TEST_F(OverlaysGLTest, MarkersShowFullyOverTheBackgroundAndFaintlyBehindAnObject)
{
    GLView::Interaction = IT::itPlaceCenterRadius;
    // Behind the hint (depth 0.7), in front of it (0.3).
    object(200, 0, 299, H - 1, 0.7f);
    object(300, 0, W - 1, H - 1, 0.3f);
    view->MarkerFrames = {mat34::translation(dvec3(at(100, 100))), mat34::translation(dvec3(at(250, 100))),
                          mat34::translation(dvec3(at(350, 100)))};
    const Image out = overlays();
    EXPECT_EQ(result, view->Layers->Color);
    Expected e;
    e.point(100, 100, kHint);
    e.point(250, 100, kHint);
    e.point(350, 100, behind(kHint));
    EXPECT_TRUE(imagesMatch(out, e.image(), kLimits, e.mask()));

    // Placing started: the markers go.
    view->InAction = 1;
    expectNoOverlay("while placing");
    // Multiply marks nothing.
    view->InAction = 0;
    GLView::Interaction = IT::itMultiply;
    expectNoOverlay("multiply");
}

TEST_F(OverlaysGLTest, NavigationCircleAccumulationAndTheRightButtonSuppressEveryOverlay)
{
    GLView::Interaction = IT::itPlaceCenterRadius;
    view->MarkerFrames = {mat34::translation(dvec3(at(100, 100)))};
    struct Case {
        const char* what;
        std::function<void()> set, undo;
    };
    const Case cases[] = {
        {"navigation circle", [&] { view->PickedSample.Kind = PickSample::AxisCube; },
         [&] { view->PickedSample.Kind = PickSample::None; }},
        {"accumulating", [&] { view->Accumulating = true; }, [&] { view->Accumulating = false; }},
        {"right button held", [&] { viewMouseState.PreviousRight = viewMouseState.Right = true; },
         [&] { viewMouseState.PreviousRight = viewMouseState.Right = false; }},
    };
    for (const Case& c : cases) {
        c.set();
        expectNoOverlay(c.what);
        c.undo();
    }
    // Pressed this frame only: not held yet.
    viewMouseState.Right = true;
    overlays();
    EXPECT_EQ(result, view->Layers->Color);
}

TEST_F(OverlaysGLTest, DrawingShowsItsAxisSamplesPathAndPointKinds)
{
    GLView::Interaction = IT::itDraw;
    creationKind = CreationKind::tcTubeDraw;
    // A tube drawn stroke by stroke would also show the insert footprint at
    // the cursor: the cursor is away.
    view->MouseOutside = true;
    view->InAction = 1;
    view->Recorder.Samples = {sampleAt(60, 40), sampleAt(60, 120)};
    const float xs[4] = {100, 160, 220, 280};
    const int kinds[4] = {0, 1, 2, 3};
    view->Recorder.addStroke(sampleAt(xs[0], 200));
    for (int i = 1; i < 4; ++i)
        view->Recorder.addSample(sampleAt(xs[i], 200), false);
    for (int i = 0; i < 4; ++i)
        view->Recorder.Strokes[0].Samples[size_t(i)].PointKind = kinds[i];
    // The path in the drawing's frame (lifted 20 pixels), placed 10 pixels
    // to the right.
    view->StrokePath = {at(90, 180), at(270, 180), at(270, 260)};
    view->DrawFrame = mat34::translation(dvec3(at(0, 20) - at(0, 0)));
    view->DrawTransform = mat34::translation(dvec3(at(10, 0) - at(0, 0)));

    const Image out = overlays();
    Expected e;
    e.line(60.5f, 40.5f, 60.5f, 120.5f, 1, &kOrange);
    e.point(60, 40, kOrange);
    e.point(60, 120, kOrange);
    e.line(100.5f, 200.5f, 280.5f, 200.5f, 1, &kGreen);
    e.line(280.5f, 200.5f, 280.5f, 280.5f, 1, &kGreen);
    // Kind 0 is no mark; 1, 2 and 3 are red, white and blue.
    e.point(160, 200, kRed);
    e.point(220, 200, kWhite);
    e.point(280, 200, kBlue);
    EXPECT_TRUE(imagesMatch(out, e.image(), kLimits, e.mask()));

    // A closed path runs back to its start.
    view->DrawClosed = true;
    const Image closed = overlays();
    int closing = 0;
    for (int x = 150; x < 230; ++x)
        for (int y = 205; y < 275; ++y)
            closing += closed.at(x, y, 1) > 0.9f && closed.at(x, y, 0) < 0.1f ? 1 : 0;
    EXPECT_GT(closing, 50) << "the closing segment";

    // A curve shows its marks without the path.
    view->DrawClosed = false;
    creationKind = CreationKind::tcCurve;
    const Image curve = overlays();
    EXPECT_NEAR(curve.at(190, 200, 1), kBackground.g, 3e-3) << "no path for a curve";
    EXPECT_NEAR(curve.at(160, 200, 0), 1.0f, 3e-3) << "the marks stay";

    // The drawing ended.
    creationKind = CreationKind::tcTubeDraw;
    view->InAction = 0;
    expectNoOverlay("drawing ended");
}

TEST_F(OverlaysGLTest, InsertFootprintFollowsTheHoverAtItsSizeOnScreenWhileNoButtonIsHeld)
{
    GLView::Interaction = IT::itInsert;
    // A placement frame whose unit circle spans 60 pixels: the footprint
    // is half of it.
    const vec3 sx = at(1, 0) - at(0, 0), sy = at(0, 1) - at(0, 0);
    const vec3 sz = towardsViewer() * pixel();
    Matrix3<double> axes(dvec3(sx * 60.0f), dvec3(sy * 60.0f), dvec3(sz * 60.0f));
    view->Placement = mat34(axes, dvec3(at(100, 100)));
    view->PickedSample = sampleAt(100, 100, 40.0f);

    const Image still = overlays();
    Expected e;
    e.circle(100.5f, 100.5f, 30.0f, 2);
    EXPECT_TRUE(imagesMatch(still, e.image(), kLimits, e.mask(), "footprint"));
    int lit = 0;
    for (int i = 0; i < W * H; ++i)
        lit += still.values[size_t(4 * i + 1)] > 0.8f ? 1 : 0;
    EXPECT_GT(lit, 120) << "one circle of radius 30";
    EXPECT_LT(lit, 230);

    // Hovering elsewhere with twice the brush: moved there, twice as large.
    view->HoverSample = sampleAt(250, 160, 80.0f);
    const Image moved = overlays();
    Expected m;
    m.circle(250.5f, 160.5f, 60.0f, 2);
    EXPECT_TRUE(imagesMatch(moved, m.image(), kLimits, m.mask(), "moved"));

    // A held button (the insert runs) or a cursor outside hides it.
    viewMouseState.PreviousLeft = viewMouseState.Left = true;
    expectNoOverlay("button held");
    viewMouseState.PreviousLeft = viewMouseState.Left = false;
    view->MouseOutside = true;
    expectNoOverlay("cursor outside");
}

TEST_F(OverlaysGLTest, PlaceEndsShowsBothEndsWithTheirBrushCircles)
{
    GLView::Interaction = IT::itPlaceEnds;
    GLView::BrushRadius = 25.0f;
    view->InAction = 1;
    view->PickedSample = sampleAt(100, 160);
    view->HoverSample = sampleAt(300, 160);
    const Image out = overlays();
    Expected e;
    e.circle(100.5f, 160.5f, 25.0f, 2);
    e.circle(300.5f, 160.5f, 25.0f, 2);
    e.line(100.5f, 160.5f, 300.5f, 160.5f, 1, &kHint);
    e.point(100, 160, kHint);
    e.point(300, 160, kHint);
    EXPECT_TRUE(imagesMatch(out, e.image(), kLimits, e.mask()));

    view->InAction = 0;
    expectNoOverlay("placed");
}

TEST_F(OverlaysGLTest, CaptureRectangleGoesStraightIntoTheImageWhileTheDragRuns)
{
    GLView::Interaction = IT::itCaptureMesh;
    view->InAction = 1;
    view->PressPixel[0] = 50;
    view->PressPixel[1] = 40;
    view->MouseX = 250;
    view->MouseY = 200;
    const Image out = overlays();
    EXPECT_EQ(result, image) << "no hints buffer for the rectangle";
    Expected e;
    e.line(50.5f, 40.5f, 250.5f, 40.5f, 1, &kGreen);
    e.line(250.5f, 40.5f, 250.5f, 200.5f, 1, &kGreen);
    e.line(250.5f, 200.5f, 50.5f, 200.5f, 1, &kGreen);
    e.line(50.5f, 200.5f, 50.5f, 40.5f, 1, &kGreen);
    EXPECT_TRUE(imagesMatch(out, e.image(), kLimits, e.mask()));

    view->InAction = 0;
    expectNoOverlay("capture ended");
}

class GizmoGLTest : public OverlaysGLTest {
protected:
    Tool* tool = nullptr;
    const float L = 150.0f;

    // A turn by degrees about the view axis, as a frame's 3x3 part.
    Matrix3<double> turn(double degrees) const
    {
        const dvec3 z(towardsViewer());
        const dvec3 x(normalized(at(1, 0) - at(0, 0)));
        const dvec3 y = cross(z, x);
        const double a = degrees * M_PI / 180.0, c = std::cos(a), s = std::sin(a);
        return Matrix3<double>(x * c + y * s, y * c - x * s, z);
    }

    void SetUp() override
    {
        OverlaysGLTest::SetUp();
        // The element turned a quarter inside the pivot, the pivot an eighth
        // at the centre of the view.
        tool = Scene::instance().RootTool->addChild(new Tool(Shared<Element>(), mat34(turn(90)), mat34(), Material()));
        tool->Offset = mat34(turn(45), dvec3(at(200, 160)));
        Scene::instance().update(true);
        ASSERT_FALSE(Scene::instance().Main.empty());
        view->PickedSample = sampleAt(200, 160);
        view->PickedSample.Instance = view->PickedSample.Object = tool;
    }

    // The screen direction (pixels per world pixel) of a world direction.
    vec2 onScreen(const vec3& d) const
    {
        const vec3 a = view->worldToScreen(at(200, 160)), b = view->worldToScreen(at(200, 160) + d * pixel());
        return vec2(b.x - a.x, b.y - a.y);
    }

    // Counts the pixels of a colour in a box about a pixel.
    static int near(const Image& out, float x, float y, const Colour& c, int r)
    {
        int n = 0;
        for (int dy = -r; dy <= r; ++dy)
            for (int dx = -r; dx <= r; ++dx) {
                const int px = int(std::floor(x)) + dx, py = int(std::floor(y)) + dy;
                if (px < 0 || py < 0 || px >= W || py >= H)
                    continue;
                n += std::abs(out.at(px, py, 0) - c.r) < 4e-3f && std::abs(out.at(px, py, 1) - c.g) < 4e-3f &&
                             std::abs(out.at(px, py, 2) - c.b) < 4e-3f
                         ? 1
                         : 0;
            }
        return n;
    }

    // Axis i drawn from the centre along dir (screen pixels per axis pixel)
    // for 150 pixels of the axis, with its letter at its end.
    void expectAxis(const Image& out, int i, vec2 dir)
    {
        SCOPED_TRACE(i);
        const float length = std::sqrt(dir.x * dir.x + dir.y * dir.y);
        if (length < 0.3f)
            return; // seen end on
        const vec2 o(200.5f, 160.5f), unit = dir / length, end = o + dir * L;
        const vec2 half = o + dir * (L * 0.5f), before = end - unit * 4.0f, beyond = end + unit * 10.0f;
        EXPECT_GE(near(out, half.x, half.y, kAxis[i], 1), 1) << "half way";
        EXPECT_GE(near(out, before.x, before.y, kAxis[i], 1), 1) << "near its end";
        EXPECT_EQ(near(out, beyond.x, beyond.y, kAxis[i], 2), 0) << "not beyond its end";
        EXPECT_GE(near(out, end.x, end.y, kWhite, 8), 3) << "its letter";
    }
};

TEST_F(GizmoGLTest, EveryTransformTypeShowsTheAxesOfTheChosenFrame)
{
    const vec2 element[2] = {vec2(std::cos(0.75f * float(M_PI)), std::sin(0.75f * float(M_PI))),
                             vec2(std::cos(1.25f * float(M_PI)), std::sin(1.25f * float(M_PI)))};
    const vec2 pivot[2] = {vec2(std::cos(0.25f * float(M_PI)), std::sin(0.25f * float(M_PI))),
                           vec2(std::cos(0.75f * float(M_PI)), std::sin(0.75f * float(M_PI)))};
    const IT types[] = {IT::itPose,      IT::itMove,        IT::itRotate,          IT::itScale,
                        IT::itMirror,    IT::itRotateScale, IT::itCopyMove,        IT::itCopyRotate,
                        IT::itCopyScale, IT::itCopyMirror,  IT::itCopyRotateScale, IT::itConstrainRotation,
                        IT::itAlign,     IT::itMatchPivot,  IT::itOrientation};
    for (IT type : types) {
        GLView::Interaction = type;
        SCOPED_TRACE(interactionTypeName(type));
        view->FrameMode = FrameKind::fkElement;
        Image out = overlays();
        ASSERT_EQ(result, view->Layers->Color);
        for (int i = 0; i < 2; ++i)
            expectAxis(out, i, element[i]);
        // The origin's point, over the axes.
        EXPECT_GE(near(out, 200.5f, 160.5f, kWhite, 3), 40);

        view->FrameMode = FrameKind::fkObject;
        out = overlays();
        for (int i = 0; i < 2; ++i)
            expectAxis(out, i, pivot[i]);
    }
    // The world's axes at the pivot.
    GLView::Interaction = IT::itMove;
    view->FrameMode = FrameKind::fkWorld;
    const Image world = overlays();
    for (int i = 0; i < 3; ++i) {
        vec3 axis;
        (&axis.x)[i] = 1.0f;
        expectAxis(world, i, onScreen(axis));
    }
}

TEST_F(GizmoGLTest, AConstraintIsShownInsteadOfTheAxesAndOtherTypesShowNoGizmo)
{
    GLView::Interaction = IT::itMove;
    view->FrameMode = FrameKind::fkObject;
    // Along the pivot's x, which lies at 45 degrees on the screen.
    tool->TranslationConstraint = vec3(3, 0, 0);
    const Image out = overlays();
    const float d = 75.0f * std::sqrt(0.5f);
    EXPECT_GE(near(out, 200.5f + d, 160.5f + d, kOrange, 1), 1) << "the constraint half way";
    EXPECT_EQ(near(out, 200.5f + 2.0f * d + 8.0f, 160.5f + 2.0f * d + 8.0f, kOrange, 2), 0) << "150 pixels long";
    EXPECT_EQ(near(out, 200.5f - d, 160.5f + d, kAxis[1], 3), 0) << "no axes";
    EXPECT_GE(near(out, 200.5f, 160.5f, kWhite, 3), 40);
    tool->TranslationConstraint = vec3();

    // Not a transform type, pivots hidden, no current object.
    GLView::Interaction = IT::itPick;
    expectNoOverlay("pick");
    GLView::Interaction = IT::itMove;
    view->ShowPivots = false;
    expectNoOverlay("pivots hidden");
    view->ShowPivots = true;
    view->PickedSample.Instance = nullptr;
    expectNoOverlay("no current object");
}

TEST_F(OverlaysGLTest, TheCurveUnderEditIsDrawnInGreenWhileItIsEdited)
{
    std::vector<vec3> points;
    for (int i = 0; i < 5; ++i)
        points.push_back(at(100.0f + 50.0f * float(i), 150));
    const Shared<Curve> axis(new Curve(points, false, BoundsMode::BoxOnly));
    auto* tube = new Tube(axis, Shared<Curve>(createPolygonCurve(8, false)), mat34());
    Tool* tool = Scene::instance().RootTool->addChild(new Tool(Shared<Element>(tube), mat34(), mat34(), Material()));
    view->PickedSample = sampleAt(200, 150);
    view->PickedSample.Instance = view->PickedSample.Object = tool;
    vec3 picked = at(200, 150);
    tube->frameAt(picked, 2, 0);
    ASSERT_TRUE(tool->isEditing());

    const Image out = overlays();
    Expected e;
    e.line(100.5f, 150.5f, 300.5f, 150.5f, 1, &kGreen);
    EXPECT_TRUE(imagesMatch(out, e.image(), kLimits, e.mask()));

    tube->endEdit();
    expectNoOverlay("edit ended");
}

class SculptHintsGLTest : public OverlaysGLTest {
protected:
    Tool* tool = nullptr;
    BrushProperties deform = brushProperties(brushIdOf(SculptMode::smDeform));

    void SetUp() override
    {
        OverlaysGLTest::SetUp();
        GLView::Mode = GLView::ModeChosen = ViewMode::vmSculpt;
        tool = Scene::instance().RootTool->addChild(new Tool(Shared<Element>(), mat34(), mat34(), Material()));
        view->PickedSample = sampleAt(200, 160);
        view->PickedSample.Instance = view->PickedSample.Object = tool;
        view->HoverSample = view->PickedSample;
        view->CursorSamples = {view->PickedSample};
        GLView::BrushRadius = 80.0f; // a circle of 40 pixels
    }
    void TearDown() override
    {
        brushProperties(brushIdOf(SculptMode::smDeform)) = deform;
        OverlaysGLTest::TearDown();
    }
    void mode(SculptMode m)
    {
        view->setSculptMode(m);
        GLView::BrushId = brushIdOf(m);
    }
};

TEST_F(SculptHintsGLTest, IdleBrushShowsItsSamplesFalloffAndRadiusAndNothingWhileItReshapes)
{
    mode(SculptMode::smDeform);
    brushProperties(GLView::BrushId).Falloff = 0.5f;
    // A mirrored copy of the cursor sample.
    view->CursorSamples.push_back(sampleAt(100, 160));
    const Image out = overlays();
    Expected e;
    e.circle(200.5f, 160.5f, 40.0f, 2);
    e.circle(200.5f, 160.5f, 20.0f, 2);
    e.point(200, 160, kHint);
    e.point(100, 160, kHint);
    EXPECT_TRUE(imagesMatch(out, e.image(), kLimits, e.mask()));
    // The dotted circle is points on every 3.75 degrees: some of its band lit, not all.
    int dots = 0;
    for (int i = 0; i < 96; ++i) {
        const double a = 2.0 * M_PI * double(i) / 96.0;
        const int x = int(std::floor(200.5 + 20.0 * std::cos(a))), y = int(std::floor(160.5 + 20.0 * std::sin(a)));
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (std::abs(out.at(x + dx, y + dy, 1) - kHint.g) < 4e-3f) {
                    ++dots;
                    dx = dy = 2;
                }
    }
    EXPECT_GE(dots, 90) << "the falloff circle";

    // The stroke runs: Deform reshapes under the cursor, so no hint at all.
    view->InAction = 1;
    expectNoOverlay("deform stroke");

    // Smoothing brushes take the dark blue.
    view->InAction = 0;
    mode(SculptMode::smSmooth);
    const Image smooth = overlays();
    EXPECT_NEAR(smooth.at(200, 160, 1), kSmoothHint.g, 3e-3);
    EXPECT_NEAR(smooth.at(100, 160, 2), kSmoothHint.b, 3e-3);
}

TEST_F(SculptHintsGLTest, StampsShowTheirDragAndPlaneBrushesTheirLineAcrossTheView)
{
    mode(SculptMode::smAddStampEnds);
    view->InAction = 1;
    view->HoverSample = sampleAt(300, 160);
    const Image stamp = overlays();
    Expected e;
    e.line(200.5f, 160.5f, 300.5f, 160.5f, 1, &kHint);
    e.point(200, 160, kHint);
    e.point(300, 160, kHint);
    EXPECT_TRUE(imagesMatch(stamp, e.image(), kLimits, e.mask(), "stamp"));

    struct Plane {
        SculptMode mode;
        bool tick;
    };
    for (const Plane& p : {Plane{SculptMode::smCutPlane, false}, Plane{SculptMode::smClipPlane, true},
                           Plane{SculptMode::smSubPlane, true}}) {
        mode(p.mode);
        view->HoverSample = sampleAt(200, 240);
        const Image out = overlays();
        Expected l;
        l.line(200.5f, -10.0f, 200.5f, float(H) + 10.0f, 1, &kHint);
        // The tick: 20 pixels along the line's normal from the middle.
        l.line(200.5f, 200.5f, 180.5f, 200.5f, 1, p.tick ? &kHint : nullptr);
        EXPECT_TRUE(imagesMatch(out, l.image(), kLimits, l.mask(), sculptModeName(p.mode)));
        if (!p.tick) {
            EXPECT_NEAR(out.at(190, 200, 1), kBackground.g, 3e-3) << "no tick";
        }
    }
    // Same pixel: no line.
    view->HoverSample = view->PickedSample;
    expectUnchanged("no plane yet");
}

} // namespace
