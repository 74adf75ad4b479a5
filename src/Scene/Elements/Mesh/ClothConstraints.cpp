/*
 * Turns mesh topology into a numbered list of vertex pairs to be held at a distance, then lays
 * that list out as arrays ready for texture upload. The pair list comes first: the lengths,
 * endpoint texels and per-vertex lists all derive from it, and a pair's position in it is the
 * constraint's number throughout. The staging functions write into buffers the caller has sized,
 * and fill the unused tail.
 */
#include "Scene/Elements/Mesh/ClothConstraints.h"

#include "Scene/Elements/Mesh/Mesh.h"
#include "Scene/Elements/Mesh/RecordTexels.h"

#include <algorithm>
#include <cstdint>
#include <unordered_set>

namespace tam {

namespace {

// Drops self pairs and repeats while appending to the caller's vectors. It keeps only references
// to them, so both must outlive it, and perVertex must already have a list for each vertex index
// added.
class ConstraintSet {
public:
    ConstraintSet(std::vector<int>& pairs, std::vector<std::vector<int>>* perVertex)
        : pairs_(pairs), perVertex_(perVertex)
    {
    }

    void add(int a, int b)
    {
        if (a == b || a < 0 || b < 0)
            return;
        // The larger index takes the high half, so (3, 7) and (7, 3) both give 7 * 2^32 + 3 and
        // the second is dropped. pairs_ keeps the order of the first add.
        const uint64_t key = (uint64_t(uint32_t(std::max(a, b))) << 32) | uint32_t(std::min(a, b));
        if (!keys_.insert(key).second)
            return;
        const int w = int(pairs_.size() / 2);
        pairs_.push_back(a);
        pairs_.push_back(b);
        if (perVertex_) {
            (*perVertex_)[std::size_t(a)].push_back(w);
            (*perVertex_)[std::size_t(b)].push_back(w);
        }
    }

    // Pairs across a closed loop of corners: each corner of the first half
    // with the one half way round.
    void addOpposite(const std::vector<int>& loop)
    {
        const int n = int(loop.size());
        if (n == 0)
            return;
        // Four corners give 0-2 and 1-3, five give 0-2, 1-3 and 2-4. Three give 0-1 and 1-2, sides
        // of the triangle, which are dropped when the set already holds them as edges.
        int m = n / 2;
        for (int k = 0; k < (n + 1) / 2; ++k) {
            add(loop[std::size_t(k)], loop[std::size_t(m)]);
            m = std::min(m + 1, n - 1);
        }
    }

private:
    std::vector<int>& pairs_;
    std::vector<std::vector<int>>* perVertex_;
    std::unordered_set<uint64_t> keys_;
};

} // namespace

void buildClothConstraints(const Mesh& mesh, std::vector<int>& pairs, std::vector<std::vector<int>>* perVertex)
{
    pairs.clear();
    if (perVertex) {
        perVertex->clear();
        perVertex->resize(mesh.verts.size());
    }
    ConstraintSet set(pairs, perVertex);
    // Rest lengths are saved by constraint number, so reordering these three loops would match the
    // lengths of an existing record to the wrong pairs.
    for (std::size_t h = 0; h < mesh.edges.size(); ++h) {
        const Mesh::Edge& e = mesh.edges[h];
        // Of two twin edges only the higher-numbered one passes; an edge with a negative twin
        // passes too.
        if (e.alive() && int(h) >= e.twin)
            set.add(e.v0, e.v1);
    }
    for (const Mesh::Face& f : mesh.faces)
        if (f.alive())
            set.addOpposite(mesh.faceVertices(f));
    for (const Mesh::Vertex& v : mesh.verts)
        if (v.alive())
            set.addOpposite(mesh.vertexNeighbours(v));
}

std::deque<float> clothRestLengths(const Mesh& mesh, const std::vector<int>& pairs)
{
    std::deque<float> lengths;
    for (std::size_t i = 0; i + 1 < pairs.size(); i += 2) {
        const vec3 d = mesh.verts[std::size_t(pairs[i])].position - mesh.verts[std::size_t(pairs[i + 1])].position;
        lengths.push_back(d.length());
    }
    return lengths;
}

ClothLayout clothLayout(int count)
{
    ClothLayout layout;
    layout.Count = count;
    layout.Constraints = recordTextureSize(count);
    layout.Lists = recordTextureSize(2 * count + 1);
    return layout;
}

void stageClothEndpoints(const std::vector<int>& pairs, int vertexWidth, int16_t* out, std::size_t texels)
{
    const std::size_t count = pairs.size() / 2;
    for (std::size_t k = 0; k < 2 * count; ++k) {
        *out++ = int16_t(pairs[k] % vertexWidth);
        *out++ = int16_t(pairs[k] / vertexWidth);
    }
    std::fill(out, out + 4 * (texels - count), int16_t(-1));
}

void stageClothLists(const std::vector<int>& pairs, const std::vector<std::vector<int>>& perVertex,
                     const ClothLayout& layout, int16_t* starts, std::size_t startTexels, int16_t* list)
{
    const int b = layout.Constraints.first, e = layout.Lists.first;
    const std::size_t entries = std::size_t(layout.Lists.first) * std::size_t(layout.Lists.second);
    std::size_t s = 0;
    for (std::size_t i = 0; i < perVertex.size(); ++i) {
        const std::vector<int>& constraints = perVertex[i];
        starts[2 * i] = constraints.empty() ? int16_t(-1) : int16_t(s % std::size_t(e));
        starts[2 * i + 1] = constraints.empty() ? int16_t(-1) : int16_t(s / std::size_t(e));
        for (std::size_t k = 0; k < constraints.size(); ++k, ++s) {
            const int w = constraints[k];
            // Column and row are moved off zero so that their signs can carry a flag. With b =
            // 100, constraint 250 gives x = 51 and row 2, stored as 3 at its first vertex and as
            // ~2 = -3 at its second.
            const int x = w % b + 1;
            const bool first = pairs[2 * std::size_t(w)] == int(i);
            list[2 * s] = int16_t(k == 0 ? -x : x);
            list[2 * s + 1] = int16_t(first ? w / b + 1 : ~(w / b));
        }
    }
    std::fill(starts + 2 * perVertex.size(), starts + 2 * startTexels, int16_t(-1));
    std::fill(list + 2 * s, list + 2 * entries, int16_t(-1));
}

void stageClothLengths(const Mesh& mesh, const std::vector<int>& pairs, const std::deque<float>& stored, float* out,
                       std::size_t texels)
{
    const std::deque<float> measured = clothRestLengths(mesh, pairs);
    const std::size_t count = measured.size();
    for (std::size_t w = 0; w < count; ++w)
        out[w] = w < stored.size() ? stored[w] : measured[w];
    std::fill(out + count, out + texels, 0.0f);
}

} // namespace tam
