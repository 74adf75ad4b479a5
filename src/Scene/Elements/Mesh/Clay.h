#pragma once
#include "Scene/Elements/Mesh/Mesh.h"

#include <QtGui/qopengl.h>

#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tam {

class FBO;
class Texture2D;

// A mesh sculpted on the graphics card. compile mirrors every vertex,
// half-edge and face record into one texel of a set of textures, and the
// faces into a buffer of triangle corners that carry only texel codes; the
// brush passes then move the vertices by drawing into those textures.
// Until compiled (and after release) it holds no GPU object and its mesh
// records are the current shape; while compiled the textures are, and
// readBack refreshes the records on demand.
class Clay : public Mesh {
public:
    static constexpr uint32_t RecordTag = 0xE000000Au;

    // Flag bits of a texel code; the code itself is x | y << 14.
    static constexpr uint32_t SharpBit = 0x80000000u;
    static constexpr uint32_t AnchorBit = 0x40000000u;
    static constexpr uint32_t NoRecord = 0x0fffffffu;
    // Widest texture side a texel code can address.
    static constexpr int MaxSide = 1 << 14;

    GLuint CornerBuffer = 0;           // triangle corners; 0 until compiled
    FBO* fboV = nullptr;               // per-vertex targets: Positions, then Deformations
    FBO* fboE = nullptr;               // per-half-edge targets: EdgesNormal (colours)
    FBO* fboF = nullptr;               // per-face target: FacesN
    std::vector<Texture2D*> Positions; // three once compiled (owned by fboV)
    Texture2D* Deformations = nullptr;
    Texture2D* VertsInfo = nullptr;
    Texture2D* EdgesVE = nullptr;
    Texture2D* EdgesHFE = nullptr;
    Texture2D* EdgesNormal = nullptr;
    Texture2D* EdgesColorLight = nullptr;
    Texture2D* EdgesMetalRough = nullptr;
    Texture2D* FacesE = nullptr;
    Texture2D* FacesN = nullptr;
    int Current = 0;     // position texture being sculpted
    int Alternate = 1;   // position texture a stamp stroke writes
    int Snapshot = 2;    // positions at the start of the stroke
    int RenderIndex = 0; // position texture bound for drawing
    // The last compile failed: it is not tried again until the geometry
    // changes (the vertex buffers are marked dirty).
    bool CompileRefused = false;

    // An empty clay, as the scene reader makes one before reading its record.
    Clay();
    // A clay of m's shape and placement, with vertex buffers of its own.
    explicit Clay(const Mesh& m);
    ~Clay() override;

    // (w, h) of the texture holding n records row by row: w = floor(sqrt(n))
    // made even, h = ceil(n / w).
    static std::pair<int, int> textureSize(int n);
    // Texel code of record i in a texture w wide; NoRecord for i < 0.
    static uint32_t texelCode(int i, int w);

    int type() const override { return etCLAY; }
    uint32_t fileTag() const override { return RecordTag; }
    Clay* clone() override;
    // A new plain mesh of the read-back records, owned by the caller.
    Mesh* toMesh() override;
    void subdivide(bool smooth) override;
    bool compile() override;
    void release() override;
    bool isCompiled() const { return CornerBuffer != 0; }

    // --- Drawing (ClayDrawing.cpp) ---
    bool bindBuffers(const TRenderState& state) override;
    Shader* renderShader(const TRenderState& state) override;
    Shader* renderSnakeShader(const TRenderState& state) override;
    void bindTextures(const TRenderState& state) override;
    void render(const TRenderState& state, const mat34& world, int objectId, int drawNumber, int item, int elementId,
                const Material* material, float time) override;
    void renderItems(const TRenderState& state, const mat34& world, const mat34& itemA, bool twoItems,
                     const mat34& itemB, int objectId, int drawNumber, int item, int elementId,
                     const Material* material, float time, int instances) override;

    // The read-back records under the clay's tag; its size and reading are
    // the mesh's.
    void write(OFile& out) const override;

    // Refreshes positions (and per-corner attributes) of the records from
    // the GPU; nothing while not compiled.
    void readBack();
    // The whole Positions[index] texture, three floats per texel, into out
    // (width x height texels).
    void readPositions(int index, void* out);
    int vertexTexels() const;
    // The two normal passes; the caller restores the frame buffer binding.
    void computeFaceNormals();
    void computeCornerNormals();

    // Adds Deformations into the positions (into Positions[Alternate] from
    // Positions[Current] during a stamp stroke).
    void applyDeformations();

protected:
    // readBack for the record writers, which hold the clay as const.
    void readBackForWriting() const;

private:
    bool fitsTextures();
    bool compileChecked();
    void createTargets();
    void uploadRecords();
    bool uploadCorners();
    // Logs why the clay cannot be compiled.
    void refuse(const char* what, long long count);
};

} // namespace tam
