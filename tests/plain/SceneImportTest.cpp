// Files that become objects, and saving a scene or a selection by extension,
// the OBJ export included.
#include "SceneFileSupport.h"

#include "MeshBuilders.h"
#include "OpenGL/TextureManager.h"
#include "Scene/Elements/Mesh/Mesh.h"
#include "Scene/Elements/Sprite.h"
#include "Scene/SceneImport.h"

#include <QFileDevice>
#include <QTextStream>

using namespace tam;
using namespace tam::test;

namespace {

// Builds the mesh these tests export or save. The raw pointer passes to the Shared only at the
// end, after the geometry is in place and rebuild has run. By the totals expected further down,
// one cube counts as 8 vertices and 6 faces.
Shared<Element> cubeMesh()
{
    Mesh* m = new Mesh(AttributeLayout::None);
    addCube(*m);
    m->rebuild(BoundsMode::Centroid);
    return Shared<Element>(m);
}

// A file that cannot be opened gives an empty list, so a caller must check the size before
// indexing. A file ending in a newline gives an empty last string, because split keeps what
// follows the final separator.
QStringList lines(const std::string& path)
{
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
}

// The prefix should carry its trailing space where tags overlap: "v " matches a vertex line but
// not a "vn" or "vt" line.
int count(const QStringList& list, const QString& prefix)
{
    int n = 0;
    for (const QString& s : list)
        n += s.startsWith(prefix) ? 1 : 0;
    return n;
}

} // namespace

// The extension is upper-cased and keeps its dot. It comes from the last dot of the last path
// component, so scene.tar.obj gives .OBJ, while a dot in a folder name gives nothing. Both slash
// and backslash end a folder.
TEST(SceneImportExtensionTest, ExtensionOfTheFileName)
{
    EXPECT_EQ(fileNameExtension("a/b/scene.Tmv"), ".TMV");
    EXPECT_EQ(fileNameExtension("a.b/scene.tar.obj"), ".OBJ");
    EXPECT_EQ(fileNameExtension("a.b/scene"), "");
    EXPECT_EQ(fileNameExtension("a.b\\scene"), "");
    EXPECT_EQ(fileNameExtension("scene"), "");
}

TEST_F(SceneFileTest, ImportMakesUnplacedObjects)
{
    Scene scene;
    scene.clear(false);
    for (const char* name : {"a.png", "b.PNG", "c.Png"}) {
        SCOPED_TRACE(name);
        // The new tool has no parent and is not put under the root, so the caller owns it and must
        // delete it.
        Tool* t = scene.import(image(QString::fromLatin1(name)));
        ASSERT_TRUE(t);
        EXPECT_EQ(t->ElementRef->type(), ElementType::etSPRITE);
        EXPECT_EQ(t->Material.Flags, 0x400);
        EXPECT_EQ(t->Material.Color, (wvec4{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}));
        EXPECT_EQ(t->Parent, nullptr);
        EXPECT_EQ(t->Frame, mat34());
        delete t;
    }

    const std::string obj = path("cube.obj");
    {
        // The inner block ends the life of the QFile, which closes it and puts the text on disk
        // before the import reads it.
        QFile f(QString::fromStdString(obj));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // A closed tetrahedron with indices counted from 1. Each edge is used by two faces in
        // opposite directions: edge 1-2 runs 2 to 1 in the first face and 1 to 2 in the second.
        f.write("v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nf 1 3 2\nf 1 2 4\nf 2 3 4\nf 3 1 4\n");
    }
    Tool* mesh = scene.import(obj);
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->ElementRef->type(), ElementType::etMESH);
    EXPECT_EQ(mesh->Material.Flags, 0x740);
    EXPECT_EQ(static_cast<Mesh*>(mesh->ElementRef.get())->faces.size(), 4u);
    delete mesh;

    // Nothing to open, or nothing of a known kind: no object and no message.
    clearLogs();
    EXPECT_EQ(scene.import(path("missing.png")), nullptr);
    ASSERT_TRUE(writeFile(path("notes.txt"), Bytes{'h', 'i'}));
    EXPECT_EQ(scene.import(path("notes.txt")), nullptr);
    EXPECT_TRUE(logs.isEmpty());
    // A picture that cannot be read.
    ASSERT_TRUE(writeFile(path("broken.png"), Bytes{'n', 'o', 'p', 'e'}));
    EXPECT_EQ(scene.import(path("broken.png")), nullptr);
    EXPECT_TRUE(logged(QStringLiteral("Cannot import non-manifold mesh."), 2));
    // Import hands objects back without adding them, so the root is still empty after the
    // successful calls as well as the failed ones.
    EXPECT_TRUE(scene.RootTool->Children.empty());
    // The pictures of this test leave the cache; the built-in ones stay: the
    // render settings hold them for the whole run.
    auto& cache = TextureManager::instance().cache;
    // Erasing invalidates the iterator, so the loop continues from the one erase returns. The
    // rfind call with position 0 is a prefix test: keys starting with ":/" are kept.
    for (auto it = cache.begin(); it != cache.end();)
        it = it->first.rfind(":/", 0) == 0 ? std::next(it) : cache.erase(it);
}

// An object file goes straight into the tree, so import returns null even when it succeeds. The
// loaded flag is what tells success from failure.
TEST_F(SceneFileTest, ImportingAnObjectFileAddsUnderTheRoot)
{
    Scene source;
    source.clear(false);
    Tool* a = source.RootTool->addChild(newTool());
    a->addChild(newTool());
    ASSERT_TRUE(saveSelection({a}, path("part.TMVO")));

    Scene scene;
    scene.clear(false);
    // With one child already present, the test can see that the import appends after it and leaves
    // it in place.
    Tool* existing = scene.RootTool->addChild(newTool());
    bool loaded = false;
    EXPECT_EQ(scene.import(path("part.TMVO"), &loaded), nullptr);
    EXPECT_TRUE(loaded);
    ASSERT_EQ(scene.RootTool->Children.size(), 2u);
    EXPECT_EQ(scene.RootTool->Children[0], existing);
    EXPECT_EQ(scene.RootTool->Children[1]->Children.size(), 1u);

    // A damaged object file adds nothing, and the caller is told so.
    Bytes damaged = readFile(path("part.TMVO"));
    // The guard keeps the unsigned subtraction from wrapping and leaves at least 18 bytes, so the
    // file is cut short but not empty.
    ASSERT_GT(damaged.size(), 24u);
    damaged.resize(damaged.size() - 7);
    ASSERT_TRUE(writeFile(path("damaged.tmvo"), damaged));
    // Set to true beforehand, so a false afterwards must have been written by import.
    loaded = true;
    EXPECT_EQ(scene.import(path("damaged.tmvo"), &loaded), nullptr);
    EXPECT_FALSE(loaded);
    EXPECT_EQ(scene.RootTool->Children.size(), 2u);
    // So is a file that is not there, and one that makes an object.
    loaded = true;
    EXPECT_EQ(scene.import(path("missing.tmvo"), &loaded), nullptr);
    EXPECT_FALSE(loaded);
    // Here both results are used: the flag is true and the object comes back for the caller to
    // delete.
    Tool* picture = scene.import(image(QStringLiteral("p.png")), &loaded);
    ASSERT_TRUE(picture);
    EXPECT_TRUE(loaded);
    delete picture;
    auto& cache = TextureManager::instance().cache;
    for (auto it = cache.begin(); it != cache.end();)
        it = it->first.rfind(":/", 0) == 0 ? std::next(it) : cache.erase(it);
}

TEST_F(SceneFileTest, SavingChoosesTheWriterByExtension)
{
    Scene scene;
    scene.clear(false);
    scene.RootTool->addChild(newTool(cubeMesh()));
    EXPECT_TRUE(scene.save(path("one.TmV")));
    // The first four bytes hold the version tag, which shows that the mixed-case suffix reached
    // the scene writer.
    EXPECT_EQ(peek<uint32_t>(readFile(path("one.TmV")), 0), uint32_t(ftVERSION));
    EXPECT_TRUE(scene.save(path("two.OBJ")));
    // Saved as two.OBJ but looked up as two.obj: the export writes its suffix in lower case, which
    // matters where file names are case-sensitive.
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("two.obj"))));
    EXPECT_FALSE(scene.save(path("three.png")));
    EXPECT_FALSE(scene.save(path("noextension")));
    // The folder must exist, or the save could fail for lack of it and not because the name has no
    // extension.
    QDir().mkpath(dir.filePath(QStringLiteral("with.dot")));
    EXPECT_FALSE(scene.save(path("with.dot/plain")));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("three.png"))));

    std::vector<Tool*> selection(scene.RootTool->Children.begin(), scene.RootTool->Children.end());
    EXPECT_TRUE(saveSelection(selection, path("sel.tmvo")));
    EXPECT_TRUE(saveSelection(selection, path("sel.obj")));
    // The suffixes are not interchangeable: .tmv is for a whole scene and is refused for a
    // selection, which uses .tmvo. A refused save leaves no file behind.
    EXPECT_FALSE(saveSelection(selection, path("sel.tmv")));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("sel.tmv"))));
}

TEST_F(SceneFileTest, ObjExportWritesEveryMeshInstanceInTheWorld)
{
    Scene scene;
    scene.clear(false);
    // Two tools share this one mesh. The export writes it once per tool, giving 2 objects, 2 x 8 =
    // 16 vertices and 2 x 6 = 12 faces.
    const Shared<Element> mesh = cubeMesh();
    Tool* a = scene.RootTool->addChild(newTool(mesh));
    Tool* group = scene.RootTool->addChild(newTool(Shared<Element>(), mat34(), translation(10, 0, 0)));
    group->addChild(newTool(mesh));
    auto* sprite = new Sprite(); // no mesh form: counts nowhere
    group->addChild(newTool(Shared<Element>(sprite)));
    (void)a;

    // Passing the root exports its whole subtree. Only the last suffix is replaced, so
    // scene.v2.OBJ becomes scene.v2.obj and keeps its inner dot.
    ASSERT_TRUE(exportSceneObj({scene.RootTool}, path("scene.v2.OBJ")));
    const QStringList text = lines(path("scene.v2.obj"));
    ASSERT_GE(text.size(), 3);
    EXPECT_EQ(text[0], QStringLiteral("# Tamvoral OBJ export"));
    EXPECT_EQ(text[1], QString());
    EXPECT_EQ(text[2], QStringLiteral("# Global: 2 objects, 16 vertices, 12 faces"));
    EXPECT_EQ(count(text, QStringLiteral("o Object")), 2);
    EXPECT_EQ(count(text, QStringLiteral("v ")), 16);
    EXPECT_EQ(count(text, QStringLiteral("f ")), 12);
    // The second instance sits inside the group, moved by 10 in x.
    double maxX = 0;
    // Splitting "v x y z" at spaces puts the tag at 0 and x at 1. If the group's shift were lost,
    // both cubes would be written at the same coordinates.
    for (const QString& l : text)
        if (l.startsWith(QStringLiteral("v ")))
            maxX = std::max(maxX, l.split(QLatin1Char(' '))[1].toDouble());
    EXPECT_GT(maxX, 9.0);

    Scene empty;
    empty.clear(false);
    ASSERT_TRUE(exportSceneObj({empty.RootTool}, path("empty.obj")));
    // An empty scene is still a successful export with a full header. The final empty string comes
    // from the newline that ends the last line.
    EXPECT_EQ(lines(path("empty.obj")),
              (QStringList{QStringLiteral("# Tamvoral OBJ export"), QString(),
                           QStringLiteral("# Global: 0 objects, 0 vertices, 0 faces"), QString()}));

    // A folder that does not exist.
    clearLogs();
    EXPECT_FALSE(exportSceneObj({scene.RootTool}, path("missing/x.obj")));
    EXPECT_TRUE(loggedError());
}
