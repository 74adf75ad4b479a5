// OBJ import of arbitrary text: the result must be a consistent mesh, and
// so must the import of its export. The first byte chooses the attribute
// kind and whether normal indices are ignored; the rest is the file.
#include "FuzzCheck.h"
#include "Scene/Elements/Mesh/Mesh.h"
#include "Scene/Elements/Mesh/MeshObj.h"
#include "math/Transform.h"

#include <cstdint>
#include <sstream>
#include <string>

using tam::fuzz::expectValid;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const auto kind = tam::AttributeLayout(data[0] % 3);
    const bool ignoreNormals = (data[0] & 0x80) != 0;
    const char* text = reinterpret_cast<const char*>(data + 1);

    tam::Mesh mesh(kind);
    tam::importObjText(mesh, text, size - 1, ignoreNormals);
    expectValid(mesh, "the import");

    std::ostringstream out;
    int objects = 0, vertices = 0, normals = 0;
    tam::writeObjObject(mesh, out, objects, vertices, normals, tam::mat34::identity(), false);
    const std::string exported = out.str();
    tam::Mesh again(kind);
    tam::importObjText(again, exported.data(), exported.size(), false);
    expectValid(again, "the import of the export");
    return 0;
}
