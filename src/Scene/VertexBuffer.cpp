#include "Scene/VertexBuffer.h"

#include "OpenGL/CurrentContext.h"

#include <QOpenGLFunctions_3_3_Core>

namespace tam {

VertexBuffer::~VertexBuffer()
{
    // Without a current context there is nothing we may call; the buffer
    // then goes with its context.
    if (Id && hasCurrentGLContext())
        gl->glDeleteBuffers(1, &Id);
    Id = 0;
}

void VertexBuffer::upload(const void* data, int bytes)
{
    // The name exists from the first upload on, also for a clean buffer.
    if (!Id)
        gl->glGenBuffers(1, &Id);
    if (!Dirty)
        return;
    gl->glBindBuffer(GL_ARRAY_BUFFER, Id);
    if (bytes == Size) {
        gl->glBufferSubData(GL_ARRAY_BUFFER, 0, Size, data);
    } else {
        Size = bytes;
        gl->glBufferData(GL_ARRAY_BUFFER, bytes, data, GL_DYNAMIC_DRAW);
    }
    gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
    Dirty = false;
}

void VertexBuffer::uploadParts(const Part* parts, std::size_t count)
{
    gl->glBindBuffer(GL_ARRAY_BUFFER, Id);
    for (std::size_t i = 0; i < count; ++i)
        gl->glBufferSubData(GL_ARRAY_BUFFER, parts[i].offset, parts[i].bytes, parts[i].data);
    gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
    Dirty = false;
}

void* VertexBuffer::beginWrite(int offset, int bytes, MapAccess access)
{
    gl->glBindBuffer(GL_ARRAY_BUFFER, Id);
    // Explicit flushes tell the driver which parts changed, so that it need
    // not take over the whole mapped range.
    GLbitfield bits = GL_MAP_WRITE_BIT | GL_MAP_FLUSH_EXPLICIT_BIT;
    if (access == MapAccess::ReadWrite)
        bits |= GL_MAP_READ_BIT;
    void* at = gl->glMapBufferRange(GL_ARRAY_BUFFER, offset, bytes, bits);
    if (!at) {
        gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
        return nullptr;
    }
    mappedOffset_ = offset;
    return at;
}

bool VertexBuffer::finishWrite(const Part* parts, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        gl->glFlushMappedBufferRange(GL_ARRAY_BUFFER, parts[i].offset - mappedOffset_, parts[i].bytes);
    const bool kept = gl->glUnmapBuffer(GL_ARRAY_BUFFER) == GL_TRUE;
    gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
    Dirty = !kept;
    return kept;
}

} // namespace tam
