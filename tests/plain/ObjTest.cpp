// OBJ import and export: the accepted syntax, sharp edges from normal
// indices and back, numbering across objects, mirroring, damaged input and
// failures.
#include "MeshBuilders.h"
#include "Scene/Elements/Mesh/MeshNormals.h"

#include "Scene/Elements/Mesh/MeshObj.h"
#include "math/Transform.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using tam::Mesh;
using tam::vec3;
using namespace tam::test;

class ObjTest : public MeshFixture {
protected:
    bool import(Mesh& m, const std::string& text, bool ignoreNormals = false)
    {
        return tam::importObjText(m, text.data(), text.size(), ignoreNormals);
    }

    std::string exported(const Mesh& m)
    {
        const std::string path = dir.filePath("out.obj").toStdString();
        EXPECT_TRUE(tam::exportObj(m, path));
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    static std::vector<std::string> linesStarting(const std::string& text, const std::string& prefix)
    {
        std::vector<std::string> out;
        std::istringstream in(text);
        std::string line;
        while (std::getline(in, line))
            if (line.compare(0, prefix.size(), prefix) == 0)
                out.push_back(line);
        return out;
    }

    static int sharpEdges(const Mesh& m)
    {
        int n = 0;
        for (const Mesh::Edge& e : m.edges)
            n += e.isSharp();
        return n / 2;
    }

    QTemporaryDir dir;
};

// An n x n grid of quads in CR LF lines, with normal indices that differ
// across its middle row and column.
void addGridText(std::string& text, int n)
{
    for (int y = 0; y <= n; ++y)
        for (int x = 0; x <= n; ++x)
            text += "v " + std::to_string(x) + " " + std::to_string(y) + " 0.125\r\n";
    auto at = [n](int x, int y) { return std::to_string(x + (n + 1) * y + 1); };
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            const std::string normal = std::to_string((x < n / 2 ? 1 : 2) + (y < n / 2 ? 0 : 2));
            text += "f " + at(x, y) + "//" + normal + " " + at(x + 1, y) + "//" + normal + " " + at(x + 1, y + 1) +
                    "//" + normal + " " + at(x, y + 1) + "//" + normal + "\r\n";
        }
    }
}

const char* kFaceNormalCube = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 0 1\nv 1 0 1\nv 1 1 1\nv 0 1 1\n"
                              "f 1//1 4//1 3//1 2//1\nf 5//2 6//2 7//2 8//2\nf 1//3 2//3 6//3 5//3\n"
                              "f 4//4 8//4 7//4 3//4\nf 1//5 5//5 8//5 4//5\nf 2//6 3//6 7//6 6//6\n";
const char* kVertexNormalCube = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 0 1\nv 1 0 1\nv 1 1 1\nv 0 1 1\n"
                                "f 1//1 4//4 3//3 2//2\nf 5//5 6//6 7//7 8//8\nf 1//1 2//2 6//6 5//5\n"
                                "f 4//4 8//8 7//7 3//3\nf 1//1 5//5 8//8 4//4\nf 2//2 3//3 7//7 6//6\n";

TEST_F(ObjTest, OneTriangle)
{
    Mesh m;
    ASSERT_TRUE(import(m, "v 1 2 3\nv 4 5 6\nv 7 8 9\nf 1 2 3\n"));
    EXPECT_MESH_VALID(m);
    ASSERT_EQ(m.verts.size(), 3u);
    ASSERT_EQ(m.edges.size(), 3u);
    ASSERT_EQ(m.faces.size(), 1u);
    const int ends[3][2] = {{2, 0}, {0, 1}, {1, 2}};
    for (int h = 0; h < 3; ++h) {
        EXPECT_EQ(m.edges[h].v0, ends[h][0]);
        EXPECT_EQ(m.edges[h].v1, ends[h][1]);
        EXPECT_FALSE(m.edges[h].isSharp());
    }
    EXPECT_EQ(m.Offset, vec3(4, 5, 6));
    EXPECT_EQ(m.Scale, 6.0f);
    EXPECT_TRUE(logs.isEmpty());
}

// Line endings, case, repeated and zero corners, the fields of a corner and
// malformed numbers all give the triangle (0, 1, 2).
TEST_F(ObjTest, AcceptedSyntaxGivesTheSameTriangle)
{
    const char* texts[] = {
        "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n",
        "v 0 0 0\r\nv 1 0 0\r\nv 0 1 0\r\nf 1 2 3\r\n",
        "v 0 0 0\rv 1 0 0\rv 0 1 0\rf 1 2 3",
        "\xEF\xBB\xBFV  0 0 0\n\n# comment\nvn 0 0 1\nvt 0 0\nv 1 0 0 0.5\nv 0 +1 0\ng a\nF 1 2 3\n",
        "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 2 3\n",
        "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 0 2 3\n",
        "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1/4 2/5/6 3//7 1\n",
        "f 1 2 3\nv 0 0 0\nv 1 0 0\nv 0 1 0\n",
        "v 0 zero 0\nv 1 0 1e99\nv 0 1\nf 1 x 2 3\n",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        Mesh m;
        ASSERT_TRUE(import(m, text));
        EXPECT_MESH_VALID(m);
        ASSERT_EQ(m.faces.size(), 1u);
        EXPECT_EQ(m.faceVertices(m.faces[0]), (std::vector<int>{2, 0, 1}));
        ASSERT_EQ(m.verts.size(), 3u);
        EXPECT_EQ(m.verts[1].position, vec3(1, 0, 0));
        EXPECT_EQ(m.verts[2].position, vec3(0, 1, 0));
    }
    EXPECT_TRUE(logs.isEmpty()) << logs.join("|").toStdString();
}

// Every coordinate reads as the float nearest to its decimal value, the
// short plain forms as the long ones and those with exponents: seeded random
// decimals of 1 to 12 digits with 0 to 9 after the point, and the edges of
// the exact range.
TEST_F(ObjTest, CoordinatesReadAsTheNearestFloat)
{
    std::vector<std::string> numbers = {"16777216",   "16777217",    "1677721.7", "-0.000000", "0.1", "-999999999",
                                        "9999999999", "0.000000001", "3.4e38",    "1.5E-3",    ".5",  "7."};
    std::mt19937 random(7);
    for (int k = 0; k < 3000; ++k) {
        const int digits = 1 + int(random() % 12);
        const int after = std::min(digits - 1, int(random() % 10));
        std::string text = random() % 2 ? "-" : "";
        for (int d = 0; d < digits; ++d) {
            text += char('0' + random() % 10);
            if (after > 0 && d == digits - 1 - after)
                text += '.';
        }
        numbers.push_back(text);
    }
    std::string text;
    for (const std::string& n : numbers)
        text += "v " + n + " " + n + " 0\n";
    text += "f"; // one face keeps every vertex
    for (std::size_t k = 1; k <= numbers.size(); ++k)
        text += " " + std::to_string(k);
    Mesh m;
    ASSERT_TRUE(import(m, text));
    ASSERT_EQ(m.verts.size(), numbers.size());
    for (std::size_t k = 0; k < numbers.size(); ++k) {
        float expected = 0;
        std::from_chars(numbers[k].data(), numbers[k].data() + numbers[k].size(), expected);
        const float read = m.verts[k].position.x;
        EXPECT_EQ(std::memcmp(&read, &expected, sizeof read), 0) << numbers[k] << " read as " << read;
    }
}

TEST_F(ObjTest, NormalIndicesGiveSharpEdges)
{
    const struct {
        const char* name;
        const char* text;
        bool ignoreNormals;
        int sharp;
    } cases[] = {
        {"one normal per face", kFaceNormalCube, false, 12},
        {"one normal per vertex", kVertexNormalCube, false, 0},
        {"normals ignored", kFaceNormalCube, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh m;
        ASSERT_TRUE(import(m, c.text, c.ignoreNormals));
        EXPECT_MESH_VALID(m);
        EXPECT_EQ(m.faces.size(), 6u);
        EXPECT_EQ(sharpEdges(m), c.sharp);
        for (const Mesh::Vertex& v : m.verts)
            EXPECT_EQ(v.isSharp(), c.sharp > 0);
    }
    EXPECT_TRUE(logs.isEmpty()) << logs.join("|").toStdString();
}

// Only a corner of exactly three fields gives a normal index, its third
// field read as a number like any other (empty reads as 0): the edge the
// two triangles share is sharp where both give indices at every corner and
// they differ.
TEST_F(ObjTest, CornerFieldsDecideTheNormalIndex)
{
    const struct {
        const char* faces;
        int sharp;
    } cases[] = {
        {"f 1//1 2//1 3//1\nf 1//2 3//2 4//2\n", 1},
        {"f 1//1 2//1 3//1\nf 1//1 3//1 4//1\n", 0},
        {"f 1/9/1 2/x/1 3/7/1\nf 1/2/2 3/2/2 4/2/2\n", 1},
        {"f 1//1/ 2//1 3//1\nf 1//2 3//2 4//2\n", 0},
        {"f 1/1 2/1 3/1\nf 1//2 3//2 4//2\n", 0},
        {"f +1//+1 2//1 3//1\nf 1//+2 3//2 4//2\n", 1},
        {"f 1// 2// 3//\nf 1//2 3//2 4//2\n", 1},
        {"f 1// 2// 3//\nf 1//0 3//0 4//0\n", 0},
        {"f 1//1x 2//1 3//0\nf 1//0 3//0 4//0\n", 0},
        {"f 1//1 2//1 3//1\nf 1//1\t 3//1 4//1\n", 0},
        {"f 1//0000000000000000001 2//1 3//1\nf 1//1 3//1 4//1\n", 0},
        {"f 1//1000000000000000001 2//1 3//1\nf 1//1 3//1 4//1\n", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.faces);
        const std::string text = std::string("v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n") + c.faces;
        Mesh m;
        ASSERT_TRUE(import(m, text.c_str()));
        ASSERT_EQ(m.faces.size(), 2u);
        EXPECT_EQ(sharpEdges(m), c.sharp);
    }
    EXPECT_TRUE(logs.isEmpty()) << logs.join("|").toStdString();
}

// A face wound against its neighbour is turned by the rebuild; its normal
// indices turn with it, so a smooth shared edge stays smooth and a sharp one
// stays sharp.
TEST_F(ObjTest, NormalIndicesFollowAReversedFace)
{
    const struct {
        const char* name;
        const char* text;
        bool sharp;
    } cases[] = {
        {"smooth", "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nf 1//1 2//2 3//3\nf 2//2 3//3 4//4\n", false},
        {"sharp", "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nf 1//1 2//1 3//1\nf 2//2 3//2 4//2\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        logs.clear();
        Mesh m;
        ASSERT_TRUE(import(m, c.text));
        EXPECT_MESH_VALID(m);
        EXPECT_EQ(logs, QStringList{"Fixed orientations. "});
        const int shared = m.findEdge(1, 2) >= 0 ? m.findEdge(1, 2) : m.findEdge(2, 1);
        ASSERT_GE(shared, 0);
        EXPECT_EQ(m.edges[shared].isSharp(), c.sharp);
        EXPECT_EQ(sharpEdges(m), c.sharp ? 1 : 0);
    }
}

// Faces that cannot all agree on a side (a band with a half twist, four
// faces whose windings conflict around a loop) leave the repair with broken
// loops unless it cuts the seam: the result must still be consistent.
TEST_F(ObjTest, SurfacesThatCannotBeOrientedImportConsistently)
{
    const struct {
        const char* name;
        const char* text;
        std::size_t faces;
    } cases[] = {
        {"twisted band",
         "v 0 0 0\nv 0 0 1\nv 1 0 0\nv 1 0 1\nv 2 0 0\nv 2 0 1\nv 3 0 0\nv 3 0 1\n"
         "f 1 2 4 3\nf 3 4 6 5\nf 5 6 8 7\nf 7 8 1 2\n",
         4},
        {"conflicting windings",
         "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 0 1\nv 1 1 0\nv 1 1 1\nv 0 1 1\n"
         "f 1 4 3 2\nf 5 6 7 8\nf 1 2 6 5\nf 1 5 4 3 7 6\n",
         4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        logs.clear();
        Mesh m;
        ASSERT_TRUE(import(m, c.text));
        EXPECT_MESH_VALID(m);
        EXPECT_EQ(m.faces.size(), c.faces);
        EXPECT_TRUE(logs.contains("Mesh has non-manifold features. ")) << logs.join("|").toStdString();
    }
}

// The import numbers components and patches on its way, before the normal
// indices mark the seams: its ids and counts must be what a count over the
// finished mesh gives, with and without seams, for meshes in several pieces
// and for ones the repair turned round.
TEST_F(ObjTest, ComponentsAndPatchesMatchACountOfTheFinishedMesh)
{
    std::string grids;
    addGridText(grids, 4);
    grids += "v 0 0 5\nv 1 0 5\nv 0 1 5\nf -3 -2 -1\nv 0 0 7\nv 1 0 7\nv 0 1 7\nv 1 1 7\nf -4//1 -3//1 -2//1\n"
             "f -3//2 -2//2 -1//2\n";
    const struct {
        const char* name;
        std::string text;
        bool ignoreNormals;
        int components, patches;
    } cases[] = {
        {"seams", grids, false, 3, 7},
        {"normals ignored", grids, true, 3, 3},
        {"a face turned round", "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nf 1//1 2//1 3//1\nf 2//2 3//2 4//2\n", false, 1,
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh m;
        ASSERT_TRUE(import(m, c.text, c.ignoreNormals));
        EXPECT_MESH_VALID(m);
        EXPECT_EQ(m.ComponentCount, c.components);
        EXPECT_EQ(m.PatchCount, c.patches);
        Mesh counted(m);
        counted.updateComponents();
        EXPECT_EQ(m.ComponentCount, counted.ComponentCount);
        EXPECT_EQ(m.PatchCount, counted.PatchCount);
        for (std::size_t f = 0; f < m.faces.size(); ++f)
            ASSERT_TRUE(m.faces[f].component == counted.faces[f].component &&
                        m.faces[f].patch == counted.faces[f].patch)
                << f;
    }
}

// Faces that cannot be built are skipped with a warning; the rest imports.
TEST_F(ObjTest, BadFacesAreSkippedWithAWarning)
{
    Mesh m;
    ASSERT_TRUE(import(m, "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\n"
                          "f 1 2 3\nf 2 4 5\nf -1 -2 -5\nf 2 4 99999999999999999999999\nf 2 4\nf 3 3 3\nf\n"
                          "f 2 4 3\n"));
    EXPECT_MESH_VALID(m);
    EXPECT_EQ(m.faces.size(), 2u);
    EXPECT_EQ(logs,
              (QStringList{"Skipped 2 faces of the OBJ file: their indices fall outside its 4 vertices or its normals.",
                           "Skipped 3 faces of the OBJ file with fewer than three distinct corners."}));
    EXPECT_EQ(levels, (std::vector<int>{1, 1}));
}

// The same file with every index written relative to the lines before the
// face: vertex and normal -1 are the latest ones.
std::string relativeIndices(const std::string& text)
{
    std::istringstream in(text);
    std::string line, out;
    long long vertices = 0, normals = 0;
    while (std::getline(in, line)) {
        if (line.rfind("v ", 0) == 0)
            ++vertices;
        else if (line.rfind("vn ", 0) == 0)
            ++normals;
        if (line.rfind("f ", 0) != 0) {
            out += line + "\n";
            continue;
        }
        std::istringstream corners(line.substr(2));
        std::string corner;
        out += "f";
        while (corners >> corner) {
            const std::size_t slash = corner.find("//");
            out += " " + std::to_string(std::stoll(corner.substr(0, slash)) - vertices - 1);
            if (slash != std::string::npos)
                out += "//" + std::to_string(std::stoll(corner.substr(slash + 2)) - normals - 1);
        }
        out += "\n";
    }
    return out;
}

// Relative indices name the same vertices and normals as absolute ones,
// also where faces follow each group of vertices; one still reaching before
// the first line drops its face.
TEST_F(ObjTest, RelativeIndicesCountBackFromTheFace)
{
    for (const char* cube : {kFaceNormalCube, kVertexNormalCube}) {
        std::string text;
        for (int n = 0; n < 8; ++n)
            text += "vn 0 0 1\n";
        text += cube;
        Mesh absolute, relative;
        ASSERT_TRUE(import(absolute, text));
        const std::string written = relativeIndices(text);
        ASSERT_NE(written.find("f -"), std::string::npos);
        ASSERT_TRUE(import(relative, written));
        EXPECT_MESH_VALID(relative);
        EXPECT_EQ(relative.faces.size(), 6u);
        EXPECT_EQ(sharpEdges(relative), sharpEdges(absolute));
    }

    Mesh interleaved;
    ASSERT_TRUE(import(interleaved, "v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\nf -3//-1 -2//-1 -1//-1\n"
                                    "v 1 1 0\nvn 0 0 1\nf -2//-1 -3//-1 -1//-1\nf -1 -2 -5\nf -1//-3 -2//1 -3//1\n"));
    EXPECT_MESH_VALID(interleaved);
    ASSERT_EQ(interleaved.faces.size(), 2u);
    EXPECT_EQ(interleaved.verts.size(), 4u);
    EXPECT_EQ(sharpEdges(interleaved), 1) << "the two faces use different normals at the shared edge";
    EXPECT_EQ(logs, (QStringList{"Skipped 2 faces of the OBJ file: their indices fall outside its 4 vertices or its "
                                 "normals."}));
}

// A corner repeated anywhere in a face, short or long, is dropped, whether
// the face's indices are resolved as it is read or later.
TEST_F(ObjTest, RepeatedCornersGoFromLongFaces)
{
    std::string text;
    const int n = 40;
    for (int k = 0; k < n; ++k)
        text += "v " + std::to_string(std::cos(k * 6.2831853 / n)) + " " + std::to_string(std::sin(k * 6.2831853 / n)) +
                " 0\n";
    text += "f";
    for (int k = 1; k <= n; ++k)
        text += " " + std::to_string(k) + (k % 7 == 0 ? " " + std::to_string(k - 5) : "");
    text += " 1 2\n";
    for (const std::string& form : {text, relativeIndices(text)}) {
        Mesh m;
        ASSERT_TRUE(import(m, form));
        ASSERT_EQ(m.faces.size(), 1u);
        EXPECT_EQ(m.faceVertices(m.faces[0]).size(), std::size_t(n));
    }
    EXPECT_TRUE(logs.isEmpty()) << logs.join("|").toStdString();
}

// A file reads as the same text in memory: lines across the ends of the
// parts parsed side by side, and a line longer than a part.
TEST_F(ObjTest, FileReadsAsTheSameTextInMemory)
{
    std::string text = "# " + std::string(3 << 20, 'x') + "\r\n";
    addGridText(text, 120);
    const std::string path = dir.filePath("large.obj").toStdString();
    {
        std::ofstream out(path, std::ios::binary);
        out << text;
    }
    Mesh fromFile, fromMemory;
    ASSERT_TRUE(tam::importObj(fromFile, path, false));
    ASSERT_TRUE(import(fromMemory, text));
    EXPECT_MESH_VALID(fromFile);
    EXPECT_EQ(fromFile.faces.size(), 120u * 120u);
    ASSERT_EQ(fromFile.verts.size(), fromMemory.verts.size());
    ASSERT_EQ(fromFile.edges.size(), fromMemory.edges.size());
    for (std::size_t v = 0; v < fromFile.verts.size(); ++v)
        EXPECT_EQ(fromFile.verts[v].position, fromMemory.verts[v].position);
    for (std::size_t h = 0; h < fromFile.edges.size(); ++h) {
        EXPECT_EQ(fromFile.edges[h].v1, fromMemory.edges[h].v1);
        EXPECT_EQ(fromFile.edges[h].flags, fromMemory.edges[h].flags);
    }
    EXPECT_EQ(sharpEdges(fromFile), 2 * 120) << "the two seams of normal indices";
}

// A large text is parsed in parts side by side: relative indices, and faces
// that come before their vertices, reach across the parts' ends and must
// give the mesh of the plain text record for record.
TEST_F(ObjTest, LargeTextsResolveIndicesAcrossTheirParts)
{
    std::string grid = "vn 0 0 1\nvn 0 1 0\nvn 1 0 0\nvn 0 0 -1\n";
    addGridText(grid, 300);
    ASSERT_GT(grid.size(), std::size_t(4) << 20);
    const std::size_t facesAt = grid.find("f ");
    const std::string facesFirst = grid.substr(0, grid.find("v ")) + grid.substr(facesAt) +
                                   grid.substr(grid.find("v "), facesAt - grid.find("v "));
    Mesh plain;
    ASSERT_TRUE(import(plain, grid));
    EXPECT_EQ(plain.faces.size(), 300u * 300u);
    EXPECT_EQ(sharpEdges(plain), 2 * 300);
    EXPECT_EQ(plain.Offset, vec3(150, 150, 0.125f)) << "the box over every part of the vertices";
    EXPECT_EQ(plain.Scale, 300.0f);
    // Relative indices in the later faces only: parts whose indices are
    // resolved as they are read sit beside parts that wait for the counts.
    const std::size_t half = grid.find("\nf ", facesAt + (grid.size() - facesAt) / 2) + 1;
    const std::string relative = relativeIndices(grid);
    std::size_t cut = 0;
    for (long long lines = std::count(grid.begin(), grid.begin() + std::ptrdiff_t(half), '\n'); lines > 0; --lines)
        cut = relative.find('\n', cut) + 1;
    const std::string relativeLater = grid.substr(0, half) + relative.substr(cut);
    ASSERT_EQ(relativeLater.find("f -"), relativeLater.find("f -", half));
    for (const std::string& text : {relative, facesFirst, relativeLater}) {
        Mesh m;
        ASSERT_TRUE(import(m, text));
        ASSERT_EQ(m.verts.size(), plain.verts.size());
        ASSERT_EQ(m.edges.size(), plain.edges.size());
        ASSERT_EQ(m.faces.size(), plain.faces.size());
        for (std::size_t v = 0; v < m.verts.size(); ++v)
            ASSERT_TRUE(m.verts[v].position == plain.verts[v].position && m.verts[v].e == plain.verts[v].e &&
                        m.verts[v].flags == plain.verts[v].flags)
                << v;
        for (std::size_t h = 0; h < m.edges.size(); ++h) {
            const Mesh::Edge &a = m.edges[h], &b = plain.edges[h];
            ASSERT_TRUE(a.v0 == b.v0 && a.v1 == b.v1 && a.prev == b.prev && a.next == b.next && a.twin == b.twin &&
                        a.face == b.face && a.flags == b.flags)
                << h;
        }
        for (std::size_t f = 0; f < m.faces.size(); ++f)
            ASSERT_TRUE(m.faces[f].edge == plain.faces[f].edge && m.faces[f].patch == plain.faces[f].patch &&
                        m.faces[f].component == plain.faces[f].component)
                << f;
    }

    // Without normal indices in the faces of the lower half, only the seam
    // between two faces that both give them is sharp: the upper half of the
    // vertical one. The parts without any take no room for them.
    std::string lowerPlain;
    std::istringstream lines(grid);
    std::string line;
    for (int faces = 0; std::getline(lines, line);) {
        if (line.rfind("f ", 0) == 0 && faces++ < 300 * 150) {
            std::istringstream corners(line.substr(2));
            std::string corner;
            line = "f";
            while (corners >> corner)
                line += " " + corner.substr(0, corner.find('/'));
        }
        lowerPlain += line + "\n";
    }
    Mesh upperNormals;
    ASSERT_TRUE(import(upperNormals, lowerPlain));
    EXPECT_EQ(upperNormals.faces.size(), plain.faces.size());
    EXPECT_EQ(sharpEdges(upperNormals), 150);
    EXPECT_TRUE(logs.isEmpty()) << logs.join(' ').toStdString();
}

TEST_F(ObjTest, MissingFileFailsWithAnEmptyMesh)
{
    Mesh m;
    addCube(m);
    m.rebuild(tam::BoundsMode::BoxOnly);
    EXPECT_FALSE(tam::importObj(m, dir.filePath("none.obj").toStdString(), false));
    EXPECT_TRUE(m.verts.empty() && m.edges.empty() && m.faces.empty());
    EXPECT_EQ(m.TriangleTotal, 0);
}

TEST_F(ObjTest, ExportOfSharpAndSmoothCubes)
{
    Mesh sharp;
    addCube(sharp);
    sharp.rebuild(tam::BoundsMode::BoxOnly);
    sharp.markSharpEdges(0);
    const std::string text = exported(sharp);
    EXPECT_EQ(text.substr(0, 32), "# Tamvoral OBJ export\n\no Object1");
    EXPECT_EQ(linesStarting(text, "o ").at(0), "o Object1");
    EXPECT_EQ(linesStarting(text, "# 8 verts, 6 faces").size(), 1u);
    EXPECT_EQ(linesStarting(text, "v ").size(), 8u);
    const std::vector<std::string> normals = linesStarting(text, "vn ");
    ASSERT_EQ(normals.size(), 24u);
    for (const std::string& line : normals) {
        std::istringstream in(line.substr(3));
        float x, y, z;
        in >> x >> y >> z;
        EXPECT_NEAR(std::abs(x) + std::abs(y) + std::abs(z), 1.0f, 1e-3f) << line << ": a face normal of the cube";
    }
    const std::vector<std::string> faces = linesStarting(text, "f ");
    ASSERT_EQ(faces.size(), 6u);
    for (const std::string& f : faces) {
        std::istringstream in(f.substr(2));
        std::string corner;
        int corners = 0;
        while (in >> corner) {
            ++corners;
            EXPECT_NE(corner.find("//"), std::string::npos) << f;
        }
        EXPECT_EQ(corners, 4) << f;
    }

    Mesh smooth;
    addCube(smooth);
    smooth.rebuild(tam::BoundsMode::BoxOnly);
    const std::string plain = exported(smooth);
    EXPECT_TRUE(linesStarting(plain, "vn ").empty());
    for (const std::string& f : linesStarting(plain, "f ")) {
        EXPECT_EQ(f.find('/'), std::string::npos) << f;
        EXPECT_EQ(std::count(f.begin(), f.end(), ' '), 4) << f;
    }
}

// Where two solids touch at a vertex, the corners of each fan are written
// with the normal of their own group: every corner of a sharp mesh gets its
// face's normal, and no corner a number of another group.
TEST_F(ObjTest, ExportNumbersTheNormalsOfEveryFanAtAVertexWhereSolidsTouch)
{
    Mesh m;
    addTetrahedraTouchingAtAVertex(m);
    m.rebuild(tam::BoundsMode::BoxOnly);
    m.markSharpEdges(0);
    const std::string text = exported(m);

    std::vector<vec3> normals;
    for (const std::string& line : linesStarting(text, "vn ")) {
        std::istringstream in(line.substr(3));
        vec3 n;
        in >> n.x >> n.y >> n.z;
        normals.push_back(n);
    }
    EXPECT_EQ(normals.size(), 24u) << "one per corner: every face is its own group";
    std::vector<vec3> positions;
    for (const std::string& line : linesStarting(text, "v ")) {
        std::istringstream in(line.substr(2));
        vec3 p;
        in >> p.x >> p.y >> p.z;
        positions.push_back(p);
    }
    const std::vector<std::string> faces = linesStarting(text, "f ");
    ASSERT_EQ(faces.size(), 8u);
    std::vector<int> used(normals.size(), 0);
    for (const std::string& f : faces) {
        std::istringstream in(f.substr(2));
        std::string corner;
        std::vector<vec3> points;
        std::vector<int> numbers;
        while (in >> corner) {
            const std::size_t slash = corner.find("//");
            ASSERT_NE(slash, std::string::npos) << f;
            points.push_back(positions.at(std::size_t(std::stoi(corner.substr(0, slash)) - 1)));
            numbers.push_back(std::stoi(corner.substr(slash + 2)) - 1);
        }
        ASSERT_EQ(points.size(), 3u) << f;
        const vec3 faceNormal = tam::polygonNormal(points.data(), 3);
        for (int n : numbers) {
            ASSERT_GE(n, 0) << f;
            ASSERT_LT(n, int(normals.size())) << f;
            ++used[std::size_t(n)];
            expectNear(normals[std::size_t(n)], faceNormal, 2e-3f);
        }
    }
    for (int u : used)
        EXPECT_EQ(u, 1) << "each normal belongs to one corner";
}

TEST_F(ObjTest, AllSharpCubeRoundTrip)
{
    Mesh cube;
    addCube(cube);
    cube.rebuild(tam::BoundsMode::BoxOnly);
    cube.markSharpEdges(0);
    const std::string path = dir.filePath("cube.obj").toStdString();
    ASSERT_TRUE(tam::exportObj(cube, path));
    Mesh back;
    ASSERT_TRUE(tam::importObj(back, path, false));
    EXPECT_MESH_VALID(back);
    EXPECT_EQ(back.verts.size(), 8u);
    EXPECT_EQ(back.faces.size(), 6u);
    EXPECT_EQ(sharpEdges(back), 12);
    for (std::size_t v = 0; v < 8; ++v)
        EXPECT_EQ(back.verts[v].position, cube.verts[v].position);
}

// Several meshes share one stream: numbering continues, names count up; a
// mirroring transform reverses each face unless the normals are flipped.
TEST_F(ObjTest, ObjectsShareAStreamAndMirroringReversesFaces)
{
    Mesh tri;
    tri.addVertex(vec3(0, 0, 0));
    tri.addVertex(vec3(1, 0, 0));
    tri.addVertex(vec3(0, 1, 0));
    tri.addFace({0, 1, 2});
    tri.rebuild(tam::BoundsMode::BoxOnly);
    Mesh cube;
    addCube(cube);
    cube.rebuild(tam::BoundsMode::BoxOnly);
    cube.markSharpEdges(0);

    tam::mat34 mirror;
    mirror[0] = -1.0;
    std::ostringstream out;
    int objects = 0, vertices = 0, normals = 0;
    EXPECT_TRUE(tam::writeObjObject(cube, out, objects, vertices, normals, tam::mat34::identity(), false));
    EXPECT_TRUE(tam::writeObjObject(tri, out, objects, vertices, normals, tam::mat34::identity(), false));
    EXPECT_TRUE(tam::writeObjObject(tri, out, objects, vertices, normals, mirror, false));
    EXPECT_TRUE(tam::writeObjObject(tri, out, objects, vertices, normals, mirror, true));
    EXPECT_EQ(objects, 4);
    EXPECT_EQ(vertices, 8 + 3 * 3);
    EXPECT_EQ(normals, 24);
    const std::string text = out.str();
    EXPECT_EQ(linesStarting(text, "o "),
              (std::vector<std::string>{"o Object1", "o Object2", "o Object3", "o Object4"}));
    const std::vector<std::string> faces = linesStarting(text, "f ");
    ASSERT_EQ(faces.size(), 9u);
    EXPECT_EQ(faces[6], "f 9 10 11") << "the triangle's vertex 0 is written as 8 + 1";
    EXPECT_EQ(faces[7], "f 14 13 12") << "mirrored: reversed";
    EXPECT_EQ(faces[8], "f 15 16 17") << "mirrored and flipped: as is";
    EXPECT_EQ(linesStarting(text, "v -1 0 0").size(), 2u);
}

TEST_F(ObjTest, ExportFailureIsReported)
{
    Mesh cube;
    addCube(cube);
    cube.rebuild(tam::BoundsMode::BoxOnly);
    EXPECT_FALSE(tam::exportObj(cube, dir.filePath("missing/folder/out.obj").toStdString()));
    EXPECT_FALSE(tam::exportObj(cube, dir.path().toStdString()));

    std::ostringstream failed;
    failed.setstate(std::ios::badbit);
    int objects = 0, vertices = 0, normals = 0;
    EXPECT_FALSE(tam::writeObjObject(cube, failed, objects, vertices, normals, tam::mat34::identity(), false));
}

} // namespace
