// OBJ export. The text of an object is cut into pieces of whole lines that
// are formatted side by side and written in order, so the file holds the
// bytes one pass over the records would write. Numbers are formatted as a
// stream's default formatting writes them (six significant digits in %g
// style, integers in decimal), without going through a stream.
#include "Scene/Elements/Mesh/MeshObj.h"

#include "io/SafeSave.h"
#include "Scene/Elements/Mesh/Mesh.h"
#include "math/Half.h"
#include "math/Transform.h"
#include "util/FloatText.h"
#include "util/Parallel.h"
#include "util/ParallelInOrder.h"

#include <QFile>
#include <QString>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstring>
#include <functional>
#include <ostream>
#include <vector>

namespace tam {

namespace {

// Where the formatted text goes, piece after piece; false once writing failed.
using TextSink = std::function<bool(const char*, std::size_t)>;

// Lines per piece: enough that handing pieces around costs nothing, few
// enough that a large mesh keeps every core busy and the pieces in flight
// stay small.
constexpr std::size_t kLinesPerPiece = 1 << 14;

// How much written text is handed on to the disk at a time.
constexpr qint64 kWriteBackBytes = qint64(8) << 20;

// The longest number either writer gives: "-1.17549e-38" for a float,
// twenty characters for a 64-bit integer.
constexpr std::size_t kNumberChars = 24;

// A piece of text being formatted: room is made before each line, and the
// numbers are written straight into it.
class TextPiece {
public:
    char* room(std::size_t n)
    {
        if (bytes_.size() - used_ < n)
            bytes_.resize(std::max(bytes_.size() * 2, used_ + n));
        return bytes_.data() + used_;
    }
    void advanceTo(const char* end) { used_ = std::size_t(end - bytes_.data()); }
    void clear() { used_ = 0; }
    const char* data() const { return bytes_.data(); }
    std::size_t size() const { return used_; }

private:
    std::vector<char> bytes_;
    std::size_t used_ = 0;
};

char* putText(char* p, const char* text, std::size_t n)
{
    std::memcpy(p, text, n);
    return p + n;
}

template <std::size_t N>
char* putText(char* p, const char (&text)[N])
{
    return putText(p, text, N - 1);
}

char* putFloat(char* p, float v)
{
    return floatText(p, v);
}

char* putInt(char* p, long long v)
{
    return std::to_chars(p, p + kNumberChars, v).ptr;
}

// prefix, then x, y and z separated by spaces, then the line's end.
template <std::size_t N>
void putVectorLine(TextPiece& piece, const char (&prefix)[N], float x, float y, float z)
{
    char* p = putText(piece.room(N + 3 * (kNumberChars + 1)), prefix);
    p = putFloat(p, x);
    *p++ = ' ';
    p = putFloat(p, y);
    *p++ = ' ';
    p = putFloat(p, z);
    *p++ = '\n';
    piece.advanceTo(p);
}

// Gives every corner of the fan that opens at half-edge start the number of
// its smooth group, numbering the groups in walking order from count on;
// each new group's first half-edge is appended to firsts.
void numberFanGroups(const Mesh& mesh, int start, std::vector<int>& number, int& count, std::vector<int>& firsts)
{
    int g = start;
    number[std::size_t(g)] = count;
    firsts.push_back(start);
    while (true) {
        const Mesh::Edge& out = mesh.edges[std::size_t(mesh.edges[std::size_t(g)].next)];
        const int t = out.twin;
        if (t < 0 || t == start)
            break;
        if (out.isSharp()) {
            ++count;
            firsts.push_back(t);
        }
        g = t;
        number[std::size_t(g)] = count;
    }
    ++count;
}

// The text of one object, by lines: its vertices, its normals (one per
// smooth group) and its faces, each piece of lines formatted on its own.
class ObjectText {
public:
    ObjectText(const Mesh& mesh, const mat34& m, bool flipNormals, int vertexOffset, int normalOffset)
        : mesh_(mesh), m_(m), sign_(flipNormals ? -1.0 : 1.0), reverse_(flipNormals != (determinant3x3(m) < 0.0)),
          vertexOffset_(vertexOffset), normalOffset_(normalOffset)
    {
        withNormals_ = std::any_of(mesh.verts.begin(), mesh.verts.end(),
                                   [](const Mesh::Vertex& v) { return v.alive() && v.isSharp() && !v.isBorder(); });
        if (withNormals_)
            numberGroups();
    }

    int normalCount() const { return int(firsts_.size()); }
    bool withNormals() const { return withNormals_; }

    std::size_t pieceCount() const
    {
        return pieces(mesh_.verts.size()) + pieces(firsts_.size()) + pieces(mesh_.faces.size());
    }

    // Piece i's lines, appended to piece.
    void format(std::size_t i, TextPiece& piece) const
    {
        const std::size_t vertexPieces = pieces(mesh_.verts.size()), normalPieces = pieces(firsts_.size());
        if (i < vertexPieces)
            return forLines(i, mesh_.verts.size(), [&](std::size_t v) { vertexLine(v, piece); });
        i -= vertexPieces;
        if (i < normalPieces)
            return forLines(i, firsts_.size(), [&](std::size_t g) { normalLine(g, piece); });
        std::vector<int> loop;
        forLines(i - normalPieces, mesh_.faces.size(), [&](std::size_t f) { faceLine(f, loop, piece); });
    }

private:
    static std::size_t pieces(std::size_t lines) { return (lines + kLinesPerPiece - 1) / kLinesPerPiece; }

    template <class Line>
    static void forLines(std::size_t piece, std::size_t count, const Line& line)
    {
        const std::size_t begin = piece * kLinesPerPiece, end = std::min(count, begin + kLinesPerPiece);
        for (std::size_t i = begin; i < end; ++i)
            line(i);
    }

    // The numbers of the smooth groups of every fan: the fans the vertices'
    // stored half-edges open first, in vertex order, then those of vertices
    // where solids touch. Normals follow the geometry unless they were set
    // on purpose.
    void numberGroups()
    {
        number_.resize(mesh_.edges.size());
        forBlocks(number_.size(), [&](std::size_t begin, std::size_t end) {
            std::fill(number_.begin() + std::ptrdiff_t(begin), number_.begin() + std::ptrdiff_t(end), -1);
        });
        int count = 0;
        if (!numberOwnFans(count))
            for (const Mesh::Vertex& v : mesh_.verts)
                if (v.alive() && v.e >= 0 && number_[std::size_t(v.e)] < 0)
                    numberFanGroups(mesh_, v.e, number_, count, firsts_);
        if (someCornerUnnumbered()) {
            storedSums_ = false;
            for (std::size_t h = 0; h < mesh_.edges.size(); ++h)
                if (mesh_.edges[h].alive() && number_[h] < 0)
                    numberFanGroups(mesh_, mesh_.fanStart(int(h)), number_, count, firsts_);
        }
        // Normals the last refresh left as they would be summed here are
        // written as stored: the same sums of the same face normals.
        useStored_ = !mesh_.AutoNormals || (storedSums_ && mesh_.normalsCurrent());
        if (useStored_)
            return;
        faceNormals_.resize(mesh_.faces.size());
        forBlocks(mesh_.faces.size(), [&](std::size_t begin, std::size_t end) {
            for (std::size_t f = begin; f < end; ++f)
                faceNormals_[f] = mesh_.faces[f].alive() ? mesh_.faceNormal(mesh_.faces[f]) : vec3();
        });
    }

    // The groups of the fan that opens at half-edge start, walking as
    // numberFanGroups does; false when a corner of it belongs to another
    // vertex than v. sameSums is cleared when the refresh may have summed a
    // group of the fan otherwise than normalLine sums it: the refresh ends
    // the last group of a closed fan at start, and carries the face of a
    // group's last corner into the next group.
    bool countFanGroups(int v, int start, int& groups, bool& sameSums) const
    {
        const auto& edges = mesh_.edges;
        if (edges[std::size_t(start)].v1 != v)
            return false;
        groups = 1;
        for (int g = start;;) {
            const Mesh::Edge& in = edges[std::size_t(g)];
            const Mesh::Edge& out = edges[std::size_t(in.next)];
            const int t = out.twin;
            if (t < 0)
                return true;
            if (t == start) {
                sameSums = sameSums && (groups == 1 || out.isSharp());
                return true;
            }
            const Mesh::Edge& across = edges[std::size_t(t)];
            if (across.v1 != v)
                return false;
            if (out.isSharp()) {
                ++groups;
                sameSums = sameSums && across.face != in.face;
            }
            g = t;
        }
    }

    // The numbers numberFanGroups gives, from number on.
    void numberFan(int start, int number)
    {
        const auto& edges = mesh_.edges;
        number_[std::size_t(start)] = number;
        firsts_[std::size_t(number)] = start;
        for (int g = start;;) {
            const Mesh::Edge& out = edges[std::size_t(edges[std::size_t(g)].next)];
            const int t = out.twin;
            if (t < 0 || t == start)
                return;
            if (out.isSharp())
                firsts_[std::size_t(++number)] = t;
            g = t;
            number_[std::size_t(g)] = number;
        }
    }

    // The fans of the vertices' stored half-edges, numbered side by side:
    // their group counts, the running sum and then the numbers. When every
    // corner of these fans belongs to the fan's own vertex, no two fans
    // share a corner and the numbers are those of the walk in vertex order;
    // otherwise nothing is numbered and false is returned.
    bool numberOwnFans(int& count)
    {
        const std::size_t n = mesh_.verts.size();
        std::vector<int> first(n + 1, 0);
        std::atomic<bool> foreign{false}, otherSums{false};
        forBlocks(n, [&](std::size_t begin, std::size_t end) {
            bool sameSums = true;
            for (std::size_t v = begin; v < end; ++v) {
                const Mesh::Vertex& vertex = mesh_.verts[v];
                if (vertex.alive() && vertex.e >= 0 && !countFanGroups(int(v), vertex.e, first[v + 1], sameSums))
                    foreign = true;
            }
            if (!sameSums)
                otherSums = true;
        });
        if (foreign)
            return false;
        storedSums_ = !otherSums;
        for (std::size_t v = 0; v < n; ++v)
            first[v + 1] += first[v];
        count = first[n];
        firsts_.resize(std::size_t(count));
        forBlocks(n, [&](std::size_t begin, std::size_t end) {
            for (std::size_t v = begin; v < end; ++v)
                if (first[v + 1] > first[v])
                    numberFan(mesh_.verts[v].e, first[v]);
        });
        return true;
    }

    bool someCornerUnnumbered() const
    {
        std::atomic<bool> found{false};
        forBlocks(number_.size(), [&](std::size_t begin, std::size_t end) {
            for (std::size_t h = begin; h < end && !found; ++h)
                if (number_[h] < 0 && mesh_.edges[h].alive())
                    found = true;
        });
        return found;
    }

    void vertexLine(std::size_t v, TextPiece& piece) const
    {
        const dvec3 p = m_.transformPoint(dvec3(mesh_.verts[v].position));
        putVectorLine(piece, "v ", float(p.x), float(p.y), float(p.z));
    }

    // A normal as a corner stores it (rounded to half precision), turned by
    // the transform's 3x3 part only, not normalised.
    void normalLine(std::size_t g, TextPiece& piece) const
    {
        const int first = firsts_[g];
        vec3 n;
        if (useStored_) {
            n = mesh_.edges.normalVector(std::size_t(first));
        } else {
            const vec3 u = mesh_.normalGroupNormal(first, faceNormals_.data());
            n = halfToVector3(floatToHalf(u.x), floatToHalf(u.y), floatToHalf(u.z));
        }
        const dvec3 w = (double(n.x) * m_.axis(0) + double(n.y) * m_.axis(1) + double(n.z) * m_.axis(2)) * sign_;
        putVectorLine(piece, "vn ", float(w.x), float(w.y), float(w.z));
    }

    void faceLine(std::size_t f, std::vector<int>& loop, TextPiece& piece) const
    {
        const Mesh::Face& face = mesh_.faces[f];
        if (!face.alive())
            return;
        loop.clear();
        int h = face.edge;
        do {
            loop.push_back(h);
            h = mesh_.edges[std::size_t(h)].next;
        } while (h != face.edge);
        if (reverse_)
            std::reverse(loop.begin(), loop.end());
        char* p = piece.room(2 + loop.size() * (3 + 2 * kNumberChars));
        *p++ = 'f';
        for (int g : loop) {
            *p++ = ' ';
            p = putInt(p, (long long)mesh_.edges[std::size_t(g)].v1 + vertexOffset_ + 1);
            if (withNormals_)
                p = putInt(putText(p, "//"), (long long)number_[std::size_t(g)] + normalOffset_ + 1);
        }
        *p++ = '\n';
        piece.advanceTo(p);
    }

    const Mesh& mesh_;
    const mat34& m_;
    const double sign_;
    const bool reverse_;
    const int vertexOffset_;
    const int normalOffset_;
    bool withNormals_ = false;
    bool storedSums_ = false;       // every group as the refresh sums it
    bool useStored_ = false;        // the corners' own normals are written
    std::vector<int> number_;       // per half-edge, the number of its corner's normal
    std::vector<int> firsts_;       // per normal, the first half-edge of its group
    std::vector<vec3> faceNormals_; // while normals follow the geometry
};

// "\no Object<n>\n# <V> verts, <F> faces\n\n"
bool writeObjectHead(const Mesh& mesh, int objectNumber, const TextSink& sink)
{
    const long long faceCount =
        std::count_if(mesh.faces.begin(), mesh.faces.end(), [](const Mesh::Face& f) { return f.alive(); });
    char text[128];
    char* p = putInt(putText(text, "\no Object"), objectNumber);
    p = putInt(putText(p, "\n# "), (long long)mesh.verts.size());
    p = putInt(putText(p, " verts, "), faceCount);
    p = putText(p, " faces\n\n");
    return sink(text, std::size_t(p - text));
}

bool writeObject(const Mesh& mesh, const TextSink& sink, int& objectCount, int& vertexOffset, int& normalOffset,
                 const mat34& m, bool flipNormals)
{
    ++objectCount;
    bool ok = writeObjectHead(mesh, objectCount, sink);
    const ObjectText text(mesh, m, flipNormals, vertexOffset, normalOffset);
    if (ok) {
        std::vector<TextPiece> pieces(std::size_t(2 * threadCount()));
        ok = makeInOrder(
            text.pieceCount(), pieces,
            [&](std::size_t i, TextPiece& piece) {
                piece.clear();
                text.format(i, piece);
            },
            [&](const TextPiece& piece) { return sink(piece.data(), piece.size()); });
    }
    vertexOffset += int(mesh.verts.size());
    normalOffset += text.normalCount();
    return ok;
}

} // namespace

bool writeObjObject(const Mesh& mesh, std::ostream& out, int& objectCount, int& vertexOffset, int& normalOffset,
                    const mat34& m, bool flipNormals)
{
    const TextSink sink = [&out](const char* text, std::size_t n) { return bool(out.write(text, std::streamsize(n))); };
    return writeObject(mesh, sink, objectCount, vertexOffset, normalOffset, m, flipNormals) && bool(out);
}

bool exportObj(const Mesh& mesh, const std::string& path)
{
    SafeSave save(path);
    QFile file(QString::fromStdString(save.temporaryPath()));
    if (save.temporaryPath().empty() || !file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    // Every few megabytes the written part is sent on to the disk while the
    // rest is formatted, so the flush at the end waits for the last part only.
    qint64 written = 0, sent = 0;
    const TextSink sink = [&](const char* text, std::size_t n) {
        if (file.write(text, qint64(n)) != qint64(n))
            return false;
        written += qint64(n);
        if (written - sent >= kWriteBackBytes && file.flush()) {
            startWriteBack(file.handle(), sent, written - sent);
            sent = written;
        }
        return true;
    };
    static const char kHead[] = "# Tamvoral OBJ export\n";
    int objects = 0, vertices = 0, normals = 0;
    bool ok = sink(kHead, sizeof kHead - 1);
    ok = ok && writeObject(mesh, sink, objects, vertices, normals, mat34::identity(), false);
    file.close();
    return ok && file.error() == QFileDevice::NoError && save.commit();
}

} // namespace tam
