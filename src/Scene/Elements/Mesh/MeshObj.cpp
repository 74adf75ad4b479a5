// OBJ import (the export is in MeshObjExport). Import runs on loading
// jobs: it fills only the mesh it is given and touches no graphics state.
#include "Scene/Elements/Mesh/MeshObj.h"

#include "util/Log.h"
#include "io/FileStream.h"
#include "Scene/Elements/Mesh/Mesh.h"
#include "util/Parallel.h"

#include <QString>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <cmath>
#include <limits>
#include <memory>
#include <new>
#include <unordered_set>
#include <vector>

namespace tam {

namespace {

// --- Reading ---

// Lines end at "\r" or "\n"; empty lines are dropped.
bool isBreak(char c)
{
    return c == '\n' || c == '\r';
}

const char* findBreak(const char* begin, const char* end)
{
    while (begin < end && !isBreak(*begin))
        ++begin;
    return begin;
}

// The first two characters of a vertex line ("v ", any case) or a face line.
bool startsWith(const char* begin, const char* end, char lower)
{
    return end - begin >= 2 && (begin[0] | 0x20) == lower && begin[1] == ' ';
}

// Space-separated parts, empty ones dropped.
class Parts {
public:
    Parts(const char* begin, const char* end) : p_(begin), end_(end) { }

    bool next(const char*& begin, const char*& end)
    {
        while (p_ < end_ && *p_ == ' ')
            ++p_;
        if (p_ >= end_)
            return false;
        begin = p_;
        while (p_ < end_ && *p_ != ' ')
            ++p_;
        end = p_;
        return true;
    }

private:
    const char* p_;
    const char* end_;
};

bool isBlank(char c)
{
    return c == '\t' || c == '\v' || c == '\f';
}

void trim(const char*& begin, const char*& end)
{
    while (begin < end && isBlank(*begin))
        ++begin;
    while (end > begin && isBlank(end[-1]))
        --end;
    if (begin < end && *begin == '+' && end - begin > 1 && begin[1] != '-' && begin[1] != '+')
        ++begin;
}

// A whole field as a number, or 0 when it is not one (or not finite).
float parseFloat(const char* begin, const char* end)
{
    if (begin < end && (isBlank(*begin) || *begin == '+' || isBlank(end[-1])))
        trim(begin, end);
    float value = 0.0f;
    const auto r = std::from_chars(begin, end, value, std::chars_format::general);
    if (r.ec != std::errc() || r.ptr != end || !std::isfinite(value))
        return 0.0f;
    return value;
}

long long parseInt(const char* begin, const char* end)
{
    trim(begin, end);
    long long value = 0;
    const auto r = std::from_chars(begin, end, value);
    if (r.ec != std::errc() || r.ptr != end)
        return 0;
    return value;
}

// A corner's fields, split at "/" with empty fields kept: the vertex index
// and, when there are exactly three fields, the normal index.
struct Corner {
    long long vertex = 0;
    bool hasNormal = false;
    long long normal = 0;
};

// A field that is a plain decimal integer: an optional minus and 1 to 18
// digits, read up to the first other character; the position after it, or
// null when the field does not start that way (the general parse decides).
const char* plainInt(const char* p, const char* end, long long& value)
{
    const bool negative = p < end && *p == '-';
    p += negative ? 1 : 0;
    const char* digits = p;
    long long v = 0;
    while (p < end && unsigned(*p - '0') < 10u && p - digits < 18)
        v = v * 10 + (*p++ - '0');
    if (p == digits || (p < end && unsigned(*p - '0') < 10u))
        return nullptr;
    value = negative ? -v : v;
    return p;
}

// The general parse of a corner field.
Corner parseCorner(const char* begin, const char* end)
{
    const char* slash1 = std::find(begin, end, '/');
    Corner c;
    c.vertex = parseInt(begin, slash1);
    if (slash1 == end)
        return c;
    const char* slash2 = std::find(slash1 + 1, end, '/');
    if (slash2 == end || std::find(slash2 + 1, end, '/') != end)
        return c;
    c.hasNormal = true;
    c.normal = parseInt(slash2 + 1, end);
    return c;
}

// A relative (negative) index counts back from the latest line of its list:
// -1 is the line just before the face. 0 when it reaches before the first.
long long absoluteIndex(long long index, long long linesSoFar)
{
    if (index >= 0)
        return index;
    return index >= -linesSoFar ? linesSoFar + 1 + index : 0;
}

// Normal indices are only compared with each other; out-of-range ones read
// as 0 like other malformed numbers.
int normalIndex(long long n)
{
    return n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max() ? int(n) : 0;
}

bool isNormalLine(const char* begin, const char* end)
{
    return end - begin >= 3 && (begin[0] | 0x20) == 'v' && (begin[1] | 0x20) == 'n' && begin[2] == ' ';
}

void emptyMesh(Mesh& mesh)
{
    mesh.clear();
    mesh.resetBuffers();
    mesh.touch();
}

} // namespace

// --- Import ---

namespace {

// Indices refer to the file's whole vertex list, which may follow a face,
// and relative ones to the lines before the face. The text is cut into
// line-aligned chunks read side by side (1.). A chunk whose faces use only
// absolute indices resolves them as it reads; one with a relative index, or
// one naming a vertex past the file's last, waits until every chunk's line
// counts are known and resolves its faces then (2.). The records are
// appended chunk by chunk in file order (3.), so the mesh is the one a
// single pass over the lines would build.
constexpr std::size_t kChunkBytes = std::size_t(1) << 20;

// A face line as parsed for the later resolution: its corners (those whose
// vertex field is not 0) and the vertex and normal lines of its chunk
// before it.
struct FaceLine {
    std::size_t cornerEnd;
    long long vertexLines;
    long long normalLines;
};

struct ObjChunk {
    ObjChunk() = default;
    ObjChunk(const char* first, const char* last) : begin(first), end(last) { }

    const char* begin = nullptr;
    const char* end = nullptr;

    // 1. Read.
    std::vector<vec3> positions;
    long long normalLines = 0;
    long long largestVertex = 0; // the largest vertex index a face names
    bool waits = false;          // its faces are resolved in 2.

    // Only while the faces wait: their fields as parsed.
    std::vector<FaceLine> faces;
    std::vector<long long> vertexFields; // per corner
    std::vector<long long> normalFields; // per corner, 0 without a normal field
    std::vector<uint8_t> hasNormal;      // per corner

    // The faces kept, their corners and, for faces with a normal index at
    // every corner, those indices (the rest get none).
    std::vector<int> corners;
    std::vector<int> sizes;
    std::vector<int> normals;        // per kept corner, 0 where it has none
    std::vector<uint8_t> allNormals; // per kept face
    bool normalsListed = false;      // until then, every entry of both is 0
    bool anyNormals = false;         // a kept face has normal indices
    long long outsideFaces = 0;
    long long smallFaces = 0;

    // From the first corner with a normal index on, the normal lists are
    // kept; before it they would only hold zeros.
    void listNormals()
    {
        if (normalsListed)
            return;
        normals.assign(corners.size(), 0);
        allNormals.assign(sizes.size(), 0);
        normalsListed = true;
    }
};

// A field ends at a space or at the line's end.
bool endsField(const char* p, const char* end)
{
    return p == end || *p == ' ' || isBreak(*p);
}

const char* fieldEnd(const char* p, const char* end)
{
    while (!endsField(p, end))
        ++p;
    return p;
}

const char* skipSpaces(const char* p, const char* end)
{
    while (p < end && *p == ' ')
        ++p;
    return p;
}

// The usual corner forms ("v", "v/t", "v//n", "v/t/n" with plain fields)
// read in place; the position after the corner, or null when the general
// parse of the field decides.
const char* readPlainCorner(const char* p, const char* end, Corner& c)
{
    p = plainInt(p, end, c.vertex);
    if (!p || endsField(p, end))
        return p;
    if (*p != '/')
        return nullptr;
    if (++p < end && *p != '/') {
        long long texture = 0;
        p = plainInt(p, end, texture);
        if (!p || endsField(p, end))
            return p;
        if (*p != '/')
            return nullptr;
    }
    p = p < end ? plainInt(p + 1, end, c.normal) : nullptr;
    if (!p || !endsField(p, end))
        return nullptr;
    c.hasNormal = true;
    return p;
}

// A corner field: the usual forms in one pass, the general parse for the
// rest.
Corner cornerOfField(const char* begin, const char* end)
{
    Corner c;
    return readPlainCorner(begin, end, c) == end ? c : parseCorner(begin, end);
}

// Repeated corners go: a face visits each vertex once. Short faces are
// searched directly, long ones through a set.
bool repeats(const std::vector<int>& corners, std::size_t first, int v, std::unordered_set<int>& kept)
{
    if (corners.size() - first < 16)
        return std::find(corners.begin() + std::ptrdiff_t(first), corners.end(), v) != corners.end();
    if (kept.empty())
        kept.insert(corners.begin() + std::ptrdiff_t(first), corners.end());
    return !kept.insert(v).second;
}

// A face of n kept corners from first on stays with three or more.
void closeFace(ObjChunk& chunk, std::size_t first, bool allNormals)
{
    const std::size_t n = chunk.corners.size() - first;
    if (n < 3) {
        ++chunk.smallFaces;
        chunk.corners.resize(first);
        if (chunk.normalsListed)
            chunk.normals.resize(first);
        return;
    }
    chunk.sizes.push_back(int(n));
    if (chunk.normalsListed)
        chunk.allNormals.push_back(allNormals ? 1 : 0);
    chunk.anyNormals = chunk.anyNormals || allNormals;
}

// A plain decimal ("-12.345": digits, a point and digits, at most nine in
// all, below 2^24 when read without the point) as the nearest float: the
// digits and the power of ten are both exact floats, so the one division
// rounds exactly once, as the general conversion does. The position after
// the field, or null when the general conversion decides.
const char* plainFloat(const char* p, const char* end, float& value)
{
    static constexpr float kPowers[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f};
    const bool negative = p < end && *p == '-';
    p += negative ? 1 : 0;
    const char* first = p;
    uint32_t digits = 0;
    int count = 0, fraction = 0;
    while (p < end && unsigned(*p - '0') < 10u && count < 10) {
        digits = digits * 10 + uint32_t(*p++ - '0');
        ++count;
    }
    if (p == first)
        return nullptr;
    if (p < end && *p == '.') {
        const char* point = ++p;
        while (p < end && unsigned(*p - '0') < 10u && count < 10) {
            digits = digits * 10 + uint32_t(*p++ - '0');
            ++count;
        }
        fraction = int(p - point);
        if (fraction == 0)
            return nullptr;
    }
    if (count >= 10 || digits > (1u << 24) || !endsField(p, end))
        return nullptr;
    const float magnitude = float(digits) / kPowers[fraction];
    value = negative ? -magnitude : magnitude;
    return p;
}

// The rest of a vertex line after "v ": up to three coordinates. Returns
// the line's end.
const char* readVertexLine(ObjChunk& chunk, const char* p, const char* end)
{
    float xyz[3] = {0.0f, 0.0f, 0.0f};
    for (int i = 0; i < 3; ++i) {
        p = skipSpaces(p, end);
        if (p == end || isBreak(*p))
            break;
        float value = 0.0f;
        if (const char* q = plainFloat(p, end, value)) {
            xyz[i] = value;
            p = q;
            continue;
        }
        const auto r = std::from_chars(p, end, value, std::chars_format::general);
        if (r.ec == std::errc() && endsField(r.ptr, end) && std::isfinite(value)) {
            xyz[i] = value;
            p = r.ptr;
        } else {
            const char* q = fieldEnd(p, end);
            xyz[i] = parseFloat(p, q);
            p = q;
        }
    }
    chunk.positions.emplace_back(xyz[0], xyz[1], xyz[2]);
    return findBreak(p, end);
}

// The corners of a face while it is read: held here while it is short, and
// moved to the chunk's lists at its end or once it grows long.
struct FaceCorners {
    static constexpr int kShort = 16;
    int corners[kShort];
    int normals[kShort];
    int count = 0;
    bool withNormals = false; // a corner held here has a normal index
    bool moved = false;

    static void append(std::vector<int>& list, const int* values, int n)
    {
        const std::size_t at = list.size();
        list.resize(at + std::size_t(n));
        std::copy(values, values + n, list.begin() + std::ptrdiff_t(at));
    }

    void moveTo(ObjChunk& chunk)
    {
        if (withNormals)
            chunk.listNormals();
        append(chunk.corners, corners, count);
        if (chunk.normalsListed)
            append(chunk.normals, normals, count);
        moved = true;
    }

    // False for a repeated corner.
    bool add(ObjChunk& chunk, std::size_t first, int v, bool withNormal, int normal, std::unordered_set<int>& kept)
    {
        if (!moved && count < kShort) {
            if (std::find(corners, corners + count, v) != corners + count)
                return false;
            corners[count] = v;
            normals[count++] = normal;
            withNormals = withNormals || withNormal;
            return true;
        }
        if (!moved)
            moveTo(chunk);
        if (repeats(chunk.corners, first, v, kept))
            return false;
        if (withNormal)
            chunk.listNormals();
        chunk.corners.push_back(v);
        if (chunk.normalsListed)
            chunk.normals.push_back(normal);
        return true;
    }
};

// The rest of a face line after "f ", resolved at once. Returns the line's
// end, or null at a relative index: the chunk's faces then wait.
const char* readFaceLine(ObjChunk& chunk, const char* p, const char* end, bool ignoreNormals,
                         std::unordered_set<int>& kept)
{
    const std::size_t first = chunk.corners.size();
    FaceCorners face;
    bool allNormals = true;
    kept.clear();
    while (true) {
        p = skipSpaces(p, end);
        if (p == end || isBreak(*p))
            break;
        Corner c;
        const char* q = readPlainCorner(p, end, c);
        if (!q) {
            q = fieldEnd(p, end);
            c = parseCorner(p, q);
        }
        p = q;
        if (c.vertex == 0)
            continue;
        const bool withNormal = c.hasNormal && !ignoreNormals;
        if (c.vertex < 0 || (withNormal && c.normal < 0))
            return nullptr;
        // An index past the last vertex sends the chunk to 2., which drops
        // the face; until then it only has to stay an int.
        chunk.largestVertex = std::max(chunk.largestVertex, c.vertex);
        const int v = int(std::min<long long>(c.vertex, std::numeric_limits<int>::max()) - 1);
        if (face.add(chunk, first, v, withNormal, withNormal ? normalIndex(c.normal) : 0, kept))
            allNormals = allNormals && withNormal;
    }
    if (!face.moved && face.count >= 3)
        face.moveTo(chunk);
    closeFace(chunk, first, allNormals);
    return p;
}

void parseVertexLine(ObjChunk& chunk, const char* a, const char* b)
{
    Parts parts(a, b);
    const char *p, *q;
    parts.next(p, q); // "v"
    float xyz[3] = {0.0f, 0.0f, 0.0f};
    for (int i = 0; i < 3 && parts.next(p, q); ++i)
        xyz[i] = parseFloat(p, q);
    chunk.positions.emplace_back(xyz[0], xyz[1], xyz[2]);
}

void parseFaceLine(ObjChunk& chunk, const char* a, const char* b)
{
    Parts parts(a, b);
    const char *p, *q;
    parts.next(p, q); // "f"
    while (parts.next(p, q)) {
        const Corner c = cornerOfField(p, q);
        if (c.vertex == 0)
            continue;
        chunk.vertexFields.push_back(c.vertex);
        chunk.normalFields.push_back(c.normal);
        chunk.hasNormal.push_back(c.hasNormal ? 1 : 0);
    }
    chunk.faces.push_back(FaceLine{chunk.vertexFields.size(), (long long)chunk.positions.size(), chunk.normalLines});
}

// The first line of the text may begin with a byte-order mark.
const char* afterMark(const char* a, const char* end, bool first)
{
    return first && end - a >= 3 && std::equal(a, a + 3, "\xEF\xBB\xBF") ? a + 3 : a;
}

// A chunk whose faces wait: its lines again, keeping the faces' fields.
void parseWaitingChunk(ObjChunk& chunk, bool first)
{
    chunk = ObjChunk{chunk.begin, chunk.end};
    chunk.waits = true;
    const char* p = chunk.begin;
    while (p < chunk.end) {
        while (p < chunk.end && isBreak(*p))
            ++p;
        if (p >= chunk.end)
            break;
        const char* b = findBreak(p, chunk.end);
        const char* a = afterMark(p, b, first);
        p = b;
        first = false;
        if (isNormalLine(a, b))
            ++chunk.normalLines;
        else if (startsWith(a, b, 'v'))
            parseVertexLine(chunk, a, b);
        else if (startsWith(a, b, 'f'))
            parseFaceLine(chunk, a, b);
    }
}

// 1. The lines of one chunk. A line's kind shows in its first three
// characters, none of which can be a break, so they are tested against the
// chunk's end.
void readChunk(ObjChunk& chunk, bool startsText, bool ignoreNormals)
{
    std::unordered_set<int> kept;
    bool first = startsText;
    const char* p = chunk.begin;
    const char* end = chunk.end;
    while (p < end) {
        while (p < end && isBreak(*p))
            ++p;
        if (p >= end)
            break;
        const char* a = afterMark(p, end, first);
        first = false;
        if (isNormalLine(a, end)) {
            ++chunk.normalLines;
            p = findBreak(a, end);
        } else if (startsWith(a, end, 'v')) {
            p = readVertexLine(chunk, a + 2, end);
        } else if (startsWith(a, end, 'f')) {
            p = readFaceLine(chunk, a + 2, end, ignoreNormals, kept);
            if (!p) {
                parseWaitingChunk(chunk, startsText);
                return;
            }
        } else {
            p = findBreak(a, end);
        }
    }
}

// Where the lines of the whole text stand at a chunk's start, and the
// file's vertex count.
struct LineBase {
    long long vertexLines;
    long long normalLines;
    long long vertexCount;
};

// 2. The faces of a waiting chunk, their indices resolved against base. A
// face with an index outside the vertices (or a relative normal index
// before the first normal) is skipped whole, one of fewer than three
// distinct corners too.
void resolveChunk(ObjChunk& chunk, const LineBase& base, bool ignoreNormals)
{
    chunk.listNormals();
    std::unordered_set<int> kept;
    std::size_t c = 0;
    for (const FaceLine& line : chunk.faces) {
        const std::size_t first = chunk.corners.size();
        const long long vertexLines = base.vertexLines + line.vertexLines;
        const long long normalLines = base.normalLines + line.normalLines;
        bool outside = false, allNormals = true;
        kept.clear();
        for (; c < line.cornerEnd; ++c) {
            const bool withNormal = chunk.hasNormal[c] && !ignoreNormals;
            const long long vertex = absoluteIndex(chunk.vertexFields[c], vertexLines);
            const long long normal = withNormal ? absoluteIndex(chunk.normalFields[c], normalLines) : 1;
            if (vertex <= 0 || vertex > base.vertexCount || (chunk.normalFields[c] < 0 && normal <= 0)) {
                outside = true;
                continue;
            }
            const int v = int(vertex - 1);
            if (repeats(chunk.corners, first, v, kept))
                continue;
            chunk.corners.push_back(v);
            chunk.normals.push_back(withNormal ? normalIndex(normal) : 0);
            allNormals = allNormals && withNormal;
        }
        if (outside) {
            ++chunk.outsideFaces;
            chunk.corners.resize(first);
            chunk.normals.resize(first);
            continue;
        }
        closeFace(chunk, first, allNormals);
    }
    chunk.vertexFields = {};
    chunk.normalFields = {};
    chunk.hasNormal = {};
    chunk.faces = {};
}

// Line-aligned chunks of about kChunkBytes; a chunk starts just after a
// line break.
std::vector<ObjChunk> cutChunks(const char* text, std::size_t size)
{
    std::vector<ObjChunk> chunks;
    const char* end = text + size;
    const char* p = text;
    while (p < end) {
        const char* stop = end - p > std::ptrdiff_t(kChunkBytes) ? p + kChunkBytes : end;
        stop = findBreak(stop, end);
        if (stop < end)
            ++stop;
        chunks.push_back(ObjChunk{p, stop});
        p = stop;
    }
    return chunks;
}

// 3. The records, in file order: every chunk copies its vertices (and the
// normal index of every corner of its faces that give one at each corner,
// -1 for the others) to where the chunks before it end, and the faces are
// then added at once from the chunks' lists.
bool buildMesh(Mesh& mesh, std::vector<ObjChunk>& chunks, std::unique_ptr<int[]>& cornerNormals,
               std::size_t& cornerCount)
{
    struct Base {
        std::size_t vertex = 0, corner = 0, face = 0;
    };
    std::vector<Base> base(chunks.size() + 1);
    bool anyNormals = false;
    for (std::size_t k = 0; k < chunks.size(); ++k) {
        base[k + 1].vertex = base[k].vertex + chunks[k].positions.size();
        base[k + 1].corner = base[k].corner + chunks[k].corners.size();
        base[k + 1].face = base[k].face + chunks[k].sizes.size();
        anyNormals = anyNormals || chunks[k].anyNormals;
    }
    const Base total = base.back();
    if (!mesh.roomFor((long long)total.corner, (long long)total.face, "Importing the OBJ file"))
        return false;
    mesh.reserve(total.vertex, total.corner, total.face);
    // The copy below writes every field of every vertex.
    mesh.resizeVertices(int(total.vertex), Mesh::NewRecords::Unwritten);
    // Every entry is written below: no need to clear them first.
    if (anyNormals) {
        cornerNormals.reset(new (std::nothrow) int[total.corner]);
        if (!cornerNormals)
            return false;
        cornerCount = total.corner;
    }
    parallelFor(chunks.size(), [&](std::size_t k) {
        const ObjChunk& c = chunks[k];
        Mesh::Vertex* out = mesh.verts.data() + base[k].vertex;
        for (const vec3& p : c.positions) {
            out->position = p;
            out->e = Mesh::None;
            out->flags = Mesh::vfAlive;
            ++out;
        }
        if (!anyNormals)
            return;
        int* normal = cornerNormals.get() + base[k].corner;
        if (!c.anyNormals) {
            std::fill(normal, normal + c.corners.size(), -1);
            return;
        }
        const int* given = c.normals.data();
        for (std::size_t f = 0; f < c.sizes.size(); ++f)
            for (int j = 0; j < c.sizes[f]; ++j)
                *normal++ = c.allNormals[f] ? *given++ : (++given, -1);
    });
    std::vector<Mesh::FaceBatch> lists;
    lists.reserve(chunks.size());
    for (const ObjChunk& c : chunks)
        lists.push_back(Mesh::FaceBatch{c.corners.data(), c.sizes.data(), int(c.sizes.size())});
    mesh.addFaces(lists.data(), lists.size());
    return true;
}

void logSkippedFaces(long long outsideFaces, long long smallFaces, long long vertexCount)
{
    if (outsideFaces > 0)
        logLine(QString("Skipped %1 faces of the OBJ file: their indices fall outside its %2 vertices or its normals.")
                    .arg(outsideFaces)
                    .arg(vertexCount),
                LogLevel::Warning);
    if (smallFaces > 0)
        logLine(QString("Skipped %1 faces of the OBJ file with fewer than three distinct corners.").arg(smallFaces),
                LogLevel::Warning);
}

// 2. Every chunk that waits, or that names a vertex past the file's last,
// resolves its faces now that the line counts are known. Returns the
// file's vertex count.
long long resolveWaitingChunks(std::vector<ObjChunk>& chunks, bool ignoreNormals)
{
    std::vector<LineBase> bases(chunks.size());
    long long vertexLines = 0, normalLines = 0;
    for (std::size_t k = 0; k < chunks.size(); ++k) {
        bases[k] = LineBase{vertexLines, normalLines, 0};
        vertexLines += (long long)chunks[k].positions.size();
        normalLines += chunks[k].normalLines;
    }
    for (LineBase& b : bases)
        b.vertexCount = vertexLines;
    parallelFor(chunks.size(), [&](std::size_t k) {
        ObjChunk& chunk = chunks[k];
        if (!chunk.waits && chunk.largestVertex <= vertexLines)
            return;
        if (!chunk.waits)
            parseWaitingChunk(chunk, k == 0);
        resolveChunk(chunk, bases[k], ignoreNormals);
    });
    return vertexLines;
}

// Why a text gave no face, in words for a message. Encodings other than
// UTF-8 read as no lines at all; they are named so that the user knows what
// to convert.
std::string noFaceReason(const char* text, std::size_t size, long long vertexLines, long long faceLines,
                         long long keptFaces)
{
    const auto startsWith = [&](const char* mark, std::size_t n) {
        return size >= n && std::memcmp(text, mark, n) == 0;
    };
    if (std::all_of(text, text + size, [](char c) { return c == ' ' || isBlank(c) || isBreak(c); }))
        return "the file is empty";
    // NOLINTNEXTLINE(bugprone-string-literal-with-embedded-nul): compared as 4 bytes, not as a string
    if (startsWith("\xFF\xFE\0\0", 4) || startsWith("\0\0\xFE\xFF", 4))
        return "it is UTF-32 text; OBJ files are read as UTF-8";
    if (startsWith("\xFF\xFE", 2) || startsWith("\xFE\xFF", 2))
        return "it is UTF-16 text; OBJ files are read as UTF-8";
    if (std::memchr(text, 0, size))
        return "it is not UTF-8 text";
    if (vertexLines == 0 && faceLines == 0)
        return "it has no vertex or face lines";
    if (faceLines == 0)
        return "it has " + std::to_string(vertexLines) + (vertexLines == 1 ? " vertex" : " vertices") + " and no faces";
    if (keptFaces == 0)
        return "none of its " + std::to_string(faceLines) + (faceLines == 1 ? " face" : " faces") + " can be built";
    return "it has no face that can be built";
}

bool importBytes(Mesh& mesh, const char* text, std::size_t size, bool ignoreNormals, std::string* noFace)
{
    emptyMesh(mesh);
    const char* const whole = text;
    const std::size_t wholeSize = size;
    // The first line starts the first chunk, which looks for a byte-order mark.
    while (size > 0 && isBreak(*text)) {
        ++text;
        --size;
    }
    std::vector<ObjChunk> chunks = cutChunks(text, size);
    parallelFor(chunks.size(), [&](std::size_t k) { readChunk(chunks[k], k == 0, ignoreNormals); });
    const long long vertexCount = resolveWaitingChunks(chunks, ignoreNormals);

    long long outsideFaces = 0, smallFaces = 0, keptFaces = 0;
    for (const ObjChunk& c : chunks) {
        outsideFaces += c.outsideFaces;
        smallFaces += c.smallFaces;
        keptFaces += (long long)c.sizes.size();
    }
    std::unique_ptr<int[]> cornerNormals;
    std::size_t cornerCount = 0;
    const bool built = buildMesh(mesh, chunks, cornerNormals, cornerCount);
    parallelFor(chunks.size(), [&](std::size_t k) { chunks[k] = ObjChunk{}; });
    if (!built) {
        emptyMesh(mesh);
        if (noFace)
            *noFace = "it is too large";
        return false;
    }
    logSkippedFaces(outsideFaces, smallFaces, vertexCount);

    // The import's own rebuild follows the normal indices through the
    // orientation repair, which may reverse whole faces.
    mesh.rebuildImported(cornerNormals.get(), cornerCount, BoundsMode::BoxCentre);
    if (noFace && mesh.isEmpty())
        *noFace = noFaceReason(whole, wholeSize, vertexCount, keptFaces + outsideFaces + smallFaces, keptFaces);
    return true;
}

} // namespace

bool importObj(Mesh& mesh, const std::string& path, bool ignoreNormals, std::string* noFace)
{
    if (noFace)
        noFace->clear();
    FileBytes text;
    std::size_t size = 0;
    if (!readWholeFile(path, text, size)) {
        emptyMesh(mesh);
        if (noFace)
            *noFace = "it cannot be read";
        return false;
    }
    return importBytes(mesh, text.get(), size, ignoreNormals, noFace);
}

bool importObjText(Mesh& mesh, const char* text, std::size_t size, bool ignoreNormals, std::string* noFace)
{
    if (noFace)
        noFace->clear();
    return importBytes(mesh, text, size, ignoreNormals, noFace);
}

} // namespace tam
