// Bounding data of the vertex-buffer elements: the box of their points and
// the placement (Offset, Scale) that centres and sizes them.
#include "Scene/Element.h"

#include <cfloat>
#include <cmath>

namespace tam {

void ElementVBO::boundingBox(double box[6], const mat34& m) const
{
    if (m == mat34::identity()) {
        pointBox(box);
        return;
    }
    for (int i = 0; i < 3; ++i) {
        box[i] = double(FLT_MAX);
        box[i + 3] = -double(FLT_MAX);
    }
    const int n = pointCount();
    for (int k = 0; k < n; ++k)
        extendBox(box, m.transformPoint(dvec3(pointAt(k))));
}

void ElementVBO::pointBox(double box[6]) const
{
    for (int i = 0; i < 3; ++i) {
        box[i] = double(FLT_MAX);
        box[i + 3] = -double(FLT_MAX);
    }
    const int n = pointCount();
    for (int k = 0; k < n; ++k)
        extendBox(box, dvec3(pointAt(k)));
}

void ElementVBO::updateBounds(BoundsMode mode)
{
    const int n = pointCount();
    if (n == 0)
        return;
    double box[6];
    boundingBox(box, mat34::identity());
    for (int i = 0; i < 3; ++i) {
        BoxMin[i] = box[i];
        BoxMax[i] = box[i + 3];
    }
    if (mode == BoundsMode::Centroid) {
        // Summed in double: a float sum drifts on meshes of millions of points.
        dvec3 sum;
        for (int k = 0; k < n; ++k)
            sum += dvec3(pointAt(k));
        Offset = vec3(sum * (1.0 / double(n)));
        float farthest = 0.0f;
        for (int k = 0; k < n; ++k)
            farthest = std::max(farthest, (pointAt(k) - Offset).lengthSquared());
        Scale = farthest > 0.0f ? 2.0f * std::sqrt(farthest) : 1.0f;
    } else if (mode == BoundsMode::BoxCentre) {
        Offset = vec3(dvec3((box[0] + box[3]) * 0.5, (box[1] + box[4]) * 0.5, (box[2] + box[5]) * 0.5));
        const double extent = std::max(box[3] - box[0], std::max(box[4] - box[1], box[5] - box[2]));
        Scale = extent > 0.0 ? float(extent) : 1.0f;
    }
}

} // namespace tam
