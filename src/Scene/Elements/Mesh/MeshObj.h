#pragma once
#include <cstddef>
#include <iosfwd>
#include <string>

namespace tam {

class Mesh;
struct mat34;

// Wavefront OBJ exchange of meshes: positions and polygon faces; sharp edges
// travel as normal indices (one normal per smooth group).

// Replaces the contents of mesh (its attribute kind stays) with the file's
// vertices and faces and rebuilds it: sharp edges where the two faces of an
// edge use different normal indices at its ends, unless ignoreNormals;
// Offset and Scale from the box. Faces whose vertex indices are negative or
// beyond the file's vertices, and faces of fewer than three distinct
// corners, are skipped with a warning. False, with an empty mesh, when the
// file cannot be read or the mesh would pass the record limit. When the mesh
// ends without a face, noFace (when given) says why in words for a message
// ("the file is empty", "it has 8 vertices and no faces", ...); otherwise it is
// left empty.
bool importObj(Mesh& mesh, const std::string& path, bool ignoreNormals, std::string* noFace = nullptr);
// The same from the file's bytes.
bool importObjText(Mesh& mesh, const char* text, std::size_t size, bool ignoreNormals, std::string* noFace = nullptr);

// Writes the "# Tamvoral OBJ export" header and the mesh as one object. The
// file is replaced only once it is completely written; false when it cannot
// be created or written.
bool exportObj(const Mesh& mesh, const std::string& path);

// Writes the mesh as object number objectCount + 1, its points mapped by m
// and its faces wound the other way when flipNormals differs from whether m
// mirrors; vertex and normal numbers continue after vertexOffset and
// normalOffset. The three counters are advanced, so several meshes can share
// one file. False when the stream has failed.
bool writeObjObject(const Mesh& mesh, std::ostream& out, int& objectCount, int& vertexOffset, int& normalOffset,
                    const mat34& m, bool flipNormals);

} // namespace tam
