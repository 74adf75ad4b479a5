#pragma once
#include "Scene/Command.h"
#include "Scene/Elements/Mesh/Mesh.h"

#include <QtGui/qopengl.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tam {

class FBO;
class Texture2D;
struct BrushFrame;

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

    ElementType type() const override { return ElementType::etCLAY; }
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
    // the GPU; nothing while not compiled. Outside a draw the main view's
    // context is made current for it; false, with a warning and the records
    // left as they are, when no context can be.
    bool readBack();
    // The whole Positions[index] texture, three floats per texel, into out
    // (width x height texels).
    void readPositions(int index, void* out);
    int vertexTexels() const;
    // The two normal passes; the caller restores the frame buffer binding.
    void computeFaceNormals();
    void computeCornerNormals();

    // --- Brush passes (ClayBrush.cpp): each draws into Deformations of the
    // bound fboV, one quad per copy, added up ---
    void addSub(const std::vector<vec3>& centres, const std::vector<vec3>& normals, float r, float falloff,
                float strength, float height, bool add);
    void addSubDir(const std::vector<vec3>& centres, const std::vector<vec3>& directions,
                   const std::vector<vec3>& normals, float r, float falloff, float strength, float elevation, bool add);
    void addSubStamp(const std::vector<vec3>& centres, const std::vector<vec3>& directions,
                     const std::vector<vec3>& normals, uint32_t mirrorBits, float strength, bool add, bool centred);
    void crease(const std::vector<vec3>& centres, const std::vector<vec3>& directions, const std::vector<vec3>& normals,
                float r, float falloff, float strength, bool crease);
    void deform(const std::vector<vec3>& centres, const std::vector<vec3>& directions, float r, float falloff);
    void deformVolume(const std::vector<vec3>& centres, const std::vector<BrushFrame>& frames, float length, float r);
    void smooth(const std::vector<vec3>& centres, float intensity, float r);
    void pinch(const std::vector<vec3>& centres, float intensity, float r);
    void twist(const std::vector<vec3>& centres, const std::vector<vec3>& axes, float cosA, float sinA, float r);
    // Adds Deformations into the positions (into Positions[Alternate] from
    // Positions[Current] during a stamp stroke).
    void applyDeformations();

    // --- Strokes (ClayStroke.cpp) ---
    // The per-frame step of a stroke: snapshot at its start, one brush step,
    // and at its end new normals and one "Sculpt Clay" command holding self.
    void sculpt(const StrokeList& strokes, const Shared<Element>& self, const StampImage* stamp) override;
    // One brush step: the newest samples of every stroke copy turned into
    // one pass chosen by the first copy's mode.
    void applyBrush(const StrokeList& strokes, int last, bool finishing);
    // Vertex index -> position at stroke start, for every vertex whose
    // current position differs from it.
    std::unordered_map<int, vec3> changedVertices();
    // Exchanges the map's positions with the current ones (undo and redo);
    // the records when not compiled.
    void exchangePositions(std::unordered_map<int, vec3>& positions);

protected:
    // readBack for the record writers, which hold the clay as const.
    void readBackForWriting() const;

private:
    void takeSnapshot();
    bool fitsTextures();
    bool compileChecked();
    void createTargets();
    void uploadRecords();
    bool uploadCorners();
    // Logs why the clay cannot be compiled.
    void refuse(const char* what, long long count);
};

// The undo entry of a clay stroke: for every vertex the stroke moved, the
// position that is not in the clay now (the one before the stroke, right
// after it). Undo and redo are the same exchange.
class CommandSculptClay : public ExchangeCommand {
public:
    // The change list of the stroke that has just finished on clay.
    explicit CommandSculptClay(const Shared<::tam::Element>& clay);

    void exchange() override;
    std::string name() const override { return "Sculpt Clay"; }

    Shared<::tam::Element> Element;
    std::unordered_map<int, vec3> Positions;
};

} // namespace tam
