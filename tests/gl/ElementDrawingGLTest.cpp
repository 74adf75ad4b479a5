// Drawing elements into the layers: mesh buffers and their upload, the
// attribute arrays of each pass, ids, render flags and materials read back,
// culling of mirrored objects, picking through the instance list, and the
// layer convention as the composition reads it.
#include "FileBytes.h"
#include "ImageCompare.h"
#include "LayerContent.h"
#include "SceneDrawFixture.h"
#include "MeshBuilders.h"
#include "OpenGL/Environment.h"
#include "Viewport/GLLayer.h"
#include "OpenGL/Rendering.h"
#include "OpenGL/ShaderManager.h"
#include "OpenGL/ViewTransforms.h"
#include "Scene/DrawUniforms.h"
#include "GifWriter.h"
#include "Scene/Elements/Mesh/Mesh.h"
#include "Scene/Elements/Sprite.h"
#include "Scene/InstanceList.h"
#include "Scene/PositionFetch.h"
#include "Scene/Elements/Mesh/MeshBuffers.h"
#include "Deformers/Deformers.h"
#include "Scene/Tool.h"
#include "Scene/VertexBuffer.h"
#include "math/Rotation.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace tam::test {
namespace {

constexpr int S = 64;

mat34 placed(const dvec3& scale, const dvec3& origin)
{
    mat34 m;
    m.setAxis(0, dvec3(scale.x, 0, 0));
    m.setAxis(1, dvec3(0, scale.y, 0));
    m.setAxis(2, dvec3(0, 0, scale.z));
    m.setOrigin(origin);
    return m;
}

Mesh* cubeMesh()
{
    auto* m = new Mesh;
    addCube(*m);
    m->rebuild(tam::BoundsMode::BoxOnly);
    return m;
}

// One quad [0,1]^2 in z = 0 facing +z.
Mesh* quadMesh(int kind = 0)
{
    auto* m = new Mesh(tam::AttributeLayout(kind));
    addGrid(*m, 1);
    m->rebuild(tam::BoundsMode::BoxOnly);
    return m;
}

class ElementDrawingTest : public SceneDrawTest {
protected:
    Tool* add(Element* e, const mat34& frame = mat34(), const Material& m = Material(), Tool* parent = nullptr)
    {
        Tool* t = new Tool(Shared<Element>(e), frame, mat34(), m);
        (parent ? parent : static_cast<Tool*>(&root))->addChild(t);
        return t;
    }

    static size_t at(int x, int y) { return size_t(y * S + x); }
};

TEST_F(ElementDrawingTest, ACubeWithObjectIdOneCoversExactlyItsPixels)
{
    Mesh* cube = cubeMesh();
    add(cube, placed({1, 1, 1}, {-0.5, -0.5, -0.5}));
    rebuildList();
    GLLayer layer(S, S);
    drawInto(layer, rtPLAIN);
    const auto ids = readInts(*layer.ObjectItemsElement);
    const Image idImage = Image::fromInts(S, S, ids);
    const auto inside = [](int x, int y) { return x >= 16 && x < 48 && y >= 16 && y < 48; };
    const Image coverage = Image::generate(S, S, 1, [&](int x, int y, float* out) { *out = inside(x, y) ? 1 : 0; });
    ASSERT_TRUE(imagesMatch(idImage, coverage, ImageLimits{}, {}, "object ids"));
    // Draw number, item and the element's own id.
    const Image drawn = Image::filled(S, S, {1, 1, -1, float(cube->Id)});
    EXPECT_TRUE(imagesMatch(idImage, drawn, ImageLimits{}, inside, "ids inside"));

    // The face seen is the one at z = 1; its index, and the normal towards
    // the viewer with the material's render flags.
    int front = -1;
    for (size_t f = 0; f < cube->faces.size(); ++f)
        if (cube->faceCentre(cube->faces[f]).z > 0.99f)
            front = int(f);
    const auto cpf = readInts(*layer.ComponentPatchFaces);
    EXPECT_EQ(cpf[4 * at(32, 32) + 2], front);
    const auto n = readFloats(*layer.Normal);
    const float* c = &n[4 * at(32, 32)];
    EXPECT_NEAR(c[0], 0.0f, 0.05f);
    EXPECT_NEAR(c[1], 0.0f, 0.05f);
    EXPECT_NEAR(c[2], 1.0f, 0.01f);
    EXPECT_EQ(floatAsFlags(c[3]), 0xE0000001u);
    EXPECT_FALSE(gl->glIsEnabled(GL_CULL_FACE));
}

// An L-shaped face whose first corner cannot see the whole face: drawn
// flat, it covers its own pixels and leaves its notch empty.
TEST_F(ElementDrawingTest, AnLShapedFaceLeavesItsNotchEmpty)
{
    auto* mesh = new Mesh;
    // Counter-clockwise from +z; addFace starts the loop at the last corner,
    // (1, 0), from which a fan would reach across the notch.
    const vec3 corners[] = {vec3(1, 0.5f, 0), vec3(0.5f, 0.5f, 0), vec3(0.5f, 1, 0),
                            vec3(0, 1, 0),    vec3(0, 0, 0),       vec3(1, 0, 0)};
    std::vector<int> loop;
    for (const vec3& p : corners)
        loop.push_back(mesh->addVertex(p));
    mesh->addFace(loop);
    mesh->rebuild(tam::BoundsMode::BoxOnly);
    add(mesh, placed({1, 1, 1}, {-0.5, -0.5, 0}));
    rebuildList();
    GLLayer layer(S, S);
    drawInto(layer, rtPLAIN);
    const Image ids = Image::fromInts(S, S, readInts(*layer.ObjectItemsElement));
    // The face spans pixels 16..47 both ways; the notch is the quarter
    // above and right of the centre (rows count up from the bottom).
    const auto inFace = [](int x, int y) { return x >= 16 && x < 48 && y >= 16 && y < 48 && !(x >= 32 && y >= 32); };
    const Image coverage = Image::generate(S, S, 1, [&](int x, int y, float* out) { *out = inFace(x, y) ? 1 : 0; });
    // Pixels on the face's edges may go either way.
    const auto clearOfEdges = [](int x, int y) {
        const auto near = [](int v, int line) { return v >= line - 1 && v <= line; };
        return !(near(x, 16) || near(x, 32) || near(x, 48) || near(y, 16) || near(y, 32) || near(y, 48));
    };
    EXPECT_TRUE(imagesMatch(ids, coverage, ImageLimits{}, clearOfEdges, "the face and nothing else"));
}

// The layer convention, once, with a transform whose normal is known: what
// the mesh programs write into the normal, material, colour and light
// targets, the uniforms they got, and what the composition makes of it.
TEST_F(ElementDrawingTest, TheLayerConventionFromAKnownTransformToTheComposition)
{
    Rendering& r = Rendering::instance();
    // Scale y by 2, then turn 45 degrees about x; centred on the origin.
    mat34 t = placed({1, 2, 1}, {0, 0, 0});
    t = composeTransforms(t, mat34(rotationAboutAxis(dvec3(1, 0, 0), std::sqrt(0.5), std::sqrt(0.5))));
    t.setOrigin(dvec3() - t.transformPoint(dvec3(0.5, 0.5, 0)));
    const dvec3 tx = t.transformPoint(dvec3(1, 0, 0)) - t.origin(), ty = t.transformPoint(dvec3(0, 1, 0)) - t.origin();
    const dvec3 normal = normalized(cross(tx, ty));
    ASSERT_GT(normal.z, 0.1);

    Material m;
    m.Color = {65535, 32768, 0, 0xFF00}; // opaque: drawn in the opaque pass
    m.Light = {13107, 0, 65535, 32768};
    m.LightMultiplier = 2.0f;
    m.Rough = 16383;
    m.Metal = -16383;
    m.Flags = Material::ColorIsLight | Material::Features;
    add(quadMesh(), t, m);

    r.RenderStyle = RenderStyle::rsPBR;
    rebuildList();
    GLLayer layer(S, S);
    drawInto(layer, rtPBR);

    const size_t c = at(32, 32);
    const auto n = readFloats(*layer.Normal);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(n[4 * c + size_t(k)], float(normal[k]), 1e-3f) << k;
    EXPECT_EQ(floatAsFlags(n[4 * c + 3]), 0xA0000002u);
    const auto material = readFloats(*layer.Material);
    EXPECT_NEAR(material[4 * c], 0.75f, 1e-3f);
    EXPECT_NEAR(material[4 * c + 1], 0.25f, 1e-3f);
    const auto color = readFloats(*layer.Color);
    const float expectedColor[4] = {1.0f, 32768.0f / 65535.0f, 0.0f, 65280.0f / 65535.0f};
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(color[4 * c + size_t(k)], expectedColor[k], 1e-3f) << k;
    const auto light = readFloats(*layer.Light);
    const float expectedLight[4] = {0.4f, 0.0f, 2.0f, 32768.0f / 65535.0f};
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(light[4 * c + size_t(k)], expectedLight[k], 1e-3f) << k;

    // The uniforms as the program holds them after the draw.
    Shader* program = ShaderManager::instance().ShaderMeshRenderPBR;
    GLint material2[2] = {0, 0};
    gl->glGetUniformiv(program->ID, gl->glGetUniformLocation(program->ID, "ObjectMaterial"), material2);
    EXPECT_EQ(material2[0], 32766);
    EXPECT_EQ(material2[1], -32766);
    GLfloat objectColor[4] = {0, 0, 0, 0}, flags = 0;
    gl->glGetUniformfv(program->ID, gl->glGetUniformLocation(program->ID, "ObjectColor"), objectColor);
    EXPECT_EQ(objectColor[1], 32768.0f / 65535.0f);
    gl->glGetUniformfv(program->ID, gl->glGetUniformLocation(program->ID, "RenderFlags"), &flags);
    EXPECT_EQ(floatAsFlags(flags), 0xA0000002u);

    // The composition reads the same targets: unlit, the physically based
    // style shows the albedo plus the glow tinted by it (ColorIsLight).
    ASSERT_TRUE(r.environment()->compile());
    ASSERT_TRUE(r.BRDF->compile());
    r.Glow = 1;
    r.GlowStrength = 1.0f;
    r.EdgeDetection = 0;
    r.SSAO = 0;
    GLVisual v(S, S);
    const auto frame = [&](RenderStyle style) {
        r.RenderStyle = style;
        rebuildList();
        v.OpaquePasses = v.TransparentPasses = 0;
        v.OpaqueFilled = v.TransparentFilled = {false, false};
        gl->glViewport(0, 0, S, S);
        v.clearLayers();
        v.drawScene(list, true, false);
        v.composite(30.0f);
        FBO::bindDefault(tam::FboBind::Both);
        return readFloats(*v.currentTarget());
    };
    const auto pbr = frame(RenderStyle::rsPBR);
    const float expectedPBR[3] = {1.0f + 0.4f * 1.0f, 0.5f, 0.0f};
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(pbr[4 * c + size_t(k)], expectedPBR[k], 2e-3f) << k;
    const auto normals = frame(RenderStyle::rsNormals);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(normals[4 * c + size_t(k)], float(normal[k]) * 0.5f + 0.5f, 1e-3f) << k;
}

// The flags travel as the bits of a float uniform: patterns that are tiny
// (denormal) or negative-zero floats must arrive unchanged.
TEST_F(ElementDrawingTest, RenderFlagsArriveAsRawBits)
{
    struct Case {
        int32_t material;
        uint32_t bits;
    };
    for (const Case c :
         {Case{Material::Lit, 0x80000001u}, Case{0, 0x80000000u}, Case{Material::ColorIsLight, 0x80000002u},
          Case{Material::Lit | Material::Contours, 0xC0000001u}}) {
        for (RenderStyle style : {RenderStyle::rsFlat, RenderStyle::rsPBR}) {
            SCOPED_TRACE(testing::Message() << std::hex << c.bits << " style " << int(style));
            root.deleteChildren();
            Rendering::instance().RenderStyle = style;
            Material m;
            m.Flags = c.material | Material::TwoSided;
            add(quadMesh(), placed({1, 1, 1}, {-0.5, -0.5, 0}), m);
            rebuildList();
            GLLayer layer(S, S);
            drawInto(layer, style == RenderStyle::rsPBR ? rtPBR : rtPLAIN);
            EXPECT_EQ(floatAsFlags(readFloats(*layer.Normal)[4 * at(32, 32) + 3]), c.bits);
        }
    }
}

TEST_F(ElementDrawingTest, BackFaceProgramsFlagTheSideThatFacesAway)
{
    Rendering& r = Rendering::instance();
    r.TwoSided = 1;
    r.Backface = 1;
    // Facing the viewer, turned away (half a turn about y), mirrored in x
    // (still showing the same side to the viewer).
    const mat34 towards = placed({0.5, 0.5, 1}, {-0.9, -0.25, 0});
    mat34 away =
        composeTransforms(placed({0.5, 0.5, 1}, {0, 0, 0}), mat34(rotationAboutAxis(dvec3(0, 1, 0), 0.0, -1.0)));
    away.setOrigin(dvec3(0.05, -0.25, 0));
    const mat34 mirrored = placed({-0.5, 0.5, 1}, {0.95, -0.25, 0});
    add(quadMesh(), towards);
    add(quadMesh(), away);
    add(quadMesh(), mirrored);
    rebuildList();
    ASSERT_EQ(list.OpaqueGroup.begin()->first, ShaderManager::instance().ShaderMeshRenderBack);
    GLLayer layer(S, S);
    drawInto(layer, rtPLAIN);
    const auto n = readFloats(*layer.Normal);
    const auto ids = readInts(*layer.ObjectItemsElement);
    struct Probe {
        int x, id;
        bool back;
    };
    for (const Probe p : {Probe{8, 1, false}, Probe{24, 2, true}, Probe{54, 3, false}}) {
        const size_t i = at(p.x, 32);
        ASSERT_EQ(ids[4 * i], p.id) << p.x;
        EXPECT_EQ(floatAsFlags(n[4 * i + 3]), 0xE0000001u | (p.back ? 4u : 0u)) << p.x;
        // Every side seen shows its normal towards the viewer.
        EXPECT_NEAR(n[4 * i + 2], 1.0f, 1e-3f) << p.x;
    }
}

TEST_F(ElementDrawingTest, MirroredTransformsCullTheOtherFaceUnlessFlipped)
{
    struct Case {
        bool mirror, flipped, drawn;
    };
    for (const Case c :
         {Case{false, false, true}, Case{true, false, true}, Case{false, true, false}, Case{true, true, false}}) {
        SCOPED_TRACE(testing::Message() << "mirror " << c.mirror << " flipped " << c.flipped);
        root.deleteChildren();
        Material m;
        m.Flags &= ~Material::TwoSided;
        if (c.flipped)
            m.Flags |= Material::Flipped;
        add(quadMesh(), c.mirror ? placed({-1, 1, 1}, {0.5, -0.5, 0}) : placed({1, 1, 1}, {-0.5, -0.5, 0}), m);
        rebuildList();
        GLLayer layer(S, S);
        drawInto(layer, rtPLAIN);
        const size_t i = at(32, 32);
        EXPECT_EQ(readInts(*layer.ObjectItemsElement)[4 * i], c.drawn ? 1 : 0);
        if (c.drawn) {
            EXPECT_NEAR(readFloats(*layer.Normal)[4 * i + 2], 1.0f, 1e-3f);
        }
        EXPECT_FALSE(gl->glIsEnabled(GL_CULL_FACE));
    }
}

TEST_F(ElementDrawingTest, BindBuffersEnablesTheArraysOfThePass)
{
    struct Case {
        int kind, type;
        std::vector<int> locations;
        int normalAt; // -1: none
    };
    const Case cases[] = {
        {0, rtPBR, {0, 1, 2}, 2},
        {1, rtPBR, {0, 1, 2, 3, 4, 5}, 5},
        {0, rtTRANSPARENT, {0, 1, 2}, 2},
        {0, rtPLAIN, {0, 1, 2}, 2},
        {1, rtPLAIN, {0, 1, 2}, 2},
        {0, 3, {0}, -1},
        {1, 4, {0, 1, 2, 3}, -1},
        {1, rtCOLOR, {0, 1}, -1},
        {0, rtDEPTH, {0}, -1},
        {0, 2, {}, -1},
    };
    Rendering& r = Rendering::instance();
    for (const Case& c : cases) {
        for (bool sculpting : {false, true}) {
            SCOPED_TRACE(testing::Message() << "kind " << c.kind << " type " << c.type << " stroke " << sculpting);
            r.Sculpting = sculpting;
            Mesh* m = quadMesh(c.kind);
            Shared<Element> hold(m);
            const TRenderState state(c.type);
            ASSERT_TRUE(m->bindBuffers(state));
            EXPECT_EQ(m->BoundAttributes, int(c.locations.size()));
            for (GLuint loc = 0; loc < 8; ++loc) {
                GLint enabled = 0;
                gl->glGetVertexAttribiv(loc, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
                const bool want = std::find(c.locations.begin(), c.locations.end(), int(loc)) != c.locations.end();
                EXPECT_EQ(enabled != 0, want) << loc;
            }
            if (c.normalAt >= 0) {
                GLint buffer = 0;
                gl->glGetVertexAttribiv(GLuint(c.normalAt), GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &buffer);
                // While a stroke runs the stale normals are not read.
                EXPECT_EQ(GLuint(buffer), sculpting ? m->positionBuffer()->Id : m->normalBuffer()->Id);
            }
            EXPECT_TRUE(m->bindBuffers(state)); // bound already: nothing changes
            m->unbindBuffers(state);
            m->unbindBuffers(state);
            for (GLuint loc = 0; loc < 8; ++loc) {
                GLint enabled = 0;
                gl->glGetVertexAttribiv(loc, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
                EXPECT_EQ(enabled, 0) << loc;
            }
        }
    }
    r.Sculpting = 0;
}

// While a stroke runs the programs read each corner's position from the
// records' buffer: a mesh whose records moved there draws as a mesh built
// with them moved, in the passes a stroke is drawn in, and each draw leaves
// the reading off for the meshes after it.
TEST_F(ElementDrawingTest, AMeshReadingItsRecordsDrawsAsTheMeshWithThemMoved)
{
    // Not an affine map: a wrong record or coordinate shows.
    const auto move = [](const vec3& p) {
        return vec3(0.4f * p.x - 0.9f + 0.05f * p.y * p.y, 0.35f * p.y - 0.8f + 0.03f * p.x * p.y, 0.1f * p.x);
    };
    const auto gridOf = [](bool moved, const auto& to) {
        auto* m = new Mesh;
        addGrid(*m, 4);
        if (moved)
            for (Mesh::Vertex& v : m->verts)
                v.position = to(v.position);
        m->rebuild(tam::BoundsMode::BoxOnly);
        return m;
    };
    // The ids of the pass drawn, and of a plain mesh drawn after it.
    const auto draw = [&](Mesh* m, int type) {
        add(m);
        add(quadMesh(), placed({0.3, 0.3, 1}, {0.5, 0.5, 0}));
        rebuildList();
        GLLayer layer(S, S);
        drawInto(layer, type);
        // Per pixel the object and the face (the element ids differ).
        const std::vector<int> objects = readInts(*layer.ObjectItemsElement);
        const std::vector<int> faces = readInts(*layer.ComponentPatchFaces);
        std::vector<int> ids;
        for (std::size_t i = 0; i < std::size_t(S * S); ++i) {
            ids.push_back(objects[4 * i]);
            ids.push_back(faces[4 * i + 2]);
        }
        root.deleteChildren();
        return ids;
    };
    Rendering& r = Rendering::instance();
    for (int type : {rtPLAIN, rtPBR})
        for (int sculpting : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "type " << type << " stroke " << sculpting);
            r.Sculpting = sculpting;
            Mesh* fetched = gridOf(false, move);
            ASSERT_TRUE(fetched->compile());
            MeshArrayLayout layout;
            makeMeshArrayLayout(*fetched, PointChunks::kChunk, layout);
            std::vector<vec3> records;
            for (const Mesh::Vertex& v : fetched->verts)
                records.push_back(move(v.position));
            auto fetch = std::make_unique<PositionFetch>();
            fetch->corners.upload(layout.cornerVertex.data(), int(layout.cornerVertex.size() * sizeof(int32_t)));
            fetch->points.upload(records.data(), int(records.size() * sizeof(vec3)));
            ASSERT_TRUE(fetch->makeTexture());
            fetched->Fetch = std::move(fetch);
            fetched->Sculpting = true; // a stroke runs on it: it keeps the fetch
            const std::vector<int> shown = draw(fetched, type);
            const std::vector<int> built = draw(gridOf(true, move), type);
            EXPECT_EQ(shown, built);
            EXPECT_NE(std::count(built.begin(), built.end(), 1), 0) << "the moved mesh is drawn";
            EXPECT_EQ(gl->glGetError(), GLenum(GL_NO_ERROR));
        }
    r.Sculpting = 0;
}

TEST_F(ElementDrawingTest, CompileRebuildsDirtyBuffersAndDuringAStrokeOnlyEverySecondCall)
{
    // Meshes that cannot be drawn touch no buffer.
    Mesh two;
    two.addVertex(vec3(0, 0, 0));
    two.addVertex(vec3(1, 0, 0));
    EXPECT_FALSE(two.compile());
    Mesh noFaces;
    for (int i = 0; i < 3; ++i)
        noFaces.addVertex(vec3(float(i), 0, 0));
    EXPECT_FALSE(noFaces.compile());
    EXPECT_EQ(noFaces.positionBuffer()->Id, 0u);
    EXPECT_TRUE(noFaces.positionBuffer()->Dirty);

    Mesh valued(tam::AttributeLayout::Values);
    addGrid(valued, 1);
    EXPECT_TRUE(valued.compile());
    EXPECT_FALSE(valued.buffersDirty());
    EXPECT_EQ(valued.positionBuffer()->Id, 0u); // kind 2 builds nothing

    Mesh m;
    addGrid(m, 1);
    ASSERT_TRUE(m.compile());
    EXPECT_EQ(m.DrawCount, 6);
    EXPECT_FALSE(m.buffersDirty());
    EXPECT_NE(m.positionBuffer()->Id, 0u);
    EXPECT_EQ(m.positionBuffer()->Size, 6 * 12);
    EXPECT_EQ(m.normalBuffer()->Size, 6 * 6);
    EXPECT_EQ(m.componentPatchFaceBuffer()->Size, 6 * 12);
    EXPECT_EQ(m.materialBuffer()->Id, 0u); // no corner records in kind 0
    const auto normalsBefore = readBuffer(*m.normalBuffer());

    // A stroke: the copy of the positions moves to z = k before call k.
    m.Sculpting = true;
    m.SculptFrame = 0;
    std::vector<vec3> stroke(m.verts.size());
    m.StrokePositions = stroke.data();
    float shown = 0.0f;
    for (int k = 1; k <= 6; ++k) {
        for (size_t v = 0; v < stroke.size(); ++v)
            stroke[v] = m.verts[v].position + vec3(0, 0, float(k));
        m.positionBuffer()->Dirty = true;
        m.normalBuffer()->Dirty = true;
        m.BuffersBound = true;
        EXPECT_TRUE(m.compile());
        if (k % 2 == 0)
            shown = float(k);
        const auto positions = readBuffer(*m.positionBuffer());
        ASSERT_EQ(positions.size(), 18u);
        for (size_t i = 2; i < positions.size(); i += 3)
            ASSERT_EQ(positions[i], shown) << "call " << k;
        EXPECT_EQ(m.buffersDirty(), k % 2 == 1) << k;
        EXPECT_EQ(m.BuffersBound, k % 2 == 1) << k;
        EXPECT_EQ(readBuffer(*m.normalBuffer()), normalsBefore);
    }
    EXPECT_EQ(m.DrawCount, 6);
    m.StrokePositions = nullptr;
}

TEST_F(ElementDrawingTest, EqualSizedUploadsRewriteTheBufferInPlace)
{
    VertexBuffer b;
    b.Dirty = false;
    b.upload(nullptr, 0);
    EXPECT_NE(b.Id, 0u) << "the name is made even for a clean buffer";
    EXPECT_EQ(b.Size, 0);

    const float first[3] = {1, 2, 3}, second[3] = {4, 5, 6}, longer[6] = {7, 8, 9, 10, 11, 12};
    b.Dirty = true;
    b.upload(first, 12);
    EXPECT_FALSE(b.Dirty);
    EXPECT_EQ(b.Size, 12);
    const auto usage = [&] {
        GLint u = 0;
        gl->glBindBuffer(GL_ARRAY_BUFFER, b.Id);
        gl->glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_USAGE, &u);
        gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
        return GLenum(u);
    };
    EXPECT_EQ(usage(), GLenum(GL_DYNAMIC_DRAW));
    // Mark the storage: a reallocation would give it the dynamic usage again.
    gl->glBindBuffer(GL_ARRAY_BUFFER, b.Id);
    gl->glBufferData(GL_ARRAY_BUFFER, 12, first, GL_STREAM_DRAW);
    gl->glBindBuffer(GL_ARRAY_BUFFER, 0);

    b.upload(second, 12); // clean: nothing happens
    EXPECT_EQ(readBuffer(b), (std::vector<float>{1, 2, 3}));
    b.Dirty = true;
    b.upload(second, 12);
    EXPECT_EQ(readBuffer(b), (std::vector<float>{4, 5, 6}));
    EXPECT_EQ(usage(), GLenum(GL_STREAM_DRAW)) << "same size: rewritten in place";
    b.Dirty = true;
    b.upload(longer, 24);
    EXPECT_EQ(b.Size, 24);
    EXPECT_EQ(readBuffer(b), (std::vector<float>{7, 8, 9, 10, 11, 12}));
    EXPECT_EQ(usage(), GLenum(GL_DYNAMIC_DRAW)) << "another size: reallocated";
}

TEST_F(ElementDrawingTest, IdsReadBackUnderTheCursorNameTheObject)
{
    Tool* left = add(cubeMesh(), placed({0.25, 0.25, 0.25}, {-0.725, -0.125, 0}));
    Tool* middle = add(cubeMesh(), placed({0.25, 0.25, 0.25}, {-0.125, -0.125, 0}));
    Tool* group = new Tool(Shared<Element>(), mat34(), mat34(), Material());
    root.addChild(group);
    Tool* child = add(cubeMesh(), placed({0.25, 0.25, 0.25}, {0.475, -0.125, 0}), Material(), group);
    middle->Flags |= Tool::Marked; // the active object: bit 31

    struct Probe {
        int x;
        Tool* named;
        bool highlighted;
    };
    Rendering& r = Rendering::instance();
    for (bool groups : {true, false}) {
        SCOPED_TRACE(groups);
        r.Groups = groups;
        rebuildList();
        GLLayer layer(S, S);
        drawInto(layer, rtPLAIN);
        const auto ids = readInts(*layer.ObjectItemsElement);
        // The children of a group are picked as their group.
        for (const Probe p :
             {Probe{13, left, false}, Probe{32, middle, true}, Probe{51, groups ? group : child, false}}) {
            const int32_t raw = ids[4 * at(p.x, 32)];
            EXPECT_EQ(raw < 0, p.highlighted) << p.x;
            const int entry = (raw & 0x3FFFFFFF) - 1;
            ASSERT_GE(entry, 0) << p.x;
            ASSERT_LT(entry, list.size());
            EXPECT_EQ(list.tool(entry), p.named) << p.x;
        }
        // One draw number per item, from the first one of the pass.
        std::vector<int> numbers;
        for (int x : {13, 32, 51})
            numbers.push_back(ids[4 * at(x, 32) + 1]);
        std::sort(numbers.begin(), numbers.end());
        EXPECT_EQ(numbers, (std::vector<int>{1, 2, 3}));
        EXPECT_EQ(r.IdBase, 4);
    }
}

// A w x h image whose left half is fully transparent and whose right half is
// (255, 128, 0, 255).
Shared<Texture> halfImage(int w, int h)
{
    auto* t = new Texture2D(w, h, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, GL_CLAMP_TO_EDGE, GL_NEAREST);
    std::vector<uint8_t> px(size_t(w) * size_t(h) * 4, 0);
    for (int y = 0; y < h; ++y)
        for (int x = w / 2; x < w; ++x) {
            uint8_t* p = &px[4 * size_t(y * w + x)];
            p[0] = 255;
            p[1] = 128;
            p[3] = 255;
        }
    t->setData(px.data(), int(px.size()));
    return Shared<Texture>(t);
}

TEST_F(ElementDrawingTest, ASpriteIsItsImagesRectangleCutOutByAlpha)
{
    auto* sprite = new Sprite;
    sprite->Image = halfImage(400, 300);
    Material oneSided;
    oneSided.Flags &= ~Material::TwoSided;
    add(sprite, placed({2, 2, 2}, {0, 0, 0}), oneSided);
    Rendering& r = Rendering::instance();
    for (RenderStyle style : {RenderStyle::rsPBR, RenderStyle::rsFlat}) {
        SCOPED_TRACE(int(style));
        r.RenderStyle = style;
        rebuildList();
        GLLayer layer(S, S);
        drawInto(layer, style == RenderStyle::rsPBR ? rtPBR : rtPLAIN);
        const auto ids = readInts(*layer.ObjectItemsElement);
        const auto cpf = readInts(*layer.ComponentPatchFaces);
        // The rectangle 0.8 x 0.6, doubled: x in [-0.8, 0.8], y in [-0.6, 0.6]
        // covers pixel centres 6..57 by 13..50; the physically based pass
        // cuts the transparent left half away, the plain pass samples nothing.
        const int firstX = style == RenderStyle::rsPBR ? 32 : 6;
        const auto inside = [&](int x, int y) { return x >= firstX && x <= 57 && y >= 13 && y <= 50; };
        const Image idImage = Image::fromInts(S, S, ids);
        const Image coverage = Image::generate(S, S, 1, [&](int x, int y, float* out) { *out = inside(x, y) ? 1 : 0; });
        ASSERT_TRUE(imagesMatch(idImage, coverage, ImageLimits{}, {}, "object ids"));
        ASSERT_TRUE(imagesMatch(idImage.channel(3), Image::filled(S, S, {float(sprite->Id)}), ImageLimits{}, inside,
                                "element ids"));
        ASSERT_TRUE(
            imagesMatch(Image::fromInts(S, S, cpf), Image::filled(S, S, {0}), ImageLimits{}, inside, "components"));
        // Seen from its front (+z), where the image reads right: the normal
        // faces the viewer, and a one-sided sprite is not culled there.
        const auto n = readFloats(*layer.Normal);
        EXPECT_NEAR(n[4 * at(45, 32) + 2], 1.0f, 1e-4f);
        if (style == RenderStyle::rsPBR) {
            const auto color = readFloats(*layer.Color);
            const float expected[4] = {1.0f, 128.0f / 255.0f, 0.0f, 1.0f};
            for (int k = 0; k < 4; ++k)
                EXPECT_NEAR(color[4 * at(45, 32) + size_t(k)], expected[k], 1e-3f);
        }
    }
    EXPECT_NEAR(sprite->quadMatrix().xAxis().x, 0.8, 1e-7);
    EXPECT_NEAR(sprite->quadMatrix().yAxis().y, 0.6, 1e-7);

    // From behind, the one-sided sprite is culled.
    root.deleteChildren();
    auto* turned = new Sprite;
    turned->Image = halfImage(400, 300);
    add(turned, composeTransforms(placed({2, 2, 2}, {0, 0, 0}), mat34(rotationAboutAxis(dvec3(0, 1, 0), 0.0, -1.0))),
        oneSided);
    r.RenderStyle = RenderStyle::rsFlat;
    rebuildList();
    GLLayer layer(S, S);
    drawInto(layer, rtPLAIN);
    EXPECT_EQ(readInts(*layer.ObjectItemsElement)[4 * at(32, 32)], 0);
}

TEST_F(ElementDrawingTest, AnAnimatedSpriteShowsTheFrameOfItsTime)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("frames.gif"));
    {
        // Three solid frames of palette entries 0, 100 and 200, 0.1 s each.
        std::vector<GifFrame> frames;
        for (int index : {0, 100, 200}) {
            GifFrame f;
            f.width = f.height = 4;
            f.delayCentiseconds = 10;
            f.indices.assign(16, uint8_t(index));
            frames.push_back(f);
        }
        ASSERT_TRUE(writeFile(path.toStdString(), encodeGif(4, 4, frames)));
    }
    auto* frames = new Texture3D(path.toStdString(), true);
    ASSERT_FALSE(frames->LoadError);
    ASSERT_EQ(frames->depth(), 3);
    EXPECT_FLOAT_EQ(frames->frameTime, 0.1f);
    auto* sprite = new Sprite;
    sprite->Image = Shared<Texture>(frames);
    EXPECT_EQ(sprite->type(), ElementType::etSPRITE3D);
    Tool* tool = add(sprite, placed({2, 2, 2}, {0, 0, 0}));
    Rendering::instance().RenderStyle = RenderStyle::rsPBR;
    rebuildList();
    ASSERT_EQ(list.OpaqueGroup.begin()->first, ShaderManager::instance().ShaderSpriteRenderAnimatedPBR);

    // Palette entry i is (i, 255 - i, i / 2).
    const auto shown = [&](double time) {
        tool->Time = time;
        GLLayer layer(S, S);
        drawInto(layer, rtPBR);
        const auto color = readFloats(*layer.Color);
        return int(std::lround(color[4 * at(32, 32)] * 255.0f));
    };
    struct Case {
        double time;
        int red;
    };
    for (const Case c : {Case{0.0, 0}, Case{0.1, 100}, Case{0.21, 200}, Case{0.26, 0}, Case{0.44, 100}})
        EXPECT_EQ(shown(c.time), c.red) << c.time;
    // A frame duration of 0 shows the first frame instead of dividing by it.
    frames->frameTime = 0.0f;
    for (double time : {0.0, 0.1, 0.21})
        EXPECT_EQ(shown(time), 0) << time;
}

TEST_F(ElementDrawingTest, EveryMeshAndSpriteProgramCompiles)
{
    const ShaderManager& sm = ShaderManager::instance();
    Shader* const programs[] = {
        sm.ShaderMeshRenderPBR,
        sm.ShaderMeshRenderMeshPBR,
        sm.ShaderMeshRenderMeshTex,
        sm.ShaderMeshRender,
        sm.ShaderMeshRenderBack,
        sm.ShaderMeshRenderFast,
        sm.ShaderMeshSnakeRenderPBR,
        sm.ShaderMeshSnakeRenderMeshPBR,
        sm.ShaderMeshSnakeRenderMeshTex,
        sm.ShaderMeshSnakeRender,
        sm.ShaderMeshSnakeRenderBack,
        sm.ShaderMeshSnakeRenderFast,
        sm.ShaderMeshRenderPaint,
        sm.ShaderMeshDepthPeel,
        sm.ShaderMeshColor,
        sm.ShaderSpriteRenderAnimatedPBR,
        sm.ShaderSpriteRenderPBR,
        sm.ShaderSpriteRender,
        sm.ShaderSpriteRenderBack,
        sm.ShaderSpriteRenderFast,
        sm.ShaderSpriteSnakeRenderAnimatedPBR,
        sm.ShaderSpriteSnakeRenderPBR,
        sm.ShaderSpriteSnakeRender,
        sm.ShaderSpriteSnakeRenderBack,
        sm.ShaderSpriteSnakeRenderFast,
    };
    for (Shader* p : programs) {
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(p->enable()) << p->vertexDefines << " / " << p->fragmentDefines;
    }
    Shader::unbind();
}

// The item drawing of the snake: copy k is placed by item matrix k mod 2; with
// no curve frames (BonesMax -1) nothing is bent.
TEST_F(ElementDrawingTest, ItemCopiesArePlacedByTheirItemMatrices)
{
    Mesh* quad = quadMesh();
    Shared<Element> hold(quad);
    Rendering::instance().RenderStyle = RenderStyle::rsFlat;
    GLLayer layer(S, S);
    gl->glViewport(0, 0, S, S);
    const TRenderState state(rtPLAIN);
    layer.clear(state);
    layer.setDrawBuffers(state);
    Shader* program = quad->renderSnakeShader(state);
    ASSERT_EQ(program, ShaderManager::instance().ShaderMeshSnakeRender);
    ASSERT_TRUE(program->enable());
    gl->glEnable(GL_DEPTH_TEST);
    ASSERT_TRUE(quad->renderBegin(state));
    Shader::setUniform1i("BonesMax", -1);
    const mat34 left = placed({0.25, 0.25, 1}, {-0.75, -0.125, 0});
    const mat34 shift = placed({1, 1, 1}, {1.25, 0, 0}); // B = A then this
    quad->renderItems(state, mat34(), left, true, shift, 9, 1, 4, -1, nullptr, 0.0f, 2);

    // Both item matrices as sent: A, then A followed by the shift.
    GLfloat items[24];
    gl->glGetUniformfv(program->ID, gl->glGetUniformLocation(program->ID, "ItemMatrix"), items);
    gl->glGetUniformfv(program->ID, gl->glGetUniformLocation(program->ID, "ItemMatrix[1]"), items + 12);
    EXPECT_EQ(items[9], -0.75f);
    EXPECT_EQ(items[12 + 9], 0.5f);
    quad->renderEnd(state);
    gl->glDisable(GL_DEPTH_TEST);
    Shader::unbind();
    const auto ids = readInts(*layer.ObjectItemsElement);
    EXPECT_EQ(ids[4 * at(10, 32)], 9); // copy 0 around x = -0.625
    EXPECT_EQ(ids[4 * at(50, 32)], 9); // copy 1 around x = 0.625
    EXPECT_EQ(ids[4 * at(32, 32)], 0);
    EXPECT_EQ(ids[4 * at(50, 32) + 2], 4);

    // Without a second item both matrices are the first.
    ASSERT_TRUE(program->enable());
    ASSERT_TRUE(quad->renderBegin(state));
    quad->renderItems(state, mat34(), left, false, shift, 9, 1, 4, -1, nullptr, 0.0f, 0);
    gl->glGetUniformfv(program->ID, gl->glGetUniformLocation(program->ID, "ItemMatrix"), items);
    gl->glGetUniformfv(program->ID, gl->glGetUniformLocation(program->ID, "ItemMatrix[1]"), items + 12);
    for (int k = 0; k < 12; ++k)
        EXPECT_EQ(items[k], items[12 + k]) << k;
    GLfloat normals[18];
    gl->glGetUniformfv(program->ID, gl->glGetUniformLocation(program->ID, "ItemNormalMatrix"), normals);
    gl->glGetUniformfv(program->ID, gl->glGetUniformLocation(program->ID, "ItemNormalMatrix[1]"), normals + 9);
    for (int k = 0; k < 9; ++k)
        EXPECT_EQ(normals[k], normals[9 + k]) << k;
    quad->renderEnd(state);
    Shader::unbind();
}

TEST_F(ElementDrawingTest, ABeginThatFailsLeavesNothingForTheNextDraw)
{
    // A picture the card refuses: its texture never compiles.
    auto* sprite = new Sprite;
    sprite->Image =
        Shared<Texture>(new Texture2D(2, 2, GLenum(0x1234), GL_RGBA, GL_UNSIGNED_BYTE, GL_CLAMP_TO_EDGE, GL_NEAREST));
    Shared<Element> hold(sprite);
    const TRenderState state(rtPBR);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(sprite->renderBegin(state));
    EXPECT_TRUE(sprite->Atoms.atoms.empty());
    EXPECT_EQ(nextTextureUnit, 0);
    while (gl->glGetError() != GL_NO_ERROR) { }
}

} // namespace
} // namespace tam::test
