#pragma once
#include "Scene/RenderState.h"
#include "OpenGL/Shader.h"
#include "Scene/Element.h"
#include "Scene/Material.h"
#include "input/InteractionTypes.h"
#include "math/Matrix3.h"
#include "math/Transform.h"
#include "math/Vector3.h"
#include "memory/Shared.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <unordered_map>
#include <vector>

namespace tam {

class IFile;
class OFile;
class Tool;

// An object kept outside the scene tree (a tool slot or palette entry) that
// scene files store as an object group: the slot's view transform, the
// group's tag (the slot kind) and the object, which the list does not own.
struct SlotObject {
    mat34 Transform;
    int Kind = 0;
    Tool* Object = nullptr;
};

// Tool kinds (`type`). Kinds 6 and 8 are tested but have no class.
enum class ToolKind : int {
    tkPlain = 0,
    tkItem = 1,
    tkItemAxis = 2,
    tkArray = 3,
    tkSnake = 4,
    tkEnder = 5,
    tkKind6 = 6,
    tkRoot = 7,
    tkKind8 = 8,
};

// Which linked copies an edit of one object reaches: the object alone, every
// copy in the scene, or the copies under the object's own parent.
enum class LinkScope { Self, AllLinks, SameParent };

// A node of the scene's object tree. It shows at most one element (a tool
// without one is a group), places it with two transforms, carries the
// object's material and animation settings, owns its children and belongs to
// a ring of linked copies that share edits.
//
// Transforms: a point p of the element maps into the parent's space as
// Offset(Frame(p)). The space between the two is the pivot's: a rotation
// appended to Frame turns element and children about the pivot, Offset
// places the pivot in the parent.
//
// Link ring: Next points to the next linked copy; an unlinked tool points to
// itself. Every ring walk starts at a tool and follows Next back to it.
class Tool {
public:
    // Bits of Flags.
    static constexpr uint16_t Shown = 0x01;       // drawn at all
    static constexpr uint16_t Highlighted = 0x02; // selected; never stored in files
    static constexpr uint16_t SeeThrough = 0x04;  // drawn with the transparent objects
    static constexpr uint16_t InScene = 0x08;     // hangs in the scene tree
    static constexpr uint16_t Marked = 0x10;      // transient mark of a running pass
    static constexpr uint16_t FacesCamera = 0x40; // orientation mode: turned with the camera
    static constexpr uint16_t FacesView = 0x80;   // orientation mode: turned with the view
    static constexpr uint16_t OrientationBits = FacesCamera | FacesView;
    static constexpr uint16_t WasCurrent = 0x400; // has been the current object

    // Record tag of a plain tool in scene and object files.
    static constexpr uint32_t RecordTag = 0xABCDEF02u;

    // Live tools and the next id (ids are never reused). Loading jobs build
    // tools on their own thread, hence atomics.
    static std::atomic<int> COUNT;
    static std::atomic<int> NextId;
    // The objects of the tool slots: filled by the main window before a scene
    // is written and by reading a scene file; one load or save at a time.
    static std::vector<SlotObject> SlotObjects;
    // The scene's animation time, stored into Time by animate.
    static double FrameTime;
    // The tool being drawn by the draw interaction; null when none.
    static Tool* DrawTool;

    Shared<tam::Shader> Shader; // replaces the element's program when set
    int Id;
    int HolderCount = 0; // holders outside the tree (palette commands)
    Shared<tam::Element> ElementRef;
    Tool* Parent = nullptr;
    Tool* Copy = nullptr; // the copy made by the running clone or settings copy
    Tool* Next;
    std::deque<Tool*> Children; // owned
    mat34 Frame;
    mat34 Offset;
    vec3 RotationConstraint{0, 0, 0};    // zero: free
    vec3 TranslationConstraint{0, 0, 0}; // zero: free
    float RotationMultiplicity = 1.0f;
    tam::Material Material;
    uint16_t Flags = Shown;
    int Index = -1; // position in the last flat list of the tree
    double VoxelSize = 0.01;
    uint8_t Operand = 0; // takes part in the running tree operation
    double Time = 0;
    float Speed = 1.0f;
    float Delay = 0.0f;

    // References of a record just read, as positions in the file's tool list
    // and element table (-1: none). resolveLinks turns them into pointers.
    std::vector<int> ChildIndices;
    int LinkIndex = -1;
    int ElementIndex = -1;

    Tool(const Shared<tam::Element>& element, const mat34& frame, const mat34& offset, const tam::Material& material);
    Tool(const Tool&) = delete;
    Tool& operator=(const Tool&) = delete;

    // --- kind and element ---
    virtual ToolKind type() const { return ToolKind::tkPlain; }
    virtual tam::Element* element() const { return ElementRef.get(); }
    // Deletes the children, leaves the parent and the link ring, releases
    // element and program.
    virtual ~Tool();

    // --- copies ---
    // A linked copy of the subtree, not in the scene until attached; its
    // Offset is this tool's with keepOffset, else the identity.
    virtual Tool* clone(bool keepOffset);
    virtual void copySettingsTo(bool inScene, Tool* target, bool link);
    // A new tool of the same kind sharing element and material, linked
    // directly after this tool.
    virtual Tool* instantiate(bool inScene, const mat34& frame, const mat34& offset);
    // Copies of the operand subtree, reusing copies already made in the
    // running operation.
    Tool* cloneTree();
    // As clone, with the copy's Frame = this tool's whole transform then m and
    // its Offset = offset; the copy is flagged in scene.
    Tool* clonePlaced(const mat34& m, const mat34& offset);
    Tool* instantiateAt(const mat34& m, const mat34& offset) { return clonePlaced(m, offset); }
    // clonePlaced, attached to parent. The recorded form notes the copy in
    // created and nodes and this tool (its ring predecessor) in previous
    // before the parent adopts it.
    Tool* addInstance(Tool* parent, const mat34& m, const mat34& offset);
    Tool* addInstanceRecorded(Tool* parent, const mat34& m, const mat34& offset, std::vector<Tool*>& created,
                              std::vector<Tool*>& nodes, std::vector<Tool*>& previous);
    // A tool without element: a copy of its child list; otherwise empty.
    virtual std::deque<Tool*> explode();
    // Bakes this tool into one mesh (ToolBake.cpp). With groups on a group,
    // or withChildren on a tool with children: a new tool, not in any tree,
    // holding a new mesh of the tool (and with withChildren its subtree) in
    // this tool's element coordinates, with its transforms, material and
    // settings; out is set to that mesh. Otherwise this tool itself, with
    // out set to a new mesh form of a non-mesh element (left unchanged for a
    // mesh or an element without a mesh form). The tool and its subtree are
    // not changed.
    virtual Tool* toMesh(bool groups, bool withChildren, Mesh*& out);

    // --- operand marks ---
    virtual bool isOperand() const { return Operand != 0; }
    virtual void setOperand(bool v);
    virtual bool operand() const { return Operand != 0; }
    virtual void setOperandSubtree(bool v);

    // --- link ring changes over a subtree ---
    virtual void unlinkSubtreeRecorded(std::vector<Tool*>& nodes, std::vector<Tool*>& previous);
    virtual void unlinkOperandsRecorded(std::vector<Tool*>& nodes, std::vector<Tool*>& previous);
    virtual void unlinkSubtree();
    virtual void unlinkOperands();
    virtual void unlinkEachRecorded(std::vector<Tool*>& nodes, std::vector<Tool*>& previous);
    virtual void recordLinks(std::vector<Tool*>& nodes, std::vector<Tool*>& previous);

    // --- element ---
    virtual bool endEdit();
    virtual void setElement(const Shared<tam::Element>& element);
    // The curve this tool shows or its element derives from; empty otherwise.
    virtual Shared<tam::Element> curve();
    virtual bool hasTriangles() const;
    virtual bool isEditing() const;
    virtual void stopEdit();

    // --- child list ---
    virtual Tool* deleteChildren();
    virtual Tool* setChild(int index, Tool* child);
    virtual Tool* addChild(Tool* child);
    virtual int removeChild(Tool* child);
    virtual Tool* takeChild(int index);
    virtual int indexOfChild(const Tool* child) const;
    virtual Tool* insertChild(int index, Tool* child);
    virtual void deleteMarkedChildren();
    // Move only the entry in the parent's list; Parent stays set.
    void attach();
    void detach();

    // --- walks ---
    virtual void collectLinked(std::vector<Tool*>& out, bool allLinks, bool sameParent);
    virtual int collectFlagged(std::vector<Tool*>& out, bool allLinks);
    virtual void registerIds(std::unordered_map<int, Tool*>& byId);
    // Appends this tool with m (its parent chain), parent and tag; with
    // recurse the children follow with this tool's position as parent.
    virtual void collectInstances(std::vector<Tool*>& tools, std::vector<mat34>& matrices, std::vector<int>& parents,
                                  std::vector<int>& tags, bool recurse, mat34 m, int parent, int tag);
    virtual void collectTools(std::vector<Tool*>& list);
    virtual void contains(const Tool* t, bool& found) const;
    // Brings the subtree to the frame time; true when anything in it looks
    // different as time goes on.
    virtual bool animate();
    // The objects a per-object value command changes.
    void collectAffected(std::vector<Tool*>& out, LinkScope scope, bool withChildren);
    void mark(std::vector<Tool*>& list, bool linked, bool sameParent);

    // --- link ring primitives ---
    virtual Tool* previousLink() const;
    virtual bool isLinkedWith(const Tool* t) const;
    virtual bool isLinked() const { return Next != this; }
    // Joins the other tool's ring; nothing when it is in this ring already.
    virtual void link(Tool* other);
    // Leaves the ring; returns the former predecessor.
    virtual Tool* unlink();
    virtual int linkCount() const;

    // --- transforms ---
    virtual mat34 identityMatrix() const { return mat34(); }
    virtual mat34 matrix() const;
    // The drawn transform: matrix() then base, turned by the orientation
    // mode. camera and view are the 3x3 parts of the current camera and view
    // transforms, read only by the orientation modes.
    virtual mat34 renderMatrix(const mat34& base, const Matrix3<double>& camera, const Matrix3<double>& view) const;
    // renderMatrix with the camera and view of the view being drawn.
    mat34 renderMatrix(const mat34& base) const;
    mat34 elementWorldTransform() const;
    // The frame of the tool's element at a point of it (in element
    // coordinates; the identity without an element) followed by the tool's
    // matrix. The element may move the point: a tube puts it on its axis.
    static mat34 elementFrameAt(const Tool* tool, dvec3& point, int component, int extra);
    // With withElement the element's world transform, else the identity,
    // followed by the matrix of every ancestor up to the root (excluded).
    static mat34 accumulatedTransform(const Tool* tool, bool withElement);

    virtual void transform(const mat34& m, bool allLinks);
    virtual void transformFrame(const mat34& m, bool allLinks);
    virtual void multiplyFrame(const mat34& m, bool allLinks);
    virtual void transformOffset(const mat34& m, bool allLinks);
    virtual void movePivot(const mat34& m, bool allLinks);
    virtual void moveConstrained(const mat34& m, bool allLinks);
    virtual void moveFrameConstrained(const mat34& m, bool allLinks);
    virtual void rotateConstrained(mat34& out, const mat34& m, bool allLinks);
    virtual mat34 rotateFrameConstrained(mat34& out, const mat34& m, bool allLinks);
    virtual void transformConstrained(const mat34& m, const mat34& pre, const mat34& post, bool allLinks);

    // --- kind tests ---
    virtual bool isInScene() const { return (Flags & InScene) != 0; }
    virtual bool isGroup() const { return !ElementRef; }
    virtual bool isEmpty() const { return !ElementRef; }
    virtual bool isPlain() const { return type() == ToolKind::tkPlain; }
    virtual bool isArrayFamily() const { return type() == ToolKind::tkArray || isEnder() || isSnake(); }
    virtual bool isEnder() const { return type() == ToolKind::tkEnder; }
    virtual bool isSnake() const { return type() == ToolKind::tkSnake; }
    virtual bool isItem(const Tool*) const { return false; }
    // The item an item tool owns; null for every other tool.
    virtual Tool* itemOf() const { return nullptr; }
    // Forgets the item without deleting it, for loads that must free every
    // read tool on its own.
    virtual void releaseItem() { }
    virtual bool isItemTool() const { return isArrayFamily() || isEnder() || isSnake(); }
    // Arrays and snakes place a copy per axis segment or per axis point; this
    // switches between the two. Tools without that choice ignore it.
    virtual void flipPlacementMode() { }
    virtual bool isSimple() const { return isPlain() && Children.empty() && ElementRef; }
    virtual bool isSimpleCurve() const { return isSimple() && ElementRef->isCurve(); }
    virtual bool isPlainCurve() const { return isPlain() && ElementRef && ElementRef->isCurve(); }
    virtual bool isKind6() const { return type() == ToolKind::tkKind6; }
    virtual bool isRoot() const { return type() == ToolKind::tkRoot; }
    virtual bool isKind8() const { return type() == ToolKind::tkKind8; }
    // See-through flag, or an opacity below 0xFF00.
    bool isTransparent() const;

    // --- drawing ---
    // The state with the material's two-sided and flipped switches applied.
    TRenderState adjustedState(const TRenderState& s) const;
    virtual tam::Shader* renderShader(tam::Element* e, const TRenderState& s);
    virtual bool renderBegin(tam::Element* e, const TRenderState& s);
    // Draws e once at local then world with the tool's material and
    // animation time; nothing for a group or a null element.
    virtual void render(tam::Element* e, const TRenderState& s, const mat34& local, const mat34& world, int id,
                        int drawNumber, int item, int elementId);
    virtual bool prepare(tam::Element* e);
    // Draws the curve the element is editing, placed by renderMatrix(base),
    // in the colour rgba; nothing when the element is not editing.
    virtual void drawEditCurve(const mat34& base, const uint8_t rgba[4]);

    // --- properties, on this tool or its in-scene linked copies ---
    void setMaterial(const tam::Material& m, int mask, bool linked, bool sameParent);
    void setSpeed(float v, bool linked, bool sameParent);
    void setDelay(float v, bool linked, bool sameParent);
    void setOrientation(uint8_t bits, bool linked, bool sameParent);

    // Hands sculpt strokes to the element. mode is the strokes' sculpt mode;
    // the stamp modes need a stamp image (null: none).
    virtual void sculpt(const StrokeList& strokes, SculptMode mode, const StampImage* stamp);

    // --- file record (scene and object files) ---
    // Bytes of the whole record, header included.
    virtual int64_t fileSize() const;
    // Header and body. Expects the writer's numbering: every saved tool has
    // its position in the file as Index and carries the mark 0x10, and the
    // map numbers every saved element.
    virtual void write(OFile& out, ElementIndexMap& elementIndex) const;
    virtual void writeBody(OFile& out, ElementIndexMap& elementIndex) const;
    // Reads a record body of Scene::FileVersion's layout; size is the payload
    // length as the file states it (175 for item tools), which in the oldest
    // layouts chooses the bytes before the colours. Children, link and
    // element stay indices (ChildIndices, LinkIndex, ElementIndex) until
    // resolveLinks. false when the body is damaged (a child count the bytes
    // left in the stream, which the reader limits to the record, cannot
    // hold, or too few bytes): the tool is then unusable.
    virtual bool read(IFile& in, int64_t size);
    bool readLegacy(IFile& in) { return read(in, 175); }
    // 12 doubles in mat34 order.
    static void readTransform(IFile& in, mat34& m);
    // Colour, light, metal and rough values (20 bytes); the float value and
    // the render flags are left alone.
    static void readMaterial(IFile& in, tam::Material& m);
    // The 16-float matrix of old files, in the layout of the file's version.
    static mat34 legacyMatrix(const float f[16]);

    // --- loading ---
    // Turns ChildIndices, LinkIndex and ElementIndex into pointers. false when
    // the record refers outside the file (a damaged file); the tool is then
    // left without the bad reference.
    virtual bool resolveLinks(const std::vector<Tool*>& tools, const std::vector<Shared<tam::Element>>& elements);

protected:
    // Every ring member in the scene (this tool first when it is), limited to
    // this tool's parent with sameParent when it has one.
    std::vector<Tool*> linkedInScene(bool sameParent) const;
    // This tool without linked, else linkedInScene.
    std::vector<Tool*> chosen(bool linked, bool sameParent);
    // The ring from Next back to (not including) this tool.
    std::vector<Tool*> otherLinks() const;
};

// The root of a scene's tree. Its transforms are not applied to its
// children, and the walks visit its children only.
class Root : public Tool {
public:
    Root();
    ~Root() override;

    ToolKind type() const override { return ToolKind::tkRoot; }
    void collectLinked(std::vector<Tool*>& out, bool allLinks, bool sameParent) override;
    void registerIds(std::unordered_map<int, Tool*>& byId) override;
    void collectInstances(std::vector<Tool*>& tools, std::vector<mat34>& matrices, std::vector<int>& parents,
                          std::vector<int>& tags, bool recurse, mat34 m, int parent, int tag) override;
    void collectTools(std::vector<Tool*>& list) override;
    bool isInScene() const override { return true; }
};

// Clears the transient mark of every listed tool and empties the list.
void clearMarks(std::vector<Tool*>& list);

// A clone of source (linked directly after it), noted as the pair
// (copy, source) for undo.
Tool* recordClone(Tool* source, bool keepOffset, std::vector<Tool*>& nodes, std::vector<Tool*>& previous);

// clonePlaced (base, placement) of tool, adopted by parent.
Tool* placeCopy(Tool* tool, Tool* parent, const mat34& base, const mat34& placement);
Tool* placeCopyRecorded(Tool* tool, Tool* parent, const mat34& base, const mat34& placement, std::vector<Tool*>& added,
                        std::vector<Tool*>& copies, std::vector<Tool*>& sources);

// The objects an operation on one object reaches.
struct TargetScope {
    // Every in-scene linked copy of the object, not the object alone.
    bool AllLinks = false;
    // Of those copies, only the ones under the object's parent.
    bool SameParent = false;
    // Each reached object's subtree follows it.
    bool WithDescendants = false;
};

// The tool, or its linked copies, and their subtrees, as scope says.
void collectTargetObjects(Tool* tool, std::vector<Tool*>& out, const TargetScope& scope);

// Recorded ring changes are pairs (nodes[k], previous[k]); exchanging the Next
// pointers of a pair undoes the unlink of nodes[k] and, again, redoes it.
void exchangeLinks(Tool* a, Tool* b);
void undoLinkPairs(const std::vector<Tool*>& nodes, const std::vector<Tool*>& previous);
void redoLinkPairs(const std::vector<Tool*>& nodes, const std::vector<Tool*>& previous);

// Resolves every tool read from one file and checks that the result is a
// forest with consistent link rings. false for a damaged file: the tools are
// then left unconnected (no parent, children or links), so that the caller
// can delete each of them.
bool resolveLoadedTools(const std::vector<Tool*>& tools, const std::vector<Shared<Element>>& elements);

} // namespace tam
