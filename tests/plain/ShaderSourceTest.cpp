/*
 * Checks the text work that turns a shader file into a program: resolving include lines, stripping
 * comments and spare white space, splitting at the stage markers, and putting defines and a
 * version line in front. The first tests feed the free functions short strings and compare exact
 * results, so a changed space or line end fails them. The ShaderManager tests work on the one
 * shared instance, with its members filled from the shader table and its cache of programs. That
 * cache carries over between tests, so the sharing test measures growth from a starting size
 * instead of expecting fixed totals.
 */
#include "OpenGL/ShaderManager.h"
#include "OpenGL/ShaderSource.h"
#include "OpenGL/ShaderTable.h"
#include "LogCapture.h"

#include <QFile>
#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

using namespace tam;

// A marker counts by the start of its line, so "##VERTEX again" reopens the vertex section and
// "int late;" is appended to what was collected there before. Text ahead of the first marker
// belongs to no section and is dropped, and a carriage return inside a section is kept.
TEST(ShaderSourceTest, SectionsMarkersAndVaryings)
{
    const std::string text = "// header, not compiled\n"
                             "##VERTEX\n"
                             "out vec3 color;\n"
                             "smooth out vec2 xy;\n"
                             "void main() {}\n"
                             "##FRAGMENT\n"
                             "uniform int a;\r\n"
                             "##VERTEX again\n"
                             "int late;\n";
    const ShaderSections s = splitShaderSource(text);
    EXPECT_EQ(s.vertex, "out vec3 color;\nsmooth out vec2 xy;\nvoid main() {}\nint late;\n");
    EXPECT_EQ(s.fragment, "uniform int a;\r\n");
    // A line that starts with "out" gives a varying, here "color". The "smooth out" line stays in
    // the vertex text but gives no entry, hence one name and not two.
    ASSERT_EQ(s.varyings.size(), 1u);
    EXPECT_EQ(s.varyings[0], "color");

    EXPECT_TRUE(splitShaderSource("no marker at all\n").vertex.empty());
}

TEST(ShaderSourceTest, DefineListsAndVersionLine)
{
    // Names are split at runs of spaces or tabs, so leading, doubled and trailing blanks add no
    // empty "#define" line. A list of blanks alone gives the same empty text as an empty list.
    EXPECT_EQ(shaderDefineLines("  MESH_TEX   RENDER_PBR "), "#define MESH_TEX\n#define RENDER_PBR\n");
    EXPECT_EQ(shaderDefineLines(""), "");
    EXPECT_EQ(shaderDefineLines("   \t "), "");

    // The version line has to come before the defines here, because GLSL accepts nothing but
    // comments and white space ahead of "#version".
    EXPECT_EQ(drawingStageText("MESH_TEX RENDER_PBR", "void main() {}\n"),
              "#version 330 core\n#define MESH_TEX\n#define RENDER_PBR\nvoid main() {}\n");
    // A section with its own version gets none, and its defines come first.
    EXPECT_EQ(drawingStageText("A", "#version 330 core\nvoid main() {}\n"),
              "#define A\n#version 330 core\nvoid main() {}\n");
}

TEST(ShaderSourceTest, CommentStripping)
{
    struct Case {
        const char* in;
        const char* out;
    };
    // Each expected text also shows the white space rule: runs shrink to one space, blank lines
    // and line-end spaces vanish, and the last line gains a line end if it had none. An unclosed
    // block comment swallows the rest of the text, so "rest;" is gone.
    const Case cases[] = {
        // A block comment separates the tokens around it.
        {"int/**/a;", "int a;\n"},
        {"float x = 1.0; /* multi\nline */ float y;", "float x = 1.0; float y;\n"},
        // "/*" inside a line comment opens nothing.
        {"a; // see /* here\nb;\nc; // */\n", "a;\nb;\nc;\n"},
        // "//" inside a block comment is part of it.
        {"a; /* // */ b;", "a; b;\n"},
        {"keep;\n/* unclosed\nrest;", "keep;\n"},
        {"  x  \t =  1 ;\r\n\r\n\n   y;", "x = 1 ;\ny;\n"},
        {"a // comment at the end", "a\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(stripShaderComments(c.in), c.out) << c.in;
}

TEST(ShaderSourceTest, CacheKeyIgnoresCommentsAndWhiteSpace)
{
    const std::string a = stripShaderComments("##VERTEX\nvoid main() { } // one\n");
    const std::string b = stripShaderComments("/* two */\n##VERTEX\n\n  void  main()\t{ }\n");
    // Both inputs strip to the same two lines, "##VERTEX" and "void main() { }", so their keys
    // match although one has a leading block comment and the other a trailing line comment.
    EXPECT_EQ(shaderCacheKey(a, "", ""), shaderCacheKey(b, "", ""));
    EXPECT_NE(shaderCacheKey(a, "", ""), shaderCacheKey(a, "", "GREY_MAX"));
    // The same define on the other stage must change the key; otherwise a program built with X in
    // its vertex stage would be handed out for one that wants X in its fragment stage.
    EXPECT_NE(shaderCacheKey(a, "X", ""), shaderCacheKey(a, "", "X"));
    EXPECT_EQ(shaderCacheKey("a\n", "V", "F"), "##VERT_DEFS( V ) ##FRAG_DEFS( F ) a");
}

// Pieces by path, as the built-in folder would serve them.
ShaderPieceReader pieces(const std::map<std::string, std::string>& files)
{
    // The map is captured by value because callers pass a temporary that is gone before the reader
    // is first called. An unknown path gives an empty string, so the resolver cannot tell a
    // missing piece from an empty one.
    return [files](const std::string& path) {
        const auto it = files.find(path);
        return it == files.end() ? std::string() : it->second;
    };
}

TEST(ShaderSourceTest, IncludeLinesResolveNestedPieces)
{
    // B.glsl ends without a line end on purpose: the resolver has to add one, or "b1" and the
    // following "a2" would run together on one line. The first check also allows blanks around the
    // "#" and a comment after the closing quote.
    const ShaderPieceReader read = pieces({
        {"Common/A.glsl", "a1\n#include \"Common/B.glsl\"\na2\n"},
        {"Common/B.glsl", "b1"}, // no line end after its last line
    });
    EXPECT_EQ(resolveShaderIncludes("##VERTEX\n  #  include \"Common/A.glsl\"  // shared\nmain\n##FRAGMENT\n"
                                    "#include \"Common/B.glsl\"\nend",
                                    "Top.glsl", read),
              "##VERTEX\na1\nb1\na2\nmain\n##FRAGMENT\nb1\nend");
    // A piece may stand twice when neither is inside the other.
    EXPECT_EQ(resolveShaderIncludes("#include \"Common/B.glsl\"\n#include \"Common/B.glsl\"\n", "Top.glsl", read),
              "b1\nb1\n");
    // Other directives and texts without include lines pass unchanged.
    const std::string plain = "#define include 1\n#includeA\n// #include \"Common/B.glsl\"\nint x;";
    // The directive must be the whole word "include" at the start of the line, apart from blanks.
    // "#includeA", a define named include and a commented-out include line therefore all stay as
    // they are.
    EXPECT_EQ(resolveShaderIncludes(plain, "Top.glsl", read), plain);
}

TEST(ShaderSourceTest, BrokenIncludesBecomeErrorLines)
{
    // Loop1 and Loop2 include each other, while Self includes the top file by name. The reader has
    // no entry for Top.glsl, yet the expected message speaks of a cycle and not of a missing
    // piece, so the chain of open files must be checked before an empty read is reported.
    const ShaderPieceReader read = pieces({
        {"Common/Loop1.glsl", "l1\n#include \"Common/Loop2.glsl\"\n"},
        {"Common/Loop2.glsl", "#include \"Common/Loop1.glsl\"\nl2\n"},
        {"Common/Self.glsl", "#include \"Top.glsl\"\n"},
        {"Common/Empty.glsl", ""},
    });
    struct Case {
        const char* in;
        const char* out;
    };
    // A broken include is replaced in place by one "#error" line and the lines around it survive,
    // as "l2" after the cycle shows. The message names the including file or the whole chain. In
    // the name "a//b*c.glsl" the second slash and the star become "?", giving "a/?b?c.glsl".
    const Case cases[] = {
        {"#include \"Common/None.glsl\"\nx;\n",
         "#error missing shader piece Common/None.glsl included by Top.glsl\nx;\n"},
        {"#include \"Common/Empty.glsl\"\n", "#error missing shader piece Common/Empty.glsl included by Top.glsl\n"},
        {"#include \"Common/Loop1.glsl\"\n", "l1\n#error shader piece includes itself: Top.glsl > Common/Loop1.glsl > "
                                             "Common/Loop2.glsl > Common/Loop1.glsl\n"
                                             "l2\n"},
        {"#include \"Common/Self.glsl\"\n",
         "#error shader piece includes itself: Top.glsl > Common/Self.glsl > Top.glsl\n"},
        {"#include Common/A.glsl\n", "#error malformed include line in Top.glsl\n"},
        {"#include \"\"\n", "#error malformed include line in Top.glsl\n"},
        {"#include \"Common/Loop2.glsl\" more\n", "#error malformed include line in Top.glsl\n"},
        {"#include \"Common/Loop2.glsl\n", "#error malformed include line in Top.glsl\n"},
        // A name never opens a comment or a string in the message.
        {"#include \"a//b*\"c\"\n", "#error malformed include line in Top.glsl\n"},
        {"#include \"a//b*c.glsl\"\n", "#error missing shader piece a/?b?c.glsl included by Top.glsl\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(resolveShaderIncludes(c.in, "Top.glsl", read), c.out) << c.in;
}

using ShaderManagerTest = ::testing::Test;

// The members whose program files are not among the resources: their files
// were never shipped.
const std::set<std::string> kNullMembers = {
    "ShaderColor",
    "ShaderCompositPBRMaterialGlow",
};

TEST_F(ShaderManagerTest, BuiltInProgramsHaveTheirPiecesInPlace)
{
    ShaderManager& sm = ShaderManager::instance();
    int withPieces = 0;
    for (const ShaderTableRow& row : shaderTable) {
        // Each table row holds a pointer to a ShaderManager member, so this reads the program that
        // the row's member points to. Null members are skipped here; TableOrderAndMembers checks
        // which ones may be null.
        const Shader* s = sm.*row.member;
        if (!s)
            continue;
        EXPECT_EQ(s->text.find("#include"), std::string::npos) << row.name;
        EXPECT_EQ(s->text.find("#error"), std::string::npos) << row.name;
        QFile file(QString::fromStdString(shaderResourcePath(row.vertexFile)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text)) << row.name;
        // The file on disk is read again to see whether it still has an include line. Without at
        // least one such file, the checks above would pass even if nothing had ever been resolved.
        if (file.readAll().contains("#include"))
            ++withPieces;
    }
    EXPECT_GT(withPieces, 0);

    // Texts handed to `get` (the user's shader layers) are taken as written.
    const std::string user =
        "##VERTEX\n#include \"Common/FullScreen.glsl\"\n##FRAGMENT\nuniform float userPieceTest;\n";
    Shared<Shader> program = sm.get(user, "", "");
    ASSERT_TRUE(program);
    // The include line is still in the stored text, which shows that `get` leaves it alone where
    // the built-in programs have theirs replaced.
    EXPECT_NE(program->text.find("#include \"Common/FullScreen.glsl\""), std::string::npos);
}

TEST_F(ShaderManagerTest, TableOrderAndMembers)
{
    ShaderManager& sm = ShaderManager::instance();
    ASSERT_EQ(kShaderTableSize, 142);
    EXPECT_STREQ(shaderTable[0].name, "ShaderSkyBox");
    EXPECT_STREQ(shaderTable[35].name, "ShaderCopy");
    EXPECT_STREQ(shaderTable[36].name, "ShaderCopyGreyMax");
    EXPECT_STREQ(shaderTable[77].name, "ShaderMeshRenderPBR");
    EXPECT_STREQ(shaderTable[141].name, "ShaderPoint");
    std::set<std::string> names;
    // Collects the addresses of the members, not the programs they point to. Two rows bound to one
    // member would leave fewer than 142 entries, just as a repeated name would in the other set.
    std::set<Shader**> members;
    for (const ShaderTableRow& row : shaderTable) {
        names.insert(row.name);
        members.insert(&(sm.*row.member));
        // Only the members named below may be null: a lost program file
        // anywhere else fails here.
        EXPECT_EQ(sm.*row.member == nullptr, kNullMembers.count(row.name) == 1) << row.name;
    }
    EXPECT_EQ(names.size(), 142u);
    EXPECT_EQ(members.size(), 142u);
    EXPECT_EQ(sm.ShaderColor, nullptr);
    EXPECT_EQ(sm.ShaderCompositPBRMaterialGlow, nullptr);
    // The define variants of one file are programs of their own.
    ASSERT_NE(sm.ShaderCopy, nullptr);
    ASSERT_NE(sm.ShaderCopyGreyMax, nullptr);
    EXPECT_NE(sm.ShaderCopy, sm.ShaderCopyGreyMax);
    EXPECT_EQ(sm.ShaderCopyGreyMax->fragmentDefines, "GREY_MAX");
    // The stored text has already had its comments stripped.
    EXPECT_EQ(sm.ShaderCopy->text.find("//"), std::string::npos);
}

// A two-file program with a file missing is no program, and the log names
// the missing file.
TEST_F(ShaderManagerTest, TwoFileProgramWithAMissingFileIsLogged)
{
    ShaderManager& sm = ShaderManager::instance();
    struct Case {
        const char* vertex;
        const char* fragment;
        const char* missing;
    };
    const Case cases[] = {
        {":/shaders/Mesh/vNoSuchRender.glsl", ":/shaders/Mesh/fMeshRender.glsl", "vNoSuchRender.glsl"},
        {":/shaders/Mesh/vMeshRender.glsl", ":/shaders/Mesh/fNoSuchRender.glsl", "fNoSuchRender.glsl"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.missing);
        // A fresh capture for each case, so the count of one log entry and index 0 below refer to
        // this load alone.
        test::LogCapture capture;
        EXPECT_FALSE(sm.load(c.vertex, c.fragment, "", ""));
        ASSERT_EQ(capture.logs.size(), 1);
        EXPECT_TRUE(capture.logs[0].contains(QLatin1String(c.missing))) << capture.logs[0].toStdString();
        EXPECT_EQ(capture.levels[0], 2);
    }
}

TEST_F(ShaderManagerTest, GetSharesProgramsOfEqualSources)
{
    ShaderManager& sm = ShaderManager::instance();
    const size_t before = sm.cache.size();
    // A text of its own for every run: the cache outlives the test.
    static int run = 0;
    const std::string u = "uniform float u" + std::to_string(++run) + ";\n";
    Shared<Shader> a = sm.get("##VERTEX\n" + u + "void main() {} // first\n##FRAGMENT\nvoid main() {}\n", "", "");
    Shared<Shader> b = sm.get("/* other */ ##VERTEX\n" + u + "  void main() {}\n##FRAGMENT\nvoid main()  {}", "", "");
    // The same text as `a`, but with a fragment define, so it needs a program of its own. Three
    // calls thus add two cache entries: one shared by `a` and `b`, one for `c`.
    Shared<Shader> c = sm.get("##VERTEX\n" + u + "void main() {}\n##FRAGMENT\nvoid main() {}\n", "", "GREY_MAX");
    ASSERT_TRUE(a);
    EXPECT_EQ(a.get(), b.get());
    EXPECT_NE(a.get(), c.get());
    EXPECT_EQ(sm.cache.size(), before + 2);
    // An empty source gives an empty handle and must leave no entry in the cache, so the size
    // stays at two above the start.
    EXPECT_FALSE(sm.get("", "", ""));
    EXPECT_EQ(sm.cache.size(), before + 2);
}

} // namespace
