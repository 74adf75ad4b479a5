#pragma once
#include <QCoreApplication>
#include <QOpenGLContext>

#include "OpenGL/GLAtom.h"

namespace tam {

// GPU objects may outlive the contexts (the caches are released at exit):
// their destructors delete GL objects only while a context is current. After
// the application object is gone no context can be, and Qt's per-thread
// context record may already be destroyed: it is not asked then.
inline bool hasCurrentGLContext()
{
    return gl != nullptr && QCoreApplication::instance() != nullptr && QOpenGLContext::currentContext() != nullptr;
}

} // namespace tam
