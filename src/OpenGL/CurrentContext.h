#pragma once
#include <QOpenGLContext>

#include "OpenGL/GLAtom.h"

namespace tam {

// GPU objects may outlive the contexts (the caches are released at exit):
// their destructors delete GL objects only while a context is current.
inline bool hasCurrentGLContext()
{
    return gl != nullptr && QOpenGLContext::currentContext() != nullptr;
}

} // namespace tam
