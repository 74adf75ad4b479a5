#pragma once
// Curves: points joined by straight segments into open or closed chains that
// never branch, with optional per-point sizes and per-segment frames. The
// data, its checks and the derived frames live here without any GL; the
// vertex buffer upload and the frame texture are in CurveDrawing.cpp and
// CurveFrameTexture.cpp.
#include "Scene/Element.h"
#include "math/Matrix3.h"
#include "math/Transform.h"
#include "math/Vector3.h"
#include "memory/ScratchLease.h"
#include "memory/Shared.h"

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <unordered_map>
#include <vector>

namespace tam {

class Texture2D;

// Point flag bits.
enum CurvePointFlag : uint8_t {
    cpAlive = 0x01,   // used by a segment
    cpSharp = 0x02,   // corner: frames, smoothing and runs break here
    cpEnd = 0x04,     // end of an open chain
    cpVisited = 0x10, // scratch mark of chain walks, clear outside them
};

// Segment flag bits.
enum CurveSegmentFlag : uint8_t {
    csAlive = 0x01,
    csSharpP0 = 0x04,
    csSharpP1 = 0x08,
    csVisited = 0x10,
};

constexpr uint8_t kCurveFlagBits = 0x1F; // the five stored bits of either kind

struct CurvePoint {
    vec3 Position;
    int32_t Segment = -1; // one segment using the point, -1 when none
    uint8_t Flags = cpAlive;
};

struct CurveSegment {
    int32_t P0 = -1, P1 = -1;
    int32_t Prev = -1; // neighbour sharing P0
    int32_t Next = -1; // neighbour sharing P1
    int32_t Patch = -1;
    int32_t Component = -1;
    uint8_t Flags = csAlive;
};

// Tangent then normal, as half floats.
struct CurveSegmentFrame {
    uint16_t T[3] = {0, 0, 0};
    uint16_t N[3] = {0, 0, 0};
};

// The first 20 bytes of a material, as stored: colour and alpha, light and
// alpha, then the second and the first of its two values. Carried, never
// interpreted.
struct CurveMaterialHead {
    wvec4 Color;
    wvec4 Light;
    int16_t Second = 0;
    int16_t First = 0;
};
static_assert(sizeof(CurveMaterialHead) == 20, "a material head is 20 bytes");

// The P0 end's head, then the P1 end's.
struct CurveSegmentMaterials {
    CurveMaterialHead Head[2];
};

using PointFrameRecord = std::array<float, 12>; // frame rows X, Y, Z, then position

class Curve : public CurveVBO {
public:
    static constexpr uint32_t RecordTag = 0xE1000002u;
    static constexpr uint32_t LegacyRecordTag = 0xE0000002u;
    // The version a record was written in: a file without version record
    // read as a current one holds the current layout.
    static int recordVersion(const IFile& in);

    bool HasSizes = false;
    std::deque<CurvePoint> Points;
    std::deque<uint16_t> Sizes; // half floats
    std::deque<CurveSegment> Segments;
    std::deque<CurveSegmentFrame> SegmentFrames;
    std::deque<CurveSegmentMaterials> SegmentMaterials;
    std::deque<uint32_t> SegmentValues;
    std::deque<int32_t> EndPoints; // i + 1 for a chain's start, -(i + 1) for its end
    std::deque<mat34> EndFrames;
    bool DerivedDirty = true;
    std::deque<PointFrameRecord> PointFrames;
    Texture2D* FrameTexture = nullptr; // owned; made when first asked for
    bool PointFramesDirty = true;
    bool FrameTextureDirty = true;
    int32_t ComponentCount = 0;
    int32_t PatchCount = 0;
    bool SegmentFramesDirty = true;
    bool UsesSculptCopy = false; // positions live in the sculpt copy
    bool RestampPending = false;

    Curve();
    Curve(const Curve& other);
    // From points with sizes and corner flags (a shorter flag list leaves
    // the rest smooth).
    Curve(const std::vector<vec3>& points, const std::vector<float>& sizes, const std::vector<bool>& sharp,
          bool closed);
    // A polyline without sizes; boundsMode as in updateBounds.
    Curve(const std::vector<vec3>& points, bool closed, BoundsMode boundsMode);
    ~Curve() override;

    // --- Element slots
    ElementType type() const override { return ElementType::etCURVE; }
    bool isEmpty() const override { return Points.empty() || Segments.empty(); }
    void rebuild(BoundsMode boundsMode) override;
    Element* clone() override;
    std::deque<vec3> positions(const mat34& m) const override;
    void subdivide(bool smooth) override;
    int64_t touch() override;
    bool compile() override;
    void render(const TRenderState& state, const mat34& world, int objectId, int drawNumber, int item, int elementId,
                const Material* material, float time) override;
    void renderItems(const TRenderState& state, const mat34& world, const mat34& itemA, bool twoItems,
                     const mat34& itemB, int objectId, int drawNumber, int item, int elementId,
                     const Material* material, float time, int instances) override;
    uint32_t fileTag() const override { return RecordTag; }
    int fileSize() const override;
    void write(OFile& out) const override;
    void read(IFile& in) override;
    void setAttributeKind(AttributeLayout kind) override;
    int pointCount() const override { return int(Points.size()); }
    vec3 pointAt(int i) const override { return point(i); }

    // --- Curve slots
    // The curve kinds CurveType answers; old records store them.
    static constexpr int DrawnCurve = 0;
    static constexpr int ResampledCurve = 2;
    virtual int CurveType() const { return DrawnCurve; }
    virtual void setHasSizes(bool on);
    virtual void setPoints(const std::vector<vec3>& points, const std::vector<float>& sizes,
                           const std::vector<bool>& sharp, bool closed);
    virtual void setPoints(const std::vector<vec3>& points, const std::vector<bool>& sharp, bool closed);
    virtual void assign(const Curve& other);
    virtual Curve* baseCurve() { return this; }
    virtual void copyFrom(const Curve& other, bool touchAfter);
    virtual void updateDerived();
    virtual void segmentDistance(int s, vec3& p0, vec3& p1, float& d, float& s0, float& s1) const;
    virtual void close();

    // --- Editing and queries
    int addPoint(const vec3& position, bool sharp, int segment);
    int addPoint(const vec3& position, float size, bool sharp, int segment);
    int addSegment(const CurveSegment& record);
    int addSegment(int p0, int p1, int prev, int next, bool sharpP0, bool sharpP1);
    void resize(int n);
    void resizeSegments(int n);
    void setSharp(bool on);
    void append(const Curve& other);
    vec3 point(int i) const;
    void setPoint(int i, const vec3& p);
    float size(int i) const;
    double totalLength() const;
    std::vector<int> segmentsOfPoint(int p) const;
    std::vector<int> neighbourPoints(int p) const;
    int nextPoint(int p, int from) const;
    int segmentBetween(int a, int b) const;
    int chainStart(int s) const;
    void segmentPoints(int s, vec3& p0, vec3& p1) const;
    void segmentSizes(int s, float& s0, float& s1) const;
    void segmentEnds(int s, vec3& p0, vec3& p1, float& s0, float& s1) const;
    vec3 neighbourAverage(int p) const;
    // Sequence number along the chain walk -> point index.
    std::unordered_map<int, int> chainOrder() const;

    // --- Rebuild steps (CurveTopology.cpp)
    bool checkTopology();
    void compact(bool force);
    void orientChains();
    void numberSegments();

    // --- Frames (CurveFrames.cpp)
    void updateSegmentFrames(bool force);
    Matrix3<double> segmentFrame(int s) const;
    Matrix3<double> pointFrame(int p, bool noMiter) const;
    bool updatePointFrames();
    // GL: re-creates and uploads FrameTexture when stale (CurveFrameTexture.cpp).
    bool updateFrameTexture();

    // --- Subdivision (CurveSubdivision.cpp)
    void subdivideSegments(bool smooth);
    int splitSegment(int s, int mid, bool sharp);

    // --- Smoothing brush (CurveResample.cpp); runs on the sculpt copy.
    void smoothBrush(int pointCount, const std::vector<vec3>& stroke, float strength, float radius);

    // --- Sculpting (CurveSculpt.cpp)
    // A point's position before a stroke (or after it, once undone), as a
    // "Sculpt Positions" command keeps it.
    struct PositionEntry {
        int32_t index;
        vec3 position;
    };
    enum class BrushPhase { First = 0, Running = 1, Finishing = 2 };
    // One frame of a stroke: the brush runs on the sculpt copy; the last
    // frame writes it back as one undoable step (recorded only when self
    // holds this curve).
    void sculpt(const StrokeList& strokes, const Shared<Element>& self, const StampImage* stamp) override;
    // The kernels of the first stroke's mode at brush point index of every
    // stroke, on the sculpt copy.
    virtual void applyBrush(const StrokeList& strokes, int index, BrushPhase phase, const StampImage* stamp);
    // Exchanges the entries' positions with the points' own, then touches.
    void swapPositions(std::deque<PositionEntry>& entries);

protected:
    // The points in walk order, chain after chain (positions and chainOrder).
    std::vector<int> walkOrder() const;
    void rebuildAfterBuild(BoundsMode boundsMode);
    void addPolylineSegments(int n, bool closed);
    // Record reading (CurveRecord.cpp); false on a malformed record.
    bool readRecord(IFile& in);
    bool readPoints(IFile& in);
    bool readLegacyPoints(IFile& in);
    bool readSegments(IFile& in, int version);
    void readSegment(IFile& in, std::size_t i);
    void readLegacySegment(IFile& in, CurveSegment& s, int version);
    // Steps of checkTopology and compact.
    bool pairSegments();
    void propagateSharpness();
    void compactPoints();
    void compactSegments();
    void moveSegment(int from, int to);
    // Steps of updateSegmentFrames (CurveFrames.cpp).
    int transportAlongChain(int start);
    void spreadClosingTwist(int start, int count);
    // Steps of sculpt.
    bool takeSculptCopy();
    void commitSculptCopy(const Shared<Element>& self);

private:
    // Holds the pad of the sculpt copy while a stroke runs.
    std::unique_ptr<ScratchLease<ScratchPad3>> SculptLease;
};

// The chain walk of a sculpted curve reads this memory: point i at bytes
// 12 i to 12 i + 11 of the last scratch pad.
vec3* curveSculptCopy();

// Frame texture size for n point frame records (four texels each): width
// even, height enough rows. False when the texel count does not fit an int.
bool frameTextureSize(std::size_t records, int& width, int& height);
// Frees a frame texture (GL side; null is fine).
void releaseFrameTexture(Texture2D* texture);

// A curve resampled at even spacing (or at the local size with sizes) with
// light smoothing; the spacing 0 or less becomes the automatic one and is
// written back. spacings receives one value per sample of each open chain.
Curve* resampleCurve(const Curve& source, float& spacing, std::deque<float>& spacings, bool strongSmoothing,
                     bool twoWay, double tolerance);
void smoothSamplePositions(std::vector<vec3>& samples, bool closed, int passes);
void smoothSampleValues(std::vector<float>& values, bool closed, int passes);

// The evenly sampled view of a source curve; edits go to the source.
class UCurve : public Curve {
public:
    static constexpr uint32_t RecordTag = 0xE1000007u;

    float Spacing = 0.0f;
    Shared<Curve> Source;
    std::deque<float> Spacings;
    // Element-table index of the source between reading and resolveLinks;
    // -1 otherwise.
    int SourceIndex = -1;

    UCurve(const Shared<Curve>& source, float spacing);

    ElementType type() const override { return ElementType::etUCURVE; }
    void rebuild(BoundsMode boundsMode) override;
    Element* clone() override;
    void collectElements(std::vector<Element*>& out) override;
    void resolveLinks(const std::vector<Shared<Element>>& elements) override;
    int64_t touch() override;
    // Sculpts the source, then follows it.
    void sculpt(const StrokeList& strokes, const Shared<Element>& self, const StampImage* stamp) override;
    uint32_t fileTag() const override { return RecordTag; }
    int fileSize() const override { return 16; }
    void write(OFile& out) const override;
    void writeRecord(OFile& out, const ElementIndexMap& index) const override;
    void read(IFile& in) override;

    int CurveType() const override { return ResampledCurve; }
    void setPoints(const std::vector<vec3>& points, const std::vector<float>& sizes, const std::vector<bool>& sharp,
                   bool closed) override;
    void setPoints(const std::vector<vec3>& points, const std::vector<bool>& sharp, bool closed) override;
    void assign(const Curve& other) override;
    Curve* baseCurve() override { return Source.get(); }
    void segmentDistance(int s, vec3& p0, vec3& p1, float& d, float& s0, float& s1) const override;
    void close() override;

private:
    void writeBody(OFile& out, int32_t sourceIndex) const;
};

} // namespace tam
