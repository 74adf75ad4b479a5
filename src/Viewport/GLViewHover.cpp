// Hover and pick of the frame until the viewport's gesture handling exists:
// no gesture runs, so no preview changes, and the only thing found under the
// cursor is the navigation circle of the orientation gizmo.
#include "Viewport/GLView.h"

namespace tam {

bool GLView::updateDrag(const PickSample*)
{
    return false;
}

bool GLView::updateHover()
{
    return false;
}

void GLView::updatePickedFrame(bool, bool) { }

PickSample GLView::pickAtMouse(PickProjection, const PickSample*)
{
    PickSample sample;
    sample.Pixel[0] = MouseX;
    sample.Pixel[1] = MouseY;
    // The gizmo's square has the side s in the top-right corner; its circle
    // of radius 0.9 L about the square's centre navigates.
    const float s = axisCubeSize();
    const float L = s * 0.5f;
    const float dx = float(MouseX) - (float(Width) - L), dy = float(MouseY) - (float(Height) - L);
    if (dx * dx + dy * dy <= 0.81f * L * L)
        sample.Kind = PickSample::AxisCube;
    return sample;
}

} // namespace tam
