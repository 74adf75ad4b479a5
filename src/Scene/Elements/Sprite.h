#pragma once
#include "OpenGL/Texture.h"
#include "Scene/Element.h"
#include "memory/Shared.h"

#include <string>

namespace tam {

// An image placed in the scene as a flat rectangle. Its texture decides its
// kind: a 2D texture (type 12) or the frames of an animated image as a 3D
// texture (type 13). Copies of an object share its sprite (clone is the
// element's own).
class Sprite : public Element {
public:
    static constexpr uint32_t RecordTag = 0xE0000003u;
    // Read as a sprite as well: the record tag of early files.
    static constexpr uint32_t LegacyRecordTag = 0xE0000006u;

    Shared<Texture> Image; // empty until read or loaded

    Sprite() = default;
    ~Sprite() override;

    ElementType type() const override;
    uint32_t fileTag() const override { return RecordTag; }
    int fileSize() const override;
    void write(OFile& out) const override;
    // The record after its tag and size: the texture record. A record
    // without a usable texture record leaves the sprite Invalid.
    void read(IFile& in) override;
    // The picture through the texture cache; returns Invalid.
    bool load(const std::string& path) override;

    void bindTextures(const TRenderState& state) override;
    // An animated image shows another frame as time goes on.
    bool animate(double time) override;

    // --- drawing (SpriteDrawing.cpp) ---
    // The sprite programs by pass: the physically based passes, the paint
    // passes (3, 4) and the plain pass; none for the others.
    Shader* renderShader(const TRenderState& state) override;
    Shader* renderSnakeShader(const TRenderState& state) override;
    // The rectangle drawn as a four-vertex strip placed by quadMatrix then
    // world (the placement of Offset and Scale is not applied); an animated
    // sprite shows the frame of time.
    void render(const TRenderState& state, const mat34& world, int objectId, int drawNumber, int item, int elementId,
                const Material* material, float time) override;
    void renderItems(const TRenderState& state, const mat34& world, const mat34& itemA, bool twoItems,
                     const mat34& itemB, int objectId, int drawNumber, int item, int elementId,
                     const Material* material, float time, int instances) override;
    // The unit square onto the image's rectangle: centred, diagonal 1.
    mat34 quadMatrix() const;
};

} // namespace tam
