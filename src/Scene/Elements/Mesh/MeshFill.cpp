/*
 * Replaces the mesh with the triangulation of a cleaned outline, linking the records in a final
 * rebuild.
 */
#include "Scene/Elements/Mesh/Mesh.h"

#include "Scene/Elements/Mesh/Triangulation.h"

namespace tam {

bool Mesh::fillPolygon(std::deque<Vector3<double>> outline, Refinement refinement, TriangulationDomain domain)
{
    cleanPolygon(outline, 1e-4);
    Outline3 points;
    TriangleList triangles;
    if (!triangulatePolygon(outline, points, triangles, refinement, domain) || triangles.empty())
        return false;
    // Cleared only after triangulation succeeds, so failure keeps the old mesh; triangle indices
    // then match the vertices added from zero.
    clear();
    for (const dvec3& p : points)
        addVertex(vec3(p));
    for (const TriangleIndices& t : triangles)
        addFace({t[0], t[1], t[2]});
    rebuild(BoundsMode::BoxOnly);
    return true;
}

} // namespace tam
