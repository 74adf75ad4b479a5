#include "Voxel/MarchingCubes.h"

#include "util/Log.h"
#include "Scene/Elements/Mesh/Mesh.h"
#include "Voxel/MarchingCubesTable.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tam {

void buildCrossingMap(const VoxelColumns& record, CrossingMap& map)
{
    map.axis = record.axis;
    size_t crossings = 0;
    for (const auto& entry : record.columns)
        crossings += entry.second.size();
    map.z.reserve(crossings);
    for (const auto& [key, list] : record.columns) {
        const int a = columnA(key);
        const int b = columnB(key);
        for (float c : list) {
            const int k = int(std::floor(c));
            TAM_ASSERT(float(k) <= c);
            const uint64_t cell = packCell(a, b, k);
            TAM_ASSERT(map.z.find(cell) == map.z.end());
            map.z.emplace(cell, c);
        }
    }
}

namespace {

vec3 unitOrAsIs(const vec3& n)
{
    return n.lengthSquared() > kSmallLengthSquared ? n / n.length() : n;
}

// The normal of the plane fitted through points whose covariance about
// their centroid is given: the direction the covariance spreads least
// along, from the principal minor with the largest determinant. The
// covariance is first divided by its trace, so that whether the result has
// a clear length depends on the points' shape, not on their scale (rings a
// hundredth of a unit across would otherwise fall below the threshold and
// lose their plane).
vec3 planeNormal(float xx, float xy, float xz, float yy, float yz, float zz)
{
    const float trace = xx + yy + zz;
    if (trace > 0) {
        const float k = 1.0f / trace;
        xx *= k, xy *= k, xz *= k, yy *= k, yz *= k, zz *= k;
    }
    const float detX = yy * zz - yz * yz;
    const float detY = xx * zz - xz * xz;
    const float detZ = xx * yy - xy * xy;
    vec3 dir;
    if (detX > detZ && detX > detY)
        dir = vec3(detX, xz * yz - xy * zz, xy * yz - xz * yy);
    else if (!(detX > detZ) && detZ > detY)
        dir = vec3(xy * yz - xz * yy, xy * xz - yz * xx, detZ);
    else
        dir = vec3(xz * yz - xy * zz, detY, xy * xz - yz * xx);
    return unitOrAsIs(dir);
}

} // namespace

vec3 bestFitPlaneNormal(const ScratchArray& points)
{
    const int m = points.size;
    if (m == 3) {
        // Unit unless the points are (nearly) on one line, at any scale.
        const vec3 u = points.data[1] - points.data[0];
        const vec3 v = points.data[2] - points.data[0];
        const vec3 n = cross(u, v);
        const float area = n.lengthSquared();
        return area > kSmallLengthSquared * u.lengthSquared() * v.lengthSquared() ? n / std::sqrt(area) : n;
    }
    vec3 c;
    for (int i = 0; i < m; ++i)
        c += points.data[i];
    if (m > 0)
        c /= float(m);
    float xx = 0, xy = 0, xz = 0, yy = 0, yz = 0, zz = 0;
    for (int i = 0; i < m; ++i) {
        const vec3 r = points.data[i] - c;
        xx += r.x * r.x;
        xy += r.x * r.y;
        xz += r.x * r.z;
        yy += r.y * r.y;
        yz += r.y * r.z;
        zz += r.z * r.z;
    }
    return planeNormal(xx, xy, xz, yy, yz, zz);
}

void emitCubeTriangles(Mesh& mesh, uint8_t cubeCase, const int* v)
{
    const int8_t* row = MarchingCubesTriangles[cubeCase];
    for (int i = 0; i < 15 && row[i] >= 0; i += 3) {
        // The first two swapped: the right-hand normal then points from the
        // inside corners to the outside ones.
        const int a = v[row[i + 1]];
        const int b = v[row[i]];
        const int c = v[row[i + 2]];
        if (a < 0 || b < 0 || c < 0)
            return;
        const int h = int(mesh.edges.size());
        const int f = mesh.addFaceRecord(h, Mesh::None, -1);
        mesh.addHalfEdge(c, a, h + 2, h + 1, -1, f);
        mesh.addHalfEdge(a, b, h, h + 2, -1, f);
        mesh.addHalfEdge(b, c, h + 1, h, -1, f);
        mesh.TriangleTotal += 1;
    }
}

namespace {

void toVoxelisationSpace(Mesh& mesh, const mat34& transform)
{
    for (auto& v : mesh.verts)
        v.position = vec3(transform.transformPoint(dvec3(v.position)));
}

void warnAboutHoles(const Mesh& mesh)
{
    for (const auto& e : mesh.edges) {
        if (e.alive() && e.twin < 0) {
            logLine("Mesh with holes!", LogLevel::Warning);
            return;
        }
    }
}

void placeFallbackVertices(Mesh& mesh, const std::vector<int>& fallback)
{
    for (int i : fallback) {
        if (i < int(mesh.verts.size()) && mesh.verts[i].alive())
            mesh.verts[i].position = mesh.ringAverage(mesh.verts[i]);
    }
}

// The sums a vertex's ring contributes to its mean and its fitted plane,
// taken relative to the vertex: the neighbours lie within a voxel of it,
// so the moments stay well conditioned in single precision.
struct RingMoments {
    vec3 sum;
    float xx = 0, xy = 0, xz = 0, yy = 0, yz = 0, zz = 0;
    int count = 0;
};

// Each vertex moves half-way towards its ring mean, within the plane
// fitted to its ring; all moves are computed from the old positions. Every
// half-edge adds its start to the ring of its end, which is each vertex's
// one-ring on a closed surface, in one pass over the records.
void relax(Mesh& mesh)
{
    const int n = int(mesh.verts.size());
    std::vector<RingMoments> rings(static_cast<size_t>(n));
    for (const Mesh::Edge& e : mesh.edges) {
        if (!e.alive())
            continue;
        RingMoments& m = rings[size_t(e.v1)];
        const vec3 r = mesh.verts[e.v0].position - mesh.verts[e.v1].position;
        m.sum += r;
        m.xx += r.x * r.x;
        m.xy += r.x * r.y;
        m.xz += r.x * r.z;
        m.yy += r.y * r.y;
        m.yz += r.y * r.z;
        m.zz += r.z * r.z;
        ++m.count;
    }
    for (int i = 0; i < n; ++i) {
        Mesh::Vertex& v = mesh.verts[i];
        const RingMoments& m = rings[size_t(i)];
        if (!v.alive() || v.e < 0 || m.count == 0)
            continue;
        const float count = float(m.count);
        const vec3 c = m.sum / count;
        // Covariance about the ring's centroid.
        const float xx = m.xx - count * c.x * c.x, xy = m.xy - count * c.x * c.y, xz = m.xz - count * c.x * c.z;
        const float yy = m.yy - count * c.y * c.y, yz = m.yz - count * c.y * c.z, zz = m.zz - count * c.z * c.z;
        const vec3 normal = planeNormal(xx, xy, xz, yy, yz, zz);
        v.position += tangentialPart(c, normal) / 2.0f;
    }
}

} // namespace

bool marchingCubesFromLayers(VoxelColumns& axis0, VoxelColumns& axis1, VoxelColumns& axis2, Mesh*& out)
{
    out = new Mesh(AttributeLayout::None);
    normalizeColumns(axis0);
    normalizeColumns(axis1);
    normalizeColumns(axis2);
    std::vector<int> fallback;
    const CubeSurface surface = walkCubes(axis0, axis1, axis2, *out, fallback);
    if (surface == CubeSurface::TooLarge) {
        out->roomFor(Mesh::RecordLimit + 1LL, 0, "Marching Cubes");
        return true;
    }
    toVoxelisationSpace(*out, axis0.transform);
    // A closed walk wrote complete records; the bounds follow below, once
    // the vertices have settled.
    if (surface == CubeSurface::Open) {
        out->rebuild(BoundsMode::BoxOnly);
        warnAboutHoles(*out);
    }
    placeFallbackVertices(*out, fallback);
    relax(*out);
    out->updateBounds(BoundsMode::BoxOnly);
    out->geometryChanged();
    return true;
}

} // namespace tam
