#pragma once
// Surfaces swept along a curve: a section curve carried along an axis curve
// (tubes, closed tubes) or turned about the z axis by a profile (surfaces of
// revolution). The surface is never stored as a mesh: meshes are built on
// demand (SweptMesh.cpp), the GPU arrays straight from the curves
// (SweptDrawing.cpp). Editing through the surface is in SweptEdit.cpp.
#include "Scene/Element.h"
#include "Scene/Elements/Curve/Curve.h"
#include "Scene/Elements/Mesh/Mesh.h"
#include "input/InteractionTypes.h"
#include "math/Transform.h"
#include "math/Vector3.h"
#include "memory/Shared.h"

#include <cstdint>
#include <deque>
#include <vector>

namespace tam {

// The "Quick Draw" option: a swept surface keeps the picture it had while a
// sculpt stroke runs on the curve under edit, and catches up when the stroke
// ends.
extern bool quickDraw;

class AxisSection : public MeshVBO {
public:
    Shared<Curve> Axis;
    Shared<Curve> Section;
    // The curve under edit: a base curve of the axis or section (not owned),
    // or a Revoluton's own copy of its profile (owned).
    Curve* EditCurve = nullptr;
    bool EditSection = false;
    mat34 EditFrame;
    mat34 SectionToElement;
    mat34 BlendFrame;
    vec3 EditPoint;
    float SectionScale = 1.0f;
    mat34 SectionMatrix;
    // A Revoluton's own copy of its profile while it is edited; commands of
    // a stroke on it hold it through this handle.
    Shared<Curve> EditCopy;
    // Element-table indices of the curves between reading and resolveLinks;
    // -1 otherwise.
    int AxisIndex = -1;
    int SectionIndex = -1;

    AxisSection(const Shared<Curve>& axis, const Shared<Curve>& section, const mat34& sectionMatrix,
                AttributeLayout attributeKind);
    AxisSection(const AxisSection& other);
    ~AxisSection() override;

    // --- Element slots
    // A surface without an axis or section segment has no mesh and draws
    // nothing, as an axis drawn without its profile.
    bool isEmpty() const override;
    // The frame at a picked point of the quad (axisSegment, sectionSegment);
    // starts editing, and moves a tube's point onto the axis.
    mat34 frameAt(vec3& point, int axisSegment, int sectionSegment) override;
    Shared<Element> curve() override;
    void rebuild(BoundsMode boundsMode) override;
    bool hasMesh() const override { return true; }
    Mesh* toMesh() override;
    void subdivide(bool smooth) override;
    // Leaves editing; a Revoluton's own copy is released. Refused (false)
    // while a stroke runs through the edit.
    bool endEdit() override;
    void collectElements(std::vector<Element*>& out) override;
    void resolveLinks(const std::vector<Shared<Element>>& elements) override;
    int64_t touch() override;
    bool compile() override;
    bool isEditing() const override { return EditCurve != nullptr; }
    void drawEditCurve(const mat34& parent, const uint8_t rgba[4]) override;
    mat34 editTransform(const mat34& parent, bool local) override;
    void sculpt(const StrokeList& strokes, const Shared<Element>& self, const StampImage* stamp) override;
    int fileSize() const override { return 128; }
    void write(OFile& out) const override;
    void writeRecord(OFile& out, const ElementIndexMap& index) const override;
    void read(IFile& in) override;

    // --- Swept-surface slots
    virtual void setAxis(const Shared<Curve>& axis);
    virtual void setSection(const Shared<Curve>& section);
    // Frame at axis point i; collapsed is set for a ring that falls onto the
    // axis.
    virtual mat34 axisFrame(int i, bool& collapsed) const = 0;
    virtual Curve* beginEdit();
    virtual bool usesAxisFrames() const = 0;
    virtual void adoptAxisPlacement(BoundsMode mode);
    const mat34& sectionMatrix() const { return SectionMatrix; }
    // Section point i carried into the frame space of an axis point.
    vec3 sectionPoint(int i) const;

    // The sweep alone, without caps: null when a curve has no segment.
    Mesh* sweepMesh();

protected:
    // The axis (or section) handle from the element table; false, with
    // Invalid set and a log line, for an index that names no other curve.
    bool resolveCurve(Shared<Curve>& handle, int& index, const std::vector<Shared<Element>>& elements,
                      const char* role);
    // Record reading steps (SweptRecord.cpp).
    bool readPlacementAndCurves(IFile& in, int version);
    virtual void readSectionMatrix(IFile& in, int version);
};

class Tube : public AxisSection {
public:
    static constexpr uint32_t RecordTag = 0xE1000005u;

    Tube(const Shared<Curve>& axis, const Shared<Curve>& section, const mat34& sectionMatrix);
    // Empty, for the scene reader: read follows.
    Tube();

    ElementType type() const override { return ElementType::etTUBE; }
    Element* clone() override;
    uint32_t fileTag() const override { return RecordTag; }
    mat34 axisFrame(int i, bool& collapsed) const override;
    bool usesAxisFrames() const override { return true; }

protected:
    struct NoSetup { };
    Tube(const Shared<Curve>& axis, const Shared<Curve>& section, const mat34& sectionMatrix, NoSetup);
};

// A tube closed by a cap at every chain end of its axis.
class SolidTube : public Tube {
public:
    static constexpr uint32_t RecordTag = 0xE1000006u;

    bool OwnsCap = true; // the cap is made from the section
    Shared<Mesh> Cap;

    SolidTube(const Shared<Curve>& axis, const Shared<Curve>& section, const mat34& sectionMatrix,
              const Shared<Mesh>& cap);
    SolidTube();
    ~SolidTube() override;

    ElementType type() const override { return ElementType::etSOLIDTUBE; }
    Element* clone() override;
    void rebuild(BoundsMode boundsMode) override;
    Mesh* toMesh() override;
    std::deque<ElementInstance> instances(bool withSelf) override;
    void resolveLinks(const std::vector<Shared<Element>>& elements) override;
    int64_t touch() override;
    uint32_t fileTag() const override { return RecordTag; }
    void setSection(const Shared<Curve>& section) override;

    void setCap(const Shared<Mesh>& cap);
    // Rebuilds an own cap from the section outline when the section is newer
    // (or always with force); a failed triangulation keeps the old cap.
    void updateCap(bool force);
};

// A surface of revolution: the axis curve is the profile, turned about z
// by the section curve.
class Revoluton : public AxisSection {
public:
    static constexpr uint32_t RecordTag = 0xE0000009u;
    static constexpr uint32_t LegacyRecordTag = 0xE0000004u;
    // A point nearer the z axis than this in x and in y lies on it.
    static constexpr float OnAxis = 1e-4f;

    Revoluton(const Shared<Curve>& axis, const Shared<Curve>& section, const mat34& sectionMatrix);
    Revoluton();

    ElementType type() const override { return ElementType::etREVOLUTON; }
    Element* clone() override;
    void resolveLinks(const std::vector<Shared<Element>>& elements) override;
    uint32_t fileTag() const override { return RecordTag; }
    mat34 axisFrame(int i, bool& collapsed) const override;
    // Refused (null, nothing copied) for a picked point on the z axis.
    Curve* beginEdit() override;
    bool usesAxisFrames() const override { return false; }
    void sculpt(const StrokeList& strokes, const Shared<Element>& self, const StampImage* stamp) override;
    void adoptAxisPlacement(BoundsMode mode) override;

    // The profile point mapped onto the surface through the section point
    // e, and back.
    static vec3 profileToSurface(const vec3& p, const vec3& e);
    static vec3 surfaceToProfile(const vec3& p, const vec3& e);

protected:
    void readSectionMatrix(IFile& in, int version) override;

private:
    // The profile's positions when the stroke on the copy began, and the
    // copy's own, so that points the stroke leaves alone keep their bits.
    std::vector<vec3> ProfileAtStart, CopyAtStart;
    Shared<Curve> baseHandle() const;
    void mapCopyBack();
    void retargetStrokeCommand(SculptMode mode);
};

// A spring: a tube of radius 0.3 around a helix of radius 1 from x = 0 to
// x = 2, with exact normals written per corner.
Mesh* createSpringMesh(int turns, int steps, int sides);
SolidTube* createSpringTube(int turns, int steps, int sides, float scale);

} // namespace tam
