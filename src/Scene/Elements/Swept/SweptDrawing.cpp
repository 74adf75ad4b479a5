// The vertex buffers of a swept surface, written straight from its curves:
// two triangles per quad of (axis segment, section segment), normals summed
// over the smooth neighbours, and ids that tell picking which quad was hit.
#include "util/Log.h"
#include "Scene/Elements/Swept/AxisSection.h"
#include "Scene/VertexBuffer.h"
#include "math/Half.h"
#include "memory/ScratchLease.h"

#include <QString>
#include <climits>
#include <cstring>

namespace tam {

bool quickDraw = false;

namespace {

// Bytes per drawn vertex: position, half-float normal, three ids.
constexpr std::size_t kPositionBytes = 12, kNormalBytes = 6, kIdBytes = 12;
constexpr std::size_t kVertexBytes = kPositionBytes + kNormalBytes + kIdBytes;

// The quads of the surface, with the grid of swept points.
struct Grid {
    const Curve& axis;
    const Curve& section;
    const vec3* G; // axis point i, section point j at i * S + j
    int S;
    std::size_t quads() const { return axis.Segments.size() * section.Segments.size(); }
    std::size_t quad(std::size_t a, std::size_t s) const { return a * section.Segments.size() + s; }
    const vec3& at(int i, int j) const { return G[std::size_t(i) * std::size_t(S) + std::size_t(j)]; }
};

void faceNormals(const Grid& g, vec3* N)
{
    for (std::size_t a = 0; a < g.axis.Segments.size(); ++a)
        for (std::size_t s = 0; s < g.section.Segments.size(); ++s) {
            const CurveSegment &sa = g.axis.Segments[a], &ss = g.section.Segments[s];
            const vec3 c00 = g.at(sa.P0, ss.P0), c10 = g.at(sa.P1, ss.P0);
            const vec3 c01 = g.at(sa.P0, ss.P1), c11 = g.at(sa.P1, ss.P1);
            vec3 n = cross(c10 - c00, c01 - c00) + cross(c01 - c11, c10 - c11);
            if (n.lengthSquared() > 1e-10f)
                n = n / n.length();
            N[g.quad(a, s)] = n;
        }
}

// The neighbour segment across one end of a segment, -1 at a sharp joint or
// a chain end.
int across(const CurveSegment& s, bool atEnd)
{
    if (atEnd)
        return (s.Flags & csSharpP1) ? -1 : s.Next;
    return (s.Flags & csSharpP0) ? -1 : s.Prev;
}

vec3 cornerNormal(const Grid& g, const vec3* N, int a, int s, bool atA1, bool atS1)
{
    const int na = across(g.axis.Segments[std::size_t(a)], atA1);
    const int ns = across(g.section.Segments[std::size_t(s)], atS1);
    vec3 sum = N[g.quad(std::size_t(a), std::size_t(s))];
    if (na >= 0)
        sum += N[g.quad(std::size_t(na), std::size_t(s))];
    if (ns >= 0)
        sum += N[g.quad(std::size_t(a), std::size_t(ns))];
    if (na >= 0 && ns >= 0)
        sum += N[g.quad(std::size_t(na), std::size_t(ns))];
    return sum;
}

void writeHalf3(uint16_t* out, const vec3& v)
{
    out[0] = floatToHalf(v.x);
    out[1] = floatToHalf(v.y);
    out[2] = floatToHalf(v.z);
}

// The six corners of a quad in drawing order: (a0,s0), (a1,s0), (a0,s1),
// (a1,s1), (a0,s1), (a1,s0) as (at a1, at s1) pairs.
constexpr bool kCornerA1[6] = {false, true, false, true, false, true};
constexpr bool kCornerS1[6] = {false, false, true, true, true, false};

void writeArrays(const Grid& g, const vec3* N, float* positions, uint16_t* normals, int32_t* ids)
{
    std::size_t k = 0;
    for (std::size_t a = 0; a < g.axis.Segments.size(); ++a) {
        const CurveSegment& sa = g.axis.Segments[a];
        for (std::size_t s = 0; s < g.section.Segments.size(); ++s) {
            const CurveSegment& ss = g.section.Segments[s];
            const int32_t id[3] = {(sa.Component << 16) | (ss.Component & 0xFFFF),
                                   (sa.Patch << 16) | (ss.Patch & 0xFFFF), int32_t((a << 16) | (s & 0xFFFF))};
            for (int c = 0; c < 6; ++c, ++k) {
                const vec3& p = g.at(kCornerA1[c] ? sa.P1 : sa.P0, kCornerS1[c] ? ss.P1 : ss.P0);
                std::memcpy(positions + 3 * k, &p, kPositionBytes);
                writeHalf3(normals + 3 * k, cornerNormal(g, N, int(a), int(s), kCornerA1[c], kCornerS1[c]));
                std::memcpy(ids + 3 * k, id, kIdBytes);
            }
        }
    }
}

} // namespace

bool AxisSection::compile()
{
    if (!buffersDirty() && ((Axis && Stamp < Axis->Stamp) || (Section && Stamp < Section->Stamp)))
        setBuffersDirty(true);
    refresh();
    if (!Axis || !Section || Axis->Segments.empty() || Section->Segments.empty())
        return false;
    // Under Quick Draw the buffers stay dirty through the stroke, so the
    // first compile after it rebuilds them.
    if (!buffersDirty() || (Sculpting && quickDraw))
        return true;
    if (usesAxisFrames())
        Axis->updateSegmentFrames(false);

    const std::size_t A = Axis->Points.size(), S = Section->Points.size();
    const std::size_t quads = Axis->Segments.size() * Section->Segments.size();
    // The buffers take int byte counts: larger surfaces are refused.
    if (quads > std::size_t(INT_MAX) / (6 * kVertexBytes)) {
        logLine(QStringLiteral("The swept surface is too large to draw (%1 quads).").arg(qulonglong(quads)),
                LogLevel::Error);
        return false;
    }
    ScratchLease<ScratchPad2> small(S * sizeof(vec3) + quads * sizeof(vec3));
    ScratchLease<ScratchPad1> grid(A * S * sizeof(vec3));
    const std::size_t V = 6 * quads;
    ScratchLease<ScratchPad0> out(V * kVertexBytes);

    vec3* P = small.as<vec3>();
    vec3* N = P + S;
    for (std::size_t j = 0; j < S; ++j)
        P[j] = sectionPoint(int(j));
    vec3* G = grid.as<vec3>();
    for (std::size_t i = 0; i < A; ++i) {
        bool collapsed = false;
        const mat34 F = axisFrame(int(i), collapsed);
        for (std::size_t j = 0; j < S; ++j)
            G[i * S + j] = vec3(F.transformPoint(dvec3(P[j])));
    }
    const Grid g{*Axis, *Section, G, int(S)};
    faceNormals(g, N);
    auto* positions = out.as<float>();
    auto* normals = reinterpret_cast<uint16_t*>(out.data() + V * kPositionBytes);
    auto* ids = reinterpret_cast<int32_t*>(out.data() + V * (kPositionBytes + kNormalBytes));
    writeArrays(g, N, positions, normals, ids);

    positionBuffer()->upload(positions, int(V * kPositionBytes));
    normalBuffer()->upload(normals, int(V * kNormalBytes));
    componentPatchFaceBuffer()->upload(ids, int(V * kIdBytes));
    DrawCount = int(V);
    TriangleCount = int(2 * quads);
    setBuffersDirty(false);
    BuffersBound = false;
    return true;
}

void AxisSection::drawEditCurve(const mat34& parent, const uint8_t rgba[4])
{
    if (EditCurve)
        EditCurve->drawEditCurve(editTransform(parent, false), rgba);
}

} // namespace tam
