#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

namespace tam {

class Mesh;

// The distance constraints that hold a cloth together, built from the mesh
// topology: every edge, the opposite corners of every polygon and the
// opposite neighbours around every vertex. pairs holds two vertex indices
// per constraint, each unordered pair once; perVertex (when given) the
// constraint indices of each vertex in increasing order.
void buildClothConstraints(const Mesh& mesh, std::vector<int>& pairs, std::vector<std::vector<int>>* perVertex);

// The current length of each constraint.
std::deque<float> clothRestLengths(const Mesh& mesh, const std::vector<int>& pairs);

// Sizes of the cloth's constraint textures for count constraints: one texel
// per constraint, and the per-vertex lists (two entries per constraint) with
// room for one terminating entry after the last list, so that a walk along
// the lists always meets an end inside the texture.
struct ClothLayout {
    int Count = 0;
    std::pair<int, int> Constraints; // (b, c)
    std::pair<int, int> Lists;       // (e, h)
};
ClothLayout clothLayout(int count);

// The endpoint texels, four 16-bit values per constraint: the vertex texels
// (x, y) of its first and (z, w) of its second vertex in a vertex texture
// vertexWidth wide. The spare texels up to `texels` are all -1.
void stageClothEndpoints(const std::vector<int>& pairs, int vertexWidth, int16_t* out, std::size_t texels);

// The per-vertex constraint lists, laid one after another in vertex order,
// two values per entry: for constraint w, X = (w mod b) + 1, negated on the
// first entry of each list so that it also ends the list before it, and
// Y = (w div b) + 1 at the constraint's first vertex or ~(w div b) at its
// second. starts gets, per vertex texel, the list texel of its first entry,
// or (-1, -1) for a vertex without constraints and for the spare texels.
// list has room for layout.Lists entries; the spare ones are (-1, -1).
void stageClothLists(const std::vector<int>& pairs, const std::vector<std::vector<int>>& perVertex,
                     const ClothLayout& layout, int16_t* starts, std::size_t startTexels, int16_t* list);

// The rest length of each constraint: the stored lengths while they last
// (extra ones are ignored), then the current distance of its two vertices.
// The spare texels up to `texels` are 0.
void stageClothLengths(const Mesh& mesh, const std::vector<int>& pairs, const std::deque<float>& stored, float* out,
                       std::size_t texels);

} // namespace tam
