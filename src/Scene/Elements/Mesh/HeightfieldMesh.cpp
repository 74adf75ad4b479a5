// The relief solid of a depth grid (the Capture Mesh job). Runs on a worker
// thread: it touches only the grid it is given and the mesh it makes.
#include "Scene/Elements/Mesh/Primitives.h"

#include "Scene/Elements/Mesh/Mesh.h"
#include "Scene/Elements/Mesh/MeshMerge.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace tam {

namespace {

// Neighbour k of a pixel, as (column, row) offsets; bit 7 - k of a pixel's
// code stands for neighbour k.
constexpr int kNeighbourColumn[8] = {-1, 0, 1, 1, 1, 0, -1, -1};
constexpr int kNeighbourRow[8] = {-1, -1, -1, 0, 1, 1, 1, 0};

// Neighbourhood codes of foreground pixels that the thinning clears: spurs
// and corners that would give slivers.
bool thinnedCode(unsigned code)
{
    static const unsigned codes[] = {0x1B, 0x33, 0x3B, 0x66, 0x6C, 0x6E, 0x99, 0x9B, 0xB1,
                                     0xB3, 0xB9, 0xBB, 0xC6, 0xCC, 0xCE, 0xE6, 0xEC, 0xEE};
    return std::find(std::begin(codes), std::end(codes), code) != std::end(codes);
}

class Grid {
public:
    Grid(float* values, int width, int height) : v(values), w(width), h(height) { }

    float* v;
    int w, h;

    int64_t size() const { return int64_t(w) * h; }
    // Index of neighbour k of (column, row), or -1 outside the grid.
    int64_t neighbour(int column, int row, int k) const
    {
        const int c = column + kNeighbourColumn[k], r = row + kNeighbourRow[k];
        return c < 0 || r < 0 || c >= w || r >= h ? -1 : int64_t(r) * w + c;
    }
};

// Clears spurs and corners until nothing changes, then lone pixels; a
// background hole with only foreground around it takes their mean depth.
// Changes are made in place, so later pixels of a pass see them.
void thin(const Grid& grid, float background)
{
    auto foreground = [&](int64_t p) { return background > grid.v[p]; };
    bool changed = true;
    while (changed) {
        changed = false;
        for (int row = 0; row < grid.h; ++row) {
            for (int column = 0; column < grid.w; ++column) {
                const int64_t p = int64_t(row) * grid.w + column;
                if (!foreground(p))
                    continue;
                unsigned code = 0;
                for (int k = 0; k < 8; ++k) {
                    const int64_t q = grid.neighbour(column, row, k);
                    if (q >= 0 && foreground(q))
                        code |= 1u << (7 - k);
                }
                if (thinnedCode(code)) {
                    grid.v[p] = background;
                    changed = true;
                }
            }
        }
    }
    for (int row = 0; row < grid.h; ++row) {
        for (int column = 0; column < grid.w; ++column) {
            const int64_t p = int64_t(row) * grid.w + column;
            const bool inside = foreground(p);
            int inGrid = 0, differing = 0;
            float sum = 0.0f;
            for (int k = 0; k < 8; ++k) {
                const int64_t q = grid.neighbour(column, row, k);
                if (q < 0)
                    continue;
                ++inGrid;
                sum += grid.v[q];
                if (foreground(q) != inside)
                    ++differing;
            }
            if (inGrid != differing)
                continue;
            if (inside)
                grid.v[p] = background;
            else if (inGrid > 0) // a one-pixel grid has no neighbours to average
                grid.v[p] = sum / float(inGrid);
        }
    }
}

} // namespace

Mesh* createHeightfieldMesh(float* depth, int width, int height, float scale, bool mask)
{
    if (!depth || width < 1 || height < 1)
        return nullptr;
    auto* mesh = new Mesh(AttributeLayout::None);
    // The relief alone must fit the index fields; the whole solid is checked
    // once the relief's border is known.
    const long long cells = (long long)(width - 1) * (height - 1);
    if (!mesh->roomFor(4 * cells, cells, "Height field")) {
        delete mesh;
        return nullptr;
    }
    const Grid grid(depth, width, height);

    // Background (with masking: the far value), farthest and nearest relief
    // value. A value of exactly 1.0 is the far plane of a depth buffer and
    // turns masking on from there.
    float b = 0.0f, d = 0.0f, c = 1.0f;
    for (int64_t p = 0; p < grid.size(); ++p) {
        const float v = depth[p];
        if (mask || v == 1.0f) {
            mask = true;
            b = std::max(b, v);
        }
        if (v != b)
            d = std::max(d, v);
        c = std::min(c, v);
    }
    if (mask)
        thin(grid, b);
    // A grid narrower than 2 pixels has no cell to make a face of.
    if (width < 2 || height < 2)
        return mesh;

    // Vertices: every pixel, or with masking the foreground ones, found again
    // through a map from pixel to vertex.
    std::vector<int> vertexOf;
    if (mask)
        vertexOf.assign(std::size_t(grid.size()), -1);
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            const int64_t p = int64_t(row) * width + column;
            if (mask && !(b > depth[p]))
                continue;
            const int v = mesh->addVertex(vec3(float(column), float(row), depth[p] * scale));
            if (mask)
                vertexOf[std::size_t(p)] = v;
        }
    }
    auto vertex = [&](int64_t p) { return mask ? vertexOf[std::size_t(p)] : int(p); };
    for (int row = 0; row + 1 < height; ++row) {
        for (int column = 0; column + 1 < width; ++column) {
            const int64_t p = int64_t(row) * width + column;
            const int tl = vertex(p), tr = vertex(p + 1), br = vertex(p + width + 1), bl = vertex(p + width);
            const int missing = (tl < 0) + (tr < 0) + (br < 0) + (bl < 0);
            if (missing == 0)
                mesh->addFace({tl, tr, br, bl});
            else if (missing == 1)
                mesh->addFace(bl < 0   ? std::vector<int>{tl, tr, br}
                              : br < 0 ? std::vector<int>{tl, tr, bl}
                              : tr < 0 ? std::vector<int>{tl, br, bl}
                                       : std::vector<int>{tr, br, bl});
        }
    }
    // A grid masked away leaves no face: no solid at all.
    if (mesh->faces.empty()) {
        mesh->clear();
        return mesh;
    }
    mesh->rebuild(BoundsMode::BoxOnly);
    for (Mesh::Edge& e : mesh->edges)
        e.set(Mesh::efSharp, false);

    // The back and the walls: the relief doubled, the copy flattened behind
    // the farthest relief value and turned round, and one quad per border
    // half-edge between the two rims.
    const int n = int(mesh->verts.size());
    const int m = int(mesh->edges.size());
    int border = 0;
    for (const Mesh::Edge& e : mesh->edges)
        border += e.twin < 0 ? 1 : 0;
    if (!mesh->roomFor((long long)m + 4LL * border, (long long)mesh->faces.size() + border, "Height field") ||
        !appendMesh(*mesh, *mesh, mat34::identity())) {
        delete mesh;
        return nullptr;
    }
    const float back = float((double(d - c) * 0.1 + double(d)) * double(scale));
    for (int i = n; i < 2 * n; ++i)
        mesh->verts[i].position.z = back;
    for (int h = m; h < 2 * m; ++h) {
        Mesh::Edge& e = mesh->edges[h];
        e.set(Mesh::efSharp, e.twin < 0);
        e.flip();
    }
    for (int h = 0; h < m; ++h) {
        const Mesh::Edge e = mesh->edges[h];
        if (e.twin < 0)
            mesh->addFace({e.v1, e.v0, e.v0 + n, e.v1 + n});
    }
    mesh->rebuild(BoundsMode::BoxCentre);
    return mesh;
}

} // namespace tam
