#include "Scene/Elements/Mesh/MeshBuffers.h"

#include "Scene/Elements/Mesh/Mesh.h"
#include "Scene/Elements/Mesh/Triangulation.h"

#include <algorithm>
#include <atomic>

namespace tam {

namespace {

bool vertexInRange(const Mesh& m, int v)
{
    return v >= 0 && v < int(m.verts.size());
}

// Corners of a face that can be drawn (alive, intact loop of at least three
// corners, every vertex in range), else 0. lastEdge receives the half-edge
// whose next is the face's first one.
int drawableCorners(const Mesh& m, const Mesh::Face& face, int& lastEdge)
{
    if (!face.alive())
        return 0;
    const int edgeCount = int(m.edges.size());
    const int h0 = face.edge;
    if (h0 < 0 || h0 >= edgeCount || !vertexInRange(m, m.edges[std::size_t(h0)].v0))
        return 0;
    int h = h0, n = 0;
    do {
        const Mesh::Edge& e = m.edges[std::size_t(h)];
        if (e.next < 0 || e.next >= edgeCount || ++n > edgeCount || !vertexInRange(m, e.v1))
            return 0;
        lastEdge = h;
        h = e.next;
    } while (h != h0);
    return n < 3 ? 0 : n;
}

dvec3 cornerPoint(const Mesh& m, int h)
{
    const vec3& p = m.verts[std::size_t(m.edges[std::size_t(h)].v1)].position;
    return dvec3(p.x, p.y, p.z);
}

// Newell's normal of the outline, for any polygon.
dvec3 outlineNormal(const std::vector<dvec3>& p)
{
    dvec3 normal(0, 0, 0);
    for (std::size_t i = 0; i < p.size(); ++i)
        normal += cross(p[i], p[(i + 1) % p.size()]);
    return normal;
}

// True when a corner of the outline turns against the face's winding: a fan
// from the first corner would then cover area outside the face.
bool hasReflexCorner(const std::vector<dvec3>& p)
{
    const std::size_t n = p.size();
    const dvec3 normal = outlineNormal(p);
    const double size = normal.length();
    for (std::size_t i = 0; i < n; ++i) {
        const dvec3 in = p[i] - p[(i + n - 1) % n], out = p[(i + 1) % n] - p[i];
        // Relative, so that a straight corner, turning by rounding alone,
        // does not count.
        if (dot(cross(in, out), normal) < -1e-9 * in.length() * out.length() * size)
            return true;
    }
    return false;
}

// Triangles of the outline as positions in it, wound like the outline; false
// when the triangulator cannot fill it with its own corners alone (a
// self-crossing or degenerate outline).
bool outlineTriangles(const std::vector<dvec3>& p, std::vector<int>& out)
{
    const Outline3 outline(p.begin(), p.end());
    Outline3 points;
    TriangleList triangles;
    if (!triangulatePolygon(outline, points, triangles, Refinement::None, TriangulationDomain::Enclosed) ||
        points.size() != p.size() || triangles.size() + 2 != p.size())
        return false;
    dvec3 turn(0, 0, 0);
    const std::size_t n = p.size();
    out.clear();
    for (const TriangleIndices& t : triangles) {
        for (int k = 0; k < 3; ++k)
            if (t[k] < 0 || t[k] >= int(n))
                return false;
        const dvec3& a = p[std::size_t(t[0])];
        turn += cross(p[std::size_t(t[1])] - a, p[std::size_t(t[2])] - a);
        out.insert(out.end(), {t[0], t[1], t[2]});
    }
    if (dot(turn, outlineNormal(p)) < 0)
        for (std::size_t k = 0; k < out.size(); k += 3)
            std::swap(out[k + 1], out[k + 2]);
    return true;
}

// The most corners the quick test below looks at.
constexpr int kQuickCorners = 8;

// True when every corner of the face, walked from its last half-edge, turns
// with the face's winding by a clear margin in float: the fan then lies
// within the outline, as hasReflexCorner would also find. Faces near the
// limit, far from the origin or with many corners are left to it.
bool clearlyConvex(const Mesh& m, int last, int n)
{
    if (n > kQuickCorners)
        return false;
    vec3 p[kQuickCorners];
    int h = last;
    for (int i = 0; i < n; ++i) {
        p[i] = m.verts[std::size_t(m.edges[std::size_t(h)].v1)].position;
        h = m.edges[std::size_t(h)].next;
    }
    vec3 normal;
    for (int i = 0; i < n; ++i)
        normal += cross(p[i], p[(i + 1) % n]);
    const float size = normal.length();
    for (int i = 0; i < n; ++i) {
        const vec3 in = p[i] - p[(i + n - 1) % n], out = p[(i + 1) % n] - p[i];
        if (!(dot(cross(in, out), normal) > 1e-4f * in.length() * out.length() * size))
            return false;
    }
    return true;
}

// The face of n corners is drawn as its fan without asking its outline.
bool plainFan(const Mesh& m, int last, int n)
{
    return n == 3 || clearlyConvex(m, last, n);
}

} // namespace

bool faceTriangleCorners(const Mesh& m, int h0, int last, int n, std::vector<int>& corners)
{
    // ring[i] is the half-edge that ends at corner i: c0 is reached by the
    // face's last half-edge.
    thread_local std::vector<int> ring, order;
    thread_local std::vector<dvec3> points;
    ring.assign(1, last);
    for (int h = h0; int(ring.size()) < n; h = m.edges[std::size_t(h)].next)
        ring.push_back(h);
    bool outline = false;
    order.clear();
    if (!plainFan(m, last, n)) {
        points.clear();
        for (int h : ring)
            points.push_back(cornerPoint(m, h));
        outline = hasReflexCorner(points) && outlineTriangles(points, order);
    }
    if (!outline)
        for (int t = 0; t < n - 2; ++t)
            order.insert(order.end(), {0, t + 1, t + 2});
    corners.clear();
    for (int i : order)
        corners.push_back(ring[std::size_t(i)]);
    return outline;
}

int meshArrayVertexCount(const Mesh& m)
{
    int vertices = 0;
    for (const Mesh::Face& face : m.faces) {
        int last = -1;
        const int n = drawableCorners(m, face, last);
        if (n)
            vertices += 3 * (n - 2);
    }
    return vertices;
}

int writeMeshArrays(const Mesh& m, const MeshArrays& out, const vec3* strokePositions, bool* outlineFaces)
{
    return writeMeshFaceArrays(m, 0, int(m.faces.size()), out, strokePositions, outlineFaces);
}

int writeMeshFaceArrays(const Mesh& m, int firstFace, int endFace, const MeshArrays& out, const vec3* strokePositions,
                        bool* outlineFaces, FaceTriangles triangles)
{
    const Mesh::CornerMaterial plainCorner;
    const bool haveCorners = m.AttributeKind == AttributeLayout::Materials;
    const std::size_t cornerCount = m.cornerMaterials.size();
    const auto corner = [&](int h) -> const Mesh::CornerMaterial& {
        return std::size_t(h) < cornerCount ? m.cornerMaterials[std::size_t(h)] : plainCorner;
    };

    int written = 0;
    std::vector<int> corners;
    // One corner: vertex v, attributes of half-edge h.
    const auto put = [&](int v, int h, const int32_t ids[3]) {
        const std::size_t i = std::size_t(written);
        if (out.positions) {
            const vec3& p = strokePositions ? strokePositions[v] : m.verts[std::size_t(v)].position;
            out.positions[3 * i] = p.x;
            out.positions[3 * i + 1] = p.y;
            out.positions[3 * i + 2] = p.z;
        }
        if (out.normals) {
            const uint16_t* n = m.edges.normal(std::size_t(h));
            out.normals[3 * i] = n[0];
            out.normals[3 * i + 1] = n[1];
            out.normals[3 * i + 2] = n[2];
        }
        if (out.ids) {
            out.ids[3 * i] = ids[0];
            out.ids[3 * i + 1] = ids[1];
            out.ids[3 * i + 2] = ids[2];
        }
        if (haveCorners && (out.materials || out.colors || out.lights)) {
            const Mesh::CornerMaterial& c = corner(h);
            if (out.materials) {
                out.materials[2 * i] = c.Rough;
                out.materials[2 * i + 1] = c.Metal;
            }
            const auto highBytes = [](uint8_t* to, const wvec4& w) {
                to[0] = uint8_t(w.x >> 8);
                to[1] = uint8_t(w.y >> 8);
                to[2] = uint8_t(w.z >> 8);
                to[3] = uint8_t(w.w >> 8);
            };
            if (out.colors)
                highBytes(out.colors + 4 * i, c.Color);
            if (out.lights)
                highBytes(out.lights + 4 * i, c.Light);
        }
        ++written;
    };

    for (std::size_t f = std::size_t(firstFace); f < std::size_t(endFace); ++f) {
        const Mesh::Face& face = m.faces[f];
        int last = -1;
        const int n = drawableCorners(m, face, last);
        if (!n)
            continue;
        const int32_t ids[3] = {int32_t(face.component), face.patch, int32_t(f)};
        // Triangles and convex faces, the bulk of most meshes, as fans
        // without the outline's lists.
        if (triangles == FaceTriangles::KnownFans || plainFan(m, last, n)) {
            for (int a = face.edge, t = 0; t < n - 2; ++t, a = m.edges[std::size_t(a)].next) {
                const int b = m.edges[std::size_t(a)].next;
                put(m.edges[std::size_t(last)].v1, last, ids);
                put(m.edges[std::size_t(a)].v1, a, ids);
                put(m.edges[std::size_t(b)].v1, b, ids);
            }
            continue;
        }
        if (faceTriangleCorners(m, face.edge, last, n, corners) && outlineFaces)
            *outlineFaces = true;
        for (int h : corners)
            put(m.edges[std::size_t(h)].v1, h, ids);
    }
    return written;
}

void MeshArrayLayout::renewShown()
{
    static std::atomic<uint64_t> next{1};
    shown = next++;
}

bool MeshArrayLayout::fits(const Mesh& m) const
{
    return faceStart.size() == m.faces.size() + 1 && vertexRecords == m.verts.size() && edgeRecords == m.edges.size();
}

void makeMeshArrayLayout(const Mesh& m, int chunkSize, MeshArrayLayout& out)
{
    const std::size_t faceCount = m.faces.size(), vertexCount = m.verts.size();
    out.vertexRecords = vertexCount;
    out.edgeRecords = m.edges.size();
    out.renewShown();
    out.faceStart.assign(faceCount + 1, 0);
    for (std::size_t f = 0; f < faceCount; ++f) {
        int last = -1;
        const int n = drawableCorners(m, m.faces[f], last);
        out.faceStart[f + 1] = out.faceStart[f] + (n ? 3 * (n - 2) : 0);
    }
    out.cornerVertex.resize(std::size_t(out.vertexCount()));
    out.outlineFaces = false;
    std::vector<int> corners;
    for (std::size_t f = 0; f < faceCount; ++f) {
        int k = out.faceStart[f];
        const int end = out.faceStart[f + 1];
        if (k == end)
            continue;
        int last = -1;
        const int n = drawableCorners(m, m.faces[f], last);
        if (plainFan(m, last, n)) {
            const int v0 = m.edges[std::size_t(last)].v1;
            for (int a = m.faces[f].edge; k < end; k += 3, a = m.edges[std::size_t(a)].next) {
                const int b = m.edges[std::size_t(a)].next;
                out.cornerVertex[std::size_t(k)] = v0;
                out.cornerVertex[std::size_t(k) + 1] = m.edges[std::size_t(a)].v1;
                out.cornerVertex[std::size_t(k) + 2] = m.edges[std::size_t(b)].v1;
            }
            continue;
        }
        if (faceTriangleCorners(m, m.faces[f].edge, last, n, corners))
            out.outlineFaces = true;
        for (int h : corners)
            out.cornerVertex[std::size_t(k++)] = m.edges[std::size_t(h)].v1;
    }
    // The faces of each chunk, gathered (a face once per chunk), sorted and
    // joined into runs.
    out.chunkSize = chunkSize;
    const std::size_t chunks = (vertexCount + std::size_t(chunkSize) - 1) / std::size_t(chunkSize);
    std::vector<int32_t> count(chunks + 1, 0), lastFace(chunks, -1);
    const auto eachPair = [&](auto visit) {
        std::fill(lastFace.begin(), lastFace.end(), -1);
        for (std::size_t f = 0; f < faceCount; ++f)
            for (int k = out.faceStart[f]; k < out.faceStart[f + 1]; ++k) {
                const std::size_t c = std::size_t(out.cornerVertex[std::size_t(k)]) / std::size_t(chunkSize);
                if (lastFace[c] != int(f)) {
                    lastFace[c] = int(f);
                    visit(c, int(f));
                }
            }
    };
    eachPair([&](std::size_t c, int) { ++count[c + 1]; });
    for (std::size_t c = 0; c < chunks; ++c)
        count[c + 1] += count[c];
    std::vector<int32_t> faces(static_cast<std::size_t>(count[chunks]));
    std::vector<int32_t> at(count.begin(), count.end() - 1);
    eachPair([&](std::size_t c, int f) { faces[std::size_t(at[c]++)] = f; });
    out.chunkRunStart.assign(chunks + 1, 0);
    out.chunkRuns.clear();
    for (std::size_t c = 0; c < chunks; ++c) {
        const auto first = faces.begin() + count[c], end = faces.begin() + count[c + 1];
        std::sort(first, end);
        for (auto f = first; f != end; ++f) {
            if (out.chunkRuns.size() > std::size_t(out.chunkRunStart[c]) && out.chunkRuns.back() == *f)
                ++out.chunkRuns.back();
            else
                out.chunkRuns.insert(out.chunkRuns.end(), {*f, *f + 1});
        }
        out.chunkRunStart[c + 1] = int32_t(out.chunkRuns.size());
    }
}

} // namespace tam
