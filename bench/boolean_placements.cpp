// The mesh booleans on the placements people make, counted rather than
// timed: unit cube pairs with the tool's corner snapped to grids of 0.25,
// 0.1 and 0.05 (every placement from -1 to 1 on each axis, so overlapping,
// touching faces, edges and corners, identical and a whole cube apart),
// cubes nested on a 0.1 grid, and random pairs of built-in solids under
// random rotations, scales and moves. Each placement runs union,
// intersection and subtraction; the counters tell how many placements
// were refused ("refused") and how many gave an open mesh or a volume other
// than the floats of the placed corners hold ("wrong"; for the other
// solids, a break of the volume identities). Pairs of built-in solids
// snapped to a 0.5 grid, turned a quarter or not, are counted the same way.
// Chains of three operations over touching, coplanar, snapped and
// identical placements count also the results left with slivers.
// The scale and offset table runs cubes of sides 1e-6 to 1e5 with vertex
// coordinates from 0 to 1e7, overlapping and identical, each op counted as
// a placement of its own: "refused" there counts the refusals (each names a too small object or result), "wrong"
// the results of another volume, and "empty" the empty results where the
// floats hold a solid.
#include "BenchMain.h"

#include "Booleans/MeshBoolean.h"
#include "Scene/Elements/Mesh/Primitives.h"
#include "math/Rotation.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

using tam::BooleanOp;
using tam::dvec3;
using tam::mat34;
using tam::Mesh;
using tam::vec3;

struct Counts {
    int placements = 0, refused = 0, wrong = 0;
};

double boxVolume(const vec3& lo, const vec3& hi)
{
    double v = 1;
    for (int k = 0; k < 3; ++k)
        v *= std::max(0.0, double(hi[k]) - double(lo[k]));
    return v;
}

// One placement of a cube of side size with its lower corner at at, against
// the unit cube.
void placeCube(const Mesh& cube, const dvec3& at, double size, Counts& counts)
{
    mat34 mb = mat34::translation(at);
    mb.setLinear(tam::Matrix3<double>(dvec3(size, 0, 0), dvec3(0, size, 0), dvec3(0, 0, size)));
    vec3 lo, hi, ilo, ihi;
    for (int c = 0; c < 3; ++c) {
        lo[c] = float(at[c]);
        hi[c] = float(at[c] + size);
        ilo[c] = std::max(0.0f, lo[c]);
        ihi[c] = std::min(1.0f, hi[c]);
    }
    const double vi = boxVolume(ilo, ihi), vb = boxVolume(lo, hi);
    const std::pair<BooleanOp, double> ops[] = {
        {BooleanOp::Union, 1 + vb - vi}, {BooleanOp::Intersection, vi}, {BooleanOp::Subtraction, 1 - vi}};
    bool refused = false, wrong = false;
    for (const auto& [op, volume] : ops) {
        Mesh target(cube);
        if (!tam::meshBoolean(target, cube, mat34(), mb, op))
            refused = true;
        else if (!tam::isClosedMesh(target) || std::abs(tam::meshVolume(target) - volume) > 1e-6)
            wrong = true;
    }
    ++counts.placements;
    counts.refused += refused ? 1 : 0;
    counts.wrong += wrong ? 1 : 0;
}

void report(benchmark::State& state, const Counts& c)
{
    state.counters["placements"] = c.placements;
    state.counters["refused"] = c.refused;
    state.counters["wrong"] = c.wrong;
}

// Argument: the grid step in hundredths.
void BM_SnappedCubes(benchmark::State& state)
{
    const std::unique_ptr<Mesh> cube(tam::createCube());
    const double step = double(state.range(0)) / 100;
    const int n = int(std::lround(2 / step));
    Counts c;
    for (auto _ : state) {
        c = Counts();
        for (int i = 0; i <= n; ++i)
            for (int j = 0; j <= n; ++j)
                for (int k = 0; k <= n; ++k)
                    placeCube(*cube, dvec3(-1 + i * step, -1 + j * step, -1 + k * step), 1, c);
    }
    report(state, c);
}

// Cubes of 0.1, 0.2 and 0.3 inside the unit cube, at least 0.1 from its
// faces, on a 0.1 grid.
void BM_NestedCubes(benchmark::State& state)
{
    const std::unique_ptr<Mesh> cube(tam::createCube());
    Counts c;
    for (auto _ : state) {
        c = Counts();
        for (double size : {0.1, 0.2, 0.3}) {
            const int n = int(std::lround((0.8 - size) / 0.1));
            for (int i = 0; i <= n; ++i)
                for (int j = 0; j <= n; ++j)
                    for (int k = 0; k <= n; ++k)
                        placeCube(*cube, dvec3(0.1 + i * 0.1, 0.1 + j * 0.1, 0.1 + k * 0.1), size, c);
        }
    }
    report(state, c);
}

std::unique_ptr<Mesh> primitive(int kind)
{
    switch (kind) {
    case 0:
        return std::unique_ptr<Mesh>(tam::createTetrahedron());
    case 1:
        return std::unique_ptr<Mesh>(tam::createCube());
    case 2:
        return std::unique_ptr<Mesh>(tam::createOctahedron());
    case 3:
        return std::unique_ptr<Mesh>(tam::createDodecahedron());
    case 4:
        return std::unique_ptr<Mesh>(tam::createIcosahedron());
    case 5:
        return std::unique_ptr<Mesh>(tam::createCylinder(12, true, false));
    default: {
        std::unique_ptr<Mesh> m(tam::createIcosahedron());
        m->subdivide(true);
        return m;
    }
    }
}

mat34 randomTransform(std::mt19937& random)
{
    std::uniform_real_distribution<double> unit(-1, 1);
    dvec3 axis(unit(random), unit(random), unit(random));
    axis /= axis.length();
    const double angle = unit(random) * tam::kPi;
    const dvec3 move = dvec3(unit(random), unit(random), unit(random)) * 0.6;
    const double scale = std::uniform_real_distribution<double>(0.5, 1.5)(random);
    const tam::Matrix3<double> turn = tam::rotationAboutAxis(axis, std::sin(angle), std::cos(angle));
    return mat34(
        tam::multiply3x3(turn, tam::Matrix3<double>(dvec3(scale, 0, 0), dvec3(0, scale, 0), dvec3(0, 0, scale))), move);
}

double volumeOf(const Mesh& a, const Mesh& b, const mat34& mb, BooleanOp op, bool& refused)
{
    Mesh target(a);
    if (!tam::meshBoolean(target, b, mat34(), mb, op) || !tam::isClosedMesh(target)) {
        refused = true;
        return 0;
    }
    return tam::meshVolume(target);
}

// The volume identities of one pair; false when an op is refused.
bool identitiesHold(const Mesh& a, const Mesh& b, const mat34& mb, bool& refused)
{
    refused = false;
    const double vu = volumeOf(a, b, mb, BooleanOp::Union, refused);
    const double vi = volumeOf(a, b, mb, BooleanOp::Intersection, refused);
    const double vs = volumeOf(a, b, mb, BooleanOp::Subtraction, refused);
    const double va = tam::meshVolume(a), vb = tam::meshVolume(b) * std::abs(tam::determinant3x3(mb));
    const double tolerance = 1e-6 * (va + vb);
    return vu >= std::max(va, vb) - tolerance && vi <= std::min(va, vb) + tolerance && vi >= -tolerance &&
           std::abs(vu + vi - va - vb) <= tolerance && std::abs(vs - (va - vi)) <= tolerance;
}

// Every pair of built-in solids, the tool moved on a 0.5 grid from -1 to 1
// and turned a quarter about x or not: vertices on faces, edges along
// edges and faces in faces' planes between different solids.
void BM_SnappedSolids(benchmark::State& state)
{
    Counts c;
    for (auto _ : state) {
        c = Counts();
        for (int ka = 0; ka < 7; ++ka)
            for (int kb = 0; kb < 7; ++kb) {
                const auto a = primitive(ka), b = primitive(kb);
                for (int turn = 0; turn < 2; ++turn)
                    for (int i = 0; i < 125; ++i) {
                        const dvec3 at(-1 + 0.5 * (i % 5), -1 + 0.5 * (i / 5 % 5), -1 + 0.5 * (i / 25));
                        const mat34 mb(turn ? tam::rotationAboutAxis(dvec3(1, 0, 0), 1, 0) : tam::Matrix3<double>(),
                                       at);
                        bool refused = false;
                        const bool holds = identitiesHold(*a, *b, mb, refused);
                        ++c.placements;
                        c.refused += refused ? 1 : 0;
                        c.wrong += !refused && !holds ? 1 : 0;
                    }
            }
    }
    report(state, c);
}

// Argument: the number of pairs.
void BM_RandomPairs(benchmark::State& state)
{
    Counts c;
    for (auto _ : state) {
        c = Counts();
        std::mt19937 random(20261214);
        for (int pair = 0; pair < state.range(0); ++pair) {
            const auto a = primitive(int(random() % 7)), b = primitive(int(random() % 7));
            const mat34 mb = randomTransform(random);
            bool refused = false;
            const double vu = volumeOf(*a, *b, mb, BooleanOp::Union, refused);
            const double vi = volumeOf(*a, *b, mb, BooleanOp::Intersection, refused);
            const double vs = volumeOf(*a, *b, mb, BooleanOp::Subtraction, refused);
            const double va = tam::meshVolume(*a), vb = tam::meshVolume(*b) * tam::determinant3x3(mb);
            const double tolerance = 1e-6 * (va + vb);
            const bool wrong = vu < std::max(va, vb) - tolerance || vi > std::min(va, vb) + tolerance ||
                               vi < -tolerance || std::abs(vu + vi - va - vb) > tolerance ||
                               std::abs(vs - (va - vi)) > tolerance;
            ++c.placements;
            c.refused += refused ? 1 : 0;
            c.wrong += !refused && wrong ? 1 : 0;
        }
    }
    report(state, c);
}

// Chains of three operations over placements that touch, each result the
// operand of the next: the tool against the target, a sphere of radius 0.3
// over the middle of the two, and the tool again where it was (which meets
// the faces it left). Every step runs union, intersection and subtraction;
// the counters tell the refused operations, the steps whose results are
// open or break the volume identities ("wrong"), and the results that hold
// a face of area below 1e-12 times the square of the operands' size
// ("slivers").
struct ChainCounts {
    int placements = 0, operations = 0, refused = 0, wrong = 0, slivers = 0;
};

void placedBox(const Mesh& m, const mat34& place, dvec3& lo, dvec3& hi)
{
    lo = dvec3(1e300, 1e300, 1e300);
    hi = -lo;
    for (const Mesh::Vertex& v : m.verts) {
        const dvec3 p = place.transformPoint(dvec3(v.position));
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], p[k]);
            hi[k] = std::max(hi[k], p[k]);
        }
    }
}

double smallestFace(const Mesh& m)
{
    double least = HUGE_VAL;
    for (const Mesh::Face& f : m.faces) {
        if (!f.alive())
            continue;
        const std::vector<int> corners = m.faceVertices(f);
        const dvec3 o(m.verts[std::size_t(corners[0])].position);
        dvec3 sum(0, 0, 0);
        for (std::size_t i = 1; i + 1 < corners.size(); ++i)
            sum += cross(dvec3(m.verts[std::size_t(corners[i])].position) - o,
                         dvec3(m.verts[std::size_t(corners[i + 1])].position) - o);
        least = std::min(least, sum.length() / 2);
    }
    return least;
}

// x with y placed by my by the three ops; the result of keep goes on, or
// the union when that one is empty; null when an op was refused.
std::unique_ptr<Mesh> chainStep(const Mesh& x, const Mesh& y, const mat34& my, BooleanOp keep, ChainCounts& c)
{
    dvec3 lo, hi, ylo, yhi;
    placedBox(x, mat34(), lo, hi);
    placedBox(y, my, ylo, yhi);
    double size = 0;
    for (int k = 0; k < 3; ++k)
        size = std::max(size, std::max(hi[k], yhi[k]) - std::min(lo[k], ylo[k]));
    std::unique_ptr<Mesh> results[3];
    double volumes[3];
    bool wrong = false;
    for (int i = 0; i < 3; ++i) {
        ++c.operations;
        results[i].reset(new Mesh(x));
        if (!tam::meshBoolean(*results[i], y, mat34(), my, BooleanOp(i))) {
            ++c.refused;
            return nullptr;
        }
        wrong |= !tam::isClosedMesh(*results[i]);
        c.slivers += smallestFace(*results[i]) < 1e-12 * size * size ? 1 : 0;
        volumes[i] = tam::meshVolume(*results[i]);
    }
    const double va = tam::meshVolume(x), vb = tam::meshVolume(y) * tam::determinant3x3(my);
    const double tolerance = 1e-6 * (std::abs(va) + std::abs(vb));
    wrong |= volumes[0] < std::max(va, vb) - tolerance || volumes[1] > std::min(va, vb) + tolerance ||
             volumes[1] < -tolerance || std::abs(volumes[0] + volumes[1] - va - vb) > tolerance ||
             std::abs(volumes[2] - (va - volumes[1])) > tolerance;
    c.wrong += wrong ? 1 : 0;
    std::unique_ptr<Mesh>& kept = results[int(keep)];
    for (const Mesh::Face& f : kept->faces)
        if (f.alive())
            return std::move(kept);
    return std::move(results[0]);
}

void runChain(const Mesh& a, const Mesh& b, const mat34& mb, int first, ChainCounts& c)
{
    ++c.placements;
    const BooleanOp ops[] = {BooleanOp::Union, BooleanOp::Intersection, BooleanOp::Subtraction};
    std::unique_ptr<Mesh> x = chainStep(a, b, mb, ops[first % 3], c);
    if (!x)
        return;
    dvec3 alo, ahi, blo, bhi;
    placedBox(a, mat34(), alo, ahi);
    placedBox(b, mb, blo, bhi);
    static const std::unique_ptr<Mesh> ball = [] {
        std::unique_ptr<Mesh> m(tam::createIcosahedron());
        m->subdivide(true);
        m->subdivide(true);
        return m;
    }();
    // The icosahedron's radius is 2.
    mat34 mball = mat34::translation((alo + ahi + blo + bhi) / 4);
    mball.setLinear(tam::Matrix3<double>(dvec3(0.15, 0, 0), dvec3(0, 0.15, 0), dvec3(0, 0, 0.15)));
    x = chainStep(*x, *ball, mball, ops[(first + 1) % 3], c);
    if (x)
        chainStep(*x, b, mb, ops[(first + 2) % 3], c);
}

tam::Matrix3<double> turnAbout(const dvec3& axis, double angle)
{
    return tam::rotationAboutAxis(axis / axis.length(), std::sin(angle), std::cos(angle));
}

tam::Matrix3<double> scaled(const tam::Matrix3<double>& m, double s)
{
    return tam::multiply3x3(tam::Matrix3<double>(dvec3(s, 0, 0), dvec3(0, s, 0), dvec3(0, 0, s)), m);
}

// mb moved along axis k so that the placed b's lowest point (highest, when
// top) lies at height.
mat34 snappedTo(const Mesh& b, mat34 mb, int k, double height, bool top)
{
    dvec3 lo, hi;
    placedBox(b, mb, lo, hi);
    dvec3 move(0, 0, 0);
    move[k] = height - (top ? hi[k] : lo[k]);
    mb.setOrigin(mb.origin() + move);
    return mb;
}

// A quarter turn (about x or z, either way, or none) after which b has a
// face at its lowest y: at least three vertices there.
tam::Matrix3<double> flatBottom(const Mesh& b)
{
    const tam::Matrix3<double> turns[] = {tam::Matrix3<double>(),
                                          turnAbout(dvec3(1, 0, 0), tam::kPi / 2),
                                          turnAbout(dvec3(1, 0, 0), -tam::kPi / 2),
                                          turnAbout(dvec3(0, 0, 1), tam::kPi / 2),
                                          turnAbout(dvec3(0, 0, 1), -tam::kPi / 2),
                                          turnAbout(dvec3(1, 0, 0), tam::kPi)};
    for (const auto& turn : turns) {
        dvec3 lo, hi;
        placedBox(b, mat34(turn), lo, hi);
        int low = 0;
        for (const Mesh::Vertex& v : b.verts)
            low += mat34(turn).transformPoint(dvec3(v.position)).y < lo.y + 1e-6 ? 1 : 0;
        if (low >= 3)
            return turn;
    }
    return tam::Matrix3<double>();
}

enum class Contact { Touching = 0, Coplanar = 1, Snapped = 2, Identical = 3 };

// Placement i of a contact kind: the target, the tool and its placement.
struct ChainPlacement {
    std::unique_ptr<Mesh> a, b;
    mat34 mb;
};

// Touching: a tool under a random turn (or a quarter turn, so that faces
// meet) resting on the unit cube's top face. Coplanar: a tool with a flat
// face in the cube's bottom or top plane, overlapping it. Snapped: two
// built-in solids, the tool moved on a 0.25 grid and turned a quarter or
// not. Identical: a built-in solid placed at random, against itself.
ChainPlacement chainPlacement(Contact kind, std::mt19937& random)
{
    std::uniform_real_distribution<double> unit(0, 1);
    ChainPlacement p;
    const int kind0 = int(random() % 7), kind1 = int(random() % 7);
    switch (kind) {
    case Contact::Touching: {
        p.a.reset(tam::createCube());
        p.b = primitive(kind0);
        const bool aligned = random() % 2 == 0;
        const tam::Matrix3<double> turn =
            aligned ? flatBottom(*p.b)
                    : turnAbout(dvec3(unit(random) - 0.5, unit(random) - 0.5, unit(random) - 0.5), 6 * unit(random));
        dvec3 lo, hi;
        placedBox(*p.b, mat34(turn), lo, hi);
        const double s = (0.3 + 0.5 * unit(random)) / std::max({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z});
        p.mb = mat34(scaled(turn, s));
        placedBox(*p.b, p.mb, lo, hi);
        p.mb.setOrigin(
            dvec3(0.2 + 0.6 * unit(random) - (lo.x + hi.x) / 2, 0, 0.2 + 0.6 * unit(random) - (lo.z + hi.z) / 2));
        p.mb = snappedTo(*p.b, p.mb, 1, 1, false);
        break;
    }
    case Contact::Coplanar: {
        p.a.reset(tam::createCube());
        p.b = primitive(kind0 % 2 == 0 ? 1 : kind0 == 1 ? 0 : 5);
        const tam::Matrix3<double> turn = tam::multiply3x3(
            flatBottom(*p.b), turnAbout(dvec3(0, 1, 0), random() % 2 ? tam::kPi / 2 : 6 * unit(random)));
        dvec3 lo, hi;
        placedBox(*p.b, mat34(turn), lo, hi);
        const double s = (0.4 + 0.6 * unit(random)) / std::max({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z});
        p.mb = mat34(scaled(turn, s));
        placedBox(*p.b, p.mb, lo, hi);
        p.mb.setOrigin(
            dvec3(1.2 * unit(random) - 0.1 - (lo.x + hi.x) / 2, 0, 1.2 * unit(random) - 0.1 - (lo.z + hi.z) / 2));
        if (random() % 2)
            p.mb = snappedTo(*p.b, p.mb, 1, 0, false);
        else
            p.mb = snappedTo(*p.b, p.mb, 1, 1, true);
        break;
    }
    case Contact::Snapped: {
        p.a = primitive(kind0);
        p.b = primitive(kind1);
        const dvec3 axes[] = {dvec3(1, 0, 0), dvec3(0, 1, 0), dvec3(0, 0, 1)};
        const int turn = int(random() % 4);
        const double s = random() % 2 ? 1 : 0.5;
        const dvec3 at(-1 + 0.25 * double(random() % 9), -1 + 0.25 * double(random() % 9),
                       -1 + 0.25 * double(random() % 9));
        p.mb = mat34(scaled(turn < 3 ? turnAbout(axes[turn], tam::kPi / 2) : tam::Matrix3<double>(), s), at);
        break;
    }
    case Contact::Identical: {
        p.a = primitive(kind0);
        const mat34 place = randomTransform(random);
        for (Mesh::Vertex& v : p.a->verts)
            v.position = vec3(place.transformPoint(dvec3(v.position)));
        p.a->rebuild(tam::BoundsMode::BoxOnly);
        p.b.reset(new Mesh(*p.a));
        break;
    }
    }
    return p;
}

// Argument: the contact kind (Contact); 200 placements each.
void BM_ContactChains(benchmark::State& state)
{
    const Contact kind = Contact(state.range(0));
    ChainCounts c;
    for (auto _ : state) {
        c = ChainCounts();
        std::mt19937 random(20260056 + unsigned(state.range(0)));
        for (int i = 0; i < 200; ++i) {
            const ChainPlacement p = chainPlacement(kind, random);
            runChain(*p.a, *p.b, p.mb, i, c);
        }
    }
    state.counters["placements"] = c.placements;
    state.counters["operations"] = c.operations;
    state.counters["refused"] = c.refused;
    state.counters["wrong"] = c.wrong;
    state.counters["slivers"] = c.slivers;
}

// The box with float corners lo and hi.
std::unique_ptr<Mesh> box(const vec3& lo, const vec3& hi)
{
    std::unique_ptr<Mesh> m(tam::createCube());
    for (Mesh::Vertex& v : m->verts)
        for (int k = 0; k < 3; ++k)
            v.position[k] = v.position[k] > 0.5f ? hi[k] : lo[k];
    return m;
}

// One entry of the scale and offset table: a cube of side size at offset
// and the tool, every op.
void placeScaled(double size, double offset, bool identical, Counts& counts, int& empty)
{
    const auto at = [&](double x, double y, double z) {
        return vec3(float(offset + x * size), float(offset + y * size), float(offset + z * size));
    };
    const vec3 loA = at(0, 0, 0), hiA = at(1, 1, 1);
    const vec3 lo = identical ? loA : at(0.31, 0.27, 0.23), hi = identical ? hiA : at(1.31, 1.27, 1.23);
    vec3 ilo, ihi;
    for (int k = 0; k < 3; ++k) {
        ilo[k] = std::max(loA[k], lo[k]);
        ihi[k] = std::min(hiA[k], hi[k]);
    }
    const double va = boxVolume(loA, hiA), vb = boxVolume(lo, hi), vi = boxVolume(ilo, ihi);
    const std::unique_ptr<Mesh> a = box(loA, hiA), b = box(lo, hi);
    const std::pair<BooleanOp, double> ops[] = {
        {BooleanOp::Union, va + vb - vi}, {BooleanOp::Intersection, vi}, {BooleanOp::Subtraction, va - vi}};
    for (const auto& [op, volume] : ops) {
        Mesh target(*a);
        ++counts.placements;
        if (!tam::meshBoolean(target, *b, mat34(), mat34(), op)) {
            ++counts.refused;
            continue;
        }
        const double got = tam::meshVolume(target);
        if (!tam::isClosedMesh(target) || std::abs(got - volume) > 1e-4 * volume)
            ++counts.wrong;
        if (got == 0 && volume > 0)
            ++empty;
    }
}

void BM_ScaleAndOffset(benchmark::State& state)
{
    Counts c;
    int empty = 0;
    for (auto _ : state) {
        c = Counts();
        empty = 0;
        for (double size = 1e-6; size < 2e5; size *= 10)
            for (double offset : {0.0, 1.0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7})
                for (bool identical : {false, true})
                    placeScaled(size, offset, identical, c, empty);
    }
    report(state, c);
    state.counters["empty"] = empty;
}

// Counts, not times: one run each.
BENCHMARK(BM_SnappedCubes)->Arg(25)->Arg(10)->Arg(5)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(1);
BENCHMARK(BM_NestedCubes)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(1);
BENCHMARK(BM_SnappedSolids)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(1);
BENCHMARK(BM_ScaleAndOffset)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(1);
BENCHMARK(BM_RandomPairs)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(1);
BENCHMARK(BM_ContactChains)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(1);

} // namespace

int main(int argc, char** argv)
{
    return tam::bench::runWithRatios(argc, argv, {});
}
