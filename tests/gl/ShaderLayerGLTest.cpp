// User shader layers: assembly from the IO header and the user's code,
// compiling with reported errors, and the layer file.
#include "Scene/Communicate.h"
#include "OpenGL/Rendering.h"
#include "OpenGL/ShaderLayer.h"
#include "OpenGL/ShaderManager.h"
#include "OpenGL/TextureManager.h"
#include "RenderFixture.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace tam;
using namespace tam::test;

// Writes oColor, an output the final header declares, so it compiles behind that header without
// declarations of its own.
const QString kValid = QStringLiteral("void main()\n{\n    oColor = vec4(1.0);\n}\n");

// Taken from the live layer list, so the tests compile against the header the renderer's layers
// carry. front() needs the list to hold at least one layer.
QString finalHeader()
{
    return Rendering::instance().LayersFinal.front().Header;
}

// The counterpart for layers that write into the opaque scene: ids, normal and material outputs in
// place of a finished image colour.
QString opaqueHeader()
{
    return Rendering::instance().LayersPreOpaque.front().Header;
}

// Builds on GLTest rather than RenderTest, since these tests compile and load but draw nothing.
// Each test gets its own temporary folder, removed with the fixture.
class ShaderLayerTest : public GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs without its
        // folder.
        ASSERT_TRUE(dir.isValid());
    }

    // Builds the name without touching the disk, which lets it serve for files to be written and
    // for files meant to be absent.
    std::string path(const QString& name) const { return dir.filePath(name).toStdString(); }

    // A small PNG in the test folder (or a subfolder of it).
    std::string image(const QString& name)
    {
        const QString file = dir.filePath(name);
        // QImage::save doesn't create folders, so one such as maps has to exist first.
        QDir().mkpath(QFileInfo(file).absolutePath());
        QImage img(4, 2, QImage::Format_RGBA8888);
        img.fill(Qt::red);
        EXPECT_TRUE(img.save(file));
        // The canonical path exists only once the file does, hence after saving. It also resolves
        // links, which a temporary folder's path may contain.
        return QFileInfo(file).canonicalFilePath().toStdString();
    }

    QTemporaryDir dir;
};

TEST_F(ShaderLayerTest, HeadersDeclareTheInputsAndOutputsOfTheirPlace)
{
    ASSERT_FALSE(finalHeader().isEmpty());
    ASSERT_FALSE(opaqueHeader().isEmpty());
    for (const char* name : {"iImage", "iDepth", "iNoise", "iCubeMap", "iTime", "iResolution", "iMouse", "iFOVLens",
                             "iViewToScreen", "iScreenToWorldRotation", "oColor"})
        EXPECT_TRUE(finalHeader().contains(QLatin1String(name))) << name;
    for (const char* name :
         {"iNormal", "iRoughMetal", "oIDs0", "oIDs1", "oNormal", "oLightThick", "RENDER_LIT", "fNormal"})
        EXPECT_TRUE(opaqueHeader().contains(QLatin1String(name))) << name;

    // Each header compiles for both kinds of style, with code using its outputs.
    ShaderLayer opaque(opaqueHeader());
    // The #ifdef keeps the PBR outputs out of the flat build, so one source can serve both styles.
    opaque.setSource(QStringLiteral("void main() { oIDs0 = ivec4(0); oIDs1 = ivec4(0); "
                                    "oNormal = fNormal(vec3(0, 0, 1), RENDER_LIT);\n"
                                    "#ifdef RENDER_PBR\n oRoughMetal = vec2(0); oColorAlpha = vec4(1); "
                                    "oLightThick = vec4(0);\n#endif\n}\n"));
    ShaderLayer image(finalHeader());
    image.setSource(kValid);
    for (RenderStyle style : {RenderStyle::rsFlat, RenderStyle::rsPBR}) {
        EXPECT_TRUE(opaque.compile(style)) << int(style);
        EXPECT_TRUE(image.compile(style)) << int(style);
    }
}

TEST_F(ShaderLayerTest, AssemblyFollowsTheStyleAndTheTextures)
{
    ShaderLayer layer(finalHeader());
    // With no textures there are no declarations, so the flat source below ends exactly at the
    // header.
    EXPECT_EQ(layer.samplerDeclarations(), QString());
    const QString flat = layer.source(RenderStyle::rsFlat);
    EXPECT_TRUE(flat.startsWith(QStringLiteral("#version 330 core \n\n")));
    EXPECT_TRUE(flat.endsWith(finalHeader()));
    EXPECT_TRUE(
        layer.source(RenderStyle::rsPBR).startsWith(QStringLiteral("#version 330 core \n#define RENDER_PBR \n\n")));

    // A cube map in slot 3 and a 2D texture in slot 0, in slot order.
    layer.Textures[3] =
        Shared<Texture>(new TextureCube(4, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, GL_CLAMP_TO_EDGE, GL_LINEAR));
    // Slot 0 is filled after slot 3, so the expected text proves that slot order counts and not
    // the order of assignment. The slot number forms the sampler's name and the texture's class
    // picks its type.
    layer.Textures[0] =
        Shared<Texture>(new Texture2D(2, 2, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, GL_CLAMP_TO_EDGE, GL_LINEAR));
    const QString declarations = QStringLiteral("\nuniform sampler2D iTex0;\nuniform samplerCube iTex3;\n");
    EXPECT_EQ(layer.samplerDeclarations(), declarations);
    EXPECT_TRUE(layer.source(RenderStyle::rsFlat).endsWith(declarations));

    layer.setSource(kValid);
    const QString text = layer.assembledText(RenderStyle::rsFlat);
    EXPECT_TRUE(text.startsWith(QStringLiteral("##VERTEX \n#version 330 core \nvoid main() { \n")));
    // The user's code comes last: GLSL needs the header's names and the samplers declared before
    // they are used.
    EXPECT_TRUE(
        text.contains(QStringLiteral("##FRAGMENT \n#version 330 core \n\n") + finalHeader() + declarations + kValid));
}

TEST_F(ShaderLayerTest, EmptyCodeNeverCompilesAndEqualTextSharesOneProgram)
{
    ShaderLayer empty(finalHeader());
    // Both switches are on, so the missing code is all that can stop prepare().
    empty.AutoCompile = true;
    empty.Enabled = true;
    EXPECT_FALSE(empty.prepare(RenderStyle::rsFlat));
    EXPECT_TRUE(empty.Dirty);
    EXPECT_FALSE(empty.Program);

    ShaderLayer a(finalHeader()), b(finalHeader());
    a.setSource(kValid);
    b.setSource(QStringLiteral("// the same program\n") + kValid);
    ASSERT_TRUE(a.prepare(RenderStyle::rsFlat));
    ASSERT_TRUE(b.prepare(RenderStyle::rsFlat));
    EXPECT_FALSE(a.Dirty);
    // The two sources differ by one comment line, yet the same program object comes back, so
    // comments don't count when an existing program is looked for.
    EXPECT_EQ(a.Program.get(), b.Program.get());

    // A new style reassembles on the next prepare.
    Shader* flat = a.Program.get();
    ASSERT_TRUE(a.prepare(RenderStyle::rsPBR));
    // b still holds the flat program, so its address can't have been reused and comparing pointers
    // is meaningful.
    EXPECT_NE(a.Program.get(), flat);
    EXPECT_EQ(a.Style, RenderStyle::rsPBR);

    // Without auto compile only an enabled, compiled layer runs; the
    // deactivation switch stops auto-compiled layers only.
    shaderLayersDeactivated = true;
    // a still has its initial AutoCompile, and the refusal shows that this is on.
    EXPECT_FALSE(a.prepare(RenderStyle::rsPBR));
    a.AutoCompile = false;
    a.Enabled = true;
    // The switch is still set here, but with AutoCompile off Enabled alone decides.
    EXPECT_TRUE(a.prepare(RenderStyle::rsPBR));
    a.Enabled = false;
    EXPECT_FALSE(a.prepare(RenderStyle::rsPBR));
    // The switch is global and would reach later tests. The checks since it was set are all
    // non-fatal, so this line is reached even when one fails.
    shaderLayersDeactivated = false;
}

TEST_F(ShaderLayerTest, CompileResultsReachTheEditor)
{
    // The spy records each emission with its arguments, which stand in for what the editor would
    // receive.
    QSignalSpy messages(&Communicate::instance(), &Communicate::ShaderMessage);
    ShaderLayer layer(finalHeader());
    layer.ReportErrors = true;

    layer.setSource(kValid);
    EXPECT_TRUE(layer.compile(RenderStyle::rsFlat));
    // Fatal, because takeFirst() on an empty list is invalid. Taking the message also empties the
    // list, so the next count starts from zero.
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.takeFirst().at(0).toString(), QString()) << "an empty message is success";

    layer.setSource(QStringLiteral("void main() { oColor = vec4(undeclared); }\n"));
    EXPECT_FALSE(layer.compile(RenderStyle::rsFlat));
    ASSERT_EQ(messages.count(), 1);
    EXPECT_TRUE(messages.takeFirst().at(0).toString().contains(QLatin1String("undeclared")));
    // A failed attempt clears Dirty as well; otherwise broken code would be compiled and reported
    // again on each call.
    EXPECT_FALSE(layer.Dirty);
    EXPECT_FALSE(layer.compile(RenderStyle::rsFlat)) << "nothing changed: no new attempt";
    EXPECT_EQ(messages.count(), 0);

    // The program the frame runs is made from the text without comments and
    // blank lines, so its line numbers differ from those of the text the
    // editor shows: code that depends on them compiles in the check and not
    // for the frame. That is no success.
    layer.setSource(QStringLiteral("const int first = __LINE__;\n\n\n\nfloat pad[__LINE__ - first - 3];\n"
                                   "void main() { oColor = vec4(1.0); }\n"));
    // In the text as written, pad stands four lines below first, so its size is 4 - 3 = 1. With
    // the blank lines gone it stands one line below, and 1 - 3 = -2 is no valid array size.
    EXPECT_FALSE(layer.compile(RenderStyle::rsFlat));
    ASSERT_EQ(messages.count(), 1);
    // The check alone would have sent an empty message, so the outcome of the frame's program has
    // to be part of the report.
    EXPECT_FALSE(messages.takeFirst().at(0).toString().isEmpty());
    EXPECT_FALSE(layer.prepare(RenderStyle::rsFlat));
}

TEST_F(ShaderLayerTest, LayerFileRoundTripKeepsCodeSettingsAndTexturesRelative)
{
    // One image lies in the layer file's folder and one in a subfolder, to cover both forms of
    // relative path.
    const std::string beside = image(QStringLiteral("beside.png"));
    const std::string nested = image(QStringLiteral("maps/nested.png"));
    TextureManager& cache = TextureManager::instance();

    ShaderLayer layer(finalHeader());
    // Holds what XML can spoil: quotes, markup characters, tabs and three kinds of line end. A
    // parser turns raw tabs and line breaks in an attribute into spaces, so they must be written
    // as character references. Nothing compiles this code, so it needn't be valid GLSL.
    const QString code = QStringLiteral("// \"quoted\" & <tagged> 'single'\nvoid main()\n{\n\tfloat a = 1.0;\t// tab\n"
                                        "\toColor = vec4(a & 1 ? 1.0 : 0.0);\r\n// lone\ra = 2.0;\r}\n");
    layer.setSource(code);
    layer.DepthWrite = true;
    layer.Stencil = 3;
    layer.Textures[0] = cache.load(beside, GL_CLAMP_TO_EDGE, GL_LINEAR);
    layer.Textures[5] = cache.load(nested, GL_CLAMP_TO_EDGE, GL_LINEAR);
    // Both must have loaded, or the pointer comparisons at the end would match null with null.
    ASSERT_TRUE(layer.Textures[0] && layer.Textures[5]);
    const std::string file = path(QStringLiteral("layer.xml"));
    ASSERT_TRUE(layer.save(file));

    QFile saved(QString::fromStdString(file));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QString xml = QString::fromUtf8(saved.readAll());
    EXPECT_TRUE(xml.startsWith(QLatin1String("<Tamvoral_Shader_Layer>"))) << "no XML declaration";
    EXPECT_TRUE(xml.contains(QLatin1String("<Version value=\"20210211\"/>")));
    // The path starts from the layer file itself as if it were a folder, so the first ".." merely
    // steps off layer.xml and the image is right beside it.
    EXPECT_TRUE(xml.contains(QLatin1String("<iTex0 path=\"../beside.png\"/>"))) << xml.toStdString();
    EXPECT_TRUE(xml.contains(QLatin1String("<iTex5 path=\"../maps/nested.png\"/>")));
    // Empty slots leave no element in the file.
    EXPECT_FALSE(xml.contains(QLatin1String("iTex1")));

    ShaderLayer loaded(finalHeader());
    ASSERT_TRUE(loaded.load(file));
    EXPECT_EQ(loaded.Source.toUtf8(), code.toUtf8()) << "the code comes back byte for byte, carriage returns too";
    EXPECT_TRUE(loaded.DepthWrite);
    EXPECT_EQ(loaded.Stencil, 3);
    // The same object, not a copy: the stored path must resolve to the original image, for which
    // the cache hands back the texture it already has.
    EXPECT_EQ(loaded.Textures[0].get(), layer.Textures[0].get());
    EXPECT_EQ(loaded.Textures[5].get(), layer.Textures[5].get());
    EXPECT_FALSE(loaded.Textures[1]);
}

TEST_F(ShaderLayerTest, PartialMissingOrDamagedFilesChangeOnlyWhatTheyHold)
{
    const std::string texture = image(QStringLiteral("kept.png"));
    ShaderLayer layer(finalHeader());
    layer.setSource(kValid);
    layer.DepthWrite = true;
    layer.Stencil = 2;
    layer.Textures[1] = TextureManager::instance().load(texture, GL_CLAMP_TO_EDGE, GL_LINEAR);
    // Remembered as a bare pointer to show later that the slot holds this very texture and not a
    // reloaded one.
    Texture* kept = layer.Textures[1].get();
    ASSERT_TRUE(kept);

    // The QFile is closed when the lambda returns, so the bytes are on disk before load() opens
    // the file.
    auto write = [&](const QString& name, const QByteArray& text) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return dir.filePath(name).toStdString();
    };

    // Code only: everything else stays.
    EXPECT_TRUE(
        layer.load(write(QStringLiteral("code.xml"), "<Tamvoral_Shader_Layer><Fragment_Shader text=\"void main() {}\"/>"
                                                     "</Tamvoral_Shader_Layer>")));
    EXPECT_EQ(layer.Source, QStringLiteral("void main() {}"));
    EXPECT_TRUE(layer.DepthWrite);
    EXPECT_EQ(layer.Stencil, 2);
    EXPECT_EQ(layer.Textures[1].get(), kept);

    // A texture that is not there: the slot keeps its texture, with a warning.
    QSignalSpy log(&Communicate::instance(), &Communicate::LogInfo);
    // A missing image doesn't make the load fail: it returns true and the file's other entries are
    // still applied.
    EXPECT_TRUE(layer.load(write(QStringLiteral("missing.xml"),
                                 "<Tamvoral_Shader_Layer><Stencil test=\"x\"/><iTex1 path=\"../gone.png\"/>"
                                 "<iTex2 path=\"\"/></Tamvoral_Shader_Layer>")));
    EXPECT_EQ(layer.Textures[1].get(), kept);
    EXPECT_FALSE(layer.Textures[2]);
    EXPECT_EQ(layer.Stencil, 0) << "a value that is not a number reads as 0";
    ASSERT_EQ(log.count(), 2);
    EXPECT_EQ(log.at(0).at(1).toInt(), 1);
    EXPECT_TRUE(log.at(0).at(0).toString().contains(QLatin1String("gone.png")));

    // Damaged, foreign, empty or absent files change nothing.
    layer.Stencil = 4;
    // The first file breaks off after a readable Stencil of 1, so nothing may be applied before
    // the whole document has parsed. The second is well-formed but has another root element.
    // Neither holds the 4 set above, so any value taken over would show.
    const std::string bad[] = {write(QStringLiteral("broken.xml"), "<Tamvoral_Shader_Layer><Stencil test=\"1\">"),
                               write(QStringLiteral("foreign.xml"), "<Other><Stencil test=\"1\"/></Other>"),
                               write(QStringLiteral("empty.xml"), ""), path(QStringLiteral("absent.xml"))};
    for (const std::string& f : bad) {
        EXPECT_FALSE(layer.load(f)) << f;
        EXPECT_EQ(layer.Stencil, 4) << f;
        EXPECT_EQ(layer.Source, QStringLiteral("void main() {}"));
    }
}

TEST_F(ShaderLayerTest, BuiltInFinalLayerAndPlainGlslFiles)
{
    ShaderLayer layer(finalHeader());
    // Set against what the file holds, so that the false below can come from the load alone.
    layer.DepthWrite = true;
    // The ":/" prefix names a Qt resource, which Qt's file classes can open and the standard
    // streams can't.
    ASSERT_TRUE(layer.load(":/shaders/ShaderIO/DefaultFinal.xml"));
    EXPECT_FALSE(layer.DepthWrite);
    EXPECT_EQ(layer.Stencil, ShaderLayer::StencilBackground);
    EXPECT_TRUE(layer.Source.contains(QLatin1String("oColor")));
    // Loaded code takes the same route as typed code: it is marked as changed, and the compile
    // below assembles it.
    EXPECT_TRUE(layer.Dirty) << "loading leaves the reassembly to setSource";
    EXPECT_TRUE(layer.compile(RenderStyle::rsFlat));

    // The plain file holds the code alone, in UTF-8.
    layer.setSource(QStringLiteral("// caf\u00e9\n") + kValid);
    const std::string file = path(QStringLiteral("code.glsl"));
    ASSERT_TRUE(layer.saveSource(file));
    QString text;
    ASSERT_TRUE(ShaderLayer::readSource(file, text));
    // The accented letter takes two bytes in UTF-8, so reading or writing with a one-byte encoding
    // would break this equality.
    EXPECT_EQ(text, layer.Source);
    // A file that can't be opened is reported through the return value, which callers must check
    // before using the text.
    EXPECT_FALSE(ShaderLayer::readSource(path(QStringLiteral("none.glsl")), text));
}

} // namespace
