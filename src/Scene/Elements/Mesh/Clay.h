#pragma once
#include "Scene/Elements/Mesh/Mesh.h"

#include <QtGui/qopengl.h>

#include <vector>

namespace tam {

class FBO;
class Texture2D;

// A mesh sculpted on the graphics card: its records are mirrored into
// textures and frame buffers by compile. Until then (and after release) it
// holds no GPU object, and its mesh records are the current shape.
class Clay : public Mesh {
public:
    static constexpr uint32_t RecordTag = 0xE000000Au;

    GLuint CornerBuffer = 0;           // triangle corners; 0 until compiled
    FBO* fboV = nullptr;               // per-vertex targets
    FBO* fboE = nullptr;               // per-half-edge targets
    FBO* fboF = nullptr;               // per-face targets
    std::vector<Texture2D*> Positions; // the three position textures once compiled
    int Current = 0;                   // position texture being sculpted
    int Alternate = 1;                 // position texture a stamp stroke writes
    int Snapshot = 2;                  // positions at the start of the stroke
    int RenderIndex = 0;               // position texture bound for drawing

    // An empty clay, as the scene reader makes one before reading its record.
    Clay();
    // A clay of m's shape and placement, with vertex buffers of its own.
    explicit Clay(const Mesh& m);
    ~Clay() override;

    int type() const override { return etCLAY; }
    uint32_t fileTag() const override { return RecordTag; }
    // The mesh record under the clay's tag; its size and reading are the mesh's.
    void write(OFile& out) const override;
};

} // namespace tam
