#pragma once
#include "OpenGL/GLAtom.h"
#include "Scene/RenderState.h"
#include "Scene/Material.h"
#include "math/Transform.h"
#include "math/Vector3.h"
#include "memory/Shared.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace tam {

class Element;
class Mesh;
class Shader;
class Sculptor;
class StampImage;
class IFile;
class OFile;
class PositionFetch;
class VertexBuffer;

// Element type ids (file records store them; 2, 6 and 11 are unused).
enum class ElementType : int {
    etMESH = 1,
    etCLAY = 3,
    etCLOTH = 4,
    etCURVE = 5,
    etUCURVE = 7,
    etREVOLUTON = 8,
    etTUBE = 9,
    etSOLIDTUBE = 10,
    etSPRITE = 12,
    etSPRITE3D = 13,
};
// An unused id that still counts as a curve.
constexpr ElementType kUnusedCurveType = ElementType(6);

// One placement of an element for drawing and baking.
struct ElementInstance {
    Element* element = nullptr;
    mat34 transform;
};

using StrokeList = std::deque<Sculptor*>;

// How a rebuild places the element (updateBounds): BoxOnly refreshes the box
// alone; Centroid centres Offset on the mean point with Scale twice the
// largest distance from it; BoxCentre centres it on the box with Scale the
// largest extent.
enum class BoundsMode { BoxOnly = 0, Centroid = 1, BoxCentre = 2 };

// What a mesh corner (half-edge) or a curve segment carries besides its
// geometry: nothing, a colour/light/material record, or one 32-bit value.
// Records store the number.
enum class AttributeLayout { None = 0, Materials = 1, Values = 2 };

// Position of each written element in the file's element table.
using ElementIndexMap = std::unordered_map<Element*, int>;

// The geometric payload of an object: a mesh, clay, cloth, curve, swept
// surface or sprite. Objects hold elements through Shared handles, so one
// element can be shown by several objects.
//
// Placement: element coordinates = model coordinates * Scale + Offset. The
// bounds code centres the geometry and sizes it to about one unit in model
// coordinates.
class Element {
public:
    // Live elements, the next id (ids are never reused) and the change clock,
    // advanced once per rendered frame. Elements are also built by loading
    // jobs, hence atomics.
    static std::atomic<int> COUNT;
    static std::atomic<int> NEXT_ID;
    static std::atomic<int64_t> CLOCK;

    int Id;
    int64_t Stamp = 0;
    bool Invalid = false;
    bool Transparent = false;
    double BoxMin[3];
    double BoxMax[3];
    vec3 Offset{0, 0, 0};
    float Scale = 1.0f;
    GLAtomGroup Atoms;
    bool Enabled = true;

    Element();
    Element(const Element& other);
    Element& operator=(const Element&) = delete;

    bool isMesh() const { return type() == ElementType::etMESH; }
    bool isCurve() const
    {
        const ElementType t = type();
        return t == ElementType::etCURVE || t == kUnusedCurveType || t == ElementType::etUCURVE;
    }

    // The virtual operations, in their fixed order.
    virtual ElementType type() const = 0;
    virtual ElementType typeId() const { return type(); }
    virtual bool isEmpty() const { return false; }
    virtual vec3 toElement(const vec3& p) const;
    virtual vec3 fromElement(const vec3& p) const;
    virtual float toElementLength(float x) const;
    virtual float fromElementLength(float x) const;
    virtual mat34 fromElementMatrix(float k) const;
    virtual mat34 toElementMatrix() const;
    // The frame at a picked point of the element; a swept surface starts
    // editing there and may move the point (onto a tube's axis).
    virtual mat34 frameAt(vec3& point, int, int);
    virtual Shared<Element> curve();
    virtual ~Element();
    virtual void rebuild(BoundsMode boundsMode);
    virtual void copyPlacement(const Element& other);
    virtual Element* clone();
    virtual std::deque<vec3> positions(const mat34& m) const;
    virtual Element* variant(Element* a, Element* b, int kind);
    virtual Element* variantOfKind3(Element* a, Element* b);
    virtual Element* variantAt(int);
    virtual Element* variantOfKind1(Element* a, Element* b);
    virtual bool hasMesh() const { return false; }
    virtual Mesh* toMesh() { return nullptr; }
    virtual void subdivide(bool smooth) { }
    virtual bool endEdit() { return false; }
    virtual std::deque<ElementInstance> instances(bool withSelf);
    virtual void collectElements(std::vector<Element*>& out);
    virtual void resolveLinks(const std::vector<Shared<Element>>& elements) { }
    virtual int64_t touch();
    virtual bool animate(double time);
    virtual int refresh();
    virtual bool prepare() { return compile(); }
    virtual bool compile() { return true; }
    virtual void release() { }
    virtual bool bindBuffers(const TRenderState& state) { return true; }
    virtual void unbindBuffers(const TRenderState& state) { }
    virtual Shader* renderShader(const TRenderState& state) = 0;
    virtual Shader* renderSnakeShader(const TRenderState& state) { return nullptr; }
    virtual void bindTextures(const TRenderState& state) { }
    virtual bool renderBegin(const TRenderState& state);
    virtual void renderEnd(const TRenderState& state);
    virtual void render(const TRenderState& state, const mat34& world, int objectId, int drawNumber, int item,
                        int elementId, const Material* material, float time)
    {
    }
    virtual void renderItems(const TRenderState& state, const mat34& world, const mat34& itemA, bool twoItems,
                             const mat34& itemB, int objectId, int drawNumber, int item, int elementId,
                             const Material* material, float time, int instances)
    {
    }
    virtual bool hasTriangles() const { return false; }
    virtual void transformHook(const mat34& transform, int) { }
    virtual bool isEditing() const { return false; }
    virtual void drawEditCurve(const mat34& parent, const uint8_t rgba[4]) { }
    virtual mat34 editTransform(const mat34& transform, bool) { return transform; }
    // One frame of a sculpt stroke. self is the handle the caller holds this
    // element by (commands recorded at the end of the stroke keep it);
    // stamp is the stamp image, null when there is none.
    virtual void sculpt(const StrokeList& strokes, const Shared<Element>& self, const StampImage* stamp) { }
    virtual uint32_t fileTag() const = 0;
    virtual int fileSize() const { return 0; }
    virtual void write(OFile& out) const { }
    // The record as the scene writer writes it: elements that refer to
    // others name them by their index in the element table.
    virtual void writeRecord(OFile& out, const ElementIndexMap& index) const { write(out); }
    virtual void read(IFile& in) { }
    virtual bool load(const std::string& path) { return true; }
    virtual bool acceptsHook() const { return true; }
    virtual bool isEnabled() const { return Enabled; }
    virtual void setEnabled(bool v) { Enabled = v; }

protected:
    // 1 / Scale, or 1 for a zero scale (zero-size geometry keeps its points).
    float inverseScale() const;
};

// An element that owns GL array buffers by fixed index.
class ElementVBO : public Element {
public:
    bool Sculpting = false; // a stroke runs: compile rebuilds positions on every second call only
    int SculptPasses = 0;   // clay brush passes within one stroke
    int SculptFrame = 0;    // compile calls counted since the stroke began
    AttributeLayout AttributeKind;
    int BoundAttributes = 0; // attribute arrays enabled by bindBuffers (0 .. n-1)
    std::deque<Shared<VertexBuffer>> Buffers;
    bool BuffersBound = false;
    int DrawCount = 0;

    explicit ElementVBO(AttributeLayout attributeKind);
    ElementVBO(const ElementVBO& other);
    ~ElementVBO() override;

    void rebuild(BoundsMode boundsMode) override;
    void copyPlacement(const Element& other) override;
    void unbindBuffers(const TRenderState& state) override;

    // One draw of DrawCount vertices as triangles, placed by the element
    // placement then world, with the ids, the view transforms, the render
    // flags, the normal matrix and (outside the plain and colour passes) the
    // material of the object (ElementDrawing.cpp).
    void render(const TRenderState& state, const mat34& world, int objectId, int drawNumber, int item, int elementId,
                const Material* material, float time) override;
    // instances copies bent along a snake; item k uses item matrix k mod 2.
    void renderItems(const TRenderState& state, const mat34& world, const mat34& itemA, bool twoItems,
                     const mat34& itemB, int objectId, int drawNumber, int item, int elementId,
                     const Material* material, float time, int instances) override;

    virtual int bufferCount() const { return 1; }
    virtual void setAttributeKind(AttributeLayout kind);
    virtual bool buffersDirty() const;
    virtual void setBuffersDirty(bool d);
    virtual void resetBuffers();
    // Has the next compile upload buffer again; lets the geometry code say
    // what it changed without including the GL buffers.
    static void markForUpload(VertexBuffer* buffer);

    // The element's points in element coordinates (mesh vertices, curve
    // points), every record included; the bounds are taken over them.
    virtual int pointCount() const { return 0; }
    virtual vec3 pointAt(int) const { return vec3(); }
    // Box of the points, mapped by m unless m is exactly the identity; the
    // empty box (min +FLT_MAX, max -FLT_MAX) without points.
    void boundingBox(double box[6], const mat34& m) const;
    // The same without a mapping. An element whose points are plain data
    // may take it on the cores.
    virtual void pointBox(double box[6]) const;
    // BoxMin/BoxMax, and Offset and Scale as the mode says. Nothing without
    // points.
    void updateBounds(BoundsMode mode);

    VertexBuffer* positionBuffer() const { return Buffers[0].get(); }

protected:
    // Replaces every buffer by n new ones; constructors name the count of
    // their own class, as a virtual call there would not reach it.
    void makeBuffers(int n);
};

// Polygon meshes and swept surfaces: nine buffers (positions, half-float
// normals, component/patch/face ids, materials, ..., colours, lights, ...).
class MeshVBO : public ElementVBO {
public:
    int TriangleCount = 0;

    // From a stroke on, the records' positions the programs read instead of
    // the position array, until the array is written whole again
    // (MeshVBO.cpp); null otherwise, and in copies.
    std::unique_ptr<PositionFetch> Fetch;

    explicit MeshVBO(AttributeLayout attributeKind);
    MeshVBO(const MeshVBO& other);
    ~MeshVBO() override;

    bool hasTriangles() const override { return TriangleCount > 0; }
    int bufferCount() const override { return 9; }
    // Compiles, then enables the attribute arrays the pass's program reads.
    bool bindBuffers(const TRenderState& state) override;
    // The draws of ElementVBO, each telling the program where the positions
    // come from.
    void render(const TRenderState& state, const mat34& world, int objectId, int drawNumber, int item, int elementId,
                const Material* material, float time) override;
    void renderItems(const TRenderState& state, const mat34& world, const mat34& itemA, bool twoItems,
                     const mat34& itemB, int objectId, int drawNumber, int item, int elementId,
                     const Material* material, float time, int instances) override;
    Shader* renderShader(const TRenderState& state) override;
    Shader* renderSnakeShader(const TRenderState& state) override;

    VertexBuffer* normalBuffer() const { return Buffers[1].get(); }
    VertexBuffer* componentPatchFaceBuffer() const { return Buffers[2].get(); }
    VertexBuffer* materialBuffer() const { return Buffers[3].get(); }
    VertexBuffer* colorBuffer() const { return Buffers[5].get(); }
    VertexBuffer* lightBuffer() const { return Buffers[6].get(); }
};

// Curves: one buffer of positions.
class CurveVBO : public ElementVBO {
public:
    explicit CurveVBO(AttributeLayout attributeKind);
    CurveVBO(const CurveVBO& other);

    bool bindBuffers(const TRenderState& state) override;
    Shader* renderShader(const TRenderState& state) override;
    Shader* renderSnakeShader(const TRenderState& state) override;
    // The curve once more over the surfaces, in one colour, while it is
    // edited; the caller has enabled the curve colour program.
    void drawEditCurve(const mat34& parent, const uint8_t rgba[4]) override;
};

} // namespace tam
