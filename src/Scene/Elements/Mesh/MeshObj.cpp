// OBJ import and export. Import runs on loading jobs: it fills only the
// mesh it is given and touches no graphics state.
#include "Scene/Elements/Mesh/MeshObj.h"

#include "Communicate.h"
#include "io/SafeSave.h"
#include "Scene/Elements/Mesh/Mesh.h"
#include "math/Half.h"
#include "math/Transform.h"

#include <QFile>
#include <QString>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <ostream>
#include <streambuf>
#include <unordered_set>
#include <utility>
#include <vector>

namespace tam {

namespace {

// --- Reading ---

// Lines end at "\r" or "\n"; empty lines are dropped. Both sources are
// read twice (rewind), once to count and once to build.
bool isBreak(char c)
{
    return c == '\n' || c == '\r';
}

const char* findBreak(const char* begin, const char* end)
{
    const void* n = std::memchr(begin, '\n', std::size_t(end - begin));
    const char* stop = n ? static_cast<const char*>(n) : end;
    const void* r = std::memchr(begin, '\r', std::size_t(stop - begin));
    return r ? static_cast<const char*>(r) : stop;
}

class MemoryLines {
public:
    MemoryLines(const char* begin, const char* end) : begin_(begin), p_(begin), end_(end) { }

    void rewind() { p_ = begin_; }
    bool failed() const { return false; }
    bool next(const char*& begin, const char*& end)
    {
        while (p_ < end_ && isBreak(*p_))
            ++p_;
        if (p_ >= end_)
            return false;
        begin = p_;
        p_ = findBreak(p_, end_);
        end = p_;
        return true;
    }

private:
    const char* begin_;
    const char* p_;
    const char* end_;
};

// A file a block at a time, so that a large file is never held whole.
class FileLines {
public:
    explicit FileLines(std::istream& in) : in_(in), buffer_(std::size_t(1) << 20) { }

    void rewind()
    {
        in_.clear();
        in_.seekg(0);
        pos_ = end_ = 0;
        eof_ = false;
        if (!in_)
            failed_ = true;
    }
    bool failed() const { return failed_; }
    bool next(const char*& begin, const char*& end)
    {
        while (!failed_) {
            while (pos_ < end_ && isBreak(buffer_[pos_]))
                ++pos_;
            if (pos_ < end_) {
                const char* start = buffer_.data() + pos_;
                const char* stop = buffer_.data() + end_;
                const char* q = findBreak(start, stop);
                if (q < stop || eof_) {
                    begin = start;
                    end = q;
                    pos_ = std::size_t(q - buffer_.data());
                    return true;
                }
            } else if (eof_) {
                return false;
            }
            refill();
        }
        return false;
    }

private:
    // Keeps the unfinished line, at the front, and appends what follows; a
    // line longer than the buffer doubles it.
    void refill()
    {
        const std::size_t kept = end_ - pos_;
        std::memmove(buffer_.data(), buffer_.data() + pos_, kept);
        pos_ = 0;
        end_ = kept;
        if (end_ == buffer_.size())
            buffer_.resize(buffer_.size() * 2);
        in_.read(buffer_.data() + end_, std::streamsize(buffer_.size() - end_));
        end_ += std::size_t(in_.gcount());
        if (!in_) {
            eof_ = true;
            failed_ = in_.bad();
        }
    }

    std::istream& in_;
    std::vector<char> buffer_;
    std::size_t pos_ = 0, end_ = 0;
    bool eof_ = false, failed_ = false;
};

// The next line, without the byte-order mark a file may start with.
template <class Lines>
bool nextLine(Lines& lines, bool& first, const char*& begin, const char*& end)
{
    if (!lines.next(begin, end))
        return false;
    if (first && end - begin >= 3 && std::equal(begin, begin + 3, "\xEF\xBB\xBF"))
        begin += 3;
    first = false;
    return true;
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

// Normal indices of the faces that give one at every corner: the index at
// the end corner of each half-edge, noted while the faces are added (sized
// once, from the counts of the first pass). The sharp marks follow from
// them after the rebuild.
class NormalTable {
public:
    NormalTable(std::size_t corners, std::size_t faces) : corners_(corners), faces_(faces) { }

    void add(std::size_t face, std::size_t firstEdge, const std::vector<int>& normals)
    {
        const std::size_t n = normals.size();
        if (end_.size() < firstEdge + n)
            end_.resize(std::max(corners_, firstEdge + n));
        if (has_.size() <= face)
            has_.resize(std::max(faces_, face + 1), 0);
        has_[face] = 1;
        // Half-edge j ends at corner j.
        std::copy(normals.begin(), normals.end(), end_.begin() + std::ptrdiff_t(firstEdge));
    }

    // (start, end) normal indices of half-edge h; false when its face gave
    // none. The rebuild may have reversed the face: its first half-edge,
    // built with the second one next, then has the last one next, and each
    // half-edge starts at the corner it ended at.
    bool ends(const Mesh& mesh, int h, std::pair<int, int>& out) const
    {
        const Mesh::Edge& e = mesh.edges[std::size_t(h)];
        const int f = e.face;
        if (f < 0 || std::size_t(f) >= has_.size() || !has_[std::size_t(f)])
            return false;
        const int first = mesh.faces[std::size_t(f)].edge;
        const bool reversed = mesh.edges[std::size_t(first)].next != first + 1;
        if (reversed)
            out = {end_[std::size_t(h)], end_[std::size_t(e.next)]};
        else
            out = {end_[std::size_t(e.prev)], end_[std::size_t(h)]};
        return true;
    }

private:
    std::size_t corners_, faces_;
    std::vector<int> end_;
    std::vector<uint8_t> has_;
};

void emptyMesh(Mesh& mesh)
{
    mesh.clear();
    mesh.resetBuffers();
    mesh.touch();
}

// --- Writing ---

// A stream buffer over a device: the exporter writes the temporary file of
// a safe save, which replaces the target only once everything is written.
class DeviceBuffer : public std::streambuf {
public:
    explicit DeviceBuffer(QIODevice& device) : device_(device), buffer_(1 << 16)
    {
        setp(buffer_.data(), buffer_.data() + buffer_.size());
    }

protected:
    int_type overflow(int_type c) override
    {
        if (!drain())
            return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    int sync() override { return drain() ? 0 : -1; }

private:
    bool drain()
    {
        const std::ptrdiff_t n = pptr() - pbase();
        if (n > 0 && device_.write(pbase(), n) != n)
            failed_ = true;
        setp(buffer_.data(), buffer_.data() + buffer_.size());
        return !failed_;
    }

    QIODevice& device_;
    std::vector<char> buffer_;
    bool failed_ = false;
};

// A normal rounded to half precision, as a corner stores it.
vec3 storedNormal(const vec3& n)
{
    return halfToVector3(floatToHalf(n.x), floatToHalf(n.y), floatToHalf(n.z));
}

} // namespace

// --- Import ---

namespace {

// What the first pass over an OBJ text counts.
struct ObjCounts {
    long long vertices = 0;
    std::size_t faceLines = 0;
    std::size_t corners = 0;
};

// Indices refer to the file's whole vertex list, which may follow a face, so
// the vertex lines are counted first; faces and their corners with them (at
// most that many faces and half-edges come).
template <class Lines>
ObjCounts countObjLines(Lines& lines)
{
    ObjCounts counts;
    bool first = true;
    const char *a, *b;
    while (nextLine(lines, first, a, b)) {
        if (startsWith(a, b, 'v')) {
            ++counts.vertices;
        } else if (startsWith(a, b, 'f')) {
            ++counts.faceLines;
            for (const char* p = a + 1; p + 1 < b; ++p)
                counts.corners += p[0] == ' ' && p[1] != ' ';
        }
    }
    return counts;
}

void addObjVertex(Mesh& mesh, const char* a, const char* b)
{
    Parts parts(a, b);
    const char *p, *q;
    parts.next(p, q); // "v"
    float xyz[3] = {0.0f, 0.0f, 0.0f};
    for (int i = 0; i < 3 && parts.next(p, q); ++i)
        xyz[i] = parseFloat(p, q);
    mesh.addVertex(vec3(xyz[0], xyz[1], xyz[2]));
}

// The corners of one face line, each vertex once, with their normal indices
// when every corner has one (and normals are not ignored).
struct ObjFace {
    std::vector<int> corners;
    std::vector<int> normals;
    std::unordered_set<int> kept; // the corners of a long face, for the repeat test
    bool allNormals = true;
    bool outside = false; // an index outside the file's vertices or normals

    // vertexLines and normalLines: the lines of each list before this face,
    // which relative indices count back from.
    void parse(const char* a, const char* b, long long vertexCount, long long vertexLines, long long normalLines,
               bool ignoreNormals)
    {
        Parts parts(a, b);
        const char *p, *q;
        parts.next(p, q); // "f"
        corners.clear();
        normals.clear();
        kept.clear();
        allNormals = true;
        outside = false;
        while (parts.next(p, q)) {
            const Corner c = parseCorner(p, q);
            if (c.vertex == 0)
                continue;
            const long long vertex = absoluteIndex(c.vertex, vertexLines);
            const long long normal = c.hasNormal && !ignoreNormals ? absoluteIndex(c.normal, normalLines) : 1;
            if (vertex <= 0 || vertex > vertexCount || (c.normal < 0 && normal <= 0)) {
                outside = true;
                continue;
            }
            const int v = int(vertex - 1);
            if (repeats(v))
                continue;
            corners.push_back(v);
            if (c.hasNormal && !ignoreNormals)
                normals.push_back(normalIndex(normal));
            else
                allNormals = false;
        }
    }

    // Repeated corners go: a face visits each vertex once. Short faces are
    // searched directly, long ones through a set.
    bool repeats(int v)
    {
        if (corners.size() < 16)
            return std::find(corners.begin(), corners.end(), v) != corners.end();
        if (kept.empty())
            kept.insert(corners.begin(), corners.end());
        return !kept.insert(v).second;
    }
};

void logSkippedFaces(long long outsideFaces, long long smallFaces, long long vertexCount)
{
    if (outsideFaces > 0)
        Communicate::instance().logUnlessMuted(
            QString("Skipped %1 faces of the OBJ file: their indices fall outside its %2 vertices or its normals.")
                .arg(outsideFaces)
                .arg(vertexCount),
            1);
    if (smallFaces > 0)
        Communicate::instance().logUnlessMuted(
            QString("Skipped %1 faces of the OBJ file with fewer than three distinct corners.").arg(smallFaces), 1);
}

template <class Lines>
bool importLines(Mesh& mesh, Lines& lines, bool ignoreNormals)
{
    emptyMesh(mesh);
    const ObjCounts counts = countObjLines(lines);
    lines.rewind();

    NormalTable normals(counts.corners, counts.faceLines);
    ObjFace face;
    long long outsideFaces = 0, smallFaces = 0, normalLines = 0;
    bool first = true;
    const char *a, *b;
    while (nextLine(lines, first, a, b)) {
        if (isNormalLine(a, b)) {
            ++normalLines;
            continue;
        }
        if (startsWith(a, b, 'v')) {
            addObjVertex(mesh, a, b);
            continue;
        }
        if (!startsWith(a, b, 'f'))
            continue;
        face.parse(a, b, counts.vertices, (long long)mesh.verts.size(), normalLines, ignoreNormals);
        if (face.outside) {
            ++outsideFaces;
            continue;
        }
        if (face.corners.size() < 3) {
            ++smallFaces;
            continue;
        }
        if (!mesh.roomFor((long long)face.corners.size(), 1, "Importing the OBJ file")) {
            emptyMesh(mesh);
            return false;
        }
        const std::size_t firstEdge = mesh.edges.size();
        const int index = mesh.addFace(face.corners);
        if (face.allNormals)
            normals.add(std::size_t(index), firstEdge, face.normals);
    }
    if (lines.failed()) {
        emptyMesh(mesh);
        return false;
    }
    logSkippedFaces(outsideFaces, smallFaces, counts.vertices);

    // The import's own rebuild: the normal indices are followed through the
    // orientation repair, which may reverse whole faces. The repair moves
    // no half-edge or face here (none is dead), so the table still holds.
    const std::size_t edgeCount = mesh.edges.size(), faceCount = mesh.faces.size();
    mesh.rebuildImported(
        [&](int h, std::pair<int, int>& ends) {
            return mesh.edges.size() == edgeCount && mesh.faces.size() == faceCount && normals.ends(mesh, h, ends);
        },
        BoundsMode::BoxCentre);
    return true;
}

} // namespace

bool importObj(Mesh& mesh, const std::string& path, bool ignoreNormals)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        emptyMesh(mesh);
        return false;
    }
    FileLines lines(in);
    return importLines(mesh, lines, ignoreNormals);
}

bool importObjText(Mesh& mesh, const char* text, std::size_t size, bool ignoreNormals)
{
    MemoryLines lines(text, text + size);
    return importLines(mesh, lines, ignoreNormals);
}

// --- Export ---

namespace {

// Gives every corner of the fan that opens at half-edge start the number of
// its smooth group, numbering the groups in walking order from count on;
// writeGroup(first) is called for each new group.
template <class WriteGroup>
void numberFanGroups(const Mesh& mesh, int start, std::vector<int>& number, int& count, const WriteGroup& writeGroup)
{
    int g = start;
    int first = start;
    number[std::size_t(g)] = count;
    writeGroup(first);
    while (true) {
        const Mesh::Edge& out = mesh.edges[std::size_t(mesh.edges[std::size_t(g)].next)];
        const int t = out.twin;
        if (t < 0 || t == start)
            break;
        if (out.isSharp()) {
            ++count;
            first = t;
            writeGroup(first);
        }
        g = t;
        number[std::size_t(g)] = count;
    }
    ++count;
}

} // namespace

bool writeObjObject(const Mesh& mesh, std::ostream& out, int& objectCount, int& vertexOffset, int& normalOffset,
                    const mat34& m, bool flipNormals)
{
    const std::streamsize precision = out.precision(6);
    const std::ios::fmtflags flags = out.flags();
    out.unsetf(std::ios::floatfield);

    long long faceCount = 0;
    for (const Mesh::Face& f : mesh.faces)
        if (f.alive())
            ++faceCount;
    ++objectCount;
    out << "\no Object" << objectCount << "\n# " << mesh.verts.size() << " verts, " << faceCount << " faces\n\n";

    for (const Mesh::Vertex& v : mesh.verts) {
        const dvec3 p = m.transformPoint(dvec3(v.position));
        out << "v " << float(p.x) << " " << float(p.y) << " " << float(p.z) << "\n";
    }

    const bool mirrored = determinant3x3(m) < 0.0;
    bool withNormals = false;
    for (const Mesh::Vertex& v : mesh.verts)
        if (v.alive() && v.isSharp() && !v.isBorder())
            withNormals = true;

    // The normal number of every corner (by its half-edge): the smooth groups
    // of every fan are numbered, the fans the vertices' stored half-edges
    // open first, in vertex order, then those of vertices where solids touch.
    std::vector<int> number;
    int normalCount = 0;
    if (withNormals) {
        number.assign(mesh.edges.size(), -1);
        // Normals follow the geometry unless they were set on purpose.
        std::vector<vec3> fn;
        if (mesh.AutoNormals) {
            fn.resize(mesh.faces.size());
            mesh.faceNormals(fn.data());
        }
        const dvec3 X = m.axis(0), Y = m.axis(1), Z = m.axis(2);
        const double sign = flipNormals ? -1.0 : 1.0;
        const auto writeGroup = [&](int first) {
            const vec3 n = mesh.AutoNormals ? storedNormal(mesh.normalGroupNormal(first, fn.data()))
                                            : mesh.edges[std::size_t(first)].normalVector();
            const dvec3 w = (double(n.x) * X + double(n.y) * Y + double(n.z) * Z) * sign;
            out << "vn " << float(w.x) << " " << float(w.y) << " " << float(w.z) << "\n";
        };
        for (const Mesh::Vertex& v : mesh.verts)
            if (v.alive() && v.e >= 0 && number[std::size_t(v.e)] < 0)
                numberFanGroups(mesh, v.e, number, normalCount, writeGroup);
        for (std::size_t h = 0; h < mesh.edges.size(); ++h)
            if (mesh.edges[h].alive() && number[h] < 0)
                numberFanGroups(mesh, mesh.fanStart(int(h)), number, normalCount, writeGroup);
    }

    const bool reverse = flipNormals != mirrored;
    std::vector<int> loop;
    for (const Mesh::Face& f : mesh.faces) {
        if (!f.alive())
            continue;
        loop.clear();
        int h = f.edge;
        do {
            loop.push_back(h);
            h = mesh.edges[std::size_t(h)].next;
        } while (h != f.edge);
        if (reverse)
            std::reverse(loop.begin(), loop.end());
        out << "f";
        for (int g : loop) {
            out << " " << (mesh.edges[std::size_t(g)].v1 + vertexOffset + 1);
            if (withNormals)
                out << "//" << (number[std::size_t(g)] + normalOffset + 1);
        }
        out << "\n";
    }

    vertexOffset += int(mesh.verts.size());
    normalOffset += normalCount;
    out.precision(precision);
    out.flags(flags);
    return bool(out);
}

bool exportObj(const Mesh& mesh, const std::string& path)
{
    SafeSave save(path);
    QFile file(QString::fromStdString(save.temporaryPath()));
    if (save.temporaryPath().empty() || !file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    bool ok;
    {
        DeviceBuffer buffer(file);
        std::ostream out(&buffer);
        out << "# Tamvoral OBJ export\n";
        int objects = 0, vertices = 0, normals = 0;
        ok = writeObjObject(mesh, out, objects, vertices, normals, mat34::identity(), false);
        ok = ok && bool(out.flush());
    }
    file.close();
    return ok && file.error() == QFileDevice::NoError && save.commit();
}

} // namespace tam
