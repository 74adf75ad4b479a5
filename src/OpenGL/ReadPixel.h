#pragma once
// One pixel read back from the bound read buffer: the pick reads single
// pixels of several targets each frame the cursor moves.
#include "OpenGL/GLAtom.h"

#include <QOpenGLFunctions_3_3_Core>

#include <cstdint>

namespace tam {

template <class T>
T readPixel(int x, int y, GLenum format, GLenum type)
{
    T value{};
    gl->glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gl->glReadPixels(x, y, 1, 1, format, type, &value);
    return value;
}

struct Ints4 {
    int32_t v[4];
};
struct Floats4 {
    float v[4];
};

} // namespace tam
