#pragma once
#include "Scene/Element.h"
#include "Scene/Elements/Mesh/TriangulationOptions.h"
#include "math/Vector3.h"
#include "memory/RecordList.h"
#include "memory/ScratchLease.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tam {

class PointChunks;
struct MeshArrayLayout;
struct MeshStrokeTrack;
struct MeshSwapMemo;

// How Mesh::subdividedSphere treats the sharp-edge marks, which subdivision it
// runs, and whether it deletes the mesh it copies.
enum class SharpMarks { Clear, Keep };
enum class Subdivision { Flat, Smooth };
enum class SourceMesh { Keep, Delete };

// Polygon mesh as an index-based half-edge structure. Every face is a closed
// loop of half-edges; a half-edge knows its start and end vertex, its
// neighbours in the loop and the opposite half-edge of the adjacent face
// (`twin`, -1 on a border). A half-edge also stands for the corner of its
// face at its end vertex: the corner normal, corner material and corner
// value of that corner live at the half-edge's index.
//
// Records are never erased one by one: killing clears the alive bit and
// compactMesh later fills the gaps from the end of each list. Builders append
// raw records with twins -1 and finish with one of the rebuilds, which pair
// twins, repair orientation and derive flags and ids.
//
// The lists are contiguous and addressed by index: an append may move every
// record of its list, so operations hold indices, never references or
// pointers, across appends (or reserve first).
class Mesh : public MeshVBO {
public:
    // Value of the 27-bit index fields (e, face, component) meaning "none".
    static constexpr int None = -1;
    // Half-edge and face indices live in 27-bit signed fields: larger meshes
    // cannot be represented and are refused by the operations that grow them.
    static constexpr int RecordLimit = 1 << 26;

    enum VertexFlags : uint32_t {
        vfAlive = 0x1,
        vfSharp = 0x2,  // a sharp or border edge meets the vertex
        vfAnchor = 0x4, // more than two sharp or border edges meet here: kept in place by smoothing
        vfBorder = 0x8,
        vfSpare = 0x10, // unused, kept through files and snapshots
    };
    enum EdgeFlags : uint32_t {
        efAlive = 0x1,
        efSharp = 0x2,
        efSpare = 0x4,  // unused, kept through files
        efInside = 0x8, // boolean operation marks
        efOutside = 0x10,
    };
    enum FaceFlags : uint32_t {
        ffAlive = 0x1,
        ffInside = 0x4, // boolean operation marks
        ffOutside = 0x8,
    };

    struct Vertex {
        vec3 position;
        int32_t e : 27; // a half-edge ending here (the border one on a border), or None
        uint32_t flags : 5;

        bool alive() const { return flags & vfAlive; }
        bool has(uint32_t bit) const { return flags & bit; }
        void set(uint32_t bit, bool on) { flags = on ? (flags | bit) : (flags & ~bit); }
        bool isSharp() const { return flags & vfSharp; }
        bool isAnchor() const { return flags & vfAnchor; }
        // Anchor bit = on; an anchor is always sharp too.
        void setAnchor(bool on)
        {
            set(vfAnchor, on);
            if (on)
                set(vfSharp, true);
        }
        bool isBorder() const { return flags & vfBorder; }
    };

    struct Edge {
        int32_t v0;
        int32_t v1;
        int32_t prev;
        int32_t next;
        int32_t twin;
        int32_t face : 27;
        uint32_t flags : 5;

        // A record as builders append it.
        static Edge make(int v0, int v1, int prev, int next, int twin, int face, uint32_t flags)
        {
            Edge e;
            e.v0 = v0;
            e.v1 = v1;
            e.prev = prev;
            e.next = next;
            e.twin = twin;
            e.face = face;
            e.flags = flags;
            return e;
        }

        bool alive() const { return flags & efAlive; }
        bool has(uint32_t bit) const { return flags & bit; }
        void set(uint32_t bit, bool on) { flags = on ? (flags | bit) : (flags & ~bit); }
        bool isSharp() const { return flags & efSharp; }
        bool isBorder() const { return twin < 0; }
        bool isSharpOrBorder() const { return isSharp() || twin < 0; }
        // Boolean operation class: inside sets efInside, otherwise efOutside.
        void setInside(bool inside)
        {
            set(efInside, inside);
            set(efOutside, !inside);
        }
        // Reverses the half-edge within its loop.
        void flip()
        {
            std::swap(v0, v1);
            std::swap(prev, next);
        }
    };

    // The normal of the corner at a half-edge's end vertex: three half floats.
    struct CornerNormal {
        uint16_t half[3];
    };

    // A face's unit normal and the mean of its corners: three half floats
    // each.
    struct FaceShading {
        uint16_t normal[3];
        uint16_t centre[3];
    };

    // Records and, at the same indices, their shading halves. The halves
    // live apart because whole passes move them and nothing else (an undo
    // copies a stroke's region of them in): in the records they would drag
    // every record's other fields through the caches. The list grows and
    // shrinks both together; new halves are zero.
    template <class Record, class Shading>
    class ShadedList : private RecordList<Record> {
        using Base = RecordList<Record>;

    public:
        using Base::back;
        using Base::begin;
        using Base::capacity;
        using Base::data;
        using Base::empty;
        using Base::end;
        using Base::front;
        using Base::size;
        using typename Base::const_iterator;
        using typename Base::const_reference;
        using typename Base::iterator;
        using typename Base::reference;
        using typename Base::size_type;
        using typename Base::value_type;
        using Base::operator[];

        RecordList<Shading> normals;

        void resize(size_type n)
        {
            Base::resize(n);
            normals.resize(n);
        }
        // Grown records hold whatever the memory held: the caller writes
        // them. Their halves are zero all the same, cleared on every core,
        // as the builders that grow by millions do.
        void resizeUnwritten(size_type n);
        void reserve(size_type n)
        {
            Base::reserve(n);
            normals.reserve(n);
        }
        void clear()
        {
            Base::clear();
            normals.clear();
        }
        void shrink_to_fit()
        {
            Base::shrink_to_fit();
            normals.shrink_to_fit();
        }
        void push_back(const Record& r)
        {
            Base::push_back(r);
            normals.emplace_back();
        }
        void pop_back()
        {
            Base::pop_back();
            normals.pop_back();
        }
        // Copies record src and its halves over dst.
        void copy(std::size_t dst, std::size_t src)
        {
            (*this)[dst] = (*this)[src];
            normals[dst] = normals[src];
        }
    };

    // The half-edge records and, at the same indices, their corner normals.
    class EdgeList : public ShadedList<Edge, CornerNormal> {
    public:
        // Half-edge h's corner normal: its halves, and as a vector.
        uint16_t* normal(std::size_t h) { return normals[h].half; }
        const uint16_t* normal(std::size_t h) const { return normals[h].half; }
        vec3 normalVector(std::size_t h) const;
        void setNormal(std::size_t h, const vec3& n);
    };

    struct Face {
        int32_t edge;  // first half-edge of the loop
        int32_t patch; // patch id, -1 until assigned (a boolean keeps its source face here)
        int32_t component : 27;
        uint32_t flags : 4;

        bool alive() const { return flags & ffAlive; }
        bool has(uint32_t bit) const { return flags & bit; }
        void set(uint32_t bit, bool on) { flags = on ? (flags | bit) : (flags & ~bit); }
        // Boolean operation class: inside sets ffInside, otherwise ffOutside.
        void setInside(bool inside)
        {
            set(ffInside, inside);
            set(ffOutside, !inside);
        }
    };

    // The face records and, at the same indices, their normals and centres.
    class FaceList : public ShadedList<Face, FaceShading> {
    public:
        // Face f's normal and centre as vectors.
        vec3 normalVector(std::size_t f) const;
        vec3 centreVector(std::size_t f) const;
    };

    // Per-corner colour, glow, roughness and metalness (attribute kind 1):
    // the first 20 bytes of a Material. New corners are white and plain.
    struct CornerMaterial {
        wvec4 Color{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
        wvec4 Light{0, 0, 0, 0};
        int16_t Rough = 0;
        int16_t Metal = 0;

        friend bool operator==(const CornerMaterial& a, const CornerMaterial& b)
        {
            return a.Color == b.Color && a.Light == b.Light && a.Rough == b.Rough && a.Metal == b.Metal;
        }
        friend bool operator!=(const CornerMaterial& a, const CornerMaterial& b) { return !(a == b); }
    };

    // The record lists grow with zeroed records, except through
    // resizeUnwritten, which leaves them to a builder that writes them whole.
    RecordList<Vertex> verts;
    EdgeList edges;
    std::vector<CornerMaterial> cornerMaterials; // one per half-edge while AttributeKind is 1
    std::vector<uint32_t> cornerValues;          // one per half-edge while AttributeKind is 2
    FaceList faces;
    bool AutoNormals = true; // the normal refresh recomputes normals only while set
    int TriangleTotal = 0;   // sum over the face records of (corners - 2)
    int ComponentCount = 0;
    int PatchCount = 0;
    bool NeedsCompaction = false; // dead records may exist
    // The stroke copy of the vertex positions (one per vertex record) that
    // mesh sculpting keeps while a stroke runs; the stroke compile draws
    // from it. Null: the records' own positions.
    const vec3* StrokePositions = nullptr;
    // The stroke under way uses a stamp mode: every frame starts again from
    // the untouched positions.
    bool StampStroke = false;

    // The position a vertex had before a sculpt stroke (or after it, once
    // undone), as a "Sculpt Positions" command keeps it.
    struct PositionEntry {
        int32_t index;
        vec3 position;
    };
    // Where a sculpt step stands in its stroke.
    enum class BrushPhase { First = 0, Running = 1, Finishing = 2 };

    explicit Mesh(AttributeLayout attributeKind = AttributeLayout::None);
    Mesh(const Mesh& other);
    // An empty kind-0 mesh that then reads a record body (read).
    explicit Mesh(IFile& in);
    ~Mesh() override;

    // --- Element operations ---
    ElementType type() const override { return ElementType::etMESH; }
    uint32_t fileTag() const override { return 0xE0000001u; }
    bool isEmpty() const override { return verts.empty() || edges.empty() || faces.empty(); }
    bool hasMesh() const override { return true; }
    Mesh* toMesh() override { return this; }
    Mesh* clone() override;
    std::deque<vec3> positions(const mat34& m) const override;
    void setAttributeKind(AttributeLayout kind) override;
    // Pairs twins, repairs, refreshes bounds (by mode, see updateBounds) and
    // ids; nothing at all for fewer than 3 vertices.
    void rebuild(BoundsMode boundsMode) override;
    // What rebuild(BoundsMode::BoxOnly) adds once a scene's records are
    // resolved: the record reader has rebuilt the topology already, so only
    // the bounds and the buffers follow (nothing for fewer than 3 vertices,
    // as there).
    void finishLoading();
    // One subdivision step: quads around a face point for polygons, four
    // triangles for a triangle; smooth moves the old vertices.
    void subdivide(bool smooth) override;
    // One frame of a sculpt stroke (MeshSculpt.cpp): the stroke copy is
    // taken when it starts, the brush of its mode runs on the copy every
    // frame, and when it finishes the copy is written back as one "Sculpt
    // Positions" command.
    void sculpt(const StrokeList& strokes, const Shared<Element>& self, const StampImage* stamp) override;
    int pointCount() const override { return int(verts.size()); }
    vec3 pointAt(int i) const override { return verts[i].position; }
    void pointBox(double box[6]) const override;

    // --- Vertex buffers (MeshVBO.cpp, arrays in MeshBuffers.h) ---
    // Rebuilds and uploads the dirty buffers: false when the mesh cannot be
    // drawn (fewer than 3 vertices, no half-edges or no faces), else true.
    // While Sculpting, only every second call refreshes, and then only the
    // positions. Needs a current GL context.
    bool compile() override;
    // Positions, normals and ids of a kind-0 mesh (dirty buffers only).
    void buildPlainBuffers();
    // The same plus materials, colours and lights of a kind-1 mesh.
    void buildAttributeBuffers();
    // Positions only, from StrokePositions when set: while a stroke tracks
    // what it moved, only the triangles around the moved vertices.
    void buildStrokePositions();
    // Whatever marks the buffers dirty drops what was kept about them.
    void setBuffersDirty(bool d) override;
    void resetBuffers() override;
    // Has the next compile upload buffer again. Any mark but the sculpt
    // step's own drops the region an ended stroke left for the compile.
    void markForUpload(VertexBuffer* buffer);

    // --- Building; each returns the index of the new record ---
    int addVertex(const vec3& position);
    int addHalfEdge(int v0, int v1, int prev, int next, int twin, int face);
    int addHalfEdge(int v0, int v1, int prev, int next, int twin, int face, bool sharp);
    int addHalfEdge(int v0, int v1, int prev, int next, int twin, int face, const CornerMaterial& m);
    int addHalfEdge(int v0, int v1, int prev, int next, int twin, int face, bool sharp, const CornerMaterial& m);
    int addFaceRecord(int edge, int component, int patch);
    // One polygon face through the given vertices; half-edge j ends at
    // corner j. sharp[i] marks the edge from corner i to corner i + 1.
    int addFace(const std::vector<int>& indices);
    int addFace(const std::vector<int>& indices, const std::vector<bool>& sharp);
    int addFace(const std::vector<int>& indices, const std::vector<bool>& sharp,
                const std::vector<CornerMaterial>& corners);
    // Faces in bulk, as addFace would add them one by one (no sharp marks,
    // new corner data): faceCount faces of size corners each from indices,
    // or faces of sizes[i] corners each from indices in turn. Returns the
    // index of the first new face.
    int addFaces(const int* indices, int faceCount, int size);
    int addFaces(const int* indices, const int* sizes, int faceCount);
    // Faces as a builder holds them in pieces: each list's corners face after
    // face, with the faces' sizes.
    struct FaceBatch {
        const int* corners;
        const int* sizes;
        int faceCount;
    };
    // The lists' faces in list order, as one list holding them all would add them.
    int addFaces(const FaceBatch* lists, std::size_t listCount);
    // Room for this many records in all, so that a builder that knows its
    // counts appends without moving the lists.
    void reserve(std::size_t vertexCount, std::size_t halfEdgeCount, std::size_t faceCount);
    // A face whose half-edges may exist already: edgeMap maps
    // (to << 32) | from to a half-edge index m, or to ~m to reuse m and mark it sharp.
    int addFaceReusingEdges(const std::vector<int>& indices, const std::unordered_map<uint64_t, int>& edgeMap);

    // Empties every record list and zeroes the derived counts; the kind,
    // placement, bounds and buffers stay.
    void clear();

    // --- Sizing and copying ---
    // What records added by a resize hold: zeroes, or nothing yet for a
    // caller that writes every field of each of them before any use.
    enum class NewRecords { Cleared, Unwritten };
    void resizeVertices(int n, NewRecords added = NewRecords::Cleared);
    // The corner list of the kind follows, always with new corner data.
    void resizeEdges(int n, NewRecords added = NewRecords::Cleared);
    void resizeFaces(int n, NewRecords added = NewRecords::Cleared);
    // Copies half-edge src over dst together with its corner data.
    void copyHalfEdge(int dst, int src);

    // --- Face queries (loops followed by next) ---
    std::vector<int> loopEdges(int edge) const;
    std::vector<int> faceVertices(const Face& face) const;
    // (v0, half-edge) per half-edge of the loop, flattened.
    std::vector<int> faceCorners(const Face& face) const;
    int faceSize(const Face& face) const;
    vec3 faceCentre(const Face& face) const;
    std::set<int> faceNeighbours(const Face& face) const;

    // --- Vertex queries: forward walks over the incoming half-edges, from
    // the stored one, h -> twin(next(h)), until a border or the start ---
    std::vector<int> vertexNeighbours(const Vertex& v) const;
    // (incoming, next(incoming)) per half-edge met, flattened; stops at a dead one.
    std::vector<int> vertexEdgePairs(const Vertex& v) const;
    int findEdge(int from, int to) const;
    int findEdgeFace(int from, int to) const;

    // --- Whole-mesh operations ---
    // Splits a polygon into a fan from the start of its first half-edge;
    // tagSourceFace stores faceIndex in the patch of every piece.
    void triangulateFace(Face& face, int faceIndex, bool tagSourceFace);
    void triangulate(bool tagSourceFace);
    void geometryChanged();

    // --- Topology (MeshTopology.cpp) ---
    // Pairs twins, cuts non-manifold edges apart, makes orientations agree,
    // picks stored half-edges, derives vertex flags and removes dead records;
    // with FaceIds::Derive also the component and patch ids, as
    // updateComponents gives them (joined on the way where it can). Never fails.
    // lowerCounts, when the caller counted them on its way: the bucket sizes
    // of the twin pairing, given only when no record is dead.
    enum class FaceIds { Leave, Derive };
    // Rows of one int per vertex: the alive half-edges whose lower vertex
    // each vertex is. With one row, it counts every half-edge; with several,
    // row r counts the half-edges of the spans in spans[r] (spans of
    // spanSize half-edges, the last one cut at the end), and ends holds
    // each half-edge's ends as endsOf gives them, so that the keys are
    // placed from them instead of from the records.
    struct LowerCounts {
        int* rows = nullptr;
        std::size_t rowCount = 0;
        std::size_t spanSize = 0;
        std::vector<std::vector<uint32_t>> spans;
        const uint64_t* ends = nullptr;

        // The lower end in the low word, the higher one in the high word,
        // the direction (set when the half-edge runs down) in bit 31 and the
        // half-edge's own sharp mark in bit 63.
        static uint64_t endsOf(const Edge& e)
        {
            const bool up = e.v0 <= e.v1;
            const uint32_t lo = uint32_t(up ? e.v0 : e.v1), hi = uint32_t(up ? e.v1 : e.v0);
            return (uint64_t(hi) << 32) | lo | (up ? 0u : kEndsDown) | (e.isSharp() ? kEndsSharp : 0u);
        }
        static constexpr uint64_t kEndsDown = uint64_t(1) << 31, kEndsSharp = uint64_t(1) << 63;
    };
    bool rebuildTopology(FaceIds ids = FaceIds::Leave, const LowerCounts* lowerCounts = nullptr);
    // After a snapshot restore: links, faces and twins from prev and v1.
    void rebuildFromLoops();
    // After a record was read: links from prev and v1 (unless the reader
    // set them already), one face per loop. loopStarts, when the reader
    // found them on the way (one per half-edge): the loop's size at its
    // lowest half-edge, 0 at the others, kLoopStartUnknown where it is not
    // known; the rebuild may overwrite it. lowerCounts: see rebuildTopology.
    enum class EdgeLinks { FromPrev, Set };
    static constexpr int8_t kLoopStartUnknown = -1;
    // Loops longer than this are claimed one at a time.
    static constexpr int kShortLoop = 64;
    void rebuildFromEdges(EdgeLinks links = EdgeLinks::FromPrev, int8_t* loopStarts = nullptr,
                          const LowerCounts* lowerCounts = nullptr);
    // The (start, end) normal indices an imported file gives half-edge edge
    // at its corners; false when it gives none.
    using NormalIndexLookup = std::function<bool(int edge, std::pair<int, int>& ends)>;
    // After an OBJ import: sharp edges where the faces of an edge use
    // different normal indices at its ends. The lookup is asked after the
    // topology rebuild, about the half-edges as they then stand.
    void rebuildImported(const NormalIndexLookup& normalIndices, BoundsMode boundsMode);
    // The same with the indices listed by half-edge.
    void rebuildImported(const std::unordered_map<int, std::pair<int, int>>& normalIndices, BoundsMode boundsMode);
    // The same with the normal index of the corner each half-edge ends at,
    // as the faces were added (-1 throughout a face that gives none); count
    // is 0 when no face gives any.
    void rebuildImported(const int* cornerNormals, std::size_t count, BoundsMode boundsMode);
    void updateVertexFlags();
    void updateVertexSharpness(int vertex);
    void updateVertexAnchor(int vertex);
    void updateComponents();
    // Closes the gaps left by dead records (only when NeedsCompaction or force).
    void compactMesh(bool force);
    // Marks edges whose faces meet at more than angleDegrees; 0 marks all.
    void markSharpEdges(float angleDegrees);
    void clearSharpMarks();
    // Edges whose two sides both have normal indices become sharp when the
    // indices differ at either end, smooth otherwise; the others keep theirs.
    void markSharpFromNormalIndices(const NormalIndexLookup& normalIndices);

    // --- Normals and bounds (MeshNormals.cpp) ---
    void updateNormals();
    // True while the face and corner normals are those the last whole
    // refresh wrote, every corner reached from its vertex's stored half-edge,
    // and nothing has marked the records changed since (any mark of a
    // buffer, a rebuild, a stroke or an undo of one clears it).
    bool normalsCurrent() const { return NormalsCurrent; }
    // What updateNormals would do, where an ended stroke or an undo or redo
    // moved vertices and the normals elsewhere are those of the last
    // refresh; false, with nothing done, when that cannot be known.
    bool updateRegionNormals();
    void updateCornerNormals(const Vertex& v, const vec3* faceNormals);
    // The corner normals of the fan that opens at half-edge start (a vertex's
    // stored half-edge, or fanStart of any corner), group by group; marks
    // each corner in reached when given, and returns how many it wrote.
    int updateFanNormals(int start, const vec3* faceNormals, uint8_t* reached);
    // The fans that no vertex's stored half-edge opens (a vertex where solids
    // touch has one fan per solid); reachedCorners counts those written.
    // True when there were none.
    bool updateOtherFanNormals(const vec3* faceNormals, int reachedCorners);
    // Box of the vertex records, every one included.
    void refreshBox();
    // The half-edge that opens the fan of corners holding half-edge h, chosen
    // as a vertex's stored half-edge is: border, else sharp, else h itself.
    int fanStart(int h) const;
    // Unit normal of a face from its corners in float (zero when it has no
    // direction); centre, when given, receives the mean of the corners.
    vec3 faceNormal(const Face& face, vec3* centre = nullptr) const;
    // faceNormal of every face record, zero for dead ones, into
    // out[0 .. faces.size()).
    void faceNormals(vec3* out) const;
    // Normal of the smooth group of corners that opens at half-edge first,
    // from the face normals, as the normal refresh sets it (before the
    // rounding to half precision).
    vec3 normalGroupNormal(int first, const vec3* faceNormals) const;
    Vector3<double> faceNormalDouble(const Face& face) const;
    // One entry per face record; the first ones are the normals of the alive
    // faces in face order, entries past them are left as they are.
    void faceNormalsDouble(std::deque<Vector3<double>>& out) const;
    int normalGroupEdge(int h) const;
    std::vector<int> normalGroupEdges(const Vertex& v) const;
    void setVertexNormal(const Vertex& v, const vec3& n);
    void projectToSphere();

    // --- Shapes (MeshFill.cpp, RoundPrimitives.cpp) ---
    // Replaces the mesh by the triangles filling a closed outline (cleaned
    // first); returns false, leaving the mesh as it was, when the outline
    // cannot be filled.
    bool fillPolygon(std::deque<Vector3<double>> outline, Refinement refinement, TriangulationDomain domain);
    // A copy subdivided levels times, each level pushed onto the sphere the
    // mesh's placement describes (centre Offset, radius Scale / 2). With
    // SourceMesh::Delete this mesh is deleted before the first level. The
    // caller owns the result.
    Mesh* subdividedSphere(int levels, SharpMarks sharp, Subdivision subdivision, SourceMesh source);

    // --- Index conveniences of the boolean stages ---
    Face& edgeFace(int h) { return faces[edges[h].face]; }
    int oppositeFace(int h) const { return edges[edges[h].twin].face; }
    const Edge& faceFirstEdge(int f) const { return edges[faces[f].edge]; }
    std::vector<int> faceLoopEdges(int f) const { return loopEdges(faces[f].edge); }
    std::vector<int> faceVerticesOf(int f) const { return faceVertices(faces[f]); }
    std::set<int> faceNeighboursOf(int f) const { return faceNeighbours(faces[f]); }
    std::vector<int> vertexNeighboursOf(int v) const { return vertexNeighbours(verts[v]); }
    int splitEdgeAt(int h, int v) { return splitEdge(edges[h], h, v); }
    // Turns the face's loop round (start and end, prev and next swapped).
    void reverseFace(int f)
    {
        for (int h : loopEdges(faces[f].edge))
            edges[h].flip();
    }

    // --- Merging (MeshMerge.cpp) ---
    // Splits half-edge edgeIndex (edge is that record) and its twin at
    // midVertex, or at a new midpoint when midVertex < 0; returns the vertex
    // used. The split appends records: edge is not used once it has begun.
    int splitEdge(Edge& edge, int edgeIndex, int midVertex);
    // Smoothing target: the ring mean for a smooth vertex, the mean of the
    // crease neighbours for a sharp one, the vertex itself for an anchor.
    vec3 ringAverage(const Vertex& v) const;

    // --- Subdivision (MeshSubdivision.cpp) ---
    CornerMaterial faceAverageAttributes(const Face& face) const;

    // --- Sculpting (MeshSculpt.cpp) ---
    // One brush step of the strokes' mode on the stroke copy, at sample
    // pointIndex of each stroke.
    void applyBrush(const StrokeList& strokes, int pointIndex, BrushPhase phase, const StampImage* stamp);
    // Moves the stroke copy's first n points towards their ring averages,
    // weighted by the distance to the centres.
    // With chunks of the copy, only the chunks a centre may reach are
    // visited, and those moved are marked.
    void smoothBrush(int n, const std::vector<vec3>& centres, float amount, float radius,
                     PointChunks* chunks = nullptr);
    // Exchanges the entries' positions with the vertices' own. memo, when
    // given, is what the undo and redo of one stroke learn about the states
    // they swap between (MeshSwapMemo.h).
    void swapPositions(std::deque<PositionEntry>& entries, const std::shared_ptr<MeshSwapMemo>& memo = nullptr);
    // The stroke copy, null outside a stroke.
    vec3* strokeCopy() const { return StrokeMemory ? StrokeMemory->as<vec3>() : nullptr; }

    // --- Record of scene and object files (MeshRecord.cpp) ---
    // The mesh body is written under three tags: 0xE0000001 (meshes),
    // 0xE000000A (clay) and 0xE000001A (cloth, whose own data follows it).
    //
    // Largest record a file takes, header included: sizes are 32-bit fields
    // and readers address files with signed 32-bit positions.
    static constexpr uint64_t RecordSizeLimit = 0x7FFFFFFF;
    // Exact size of the mesh record, the 8 header bytes included, computed
    // in 64 bits. A subclass that appends data adds its own bytes to it.
    uint64_t recordSize() const;
    // The record size as the framing stores it, or -1 when it passes
    // RecordSizeLimit: such a record cannot be written (writeWithTag refuses
    // it). Writers test for the -1 before they write any size.
    int fileSize() const override;
    // writeWithTag(out, 0xE0000001); the stream tells whether it succeeded.
    void write(OFile& out) const override;
    // Tag, the size of the most derived element (fileSize), placement, kind,
    // the vertices and the half-edges, each record as it stands (dead ones
    // with the alive bit clear). False, with nothing written, when the
    // record is too large; false when the stream fails.
    bool writeWithTag(OFile& out, uint32_t tag) const;
    // One half-edge entry (9, 29 or 13 bytes by kind) at out; returns its size.
    std::size_t writeHalfEdge(int index, uint8_t* out) const;
    // Reads a body positioned just after the size field, in the layout of
    // the stream's file version, and rebuilds the mesh. Counts, indices and links
    // are checked against the bytes present: a damaged body (truncated,
    // counts beyond the bytes or the index fields, vertex or link indices
    // outside the lists, links that are not a permutation, loops of fewer
    // than three half-edges) leaves the mesh empty with Invalid set and a
    // log line. The caller compares the bytes consumed with the record size.
    //
    // Records marked dead are dropped. A loop that passes a vertex twice is
    // cut there into loops that pass it once (a face cannot hold a corner
    // twice); pieces of one or two half-edges bound no face and are
    // dropped too. ReadRepairs tells the scene's load what was done.
    void read(IFile& in) override;
    // What the last read on this thread left out or mended, for the load's
    // warning, which the scene reader takes straight after each element.
    struct ReadRepairs {
        std::size_t deadVertices = 0;  // marked dead, dropped
        std::size_t deadHalfEdges = 0; // marked dead, dropped
        std::size_t cutLoops = 0;      // loops that passed a vertex twice, cut there
        std::size_t leftOver = 0;      // half-edges of cut pieces too short for a face, dropped
    };
    static thread_local ReadRepairs LastRead;
    // The triangle list of files older than 20180605 (after the vertices);
    // false when it is damaged.
    bool readLegacyTriangles(IFile& in);

    // True when the mesh can take moreEdges half-edges and moreFaces faces
    // within the index fields; otherwise logs that the operation named by
    // what is refused.
    bool roomFor(long long moreEdges, long long moreFaces, const char* what) const;

private:
    // The memory of the stroke copy while a stroke runs.
    std::unique_ptr<ScratchLease<ScratchPad3>> StrokeMemory;
    // What the stroke under way moved, while its uploads can be partial;
    // null otherwise (MeshStrokeTrack.h).
    std::unique_ptr<MeshStrokeTrack> Track;
    // The one swap memo that holds the normals of a state (MeshSwapMemo.h).
    std::weak_ptr<MeshSwapMemo> NormalsMemo;
    // Where faces and vertices land in the vertex arrays (MeshBuffers.h),
    // kept from stroke to stroke until the topology or the buffers change.
    std::unique_ptr<MeshArrayLayout> ArrayLayout;
    // Per vertex, while a stroke that keeps to the part of the mesh it
    // started on runs: 1 where the stroke may move the vertex. Empty while
    // the stroke may move the whole mesh.
    std::vector<uint8_t> StrokeMovable;
    // Takes the stroke copy of the vertex positions; a restart (a stamp's
    // next frame) puts back only what the stroke moved.
    void beginStrokeCopy(bool restart);
    // Puts back into the stroke copy the vertices the last brush step moved
    // outside the stroke's part.
    void keepStrokeToItsPart();
    // Tracks the stroke when the buffers show the records as they are.
    void beginTrack();
    // Writes the stroke copy back into the vertices, recording the old
    // positions in entries when given.
    void writeBackStrokeCopy(std::deque<PositionEntry>* entries);
    // Where an undo or redo lists the vertices it moves, so that the next
    // compile refreshes only around them; null when it must refresh whole.
    // The command's memo, when given, is kept until the swap is shown.
    std::vector<int>* swapRegion(const std::shared_ptr<MeshSwapMemo>& memo);
    // Before a swap's region is refreshed: the normals there, those of the
    // state the swap left, kept in its memo for the swap back; the memo
    // that held normals before lets them go.
    void keepLeftNormals(const std::shared_ptr<MeshSwapMemo>& memo);
    // Keeps the box of an undo's or redo's region as a vertex moves from one
    // position to another, while that can be done exactly.
    void followBox(const vec3& from, const vec3& to);
    // The position array's triangles around the vertices moved since the
    // last upload; false when it must be built whole.
    bool uploadMovedPositions();
    // The same through Fetch, made on the first call of a stroke: the
    // chunks of records moved since the last upload; false when the context
    // cannot hold the records' positions.
    bool uploadFetchedPositions();
    // Positions and normals of the triangles whose normals
    // updateRegionNormals refreshed; false when they must be built whole.
    bool uploadRegion();
    // Fetch stays after a stroke while it holds the records' positions and
    // matches the array layout: the mesh programs keep drawing through it,
    // and an undo or a redo writes each vertex it moves once rather than
    // once for every triangle around it. The position array then falls
    // behind the records; whatever drops Fetch rewrites the array whole.
    bool fetchFits() const;
    void dropFetch();
    bool ArraysBehindFetch = false;
    // The faces updateRegionNormals refreshed, marked in Track->faceBits.
    int RegionLowWord = 0, RegionHighWord = -1;
    // The normals are those of a whole refresh with AutoNormals set, and
    // every corner lies in the fan of its vertex's stored half-edge.
    bool NormalsRefreshed = false;
    bool SingleFans = false;
    bool NormalsCurrent = false;
    // Walks the smooth group of corners opening at half-edge first forward
    // around their vertex, until a sharp or border edge leaves the vertex or
    // the walk is back at stop, adding the normals of its faces to sum (a
    // face met again right after itself, previousFace, counts once).
    // Returns the group's last half-edge.
    int sumNormalGroup(int first, int stop, const vec3* faceNormals, vec3& sum, int& previousFace) const;
    // The half-edge record alone, without its corner data.
    int appendHalfEdgeRecord(int v0, int v1, int prev, int next, int twin, int face, bool sharp);
    void copyCorner(int dst, int src);
    void fillFace(const int* indices, int n, int a, int face, Edge* out, Face& record);
    // The import rebuild around marks(walk), which sets the sharp marks the
    // file gives and flags in walk the vertices whose flags they may change,
    // and tells whether twin pairs are sharp once it is done.
    enum class SharpPairs { Unchanged, None, Some };
    template <class Marks>
    void rebuildImported(BoundsMode boundsMode, const Marks& marks);
    // Gives every half-edge of the loop from edge the face; returns its length.
    int claimLoop(int edge, int face);
    // The working memory of rebuildTopology (MeshTopology.cpp), which the
    // loop claim may make, with the loops for the rebuild to claim.
    struct TopologyMemory;
    bool rebuildTopology(FaceIds ids, const LowerCounts* lowerCounts, std::unique_ptr<TopologyMemory> memory);
    // The claims of rebuildFromEdges on the cores; false when it left them
    // to the serial claim. With the reader's loop starts, it makes memory
    // (for lowerCounts) and leaves the claiming to the rebuild's twin store.
    bool claimLoopsInParts(int8_t* loopStarts, const LowerCounts* lowerCounts, std::unique_ptr<TopologyMemory>& memory);
    void linkLoopsFromPrev();
    void finishLoopRebuild(const LowerCounts* lowerCounts = nullptr, std::unique_ptr<TopologyMemory> memory = {});
    // The patch unions (when a pair is sharp) and the numbering of
    // updateComponents, once the components' unions are made: component and
    // patch hold one parent per face.
    void finishFaceSets(int* component, int* patch, bool sharpPairs);
    // The patches of finishFaceSets alone, the components being numbered
    // already: patch holds one parent per face, joined where sharpPairs.
    void finishPatches(int* patch, bool sharpPairs);
    // The patches again after the sharp marks changed, the components
    // standing as updateComponents left them; sharpPairs: whether any twin
    // pair is sharp now.
    void updatePatches(bool sharpPairs);
};

} // namespace tam
