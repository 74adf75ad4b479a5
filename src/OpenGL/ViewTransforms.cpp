/*
 * Defines the shared view matrices, their reset and the mapping from unit screen coordinates to
 * clip space.
 */
#include "OpenGL/ViewTransforms.h"

namespace tam {

Matrix4 ViewToScreen;
Matrix4 ScreenToView;
mat34 WorldToView;
mat34 ViewToWorld;
mat34 CameraTransform;
Matrix3<double> WorldToScreenRotation;
Matrix3<double> ScreenToWorldRotation;
Matrix4 WorldToScreen;
Matrix4 ScreenToWorld;
Matrix4 ViewToScreenOffset;
Matrix4 WorldToScreenOffset;
float MirrorSign = 1.0f;
float MinViewSize = 1.0f;

void resetViewTransforms()
{
    ViewToScreen = ScreenToView = WorldToScreen = ScreenToWorld = Matrix4();
    ViewToScreenOffset = WorldToScreenOffset = Matrix4();
    WorldToView = ViewToWorld = CameraTransform = mat34();
    WorldToScreenRotation = ScreenToWorldRotation = Matrix3<double>();
    MirrorSign = 1.0f;
    MinViewSize = 1.0f;
}

Matrix4 unitScreenToClip()
{
    Matrix4 m;
    for (int i = 0; i < 3; ++i) {
        // Scale sits on the diagonal and the shift in the last row, as row vectors need: 0.25
        // becomes 0.25 * 2 - 1 = -0.5.
        m[i][i] = 2.0;
        m[3][i] = -1.0;
    }
    return m;
}

} // namespace tam
