#pragma once
#include "OpenGL/GLAtom.h"

#include <cstddef>
#include <cstdint>

namespace tam {

// One GL array buffer of an element. It is filled by upload(), not through
// compile()/enable(), and is never part of a GLAtomGroup. Copies of an
// element share their buffers through handles; the last handle deletes it.
class VertexBuffer : public GLAtom {
public:
    unsigned int Id = 0; // GL name, 0 = not created
    int Size = 0;        // bytes last allocated
    bool Dirty = true;

    VertexBuffer() = default;
    VertexBuffer(const VertexBuffer&) = delete;
    VertexBuffer& operator=(const VertexBuffer&) = delete;
    ~VertexBuffer() override;

    bool compile() override { return false; }
    bool enable() override { return false; }
    void disable() override { }

    // Creates the buffer name on first use; then, only while Dirty, fills
    // the buffer and clears Dirty. An upload of the same byte count as the
    // last one rewrites the storage in place, another count reallocates it.
    // Needs a current GL context.
    void upload(const void* data, int bytes);

    // A run of bytes to write at a byte offset of the buffer.
    struct Part {
        int offset;
        int bytes;
        const void* data;
    };
    // Rewrites the parts in place, the rest of the buffer keeping its
    // contents, and clears Dirty. The parts must lie within Size of a
    // buffer that exists. Needs a current GL context.
    void uploadParts(const Part* parts, std::size_t count);
    // What the caller of beginWrite does with the mapped bytes.
    enum class MapAccess { Write, ReadWrite };
    // Bytes [offset, offset + bytes) of a buffer that exists, mapped for the
    // caller to write into (and to read first, by access), the rest keeping
    // its contents; null when the driver refuses (nothing is mapped then).
    // The pointer may be used from any thread until finishWrite; no GL call
    // may come in between.
    void* beginWrite(int offset, int bytes, MapAccess access = MapAccess::Write);
    // Ends the mapping of beginWrite: the driver takes over only the parts
    // (offset and bytes; data unused), which must cover every byte written.
    // Clears Dirty; false when the storage was lost meanwhile and the
    // buffer must be filled again.
    bool finishWrite(const Part* parts, std::size_t count);

private:
    int mappedOffset_ = 0;
};

} // namespace tam
