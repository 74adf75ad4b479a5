/*
 * Makes whole-mesh edits undoable by copying the data the mesh cannot derive, and makes
 * subdivision a command on top of that. The snapshot is taken in the base constructor, so it
 * precedes the subdivision done in the derived one. Undo writes the snapshot back and rebuilds the
 * remaining links, while redo subdivides the restored mesh again instead of storing the result.
 */
#include "Scene/Elements/Mesh/MeshCommands.h"

#include "util/Assert.h"
#include "Scene/SceneHistory.h"

namespace tam {

namespace {

// The low 27 bits of a packed face entry: first half-edge 5 with flags 2 is stored as 5 + (2 <<
// 27) = 268435461, and undo splits it again.
constexpr uint32_t kFaceEdgeMask = (1u << 27) - 1;

} // namespace

CommandSaveMesh::CommandSaveMesh(const Shared<::tam::Element>& element) : Element(element)
{
    // The lists stay empty then, so undo must not be run on such a command: it would resize the
    // mesh to nothing.
    if (!History::instance().Enabled)
        return;
    TAM_ASSERT(element->isMesh());
    const Mesh& mesh = *static_cast<const Mesh*>(element.get());
    Kind = mesh.AttributeKind;
    for (const Mesh::Vertex& v : mesh.verts) {
        Vertices.push_back(VertexEntry{v.position, v.e});
        VertexFlags.push_back(uint8_t(v.flags));
    }
    for (const Mesh::Edge& e : mesh.edges) {
        EdgeEnds.push_back(e.v1);
        EdgePrevs.push_back(e.prev);
        EdgeFlags.push_back(uint8_t(e.flags));
    }
    CornerMaterials = mesh.cornerMaterials;
    CornerValues = mesh.cornerValues;
    for (const Mesh::Face& f : mesh.faces)
        FaceEdges.push_back((uint32_t(f.edge) & kFaceEdgeMask) | (uint32_t(f.flags) << 27));
}

CommandSaveMesh::~CommandSaveMesh() = default;

bool CommandSaveMesh::undo()
{
    Mesh& mesh = *static_cast<Mesh*>(Element.get());
    // The kind may have changed since the snapshot; the corner lists are
    // only meaningful in the kind they were taken in.
    if (mesh.AttributeKind != Kind)
        mesh.setAttributeKind(Kind);

    mesh.resizeVertices(int(Vertices.size()));
    for (std::size_t i = 0; i < Vertices.size(); ++i) {
        Mesh::Vertex& v = mesh.verts[i];
        v.position = Vertices[i].position;
        v.e = Vertices[i].e;
        v.flags = VertexFlags[i];
    }
    mesh.resizeEdges(int(EdgeEnds.size()));
    for (std::size_t i = 0; i < EdgeEnds.size(); ++i) {
        Mesh::Edge& e = mesh.edges[i];
        e.v1 = EdgeEnds[i];
        e.prev = EdgePrevs[i];
        e.flags = EdgeFlags[i];
    }
    // Copied, not moved out, so the snapshot serves again after a redo.
    mesh.cornerMaterials = CornerMaterials;
    mesh.cornerValues = CornerValues;
    mesh.resizeFaces(int(FaceEdges.size()));
    for (std::size_t i = 0; i < FaceEdges.size(); ++i) {
        Mesh::Face& f = mesh.faces[i];
        f.edge = int32_t(FaceEdges[i] & kFaceEdgeMask);
        f.flags = FaceEdges[i] >> 27;
    }
    // Must come last: it works from the end vertices, prev links and face starts written above.
    mesh.rebuildFromLoops();
    Done = !Done;
    return Done;
}

CommandSubdivideMesh::CommandSubdivideMesh(const Shared<::tam::Element>& element) : CommandSaveMesh(element)
{
    Type = ctSubdivideMesh;
    // A step always adds half-edges; one that adds none was refused (the
    // index fields would overflow) or had nothing to split.
    const std::size_t before = static_cast<const Mesh*>(Element.get())->edges.size();
    Element->subdivide(true);
    Changed = static_cast<const Mesh*>(Element.get())->edges.size() != before;
}

// The subdivision happens while the command is built, so the mesh is already changed before the
// push. An unchanged mesh leaves no history entry; otherwise the history takes over the command,
// which must not be used here afterwards.
bool pushSubdivideMesh(const Shared<::tam::Element>& element)
{
    auto* command = new CommandSubdivideMesh(element);
    if (!command->Changed) {
        delete command;
        return false;
    }
    History::instance().push(command);
    return true;
}

bool CommandSubdivideMesh::redo()
{
    Element->subdivide(true);
    Done = !Done;
    return Done;
}

std::string CommandSubdivideMesh::name() const
{
    return "Subdivide Mesh";
}

} // namespace tam
