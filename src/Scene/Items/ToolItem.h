#pragma once
// Tools that show one further tool, their item, arranged along their own
// curve: copies per segment or point (Array), copies at the chain ends
// (Ender) or the item bent along the curve (Snake). The item is owned by the
// tool but is not one of its children, so every tree walk visits it
// explicitly.
#include "Scene/Elements/Curve/Curve.h"
#include "Scene/Tool.h"
#include "input/CreationKind.h"

#include <cstdint>
#include <deque>
#include <vector>

namespace tam {

class Curve;
class Mesh;

// How an item tool repeats its item along every second copy.
enum class ArrayKind : uint8_t {
    Plain = 0,  // identity
    Chain = 1,  // quarter turn about z
    Zipper = 2, // mirror of y
    MirrorZ = 3,
    Custom = 4, // the creator's matrix
};

// The matrix applied to every second copy for a kind (custom: identity).
mat34 defaultArrayMatrix(ArrayKind kind);
// The kind of the item tool a snake or array creation kind makes (plain for
// a kind without a pattern).
ArrayKind arrayKindOf(RepeatPattern pattern);

// The first 20 bytes of material, with value 1 and the default switches.
tam::Material itemToolMaterial(const tam::Material& m);

class ToolItem : public Tool {
public:
    Tool* Item = nullptr; // owned; its Parent is this tool
    // The item's position in the file's tool list between reading and
    // resolveLinks; -1 otherwise.
    int ItemIndex = -1;

    ToolItem(const Shared<tam::Element>& element, Tool* item, const mat34& itemOffset, const mat34& frame,
             const mat34& offset, const tam::Material& material);
    ~ToolItem() override;

    ToolKind type() const override { return ToolKind::tkItem; }
    void unlinkOperandsRecorded(std::vector<Tool*>& nodes, std::vector<Tool*>& previous) override;
    void unlinkOperands() override;
    void copySettingsTo(bool inScene, Tool* target, bool link) override;
    Tool* instantiate(bool inScene, const mat34& frame, const mat34& offset) override;
    void setOperandSubtree(bool v) override;
    void deleteMarkedChildren() override;
    void registerIds(std::unordered_map<int, Tool*>& byId) override;
    void collectTools(std::vector<Tool*>& list) override;
    void contains(const Tool* t, bool& found) const override;
    bool animate() override;
    bool isGroup() const override { return true; }
    bool isItem(const Tool* t) const override { return t && t == Item; }
    bool isItemTool() const override { return true; }
    int64_t fileSize() const override { return Tool::fileSize() + 4; }
    void writeBody(OFile& out, ElementIndexMap& elementIndex) const override;
    bool read(IFile& in, int64_t size) override;
    bool resolveLinks(const std::vector<Tool*>& tools, const std::vector<Shared<tam::Element>>& elements) override;
    Tool* itemOf() const override { return Item; }
    void releaseItem() override;

    // Makes tool the item; the previous item (not deleted) loses its parent.
    Tool* setItem(Tool* tool);

protected:
    // The item index and the halving of old item offsets, for readers of
    // their own layout.
    bool readItemIndex(IFile& in);
};

// An item tool whose element is its axis curve.
class ToolItemAxis : public ToolItem {
public:
    // Before a record is read: no element, identity transforms, default
    // material, no item.
    ToolItemAxis();
    ToolItemAxis(const Shared<tam::Element>& axis, Tool* item, const mat34& itemOffset, const mat34& frame,
                 const mat34& offset, const tam::Material& material);

    ToolKind type() const override { return ToolKind::tkItemAxis; }
    Tool* instantiate(bool inScene, const mat34& frame, const mat34& offset) override;

    // The axis as a curve; null when the element is missing or not a curve.
    Curve* axis() const;
    // The axis refreshed with its segment frames up to date; null when
    // there is no axis or it has no segment.
    Curve* framedAxis() const;
    // Element space of the axis into the tool's model space.
    mat34 axisMatrix() const;

protected:
    // The item's own instances as the copies share them: collected once with
    // the identity as parent matrix.
    struct ItemInstances {
        std::vector<Tool*> tools;
        std::vector<mat34> matrices;
        std::vector<int> parents;
        std::vector<int> tags;
    };
    ItemInstances collectItem() const;
    // Appends one copy of the item at copy (item space to world); the first
    // instance hangs under self and carries tag.
    static void appendCopy(const ItemInstances& item, const mat34& copy, int self, int tag, std::vector<Tool*>& tools,
                           std::vector<mat34>& matrices, std::vector<int>& parents, std::vector<int>& tags);
    // A plain group in this tool's place with its settings, for the bakes.
    Tool* makeBakeGroup();
    // Moves this tool's children to the group with undo.
    void moveChildrenTo(Tool* group);
};

// One placement of the item per copy, with the segment that made it.
struct ItemCopy {
    mat34 Matrix;
    int Segment = -1;
};

class Array : public ToolItemAxis {
public:
    static constexpr uint32_t RecordTag = 0xABCDEF04u;

    mat34 ArrayMatrix;
    ArrayKind ArrayType = ArrayKind::Plain;
    // The placement modes (not stored): a copy per curve point or per segment.
    static constexpr uint8_t CopyPerPoint = 0;
    static constexpr uint8_t CopyPerSegment = 1;

    uint8_t EdgeMode = CopyPerSegment;

    Array(const Shared<tam::Element>& axis, Tool* item, const mat34& itemOffset, ArrayKind type, const mat34* custom,
          const mat34& frame, const mat34& offset, const tam::Material& material);
    // Before a record is read.
    Array();

    ToolKind type() const override { return ToolKind::tkArray; }
    Tool* instantiate(bool inScene, const mat34& frame, const mat34& offset) override;
    void collectInstances(std::vector<Tool*>& tools, std::vector<mat34>& matrices, std::vector<int>& parents,
                          std::vector<int>& tags, bool recurse, mat34 m, int parent, int tag) override;
    std::deque<Tool*> explode() override;
    void flipPlacementMode() override { EdgeMode = EdgeMode != CopyPerPoint ? CopyPerPoint : CopyPerSegment; }
    int64_t fileSize() const override { return ToolItem::fileSize() + 97; }
    void write(OFile& out, ElementIndexMap& elementIndex) const override;
    void writeBody(OFile& out, ElementIndexMap& elementIndex) const override;
    bool read(IFile& in, int64_t size) override;

    // The copies in the axis's element space, chain after chain; forBake
    // picks the point frames of the bake in vertex mode.
    std::vector<ItemCopy> copies(bool forBake);

    // Where each chain's copies begin in the last list of copies.
    std::vector<int> ChainStarts;

private:
    bool readOldLayout(IFile& in);
};

class Ender : public ToolItemAxis {
public:
    static constexpr uint32_t RecordTag = 0xABCDEF07u;

    using ToolItemAxis::ToolItemAxis;

    ToolKind type() const override { return ToolKind::tkEnder; }
    Tool* instantiate(bool inScene, const mat34& frame, const mat34& offset) override;
    void collectInstances(std::vector<Tool*>& tools, std::vector<mat34>& matrices, std::vector<int>& parents,
                          std::vector<int>& tags, bool recurse, mat34 m, int parent, int tag) override;
    std::deque<Tool*> explode() override;
    void write(OFile& out, ElementIndexMap& elementIndex) const override;
    bool read(IFile& in, int64_t size) override;

    // One placement per chain end in the axis's element space.
    std::vector<ItemCopy> copies();
};

// The bend of a point (and optionally a normal) of copy c along point
// frames; the processor twin of the vertex programs' bend.
struct SnakeBend {
    const std::deque<PointFrameRecord>* Frames = nullptr;
    float Matrices[2][12] = {};
    float InstancesMul = 1.0f;

    vec3 point(int c, const vec3& p) const;
};

class Snake : public ToolItemAxis {
public:
    static constexpr uint32_t RecordTag = 0xABCDEF08u;
    static constexpr int MaxRepeat = 10000;
    // The stored repeat modes: one copy stretched along the whole curve, one
    // copy per interval between curve points, and from CountedCopies on the
    // stored RepeatCount.
    static constexpr uint8_t StretchedCopy = 0;
    static constexpr uint8_t CopyPerInterval = 1;
    static constexpr uint8_t CountedCopies = 2;
    // The repeat mode a snake creation kind starts with: the drawn snake
    // stretches one copy along its whole curve.
    static uint8_t repeatModeOf(CreationKind kind);

    mat34 ArrayMatrix;
    ArrayKind ArrayType = ArrayKind::Plain;
    uint8_t RepeatMode = CopyPerInterval;
    int32_t RepeatCount = 1; // as stored; see copyCount

    Snake(const Shared<tam::Element>& axis, Tool* item, const mat34& itemOffset, ArrayKind type, uint8_t repeatMode,
          const mat34* custom, const mat34& frame, const mat34& offset, const tam::Material& material);
    // Before a record is read.
    Snake();

    ToolKind type() const override { return ToolKind::tkSnake; }
    tam::Element* element() const override;
    Tool* instantiate(bool inScene, const mat34& frame, const mat34& offset) override;
    void collectInstances(std::vector<Tool*>& tools, std::vector<mat34>& matrices, std::vector<int>& parents,
                          std::vector<int>& tags, bool recurse, mat34 m, int parent, int tag) override;
    bool isGroup() const override { return false; }
    void flipPlacementMode() override { RepeatMode = RepeatMode == StretchedCopy ? CopyPerInterval : StretchedCopy; }
    tam::Shader* renderShader(tam::Element* e, const TRenderState& s) override;
    bool renderBegin(tam::Element* e, const TRenderState& s) override;
    void render(tam::Element* e, const TRenderState& s, const mat34& local, const mat34& world, int id, int drawNumber,
                int item, int elementId) override;
    bool prepare(tam::Element* e) override;
    std::deque<Tool*> explode() override;
    int64_t fileSize() const override { return ToolItem::fileSize() + 102; }
    void write(OFile& out, ElementIndexMap& elementIndex) const override;
    void writeBody(OFile& out, ElementIndexMap& elementIndex) const override;
    bool read(IFile& in, int64_t size) override;

    // The number of copies drawn and baked: the mode's own count, else the
    // stored one kept within [1, MaxRepeat] (a file may hold any value).
    // Modes 0 and 1 write their count back.
    int copyCount();
    // Axis intervals per copy for count copies; 0 without point frames.
    float instancesMul(int count) const;
    // The two item matrices as float rows of the bend (item element space to
    // the item tool's space, the second with ArrayMatrix).
    void itemMatrices(float out[2][12]) const;
    // The item's mesh bent into copyCount copies in the axis's element space;
    // null when the axis has no point frames or the item has no mesh form.
    Mesh* bentMesh();
    // Convert To Mesh: with children to include, the plain conversion;
    // otherwise a plain tool holding the bent mesh (handed back in out), or
    // without element when there is nothing to bend (out null).
    Tool* toMesh(bool groups, bool withChildren, Mesh*& out) override;

private:
    SnakeBend bendOf(Curve& axisCurve, int count) const;
    // Copy copy of the item's mesh (or, without one, its curve) bent and
    // rebuilt.
    tam::Element* bentCopy(tam::Element* e, Mesh* mesh, const SnakeBend& bend, int copy) const;
};

} // namespace tam
