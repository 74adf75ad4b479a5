// The curve record of scene and object files: the current layout written,
// the current and every older layout read. Counts are checked against the
// bytes left in the record and every point index against the point count
// before anything is allocated or linked: the rebuild walks the indices as
// given.
#include "util/Log.h"
#include "Scene/Elements/Curve/Curve.h"
#include "Scene/FileVersions.h"
#include "Scene/Scene.h"
#include "io/FileStream.h"
#include "math/Half.h"

#include <QString>

#include <climits>

namespace tam {

namespace {

constexpr int kKindByteVersion = 20200406;     // kind and sizes bytes; 13-byte points
constexpr int kNoKindFieldVersion = 20180605;  // older records start with a kind field
constexpr int kWideMaterialVersion = 20060412; // 16-bit material channels in old segments

// Twelve bytes of position and one of flags. A record with sizes needs two more per point, which
// readPoints and fileSize add themselves.
constexpr std::size_t kPointEntry = 13;
// Position, a float size, four skipped bytes and a flag byte: 12 + 4 + 4 + 1. It has to equal what
// readLegacyPoints consumes per point.
constexpr std::size_t kLegacyPointEntry = 21;
// Two 4-byte indices, two 8-byte heads, one 4-byte word and a flag byte: 8 + 16 + 4 + 1 = 29. The
// wide layout below has 20-byte heads and no extra word: 8 + 40 + 1 = 49.
constexpr std::size_t kLegacyByteSegment = 29;
constexpr std::size_t kLegacyWideSegment = 49;

// Returns false in every case, so a reader can leave with its result or chain it behind a stream
// check.
bool damaged(const QString& why)
{
    logLine(QStringLiteral("A curve record is damaged: ") + why, LogLevel::Error);
    return false;
}

std::size_t segmentEntry(AttributeLayout kind)
{
    // Nine bytes hold the two point indices and the flags; 40 are two material heads of 20 bytes
    // each. fileSize and readSegments both count with this, so it must change together with write
    // and readSegment.
    return 9 + (kind == AttributeLayout::Materials ? 40 : 0) + (kind == AttributeLayout::Values ? 4 : 0);
}

// A count that fits the bytes left, with `after` bytes still needed behind
// its entries.
bool countFits(IFile& in, int32_t count, std::size_t entry, std::size_t after)
{
    if (!in.good() || count < 0)
        return false;
    const std::size_t left = in.remaining();
    // The first test keeps the unsigned subtraction from wrapping, and the 64-bit product cannot
    // overflow for a 32-bit count and these small entries. With 100 points of 15 bytes and 4 bytes
    // behind them, at least 1504 must be left.
    return left >= after && uint64_t(count) * entry <= left - after;
}

CurveMaterialHead readHead(IFile& in)
{
    CurveMaterialHead h;
    in.read(h.Color);
    in.read(h.Light);
    in.read(h.Second);
    in.read(h.First);
    return h;
}

} // namespace

int Curve::recordVersion(const IFile& in)
{
    const int version = in.version();
    // A version of 0 that is not taken as current stays 0, below every threshold here, and so
    // selects the oldest layout.
    return version == 0 && Scene::VersionlessAsCurrent ? int(fvCurrent) : version;
}

int Curve::fileSize() const
{
    // Summed in 64 bits, so a huge curve yields 0 and not a wrapped size. Ten points with sizes
    // and nine segments with values give 34 + 150 + 117 = 301.
    const int64_t bytes = 34 + int64_t(Points.size()) * (HasSizes ? 15 : 13) +
                          int64_t(Segments.size()) * int64_t(segmentEntry(AttributeKind));
    return bytes > INT_MAX ? 0 : int(bytes);
}

// The order and width of the fields are the format: readRecord, readPoints and readSegment take
// them back in the same sequence, starting at Offset, behind the tag and the size.
void Curve::write(OFile& out) const
{
    out.write(RecordTag);
    out.write(uint32_t(fileSize()));
    out.write(Offset);
    out.write(Scale);
    out.write(uint8_t(AttributeKind));
    out.write(uint8_t(HasSizes ? 1 : 0));
    out.write(int32_t(Points.size()));
    for (std::size_t i = 0; i < Points.size(); ++i) {
        out.write(Points[i].Position);
        // Only the bits of the mask reach the file; the reader applies the same mask, so other
        // bits do not survive a round trip.
        out.write(uint8_t(Points[i].Flags & kCurveFlagBits));
        if (HasSizes)
            out.write(Sizes[i]);
    }
    out.write(int32_t(Segments.size()));
    for (std::size_t i = 0; i < Segments.size(); ++i) {
        const CurveSegment& s = Segments[i];
        out.write(s.P0);
        out.write(s.P1);
        out.write(uint8_t(s.Flags & kCurveFlagBits));
        if (AttributeKind == AttributeLayout::Materials)
            for (const CurveMaterialHead& h : SegmentMaterials[i].Head) {
                out.write(h.Color);
                out.write(h.Light);
                out.write(h.Second);
                out.write(h.First);
            }
        else if (AttributeKind == AttributeLayout::Values)
            out.write(SegmentValues[i]);
    }
}

void Curve::read(IFile& in)
{
    // A refused record can leave points and segments partly filled. Invalid marks that state, and
    // the rebuild is skipped because it would follow unchecked indices.
    if (!readRecord(in)) {
        Invalid = true;
        return;
    }
    rebuild(BoundsMode::BoxOnly);
}

bool Curve::readRecord(IFile& in)
{
    const int version = recordVersion(in);
    if (version < kNoKindFieldVersion) {
        in.skip(4);
        const int32_t kind = in.get<int32_t>();
        // A failed stream is left to the check further down, which reports the early end instead
        // of a kind that was never read.
        if (in.good() && kind != CurveType())
            return damaged(QStringLiteral("unknown curve kind %1").arg(kind));
    }
    in.read(Offset);
    in.read(Scale);
    // These defaults describe records without the two bytes: attribute kind 0, and sizes present,
    // because every legacy point carries one and readLegacyPoints stores it without asking
    // HasSizes.
    int kind = 0;
    bool sizes = true;
    if (version >= kKindByteVersion) {
        kind = in.get<uint8_t>();
        sizes = in.get<uint8_t>() != 0;
        // The value comes from an unsigned byte, so an upper bound is enough to make the cast to
        // AttributeLayout below valid.
        if (kind > int(AttributeLayout::Values))
            return damaged(QStringLiteral("unknown attribute kind %1").arg(kind));
    }
    if (!in.good())
        return damaged(QStringLiteral("it ends early"));
    // Both settings must be in place before the lists are read: they decide the entry widths and
    // which arrays the readers fill.
    setAttributeKind(AttributeLayout(kind));
    setHasSizes(sizes);
    const bool ok = version >= kKindByteVersion ? readPoints(in) : readLegacyPoints(in);
    return ok && readSegments(in, version);
}

bool Curve::readPoints(IFile& in)
{
    const std::size_t entry = kPointEntry + (HasSizes ? 2 : 0);
    const int32_t count = in.get<int32_t>();
    // The four bytes kept back are the segment count that follows the points.
    if (!countFits(in, count, entry, 4))
        return damaged(QStringLiteral("%1 points do not fit in the record").arg(count));
    resize(count);
    for (int32_t i = 0; i < count; ++i) {
        CurvePoint& p = Points[std::size_t(i)];
        in.read(p.Position);
        p.Flags = uint8_t(in.get<uint8_t>() & kCurveFlagBits);
        // The record stores no link from a point to a segment, so the field is set to "none".
        p.Segment = -1;
        if (HasSizes)
            in.read(Sizes[std::size_t(i)]);
    }
    return in.good() || damaged(QStringLiteral("it ends early"));
}

bool Curve::readLegacyPoints(IFile& in)
{
    const int32_t count = in.get<int32_t>();
    if (!countFits(in, count, kLegacyPointEntry, 4))
        return damaged(QStringLiteral("%1 points do not fit in the record").arg(count));
    resize(count);
    for (int32_t i = 0; i < count; ++i) {
        CurvePoint& p = Points[std::size_t(i)];
        in.read(p.Position);
        const float size = in.get<float>();
        in.skip(4);
        // Only the lowest bit of the old byte counts, and every old point is alive: 3 gives alive
        // and sharp, 2 gives just alive.
        p.Flags = uint8_t(cpAlive | ((in.get<uint8_t>() & 1u) ? cpSharp : 0));
        p.Segment = -1;
        Sizes[std::size_t(i)] = floatToHalf(size);
    }
    return in.good() || damaged(QStringLiteral("it ends early"));
}

bool Curve::readSegments(IFile& in, int version)
{
    const bool current = version >= kKindByteVersion;
    const std::size_t entry = current ? segmentEntry(AttributeKind)
                                      : (version < kWideMaterialVersion ? kLegacyByteSegment : kLegacyWideSegment);
    const int32_t count = in.get<int32_t>();
    // Nothing of the record is needed behind the segments, hence no reserve.
    if (!countFits(in, count, entry, 0))
        return damaged(QStringLiteral("%1 segments do not fit in the record").arg(count));
    resizeSegments(count);
    const int32_t points = int32_t(Points.size());
    for (int32_t i = 0; i < count; ++i) {
        CurveSegment& s = Segments[std::size_t(i)];
        // An entry supplies only the two indices and the flags; anything else in the segment
        // starts from its default.
        s = CurveSegment();
        if (current)
            readSegment(in, std::size_t(i));
        else
            readLegacySegment(in, s, version);
        // Both ends must name an existing point, and not the same one. With 4 points the indices 0
        // to 3 pass, while a segment from 2 to 2 is refused. The first bad segment ends the
        // reading.
        if (s.P0 < 0 || s.P0 >= points || s.P1 < 0 || s.P1 >= points || s.P0 == s.P1)
            return damaged(
                QStringLiteral("segment %1 joins points %2 and %3 of %4").arg(i).arg(s.P0).arg(s.P1).arg(points));
    }
    return in.good() || damaged(QStringLiteral("it ends early"));
}

// Relies on setAttributeKind and resizeSegments having run, since it writes straight into the
// attribute array at the segment's index.
void Curve::readSegment(IFile& in, std::size_t i)
{
    CurveSegment& s = Segments[i];
    in.read(s.P0);
    in.read(s.P1);
    s.Flags = uint8_t(in.get<uint8_t>() & kCurveFlagBits);
    if (AttributeKind == AttributeLayout::Materials) {
        SegmentMaterials[i].Head[0] = readHead(in);
        SegmentMaterials[i].Head[1] = readHead(in);
    } else if (AttributeKind == AttributeLayout::Values) {
        in.read(SegmentValues[i]);
    }
}

// Old segments carry material heads that no old curve keeps: they are read
// and dropped.
void Curve::readLegacySegment(IFile& in, CurveSegment& s, int version)
{
    // Byte colour and light words per end, then one more word; or two
    // 16-bit material heads.
    const std::size_t head = version < kWideMaterialVersion ? 8 : 20;
    // Each head sits behind its own index, so the skips have to alternate with the reads.
    in.read(s.P0);
    in.skip(head);
    in.read(s.P1);
    in.skip(head);
    if (version < kWideMaterialVersion)
        in.skip(4);
    const uint8_t flags = in.get<uint8_t>();
    // Old bits 0 and 1 become the sharp flags of the first and second end, and the segment is
    // always alive: a byte of 2 gives csAlive with csSharpP1.
    s.Flags = uint8_t(csAlive | ((flags & 1u) ? csSharpP0 : 0) | ((flags & 2u) ? csSharpP1 : 0));
}

} // namespace tam
