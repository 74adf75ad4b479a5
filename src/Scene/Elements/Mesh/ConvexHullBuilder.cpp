#include "Scene/Elements/Mesh/ConvexHullBuilder.h"

#include "util/Log.h"
#include "Scene/Elements/Mesh/Mesh.h"
#include "Scene/Elements/Mesh/Triangulation.h"
#include "memory/ScratchLease.h"

#include <libqhullcpp/Qhull.h>
#include <libqhullcpp/QhullError.h>
#include <libqhullcpp/QhullFacetList.h>
#include <libqhullcpp/QhullVertex.h>
#include <libqhullcpp/QhullVertexSet.h>

#include <QString>

#include <array>
#include <cmath>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tam {

namespace {

// The hull as plain lists, built completely before the mesh is touched.
struct HullLists {
    std::vector<vec3> positions;
    std::vector<std::array<int, 3>> triangles;
};

enum class HullOutcome { Built, Degenerate, TriangulationFailed };

// Qhull reads the coordinates in place, so the lease must outlive it.
HullOutcome flatHull(const PlaneOutline& plane, const mat34& planeToWorld, bool final, HullLists& out)
{
    PlaneOutline corners;
    {
        const std::size_t n = plane.size();
        ScratchLease<ScratchPad0> lease(n * 2 * sizeof(double));
        double* xy = lease.as<double>();
        for (std::size_t i = 0; i < n; ++i) {
            xy[2 * i] = plane[i].x;
            xy[2 * i + 1] = plane[i].y;
        }
        orgQhull::Qhull qhull;
        try {
            qhull.runQhull("", 2, int(n), xy, "Qt");
        } catch (const orgQhull::QhullError&) {
            return HullOutcome::Degenerate;
        }
        for (const orgQhull::QhullVertex& v : qhull.vertexList()) {
            const double* c = v.point().coordinates();
            corners.push_back(PlanePoint(c[0], c[1]));
        }
    }
    // The Delaunay triangulation of the hull corners; the finished shape
    // gets a quality triangulation, which may add points.
    PlaneOutline points;
    TriangleList triangles;
    if (!triangulateOutline(corners, points, triangles, final ? Refinement::InsideAndBoundary : Refinement::None,
                            TriangulationDomain::ConvexHull) ||
        triangles.empty())
        return HullOutcome::TriangulationFailed;
    for (const PlanePoint& p : points)
        out.positions.push_back(vec3(planeToWorld.transformPoint(dvec3(p.x, p.y, 0))));
    for (const TriangleIndices& t : triangles)
        out.triangles.push_back({t[0], t[1], t[2]});
    return HullOutcome::Built;
}

HullOutcome solidHull(const std::vector<dvec3>& points, HullLists& out)
{
    const std::size_t n = points.size();
    ScratchLease<ScratchPad0> lease(n * 3 * sizeof(double));
    double* xyz = lease.as<double>();
    for (std::size_t i = 0; i < n; ++i) {
        xyz[3 * i] = points[i].x;
        xyz[3 * i + 1] = points[i].y;
        xyz[3 * i + 2] = points[i].z;
    }
    orgQhull::Qhull qhull;
    try {
        qhull.runQhull("", 3, int(n), xyz, "Qt");
    } catch (const orgQhull::QhullError&) {
        return HullOutcome::Degenerate;
    }

    std::unordered_map<unsigned, int> index;
    std::vector<dvec3> exact;
    for (const orgQhull::QhullVertex& v : qhull.vertexList()) {
        const double* c = v.point().coordinates();
        index[unsigned(v.id())] = int(out.positions.size());
        exact.push_back(dvec3(c[0], c[1], c[2]));
        out.positions.push_back(vec3(exact.back()));
    }
    // A facet lists its vertices in no fixed turning order: Qhull's
    // top-orient bit tells which way they turn. In its vertex order a
    // top-oriented facet turns clockwise seen from outside, the others
    // counter-clockwise.
    for (const orgQhull::QhullFacet& facet : qhull.facetList()) {
        const orgQhull::QhullVertexSet vertices = facet.vertices();
        if (vertices.size() != 3)
            return HullOutcome::Degenerate; // "Qt" gives triangles only
        std::array<int, 3> t{index.at(unsigned(vertices[0].id())), index.at(unsigned(vertices[1].id())),
                             index.at(unsigned(vertices[2].id()))};
        if (facet.isTopOrient())
            std::swap(t[1], t[2]);
        out.triangles.push_back(t);
    }
    if (out.triangles.empty())
        return HullOutcome::Degenerate;

    // The orientation bit is consistent between neighbouring facets, so the
    // sign of the enclosed volume tells whether the whole hull faces out.
    dvec3 centre;
    for (const dvec3& p : exact)
        centre += p;
    centre /= double(exact.size());
    double volume = 0;
    for (const auto& t : out.triangles)
        volume += dot(exact[std::size_t(t[0])] - centre,
                      cross(exact[std::size_t(t[1])] - centre, exact[std::size_t(t[2])] - centre));
    if (volume < 0)
        for (auto& t : out.triangles)
            std::swap(t[1], t[2]);
    return HullOutcome::Built;
}

} // namespace

void buildConvexHull(Mesh& mesh, const std::deque<vec3>& points, bool final)
{
    if (mesh.verts.empty() && points.empty())
        return;

    // The mesh's own vertices take part, so a hull grows with every call.
    Outline3 gathered;
    for (const Mesh::Vertex& v : mesh.verts)
        if (v.alive())
            gathered.push_back(dvec3(v.position));
    for (const vec3& p : points)
        gathered.push_back(dvec3(p));
    // A point that is not finite has no place in a hull and would make
    // Qhull's arithmetic meaningless.
    Outline3 usable;
    for (const dvec3& p : gathered)
        if (isFinite(p))
            usable.push_back(p);

    HullLists hull;
    HullOutcome outcome = HullOutcome::Degenerate;
    if (!usable.empty()) {
        PlaneOutline plane;
        mat34 planeToWorld;
        if (projectToBestFitPlane(usable, plane, planeToWorld, 1e-4))
            outcome = flatHull(plane, planeToWorld, final, hull);
        else
            outcome = solidHull(std::vector<dvec3>(usable.begin(), usable.end()), hull);
    }

    if (outcome == HullOutcome::TriangulationFailed) {
        if (final)
            logLine("Convex hull: the flat hull could not be triangulated. ", LogLevel::Warning);
        return;
    }
    mesh.clear();
    if (outcome == HullOutcome::Degenerate) {
        // Nothing to draw: the old buffers must not stay on screen.
        mesh.touch();
        mesh.resetBuffers();
        if (final)
            logLine("Convex hull: it needs at least three points that do not lie on one line. ", LogLevel::Warning);
        return;
    }
    for (const vec3& p : hull.positions)
        mesh.addVertex(p);
    for (const auto& t : hull.triangles)
        mesh.addFace({t[0], t[1], t[2]});
    mesh.rebuild(BoundsMode::BoxOnly);
    // While drawing every edge shows; the finished hull shades each flat
    // side smoothly.
    mesh.markSharpEdges(final ? 1.0f : 0.0f);
}

} // namespace tam
