/*
 * Turns a picked sample into a brush point: ids, weight and material are copied, while position,
 * normal and radius go from world into brush space.
 */
#include "input/Sculptor.h"

#include "math/Transform.h"

namespace tam {

BrushPoint::BrushPoint(const PickSample& sample)
    : kind(sample.PointKind), pixel(float(sample.Pixel[0]), float(sample.Pixel[1]), 0.0f),
      weight(sample.StrengthFactor), material(sample.BrushMaterial), materialMask(sample.BrushMaterialMask),
      objectId(sample.Ids[0]), faceId(sample.ComponentIds[2]), subFace(sample.SubFace),
      componentId(sample.ComponentIds[0]), patchId(sample.ComponentIds[1])
{
    const mat34 M = composeTransforms(sample.ToLocal, sample.PostTransform);
    // Directions and lengths use only the linear part, so the translation cannot shift them.
    const Matrix3<double> L = M.linear();
    position = vec3(M.transformPoint(dvec3(sample.Position)));
    normal = vec3(normalized(dvec3(sample.Normal) * L));
    // A pixel 0.02 long after L and a Radius of 50 give 0.02 * 50 * 0.5 = 0.5.
    radius = float((dvec3(sample.PixelVector) * L).length()) * sample.Radius * 0.5f;
}

} // namespace tam
