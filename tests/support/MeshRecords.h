#pragma once
// Record-by-record equality of two meshes, for "left exactly as it was":
// the tests and the fuzz harnesses of the mesh operations share it.
#include "Scene/Elements/Mesh/Mesh.h"

#include <cstring>

namespace tam::test {

inline bool sameRecords(const Mesh& a, const Mesh& b)
{
    if (a.verts.size() != b.verts.size() || a.edges.size() != b.edges.size() || a.faces.size() != b.faces.size())
        return false;
    for (std::size_t i = 0; i < a.verts.size(); ++i)
        if (std::memcmp(&a.verts[i], &b.verts[i], sizeof(Mesh::Vertex)) != 0)
            return false;
    // Field by field: the records have padding bits.
    for (std::size_t i = 0; i < a.edges.size(); ++i) {
        const Mesh::Edge &e = a.edges[i], &f = b.edges[i];
        if (e.v0 != f.v0 || e.v1 != f.v1 || e.prev != f.prev || e.next != f.next || e.twin != f.twin ||
            e.face != f.face || e.flags != f.flags ||
            std::memcmp(a.edges.normal(i), b.edges.normal(i), sizeof(Mesh::CornerNormal)) != 0)
            return false;
    }
    for (std::size_t i = 0; i < a.faces.size(); ++i) {
        const Mesh::Face &e = a.faces[i], &f = b.faces[i];
        if (e.edge != f.edge || e.patch != f.patch || e.component != f.component || e.flags != f.flags ||
            std::memcmp(&a.faces.normals[i], &b.faces.normals[i], sizeof(Mesh::FaceShading)) != 0)
            return false;
    }
    return true;
}

} // namespace tam::test
