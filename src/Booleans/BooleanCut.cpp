// Curve tracing and cutting of the booleans: one walk per closed curve of
// intersection, one vertex pair per hit, then the edges are split at the
// curve vertices and every crossed face is re-triangulated with its cut
// segments as constraints.
#include "Booleans/BooleanStages.h"

#include "Scene/Elements/Mesh/Triangulation.h"
#include "math/Rotation.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tam {

namespace {

// Where one walk stands.
struct WalkState {
    BooleanSide* edgeSide;
    BooleanSide* faceSide;
    int k; // key half-edge of the edge side
    int w; // the half-edge of k's pair whose face the walk enters next
    int f; // face of the face side
};

// The curve pieces one walk has laid down so far.
struct WalkTrail {
    int firstX = -1, firstY = -1;
    int openingX = -1, openingY = -1; // faces the closing piece runs through
    int vx = -1, vy = -1;
    int faceX = -1, faceY = -1;
    bool started = false;
};

bool inRange(int i, std::size_t n)
{
    return i >= 0 && std::size_t(i) < n;
}

// Where a hit of the moved tool lies on the operands where they are: on
// the hit's edge, at its crossing with the face's plane; an edge (nearly)
// in that plane keeps the hit's own parameter, which puts it on the edge in
// the plane too.
dvec3 settledPoint(const WalkState& s, const BooleanHit& hit)
{
    const BooleanSide& es = *s.edgeSide;
    const BooleanSide& fs = *s.faceSide;
    const Mesh::Edge& e = es.mesh->edges[std::size_t(s.k)];
    const dvec3 p0 = es.unmove.transformPoint(es.positions[std::size_t(e.v0)]);
    const dvec3 p1 = es.unmove.transformPoint(es.positions[std::size_t(e.v1)]);
    const Mesh::Edge& first = fs.mesh->edges[std::size_t(fs.mesh->faces[std::size_t(s.f)].edge)];
    const dvec3 a = fs.unmove.transformPoint(fs.positions[std::size_t(first.v0)]);
    const dvec3 b = fs.unmove.transformPoint(fs.positions[std::size_t(first.v1)]);
    const dvec3 c = fs.unmove.transformPoint(fs.positions[std::size_t(fs.mesh->edges[std::size_t(first.next)].v1)]);
    const dvec3 n = cross(b - a, c - a), d = p1 - p0;
    const double den = dot(n, d);
    double t = hit.t;
    if (std::abs(den) > 1e-6 * n.length() * d.length())
        t = std::min(1.0, std::max(0.0, dot(n, a - p0) / den));
    return p0 + t * d;
}

// Every old vertex the walks read is an old vertex of its operand.
bool oldCorners(const WalkState& s)
{
    const BooleanSide& es = *s.edgeSide;
    const BooleanSide& fs = *s.faceSide;
    const Mesh::Edge& e = es.mesh->edges[std::size_t(s.k)];
    if (e.v0 >= es.oldVertices || e.v1 >= es.oldVertices)
        return false;
    for (int v : fs.mesh->faceVerticesOf(s.f))
        if (v >= fs.oldVertices)
            return false;
    return true;
}

// Steps 3 and 4: the vertex pair of a hit and the split point it makes.
bool placeCurveVertices(const WalkState& s, const BooleanHit& hit, BooleanSide& a, BooleanSide& b, const mat34& ia,
                        const mat34& ib, int& va, int& vb)
{
    const bool moved = a.moved || b.moved;
    if (moved && (!inRange(s.k, s.edgeSide->mesh->edges.size()) || !oldCorners(s)))
        return false;
    const dvec3 local = ia.transformPoint(hit.point);
    va = a.mesh->addVertex(vec3(local));
    vb = b.mesh->addVertex(vec3(local));
    a.newPositions[va] = local;
    b.newPositions[vb] = ib.transformPoint(hit.point);
    a.twinVertex[va] = vb;
    b.twinVertex[vb] = va;
    if (moved)
        a.settled[va] = ia.transformPoint(settledPoint(s, hit));
    Mesh& em = *s.edgeSide->mesh;
    if (em.edges[s.k].isSharpOrBorder()) {
        a.mesh->verts[va].setAnchor(true);
        b.mesh->verts[vb].setAnchor(true);
    }
    if (!inRange(s.k, em.edges.size()))
        return false;
    s.edgeSide->splits[s.k][hit.t] = s.edgeSide == &a ? va : vb;
    return true;
}

bool segmentFits(const BooleanSide& side, int face, int v0, int v1)
{
    const Mesh& m = *side.mesh;
    return inRange(face, m.faces.size()) && inRange(v0, m.verts.size()) && inRange(v1, m.verts.size());
}

// Step 8: the next hit of the curve, or false when the curve is closed.
bool nextState(WalkState& s)
{
    const Mesh& em = *s.edgeSide->mesh;
    const Mesh& fm = *s.faceSide->mesh;
    const Mesh::Edge& we = em.edges[s.w];
    const int ownCandidates[2] = {we.next, we.prev};
    for (int c : ownCandidates) {
        const uint64_t key = pairKey(keyHalfEdge(em, c), s.f);
        if (s.edgeSide->hits.count(key) && s.edgeSide->visited.insert(key).second) {
            s.k = keyHalfEdge(em, c);
            s.w = em.edges[c].twin;
            return true;
        }
    }
    const int wFace = we.face;
    const int first = fm.faces[s.f].edge;
    const int otherCandidates[3] = {first, fm.edges[first].next, fm.edges[first].prev};
    for (int c : otherCandidates) {
        const uint64_t key = pairKey(keyHalfEdge(fm, c), wFace);
        if (s.faceSide->hits.count(key) && s.faceSide->visited.insert(key).second) {
            std::swap(s.edgeSide, s.faceSide);
            s.k = keyHalfEdge(fm, c);
            s.w = fm.edges[c].twin;
            s.f = wFace;
            return true;
        }
    }
    return false;
}

// One closed curve from the hit key of x's map.
bool walkCurve(uint64_t startKey, BooleanSide& x, BooleanSide& y, BooleanSide& a, BooleanSide& b, const mat34& ia,
               const mat34& ib)
{
    WalkState s{&x, &y, pairLow(startKey), pairLow(startKey), pairHigh(startKey)};
    WalkTrail trail;
    if (!inRange(s.w, x.mesh->edges.size()) || x.mesh->edges[s.w].twin < 0)
        return false;
    trail.openingX = x.mesh->oppositeFace(s.w);
    trail.openingY = s.f;
    // Every step visits a new hit, so the walk ends within the hit count.
    const std::size_t limit = a.hits.size() + b.hits.size() + 1;
    for (std::size_t step = 0; step < limit; ++step) {
        Mesh& em = *s.edgeSide->mesh;
        if (!inRange(s.w, em.edges.size()) || !inRange(s.f, s.faceSide->mesh->faces.size()))
            return false;
        const auto found = s.edgeSide->hits.find(pairKey(s.k, s.f));
        if (found == s.edgeSide->hits.end())
            return false;
        int va, vb;
        if (!placeCurveVertices(s, found->second, a, b, ia, ib, va, vb))
            return false;
        const int vx = &x == &a ? va : vb, vy = &x == &a ? vb : va;
        const int wFace = em.edges[s.w].face;
        const int faceX = s.edgeSide == &x ? wFace : s.f, faceY = s.edgeSide == &x ? s.f : wFace;
        if (trail.started) {
            if (!segmentFits(x, trail.faceX, trail.vx, vx) || !segmentFits(y, trail.faceY, trail.vy, vy))
                return false;
            x.segments[trail.faceX].emplace_back(trail.vx, vx);
            y.segments[trail.faceY].emplace_back(trail.vy, vy);
        } else {
            trail.firstX = vx;
            trail.firstY = vy;
            trail.started = true;
        }
        trail.vx = vx;
        trail.vy = vy;
        trail.faceX = faceX;
        trail.faceY = faceY;
        if (!inRange(em.edges[s.w].next, em.edges.size()))
            return false;
        if (!nextState(s)) {
            // Step 9: the closing piece.
            // A curve closes through the faces on the far side of its start.
            if (trail.vx == trail.firstX || trail.vy == trail.firstY || trail.faceX != trail.openingX ||
                trail.faceY != trail.openingY)
                return false;
            if (!segmentFits(x, trail.openingX, trail.vx, trail.firstX) ||
                !segmentFits(y, trail.openingY, trail.vy, trail.firstY))
                return false;
            x.segments[trail.openingX].emplace_back(trail.vx, trail.firstX);
            y.segments[trail.openingY].emplace_back(trail.vy, trail.firstY);
            return true;
        }
        if (s.w < 0)
            return false;
    }
    return false;
}

} // namespace

bool traceBooleanCurves(BooleanSide& x, BooleanSide& y, BooleanSide& a, const mat34& ma, const mat34& mb)
{
    BooleanSide& b = &x == &a ? y : x;
    const mat34 ia = inverseTransform(ma), ib = inverseTransform(mb);
    // Walks add to the visited set only: iterating the hit map stays valid.
    for (const auto& entry : x.hits) {
        if (!x.visited.insert(entry.first).second)
            continue;
        if (!walkCurve(entry.first, x, y, a, b, ia, ib))
            return false;
    }
    return true;
}

namespace {

// The face being rebuilt, in its own plane.
struct FacePlane {
    std::unordered_map<int, int> local; // vertex -> local index
    std::vector<int> vertex;            // local index -> vertex
    std::vector<double> points;         // x, y per local index
    std::vector<int> segments;          // local index pairs
    std::unordered_map<uint64_t, int> edgeMap;
};

// The local index of vertex v, adding its point on first sight; -1 when a
// new vertex has no recorded position.
int localIndex(FacePlane& plane, const BooleanSide& m, int v, const Matrix3<double>& r, const dvec3& origin)
{
    const auto found = plane.local.find(v);
    if (found != plane.local.end())
        return found->second;
    dvec3 p;
    if (v < m.oldVertices) {
        p = dvec3(m.mesh->verts[v].position);
    } else {
        const auto known = m.newPositions.find(v);
        if (known == m.newPositions.end())
            return -1;
        p = known->second;
    }
    const dvec3 q = (p - origin) * r;
    const int index = int(plane.vertex.size());
    plane.local.emplace(v, index);
    plane.vertex.push_back(v);
    plane.points.push_back(q.x);
    plane.points.push_back(q.y);
    return index;
}

bool addPlaneSegment(FacePlane& plane, const BooleanSide& m, int v0, int v1, const Matrix3<double>& r,
                     const dvec3& origin)
{
    const int i = localIndex(plane, m, v0, r, origin), j = localIndex(plane, m, v1, r, origin);
    if (i < 0 || j < 0)
        return false;
    plane.segments.push_back(i);
    plane.segments.push_back(j);
    return true;
}

// Every directed side of the triangles once, and every side the edge map
// names among them: anything else would leave a half-edge without a face
// or give one two faces.
bool trianglesFit(const FacePlane& plane, const int* triangles, int count)
{
    std::set<uint64_t> sides;
    for (int t = 0; t < count; ++t)
        for (int c = 0; c < 3; ++c) {
            const int from = plane.vertex[std::size_t(triangles[3 * t + (c + 2) % 3])];
            const int to = plane.vertex[std::size_t(triangles[3 * t + c])];
            if (from == to || !sides.insert(pairKey(from, to)).second)
                return false;
        }
    for (const auto& entry : plane.edgeMap)
        if (!sides.count(entry.first))
            return false;
    return true;
}

// Steps 2.3 to 2.9 of cutting one face.
bool cutFace(BooleanSide& m, int face, const std::vector<std::pair<int, int>>& cuts, bool recordCutMap)
{
    Mesh& mesh = *m.mesh;
    const auto normal = m.normals.find(face);
    if (normal == m.normals.end() || !inRange(face, mesh.faces.size()))
        return false;
    dvec3 from = normal->second, to(0, 0, 1);
    const Matrix3<double> r = rotationBetween(from, to);
    const dvec3 origin(mesh.verts[mesh.faceFirstEdge(face).v0].position);

    const std::vector<int> corners = mesh.faceVerticesOf(face);
    int old = 0;
    for (int v : corners)
        old += v < m.oldVertices ? 1 : 0;
    if (old > 3)
        return false;

    FacePlane plane;
    const std::size_t n = corners.size();
    for (std::size_t i = 0; i < n; ++i)
        if (!addPlaneSegment(plane, m, corners[(i + n - 1) % n], corners[i], r, origin))
            return false;
    const std::vector<int> loop = mesh.faceLoopEdges(face);
    for (const auto& cut : cuts) {
        const int a = cut.first, b = cut.second;
        if ((a < m.oldVertices && b < m.oldVertices) || a == b)
            return false;
        if (plane.edgeMap.count(pairKey(a, b)) || plane.edgeMap.count(pairKey(b, a)))
            return false;
        const int h1 = mesh.addHalfEdge(a, b, -1, -1, -1, -1);
        const int h2 = mesh.addHalfEdge(b, a, -1, -1, -1, -1);
        plane.edgeMap[pairKey(a, b)] = ~h1;
        plane.edgeMap[pairKey(b, a)] = ~h2;
        m.cutEdges.insert(h1);
        m.cutEdges.insert(h2);
        if (recordCutMap) {
            m.cutMap[pairKey(a, b)] = h1;
            m.cutMap[pairKey(b, a)] = h2;
        }
        if (!addPlaneSegment(plane, m, a, b, r, origin))
            return false;
    }
    for (int h : loop) {
        const uint64_t key = pairKey(mesh.edges[h].v0, mesh.edges[h].v1);
        if (plane.edgeMap.count(key))
            return false;
        plane.edgeMap[key] = h;
    }

    const int pointCount = int(plane.vertex.size());
    double* outPoints = nullptr;
    int* triangles = nullptr;
    int outPointCount = 0, triangleCount = 0;
    const bool done = triangulateSegments(plane.points.data(), pointCount, plane.segments.data(),
                                          int(plane.segments.size() / 2), outPoints, outPointCount, triangles,
                                          triangleCount, Refinement::None, TriangulationDomain::Enclosed);
    // A polygon of n corners with m points inside falls into n + 2m - 2
    // triangles; any other count means a point off the face or unused.
    const int inner = pointCount - int(n);
    const bool fits = done && outPointCount == pointCount && triangleCount == int(n) + 2 * inner - 2 &&
                      trianglesFit(plane, triangles, triangleCount);
    if (fits) {
        mesh.faces[face].set(Mesh::ffAlive, false);
        mesh.NeedsCompaction = true;
        const int component = mesh.faces[face].component;
        std::vector<int> corner(3);
        for (int t = 0; t < triangleCount; ++t) {
            for (int c = 0; c < 3; ++c)
                corner[std::size_t(c)] = plane.vertex[std::size_t(triangles[3 * t + c])];
            const int added = mesh.addFaceReusingEdges(corner, plane.edgeMap);
            mesh.faces[added].component = component;
        }
    }
    std::free(outPoints);
    std::free(triangles);
    return fits;
}

} // namespace

namespace {

// The half-edges from firstNew on are the cut faces' own: each pairs with
// the one running the other way between the same two vertices, which is new
// too (every side shared with an uncut face is a reused half-edge).
bool pairNewHalfEdges(Mesh& mesh, int firstNew)
{
    const int edgeCount = int(mesh.edges.size());
    std::unordered_map<uint64_t, int> directed;
    directed.reserve(std::size_t(edgeCount - firstNew));
    for (int h = firstNew; h < edgeCount; ++h)
        if (!directed.emplace(pairKey(mesh.edges[h].v0, mesh.edges[h].v1), h).second)
            return false;
    for (int h = firstNew; h < edgeCount; ++h) {
        Mesh::Edge& e = mesh.edges[h];
        const auto partner = directed.find(pairKey(e.v1, e.v0));
        if (partner == directed.end())
            return false;
        e.twin = partner->second;
    }
    return true;
}

// Stored half-edges and sharp and anchor bits of the curve vertices, which
// only the cut touched. False when a curve vertex ended up in no face.
bool finishCurveVertices(BooleanSide& m, int firstNew)
{
    Mesh& mesh = *m.mesh;
    const int edgeCount = int(mesh.edges.size());
    for (int h = firstNew; h < edgeCount; ++h) {
        Mesh::Vertex& v = mesh.verts[mesh.edges[h].v1];
        if (v.e == Mesh::None)
            v.e = h;
    }
    const int vertexCount = int(mesh.verts.size());
    for (int v = m.oldVertices; v < vertexCount; ++v) {
        const int e = mesh.verts[v].e;
        if (e == Mesh::None || mesh.edges[e].v1 != v || !mesh.edges[e].alive())
            return false;
        mesh.updateVertexSharpness(v);
        mesh.updateVertexAnchor(v);
    }
    return true;
}

} // namespace

bool cutBooleanOperand(BooleanSide& m, bool recordCutMap)
{
    Mesh& mesh = *m.mesh;
    for (const auto& split : m.splits) {
        int h = split.first;
        for (const auto& point : split.second) {
            if (!inRange(h, mesh.edges.size()) || mesh.edges[h].twin < 0)
                return false;
            mesh.splitEdgeAt(h, point.second);
            h = mesh.edges[h].next;
        }
    }
    const int firstNew = int(mesh.edges.size());
    for (const auto& entry : m.segments)
        if (!cutFace(m, entry.first, entry.second, recordCutMap))
            return false;
    // Only the cut faces changed: their twins, vertices and component ids
    // are settled here, and the dead faces wait for the final rebuild, so
    // every vertex and half-edge index the flood and the sewing hold stays.
    return pairNewHalfEdges(mesh, firstNew) && finishCurveVertices(m, firstNew);
}

} // namespace tam
