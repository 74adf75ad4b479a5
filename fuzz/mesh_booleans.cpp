// Random pairs of small meshes through every boolean operation. The input
// is read as
//   op, then for each operand: shape byte (a built-in solid, or a raw mesh
//   of a few vertices and faces, closed or not), then its placement bytes;
// a missing byte reads 0. Every operation must either fail and leave both
// operands exactly as they were, or give a mesh that passes the checker and
// is closed whenever both operands were. When both operands are built-in
// solids, union, intersection and subtraction must also agree with their
// volumes: union at least the larger, intersection at most the smaller,
// union plus intersection both together, subtraction the target less the
// intersection.
#include "Booleans/MeshBoolean.h"
#include "FuzzCheck.h"
#include "MeshRecords.h"
#include "RawMesh.h"
#include "Scene/Elements/Mesh/Primitives.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using tam::Mesh;
using tam::test::sameRecords;

constexpr tam::fuzz::RawMeshLimits kRawLimits{10, 12, 2};

class Bytes {
public:
    Bytes(const uint8_t* data, std::size_t size) : data(data), size(size) { }
    uint8_t next() { return at < size ? data[at++] : 0; }
    // -2 .. 1.984 in steps of 1/64.
    double coordinate() { return double(int8_t(next())) / 64.0; }

private:
    const uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
};

std::unique_ptr<Mesh> operand(Bytes& in, bool& solid)
{
    const uint8_t which = in.next();
    // The built-in solids bound a volume; a quad and raw meshes need not.
    solid = which % 8 != 5 && which % 8 != 7;
    switch (which % 8) {
    case 0:
        return std::unique_ptr<Mesh>(tam::createCube());
    case 1:
        return std::unique_ptr<Mesh>(tam::createTetrahedron());
    case 2:
        return std::unique_ptr<Mesh>(tam::createOctahedron());
    case 3:
        return std::unique_ptr<Mesh>(tam::createIcosahedron());
    case 4:
        return std::unique_ptr<Mesh>(tam::createDodecahedron());
    case 5:
        return std::unique_ptr<Mesh>(tam::createQuad());
    case 6:
        return std::unique_ptr<Mesh>(tam::createCylinder(3 + (which >> 3) % 6, true, (which & 0x80) != 0));
    default:
        return tam::fuzz::rawMesh(in, kRawLimits);
    }
}

// A scale on the grid of the coordinates, then a translation; zero bytes
// give the identity, so coincident operands are reachable.
tam::mat34 placement(Bytes& in)
{
    tam::mat34 m;
    const uint8_t form = in.next();
    if (form & 1) {
        for (int i = 0; i < 9; ++i)
            m[i] += in.coordinate() * 0.25;
    }
    if (form & 2)
        m.setOrigin(tam::dvec3(in.coordinate(), in.coordinate(), in.coordinate()));
    return m;
}

void fail(const char* what)
{
    std::fprintf(stderr, "mesh boolean: %s\n", what);
    std::abort();
}

// The volume of one op's result, or NaN when the op fails.
double resultVolume(const Mesh& a, const Mesh& b, const tam::mat34& ma, const tam::mat34& mb, tam::BooleanOp op)
{
    Mesh target(a);
    return tam::meshBoolean(target, b, ma, mb, op) ? tam::meshVolume(target) : NAN;
}

// Largest coordinate of a placed mesh.
double reach(const Mesh& mesh, const tam::mat34& m)
{
    double r = 0;
    for (const Mesh::Vertex& v : mesh.verts) {
        const tam::dvec3 p = m.transformPoint(tam::dvec3(v.position));
        r = std::max({r, std::abs(p.x), std::abs(p.y), std::abs(p.z)});
    }
    return r;
}

void checkVolumes(const Mesh& a, const Mesh& b, const tam::mat34& ma, const tam::mat34& mb)
{
    const double vu = resultVolume(a, b, ma, mb, tam::BooleanOp::Union);
    const double vi = resultVolume(a, b, ma, mb, tam::BooleanOp::Intersection);
    const double vs = resultVolume(a, b, ma, mb, tam::BooleanOp::Subtraction);
    if (std::isnan(vu) || std::isnan(vi) || std::isnan(vs))
        return;
    // In a's local frame; a tool placed mirrored bounds its solid all the same.
    const double va = tam::meshVolume(a);
    const double vb = tam::meshVolume(b) * std::abs(tam::determinant3x3(mb) / tam::determinant3x3(ma));
    // The result's float coordinates round each corner by half a unit in
    // the last place, over surfaces of the size of the operands.
    const double size =
        std::max(reach(a, tam::mat34()), reach(b, tam::composeTransforms(mb, tam::inverseTransform(ma))));
    const double tolerance = 1e-5 * (std::abs(va) + std::abs(vb)) + 1e-6 * size * size * size;
    if (vu < std::max(va, vb) - tolerance)
        fail("union smaller than an operand");
    if (vi > std::min(va, vb) + tolerance || vi < -tolerance)
        fail("intersection larger than an operand or negative");
    if (std::abs(vu + vi - va - vb) > tolerance)
        fail("union plus intersection differs from the operands");
    if (std::abs(vs - (va - vi)) > tolerance)
        fail("subtraction differs from the target less the intersection");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    Bytes in(data, size);
    tam::BooleanOp op;
    if (!tam::booleanOpFromInt(in.next() % 7, op))
        fail("op out of range");
    bool solidA = false, solidB = false;
    const std::unique_ptr<Mesh> a = operand(in, solidA);
    const tam::mat34 ma = placement(in);
    const std::unique_ptr<Mesh> b = operand(in, solidB);
    const tam::mat34 mb = placement(in);
    const bool closed = tam::isClosedMesh(*a) && tam::isClosedMesh(*b);

    Mesh target(*a);
    const Mesh tool(*b);
    if (tam::meshBoolean(target, *b, ma, mb, op)) {
        tam::fuzz::expectValid(target, "a boolean operation");
        if (closed && !tam::isClosedMesh(target))
            fail("closed operands gave an open result");
    } else if (!sameRecords(target, *a)) {
        fail("a failed operation changed the target");
    }
    if (!sameRecords(*b, tool))
        fail("the operation changed the tool");
    if (solidA && solidB && int(op) <= int(tam::BooleanOp::Subtraction))
        checkVolumes(*a, *b, ma, mb);
    return 0;
}
