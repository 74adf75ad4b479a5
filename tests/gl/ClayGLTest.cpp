// The clay element on the graphics card: the textures that mirror its
// records, the corner buffer, the normal passes, read-back, subdivision,
// refused compiles, drawing with face ids and writing a sculpted clay.
#include "ImageCompare.h"
#include "LayerContent.h"
#include "LogCapture.h"
#include "MeshBuilders.h"
#include "Viewport/GLLayer.h"
#include "OpenGL/ViewTransforms.h"
#include "RenderFixture.h"
#include "Scene/Elements/Mesh/Clay.h"
#include "Scene/Elements/Mesh/Primitives.h"
#include "Scene/InstanceList.h"
#include "Scene/Scene.h"
#include "Scene/SceneFile.h"
#include "Scene/Tool.h"
#include "math/Half.h"

#include <gtest/gtest.h>

#include <QOpenGLContext>
#include <QOpenGLFunctions_3_3_Core>
#include <QOpenGLWidget>
#include <QTemporaryDir>

#include <array>
#include <cmath>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace tam::test {
namespace {

std::unique_ptr<Clay> clayOf(void (*build)(Mesh&), int kind = 0)
{
    Mesh m(static_cast<tam::AttributeLayout>(kind));
    build(m);
    m.rebuild(tam::BoundsMode::BoxOnly);
    return std::unique_ptr<Clay>(new Clay(m));
}

void cube(Mesh& m)
{
    addCube(m);
}

void grid2(Mesh& m)
{
    addGrid(m, 2);
}

std::vector<uint32_t> intTexels(Texture2D* t)
{
    const auto ints = readInts(*t);
    return std::vector<uint32_t>(ints.begin(), ints.end());
}

std::vector<float> positionsOf(Clay& c, int index)
{
    std::vector<float> out(size_t(c.vertexTexels()) * 3);
    c.readPositions(index, out.data());
    return out;
}

class ClayGLTest : public ElementRenderTest { };

// The layout of the record textures, written out from the mesh records by
// the rules of the format: texel codes, flag bits, and fillers in the
// spare texels. The grid has border half-edges and spare texels.
TEST_F(ClayGLTest, RecordTexturesHoldTheCodesOfTheRecords)
{
    for (auto build : {cube, grid2}) {
        auto clay = clayOf(build);
        const Clay& c = *clay;
        ASSERT_TRUE(clay->compile());
        const auto sV = Clay::textureSize(int(c.verts.size()));
        const auto sE = Clay::textureSize(int(c.edges.size()));
        const auto sF = Clay::textureSize(int(c.faces.size()));
        const int wV = sV.first, wE = sE.first, wF = sF.first;
        EXPECT_EQ(clay->VertsInfo->width(), wV);
        EXPECT_EQ(clay->EdgesVE->height(), sE.second);
        EXPECT_EQ(clay->FacesE->height(), sF.second);
        EXPECT_EQ(clay->EdgesColorLight, nullptr);
        EXPECT_EQ(clay->EdgesMetalRough, nullptr);

        const auto info = intTexels(clay->VertsInfo);
        for (size_t i = 0; i < size_t(wV * sV.second); ++i) {
            uint32_t expected = 0xffffffffu;
            if (i < c.verts.size()) {
                const Mesh::Vertex& v = c.verts[i];
                expected = Clay::texelCode(v.e, wE) | (v.isSharp() ? 0x80000000u : 0u) |
                           (v.isAnchor() ? 0x40000000u : 0u) | (v.isBorder() ? 0x20000000u : 0u);
            }
            EXPECT_EQ(info[4 * i], expected) << i;
        }
        const auto ve = intTexels(clay->EdgesVE);
        const auto hfe = intTexels(clay->EdgesHFE);
        int borders = 0;
        for (size_t i = 0; i < size_t(wE * sE.second); ++i) {
            if (i >= c.edges.size()) {
                for (int k = 0; k < 4; ++k)
                    EXPECT_EQ(ve[4 * i + k], 0xffffffffu);
                for (int k = 0; k < 3; ++k)
                    EXPECT_EQ(hfe[4 * i + k], 0xffffffffu);
                continue;
            }
            const Mesh::Edge& h = c.edges[i];
            const uint32_t s = h.isSharpOrBorder() ? 0x80000000u : 0u;
            EXPECT_EQ(ve[4 * i], s | Clay::texelCode(h.v0, wV));
            EXPECT_EQ(ve[4 * i + 1], s | Clay::texelCode(h.v1, wV));
            EXPECT_EQ(ve[4 * i + 2], Clay::texelCode(h.prev, wE));
            EXPECT_EQ(ve[4 * i + 3], Clay::texelCode(h.next, wE));
            EXPECT_EQ(hfe[4 * i], s | Clay::texelCode(h.twin, wE));
            EXPECT_EQ(hfe[4 * i + 1], s | Clay::texelCode(h.face, wF));
            EXPECT_EQ(hfe[4 * i + 2], Clay::texelCode(c.normalGroupEdge(int(i)), wE));
            if (h.twin < 0) {
                ++borders;
                EXPECT_EQ(hfe[4 * i], 0x8fffffffu);
            }
        }
        EXPECT_EQ(borders, build == grid2 ? 8 : 0);
        const auto fe = intTexels(clay->FacesE);
        for (size_t i = 0; i < size_t(wF * sF.second); ++i) {
            const bool record = i < c.faces.size();
            EXPECT_EQ(fe[4 * i], record ? Clay::texelCode(c.faces[i].edge, wE) : 0xffffffffu);
            EXPECT_EQ(int32_t(fe[4 * i + 1]), record ? c.faces[i].component : -1);
            EXPECT_EQ(int32_t(fe[4 * i + 2]), record ? c.faces[i].patch : -1);
        }
        // Spare position texels are zero.
        const auto p = positionsOf(*clay, clay->Current);
        for (size_t i = c.verts.size() * 3; i < p.size(); ++i)
            EXPECT_EQ(p[i], 0.0f);
    }
}

// The corner buffer fans every face from the start of its first half-edge:
// (vertex code, half-edge code) per corner, 36 corners for a cube.
TEST_F(ClayGLTest, TheCornerBufferFansEachFace)
{
    auto clay = clayOf(cube);
    ASSERT_TRUE(clay->compile());
    EXPECT_EQ(clay->verts.size(), 8u);
    EXPECT_EQ(clay->edges.size(), 24u);
    EXPECT_EQ(clay->faces.size(), 6u);
    EXPECT_EQ(clay->DrawCount, 36);
    std::vector<int32_t> corners(size_t(clay->DrawCount) * 2);
    gl->glBindBuffer(GL_ARRAY_BUFFER, clay->CornerBuffer);
    gl->glGetBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(corners.size() * 4), corners.data());
    gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
    const int wV = clay->fboV->Width, wE = clay->fboE->Width;
    size_t k = 0;
    for (const Mesh::Face& f : clay->faces) {
        const std::vector<int> loop = clay->loopEdges(f.edge);
        const Mesh::Edge& e0 = clay->edges[size_t(f.edge)];
        for (size_t j = 0; j + 2 < loop.size(); ++j) {
            const int tri[3][2] = {{e0.v0, e0.prev},
                                   {clay->edges[size_t(loop[j])].v1, loop[j]},
                                   {clay->edges[size_t(loop[j + 1])].v1, loop[j + 1]}};
            for (const auto& c : tri) {
                EXPECT_EQ(uint32_t(corners[k++]), Clay::texelCode(c[0], wV));
                EXPECT_EQ(uint32_t(corners[k++]), Clay::texelCode(c[1], wE));
            }
        }
    }
    EXPECT_EQ(k, corners.size());
}

// An L-shaped face whose first corner cannot see the whole face: the clay
// fills it within its outline, as the mesh does, and no triangle reaches
// into the notch.
TEST_F(ClayGLTest, AFaceWithAReflexCornerIsFilledWithinItsOutline)
{
    Mesh m;
    // addFace starts the loop at the last corner, (1, 0), from which a fan
    // would reach across the notch above and right of (0.5, 0.5).
    for (const vec3& p :
         {vec3(1, 0.5f, 0), vec3(0.5f, 0.5f, 0), vec3(0.5f, 1, 0), vec3(0, 1, 0), vec3(0, 0, 0), vec3(1, 0, 0)})
        m.addVertex(p);
    m.addFace({0, 1, 2, 3, 4, 5});
    m.rebuild(tam::BoundsMode::BoxOnly);
    Clay clay(m);
    ASSERT_TRUE(clay.compile());
    ASSERT_EQ(clay.DrawCount, 12);
    std::vector<int32_t> corners(size_t(clay.DrawCount) * 2);
    gl->glBindBuffer(GL_ARRAY_BUFFER, clay.CornerBuffer);
    gl->glGetBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(corners.size() * 4), corners.data());
    gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
    const int wV = clay.fboV->Width;
    const auto vertexOf = [&](int32_t code) {
        for (size_t v = 0; v < clay.verts.size(); ++v)
            if (Clay::texelCode(int(v), wV) == uint32_t(code))
                return clay.verts[v].position;
        ADD_FAILURE() << "no vertex has code " << code;
        return vec3();
    };
    std::vector<std::array<vec3, 3>> triangles;
    for (size_t t = 0; t < corners.size(); t += 6)
        triangles.push_back({vertexOf(corners[t]), vertexOf(corners[t + 2]), vertexOf(corners[t + 4])});
    // A point in each cell of an 8 x 8 grid over the unit square, off every
    // line a triangle edge could follow: each in the L is covered once, each
    // in the notch not at all.
    const auto side = [](const vec3& a, const vec3& b, const vec3& p) { return cross(b - a, p - a).z; };
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j) {
            const vec3 p((i + 0.3f) / 8, (j + 0.6f) / 8, 0);
            int covering = 0;
            for (const auto& t : triangles)
                covering += side(t[0], t[1], p) > 0 && side(t[1], t[2], p) > 0 && side(t[2], t[0], p) > 0;
            EXPECT_EQ(covering, p.x > 0.5f && p.y > 0.5f ? 0 : 1) << "at " << p.x << ", " << p.y;
        }
}

// A cube whose edges are all sharp has the face normal at every corner; an
// icosahedron around the origin, smooth, the direction of the vertex.
TEST_F(ClayGLTest, CornerNormalsFollowTheSmoothGroups)
{
    auto sharp = clayOf(cube);
    sharp->markSharpEdges(0.0f);
    ASSERT_TRUE(sharp->compile());
    auto normals = readFloats(*sharp->EdgesNormal);
    const auto faceNormals = readFloats(*sharp->FacesN);
    for (size_t i = 0; i < sharp->edges.size(); ++i) {
        const vec3 n(normals[4 * i], normals[4 * i + 1], normals[4 * i + 2]);
        const vec3 expected = sharp->faceNormal(sharp->faces[size_t(sharp->edges[i].face)]);
        expectNear(n, expected, 1e-3f);
        const size_t f = size_t(sharp->edges[i].face);
        expectNear(vec3(faceNormals[4 * f], faceNormals[4 * f + 1], faceNormals[4 * f + 2]), expected, 1e-3f);
    }

    Mesh* ico = createIcosahedron();
    ico->clearSharpMarks();
    Clay smooth(*ico);
    delete ico;
    ASSERT_TRUE(smooth.compile());
    normals = readFloats(*smooth.EdgesNormal);
    for (size_t i = 0; i < smooth.edges.size(); ++i) {
        const vec3 n(normals[4 * i], normals[4 * i + 1], normals[4 * i + 2]);
        expectNear(n, normalized(smooth.verts[size_t(smooth.edges[i].v1)].position), 1e-3f);
    }
}

// Compile then read-back gives the positions bit for bit; a compiled clay
// subdivides through its records and mirrors the result again, with the
// position indices back at 0, 1 and 2.
TEST_F(ClayGLTest, ReadBackIsExactAndSubdivisionRebuildsTheMirror)
{
    auto clay = clayOf(cube);
    std::vector<vec3> before;
    for (const auto& v : clay->verts)
        before.push_back(v.position);
    ASSERT_TRUE(clay->compile());
    for (int index = 0; index < 3; ++index) {
        const auto p = positionsOf(*clay, index);
        EXPECT_EQ(std::memcmp(p.data(), before.data(), before.size() * sizeof(vec3)), 0) << index;
    }
    clay->readBack();
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(std::memcmp(&clay->verts[i].position, &before[i], sizeof(vec3)), 0);

    std::swap(clay->Current, clay->Alternate);
    clay->subdivide(true);
    EXPECT_MESH_VALID(*clay);
    ASSERT_TRUE(clay->isCompiled());
    EXPECT_EQ(clay->Current, 0);
    EXPECT_EQ(clay->Alternate, 1);
    EXPECT_EQ(clay->Snapshot, 2);
    EXPECT_EQ(clay->fboV->Width, Clay::textureSize(int(clay->verts.size())).first);
    const auto p = positionsOf(*clay, clay->Current);
    for (size_t i = 0; i < clay->verts.size(); ++i)
        EXPECT_EQ(std::memcmp(&p[3 * i], &clay->verts[i].position, sizeof(vec3)), 0) << i;
}

// Puts positions into the clay's current texture, as a stroke would, with
// z of vertex i at base + i / 4.
std::vector<float> sculptInPlace(Clay& clay, float base)
{
    std::vector<float> p = positionsOf(clay, clay.Current);
    for (size_t i = 0; i < clay.verts.size(); ++i)
        p[3 * i + 2] = base + 0.25f * float(i);
    Texture2D* current = clay.Positions[size_t(clay.Current)];
    EXPECT_TRUE(current->enable());
    gl->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, current->width(), current->height(), GL_RGB, GL_FLOAT, p.data());
    current->disable();
    return p;
}

void expectPositions(const Mesh& m, const std::vector<float>& p)
{
    for (size_t i = 0; i < m.verts.size(); ++i)
        EXPECT_EQ(std::memcmp(&m.verts[i].position, &p[3 * i], sizeof(vec3)), 0) << i;
}

// Read-back outside a draw, with no context current: the main view's context
// is made current for it. Without a main view either, the clay keeps its
// records, copies take them as they are, subdividing is refused, and the log
// says so once each time.
TEST_F(ClayGLTest, ReadBackWithoutACurrentContextTakesTheMainOneOrLeavesTheClayAlone)
{
    auto clay = clayOf(grid2);
    ASSERT_TRUE(clay->compile());
    const std::vector<float> first = sculptInPlace(*clay, 1.0f / 3.0f);
    QOpenGLWidget* main = GLTestContext::widget();
    main->doneCurrent();
    ASSERT_EQ(QOpenGLContext::currentContext(), nullptr);
    std::unique_ptr<Mesh> mesh(clay->toMesh());
    expectPositions(*mesh, first);
    expectPositions(*clay, first);
    GLTestContext::makeCurrent();
    const std::vector<float> second = sculptInPlace(*clay, 2.0f / 3.0f);
    main->doneCurrent();
    std::unique_ptr<Clay> copy(clay->clone());
    expectPositions(*copy, second);

    GLTestContext::makeCurrent();
    const std::vector<float> third = sculptInPlace(*clay, -1.0f / 3.0f);
    const size_t vertices = clay->verts.size();
    main->doneCurrent();
    setMainGLWidget(nullptr);
    LogCapture log;
    mesh.reset(clay->toMesh());
    expectPositions(*mesh, second);
    std::unique_ptr<Clay> stale(clay->clone());
    expectPositions(*stale, second);
    clay->subdivide(true);
    EXPECT_EQ(clay->verts.size(), vertices);
    expectPositions(*clay, second);
    EXPECT_TRUE(clay->isCompiled());
    EXPECT_EQ(log.logs.size(), 3);
    EXPECT_EQ(std::vector<int>(log.levels.size(), 1), log.levels);
    EXPECT_EQ(QOpenGLContext::currentContext(), nullptr);

    // With the main view back, nothing sculpted was lost.
    setMainGLWidget(main);
    GLTestContext::makeCurrent();
    clay->readBack();
    expectPositions(*clay, third);
}

// Per-corner colours, lights and materials of a kind-1 clay go to the GPU
// and come back unchanged.
TEST_F(ClayGLTest, CornerAttributesReadBackUnchanged)
{
    auto clay = clayOf(grid2, 1);
    ASSERT_EQ(clay->cornerMaterials.size(), clay->edges.size());
    for (size_t i = 0; i < clay->cornerMaterials.size(); ++i) {
        Mesh::CornerMaterial& c = clay->cornerMaterials[i];
        c.Color = {uint16_t(65535 - i), uint16_t(1000 * i), 7, 0x8000};
        c.Light = {uint16_t(i), 0xffff, uint16_t(3 * i), 0};
        c.Rough = int16_t(-32766 + int(i));
        c.Metal = int16_t(1000 * int(i));
    }
    const std::vector<Mesh::CornerMaterial> before = clay->cornerMaterials;
    ASSERT_TRUE(clay->compile());
    ASSERT_NE(clay->EdgesColorLight, nullptr);
    for (auto& c : clay->cornerMaterials)
        c = Mesh::CornerMaterial();
    clay->readBack();
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_TRUE(clay->cornerMaterials[i] == before[i]) << i;
}

// A compile that fails frees what it made, keeps the corner buffer 0, is
// reported once and not tried again until the geometry changes.
TEST_F(ClayGLTest, AFailedCompileReleasesEverythingAndWaitsForAChange)
{
    LogCapture logs;
    auto clay = clayOf(cube);
    for (auto& f : clay->faces)
        f.set(Mesh::ffAlive, false); // nothing left to draw
    EXPECT_FALSE(clay->compile());
    EXPECT_EQ(clay->CornerBuffer, 0u);
    EXPECT_EQ(clay->fboV, nullptr);
    EXPECT_EQ(clay->VertsInfo, nullptr);
    EXPECT_TRUE(clay->Positions.empty());
    ASSERT_EQ(logs.logs.size(), 1);
    EXPECT_FALSE(clay->compile());
    EXPECT_EQ(logs.logs.size(), 1);
    clay->geometryChanged();
    EXPECT_FALSE(clay->compile());
    EXPECT_EQ(logs.logs.size(), 2);
    EXPECT_EQ(logs.levels[1], 1);
    for (auto& f : clay->faces)
        f.set(Mesh::ffAlive, true);
    clay->geometryChanged();
    EXPECT_TRUE(clay->compile());
}

// A clay draws like the mesh it was made from: the same pixels, normals and
// ids, the face id being the face's index in the face list.
TEST_F(ClayGLTest, AClayDrawsLikeItsMeshWithFaceIndicesAsFaceIds)
{
    RenderingSnapshot keep;
    Rendering& r = Rendering::instance();
    r.Sculpting = 0;
    resetViewTransforms();
    WorldToScreen[2][2] = -0.5;
    constexpr int S = 64;
    // Turned so that three faces show.
    mat34 t;
    t.setAxis(0, dvec3(0.6, 0.3, 0.2));
    t.setAxis(1, dvec3(-0.3, 0.6, 0.2));
    t.setAxis(2, dvec3(-0.2, -0.2, 0.65));
    Material material;
    material.Color = {65535, 40000, 20000, 0xFF00};
    // Plain pass of a kind-0 cube, then the physically based pass of a cube
    // with painted corners; the mesh first, then the clay made from it.
    for (int kind : {0, 1}) {
        const int type = kind == 0 ? rtPLAIN : rtPBR;
        r.RenderStyle = kind == 0 ? RenderStyle::rsFlat : RenderStyle::rsPBR;
        std::vector<int32_t> ids[2];
        std::vector<float> normals[2], colours[2];
        for (int pass = 0; pass < 2; ++pass) {
            Mesh* m = new Mesh(tam::AttributeLayout(kind));
            addCube(*m);
            m->rebuild(tam::BoundsMode::BoxOnly);
            m->markSharpEdges(0.0f);
            for (size_t i = 0; i < m->cornerMaterials.size(); ++i)
                m->cornerMaterials[i].Color = {uint16_t(0xFF00 - 0x1000 * (i % 8)), 0xFF00, uint16_t(0x800 * i),
                                               0xFF00};
            Element* e = m;
            if (pass == 1) {
                e = new Clay(*m);
                delete m;
                EXPECT_EQ(e->renderShader(TRenderState::oneSided(rtDEPTH)), nullptr);
            }
            Root root;
            root.addChild(new Tool(Shared<Element>(e), t, mat34(), material));
            InstanceList list;
            list.collect(&root);
            list.classify(true, true);
            GLLayer layer(S, S);
            gl->glViewport(0, 0, S, S);
            r.IdBase = 1;
            layer.draw(TRenderState::oneSided(type), true, list);
            ids[pass] = readInts(*layer.ComponentPatchFaces);
            normals[pass] = readFloats(*layer.Normal);
            if (kind == 1)
                colours[pass] = readFloats(*layer.Color);
            root.deleteChildren();
        }
        const std::string name = kind == 0 ? "plain " : "physically based ";
        EXPECT_TRUE(imagesMatch(Image::fromInts(S, S, ids[1]).channel(2), Image::fromInts(S, S, ids[0]).channel(2),
                                ImageLimits{}, {}, name + "face ids"));
        const Image meshNormals = Image::fromFloats(S, S, normals[0]);
        const Image normalsXYZ = Image::generate(S, S, 3, [&](int x, int y, float* out) {
            for (int k = 0; k < 3; ++k)
                out[k] = meshNormals.at(x, y, k);
        });
        EXPECT_TRUE(
            imagesMatch(Image::fromFloats(S, S, normals[1]), normalsXYZ, ImageLimits{2e-3f}, {}, name + "normals"));
        // Meshes send corner colours in 8 bits, a clay in 16.
        if (kind == 1) {
            EXPECT_TRUE(imagesMatch(Image::fromFloats(S, S, colours[1]), Image::fromFloats(S, S, colours[0]),
                                    ImageLimits{2.0f / 255.0f}, {}, name + "colours"));
        }
        int covered = 0;
        for (size_t i = 0; i < size_t(S * S); ++i)
            covered += ids[0][4 * i + 2] > 0;
        EXPECT_GT(covered, 200);
    }
    keep.restore();
    resetViewTransforms();
}

// Writing a compiled clay writes the shape on the graphics card, and the
// file loads back to exactly those positions.
TEST_F(ClayGLTest, AWrittenClayHoldsItsSculptedPositions)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("clay.tmvo").toStdString();
    auto owned = clayOf(grid2);
    Clay* clay = owned.release();
    Scene scene;
    scene.clear(false);
    Tool* tool = scene.RootTool->addChild(new Tool(Shared<Element>(clay), mat34(), mat34(), Material()));
    ASSERT_TRUE(clay->compile());
    // A stroke's result, put straight into the current positions.
    std::vector<float> sculpted = positionsOf(*clay, clay->Current);
    for (size_t i = 0; i < clay->verts.size(); ++i)
        sculpted[3 * i + 2] = 0.25f * float(i) + 1.0f / 3.0f;
    Texture2D* current = clay->Positions[size_t(clay->Current)];
    ASSERT_TRUE(current->enable());
    gl->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, current->width(), current->height(), GL_RGB, GL_FLOAT, sculpted.data());
    current->disable();

    ASSERT_TRUE(writeObjectFile({tool}, path));
    for (size_t i = 0; i < clay->verts.size(); ++i)
        EXPECT_EQ(clay->verts[i].position.z, sculpted[3 * i + 2]);
    Scene loaded;
    loaded.clear(false);
    ASSERT_TRUE(loaded.load(path));
    ASSERT_EQ(loaded.RootTool->Children.size(), 1u);
    const Element* e = loaded.RootTool->Children[0]->ElementRef.get();
    ASSERT_EQ(e->type(), ElementType::etCLAY);
    const auto* back = static_cast<const Clay*>(e);
    ASSERT_EQ(back->verts.size(), clay->verts.size());
    for (size_t i = 0; i < back->verts.size(); ++i)
        EXPECT_EQ(std::memcmp(&back->verts[i].position, &sculpted[3 * i], sizeof(vec3)), 0) << i;
    loaded.clear(false);
    scene.clear(false);
}

} // namespace
} // namespace tam::test
