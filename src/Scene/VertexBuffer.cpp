#include "Scene/VertexBuffer.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions_3_3_Core>

namespace tam {

VertexBuffer::~VertexBuffer()
{
    // Without a current context there is nothing we may call; the buffer
    // then goes with its context.
    if (Id && gl && QOpenGLContext::currentContext())
        gl->glDeleteBuffers(1, &Id);
    Id = 0;
}

void VertexBuffer::upload(const void* data, int bytes)
{
    if (!Id)
        gl->glGenBuffers(1, &Id);
    gl->glBindBuffer(GL_ARRAY_BUFFER, Id);
    if (bytes == Size && Size > 0)
        gl->glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, data);
    else
        gl->glBufferData(GL_ARRAY_BUFFER, bytes, data, GL_STATIC_DRAW);
    gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
    Size = bytes;
    Dirty = false;
}

} // namespace tam
