#pragma once
#include "Scene/Command.h"
#include "Scene/Elements/Mesh/Mesh.h"
#include "Scene/Elements/Mesh/MeshSwapMemo.h"
#include "memory/Shared.h"

#include <cstdint>
#include <deque>
#include <vector>
#include <string>

namespace tam {

// Undo of an edit that rebuilds a whole mesh: the constructor snapshots the
// mesh's independent data (positions, flags, end vertices, prev links,
// corner data, face starts), undo writes it back and rebuilds the rest.
// While the history is off no snapshot is taken: the history deletes such a
// command at once.
class CommandSaveMesh : public Command {
public:
    struct VertexEntry {
        vec3 position;
        int32_t e;
    };

    explicit CommandSaveMesh(const Shared<::tam::Element>& element);
    ~CommandSaveMesh() override;

    bool undo() override;

    Shared<::tam::Element> Element;
    // The attribute kind the corner lists belong to; restored before them.
    AttributeLayout Kind = AttributeLayout::None;
    std::deque<VertexEntry> Vertices;
    std::deque<uint8_t> VertexFlags;
    std::deque<int32_t> EdgeEnds;
    std::deque<int32_t> EdgePrevs;
    std::deque<uint8_t> EdgeFlags;
    std::vector<Mesh::CornerMaterial> CornerMaterials;
    std::vector<uint32_t> CornerValues;
    std::deque<uint32_t> FaceEdges; // first half-edge in bits 0-26, flags in bits 27-31
};

// Subdivides the mesh once, with smoothing, when built and on every redo;
// undo restores the mesh as it was before.
class CommandSubdivideMesh : public CommandSaveMesh {
public:
    explicit CommandSubdivideMesh(const Shared<::tam::Element>& element);

    bool redo() override;
    std::string name() const override;

    // The step changed the mesh; false when it was refused.
    bool Changed = false;
};

// Subdivides the mesh once and records it in the history; a refused step
// (the mesh would outgrow its index fields) pushes nothing and gives false.
bool pushSubdivideMesh(const Shared<::tam::Element>& element);

// Undo of a sculpt stroke: the positions the stroke moved (before it, or
// after it once undone), exchanged with the element's own on undo and redo.
// The element is held by its handle, so the command never outlives it.
// Target is the element class; it names the entry type and swaps entries.
template <class Target>
class CommandSculptPositions : public ExchangeCommand {
public:
    explicit CommandSculptPositions(const Shared<::tam::Element>& element) : Element(element)
    {
        Type = ctSculptPositions;
    }

    void exchange() override { static_cast<Target*>(Element.get())->swapPositions(Entries); }
    std::string name() const override { return "Sculpt Positions"; }

    Shared<::tam::Element> Element;
    std::deque<typename Target::PositionEntry> Entries; // in vertex order
};

// The mesh's own, which keeps what its swaps learn for the next ones.
class CommandSculptMeshPositions : public CommandSculptPositions<Mesh> {
public:
    using CommandSculptPositions<Mesh>::CommandSculptPositions;

    void exchange() override { static_cast<Mesh*>(Element.get())->swapPositions(Entries, Memo); }

    // Shared: the mesh keeps it until the swap is shown, even when the
    // history drops the command before that.
    std::shared_ptr<MeshSwapMemo> Memo = std::make_shared<MeshSwapMemo>();
};

} // namespace tam
