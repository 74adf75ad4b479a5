#pragma once
#include "Scene/Elements/Mesh/Mesh.h"

#include <unordered_map>

namespace tam {

// Appends src's records to dst, src's vertices mapped by m (skipped for the
// exact identity), indices, components and patches offset past dst's. src
// may be dst itself, which doubles the mesh. The corner records of dst's
// kind are appended alongside (copied when src has the same kind). Nothing
// is rebuilt. Refused, with a warning, when the result would not fit the
// index fields; returns whether anything was appended.
bool appendMesh(Mesh& dst, const Mesh& src, const mat34& m);

// Glues src onto dst vertices that already exist: src vertex k stands for
// dst vertex base + vertexMap[k], and each open border half-edge of src is
// paired with the dst half-edge between the same two vertices. A src vertex
// the map does not name, or names outside dst, is appended as a vertex of
// its own (mapped by m); a border half-edge without a dst partner stays
// open, with a warning. Ends with a rebuild. An empty map is exactly
// appendMesh.
bool appendMeshWelded(Mesh& dst, const Mesh& src, const std::unordered_map<int, int>& vertexMap, int base,
                      const mat34& m);

// ringAverage with the positions read from positions[vertex index] (the
// stroke copy of a sculpt) instead of the mesh's records.
vec3 ringAverageOfCopy(const Mesh& mesh, int vertex, const vec3* positions);

} // namespace tam
