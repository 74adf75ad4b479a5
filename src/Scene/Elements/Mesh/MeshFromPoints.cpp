#include "Scene/Elements/Mesh/MeshFromPoints.h"

namespace tam {

MeshFromPoints::MeshFromPoints() : Mesh(AttributeLayout::None) { }

MeshFromPoints::MeshFromPoints(const MeshFromPoints& other) : Mesh(other), Points(other.Points) { }

MeshFromPoints::~MeshFromPoints() = default;

void MeshFromPoints::setPoints(const std::deque<vec3>& points)
{
    Points = points;
}

// The copy shares no vertex buffer with its source: copyPlacement gives it
// fresh ones, as a cloned mesh gets.
ConvexHull* ConvexHull::clone()
{
    auto* copy = new ConvexHull(*this);
    copy->copyPlacement(*this);
    return copy;
}

SolidDraw* SolidDraw::clone()
{
    auto* copy = new SolidDraw(*this);
    copy->copyPlacement(*this);
    return copy;
}

} // namespace tam
