#pragma once
// One point under the cursor, as the interaction step picks it: what was hit,
// where, and the frames and brush values taken with it. The view holds the
// hover sample (under the cursor while idle, the anchor of a running
// interaction) and the target sample (the moving one); gesture recorders hold
// lists of them.
#include "math/Matrix3.h"
#include "math/Transform.h"
#include "math/Vector3.h"

#include <cstdint>

namespace tam {

class Tool;

// The parts of a material that a brush sample carries.
struct BrushMaterialValues {
    wvec4 Color{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    wvec4 Light{0, 0, 0, 0};
    int16_t ValueA = 0;
    int16_t ValueB = 0;
};

struct PickSample {
    // How the point was found.
    enum : int {
        None = 0,
        // Geometric projections relative to a reference sample.
        SameDepth = 1,
        // A surface under the cursor.
        Surface = 2,
        NormalPlane = 3,
        TangentPlane = 4,
        AlongNormal = 5,
        // "On Object" found no surface: the point lies at the image-plane depth.
        ImagePlane = 6,
        // The cursor is in the axis cube's navigation circle.
        AxisCube = 7,
    };

    // How a drawn path runs through a drawn point.
    enum DrawnPointKind : int { FreePoint = 0, SharpPoint = 1, ArcPoint = 2, BezierPoint = 3 };

    int Kind = None;
    // Of a drawn point: a DrawnPointKind.
    int PointKind = FreePoint;
    // Stencil 1 at the pixel: a surface was found.
    bool Hit = false;
    // Object id (the 1-based instance id, flag bits masked off), items and
    // element id at the pixel.
    int32_t Ids[4] = {0, 0, 0, 0};
    // Component, patch and face ids at the pixel.
    int32_t ComponentIds[3] = {0, 0, 0};
    // Of swept surfaces: the low half of the face id.
    int32_t SubFace = 0;
    // The picked pixel, y from the bottom.
    int32_t Pixel[2] = {0, 0};
    // Depth-buffer value at the pixel, 0..1.
    float Depth = 0;
    vec3 Normal;
    vec3 Position;
    // World-space size of one pixel at the point.
    vec3 PixelVector;
    // The screen's Z axis (towards the viewer) in world space.
    vec3 ViewDirection;
    // Orientation made by the geometric projections.
    Matrix3<double> Rotation;
    BrushMaterialValues BrushMaterial;
    int32_t BrushMaterialMask = 0xFFFF;
    // Brush radius in pixels for this sample.
    float Radius = 0;
    float StrengthFactor = 1.0f;
    // 1, or 255 for a mirrored symmetry copy.
    uint8_t MirrorSign = 1;
    // The material under the point (colour, light and the two values).
    BrushMaterialValues PickedMaterial;
    // Position minus the reference sample's Position.
    vec3 Delta;
    // World to the picked element's local coordinates.
    mat34 ToLocal;
    // Applied after ToLocal when a sample point is carried into brush space.
    mat34 PostTransform;
    // World transforms of the picked top-level object and instance.
    mat34 ObjectTransform;
    mat34 InstanceTransform;
    // The picked top-level object and instance; not owned.
    Tool* Object = nullptr;
    Tool* Instance = nullptr;

    int objectId() const { return Ids[0] & 0x3fffffff; }
    // Something was found: neither nothing nor the navigation circle.
    bool isHit() const { return Kind != None && Kind != AxisCube; }
    bool samePixel(const PickSample& o) const { return Pixel[0] == o.Pixel[0] && Pixel[1] == o.Pixel[1]; }
    // The picked frame: the instance's world transform.
    mat34 frame() const { return InstanceTransform; }
};

} // namespace tam
