#pragma once
#include "Scene/Elements/Mesh/Mesh.h"

#include <deque>

namespace tam {

// A mesh that also keeps the point set it is built from: the drawn convex
// hulls and drawn solids gather their points here while the user draws, and
// the shape is rebuilt from them (buildConvexHull).
//
// Cloning a plain point-set mesh gives a plain Mesh without the points; the
// two drawn kinds below clone themselves whole.
class MeshFromPoints : public Mesh {
public:
    std::deque<vec3> Points;

    MeshFromPoints();
    MeshFromPoints(const MeshFromPoints& other);
    ~MeshFromPoints() override;

    // Points becomes a copy of points, in order.
    void setPoints(const std::deque<vec3>& points);
};

// The element of a drawn convex hull: its mesh is the hull of its points.
class ConvexHull : public MeshFromPoints {
public:
    ConvexHull() = default;
    ConvexHull(const ConvexHull& other) = default;

    // A copy with the points and placement and buffers of its own.
    ConvexHull* clone() override;
};

// The element of a drawn solid, grown one hull at a time. The drawing code
// keeps five counts here (the record counts before the last hull, so that
// the last hull can be replaced); they start at zero.
class SolidDraw : public MeshFromPoints {
public:
    int Settings[5] = {0, 0, 0, 0, 0};

    SolidDraw() = default;
    SolidDraw(const SolidDraw& other) = default;

    // A copy with the points, the five counts, placement and buffers of its own.
    SolidDraw* clone() override;
};

} // namespace tam
