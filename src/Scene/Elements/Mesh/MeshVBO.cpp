// Rebuilding and uploading a mesh's vertex buffers. The arrays themselves are
// written by MeshBuffers.cpp; this file decides what is rebuilt and moves it
// into the GL buffers.
#include "Scene/Elements/Mesh/Mesh.h"

#include "Scene/Elements/Mesh/MeshBuffers.h"
#include "Scene/VertexBuffer.h"
#include "memory/ScratchLease.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tam {

namespace {

template <class Pad>
struct PadBytes;
template <std::size_t Size, int N>
struct PadBytes<ScratchPad<Size, N>> {
    static constexpr std::size_t value = Size;
};

constexpr std::size_t kPadBytes = PadBytes<ScratchPad0>::value;

void buildBuffers(Mesh& m, bool attributes)
{
    const std::size_t V = std::size_t(meshArrayVertexCount(m));
    const bool positions = m.positionBuffer()->Dirty;
    const bool normals = m.normalBuffer()->Dirty;
    const bool ids = m.componentPatchFaceBuffer()->Dirty;
    // The material mark stands for materials, colours and lights together.
    const bool corners = attributes && m.materialBuffer()->Dirty;
    if (corners) {
        m.colorBuffer()->Dirty = true;
        m.lightBuffer()->Dirty = true;
    }

    struct Part {
        bool wanted;
        VertexBuffer* buffer;
        std::size_t bytesPerVertex;
        char* data = nullptr;
    };
    Part parts[6] = {
        {positions, m.positionBuffer(), kPositionBytes}, {ids, m.componentPatchFaceBuffer(), kIdBytes},
        {corners, m.materialBuffer(), kMaterialBytes},   {normals, m.normalBuffer(), kNormalBytes},
        {corners, m.colorBuffer(), kColorBytes},         {corners, m.lightBuffer(), kLightBytes},
    };
    const auto arraysOf = [&]() {
        MeshArrays a;
        a.positions = reinterpret_cast<float*>(parts[0].data);
        a.ids = reinterpret_cast<int32_t*>(parts[1].data);
        a.materials = reinterpret_cast<int16_t*>(parts[2].data);
        a.normals = reinterpret_cast<uint16_t*>(parts[3].data);
        a.colors = reinterpret_cast<uint8_t*>(parts[4].data);
        a.lights = reinterpret_cast<uint8_t*>(parts[5].data);
        return a;
    };

    std::size_t total = 0;
    for (const Part& p : parts)
        if (p.wanted)
            total += V * p.bytesPerVertex;

    int written = 0;
    if (total == 0) {
        // Nothing of this kind is dirty.
    } else if (total < kPadBytes) {
        // Everything dirty fits the pad together: one walk, side by side
        // (4-byte aligned: the 2-byte and 1-byte arrays come last).
        ScratchLease<ScratchPad0> lease(total);
        char* at = lease.data();
        for (Part& p : parts)
            if (p.wanted) {
                p.data = at;
                at += V * p.bytesPerVertex;
            }
        written = writeMeshArrays(m, arraysOf());
        for (const Part& p : parts)
            if (p.wanted)
                p.buffer->upload(p.data, written * int(p.bytesPerVertex));
    } else {
        // One walk per array, each from the start of the working memory. An
        // array larger than the pad gets a heap block of its own.
        for (Part& p : parts) {
            if (!p.wanted)
                continue;
            ScratchLease<ScratchPad0> lease(V * p.bytesPerVertex);
            for (Part& q : parts)
                q.data = nullptr;
            p.data = lease.data();
            written = writeMeshArrays(m, arraysOf());
            p.buffer->upload(p.data, written * int(p.bytesPerVertex));
            p.data = nullptr;
        }
    }
    m.DrawCount = int(V);
}

} // namespace

bool Mesh::compile()
{
    if (verts.size() < 3 || edges.empty() || faces.empty())
        return false;
    if (!buffersDirty())
        return true;
    if (Sculpting) {
        // Every second call while a stroke runs: positions only.
        if (SculptFrame++ % 2 == 0)
            return true;
        buildStrokePositions();
    } else {
        if (normalBuffer()->Dirty)
            updateNormals();
        if (AttributeKind == AttributeLayout::None)
            buildPlainBuffers();
        else if (AttributeKind == AttributeLayout::Materials)
            buildAttributeBuffers();
    }
    setBuffersDirty(false);
    BuffersBound = false;
    return true;
}

void Mesh::buildPlainBuffers()
{
    buildBuffers(*this, false);
}

void Mesh::buildAttributeBuffers()
{
    buildBuffers(*this, true);
}

void Mesh::buildStrokePositions()
{
    const std::size_t V = std::size_t(meshArrayVertexCount(*this));
    ScratchLease<ScratchPad0> lease(V * kPositionBytes);
    MeshArrays arrays;
    arrays.positions = lease.as<float>();
    const int written = writeMeshArrays(*this, arrays, StrokePositions);
    positionBuffer()->upload(lease.data(), written * kPositionBytes);
}

} // namespace tam
