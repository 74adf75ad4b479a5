// The scene and object file container: exact bytes of the writers, the
// reader across every file version, round trips, and damaged files.
#include "SceneFileSupport.h"
#include "GifWriter.h"
#include "MeshBuilders.h"

#include "Scene/Elements/Curve/Curve.h"
#include "Scene/Elements/Mesh/Mesh.h"
#include "Scene/Elements/Sprite.h"
#include "Scene/Elements/Swept/AxisSection.h"
#include "io/FileStream.h"

#include <QDirIterator>
#include <QFileDevice>

#include <algorithm>
#include <climits>
#include <unordered_set>

using namespace tam;
using namespace tam::test;

namespace {

// A sprite showing the picture at path.
Shared<Element> spriteOf(const std::string& path)
{
    Sprite* s = new Sprite();
    s->Image = Shared<Texture>(new Texture2D(path, true, GL_REPEAT, GL_LINEAR));
    return Shared<Element>(s);
}

// An element whose record size and body the test chooses.
struct RawElement : Element {
    int size = 8;
    int written = 8;
    ElementType type() const override { return ElementType::etMESH; }
    uint32_t fileTag() const override { return 0xE0000003u; }
    int fileSize() const override { return size; }
    void write(OFile& out) const override
    {
        out.write(fileTag());
        out.write(uint32_t(size));
        for (int i = 8; i < written; ++i)
            out.write(uint8_t(0));
    }
    Shader* renderShader(const TRenderState&) override { return nullptr; }
};

std::size_t countTools(const Tool* t)
{
    std::size_t n = 1;
    for (const Tool* c : t->Children)
        n += countTools(c);
    return n;
}

} // namespace

// --- writing ---

TEST_F(SceneFileTest, EmptySceneIsSixteenBytesAndReadsBackEmpty)
{
    Scene scene;
    scene.clear(false);
    ASSERT_TRUE(scene.writeScene(path("empty.tmv")));
    const Bytes expected = {0xAA, 0xAA, 0xFF, 0xFF, 0x23, 0x62, 0x34, 0x01, 0xEE, 0xEE, 0xEE, 0xEE, 0x08, 0, 0, 0};
    EXPECT_EQ(readFile(path("empty.tmv")), expected);

    Scene loaded;
    loaded.clear(false);
    ASSERT_TRUE(loaded.load(path("empty.tmv")));
    EXPECT_EQ(logs, (QStringList{QStringLiteral("Loading '") + dir.filePath("empty.tmv") + QStringLiteral("' ..."),
                                 QStringLiteral("File Version 20 20210211"),
                                 QStringLiteral("Loaded 0 objects and 0 elements")}));
    EXPECT_EQ(levels, (std::vector<int>{0, 0, 0}));
}

TEST_F(SceneFileTest, ToolRecordLayout)
{
    Scene scene;
    scene.clear(false);
    Tool* a = scene.RootTool->addChild(newTool());
    Tool* child = a->addChild(newTool());
    for (int i = 0; i < 2; ++i)
        a->addChild(newTool());
    a->Frame = translation(1, 2, 3);
    a->Offset = turnZ(90);
    a->RotationConstraint = vec3(0, 0, 1);
    a->TranslationConstraint = vec3(1, 0, 0);
    a->Material.Color = wvec4{1, 2, 3, 4};
    a->Material.Light = wvec4{5, 6, 7, 8};
    a->Material.Rough = 100;
    a->Material.Metal = -200;
    a->Material.Flags = 0x7C0;
    a->Material.LightMultiplier = 2.5f;
    a->Flags = 0x1F;
    a->RotationMultiplicity = 3;
    a->Speed = 0.5f;
    a->Delay = 0.25f;
    a->VoxelSize = 0.125;
    ASSERT_TRUE(scene.writeScene(path("a.tmv")));
    const Bytes b = readFile(path("a.tmv"));

    // Version record, group header, then the first tool record.
    const std::size_t r = 16;
    EXPECT_EQ(peek<uint32_t>(b, 8), uint32_t(ftGROUP));
    EXPECT_EQ(peek<uint32_t>(b, 12), 8u + 298u + 3 * 286u);
    EXPECT_EQ(peek<uint32_t>(b, r), 0xABCDEF02u);
    EXPECT_EQ(peek<uint32_t>(b, r + 4), 298u);
    EXPECT_EQ(peek<mat34>(b, r + 8), a->Frame);
    EXPECT_EQ(peek<mat34>(b, r + 104), a->Offset);
    EXPECT_EQ(peek<float>(b, r + 208), 1.0f);
    EXPECT_EQ(peek<float>(b, r + 212), 1.0f);
    EXPECT_EQ(peek<uint16_t>(b, r + 224), 1);
    EXPECT_EQ(peek<uint16_t>(b, r + 238), 8);
    EXPECT_EQ(peek<int16_t>(b, r + 240), -200); // value B (metal) ahead of value A
    EXPECT_EQ(peek<int16_t>(b, r + 242), 100);
    EXPECT_EQ(peek<int32_t>(b, r + 244), 0x7C0);
    EXPECT_EQ(peek<float>(b, r + 248), 2.5f);
    EXPECT_EQ(peek<uint16_t>(b, r + 252), 0x0D); // selection and mark bits are not stored
    EXPECT_EQ(peek<int32_t>(b, r + 254), 3);
    EXPECT_EQ(peek<int32_t>(b, r + 258), 1);
    EXPECT_EQ(peek<int32_t>(b, r + 262), 2);
    EXPECT_EQ(peek<int32_t>(b, r + 266), 3);
    EXPECT_EQ(peek<int32_t>(b, r + 270), 0);  // alone in its ring: its own index
    EXPECT_EQ(peek<int32_t>(b, r + 274), -1); // a group has no element
    EXPECT_EQ(peek<float>(b, r + 278), 3.0f);
    EXPECT_EQ(peek<float>(b, r + 282), 0.5f);
    EXPECT_EQ(peek<float>(b, r + 286), 0.25f);
    EXPECT_EQ(peek<double>(b, r + 290), 0.125);
    EXPECT_EQ(peek<uint32_t>(b, r + 298 + 4), 286u);
    EXPECT_EQ(b.size(), 8u + 8u + 298u + 3 * 286u + 8u);
    EXPECT_EQ(a->Flags, 0x1F); // the writer's marks are gone
    EXPECT_EQ(child->Index, 1);
}

TEST_F(SceneFileTest, LinksNameTheNextSavedRingMember)
{
    Scene scene;
    scene.clear(false);
    Tool* a = scene.RootTool->addChild(newTool());
    Tool* unsaved = newTool();
    Tool* b = scene.RootTool->addChild(newTool());
    Tool* lone = newTool();
    Tool* lonely = scene.RootTool->addChild(newTool()); // ring with two unsaved members
    Tool* lone2 = newTool();
    // Rings a -> unsaved -> b -> a and lonely -> lone -> lone2 -> lonely.
    a->link(b);
    a->link(unsaved);
    lonely->link(lone);
    lonely->link(lone2);
    ASSERT_EQ(a->Next, unsaved);
    ASSERT_EQ(unsaved->Next, b);
    // A stale mark on an unsaved member must not be taken for a saved one.
    unsaved->Flags |= Tool::Marked;

    ASSERT_TRUE(scene.writeScene(path("links.tmv")));
    const Bytes bytes = readFile(path("links.tmv"));
    auto linkOf = [&](int record) { return peek<int32_t>(bytes, std::size_t(16 + record * (8 + 286)) + 258); };
    EXPECT_EQ(linkOf(0), 1); // a names b, past the unsaved member
    EXPECT_EQ(linkOf(1), 0); // b names a
    EXPECT_EQ(linkOf(2), 2); // only lonely is saved: its own index
    EXPECT_TRUE(unsaved->Flags & Tool::Marked);

    Scene loaded;
    loaded.clear(false);
    ASSERT_TRUE(loaded.load(path("links.tmv")));
    ASSERT_EQ(loaded.RootTool->Children.size(), 3u);
    Tool* la = loaded.RootTool->Children[0];
    Tool* lb = loaded.RootTool->Children[1];
    EXPECT_EQ(ringOf(la), (std::vector<Tool*>{la, lb}));
    EXPECT_FALSE(loaded.RootTool->Children[2]->isLinked());
    delete unsaved;
    delete lone;
    delete lone2;
}

TEST_F(SceneFileTest, ElementsAreNumberedOnceAndShared)
{
    const std::string png = image(QStringLiteral("pic.png"));
    Scene scene;
    scene.clear(false);
    const Shared<Element> shared = spriteOf(png);
    Tool* a = scene.RootTool->addChild(newTool(shared));
    a->addChild(newTool(spriteOf(png)));
    scene.RootTool->addChild(newTool(shared));
    ASSERT_TRUE(scene.writeScene(path("shared.tmv")));
    const Bytes b = readFile(path("shared.tmv"));
    // The element index sits at 262 + 4 x children in a record.
    const std::size_t tool0 = 16, tool1 = tool0 + 290, group2 = tool1 + 286;
    EXPECT_EQ(peek<int32_t>(b, tool0 + 266), 0);
    EXPECT_EQ(peek<int32_t>(b, tool1 + 262), 1);
    EXPECT_EQ(peek<int32_t>(b, group2 + 8 + 262), 0);
    const std::size_t table = group2 + 8 + 286;
    EXPECT_EQ(peek<uint32_t>(b, table), uint32_t(ftELEMENTS));
    // Two sprite records of 8 + 12 + "pic.png".
    EXPECT_EQ(peek<uint32_t>(b, table + 4), 8u + 2 * 27u);

    Scene loaded;
    loaded.clear(false);
    ASSERT_TRUE(loaded.load(path("shared.tmv")));
    ASSERT_EQ(loaded.RootTool->Children.size(), 2u);
    Tool* la = loaded.RootTool->Children[0];
    EXPECT_EQ(la->ElementRef, loaded.RootTool->Children[1]->ElementRef);
    ASSERT_EQ(la->Children.size(), 1u);
    EXPECT_NE(la->Children[0]->ElementRef, la->ElementRef);
    EXPECT_TRUE(logged(QStringLiteral("Loaded 3 objects and 2 elements"), 0));
}

// Nested, linked and shared-element objects, slot objects and sprites of
// both kinds survive write, read and write with identical bytes.
TEST_F(SceneFileTest, RoundTripGivesIdenticalBytes)
{
    QDir().mkpath(dir.filePath(QStringLiteral("maps")));
    const std::string png = image(QStringLiteral("maps/wall.png"), 6, 2);
    const QString gif = dir.filePath(QStringLiteral("anim.gif"));
    ASSERT_TRUE(writeFile(gif.toStdString(), encodeGif(3, 3, {gifFrame(3, 3, 4, 0), gifFrame(3, 3, 4, 9)})));
    Scene scene;
    scene.clear(false);
    const Shared<Element> wall = spriteOf(png);
    Sprite* animated = new Sprite();
    animated->Image = Shared<Texture>(new Texture3D(gif.toStdString(), true));
    const Shared<Element> anim(animated);

    Tool* top = scene.RootTool->addChild(newTool(wall, translation(1, 0, 0), turnZ(30)));
    Tool* mid = top->addChild(newTool());
    Tool* leaf = mid->addChild(newTool(anim));
    Tool* copy = scene.RootTool->addChild(newTool(wall));
    copy->Material.Rough = 77;
    copy->Flags |= Tool::Highlighted;
    top->link(copy);
    leaf->link(mid->addChild(newTool(wall)));
    Tool* slot = newTool(anim);
    slot->Flags &= uint16_t(~Tool::InScene);
    Tool* slotChild = slot->addChild(newTool(wall));
    slotChild->Flags &= uint16_t(~Tool::InScene);
    Tool* item = newTool();
    item->Flags &= uint16_t(~Tool::InScene);
    Tool::SlotObjects = {SlotObject{scaling(2), 0x10000001, slot}, SlotObject{translation(0, 1, 0), 0x10000003, item}};

    ASSERT_TRUE(scene.writeScene(path("first.tmv")));
    Tool::SlotObjects.clear();
    delete slot;
    delete item;

    Scene loaded;
    loaded.clear(false);
    ASSERT_TRUE(loaded.load(path("first.tmv")));
    EXPECT_FALSE(loggedError());
    ASSERT_EQ(Tool::SlotObjects.size(), 2u);
    EXPECT_EQ(Tool::SlotObjects[0].Kind, 0x10000001);
    EXPECT_TRUE(near(Tool::SlotObjects[0].Transform, scaling(2)));
    EXPECT_EQ(Tool::SlotObjects[0].Object->Children.size(), 1u);
    EXPECT_EQ(Tool::SlotObjects[1].Kind, 0x10000003);
    ASSERT_EQ(loaded.RootTool->Children.size(), 2u);
    Tool* ltop = loaded.RootTool->Children[0];
    EXPECT_EQ(countTools(ltop), 4u);
    EXPECT_EQ(ringOf(ltop), (std::vector<Tool*>{ltop, loaded.RootTool->Children[1]}));
    EXPECT_EQ(ltop->ElementRef->type(), ElementType::etSPRITE);
    EXPECT_EQ(ltop->Children[0]->Children[0]->ElementRef, Tool::SlotObjects[0].Object->ElementRef);
    EXPECT_EQ(ltop->Children[0]->Children[0]->ElementRef->type(), ElementType::etSPRITE3D);

    ASSERT_TRUE(loaded.writeScene(path("second.tmv")));
    const Bytes first = readFile(path("first.tmv"));
    EXPECT_GT(first.size(), 16u);
    EXPECT_EQ(first, readFile(path("second.tmv")));
}

TEST_F(SceneFileTest, ObjectFilesHoldTheSelectionAndImportUnderTheRoot)
{
    Scene scene;
    scene.clear(false);
    Tool* a = scene.RootTool->addChild(newTool());
    Tool* inner = a->addChild(newTool());
    Tool* b = scene.RootTool->addChild(newTool());
    // The root is skipped and an object inside another selected one is
    // written with it only.
    ASSERT_TRUE(writeObjectFile({inner, scene.RootTool, b, a, b}, path("sel.tmvo")));
    const Bytes bytes = readFile(path("sel.tmvo"));
    EXPECT_EQ(bytes.size(), 8u + 2 * 8 + 3 * 286 + 4 + 8u);

    Scene target;
    target.clear(false);
    target.RootTool->addChild(newTool());
    ASSERT_TRUE(target.load(path("sel.tmvo")));
    ASSERT_EQ(target.RootTool->Children.size(), 3u);
    EXPECT_EQ(target.RootTool->Children[1]->Children.size(), 0u); // b
    EXPECT_EQ(target.RootTool->Children[2]->Children.size(), 1u); // a with inner
    EXPECT_TRUE(logged(QStringLiteral("Loaded 4 objects and 0 elements"), 0));
}

TEST_F(SceneFileTest, SlotObjectsOfOtherKindsComeBackAsPlainGroups)
{
    Scene scene;
    scene.clear(false);
    Tool* alpha = newTool();
    alpha->Flags &= uint16_t(~Tool::InScene);
    Tool::SlotObjects = {SlotObject{translation(5, 5, 5), 0x10000006, alpha}};
    ASSERT_TRUE(scene.writeScene(path("alpha.tmv")));
    Tool::SlotObjects.clear();
    delete alpha;
    EXPECT_EQ(peek<uint32_t>(readFile(path("alpha.tmv")), 8), uint32_t(ftGROUP));

    Scene loaded;
    loaded.clear(false);
    ASSERT_TRUE(loaded.load(path("alpha.tmv")));
    ASSERT_EQ(Tool::SlotObjects.size(), 1u);
    EXPECT_EQ(uint32_t(Tool::SlotObjects[0].Kind), uint32_t(ftGROUP));
    EXPECT_TRUE(near(Tool::SlotObjects[0].Transform, scaling(0.5)));
    EXPECT_TRUE(loaded.RootTool->Children.empty());
}

TEST_F(SceneFileTest, FailedWritesKeepThePreviousFile)
{
    Scene scene;
    scene.clear(false);
    ASSERT_TRUE(scene.writeScene(path("keep.tmv")));
    const Bytes before = readFile(path("keep.tmv"));

    // Records the format cannot hold, or whose body disagrees with their
    // size, are refused before the target is touched.
    struct Case {
        int size, written;
        const char* what;
    };
    const Case cases[] = {{INT_MAX, 8, "beyond the file limit"},
                          {-1, 8, "refused by the element"},
                          {4, 4, "shorter than a header"},
                          {16, 8, "body shorter than its size"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* raw = new RawElement();
        raw->size = c.size;
        raw->written = c.written;
        Tool* t = scene.RootTool->addChild(newTool(Shared<Element>(raw)));
        clearLogs();
        EXPECT_FALSE(scene.writeScene(path("keep.tmv")));
        EXPECT_TRUE(loggedError());
        EXPECT_EQ(readFile(path("keep.tmv")), before);
        delete t;
    }

    // A folder that does not exist or cannot be written.
    clearLogs();
    EXPECT_FALSE(scene.writeScene(path("missing/x.tmv")));
    EXPECT_TRUE(loggedError());
    QDir().mkpath(dir.filePath(QStringLiteral("locked")));
    QFile::setPermissions(dir.filePath(QStringLiteral("locked")), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    if (!QFileInfo(dir.filePath(QStringLiteral("locked"))).isWritable()) {
        EXPECT_FALSE(writeObjectFile({}, path("locked/x.tmvo")));
    }
    QFile::setPermissions(dir.filePath(QStringLiteral("locked")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // No temporary file is left behind.
    QStringList names = QDir(dir.path()).entryList(QDir::Files);
    EXPECT_EQ(names, QStringList{QStringLiteral("keep.tmv")});
}

// --- reading every version ---

namespace {

struct VersionCase {
    int version;         // 0: no version record
    const char* message; // the version line
};

} // namespace

// One fixture per layout boundary, composed from the record tables: a root
// group holding a parent (linked to a copy) with one child, a slot object
// in an object group, and a sprite element.
TEST_F(SceneFileTest, EveryVersionReads)
{
    image(QStringLiteral("pic.png"));
    const VersionCase cases[] = {
        {0, "File Version 0"},
        {fv20060411, "File Version 01 20060411"},
        {fv20160915, "File Version 02 20160915"},
        {fv20161026, "File Version 03 20161026"},
        {fv20170420, "File Version 04 20170420"},
        {fv20170621, "File Version 05 20170621"},
        {fv20180402, "File Version 07 20180402"},
        {fv20180605, "File Version 08 20180605"},
        {fv20181221, "File Version 09 20181221"},
        {fv20190212, "File Version 10 20190212"},
        {fv20200406, "File Version 15 20200406"},
        {fv20200511, "File Version 16 20200511"},
        {fv20210108, "File Version 18 20210108"},
        {fv20210116, "File Version 19 20210116"},
        {fv20210211, "File Version 20 20210211"},
    };
    for (const VersionCase& c : cases) {
        SCOPED_TRACE(c.version);
        const int v = c.version;
        ToolFields parent;
        parent.frame = translation(1, 2, 3);
        parent.offset = mat34(Matrix3<double>(dvec3(0, 1, 0), dvec3(-1, 0, 0), dvec3(0, 0, 1)), dvec3(4, 5, 6));
        parent.rotationConstraint = vec3(0, 0, 1);
        parent.material.Color = wvec4{0xFF00, 0x8000, 0x0100, 0xFF00};
        parent.material.Light = wvec4{0x0200, 0, 0x1000, 0};
        parent.material.Rough = 300;
        parent.material.Metal = -400;
        parent.material.Flags = 0x440;
        parent.material.LightMultiplier = 4.0f;
        parent.flags = 0x0109;
        // Tool indices: the slot object 0, parent 1, child 2, copy 3.
        parent.children = {2};
        parent.link = 3;
        parent.element = 0;
        parent.multiplicity = 6;
        parent.speed = 2;
        parent.delay = 0.5f;
        parent.voxelSize = 0.25;
        ToolFields child;
        ToolFields copy;
        copy.link = 1;
        ToolFields slot;
        slot.flags = Tool::Shown;
        const mat34 slotTransform =
            mat34(Matrix3<double>(dvec3(2, 0, 0), dvec3(0, 2, 0), dvec3(0, 0, 2)), dvec3(7, 8, 9));

        Bytes file;
        if (v != 0)
            append(file, versionRecord(v));
        append(file, objectGroup(0x10000001u, slotTransform, {toolRecord(slot, v)}, v));
        append(file, group({toolRecord(parent, v), toolRecord(child, v)}, v));
        append(file, group({toolRecord(copy, v)}, v));
        append(file, elementTable({spriteRecord("pic.png", v)}, v));

        clearLogs();
        Scene scene;
        scene.clear(false);
        ASSERT_TRUE(loadBytes(scene, file));
        EXPECT_TRUE(logged(QString::fromLatin1(c.message), 0));
        EXPECT_TRUE(logged(QStringLiteral("Loaded 4 objects and 1 elements"), 0));
        EXPECT_FALSE(loggedError());
        ASSERT_EQ(scene.RootTool->Children.size(), 2u);
        Tool* p = scene.RootTool->Children[0];
        ASSERT_EQ(p->Children.size(), 1u);
        ASSERT_TRUE(p->ElementRef);
        EXPECT_EQ(p->ElementRef->type(), ElementType::etSPRITE);

        EXPECT_TRUE(near(p->Frame, parent.frame));
        // Top objects of files before 20181221 were stored mirrored in y.
        mat34 offset = parent.offset;
        if (v < fv20181221)
            for (int i : {1, 4, 7, 10})
                offset[i] = -offset[i];
        EXPECT_TRUE(near(p->Offset, offset));
        EXPECT_EQ(p->RotationConstraint.z, 1.0f);

        const Material& m = p->Material;
        EXPECT_EQ(m.Color, parent.material.Color);
        EXPECT_EQ(m.Light, parent.material.Light);
        EXPECT_EQ(m.Rough, v >= fv20161026 ? 300 : 0);
        EXPECT_EQ(m.Metal, v >= fv20161026 ? -400 : 0);
        EXPECT_EQ(m.Flags, v > fv20181221 ? 0x440 : 0x740);
        EXPECT_EQ(m.LightMultiplier, v > fv20200406 ? 4.0f : 1.0f);
        EXPECT_EQ(p->Flags, v >= fv20180605 ? 0x0109 : 0x09);
        EXPECT_EQ(p->RotationMultiplicity, v >= fv20060411 ? 6.0f : 1.0f);
        EXPECT_EQ(p->Speed, v >= fv20060411 ? 2.0f : 1.0f);
        EXPECT_EQ(p->Delay, v >= fv20060411 ? 0.5f : 0.0f);
        EXPECT_EQ(p->VoxelSize, v > fv20210108 ? 0.25 : 0.01);
        // Links are kept from 20190212 on.
        EXPECT_EQ(p->isLinkedWith(scene.RootTool->Children[1]), v > fv20181221);

        ASSERT_EQ(Tool::SlotObjects.size(), 1u);
        EXPECT_EQ(Tool::SlotObjects[0].Kind, 0x10000001);
        EXPECT_TRUE(near(Tool::SlotObjects[0].Transform, slotTransform));
        dropSlotObjects();
    }
}

TEST_F(SceneFileTest, OldestRecordsSkipTwoBytesWhenTheyAre175Long)
{
    ToolFields t;
    t.material.Color = wvec4{0xFF00, 0xFF00, 0xFF00, 0xFF00};
    const Bytes body = toolBody(t, 0);
    ASSERT_EQ(body.size(), 175u);
    Scene scene;
    scene.clear(false);
    Bytes file = group({record(ftTOOL, body, 0)}, 0);
    append(file, elementTable({}, 0));
    ASSERT_TRUE(loadBytes(scene, file));
    ASSERT_EQ(scene.RootTool->Children.size(), 1u);
    EXPECT_EQ(scene.RootTool->Children[0]->Material.Color, t.material.Color);
}

// Where a group's first object goes depends on its scene flag, not on the
// kind of group.
TEST_F(SceneFileTest, TheSceneFlagPlacesTopObjects)
{
    const int v = fvCurrent;
    ToolFields inScene;
    ToolFields outside;
    outside.flags = Tool::Shown;
    Bytes file = versionRecord(v);
    append(file, objectGroup(0x10000004u, translation(1, 1, 1), {toolRecord(inScene, v)}, v));
    append(file, group({toolRecord(outside, v)}, v));
    append(file, elementTable({}, v));
    Scene scene;
    scene.clear(false);
    ASSERT_TRUE(loadBytes(scene, file));
    EXPECT_EQ(scene.RootTool->Children.size(), 1u);
    ASSERT_EQ(Tool::SlotObjects.size(), 1u);
    EXPECT_EQ(uint32_t(Tool::SlotObjects[0].Kind), uint32_t(ftGROUP));
    EXPECT_TRUE(near(Tool::SlotObjects[0].Transform, scaling(0.5)));
}

TEST_F(SceneFileTest, LaterVersionRecordsChangeTheLayoutSilently)
{
    ToolFields t;
    t.voxelSize = 0.5;
    Bytes file = versionRecord(fv20170420);
    append(file, versionRecord(fv20210211));
    append(file, group({toolRecord(t, fv20210211)}, fv20210211));
    append(file, elementTable({}, fv20210211));
    Scene scene;
    scene.clear(false);
    ASSERT_TRUE(loadBytes(scene, file));
    EXPECT_EQ(logs.size(), 3);
    ASSERT_EQ(scene.RootTool->Children.size(), 1u);
    EXPECT_EQ(scene.RootTool->Children[0]->VoxelSize, 0.5);
}

TEST_F(SceneFileTest, NewerVersionsAreRefused)
{
    Bytes file = versionRecord(fv20210211 + 1);
    append(file, group({toolRecord(ToolFields(), fv20210211)}, fv20210211));
    Scene scene;
    scene.clear(false);
    EXPECT_FALSE(loadBytes(scene, file));
    EXPECT_TRUE(logged(
        QStringLiteral("Version 20210212 not supported! Update to latest Tamvoral : https://www.tamvoral.org"), 0));
    EXPECT_TRUE(scene.RootTool->Children.empty());
}

// --- what the reader leaves out ---

TEST_F(SceneFileTest, UnreadableAndUnreachableRecordsAreDropped)
{
    const int v = fvCurrent;
    ToolFields top;
    top.children = {1, 2};
    top.element = 1;
    ToolFields withCurve;
    withCurve.element = 0;
    ToolFields stray; // second object of the group that nobody holds
    Bytes array;      // a tool kind this reader does not know
    put(array, uint32_t(0xABCDEF03u));
    put(array, uint32_t(8 + 20));
    array.insert(array.end(), 20, uint8_t(7));
    Bytes curve = record(0xE1000005u, Bytes(40, 1), v); // a swept surface: known, not read yet
    Bytes unused = record(0xE0000007u, Bytes(3, 1), v);

    Bytes file = versionRecord(v);
    append(file, group({toolRecord(top, v), toolRecord(withCurve, v), array, toolRecord(stray, v)}, v));
    append(file, elementTable({curve, unused}, v));
    Scene scene;
    scene.clear(false);
    ASSERT_TRUE(loadBytes(scene, file));
    ASSERT_EQ(scene.RootTool->Children.size(), 1u);
    Tool* t = scene.RootTool->Children[0];
    ASSERT_EQ(t->Children.size(), 1u);
    EXPECT_FALSE(t->ElementRef);
    EXPECT_FALSE(t->Children[0]->ElementRef);
    EXPECT_TRUE(logged(QStringLiteral("Deleted 2 incompatible objects!"), 1));
    EXPECT_TRUE(logged(QStringLiteral("Loaded 2 objects and 0 elements"), 0));
}

TEST_F(SceneFileTest, ElementsNobodyUsesAreDeleted)
{
    image(QStringLiteral("pic.png"));
    const int v = fvCurrent;
    ToolFields t;
    t.element = 1;
    Bytes file = versionRecord(v);
    append(file, group({toolRecord(t, v)}, v));
    append(file, elementTable({spriteRecord("pic.png", v), spriteRecord("pic.png", v)}, v));
    Scene scene;
    scene.clear(false);
    ASSERT_TRUE(loadBytes(scene, file));
    EXPECT_TRUE(logged(QStringLiteral("Deleted 1 incompatible elements!"), 1));
    EXPECT_TRUE(logged(QStringLiteral("Loaded 1 objects and 1 elements"), 0));
}

// Element records that cannot give an element lose only themselves: the
// reader goes on at the end of each record.
TEST_F(SceneFileTest, InvalidElementsAreDroppedAndReadingGoesOn)
{
    image(QStringLiteral("pic.png"));
    const int v = fvCurrent;
    // Offsets in a sprite record: 8 texture tag, 12 texture size, 16 path length.
    Bytes pathOverrun = spriteRecord("pic.png", v);
    poke(pathOverrun, 16, int32_t(50));
    Bytes textureOverrun = spriteRecord("pic.png", v);
    poke(textureOverrun, 12, uint32_t(200));
    Bytes shortPath = spriteRecord("pic.png", v);
    poke(shortPath, 16, int32_t(3));
    Bytes hugePath = spriteRecord("pic.png", v);
    poke(hugePath, 16, int32_t(-7));
    const std::vector<std::pair<Bytes, bool>> records = {
        {record(0xE0000003u, Bytes(), v), false}, // no texture record: an invalid sprite
        {pathOverrun, false},
        {textureOverrun, false},
        {shortPath, false},
        {hugePath, false},
        {spriteRecord("nowhere.png", v), true},          // its picture is gone: still a sprite
        {spriteRecord("pic.png", v, 0xC0000077u), true}, // other tags are 3D textures
        {spriteRecord("pic.png", v), true},
    };
    Bytes file = versionRecord(v);
    std::vector<Bytes> bodies;
    for (std::size_t i = 0; i < records.size(); ++i) {
        ToolFields t;
        t.element = int32_t(i);
        append(file, group({toolRecord(t, v)}, v));
        bodies.push_back(records[i].first);
    }
    append(file, elementTable(bodies, v));
    Scene scene;
    scene.clear(false);
    ASSERT_TRUE(loadBytes(scene, file));
    ASSERT_EQ(scene.RootTool->Children.size(), records.size());
    for (std::size_t i = 0; i < records.size(); ++i)
        EXPECT_EQ(bool(scene.RootTool->Children[i]->ElementRef), records[i].second) << i;
    EXPECT_TRUE(static_cast<Sprite*>(scene.RootTool->Children[5]->ElementRef.get())->Image->LoadError);
    EXPECT_EQ(scene.RootTool->Children[6]->ElementRef->type(), ElementType::etSPRITE3D);
    EXPECT_EQ(scene.RootTool->Children[7]->ElementRef->type(), ElementType::etSPRITE);
    EXPECT_FALSE(static_cast<Sprite*>(scene.RootTool->Children[7]->ElementRef.get())->Image->LoadError);
    EXPECT_TRUE(logged(QStringLiteral("Loaded 8 objects and 3 elements"), 0));
}

// Whatever a load leaves out is named in one warning line: elements whose
// records gave nothing (a curve that branches, a resampled curve without a
// source), objects left without their element (also for an index that
// names none), refused item tools, and records whose end was not read. The
// rest of the file loads.
TEST_F(SceneFileTest, WhatALoadLeavesOutIsNamedInOneWarning)
{
    const int v = fvCurrent;
    // Elements: 0 a branching curve, 1 a tube on 2 and 3 with 12 bytes too
    // many, 2 and 3 its curves, 4 a resampled curve naming the tube as
    // its source.
    Curve branched({vec3(0, 0, 0), vec3(1, 0, 0), vec3(0, 1, 0)}, true, BoundsMode::BoxOnly);
    branched.addPoint(vec3(5, 5, 5), false, -1);
    branched.addSegment(0, 3, -1, -1, false, false);
    const Shared<Curve> axis(new Curve({vec3(0, 0, 0), vec3(0, 0, 1)}, false, BoundsMode::BoxOnly));
    const Shared<Curve> section(new Curve({vec3(1, 0, 0), vec3(0, 1, 0), vec3(-1, 0, 0)}, true, BoundsMode::BoxOnly));
    const Tube tube(axis, section, mat34());
    Bytes tubeRecord = elementRecord(tube, {{axis.get(), 2}, {section.get(), 3}});
    tubeRecord.insert(tubeRecord.end(), 12, uint8_t(0));
    poke(tubeRecord, 4, uint32_t(tubeRecord.size()));
    Bytes resampled;
    put(resampled, 0.5f);
    put(resampled, int32_t(1));
    const Bytes table = elementTable({elementRecord(branched), tubeRecord, elementRecord(*axis),
                                      elementRecord(*section), record(UCurve::RecordTag, resampled, v)},
                                     v);

    // Tools: 0 holds the branching curve, 1 names element 7, 2 is a snake
    // whose element index is damaged (item 3), 4 holds the tube, 5 the
    // resampled curve.
    ToolFields onBranched, onNothing, onTube, onResampled, item;
    onBranched.element = 0;
    onNothing.element = 7;
    onTube.element = 1;
    onResampled.element = 4;
    item.flags = Tool::Shown;
    ToolFields snakeFields;
    snakeFields.element = 42;
    Bytes snake = toolBody(snakeFields, v);
    put(snake, int32_t(3));
    snake.resize(snake.size() + 102, 0);
    Bytes file = versionRecord(v);
    append(file, group({toolRecord(onBranched, v)}, v));
    append(file, group({toolRecord(onNothing, v)}, v));
    append(file, group({record(ftSNAKE, snake, v), toolRecord(item, v)}, v));
    append(file, group({toolRecord(onTube, v)}, v));
    append(file, group({toolRecord(onResampled, v)}, v));
    append(file, table);

    Scene scene;
    scene.clear(false);
    ASSERT_TRUE(loadBytes(scene, file));
    ASSERT_EQ(scene.RootTool->Children.size(), 4u);
    EXPECT_FALSE(scene.RootTool->Children[0]->ElementRef);
    EXPECT_FALSE(scene.RootTool->Children[1]->ElementRef);
    ASSERT_TRUE(scene.RootTool->Children[2]->ElementRef);
    EXPECT_EQ(scene.RootTool->Children[2]->ElementRef->type(), ElementType::etTUBE);
    EXPECT_FALSE(scene.RootTool->Children[3]->ElementRef);
    EXPECT_TRUE(logged(QStringLiteral("Deleted 2 incompatible objects!"), 1));
    EXPECT_TRUE(logged(QStringLiteral("Loaded 4 objects and 3 elements"), 0));
    const QString warning = warningLine();
    const char* const parts[] = {
        "element 0 (curve) dropped",
        "object 0 left without element 0",
        "object 1 left without element 7",
        "object 2 (snake) refused: element 42 is missing",
        "element 1 (tube) left 12 bytes of its record unread",
        "element 4 (resampled curve) dropped",
        "object 5 left without element 4",
    };
    for (const char* part : parts)
        EXPECT_TRUE(warning.contains(QLatin1String(part))) << part << " in " << qPrintable(warning);
    EXPECT_EQ(warning.count(QLatin1Char(';')), int(std::size(parts)) - 1) << qPrintable(warning);

    // What was kept, saved again, loads whole: no such line.
    ASSERT_TRUE(scene.writeScene(path("again.tmv")));
    clearLogs();
    Scene again;
    again.clear(false);
    ASSERT_TRUE(again.load(path("again.tmv")));
    EXPECT_TRUE(warningLine().isEmpty()) << qPrintable(warningLine());
}

TEST_F(SceneFileTest, ForeignElementsFailTheLoadAndLeaveTheScene)
{
    const int v = fvCurrent;
    ToolFields t;
    t.element = 0;
    Bytes file = versionRecord(v);
    append(file, objectGroup(0x10000001u, mat34(), {toolRecord(ToolFields(), v)}, v));
    append(file, group({toolRecord(t, v)}, v));
    append(file, elementTable({record(0xE0000099u, Bytes(4, 0), v)}, v));
    Scene scene;
    scene.clear(false);
    Tool* existing = scene.RootTool->addChild(newTool());
    EXPECT_FALSE(loadBytes(scene, file));
    EXPECT_TRUE(Scene::ForeignElement);
    EXPECT_TRUE(Tool::SlotObjects.empty());
    EXPECT_EQ(scene.RootTool->Children, std::deque<Tool*>{existing});
}

TEST_F(SceneFileTest, UnopenableFilesFail)
{
    Scene scene;
    scene.clear(false);
    EXPECT_FALSE(scene.load(path("nothing-here.tmv")));
    EXPECT_TRUE(loggedError());
    EXPECT_TRUE(logged(QStringLiteral("Loading '") + dir.filePath("nothing-here.tmv") + QStringLiteral("' ..."), 0));

    // A folder is no file either (it used to be read as a huge one).
    clearLogs();
    EXPECT_FALSE(scene.load(dir.path().toStdString()));
    EXPECT_TRUE(loggedError());
}

// --- damaged files ---

namespace {

struct Damage {
    const char* what;
    void (*apply)(Bytes& file, std::size_t tool0);
    const char* reason; // part of the error line
};

} // namespace

// Each of these is rejected with an error line, without an assertion, and
// leaves the scene and the slot objects as they were.
TEST_F(SceneFileTest, DamagedFilesAreRejected)
{
    const int v = fvCurrent;
    ToolFields a;
    a.children = {1};
    ToolFields b;
    Bytes base = versionRecord(v);
    append(base, group({toolRecord(a, v), toolRecord(b, v)}, v));
    const std::size_t tool0 = 16; // first tool record
    append(base, elementTable({}, v));

    const Damage damages[] = {
        {"tool size below 8", [](Bytes& f, std::size_t t) { poke(f, t + 4, uint32_t(4)); }, "too short"},
        {"tool size past its group", [](Bytes& f, std::size_t t) { poke(f, t + 4, uint32_t(5000)); },
         "runs past its group"},
        {"tool size past its body", [](Bytes& f, std::size_t t) { poke(f, t + 4, uint32_t(294)); },
         "does not match its size"},
        {"group size past the file", [](Bytes& f, std::size_t) { poke(f, 12, uint32_t(1u << 30)); },
         "past the end of the file"},
        {"group size below 8", [](Bytes& f, std::size_t) { poke(f, 12, uint32_t(3)); }, "too short"},
        {"huge child count", [](Bytes& f, std::size_t t) { poke(f, t + 254, int32_t(0x7FFFFFFF)); },
         "does not match its size"},
        {"negative child count", [](Bytes& f, std::size_t t) { poke(f, t + 254, int32_t(-1)); },
         "does not match its size"},
        {"child index past the list", [](Bytes& f, std::size_t t) { poke(f, t + 258, int32_t(7)); }, "inconsistently"},
        {"negative child index", [](Bytes& f, std::size_t t) { poke(f, t + 258, int32_t(-3)); }, "inconsistently"},
        {"self as child", [](Bytes& f, std::size_t t) { poke(f, t + 258, int32_t(0)); }, "inconsistently"},
        {"link past the list", [](Bytes& f, std::size_t t) { poke(f, t + 262, int32_t(9)); }, "inconsistently"},
        {"ring that is no cycle",
         [](Bytes& f, std::size_t t) {
             poke(f, t + 262, int32_t(1)); // a -> b, b -> b
         },
         "inconsistently"},
        {"elements size past the file", [](Bytes& f, std::size_t) { poke(f, f.size() - 4, uint32_t(999)); },
         "element table"},
        {"truncated in a header", [](Bytes& f, std::size_t) { f.resize(f.size() - 5); }, "inside a record header"},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        Bytes file = base;
        d.apply(file, tool0);
        clearLogs();
        Scene scene;
        scene.clear(false);
        Tool* existing = scene.RootTool->addChild(newTool());
        Tool* slot = newTool();
        Tool::SlotObjects = {SlotObject{mat34(), 0x10000001, slot}};
        EXPECT_FALSE(loadBytes(scene, file));
        EXPECT_TRUE(loggedError());
        EXPECT_TRUE(logs.join(QLatin1Char('|')).contains(QLatin1String(d.reason)))
            << logs.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(scene.RootTool->Children, std::deque<Tool*>{existing});
        EXPECT_TRUE(Tool::SlotObjects.empty());
        delete slot;
    }
}

namespace {

// A scene file of one object holding a mesh, and where the mesh record
// starts in it.
struct MeshScene {
    Bytes file;
    std::size_t record = 0;
};

// Writes a scene of one object on mesh (which it takes) to file.
MeshScene meshScene(Mesh* mesh, const std::string& file)
{
    const int size = mesh->fileSize();
    Scene scene;
    scene.clear(false);
    scene.RootTool->addChild(newTool(Shared<Element>(mesh)));
    EXPECT_TRUE(scene.writeScene(file));
    MeshScene out{readFile(file), 0};
    for (std::size_t at = 0; at + 8 <= out.file.size(); ++at)
        if (peek<uint32_t>(out.file, at) == 0xE0000001u && peek<uint32_t>(out.file, at + 4) == uint32_t(size))
            out.record = at;
    EXPECT_GT(out.record, 0u);
    return out;
}

// Where the first half-edge entry of a kind-0 mesh record of vertexCount
// vertices starts, from the start of the record.
std::size_t firstHalfEdgeEntry(std::size_t vertexCount)
{
    return 33 + 13 * vertexCount;
}

std::vector<uint32_t> flagsOf(const Mesh& m)
{
    std::vector<uint32_t> flags;
    for (const Mesh::Vertex& v : m.verts)
        flags.push_back(v.flags);
    return flags;
}

} // namespace

// Files damaged by one bit of a half-edge's end vertex load as a mesh whose
// vertex flags, after subdivision, are those a reload of the subdivided
// mesh derives: every such damage of a cube's and an open grid's end
// vertices that the reader accepts. Most of them make a face loop come
// back to a vertex it passed; subdivided as it stood, such a loop gave
// quads that share one vertex pair three or four times, which a reload
// cuts into borders.
TEST_F(SceneFileTest, DamagedMeshesSubdivideAsTheyReload)
{
    const struct {
        const char* name;
        Mesh (*make)();
    } shapes[] = {{"cube", [] { return builtCube(); }}, {"grid", [] { return builtGrid(2); }}};
    int accepted = 0;
    for (const auto& shape : shapes) {
        const Mesh built = shape.make();
        const MeshScene base = meshScene(new Mesh(built), path("base.tmv"));
        const std::size_t entries = base.record + firstHalfEdgeEntry(built.verts.size());
        for (std::size_t h = 0; h < built.edges.size(); ++h)
            for (int bit = 0; bit < 3; ++bit) {
                SCOPED_TRACE(std::string(shape.name) + " half-edge " + std::to_string(h) + " bit " +
                             std::to_string(bit));
                Bytes damaged = base.file;
                damaged[entries + 9 * h] ^= uint8_t(1u << bit);
                Scene loaded;
                loaded.clear(false);
                ASSERT_TRUE(loadBytes(loaded, damaged));
                ASSERT_EQ(loaded.RootTool->Children.size(), 1u);
                auto* mesh = dynamic_cast<Mesh*>(loaded.RootTool->Children[0]->ElementRef.get());
                if (!mesh)
                    continue; // refused: nothing to compare
                ++accepted;
                mesh->subdivide(false);
                EXPECT_MESH_VALID(*mesh);
                ASSERT_TRUE(loaded.writeScene(path("subdivided.tmv")));
                Scene again;
                again.clear(false);
                ASSERT_TRUE(again.load(path("subdivided.tmv")));
                auto* reloaded = dynamic_cast<Mesh*>(again.RootTool->Children[0]->ElementRef.get());
                ASSERT_TRUE(reloaded);
                EXPECT_EQ(flagsOf(*mesh), flagsOf(*reloaded));
            }
    }
    EXPECT_GT(accepted, 50);
}

// Records marked dead (a face loop of half-edges, a vertex) are dropped by
// the load and named, with how many, in its one warning line; so is a face
// loop that passed a vertex twice, cut there.
TEST_F(SceneFileTest, DeadRecordsAreCountedInTheLoadWarning)
{
    const struct {
        const char* what;
        Mesh* (*make)();
        std::size_t halfEdges;
        const char* warning;
    } cases[] = {
        {"a dead face loop and a dead vertex",
         [] {
             Mesh* m = new Mesh(builtCube());
             for (int h : m->loopEdges(m->faces[0].edge))
                 m->edges[h].set(Mesh::efAlive, false);
             m->faces[0].set(Mesh::ffAlive, false);
             m->addVertex(vec3(5, 5, 5));
             m->verts.back().set(Mesh::vfAlive, false);
             return m;
         },
         20, "element 0 (mesh) dropped 4 half-edges and 1 vertex marked dead"},
        {"a loop through a vertex twice",
         [] {
             // The bottom face's loop goes on from corner 0 to a vertex
             // of its own and back: the quad is cut off it, and the two
             // half-edges left over bound no face.
             Mesh* m = new Mesh;
             addCube(*m);
             m->faces.clear();
             m->edges.clear();
             m->TriangleTotal = 0;
             const int x = m->addVertex(vec3(-1, -1, 0));
             m->addFace({0, 2, 3, 1, 0, x});
             const int quads[5][4] = {{4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
             for (const auto& q : quads)
                 m->addFace({q[0], q[1], q[2], q[3]});
             return m;
         },
         24, "element 0 (mesh) cut 1 face loop that passed a vertex twice, dropping 2 half-edges left over"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const MeshScene scene = meshScene(c.make(), path("dead.tmv"));
        clearLogs();
        Scene loaded;
        loaded.clear(false);
        ASSERT_TRUE(loadBytes(loaded, scene.file));
        auto* mesh = dynamic_cast<Mesh*>(loaded.RootTool->Children[0]->ElementRef.get());
        ASSERT_TRUE(mesh);
        EXPECT_MESH_VALID(*mesh);
        EXPECT_EQ(mesh->edges.size(), c.halfEdges);
        EXPECT_EQ(mesh->verts.size(), 8u);
        EXPECT_EQ(warningLine(), QStringLiteral("Not all of the file was loaded: ") + QLatin1String(c.warning));
        EXPECT_TRUE(logged(QStringLiteral("Loaded 1 objects and 1 elements"), 0));
    }
}

TEST_F(SceneFileTest, ObjectsInTwoPlacesAreRejected)
{
    const int v = fvCurrent;
    ToolFields holder;
    holder.children = {1};
    Bytes twoParents = versionRecord(v);
    append(twoParents, group({toolRecord(holder, v)}, v));
    append(twoParents, group({toolRecord(ToolFields(), v)}, v)); // a top object, also held by tool 0
    ToolFields a, b;
    a.children = {1};
    b.children = {0};
    Bytes cycle = versionRecord(v);
    append(cycle, group({toolRecord(a, v), toolRecord(b, v)}, v));
    append(twoParents, elementTable({}, v));
    append(cycle, elementTable({}, v));
    for (const Bytes* file : {&twoParents, &cycle}) {
        clearLogs();
        Scene scene;
        scene.clear(false);
        EXPECT_FALSE(loadBytes(scene, *file));
        EXPECT_TRUE(loggedError());
        EXPECT_TRUE(scene.RootTool->Children.empty());
    }
}

// The tree walks recurse per level: a chain deeper than any scene is built
// by hand is refused before anything walks it.
TEST_F(SceneFileTest, ChainsBeyondTheNestingLimitAreRejected)
{
    const int v = fvCurrent;
    for (int depth : {1024, 1025}) {
        SCOPED_TRACE(depth);
        std::vector<Bytes> records;
        for (int i = 0; i < depth; ++i) {
            ToolFields t;
            if (i + 1 < depth)
                t.children = {i + 1};
            records.push_back(toolRecord(t, v));
        }
        Bytes file = versionRecord(v);
        append(file, group(records, v));
        append(file, elementTable({}, v));
        clearLogs();
        Scene scene;
        scene.clear(false);
        EXPECT_EQ(loadBytes(scene, file), depth == 1024);
        EXPECT_EQ(loggedError(), depth != 1024);
    }
}

// The writer ends every file with its element table: every cut of a file,
// the empty one and those at record boundaries included, is refused with an
// error and leaves the scene as it was.
TEST_F(SceneFileTest, TruncatedFilesAreRefused)
{
    image(QStringLiteral("pic.png"));
    const int v = fvCurrent;
    // Tool 0 is the slot object; tool 1 holds tool 2 and the sprite.
    ToolFields a;
    a.children = {2};
    a.element = 0;
    ToolFields b;
    Bytes file = versionRecord(v);
    append(file, objectGroup(0x10000003u, mat34(), {toolRecord(ToolFields(), v)}, v));
    append(file, group({toolRecord(a, v), toolRecord(b, v)}, v));
    append(file, elementTable({spriteRecord("pic.png", v)}, v));
    int incomplete = 0; // cuts at a record boundary
    for (std::size_t cut = 0; cut <= file.size(); ++cut) {
        SCOPED_TRACE(cut);
        clearLogs();
        Scene scene;
        scene.clear(false);
        Tool* existing = scene.RootTool->addChild(newTool());
        IFile in(file.data(), cut);
        const bool whole = cut == file.size();
        EXPECT_EQ(loadScene(scene, in, "cut"), whole);
        EXPECT_EQ(loggedError(), !whole) << logs.join(QLatin1Char('|')).toStdString();
        if (!whole) {
            EXPECT_EQ(scene.RootTool->Children, std::deque<Tool*>{existing});
            EXPECT_TRUE(Tool::SlotObjects.empty());
        }
        incomplete += logs.join(QLatin1Char('|')).contains(QLatin1String("before its element table"));
        dropSlotObjects();
    }
    // The empty file, after the version record, after each group.
    EXPECT_EQ(incomplete, 4);
}

// --- the stream limit the element reader relies on ---

TEST(FileStreamLimitTest, ReadsStopAtTheLimitAndRecover)
{
    const uint8_t bytes[12] = {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0};
    IFile in(bytes, sizeof bytes);
    const std::size_t outer = in.limit(8);
    EXPECT_EQ(outer, 12u);
    EXPECT_EQ(in.remaining(), 8u);
    EXPECT_EQ(in.get<uint32_t>(), 1u);
    EXPECT_EQ(in.get<uint32_t>(), 2u);
    EXPECT_EQ(in.get<uint32_t>(), 0u);
    EXPECT_FALSE(in.good());
    EXPECT_FALSE(in.seek(10));
    in.limit(outer);
    in.recover();
    EXPECT_TRUE(in.good());
    EXPECT_EQ(in.get<uint32_t>(), 3u);
    EXPECT_EQ(in.limit(100), 12u);
    EXPECT_EQ(in.remaining(), 0u);
}
