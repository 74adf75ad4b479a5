// Random sequences of mesh operations on small meshes. The input is read as
//   kind, shape, shape bytes..., then (operation, argument bytes...) up to
//   kMaxOperations times;
// a missing byte reads 0. The shape is a built-in solid or a raw mesh of a
// few vertices and faces; the operations are subdivision, sharp marks,
// merging, welding, killing faces, compaction, an OBJ round trip, copies and
// rebuilds. The mesh checker runs after every operation and aborts on the
// first inconsistency. Growing operations are skipped once the mesh passes
// kMaxHalfEdges, so that every input runs in milliseconds.
#include "FuzzCheck.h"
#include "RawMesh.h"
#include "Scene/Elements/Mesh/Mesh.h"
#include "Scene/Elements/Mesh/MeshCheck.h"
#include "Scene/Elements/Mesh/MeshMerge.h"
#include "Scene/Elements/Mesh/MeshObj.h"
#include "Scene/Elements/Mesh/Primitives.h"
#include "math/Transform.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

using tam::Mesh;
using tam::fuzz::expectValid;

constexpr int kMaxOperations = 12;
constexpr std::size_t kMaxHalfEdges = 400;
constexpr tam::fuzz::RawMeshLimits kRawLimits{12, 10, 4};

class Bytes {
public:
    Bytes(const uint8_t* data, std::size_t size) : data(data), size(size) { }
    bool empty() const { return at >= size; }
    uint8_t next() { return at < size ? data[at++] : 0; }
    // A small signed coordinate: -4 .. 3.9375 in steps of 1/32.
    float coordinate() { return float(int8_t(next())) / 32.0f; }

private:
    const uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
};

std::unique_ptr<Mesh> solid(uint8_t which)
{
    switch (which % 8) {
    case 0:
        return std::unique_ptr<Mesh>(tam::createCube());
    case 1:
        return std::unique_ptr<Mesh>(tam::createTetrahedron());
    case 2:
        return std::unique_ptr<Mesh>(tam::createOctahedron());
    case 3:
        return std::unique_ptr<Mesh>(tam::createQuad());
    case 4:
        return std::unique_ptr<Mesh>(tam::createPolygon(3 + (which >> 3) % 6, (which & 0x80) != 0));
    case 5:
        return std::unique_ptr<Mesh>(tam::createCylinder(3 + (which >> 3) % 5, (which & 0x40) != 0, which & 0x80));
    case 6:
        return std::unique_ptr<Mesh>(tam::createIcosahedron());
    default:
        return std::unique_ptr<Mesh>(tam::createXYZCubeMesh());
    }
}

// The first mesh: a built-in solid (given the wanted kind) or a raw one.
std::unique_ptr<Mesh> startMesh(Bytes& in, tam::AttributeLayout kind)
{
    const uint8_t shape = in.next();
    if (shape & 1)
        return tam::fuzz::rawMesh(in, kRawLimits, kind);
    std::unique_ptr<Mesh> mesh = solid(in.next());
    mesh->setAttributeKind(kind);
    return mesh;
}

// A translation, optionally mirrored in x (which reverses the windings).
tam::mat34 placement(Bytes& in)
{
    const uint8_t mode = in.next();
    tam::mat34 m = tam::mat34::translation(tam::dvec3(in.coordinate(), in.coordinate(), in.coordinate()));
    if (mode & 1)
        m.setAxis(0, tam::dvec3(-1, 0, 0));
    return mode & 2 ? tam::mat34::identity() : m;
}

void killFaces(Mesh& mesh, Bytes& in)
{
    if (mesh.faces.empty())
        return;
    const int count = 1 + in.next() % 3;
    for (int k = 0; k < count; ++k) {
        Mesh::Face& face = mesh.faces[in.next() % mesh.faces.size()];
        if (!face.alive())
            continue;
        for (int h : mesh.loopEdges(face.edge))
            mesh.edges[std::size_t(h)].set(Mesh::efAlive, false);
        face.set(Mesh::ffAlive, false);
    }
    mesh.NeedsCompaction = true;
    mesh.rebuild(tam::BoundsMode(in.next() % 3));
}

void weld(Mesh& mesh, Bytes& in)
{
    const std::unique_ptr<Mesh> src = in.next() & 1 ? std::make_unique<Mesh>(mesh) : solid(in.next());
    if (src->AttributeKind != mesh.AttributeKind)
        src->setAttributeKind(mesh.AttributeKind);
    std::unordered_map<int, int> map;
    const int entries = in.next() % 6;
    const int vertices = std::max<int>(1, int(mesh.verts.size()));
    for (int i = 0; i < entries; ++i) {
        const int from = in.next() % std::max<int>(1, int(src->verts.size()));
        map[from] = int(in.next() % (vertices + 2)) - 1; // may name no vertex, or one outside
    }
    const int base = in.next() % 3;
    tam::appendMeshWelded(mesh, *src, map, base, placement(in));
}

void objRoundTrip(std::unique_ptr<Mesh>& mesh, Bytes& in)
{
    const bool flip = in.next() & 1;
    std::ostringstream out;
    int objects = 0, vertices = 0, normals = 0;
    tam::writeObjObject(*mesh, out, objects, vertices, normals, tam::mat34::identity(), flip);
    const std::string text = out.str();
    auto again = std::make_unique<Mesh>(mesh->AttributeKind);
    tam::importObjText(*again, text.data(), text.size(), in.next() & 1);
    expectValid(*again, "the OBJ round trip");
    if (!again->isEmpty() || mesh->isEmpty())
        mesh = std::move(again);
}

bool small(const Mesh& mesh)
{
    return mesh.edges.size() <= kMaxHalfEdges;
}

// One operation; returns the name to report when the mesh turns out broken.
const char* apply(std::unique_ptr<Mesh>& mesh, Bytes& in)
{
    const uint8_t op = in.next();
    switch (op % 10) {
    case 0:
        if (small(*mesh))
            mesh->subdivide((op & 0x10) != 0);
        return "subdivision";
    case 1:
        mesh->markSharpEdges(float(in.next()) * 0.75f);
        return "marking sharp edges";
    case 2:
        mesh->clearSharpMarks();
        return "clearing the sharp marks";
    case 3:
        if (small(*mesh)) {
            const std::unique_ptr<Mesh> other = op & 0x10 ? std::make_unique<Mesh>(*mesh) : solid(in.next());
            if (other->AttributeKind != mesh->AttributeKind)
                other->setAttributeKind(mesh->AttributeKind);
            tam::appendMesh(*mesh, op & 0x20 ? *mesh : *other, placement(in));
            expectValid(*mesh, "merging (before the rebuild)");
            mesh->rebuild(tam::BoundsMode::BoxOnly);
        }
        return "merging";
    case 4:
        if (small(*mesh))
            weld(*mesh, in);
        return "welding";
    case 5:
        killFaces(*mesh, in);
        return "killing faces and rebuilding";
    case 6:
        mesh->compactMesh((op & 0x10) != 0);
        return "compaction";
    case 7:
        objRoundTrip(mesh, in);
        return "the OBJ round trip";
    case 8:
        mesh.reset(op & 0x10 ? mesh->clone() : new Mesh(*mesh));
        return "copying";
    default:
        mesh->rebuild(tam::BoundsMode(in.next() % 3));
        return "rebuilding";
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Bytes in(data, size);
    const auto kind = tam::AttributeLayout(in.next() % 3);
    std::unique_ptr<Mesh> mesh = startMesh(in, kind);
    expectValid(*mesh, "the start mesh");
    for (int k = 0; k < kMaxOperations && !in.empty(); ++k) {
        const char* what = apply(mesh, in); // may replace the mesh
        expectValid(*mesh, what);
    }
    return 0;
}
