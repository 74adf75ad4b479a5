// The bytes of an OBJ export stay those the exporter has always written:
// numbers as six significant digits in %g style, every line in record
// order, whatever the mesh size and however the work is split. The
// expected texts and hashes below were taken from the stream-formatting
// exporter before it was rewritten.
#include "MeshBuilders.h"

#include "Scene/Elements/Mesh/MeshObj.h"
#include "math/Transform.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using tam::Mesh;
using tam::vec3;

float fromBits(uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// Numbers that printing gets wrong most easily: both zeros, the smallest
// subnormal and normal floats, the largest float, exact ties at the sixth
// digit (rounded to even), carries into a new digit, and the boundaries
// where %g switches between fixed and exponent notation.
const float kAwkward[] = {
    -0.0f,           0.0f,           fromBits(1u), fromBits(0x80000001u),
    1.17549435e-38f, 3.40282347e38f, -3.4e38f,     1234565.0f,
    100000.5f,       999999.5f,      9999995.0f,   0.0001f,
    0.00001f,        -0.000099999f,  123456.0f,    1234567.0f,
    1e-7f,           -1e7f,          0.1f,         1.0f / 3.0f,
    -2.5f,           65504.0f,       1e30f,        -7.0e-45f,
};

// A float of random bits, within a range of exponents so that face normals
// of a bumpy grid stay finite; a subnormal or a zero now and then.
float awkwardHeight(std::mt19937& bits, int i)
{
    const uint32_t r = bits();
    if (i % 11 == 0)
        return kAwkward[std::size_t(r) % (sizeof kAwkward / sizeof *kAwkward)] * 1e-30f;
    const uint32_t exponent = 127u - 30u + (r >> 8) % 60u; // 2^-30 to 2^30
    return fromBits((r & 0x80000000u) | (exponent << 23) | (bits() & 0x7FFFFFu));
}

// A bumpy n x n grid of awkward heights with its sharp edges marked, so that
// normal lines are written, and a sharp cube beside it.
Mesh bumpyGrid(int n)
{
    Mesh m;
    tam::test::addGrid(m, n);
    std::mt19937 bits(20240517u);
    for (std::size_t v = 0; v < m.verts.size(); ++v) {
        vec3& p = m.verts[v].position;
        p = vec3(p.x * 0.37f - 11.0f, p.y * 1.3e-3f, awkwardHeight(bits, int(v)) * 1e-6f);
    }
    tam::test::addCube(m);
    m.rebuild(tam::BoundsMode::BoxOnly);
    m.markSharpEdges(20.0f);
    return m;
}

// Every awkward number at least once as a coordinate, in a fan of
// triangles without sharp edges (so no normal line).
Mesh awkwardFan()
{
    Mesh m;
    const std::size_t count = sizeof kAwkward / sizeof *kAwkward;
    m.addVertex(vec3(0, 0, 0));
    for (std::size_t i = 0; i < count; i += 3)
        m.addVertex(vec3(kAwkward[i], kAwkward[(i + 1) % count], kAwkward[(i + 2) % count]));
    for (std::size_t i = 0; i < count; i += 3)
        m.addVertex(vec3(kAwkward[(i + 2) % count], kAwkward[i], kAwkward[(i + 1) % count]));
    const int rim = int(m.verts.size()) - 1;
    for (int i = 1; i < rim; ++i)
        m.addFace({0, i, i + 1});
    m.rebuild(tam::BoundsMode::BoxOnly);
    return m;
}

uint64_t fnv1a(const std::string& bytes)
{
    uint64_t h = 14695981039346656037ull;
    for (unsigned char c : bytes)
        h = (h ^ c) * 1099511628211ull;
    return h;
}

std::string hex(uint64_t h)
{
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", (unsigned long long)h);
    return text;
}

// A file read back as text, so that the platform's line ending reads as "\n".
std::string readText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class ObjExportBytesTest : public tam::test::MeshFixture {
protected:
    std::string exported(const Mesh& m)
    {
        const std::string path = dir.filePath("out.obj").toStdString();
        EXPECT_TRUE(tam::exportObj(m, path));
        return readText(path);
    }

    QTemporaryDir dir;
};

TEST_F(ObjExportBytesTest, AwkwardNumbersAreWrittenAsBefore)
{
    // A negative zero at a point is lost to the transform's origin (-0 + 0
    // is 0); normals keep theirs, see the shared stream below.
    const Mesh m = awkwardFan();
    EXPECT_EQ(exported(m), "# Tamvoral OBJ export\n"
                           "\n"
                           "o Object1\n"
                           "# 17 verts, 15 faces\n"
                           "\n"
                           "v 0 0 0\n"
                           "v 0 0 1.4013e-45\n"
                           "v -1.4013e-45 1.17549e-38 3.40282e+38\n"
                           "v -3.4e+38 1.23456e+06 100000\n"
                           "v 1e+06 1e+07 0.0001\n"
                           "v 1e-05 -9.9999e-05 123456\n"
                           "v 1.23457e+06 1e-07 -1e+07\n"
                           "v 0.1 0.333333 -2.5\n"
                           "v 65504 1e+30 -7.00649e-45\n"
                           "v 1.4013e-45 0 0\n"
                           "v 3.40282e+38 -1.4013e-45 1.17549e-38\n"
                           "v 100000 -3.4e+38 1.23456e+06\n"
                           "v 0.0001 1e+06 1e+07\n"
                           "v 123456 1e-05 -9.9999e-05\n"
                           "v -1e+07 1.23457e+06 1e-07\n"
                           "v -2.5 0.1 0.333333\n"
                           "v -7.00649e-45 65504 1e+30\n"
                           "f 1 2 3\n"
                           "f 1 3 4\n"
                           "f 1 4 5\n"
                           "f 1 5 6\n"
                           "f 1 6 7\n"
                           "f 1 7 8\n"
                           "f 1 8 9\n"
                           "f 1 9 10\n"
                           "f 1 10 11\n"
                           "f 1 11 12\n"
                           "f 1 12 13\n"
                           "f 1 13 14\n"
                           "f 1 14 15\n"
                           "f 1 15 16\n"
                           "f 1 16 17\n");
}

// Several objects in one stream: transformed, mirrored, flipped, with and
// without normals, large enough to be split into many pieces of work.
std::string sharedStream(const Mesh& grid, const Mesh& fan)
{
    tam::mat34 turned;
    const double t[12] = {0.6, 0.8, 0.0, -0.8 * 3.5, 0.6 * 3.5, 0.0, 0.0, 0.0, -1.25, 1e3, -0.5, 7.0};
    std::copy(t, t + 12, turned.m);
    tam::mat34 scaled;
    scaled[0] = 1e-3;
    scaled[4] = 2e5;
    scaled[8] = -3.0;
    std::ostringstream out;
    int objects = 0, vertices = 0, normals = 0;
    EXPECT_TRUE(tam::writeObjObject(grid, out, objects, vertices, normals, tam::mat34::identity(), false));
    EXPECT_TRUE(tam::writeObjObject(fan, out, objects, vertices, normals, turned, false));
    EXPECT_TRUE(tam::writeObjObject(grid, out, objects, vertices, normals, turned, true));
    EXPECT_TRUE(tam::writeObjObject(grid, out, objects, vertices, normals, scaled, false));
    EXPECT_TRUE(tam::writeObjObject(fan, out, objects, vertices, normals, scaled, true));
    EXPECT_EQ(objects, 5);
    const std::string text = out.str();
    EXPECT_NE(text.find("\nvn -0 "), std::string::npos) << "a flipped normal keeps its negative zero";
    return text;
}

// Large meshes by their hash and size, from a file and from a shared stream.
TEST_F(ObjExportBytesTest, LargeMeshesAreWrittenAsBefore)
{
    const Mesh grid = bumpyGrid(200);
    const Mesh fan = awkwardFan();
    struct Case {
        const char* name;
        std::function<std::string()> write;
        std::size_t size;
        const char* hash;
    };
    const Case cases[] = {
        {"file", [&] { return exported(grid); }, 6357049, "ac907e6324e835bb"},
        {"stream", [&] { return sharedStream(grid, fan); }, 19271675, "892bbdb346cbb0cc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = c.write();
        EXPECT_EQ(bytes.size(), c.size);
        EXPECT_EQ(hex(fnv1a(bytes)), c.hash);
    }
}

// A mesh whose normals are current has them written as stored; they must
// be the numbers the export works out from the positions, also where the
// mesh's own walk groups the corners of a vertex otherwise than the export
// (a closed fan opening between two sharp edges, solids touching at a
// vertex) and once the positions moved after the refresh.
TEST_F(ObjExportBytesTest, NormalsKeptByTheMeshAreWrittenAsWorkedOut)
{
    const auto sharpCube = [] {
        Mesh m;
        tam::test::addCube(m, std::vector<bool>(4, true));
        m.rebuild(tam::BoundsMode::BoxOnly);
        return m;
    };
    const auto touching = [] {
        Mesh m;
        tam::test::addTetrahedraTouchingAtAVertex(m);
        m.rebuild(tam::BoundsMode::BoxOnly);
        m.markSharpEdges(0.0f);
        return m;
    };
    struct Case {
        const char* name;
        std::function<Mesh()> make;
        std::function<void(Mesh&)> afterRefresh;
    };
    const Case cases[] = {
        {"sharp cube", sharpCube, [](Mesh&) {}},
        {"bumpy grid", [] { return bumpyGrid(40); }, [](Mesh&) {}},
        {"solids touching", touching, [](Mesh&) {}},
        {"moved after the refresh", sharpCube,
         [](Mesh& m) {
             m.verts[7].position = vec3(1.5f, 2.0f, 1.25f);
             m.markForUpload(m.positionBuffer());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh refreshed = c.make();
        refreshed.updateNormals();
        c.afterRefresh(refreshed);
        const Mesh workedOut(refreshed); // a copy does not keep the normals' currency
        const std::string bytes = exported(refreshed);
        EXPECT_NE(bytes.find("\nvn "), std::string::npos);
        EXPECT_EQ(bytes, exported(workedOut));
    }
}

} // namespace
