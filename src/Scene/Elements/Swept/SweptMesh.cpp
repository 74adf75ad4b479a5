// Swept surfaces as polygon meshes: rings of section points along the axis
// joined by quads, triangles where a ring collapses onto the axis, and the
// caps of closed tubes welded onto the end rings.
#include "Scene/Elements/Mesh/Mesh.h"
#include "Scene/Elements/Curve/CurveShapes.h"
#include "Scene/Elements/Mesh/MeshMerge.h"
#include "Scene/Elements/Swept/AxisSection.h"

#include <cmath>
#include <unordered_map>

namespace tam {

namespace {

bool startSharp(const CurveSegment& s)
{
    return (s.Flags & csSharpP0) || s.Prev < 0;
}

bool endSharp(const CurveSegment& s)
{
    return (s.Flags & csSharpP1) || s.Next < 0;
}

// One axis segment's faces between rings a0 and a1 of S vertices each.
void addSegmentFaces(Mesh& mesh, const Curve& section, const CurveSegment& axisSeg, int S)
{
    const int a0 = axisSeg.P0, a1 = axisSeg.P1;
    const auto alive = [&](int i) { return mesh.verts[std::size_t(i)].alive(); };
    const bool c0 = S > 1 && !alive(a0 * S + 1), c1 = S > 1 && !alive(a1 * S + 1);
    if (c0 && c1)
        return;
    const auto v = [&](int a, int s) { return alive(a * S + s) ? a * S + s : a * S; };
    const bool e1 = endSharp(axisSeg), e3 = startSharp(axisSeg);
    for (const CurveSegment& sec : section.Segments) {
        const int s0 = sec.P0, s1 = sec.P1;
        const bool e0 = startSharp(sec), e2 = endSharp(sec);
        if (c0)
            mesh.addFace({v(a0, s0), v(a1, s0), v(a1, s1)}, {e0, e1, e2});
        else if (c1)
            mesh.addFace({v(a0, s0), v(a1, s0), v(a0, s1)}, {e0, e2, e3});
        else
            mesh.addFace({v(a0, s0), v(a1, s0), v(a1, s1), v(a0, s1)}, {e0, e1, e2, e3});
    }
}

} // namespace

Mesh* AxisSection::sweepMesh()
{
    if (!Axis || !Section)
        return nullptr;
    Axis->compact(false);
    Section->compact(false);
    touch();
    if (Axis->Segments.empty() || Section->Segments.empty())
        return nullptr;
    if (usesAxisFrames())
        Axis->updateSegmentFrames(false);

    const int A = int(Axis->Points.size()), S = int(Section->Points.size());
    const long long quads = (long long)Axis->Segments.size() * (long long)Section->Segments.size();
    auto* mesh = new Mesh(AttributeLayout::None);
    if ((long long)A * S >= Mesh::RecordLimit || !mesh->roomFor(4 * quads, quads, "Convert To Mesh")) {
        delete mesh;
        return nullptr;
    }
    std::vector<vec3> P(static_cast<std::size_t>(S));
    for (int j = 0; j < S; ++j)
        P[std::size_t(j)] = sectionPoint(j);

    mesh->resizeVertices(A * S, Mesh::NewRecords::Unwritten);
    for (int i = 0; i < A; ++i) {
        bool collapsed = false;
        const mat34 F = axisFrame(i, collapsed);
        for (int j = 0; j < S; ++j) {
            Mesh::Vertex& v = mesh->verts[std::size_t(i * S + j)];
            v.position = vec3(F.transformPoint(dvec3(P[std::size_t(j)])));
            v.e = Mesh::None;
            // A ring on the axis keeps its first vertex only.
            v.flags = (!collapsed || j == 0) ? Mesh::vfAlive : 0u;
        }
    }
    for (const CurveSegment& a : Axis->Segments)
        addSegmentFaces(*mesh, *Section, a, S);
    mesh->rebuild(BoundsMode::BoxOnly);
    mesh->Offset = Offset;
    mesh->Scale = Scale;
    return mesh;
}

Mesh* AxisSection::toMesh()
{
    return sweepMesh();
}

// Each cap is glued onto the ring of its axis end: a cap vertex joins the
// ring vertex of the section point at its place, so the result is closed.
Mesh* SolidTube::toMesh()
{
    Mesh* mesh = sweepMesh();
    if (!mesh)
        return nullptr;
    const std::deque<ElementInstance> caps = instances(false);
    if (caps.empty() || !Cap || Cap->verts.empty())
        return mesh;

    const int n = int(Section->Points.size());
    std::vector<vec3> ring(static_cast<std::size_t>(n));
    for (int j = 0; j < n; ++j)
        ring[std::size_t(j)] = Section->fromElement(Section->point(j));
    const mat34 capToModel = Cap->fromElementMatrix(1.0f);
    std::unordered_map<int, int> map;
    for (std::size_t k = 0; k < Cap->verts.size(); ++k) {
        const vec3 c = vec3(capToModel.transformPoint(dvec3(Cap->verts[k].position)));
        int best = -1;
        float bestD = 1e-8f;
        for (int j = 0; j < n; ++j) {
            const float d = (ring[std::size_t(j)] - c).lengthSquared();
            if (d <= bestD) {
                bestD = d;
                best = j;
            }
        }
        if (best >= 0)
            map[int(k)] = best;
    }
    for (std::size_t k = 0; k < caps.size() && k < Axis->EndPoints.size(); ++k) {
        const mat34 m = composeTransforms(capToModel, caps[k].transform);
        const int base = n * (std::abs(Axis->EndPoints[k]) - 1);
        appendMeshWelded(*mesh, *Cap, map, base, m);
    }
    return mesh;
}

SolidTube* createSpringTube(int turns, int steps, int sides, float scale)
{
    const Shared<Curve> axis(createHelixCurve(steps, turns));
    const Shared<Curve> section(createPolygonCurve(sides, false));
    const mat34 m(Matrix3<double>(dvec3(scale, 0, 0), dvec3(0, scale, 0), dvec3(0, 0, scale)));
    return new SolidTube(axis, section, m, Shared<Mesh>());
}

// The sweep gives the topology and the ring layout (vertex i * sides + j);
// the positions and normals are then set exactly on the helix.
Mesh* createSpringMesh(int turns, int steps, int sides)
{
    // Counts below the shape's minimum give an empty mesh, as for the other
    // primitives: a section of two sides would be a flat ribbon.
    if (steps < 1 || sides < 3)
        return new Mesh(AttributeLayout::None);
    SolidTube* tube = createSpringTube(turns, steps, sides, 0.5f);
    Mesh* mesh = tube->toMesh();
    delete tube;
    if (!mesh)
        return mesh;
    const double w = double(turns) * 2.0 * M_PI;
    const float xs = 1.0f / float(steps) + 1.0f / float(steps);
    const float as = float(double(1.0f / float(steps)) * w);
    const float c = float(2.0 / w);
    const float ps = float(2.0 * M_PI / sides);
    for (int i = 0; i <= steps; ++i) {
        const float t = float(i) * as;
        const vec3 P(float(i) * xs, std::cos(t), std::sin(t));
        vec3 T(c, -std::sin(t), std::cos(t));
        if (T.lengthSquared() > 1e-10f)
            T = T / T.length();
        const vec3 v(0, std::cos(t), std::sin(t));
        for (int j = 0; j < sides; ++j) {
            const float phi = float(j) * ps;
            const vec3 D = v * std::cos(phi) + cross(v, T) * std::sin(phi);
            const std::size_t k = std::size_t(i * sides + j);
            if (k >= mesh->verts.size())
                continue;
            mesh->verts[k].position = P + D * 0.3f;
            mesh->setVertexNormal(mesh->verts[k], D);
        }
    }
    mesh->AutoNormals = false;
    return mesh;
}

} // namespace tam
