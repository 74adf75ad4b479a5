// One step of subdivision in place: face points for polygons, edge points
// on every edge, quads around face points and four triangles per triangle,
// then optional smoothing of the old vertices. Sharp and border edges are
// cut at their midpoints and anchors stay fixed.
#include "Scene/Elements/Mesh/MeshSubdivision.h"

#include "memory/ScratchLease.h"

#include <algorithm>

namespace tam {

namespace {

template <class T>
T clampTo(int64_t v, int64_t lo, int64_t hi)
{
    return T(std::min(hi, std::max(lo, v)));
}

Mesh::CornerMaterial meanOfTwo(const Mesh::CornerMaterial& a, const Mesh::CornerMaterial& b)
{
    CornerAttributeSum s;
    s.add(a);
    s.add(b);
    return s.dividedBy(2).pack();
}

// Face-point table of one step: a vertex per face (-1 for triangles) and, for
// attribute meshes, the face point's corner record.
struct FacePoints {
    int* vertex;
    Mesh::CornerMaterial* record;
};

// 1. Face points, in face order; triangles get none.
void addFacePoints(Mesh& mesh, int F0, bool attributes, const FacePoints& points)
{
    for (int f = 0; f < F0; ++f) {
        const Mesh::Face& face = mesh.faces[f];
        points.vertex[f] = -1;
        if (!face.alive() || mesh.faceSize(face) == 3)
            continue;
        points.vertex[f] = mesh.addVertex(mesh.faceCentre(face));
        if (attributes)
            points.record[f] = mesh.faceAverageAttributes(face);
    }
}

// The edge point of smooth half-edge h: the mean of its ends and of the face
// points beside it, split in with its corner record for attribute meshes.
void splitAtEdgePoint(Mesh& mesh, int h, bool attributes, const FacePoints& points)
{
    auto& verts = mesh.verts;
    auto& edges = mesh.edges;
    auto& corners = mesh.cornerMaterials;
    Mesh::Edge& e = edges[h];
    const int fa = points.vertex[e.face];
    const int fb = points.vertex[edges[e.twin].face];
    vec3 sum = verts[e.v0].position + verts[e.v1].position;
    int n = 2;
    CornerAttributeSum s;
    if (attributes) {
        s.add(corners[h]);
        s.add(corners[e.prev]);
    }
    if (fa >= 0) {
        sum += verts[fa].position;
        ++n;
        if (attributes)
            s.add(points.record[e.face]);
    }
    if (fb >= 0) {
        sum += verts[fb].position;
        ++n;
        if (attributes)
            s.add(points.record[edges[e.twin].face]);
    }
    const int mid = mesh.addVertex(sum / float(n));
    if (attributes) {
        Mesh::CornerMaterial record = s.dividedBy(n).pack();
        splitEdgeAttributes(mesh, e, h, mid, record);
    } else {
        mesh.splitEdge(e, h, mid);
    }
}

// 2. Edge points: each interior edge once, from its higher-numbered half,
// and every border half-edge. Hard edges are cut at their midpoints.
void addEdgePoints(Mesh& mesh, int E0, bool attributes, const FacePoints& points)
{
    for (int h = 0; h < E0; ++h) {
        Mesh::Edge& e = mesh.edges[h];
        if (!e.alive() || e.twin > h)
            continue;
        if (!e.isSharpOrBorder()) {
            splitAtEdgePoint(mesh, h, attributes, points);
        } else if (attributes) {
            Mesh::CornerMaterial record;
            splitEdgeAttributes(mesh, e, h, -1, record);
        } else {
            mesh.splitEdge(e, h, -1);
        }
    }
}

// A face loop after the edge splits: old corners c_i alternate with edge
// points m_i; A(i) runs c_i -> m_i and B(i) runs m_i -> c_(i+1). Indices
// wrap around the k old corners.
struct SplitLoop {
    const std::vector<int>& loop;
    const std::vector<Mesh::Edge>& edges;
    int k;

    int A(int i) const { return loop[std::size_t(2 * ((i + k) % k))]; }
    int B(int i) const { return loop[std::size_t(2 * ((i + k) % k) + 1)]; }
    int m(int i) const { return int(edges[A(i)].v1); }
};

// Three corner triangles F .. F+2 and the centre triangle, which keeps the
// old record of face f.
void splitTriangle(Mesh& mesh, int f, const SplitLoop& l, bool attributes)
{
    auto& edges = mesh.edges;
    auto& corners = mesh.cornerMaterials;
    const int component = mesh.faces[f].component;
    const int patch = mesh.faces[f].patch;
    const int n = int(edges.size());
    const int F = int(mesh.faces.size());
    const int a0 = l.A(0), a1 = l.A(1), a2 = l.A(2), b0 = l.B(0), b1 = l.B(1), b2 = l.B(2);
    const int m0 = l.m(0), m1 = l.m(1), m2 = l.m(2);
    mesh.addHalfEdge(m0, m2, a0, b2, n + 1, F);
    mesh.addHalfEdge(m2, m0, n + 5, n + 3, n, f);
    mesh.addHalfEdge(m1, m0, a1, b0, n + 3, F + 1);
    mesh.addHalfEdge(m0, m1, n + 1, n + 5, n + 2, f);
    mesh.addHalfEdge(m2, m1, a2, b1, n + 5, F + 2);
    mesh.addHalfEdge(m1, m2, n + 3, n + 1, n + 4, f);
    const int outer[3][3] = {{a0, n, b2}, {a1, n + 2, b0}, {a2, n + 4, b1}};
    for (int i = 0; i < 3; ++i) {
        const int x = outer[i][0], y = outer[i][1], z = outer[i][2];
        edges[x].next = y;
        edges[x].prev = z;
        edges[z].next = x;
        edges[z].prev = y;
        edges[x].face = F + i;
        edges[z].face = F + i;
        mesh.addFaceRecord(x, component, patch);
    }
    mesh.faces[f].edge = n + 1;
    if (attributes) {
        // A new corner at an edge point takes this face's record there.
        const Mesh::CornerMaterial r0 = corners[a0], r1 = corners[a1], r2 = corners[a2];
        corners[n] = r2;
        corners[n + 1] = r0;
        corners[n + 2] = r0;
        corners[n + 3] = r1;
        corners[n + 4] = r1;
        corners[n + 5] = r2;
    }
}

// Quads (c_j, m_j, face point, m_(j-1)) around the face point of face f; the
// quad at c0 keeps the old record and the others follow in loop order.
void splitPolygon(Mesh& mesh, int f, const SplitLoop& l, bool attributes, const FacePoints& points)
{
    auto& edges = mesh.edges;
    auto& corners = mesh.cornerMaterials;
    const int k = l.k;
    const int component = mesh.faces[f].component;
    const int patch = mesh.faces[f].patch;
    const int n = int(edges.size());
    const int F = int(mesh.faces.size());
    const int centre = points.vertex[f];
    mesh.verts[centre].e = n;
    auto quad = [&](int j) { return j % k == 0 ? f : F + (j % k) - 1; };
    auto X = [&](int j) { return n + 2 * ((j + k) % k); };     // m_j -> centre
    auto Y = [&](int j) { return n + 2 * ((j + k) % k) + 1; }; // centre -> m_j
    for (int j = 0; j < k; ++j) {
        mesh.addHalfEdge(l.m(j), centre, l.A(j), Y(j - 1), Y(j), quad(j));
        mesh.addHalfEdge(centre, l.m(j), X(j + 1), l.B(j), X(j), quad(j + 1));
    }
    for (int j = 0; j < k; ++j) {
        Mesh::Edge& a = edges[l.A(j)];
        a.next = X(j);
        a.face = quad(j);
        Mesh::Edge& b = edges[l.B(j)];
        b.prev = Y(j);
        b.face = quad(j + 1);
    }
    for (int j = 1; j < k; ++j)
        mesh.addFaceRecord(X(j), component, patch);
    mesh.TriangleTotal += 2;
    if (attributes) {
        for (int j = 0; j < k; ++j) {
            corners[std::size_t(X(j))] = points.record[f];
            corners[std::size_t(Y(j))] = corners[std::size_t(l.A(j))];
        }
    }
}

// 3. Faces, over the first F0 in face order: four triangles per triangle,
// quads around the face point of a polygon.
void splitFaces(Mesh& mesh, int V0, int F0, bool attributes, const FacePoints& points)
{
    auto& edges = mesh.edges;
    std::vector<int> loop;
    for (int f = 0; f < F0; ++f) {
        if (!mesh.faces[f].alive())
            continue;
        loop.clear();
        const int first = mesh.faces[f].edge;
        int h = first;
        do {
            loop.push_back(h);
            h = edges[h].next;
        } while (h != first);
        // The loop starts at an old corner.
        if (edges[loop[0]].v0 >= V0)
            std::rotate(loop.begin(), loop.begin() + 1, loop.end());
        const SplitLoop l{loop, edges, int(loop.size()) / 2};
        if (points.vertex[f] < 0)
            splitTriangle(mesh, f, l, attributes);
        else
            splitPolygon(mesh, f, l, attributes, points);
    }
}

// 4. Smoothing of the old vertices. Their rings now hold only edge points,
// which do not move, so the order does not matter.
void smoothOldVertices(Mesh& mesh, int V0)
{
    auto& verts = mesh.verts;
    auto& edges = mesh.edges;
    for (int v = 0; v < V0; ++v) {
        Mesh::Vertex& vertex = verts[v];
        if (!vertex.alive() || vertex.e == Mesh::None || vertex.isAnchor())
            continue;
        const vec3 p = vertex.position;
        if (vertex.isSharp()) {
            vertex.position = (mesh.ringAverage(vertex) + p) * 0.5f;
            continue;
        }
        vec3 s1, s2;
        int n = 0;
        const int start = vertex.e;
        int d = start;
        while (true) {
            const Mesh::Edge& in = edges[d];
            const Mesh::Edge& out = edges[in.next];
            s1 += verts[in.v0].position;
            s2 += verts[out.v1].position;
            ++n;
            if (out.twin < 0 || out.twin == start)
                break;
            d = out.twin;
        }
        const float nf = float(n);
        vertex.position = (s2 + s1 * 2.0f) * (1.0f / (nf * nf)) + p * (1.0f - 3.0f / nf);
    }
}

// The lists sized once for the whole step: a vertex per polygon and per
// edge, every half-edge split and each face adding twice its corners, and
// a face per corner of a polygon but one, three per triangle.
void reserveStep(Mesh& mesh, int V0, int E0, int F0)
{
    std::size_t newVertices = 0, newEdges = 0, newFaces = 0;
    for (int f = 0; f < F0; ++f) {
        const Mesh::Face& face = mesh.faces[std::size_t(f)];
        if (!face.alive())
            continue;
        const int k = mesh.faceSize(face);
        newVertices += k == 3 ? 0 : 1;
        newFaces += std::size_t(k == 3 ? 3 : k - 1);
        newEdges += std::size_t(2 * k);
    }
    for (int h = 0; h < E0; ++h) {
        const Mesh::Edge& e = mesh.edges[std::size_t(h)];
        if (e.alive() && e.twin <= h)
            newVertices += 1, newEdges += e.twin < 0 ? 1 : 2;
    }
    mesh.reserve(std::size_t(V0) + newVertices, std::size_t(E0) + newEdges, std::size_t(F0) + newFaces);
}

void subdivideStep(Mesh& mesh, bool smooth, bool attributes)
{
    const int V0 = int(mesh.verts.size()), E0 = int(mesh.edges.size()), F0 = int(mesh.faces.size());

    // Every half-edge is split and each face adds twice its corners in new
    // half-edges, four times as many in all; each face adds at most as many
    // faces as it has corners.
    if (!mesh.roomFor(3LL * E0, E0, "Subdivision"))
        return;

    reserveStep(mesh, V0, E0, F0);

    const std::size_t recordBytes = attributes ? sizeof(Mesh::CornerMaterial) : 0;
    ScratchLease<ScratchPad0> table(std::size_t(F0) * (sizeof(int) + recordBytes));
    FacePoints points;
    points.vertex = table.as<int>();
    points.record = reinterpret_cast<Mesh::CornerMaterial*>(points.vertex + F0);
    addFacePoints(mesh, F0, attributes, points);
    addEdgePoints(mesh, E0, attributes, points);
    splitFaces(mesh, V0, F0, attributes, points);
    if (smooth)
        smoothOldVertices(mesh, V0);
    mesh.setBuffersDirty(true);
}

} // namespace

void CornerAttributeSum::add(const Mesh::CornerMaterial& m)
{
    color[0] += m.Color.x;
    color[1] += m.Color.y;
    color[2] += m.Color.z;
    color[3] += m.Color.w;
    light[0] += m.Light.x;
    light[1] += m.Light.y;
    light[2] += m.Light.z;
    light[3] += m.Light.w;
    rough += m.Rough;
    metal += m.Metal;
}

CornerAttributeSum CornerAttributeSum::dividedBy(int n) const
{
    CornerAttributeSum out;
    for (int i = 0; i < 4; ++i) {
        out.color[i] = color[i] / n;
        out.light[i] = light[i] / n;
    }
    out.rough = rough / n;
    out.metal = metal / n;
    return out;
}

Mesh::CornerMaterial CornerAttributeSum::pack() const
{
    Mesh::CornerMaterial m;
    m.Color.x = clampTo<uint16_t>(color[0], 0, 65535);
    m.Color.y = clampTo<uint16_t>(color[1], 0, 65535);
    m.Color.z = clampTo<uint16_t>(color[2], 0, 65535);
    m.Color.w = clampTo<uint16_t>(color[3], 0, 65535);
    m.Light.x = clampTo<uint16_t>(light[0], 0, 65535);
    m.Light.y = clampTo<uint16_t>(light[1], 0, 65535);
    m.Light.z = clampTo<uint16_t>(light[2], 0, 65535);
    m.Light.w = clampTo<uint16_t>(light[3], 0, 65535);
    m.Rough = clampTo<int16_t>(rough, -32766, 32766);
    m.Metal = clampTo<int16_t>(metal, -32766, 32766);
    return m;
}

Mesh::CornerMaterial Mesh::faceAverageAttributes(const Face& face) const
{
    CornerAttributeSum s;
    int n = 0;
    int h = face.edge;
    do {
        s.add(cornerMaterials[h]);
        ++n;
        h = edges[h].next;
    } while (h != face.edge);
    return s.dividedBy(n).pack();
}

int splitEdgeAttributes(Mesh& mesh, Mesh::Edge& edge, int edgeIndex, int midVertex, Mesh::CornerMaterial& record)
{
    auto& corners = mesh.cornerMaterials;
    const int t = edge.twin;
    const Mesh::CornerMaterial endCorner = corners[edgeIndex];
    Mesh::CornerMaterial twinRecord;
    if (midVertex < 0) {
        record = meanOfTwo(corners[edgeIndex], corners[edge.prev]);
        if (t >= 0)
            twinRecord = meanOfTwo(corners[t], corners[mesh.edges[t].prev]);
    } else {
        twinRecord = record;
    }
    const int mid = mesh.splitEdge(edge, edgeIndex, midVertex);
    // The second half keeps the old end corner; the first now ends at the
    // midpoint. On the twin's side the new half-edge is the one ending there.
    // The split moved the records: edge is reached by index again.
    corners[mesh.edges[std::size_t(edgeIndex)].next] = endCorner;
    corners[edgeIndex] = record;
    if (t >= 0)
        corners[mesh.edges[t].prev] = twinRecord;
    return mid;
}

void subdivideMeshPlain(Mesh& mesh, bool smooth)
{
    subdivideStep(mesh, smooth, false);
}

void subdivideMeshAttributes(Mesh& mesh, bool smooth)
{
    subdivideStep(mesh, smooth, true);
}

void Mesh::subdivide(bool smooth)
{
    if (AttributeKind == 0)
        subdivideMeshPlain(*this, smooth);
    else if (AttributeKind == 1)
        subdivideMeshAttributes(*this, smooth);
    touch();
}

} // namespace tam
