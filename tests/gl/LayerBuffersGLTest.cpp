// Layer frame buffers: sizes, attachments, clearing, scene passes, copies and
// normal passes of GLLayer, GLComposit and GLVisual.
#include "ImageCompare.h"
#include "LayerContent.h"
#include "Viewport/Camera.h"
#include "Viewport/GLLayer.h"
#include "Viewport/LayerTargets.h"
#include "OpenGL/ViewTransforms.h"
#include "OpenGL/Rendering.h"
#include "Scene/InstanceList.h"
#include "Scene/Tool.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tam::test {
namespace {

// Compares and prints as a pair, so a failed check shows both measures at once.
struct Size {
    int w, h;
    friend bool operator==(Size a, Size b) { return a.w == b.w && a.h == b.h; }
};

// Lets the test library print a size as "101 x 75", both in failed checks and in the trace
// messages.
std::ostream& operator<<(std::ostream& os, Size s)
{
    return os << s.w << " x " << s.h;
}

// Takes the base class, so visuals, composites and layers all come through here. The textures have
// an overload of their own, since a frame buffer and its textures could disagree after a resize.
Size sizeOf(const FBO& f)
{
    return {f.Width, f.Height};
}
Size sizeOf(Texture2D* t)
{
    return {t->width(), t->height()};
}

// Every frame buffer and every texture of the visual has the view size,
// except the pyramid levels, which have the sizes given.
void expectSizes(GLVisual& v, Size view, const std::vector<Size>& pyramid)
{
    // The visual is a frame buffer itself, so its own size is checked before those of its parts.
    EXPECT_EQ(sizeOf(v), view);
    // The visual is also the opaque composite. The cast gives both list entries the same type,
    // which a braced list in a loop needs.
    for (GLComposit* c : {static_cast<GLComposit*>(&v), v.Transparent.get()}) {
        EXPECT_EQ(sizeOf(*c), view);
        EXPECT_EQ(sizeOf(*c->Layers), view);
        for (auto& t : c->texture)
            EXPECT_EQ(sizeOf(t.get()), view);
        for (auto& t : c->Layers->texture)
            EXPECT_EQ(sizeOf(t.get()), view);
    }
    // Null unless something made a copy layer, so it is checked only when present.
    if (v.LayersCopy) {
        EXPECT_EQ(sizeOf(*v.LayersCopy), view);
    }
    // Fatal so that the loop never indexes past the shorter list. It leaves only this helper; the
    // calling test goes on.
    ASSERT_EQ(v.Pyramid.size(), pyramid.size());
    for (size_t i = 0; i < pyramid.size(); ++i) {
        EXPECT_EQ(sizeOf(*v.Pyramid[i]), pyramid[i]) << "level " << i;
        ASSERT_EQ(v.Pyramid[i]->texture.size(), 2u);
        for (auto& t : v.Pyramid[i]->texture)
            EXPECT_EQ(sizeOf(t.get()), pyramid[i]);
    }
}

// Every frame buffer of the visual binds complete.
void expectComplete(GLVisual& v)
{
    // Gathers all frame buffers first, then binds one after the other. The copy layer joins only
    // if it exists.
    std::vector<FBO*> all = {&v, v.Layers.get(), v.Transparent.get(), v.Transparent->Layers.get()};
    if (v.LayersCopy)
        all.push_back(v.LayersCopy.get());
    for (FBO* f : v.Pyramid)
        all.push_back(f);
    for (FBO* f : all) {
        // Must come before the two checks: the status query answers for the frame buffer that is
        // bound at that moment.
        ASSERT_TRUE(f->enable());
        EXPECT_TRUE(f->Compiled);
        EXPECT_EQ(gl->glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    }
    // Later calls must not draw into the last buffer checked.
    FBO::bindDefault(tam::FboBind::Both);
}

// Adds nothing to RenderTest. It names the suite and serves as the base of ScenePassTest.
class LayerBuffersTest : public RenderTest { };

TEST_F(LayerBuffersTest, PyramidAndLayerSizesFollowTheViewAndNeverReachZero)
{
    struct Case {
        Size view;
        // Level 0 has the view's size and each further level half of the one before, cut down but
        // at least 1: 75 gives 37, 18 and 9, while 5 gives 2, 1 and again 1.
        std::vector<Size> pyramid;
        Size built; // what the view becomes: an empty view still gets one pixel
    };
    const Case cases[] = {
        {{101, 75}, {{101, 75}, {50, 37}, {25, 18}, {12, 9}}, {101, 75}},
        {{128, 128}, {{128, 128}, {64, 64}, {32, 32}, {16, 16}}, {128, 128}},
        {{7, 5}, {{7, 5}, {3, 2}, {1, 1}, {1, 1}}, {7, 5}},
        {{1, 1}, {{1, 1}, {1, 1}, {1, 1}, {1, 1}}, {1, 1}},
        {{0, 0}, {{1, 1}, {1, 1}, {1, 1}, {1, 1}}, {1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "view " << c.view);
        GLVisual v(c.view.w, c.view.h);
        expectSizes(v, c.built, c.pyramid);
        expectComplete(v);
    }
}

TEST_F(LayerBuffersTest, ResizeReachesEveryTargetAndRebuildsComplete)
{
    GLVisual v(101, 75);
    // Put in by hand, so that the resize has a copy layer to reach as well.
    v.LayersCopy = Shared<GLLayer>(new GLLayer(101, 75));
    // Builds everything at the old size first. The resize then has to replace finished buffers,
    // not only change numbers kept for later.
    expectComplete(v);
    v.resize(64, 40);
    expectSizes(v, {64, 40}, {{64, 40}, {32, 20}, {16, 10}, {8, 5}});
    expectComplete(v);
    v.resize(6, 3);
    // 6 x 3 halves to 3 x 1; the next step would give a height of 0 and is held at 1.
    expectSizes(v, {6, 3}, {{6, 3}, {3, 1}, {1, 1}, {1, 1}});
    expectComplete(v);
    // The composite and its layer still share one depth-stencil texture.
    EXPECT_EQ(v.depthStencil().get(), v.Layers->depthStencil().get());
    EXPECT_EQ(v.Transparent->depthStencil().get(), v.Transparent->Layers->depthStencil().get());
    // The two composites must not share depth: the see-through layer takes a copy of the opaque
    // depth and must be able to change it without touching the original.
    EXPECT_NE(v.depthStencil().get(), v.Transparent->depthStencil().get());
}

TEST_F(LayerBuffersTest, LayerTargetsHaveTheirFormatsAndAttachmentOrder)
{
    GLComposit c(16, 8);
    GLLayer& l = *c.Layers;
    ASSERT_TRUE(l.enable());
    struct Target {
        Texture2D* t;
        GLenum internalFormat;
        GLint filter;
        // Counted from GL_COLOR_ATTACHMENT0.
        int attachment;
    };
    const Target targets[] = {
        {l.Material, GL_RG16F, GL_NEAREST, 0},
        {l.Color, GL_RGBA16F, GL_LINEAR, 1},
        {l.Light, GL_RGBA16F, GL_LINEAR, 2},
        {l.Normal, GL_RGBA32F, GL_NEAREST, 3},
        {l.ObjectItemsElement, GL_RGBA32I, GL_NEAREST, 4},
        {l.ComponentPatchFaces, GL_RGB32I, GL_NEAREST, 5},
        {l.Temp, GL_RGBA32F, GL_NEAREST, 6},
    };
    // One more than the seven targets listed. The first entry is not one of them, hence the i + 1
    // below.
    ASSERT_EQ(l.texture.size(), 8u);
    for (size_t i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(l.texture[i + 1].get(), targets[i].t);
        EXPECT_EQ(targets[i].t->internalFormat, targets[i].internalFormat);
        EXPECT_EQ(targets[i].t->filter, targets[i].filter);
        EXPECT_EQ(targets[i].t->wrap, GL_CLAMP_TO_EDGE);
        EXPECT_EQ(targets[i].t->attachment, int(GL_COLOR_ATTACHMENT0) + targets[i].attachment);
    }
    // What a layer has before any camera is applied to it.
    EXPECT_EQ(l.Projection, ProjectionKind::pkOrthographic);
    EXPECT_EQ(l.Near, 10.0f);
    EXPECT_EQ(l.Far, 10000.0f);
    for (Texture2D* t : c.Targets)
        EXPECT_EQ(t->internalFormat, GLenum(GL_RGBA32F));
    FBO::bindDefault(tam::FboBind::Both);
}

// Content that a clear must remove: ids, normals, material, colour and light
// everywhere, depth 0.25 and stencil 1.
std::vector<LayerPixel> busyContent(int w, int h)
{
    std::vector<LayerPixel> pixels(size_t(w) * size_t(h));
    for (LayerPixel& p : pixels) {
        // Filled by position, so the values must follow the field order of LayerPixel. None of
        // them equals what a clear leaves, so a target that was missed shows up.
        p = LayerPixel{true,      0.25f,        {0, 0, 1},    0x40000001u, {7, 7, 7, 7},
                       {3, 3, 3}, {0.5f, 0.5f}, {1, 1, 1, 1}, {1, 1, 1, 1}};
    }
    return pixels;
}

TEST_F(LayerBuffersTest, ClearEmptiesTheTargetsOfThePassAndTakesTheSourceDepth)
{
    // Taken before the style and background are changed, so that it holds the settings from before
    // the test.
    RenderingSnapshot keep;
    Rendering& r = Rendering::instance();
    r.RenderStyle = RenderStyle::rsPBR;
    r.BackgroundColor = wvec4{0x2200, 0x4400, 0xff00, 0xff00};
    // The colour expected in the cleared target is the linear one, not the 16-bit setting itself.
    const auto background = r.linearColor(r.BackgroundColor);
    const int w = 8, h = 4;

    // The pass type decides how much is cleared. Both types empty ids, normals, depth and stencil;
    // only rtPBR also resets colour, light and material, while rtPLAIN leaves the 1, 1 and 0.5 of
    // the busy content.
    for (int type : {int(rtPBR), int(rtPLAIN)}) {
        SCOPED_TRACE(type);
        GLComposit c(w, h);
        GLLayer& l = *c.Layers;
        fillLayer(l, busyContent(w, h));
        l.clear(TRenderState(type));
        for (int32_t v : readInts(*l.ObjectItemsElement))
            EXPECT_EQ(v, 0);
        const auto cpf = readInts(*l.ComponentPatchFaces);
        // The texture has three channels but is read with four values a pixel, so the fourth is no
        // content and is left out.
        for (size_t i = 0; i < cpf.size(); i += 4)
            EXPECT_TRUE(cpf[i] == 0 && cpf[i + 1] == 0 && cpf[i + 2] == 0);
        // Covers the fourth channel too, so the flags are gone as well as the direction.
        for (float v : readFloats(*l.Normal))
            EXPECT_EQ(v, 0.0f);
        for (float d : readDepth(l))
            EXPECT_EQ(d, 1.0f);
        for (uint8_t s : readStencil(l))
            EXPECT_EQ(s, 0);
        const Image color = Image::fromFloats(w, h, readFloats(*l.Color));
        const auto material = readFloats(*l.Material);
        const Image light = Image::fromFloats(w, h, readFloats(*l.Light));
        for (int k = 0; k < 4; ++k) {
            if (type == rtPBR) {
                // Half floats: three significant decimals.
                const float want = background[size_t(k)];
                // The limit grows with the value above 1, as the precision of a half float is
                // relative: 0.001 for a value of 0.5, but 0.004 for a value of 4.
                EXPECT_TRUE(imagesMatch(color.channel(k), Image::filled(w, h, {want}),
                                        ImageLimits{1e-3f * std::max(1.0f, want)}, {}, "albedo"));
            }
        }
        if (type != rtPBR) { // left as drawn
            EXPECT_TRUE(imagesMatch(color, Image::filled(w, h, {1, 1, 1, 1}), ImageLimits{}, {}, "albedo"));
        }
        // Zero after a physically based clear, otherwise the 1 that busyContent stored.
        const float lit = type == rtPBR ? 0.0f : 1.0f;
        EXPECT_TRUE(imagesMatch(light, Image::filled(w, h, {lit, lit, lit, lit}), ImageLimits{}, {}, "light"));
        for (size_t i = 0; i < material.size(); i += 4)
            EXPECT_EQ(material[i], type == rtPBR ? 0.0f : 0.5f);
    }

    // With a source layer the depth is taken over: what follows is depth-tested against it.
    GLComposit opaque(w, h), transparent(w, h);
    std::vector<LayerPixel> pixels = busyContent(w, h);
    // A ramp from 0.1 to 0.45 over the eight columns. It tells a copied depth from one cleared to
    // 1 and, except in column 3, from the 0.25 that the see-through layer held before.
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i].depth = 0.1f + 0.05f * float(i % size_t(w));
    fillLayer(*opaque.Layers, pixels);
    fillLayer(*transparent.Layers, busyContent(w, h));
    transparent.Layers->clear(TRenderState(rtTRANSPARENT), opaque.Layers.get());
    const auto depth = readDepth(*transparent.Layers);
    for (size_t i = 0; i < depth.size(); ++i)
        EXPECT_EQ(depth[i], pixels[i].depth);
    for (uint8_t s : readStencil(*transparent.Layers))
        EXPECT_EQ(s, 0); // depth bits only
}

// The element drawing stand-in: an element whose opaque draw fills the left
// half and whose see-through draw fills the right half, at clip depth 0,
// with its draw number as the first id. It records every draw.
struct RecordingElement : Element {
    // One entry per render() call, in the order of the draws.
    struct Call {
        int type;
        int idBase;
    };
    // Static because list() makes the elements and hands them to tools; the tests reach the log
    // without holding an element. It outlives each test, so SetUp clears it.
    static std::vector<Call> calls;

    ElementType type() const override { return ElementType::etMESH; }
    uint32_t fileTag() const override { return 0; }
    // The same program that list() uses as the key of its draw groups.
    Shader* renderShader(const TRenderState&) override { return program(); }

    // Returns a bare pointer and lets go of the shared one, so it relies on the shader manager
    // keeping the program.
    static Shader* program()
    {
        // The quad needs no buffer: vertex numbers 0 to 3 give the corners (0,0), (0,1), (1,0) and
        // (1,1) of Rect. The normal has length 2 on purpose, so that a later normalising step
        // shows. The outputs are numbered differently from the layer's attachments, where Material
        // is 0 and the ids are 4 and 5, so the pass has to map one order to the other.
        static const char* text = R"(##VERTEX
uniform vec4 Rect;
void main()
{
    vec2 c = vec2(gl_VertexID >> 1, gl_VertexID & 1);
    gl_Position = vec4(mix(Rect.xy, Rect.zw, c), 0.0, 1.0);
}
##FRAGMENT
uniform int Id;
layout(location = 0) out ivec4 oIDs0;
layout(location = 1) out ivec4 oIDs1;
layout(location = 2) out vec4 oNormal;
layout(location = 3) out vec2 oRoughMetal;
layout(location = 4) out vec4 oColorAlpha;
layout(location = 5) out vec4 oLightThick;
void main()
{
    oIDs0 = ivec4(Id, 2, 3, 4);
    oIDs1 = ivec4(5, 6, 7, 0);
    oNormal = vec4(0.0, 0.0, 2.0, intBitsToFloat(0x40000001));
    oRoughMetal = vec2(0.25, 0.75);
    oColorAlpha = vec4(1.0, 0.5, 0.25, 1.0);
    oLightThick = vec4(0.0, 0.0, 0.0, 0.5);
}
)";
        return ShaderManager::instance().get(text, "", "").get();
    }

    // Sets uniforms without enabling a program, so the caller must already have the one from
    // renderShader() in use. The half drawn depends on the pass type alone: in a view 8 pixels
    // wide, rtTRANSPARENT fills columns 4 to 7 and every other type columns 0 to 3.
    void render(const TRenderState& state, const mat34&, int, int drawNumber, int, int, const Material*, float) override
    {
        calls.push_back({state.type, drawNumber});
        if (state.type == rtTRANSPARENT)
            Shader::setUniform4f("Rect", 0.0f, -1.0f, 1.0f, 1.0f);
        else
            Shader::setUniform4f("Rect", -1.0f, -1.0f, 0.0f, 1.0f);
        Shader::setUniform1i("Id", drawNumber);
        drawQuad();
    }
};
std::vector<RecordingElement::Call> RecordingElement::calls;

// Drives whole scene passes with RecordingElement. A test builds lists with list(), starts each
// frame with beginFrame(), calls drawScene() and then compares the log of draws with the pixels in
// the layers.
class ScenePassTest : public LayerBuffersTest {
protected:
    RenderingSnapshot keep;
    // Owns what list() creates. The instance lists hold bare pointers to these tools, so the tools
    // must live until the test body is over.
    std::vector<Tool*> tools;

    void SetUp() override
    {
        LayerBuffersTest::SetUp();
        RecordingElement::calls.clear();
    }
    void TearDown() override
    {
        // Tools and their elements go before the base fixture is taken down, and the render
        // settings are put back before it as well.
        for (Tool* t : tools)
            delete t;
        keep.restore();
        LayerBuffersTest::TearDown();
    }

    // One object whose element draws in the groups asked for.
    InstanceList list(bool opaque, bool transparent)
    {
        InstanceList l;
        // With neither group wanted the list has no entries at all, which stands for an empty
        // scene.
        if (!opaque && !transparent)
            return l;
        Tool* t = new Tool(Shared<Element>(new RecordingElement), mat34(), mat34(), Material());
        tools.push_back(t);
        // These four lists run side by side, one element for each instance, and must grow
        // together.
        l.Entries.push_back(InstanceEntry{t, t->element(), -1});
        l.Transforms.push_back(mat34());
        l.Parents.push_back(0);
        l.Items.push_back(-1);
        const DrawItem item{t, t->element(), mat34(), 0};
        // Both groups may hold the same item. Which one is drawn is up to the pass.
        if (opaque)
            l.OpaqueGroup.emplace(RecordingElement::program(), item);
        if (transparent)
            l.TransparentGroup.emplace(RecordingElement::program(), item);
        return l;
    }

    // Brings a visual to the state in which a frame starts. Without the reset the pass counters
    // would go on from the last frame, and computeNormals() and the filled flags would answer for
    // old content. The viewport is set each time because the tests switch between visuals and
    // resize them.
    static void beginFrame(GLVisual& v)
    {
        v.OpaquePasses = v.TransparentPasses = 0;
        v.OpaqueFilled = {false, false};
        v.TransparentFilled = {false, false};
        gl->glViewport(0, 0, v.Width, v.Height);
        v.clearLayers();
    }
};

TEST_F(ScenePassTest, DrawnPixelsGetStencilOneAndTheTestsEndOff)
{
    Rendering::instance().RenderStyle = RenderStyle::rsFlat;
    // Becomes the draw number of the first draw, and the shader writes that number as the first
    // id.
    Rendering::instance().IdBase = 9;
    GLVisual v(8, 4);
    beginFrame(v);
    // Despite its name, this list has the opaque group only.
    InstanceList both = list(true, false);
    v.drawScene(both, true, false);
    EXPECT_FALSE(gl->glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(gl->glIsEnabled(GL_STENCIL_TEST));
    const auto stencil = readStencil(*v.Layers);
    const auto ids = readInts(*v.Layers->ObjectItemsElement);
    const auto depth = readDepth(*v.Layers);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) {
            const size_t i = size_t(y * 8 + x);
            EXPECT_EQ(stencil[i], x < 4 ? 1 : 0) << x << "," << y;
            EXPECT_EQ(ids[4 * i], x < 4 ? 9 : 0);
            // The quad lies at clip depth 0, which the default depth range turns into (0 + 1) / 2
            // = 0.5. Untouched pixels keep the cleared 1.
            EXPECT_EQ(depth[i], x < 4 ? 0.5f : 1.0f);
        }
    ASSERT_EQ(RecordingElement::calls.size(), 1u);
    // In the flat style the scene is drawn as one plain pass.
    EXPECT_EQ(RecordingElement::calls[0].type, int(rtPLAIN));
    EXPECT_EQ(RecordingElement::calls[0].idBase, 9);

    // A list without entries draws nothing and leaves both tests off.
    gl->glEnable(GL_DEPTH_TEST);
    gl->glEnable(GL_STENCIL_TEST);
    InstanceList empty;
    v.Layers->draw(TRenderState(rtPLAIN), false, empty);
    EXPECT_EQ(RecordingElement::calls.size(), 1u);
    EXPECT_FALSE(gl->glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(gl->glIsEnabled(GL_STENCIL_TEST));
}

TEST_F(ScenePassTest, PassCountersFollowTheStyle)
{
    Rendering& r = Rendering::instance();
    GLVisual v(8, 4);

    // Physically based: counters stop at two, the third pass still draws.
    r.RenderStyle = RenderStyle::rsPBR;
    beginFrame(v);
    // One list for each mix of groups, so that the log tells which pass took which.
    InstanceList a = list(true, false), b = list(false, true), c = list(true, true);
    v.drawScene(a, true, false);
    v.drawScene(b, false, false);
    v.drawScene(c, false, false);
    EXPECT_EQ(v.OpaquePasses, 2);
    EXPECT_EQ(v.TransparentPasses, 2);
    // The index is the number of the pass. The first call filled only the opaque slot 0 and the
    // second only the see-through slot 1; the third has no slot and leaves both lists as they
    // were.
    EXPECT_EQ(v.OpaqueFilled, (std::vector<bool>{true, false}));
    EXPECT_EQ(v.TransparentFilled, (std::vector<bool>{false, true}));
    EXPECT_TRUE(v.transparentHasContent());
    // A pass draws the group of its type: a draws in the opaque pass only
    // (its forced see-through pass finds nothing to draw), b in the
    // see-through pass, c in both.
    std::vector<int> types;
    for (const auto& call : RecordingElement::calls)
        types.push_back(call.type);
    EXPECT_EQ(types, (std::vector<int>{rtPBR, rtTRANSPARENT, rtPBR, rtTRANSPARENT}));

    // Any other style: one pass, counting the non-empty groups.
    r.RenderStyle = RenderStyle::rsShaded;
    RecordingElement::calls.clear();
    beginFrame(v);
    v.drawScene(c, true, false);
    // Counts both groups of c, although the log below shows a single draw: outside the physically
    // based style there is no see-through pass.
    EXPECT_EQ(v.OpaquePasses, 2);
    EXPECT_EQ(v.TransparentPasses, 0);
    ASSERT_EQ(RecordingElement::calls.size(), 1u);
    EXPECT_EQ(RecordingElement::calls[0].type, int(rtPLAIN));
}

TEST_F(ScenePassTest, ForcedPassClearsTheSeeThroughLayerWithTheOpaqueDepth)
{
    Rendering::instance().RenderStyle = RenderStyle::rsPBR;
    GLVisual v(8, 4);
    // Left-over see-through content from an earlier frame.
    fillLayer(*v.Transparent->Layers, busyContent(8, 4));
    beginFrame(v);
    InstanceList opaqueOnly = list(true, false);
    // The second argument forces the see-through pass. The list has nothing for it, yet its layer
    // still gets cleared and takes the new opaque depth.
    v.drawScene(opaqueOnly, true, false);
    EXPECT_FALSE(v.transparentHasContent());
    const auto depth = readDepth(*v.Transparent->Layers);
    const auto stencil = readStencil(*v.Transparent->Layers);
    const auto ids = readInts(*v.Transparent->Layers->ObjectItemsElement);
    // The first eight values are the bottom row, which is enough as the quad spans the full
    // height.
    for (int x = 0; x < 8; ++x) {
        EXPECT_EQ(depth[size_t(x)], x < 4 ? 0.5f : 1.0f) << x;
        EXPECT_EQ(stencil[size_t(x)], 0);
        EXPECT_EQ(ids[size_t(4 * x)], 0);
    }
}

// Temp waits for the first normal pass with covered pixels: a view whose
// first frames showed nothing draws the same picture as a fresh one.
TEST_F(ScenePassTest, TempIsMadeByTheFirstFrameWithContentAndChangesNoPicture)
{
    Rendering::instance().RenderStyle = RenderStyle::rsShaded;
    // One visual goes through empty frames first and the other does not; both then draw the same
    // content.
    GLVisual seasoned(8, 4), fresh(8, 4);
    InstanceList nothing = list(false, false), content = list(true, false);
    beginFrame(seasoned);
    seasoned.drawScene(nothing, true, false);
    // Tried twice: first with no pass counted, where the work is skipped, then with a pass counted
    // but no covered pixel. Neither may create Temp.
    seasoned.computeNormals(Matrix4::identity());
    seasoned.OpaquePasses = 1; // as a sculpting frame would count it
    seasoned.computeNormals(Matrix4::identity());
    seasoned.composite(0.0f);
    EXPECT_FALSE(seasoned.Layers->Temp->Compiled);

    for (GLVisual* v : {&seasoned, &fresh}) {
        // Same steps for both, so any difference in the pictures can come only from the earlier
        // empty frames.
        beginFrame(*v);
        v->drawScene(content, true, false);
        v->composite(0.0f);
    }
    ASSERT_TRUE(seasoned.Layers->Temp->Compiled);
    const auto normals = readFloats(*seasoned.Layers->Normal);
    // Index 2 is the z value of the first pixel, which lies in the left half that the element
    // covers.
    EXPECT_EQ(normals[2], 1.0f); // the drawn (0, 0, 2) renormalised at a covered pixel
    EXPECT_EQ(normals, readFloats(*fresh.Layers->Normal));
    EXPECT_EQ(readFloats(*seasoned.currentTarget()), readFloats(*fresh.currentTarget()));

    // A resize drops it with the other targets; an empty frame does not make it again.
    seasoned.resize(6, 3);
    beginFrame(seasoned);
    seasoned.drawScene(nothing, true, false);
    seasoned.composite(0.0f);
    EXPECT_FALSE(seasoned.Layers->Temp->Compiled);
}

// The main layer's targets wait for the first frame with content, in every
// style (contours on, as the program starts): frames of an empty scene make
// none of them (the physically based style only Color, for its background)
// nor the composite's second target, and show what a view holding them all
// shows; the first frame with content shows what such a view and a fresh
// one show. A resize drops them again.
TEST_F(ScenePassTest, LayerTargetsWaitForContentInEveryStyleAndChangeNoPicture)
{
    Rendering& r = Rendering::instance();
    r.Contour = 1;
    r.BackgroundColor = wvec4{0x2200, 0x4400, 0xff00, 0xff00};
    ASSERT_TRUE(r.environment()->compile());
    ASSERT_TRUE(r.BRDF->compile());
    InstanceList nothing = list(false, false), content = list(true, false);
    // One complete frame. IdBase starts at 1 each time because the drawn ids come from it, and the
    // ids of two visuals are compared value by value below.
    const auto frame = [&r](GLVisual& v, InstanceList& l) {
        r.IdBase = 1;
        beginFrame(v);
        v.drawScene(l, true, false);
        v.composite(60.0f);
        v.drawContours();
    };
    for (RenderStyle style : {RenderStyle::rsFlat, RenderStyle::rsDepth, RenderStyle::rsIDs, RenderStyle::rsNormals,
                              RenderStyle::rsShaded, RenderStyle::rsMatCap, RenderStyle::rsPBR}) {
        SCOPED_TRACE(int(style));
        r.RenderStyle = style;
        // lazy starts with an empty frame, eager goes through the same frames but had its targets
        // made beforehand, and fresh sees no empty frame.
        GLVisual lazy(8, 4), eager(8, 4), fresh(8, 4);
        makeTargets(*eager.Layers);
        for (GLVisual* v : {&lazy, &eager})
            frame(*v, nothing);
        GLLayer& l = *lazy.Layers;
        EXPECT_FALSE(hasTargets(l));
        for (Texture2D* t : {l.Material, l.Light, l.Normal, l.ObjectItemsElement, l.ComponentPatchFaces})
            EXPECT_FALSE(t->Compiled);
        EXPECT_EQ(l.Color->Compiled, style == RenderStyle::rsPBR);
        // The composite has two targets, and Current is 0 or 1; this is the one not in use.
        EXPECT_FALSE(lazy.Targets[1 - lazy.Current]->Compiled);
        EXPECT_EQ(readFloats(*lazy.currentTarget()), readFloats(*eager.currentTarget()));

        // All three draw the same content now, and lazy has to make up for its missing targets
        // within this frame.
        for (GLVisual* v : {&lazy, &eager, &fresh})
            frame(*v, content);
        EXPECT_TRUE(hasTargets(l));
        EXPECT_TRUE(l.Color->Compiled);
        EXPECT_EQ(readInts(*l.ObjectItemsElement), readInts(*fresh.Layers->ObjectItemsElement));
        for (GLVisual* v : {&eager, &fresh})
            EXPECT_EQ(readFloats(*lazy.currentTarget()), readFloats(*v->currentTarget()));

        // l is still used after this, so the test relies on resize() changing the layer in place
        // and not putting a new one there.
        lazy.resize(6, 3);
        frame(lazy, nothing);
        EXPECT_FALSE(hasTargets(l));
    }
}

// A layer with sizes of w x h whose content differs in every target.
std::vector<LayerPixel> patterned(int w, int h)
{
    std::vector<LayerPixel> pixels(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            LayerPixel& p = pixels[size_t(y * w + x)];
            // Leaves out every third diagonal, so covered and uncovered pixels lie next to each
            // other.
            p.covered = (x + y) % 3 != 0;
            // Covered depths run from 0.125 to 0.5 in steps that a float holds exactly, which
            // allows comparing for equality.
            p.depth = p.covered ? 0.125f * float(1 + x % 4) : 1.0f;
            // Of different lengths but never zero, because z is 2. Uncovered pixels get one too,
            // so a step that wrongly touches them is noticed.
            p.normal[0] = float(x);
            p.normal[1] = float(y);
            p.normal[2] = 2.0f;
            // Stored in the fourth channel of a float texture. Read as a float these bits are a
            // finite number at or just above 2, so they are not a NaN.
            p.flags = 0x40000000u | uint32_t(x & 7);
            // Different for each pixel and channel: x = 3, y = 2 gives 320 to 323. The three
            // values below are negated, so the two id targets cannot be mixed up.
            for (int c = 0; c < 4; ++c)
                p.oie[c] = x * 100 + y * 10 + c;
            for (int c = 0; c < 3; ++c)
                p.cpf[c] = -(x * 100 + y * 10 + c);
            p.material[0] = 0.25f * float(x % 4);
            p.material[1] = 0.5f;
            p.color[0] = p.light[1] = 0.125f * float(y);
        }
    return pixels;
}

TEST_F(LayerBuffersTest, CopyFromTakesDepthStencilIdsAndNormalsAndByStyleTheMaterialTargets)
{
    RenderingSnapshot keep;
    const int w = 8, h = 4;
    for (RenderStyle style : {RenderStyle::rsPBR, RenderStyle::rsFlat}) {
        SCOPED_TRACE(int(style));
        Rendering::instance().RenderStyle = style;
        GLLayer from(w, h), to(w, h);
        fillLayer(from, patterned(w, h));
        // The target starts with other content, so whatever is not copied remains visible.
        fillLayer(to, busyContent(w, h));
        // Different numbers in the two Temp textures, so a copy of the scratch data would show.
        const std::vector<float> ones(size_t(4 * w * h), 1.0f), twos(size_t(4 * w * h), 2.0f);
        uploadTexels(from.Temp, GL_RGBA, GL_FLOAT, ones.data());
        uploadTexels(to.Temp, GL_RGBA, GL_FLOAT, twos.data());
        const auto tempBefore = readFloats(*to.Temp);
        to.copyFrom(&from);
        EXPECT_EQ(readDepth(to), readDepth(from));
        EXPECT_EQ(readStencil(to), readStencil(from));
        EXPECT_EQ(readInts(*to.ObjectItemsElement), readInts(*from.ObjectItemsElement));
        EXPECT_EQ(readInts(*to.ComponentPatchFaces), readInts(*from.ComponentPatchFaces));
        EXPECT_EQ(readFloats(*to.Normal), readFloats(*from.Normal));
        const bool pbr = style == RenderStyle::rsPBR;
        // Compares the result of the comparison with pbr, so the flat style requires the targets
        // to differ. That works because the two fillings differ in each of these three targets.
        EXPECT_EQ(readFloats(*to.Color) == readFloats(*from.Color), pbr);
        EXPECT_EQ(readFloats(*to.Light) == readFloats(*from.Light), pbr);
        EXPECT_EQ(readFloats(*to.Material) == readFloats(*from.Material), pbr);
        EXPECT_EQ(readFloats(*to.Temp), tempBefore); // scratch, not copied
    }
}

TEST_F(LayerBuffersTest, NormalizeNormalsKeepsFlagsAndLeavesTheBackgroundEmpty)
{
    const int w = 8, h = 4;
    GLLayer l(w, h);
    const auto pixels = patterned(w, h);
    fillLayer(l, pixels);
    l.normalizeNormals();
    const auto n = readFloats(*l.Normal);
    // The flags must survive for every pixel, covered or not, bit for bit, though they sit in the
    // same texel as the rewritten normal.
    for (size_t i = 0; i < pixels.size(); ++i)
        EXPECT_EQ(floatAsFlags(n[4 * i + 3]), pixels[i].flags);
    const Image normals = Image::fromFloats(w, h, n);
    const auto covered = [&](int x, int y) { return pixels[size_t(y * w + x)].covered; };
    // The expected result, worked out on the processor. The covered pixel (2, 0) holds (2, 0, 2)
    // with length 2.83 and becomes (0.71, 0, 0.71).
    const Image unit = Image::generate(w, h, 3, [&](int x, int y, float* out) {
        const LayerPixel& p = pixels[size_t(y * w + x)];
        const float len = std::sqrt(p.normal[0] * p.normal[0] + p.normal[1] * p.normal[1] + p.normal[2] * p.normal[2]);
        for (int c = 0; c < 3; ++c)
            out[c] = p.normal[c] / len;
    });
    EXPECT_TRUE(imagesMatch(normals, unit, ImageLimits{1e-6f}, covered, "covered"));
    // Uncovered pixels are not normalised, so nothing there turns into NaN.
    const Image stored = Image::generate(w, h, 3, [&](int x, int y, float* out) {
        std::copy(pixels[size_t(y * w + x)].normal, pixels[size_t(y * w + x)].normal + 3, out);
    });
    // For example, pixel (0, 0) is uncovered and must still hold (0, 0, 2), which normalising
    // would have turned into (0, 0, 1).
    EXPECT_TRUE(imagesMatch(
        normals, stored, ImageLimits{}, [&](int x, int y) { return !covered(x, y); }, "uncovered"));
}

TEST_F(LayerBuffersTest, ComputeNormalsRunsOnlyForLayersThatWereDrawn)
{
    const int w = 8, h = 4;
    GLVisual v(w, h);
    auto pixels = patterned(w, h);
    // A plane facing the view, covered by whole 2 x 2 blocks so that the
    // screen-space derivatives never straddle the edge of the plane.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            LayerPixel& p = pixels[size_t(y * w + x)];
            // A chessboard of 2 x 2 blocks: columns 0 and 1 are covered in row 0, columns 2 and 3
            // are not, and row 2 is the other way round.
            p.covered = (x / 2 + y / 2) % 2 == 0;
            p.depth = p.covered ? 0.5f : 1.0f;
        }
    fillLayer(*v.Layers, pixels);
    // The same content goes into both composites, so a normal pass that ran on the wrong one would
    // show.
    fillLayer(*v.Transparent->Layers, pixels);
    gl->glViewport(0, 0, w, h);

    const auto before = readFloats(*v.Layers->Normal);
    // Both layers hold content, yet with no pass counted nothing may change: the counters decide,
    // not the pixels.
    v.OpaquePasses = 0;
    v.TransparentPasses = 0;
    v.computeNormals(Matrix4::identity());
    EXPECT_EQ(readFloats(*v.Layers->Normal), before);

    // Only the opaque side is counted now, so the see-through normals must stay as they were,
    // which the last check confirms.
    v.OpaquePasses = 1;
    v.computeNormals(Matrix4::identity());
    const auto after = readFloats(*v.Layers->Normal);
    for (size_t i = 0; i < pixels.size(); ++i)
        EXPECT_EQ(floatAsFlags(after[4 * i + 3]), pixels[i].flags);
    const Image normals = Image::fromFloats(w, h, after);
    const auto covered = [&](int x, int y) { return pixels[size_t(y * w + x)].covered; };
    // The stored (x, y, 2) is replaced by a normal taken from the depth: a constant 0.5 is a plane
    // facing the viewer, hence (0, 0, 1) at each covered pixel.
    EXPECT_TRUE(imagesMatch(normals, Image::filled(w, h, {0, 0, 1}), ImageLimits{1e-6f}, covered, "covered"));
    EXPECT_TRUE(imagesMatch(
        normals, Image::fromFloats(w, h, before).channel(0), ImageLimits{},
        [&](int x, int y) { return !covered(x, y); }, "uncovered"));
    EXPECT_EQ(readFloats(*v.Transparent->Layers->Normal), before);
}

TEST_F(LayerBuffersTest, SetupMatricesGivesThePreviewsAnOrthographicView)
{
    Camera camera;
    camera.rotate(0.3f, -0.2f, 0.5f);
    camera.Zoom = 2.0;
    camera.Pan = vec3(5.0f, -3.0f, 1.0f);
    // The second size is not square and shows that the smaller side sets the scale: 60 - 2 = 58.
    for (Size size : {Size{128, 128}, Size{100, 60}}) {
        SCOPED_TRACE(size);
        GLVisual v(size.w, size.h);
        v.setupMatrices(camera);
        EXPECT_EQ(v.Far, 1000.0f);
        const double s = std::min(size.w, size.h) - 2; // 126 for the 128 x 128 preview
        const mat34 t = camera.transform();
        // Only the nine values of the linear part are scaled. The last three, the shift, stay as
        // the camera gives them.
        for (int i = 0; i < 9; ++i)
            EXPECT_DOUBLE_EQ(WorldToView.m[i], t.m[i] * s);
        for (int i = 9; i < 12; ++i)
            EXPECT_EQ(WorldToView.m[i], t.m[i]);
        EXPECT_EQ(CameraTransform, t);
        EXPECT_DOUBLE_EQ(ViewToScreen[0][0], 2.0 / size.w);
        EXPECT_DOUBLE_EQ(ViewToScreen[1][1], 2.0 / size.h);
        // Negative, so the depth axis flips on the way to the screen; -1000 in the view becomes 1.
        EXPECT_DOUBLE_EQ(ViewToScreen[2][2], -0.001);
        // Kept in a matrix of its own. The check of clip[2] below has no such term, so
        // WorldToScreen does not include this offset.
        EXPECT_DOUBLE_EQ(ViewToScreenOffset[3][2], -0.0015);
        EXPECT_EQ(WorldToScreenRotation, camera.Rotation);
        // For a rotation the transpose is the inverse.
        EXPECT_EQ(ScreenToWorldRotation, transposed(camera.Rotation));
        // A world point through WorldToScreen and back through ScreenToWorld.
        const Row4 p = {0.25, -0.5, 0.75, 1.0};
        Row4 clip{}, back{};
        // The point is a row multiplied from the left, so the shift sits in row 3 of the matrix.
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k)
                clip[size_t(j)] += p[size_t(k)] * WorldToScreen[k][j];
        const dvec3 viewPoint = t.transformPoint(dvec3(0.25, -0.5, 0.75));
        // As the shift is not scaled, the expected point is scaled about the origin of the
        // transform and not about zero.
        const dvec3 scaled = (viewPoint - t.origin()) * s + t.origin();
        EXPECT_NEAR(clip[0], scaled.x * 2.0 / size.w, 1e-12);
        EXPECT_NEAR(clip[2], scaled.z * -0.001, 1e-12);
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k)
                back[size_t(j)] += clip[size_t(k)] * ScreenToWorld[k][j];
        // Looser than the checks above, because the way back enlarges rounding errors: undoing the
        // factor 0.001 in depth multiplies them by 1000.
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(back[size_t(j)], p[size_t(j)], 1e-9);
        // The flipped depth axis reverses orientation.
        EXPECT_LT(WorldToScreen.determinant(), 0.0);
        // The flip of the depth axis does not count as a mirrored view, so the sign stays
        // positive.
        EXPECT_EQ(MirrorSign, 1.0f);
        EXPECT_EQ(MinViewSize, float(std::min(size.w, size.h)));
    }
    // The matrices checked here are shared and not part of the visual, so they are reset for the
    // tests that follow.
    resetViewTransforms();
}

} // namespace
} // namespace tam::test
