#pragma once
// The cursor turned into a world point without reading the card: relative to
// a reference sample (the press point, or the last drawn sample) the point
// keeps the reference depth (same depth), moves in the plane holding the
// reference normal (normal plane), in the tangent plane or along the normal.
// Plain arithmetic over the current view transforms.
#include "Viewport/Projection.h"
#include "input/InteractionTypes.h"
#include "input/PickSample.h"

namespace tam {

// What the projections read and write of the view.
struct CursorView {
    ViewFrame Frame;
    // The camera-space depth of the image plane in pixels: in a perspective
    // view the line of sight through the pixel (x, y) runs along
    // (Width / 2 - x, Height / 2 - y, ImagePlaneDistance), towards the eye.
    float ImagePlaneDistance = 1.0f;
    bool SnapGrid = false;
    float GridStep = 16.0f;
    // The normal plane's in-plane axis in world space; zero until the first
    // projection 3 of a drag chooses it.
    vec3 PlaneAxis;
    // The frame of the normal plane, written when the axis is chosen.
    mat34 PickFrame;
    // The axis of projection 3 in place of the reference normal (the line
    // through a drawing's two axis points), or null.
    const vec3* StageAxis = nullptr;
};

// Fills out (which starts as the caller's start sample: a copy of the
// reference with the common fields of every pick) for the cursor pixel x, y
// (y from the bottom). Projections other than same depth, normal plane,
// tangent plane and along the normal leave it as it is.
void projectCursor(PickProjection projection, CursorView& view, float x, float y, const PickSample& reference,
                   PickSample& out);

} // namespace tam
