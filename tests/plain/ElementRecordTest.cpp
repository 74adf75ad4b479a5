// The records of clay, cloth and sprites, and scenes of meshes through the
// file container.
#include "SceneFileSupport.h"

#include "GifWriter.h"
#include "MeshBuilders.h"
#include "OpenGL/TextureManager.h"
#include "Scene/Elements/Mesh/Clay.h"
#include "Scene/Elements/Mesh/Cloth.h"
#include "Scene/Elements/Mesh/ClothConstraints.h"
#include "Scene/Elements/Sprite.h"
#include "io/FileStream.h"

#include <set>

using namespace tam;
using namespace tam::test;

namespace {

std::set<std::pair<int, int>> unorderedPairs(const std::vector<int>& pairs)
{
    std::set<std::pair<int, int>> out;
    for (std::size_t i = 0; i + 1 < pairs.size(); i += 2)
        out.emplace(std::min(pairs[i], pairs[i + 1]), std::max(pairs[i], pairs[i + 1]));
    return out;
}

} // namespace

// --- clay and cloth ---

TEST_F(SceneFileTest, ClayCopiesTheMeshWithItsOwnBuffers)
{
    Mesh m = builtCube();
    m.Offset = vec3(1, 2, 3);
    m.Scale = 4;
    Clay clay(m);
    EXPECT_EQ(clay.type(), ElementType::etCLAY);
    EXPECT_EQ(clay.verts.size(), 8u);
    EXPECT_EQ(clay.Offset.y, 2.0f);
    EXPECT_EQ(clay.Scale, 4.0f);
    EXPECT_NE(clay.Buffers[0], m.Buffers[0]);
    EXPECT_EQ(clay.Current, 0);
    EXPECT_EQ(clay.Alternate, 1);
    EXPECT_EQ(clay.Snapshot, 2);
    EXPECT_EQ(clay.fboV, nullptr);

    const std::string file = path("clay.bin");
    {
        OFile out(file);
        clay.write(out);
        ASSERT_TRUE(out.close());
    }
    const Bytes bytes = readFile(file);
    ASSERT_EQ(int(bytes.size()), clay.fileSize());
    EXPECT_EQ(peek<uint32_t>(bytes, 0), 0xE000000Au);
    IFile in(file);
    Scene::FileVersion = fvCurrent;
    std::unique_ptr<Element> back(readElement(in));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->type(), ElementType::etCLAY);
    EXPECT_EQ(static_cast<Clay*>(back.get())->positions(mat34()), clay.positions(mat34()));
}

// A clone (a copy with unique elements, a duplicated object) is the same
// kind of element: type, record tag, placement, and for a cloth its switch
// and rest lengths; it shares nothing with its original.
TEST_F(SceneFileTest, ClonesOfClayAndClothKeepTheirKind)
{
    Mesh m = builtCube();
    m.Offset = vec3(1, 2, 3);
    m.Scale = 4;
    Clay clay(m);
    std::unique_ptr<Element> clayCopy(clay.clone());
    ASSERT_NE(clayCopy.get(), &clay);
    EXPECT_EQ(clayCopy->type(), ElementType::etCLAY);
    EXPECT_EQ(clayCopy->fileTag(), Clay::RecordTag);
    EXPECT_EQ(clayCopy->Offset.y, 2.0f);
    EXPECT_EQ(clayCopy->Scale, 4.0f);
    EXPECT_EQ(static_cast<Clay*>(clayCopy.get())->positions(mat34()), clay.positions(mat34()));
    EXPECT_NE(static_cast<Clay*>(clayCopy.get())->Buffers[0], clay.Buffers[0]);
    EXPECT_EQ(static_cast<Clay*>(clayCopy.get())->fboV, nullptr);

    Cloth cloth(m);
    cloth.Simulating = false;
    cloth.StoredLengths = {0.5f, 1.5f, 2.5f};
    std::unique_ptr<Element> clothCopy(cloth.clone());
    ASSERT_NE(clothCopy.get(), &cloth);
    ASSERT_EQ(clothCopy->type(), ElementType::etCLOTH);
    EXPECT_EQ(clothCopy->fileTag(), Cloth::RecordTag);
    EXPECT_EQ(clothCopy->Offset.z, 3.0f);
    auto* c = static_cast<Cloth*>(clothCopy.get());
    EXPECT_FALSE(c->Simulating);
    EXPECT_EQ(c->StoredLengths, cloth.StoredLengths);
    EXPECT_EQ(c->fboC, nullptr);
    EXPECT_EQ(c->positions(mat34()), cloth.positions(mat34()));
    EXPECT_EQ(c->fileSize(), cloth.fileSize());
}

TEST(ClothConstraintsTest, EdgesDiagonalsAndRings)
{
    // A triangle: its three edges; the ring pairs are the same edges.
    Mesh t = builtTriangle345();
    std::vector<int> pairs;
    std::vector<std::vector<int>> perVertex;
    buildClothConstraints(t, pairs, &perVertex);
    EXPECT_EQ(unorderedPairs(pairs), (std::set<std::pair<int, int>>{{0, 1}, {1, 2}, {0, 2}}));
    ASSERT_EQ(perVertex.size(), 3u);
    for (const std::vector<int>& list : perVertex)
        EXPECT_EQ(list.size(), 2u);
    const std::deque<float> lengths = clothRestLengths(t, pairs);
    EXPECT_EQ(std::set<float>(lengths.begin(), lengths.end()), (std::set<float>{3, 4, 5}));

    // A cube: 12 edges and the two diagonals of each face; its ring pairs
    // (valence 3) are face diagonals already.
    Mesh c = builtCube();
    buildClothConstraints(c, pairs, nullptr);
    EXPECT_EQ(pairs.size(), 2u * 24u);
    EXPECT_EQ(unorderedPairs(pairs).size(), 24u);

    // A flat grid: interior vertices of valence 4 add the pairs across them.
    Mesh g(tam::AttributeLayout::None);
    addGrid(g, 2);
    g.rebuild(BoundsMode::BoxOnly);
    buildClothConstraints(g, pairs, nullptr);
    const auto all = unorderedPairs(pairs);
    EXPECT_EQ(all.size(), pairs.size() / 2);
    EXPECT_TRUE(all.count({1, 7})); // across the centre vertex 4, vertically
    EXPECT_TRUE(all.count({3, 5})); // and horizontally
}

TEST_F(SceneFileTest, ClothRecordKeepsTheSwitchAndTheStoredLengths)
{
    Cloth cloth(builtCube());
    EXPECT_EQ(cloth.type(), ElementType::etCLOTH);
    EXPECT_TRUE(cloth.Simulating);
    cloth.Simulating = false;
    const std::string file = path("cloth.bin");
    {
        OFile out(file);
        cloth.write(out);
        ASSERT_TRUE(out.close());
    }
    const Bytes bytes = readFile(file);
    ASSERT_EQ(int(bytes.size()), cloth.fileSize());
    EXPECT_EQ(peek<uint32_t>(bytes, 0), 0xE000001Au);
    EXPECT_EQ(peek<uint32_t>(bytes, 4), uint32_t(bytes.size()));
    EXPECT_EQ(peek<uint32_t>(bytes, bytes.size() - 4 * 24 - 4), 24u);

    IFile in(file);
    Scene::FileVersion = fvCurrent;
    std::unique_ptr<Element> back(readElement(in));
    ASSERT_TRUE(back);
    auto* read = static_cast<Cloth*>(back.get());
    EXPECT_EQ(read->type(), ElementType::etCLOTH);
    EXPECT_FALSE(read->Simulating);
    ASSERT_EQ(read->StoredLengths.size(), 24u);
    std::vector<int> pairs;
    cloth.buildConstraints(pairs, nullptr);
    EXPECT_EQ(read->StoredLengths, cloth.restLengths(pairs));
    EXPECT_TRUE(in.eof());

    // The size is the mesh record's plus the switch, the count and a
    // length per constraint.
    EXPECT_EQ(cloth.fileSize(), Mesh(builtCube()).fileSize() + 5 + 4 * 24);

    // A rest-length count beyond the record refuses the cloth, with a log
    // line, before anything is sized by it: one length too many as well as
    // a count no file could hold.
    for (uint32_t count : {25u, 1u << 30}) {
        Bytes damaged = bytes;
        poke(damaged, bytes.size() - 4 * 24 - 4, count);
        ASSERT_TRUE(writeFile(file, damaged));
        IFile bad(file);
        EXPECT_EQ(readElement(bad), nullptr) << count;
        EXPECT_TRUE(
            logged(QStringLiteral("Damaged cloth record: %1 rest lengths do not fit in the bytes left.").arg(count), 2))
            << count;
    }
}

// --- sprites ---

TEST_F(SceneFileTest, SpriteKindFollowsItsTexture)
{
    Sprite empty;
    EXPECT_EQ(empty.type(), ElementType::etSPRITE);
    EXPECT_EQ(empty.fileSize(), 8);
    EXPECT_TRUE(empty.load(path("none.png")));
    EXPECT_TRUE(empty.Invalid);

    Sprite flat;
    EXPECT_FALSE(flat.load(image(QStringLiteral("flat.png"))));
    EXPECT_EQ(flat.type(), ElementType::etSPRITE);
    EXPECT_EQ(flat.fileTag(), 0xE0000003u);
    EXPECT_EQ(flat.fileSize(), 8 + 12 + 8);
    TRenderState state;
    flat.bindTextures(state);
    ASSERT_EQ(flat.Atoms.atoms.size(), 1u);
    EXPECT_EQ(flat.Atoms.atoms[0], flat.Image.get());
    flat.Atoms.atoms.clear();

    const QString gif = dir.filePath(QStringLiteral("anim.gif"));
    ASSERT_TRUE(writeFile(gif.toStdString(), encodeGif(3, 3, {gifFrame(3, 3, 4, 0), gifFrame(3, 3, 4, 9)})));
    Sprite animated;
    EXPECT_FALSE(animated.load(gif.toStdString()));
    EXPECT_EQ(animated.type(), ElementType::etSPRITE3D);
    // Only the animated image looks different as time goes on.
    EXPECT_TRUE(animated.animate(1.0));
    EXPECT_FALSE(flat.animate(1.0));

    for (const Sprite* s : {&flat, &animated}) {
        const std::string file = path("sprite.bin");
        {
            OFile out(file);
            s->write(out);
            ASSERT_TRUE(out.close());
        }
        const Bytes bytes = readFile(file);
        ASSERT_EQ(int(bytes.size()), s->fileSize());
        EXPECT_EQ(peek<uint32_t>(bytes, 8), s == &flat ? 0xC0000020u : 0xC0000030u);
    }
    // The cache keeps the loaded pictures for the whole run: this test's
    // pictures leave it, the built-in ones (held by the render settings) stay.
    auto& cache = TextureManager::instance().cache;
    for (auto it = cache.begin(); it != cache.end();)
        it = it->first.rfind(":/", 0) == 0 ? std::next(it) : cache.erase(it);
}

TEST_F(SceneFileTest, CopiesOfASpriteObjectShareTheSprite)
{
    auto* sprite = new Sprite();
    sprite->Image = Shared<Texture>(new Texture2D(image(QStringLiteral("s.png")), true, GL_REPEAT, GL_LINEAR));
    Tool* t = newTool(Shared<Element>(sprite));
    Tool* copy = t->clone(false);
    EXPECT_EQ(copy->ElementRef.get(), sprite);
    EXPECT_EQ(copy->ElementRef->Id, sprite->Id);
    delete copy;
    delete t;
}

// --- meshes through the container ---

TEST_F(SceneFileTest, MeshScenesRoundTripWithIdenticalBytes)
{
    Scene scene;
    scene.clear(false);
    const Shared<Element> mesh(new Mesh(builtCube()));
    Mesh coloured = builtTriangle345();
    coloured.setAttributeKind(AttributeLayout::Materials);
    coloured.cornerMaterials[1].Rough = 100;
    coloured.cornerMaterials[1].Metal = -200;
    Tool* a = scene.RootTool->addChild(newTool(mesh));
    a->addChild(newTool(Shared<Element>(new Mesh(coloured))));
    a->addChild(newTool(Shared<Element>(new Clay(builtCube()))));
    Tool* b = scene.RootTool->addChild(newTool(mesh, translation(2, 0, 0)));
    a->link(b);
    auto* cloth = new Cloth(builtTriangle345());
    cloth->Simulating = false;
    b->addChild(newTool(Shared<Element>(cloth)));
    ASSERT_TRUE(scene.writeScene(path("meshes.tmv")));

    Scene loaded;
    loaded.clear(false);
    ASSERT_TRUE(loaded.load(path("meshes.tmv")));
    EXPECT_FALSE(loggedError());
    EXPECT_TRUE(logged(QStringLiteral("Loaded 5 objects and 4 elements"), 0));
    ASSERT_EQ(loaded.RootTool->Children.size(), 2u);
    Tool* la = loaded.RootTool->Children[0];
    EXPECT_EQ(la->ElementRef, loaded.RootTool->Children[1]->ElementRef);
    EXPECT_EQ(la->Children[0]->ElementRef->type(), ElementType::etMESH);
    EXPECT_EQ(static_cast<Mesh*>(la->Children[0]->ElementRef.get())->AttributeKind, AttributeLayout::Materials);
    EXPECT_EQ(la->Children[1]->ElementRef->type(), ElementType::etCLAY);
    const Element* lc = loaded.RootTool->Children[1]->Children[0]->ElementRef.get();
    ASSERT_EQ(lc->type(), ElementType::etCLOTH);
    EXPECT_FALSE(static_cast<const Cloth*>(lc)->Simulating);
    EXPECT_EQ(static_cast<const Cloth*>(lc)->StoredLengths.size(), 3u);
    EXPECT_MESH_VALID(*static_cast<Mesh*>(la->ElementRef.get()));

    ASSERT_TRUE(loaded.writeScene(path("again.tmv")));
    EXPECT_EQ(readFile(path("meshes.tmv")), readFile(path("again.tmv")));
}

// A damaged mesh body costs only that element: the file still loads.
TEST_F(SceneFileTest, DamagedMeshRecordsLoseOnlyTheirElement)
{
    Scene scene;
    scene.clear(false);
    scene.RootTool->addChild(newTool(Shared<Element>(new Mesh(builtCube()))));
    scene.RootTool->addChild(newTool(Shared<Element>(new Mesh(builtTriangle345()))));
    ASSERT_TRUE(scene.writeScene(path("two.tmv")));
    Bytes file = readFile(path("two.tmv"));
    // First element record: after the version, two groups and the table header.
    const std::size_t element = 8 + 2 * (8 + 286) + 8;
    ASSERT_EQ(peek<uint32_t>(file, element), 0xE0000001u);
    poke(file, element + 8 + 17, uint32_t(0x7FFFFFF0)); // vertex count far beyond the record
    Scene loaded;
    loaded.clear(false);
    ASSERT_TRUE(loadBytes(loaded, file));
    ASSERT_EQ(loaded.RootTool->Children.size(), 2u);
    EXPECT_FALSE(loaded.RootTool->Children[0]->ElementRef);
    ASSERT_TRUE(loaded.RootTool->Children[1]->ElementRef);
    EXPECT_EQ(static_cast<Mesh*>(loaded.RootTool->Children[1]->ElementRef.get())->verts.size(), 3u);
}
