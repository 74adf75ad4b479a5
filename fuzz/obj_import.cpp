// OBJ import of arbitrary text: the result must be a consistent mesh, and
// so must the import of its export. A face with a relative index makes the
// import resolve every face of its part only once all parts are read; with
// one such face added (it has one corner, so it is skipped) the records
// must come out the same, and a reason for no face is given exactly when
// there is none. The first byte chooses the attribute kind and
// whether normal indices are ignored; the rest is the file.
#include "FuzzCheck.h"
#include "Scene/Elements/Mesh/Mesh.h"
#include "Scene/Elements/Mesh/MeshObj.h"
#include "math/Transform.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

using tam::fuzz::expectValid;

namespace {

bool sameRecords(const tam::Mesh& a, const tam::Mesh& b)
{
    if (a.verts.size() != b.verts.size() || a.edges.size() != b.edges.size() || a.faces.size() != b.faces.size())
        return false;
    for (std::size_t v = 0; v < a.verts.size(); ++v)
        if (std::memcmp(&a.verts[v].position, &b.verts[v].position, sizeof(tam::vec3)) != 0 ||
            a.verts[v].e != b.verts[v].e || a.verts[v].flags != b.verts[v].flags)
            return false;
    for (std::size_t h = 0; h < a.edges.size(); ++h) {
        const tam::Mesh::Edge &x = a.edges[h], &y = b.edges[h];
        if (x.v0 != y.v0 || x.v1 != y.v1 || x.prev != y.prev || x.next != y.next || x.twin != y.twin ||
            x.face != y.face || x.flags != y.flags)
            return false;
    }
    for (std::size_t f = 0; f < a.faces.size(); ++f)
        if (a.faces[f].edge != b.faces[f].edge || a.faces[f].patch != b.faces[f].patch ||
            a.faces[f].component != b.faces[f].component || a.faces[f].flags != b.faces[f].flags)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const auto kind = tam::AttributeLayout(data[0] % 3);
    const bool ignoreNormals = (data[0] & 0x80) != 0;
    const char* text = reinterpret_cast<const char*>(data + 1);

    tam::Mesh mesh(kind);
    std::string noFace;
    tam::importObjText(mesh, text, size - 1, ignoreNormals, &noFace);
    expectValid(mesh, "the import");
    // A file is refused for want of a face exactly when it gave none.
    if (noFace.empty() == mesh.isEmpty()) {
        std::fprintf(stderr, "The import gave %s and the reason \"%s\".\n", mesh.isEmpty() ? "no face" : "faces",
                     noFace.c_str());
        std::abort();
    }

    const std::string waiting = std::string(text, size - 1) + "\nf -1\n";
    tam::Mesh resolvedLater(kind);
    tam::importObjText(resolvedLater, waiting.data(), waiting.size(), ignoreNormals);
    if (!sameRecords(mesh, resolvedLater)) {
        std::fprintf(stderr, "Faces resolved after reading gave other records than faces resolved while reading.\n");
        std::abort();
    }

    std::ostringstream out;
    int objects = 0, vertices = 0, normals = 0;
    tam::writeObjObject(mesh, out, objects, vertices, normals, tam::mat34::identity(), false);
    const std::string exported = out.str();
    tam::Mesh again(kind);
    tam::importObjText(again, exported.data(), exported.size(), false);
    expectValid(again, "the import of the export");
    return 0;
}
