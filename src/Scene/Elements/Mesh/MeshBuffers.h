#pragma once
// The plain triangle arrays a mesh is drawn from, written on the processor
// (no GL here: the upload is Mesh::compile's).
//
// Every array is non-indexed and in one vertex order: three consecutive
// vertices form a triangle, and entry i of each array describes the same
// triangle corner. Faces are walked in list order, each as the fan
// (c0, c1, c2), (c0, c2, c3), ... from the start of its first half-edge,
// except a face with a reflex corner: a fan would cover area outside it, so
// its k - 2 triangles follow its outline (the planar triangulator, in the
// face's best-fit plane, from the vertex records' positions).
// A corner's normal and corner material are those of the half-edge that
// ends at it, so c0 takes them from the face's last half-edge.
#include "math/Vector3.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tam {

class Mesh;

// Bytes a vertex takes in each array.
constexpr int kPositionBytes = 12; // 3 x float
constexpr int kNormalBytes = 6;    // 3 x half float
constexpr int kIdBytes = 12;       // component, patch, face index as int32
constexpr int kMaterialBytes = 4;  // Rough, Metal as int16
constexpr int kColorBytes = 4;     // high bytes of the four Color channels
constexpr int kLightBytes = 4;     // high bytes of the four Light channels

// Where one walk writes; a null pointer leaves its array out.
struct MeshArrays {
    float* positions = nullptr;
    uint16_t* normals = nullptr;
    int32_t* ids = nullptr;
    int16_t* materials = nullptr;
    uint8_t* colors = nullptr;
    uint8_t* lights = nullptr;
};

// Vertices the arrays of the mesh hold: three per fan triangle of every
// alive face whose loop is intact. Dead faces and broken loops (an index
// out of range, or a loop that does not close within the half-edge count)
// are left out, by this count and by the writer alike.
int meshArrayVertexCount(const Mesh& mesh);

// The half-edges ending at the corners of the face's n - 2 triangles, three
// a triangle (h0 its first half-edge, last the one whose next is h0, n its
// corner count). Returns true when they follow the outline rather than the
// fan: then they depend on the vertex positions, not on the topology alone.
bool faceTriangleCorners(const Mesh& mesh, int h0, int last, int n, std::vector<int>& corners);

// Fills the chosen arrays in one walk and returns the vertices written
// (meshArrayVertexCount). Positions come from strokePositions, one per
// vertex record, when given, else from the vertex records (which choose the
// triangles either way). A kind-1 mesh whose corner list is shorter than its
// half-edge list gives the default corner material to the corners it lacks.
// outlineFaces, when given, is set when some face follows its outline.
int writeMeshArrays(const Mesh& mesh, const MeshArrays& out, const vec3* strokePositions = nullptr,
                    bool* outlineFaces = nullptr);
// How the triangles of a face are chosen: decided from its outline, or
// known to be its fan (the faces were drawn as fans in the same positions).
enum class FaceTriangles { Decide, KnownFans };

// The same for the face records [firstFace, endFace) alone, written from
// the start of out: the part of the arrays those faces fill.
int writeMeshFaceArrays(const Mesh& mesh, int firstFace, int endFace, const MeshArrays& out,
                        const vec3* strokePositions = nullptr, bool* outlineFaces = nullptr,
                        FaceTriangles triangles = FaceTriangles::Decide);

// Where each face and vertex record lands in the arrays, for rewriting
// only the part of them that shows some vertices: made from the topology,
// valid until it changes.
struct MeshArrayLayout {
    std::vector<int32_t> faceStart;    // per face record and one more: its first array vertex
    std::vector<int32_t> cornerVertex; // per array vertex: the vertex record it shows
    // The drawn faces around each chunk of consecutive vertex records, as
    // runs [first, end) of face indices: chunkRuns[chunkRunStart[c]] on.
    int chunkSize = 0;
    std::vector<int32_t> chunkRunStart;
    std::vector<int32_t> chunkRuns; // first, end, first, end, ...
    std::size_t vertexRecords = 0, edgeRecords = 0;
    // Some face follows its outline: its triangles may change with the
    // positions, so the layout holds only for the positions it was made from.
    bool outlineFaces = false;
    // Changes whenever the arrays are shown by other means than the region
    // refreshes of a stroke and its undo and redo (unique among layouts):
    // what those learnt of the mesh holds while it stays.
    uint64_t shown = 0;
    void renewShown();

    int vertexCount() const { return faceStart.empty() ? 0 : faceStart.back(); }
    // Made for a mesh of these record counts (a cheap guard; topology edits
    // drop the layout).
    bool fits(const Mesh& mesh) const;
};

// The layout of the arrays writeMeshArrays writes for the mesh, with the
// faces around chunks of chunkSize vertex records.
void makeMeshArrayLayout(const Mesh& mesh, int chunkSize, MeshArrayLayout& out);

// The positions of array vertices [first, last) at out, as writeMeshArrays
// writes them there; point(v) is vertex record v's position.
template <class Point>
void writeLayoutPositions(const MeshArrayLayout& layout, int first, int last, const Point& point, float* out)
{
    for (int k = first; k < last; ++k) {
        const vec3& p = point(layout.cornerVertex[std::size_t(k)]);
        *out++ = p.x;
        *out++ = p.y;
        *out++ = p.z;
    }
}

} // namespace tam
