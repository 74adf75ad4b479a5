#pragma once
// One point under the cursor, as the interaction step picks it: what was hit,
// where, and the frames and brush values taken with it. The view holds the
// picked and the hovered sample; gesture recorders hold lists of them.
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
    enum : int {
        None = 0,
        // A surface under the cursor.
        Surface = 2,
        // "On Object" found no surface: the point lies at the image-plane depth.
        ImagePlane = 6,
        // The cursor is in the axis cube's navigation circle.
        AxisCube = 7,
    };

    int Kind = None;
    int Item = 0;
    // Stencil 1 at the pixel: a surface was found.
    bool Hit = false;
    // Id record at the pixel: 1-based instance id in the low 30 bits of the
    // first value (two flag bits above), the element id last.
    int ObjectItemsElement[4] = {0, 0, 0, 0};
    int ComponentPatchFaces[3] = {0, 0, 0};
    int Extra = 0;
    // Mouse pixel, y from the bottom.
    int PixelX = 0, PixelY = 0;
    // Depth-buffer value at the pixel, 0..1.
    float Depth = 0;
    vec3 Normal;
    vec3 Point;
    // World-space size of one pixel at the point.
    vec3 PixelVector;
    // Orientation at the point (normal and drag direction).
    Matrix3<double> Frame;
    BrushMaterialValues BrushMaterial;
    int BrushMaterialMask = 0xFFFF;
    // Brush radius in pixels when the sample was made.
    float Radius = 0;
    float Scale = 1.0f;
    int IndexA = -1, IndexB = -1;
    int64_t Stamp = 0;
    int Counter = 0;
    // Offset of Point from the reference sample's point.
    vec3 Delta;
    mat34 ElementFrame;
    mat34 ObjectFrame;
    mat34 PickFrame;
    mat34 Transform;
    int64_t Serial = 0;
    // The picked tool; not owned.
    tam::Tool* Tool = nullptr;

    // The instance id without its flag bits.
    int objectId() const { return ObjectItemsElement[0] & 0x3fffffff; }
};

} // namespace tam
