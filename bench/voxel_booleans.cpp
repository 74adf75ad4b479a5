// Voxel booleans against OpenVDB, one core each (OpenVDB through TBB's
// global control, the software rasteriser through LP_NUM_THREADS unless the
// caller sets it). Needs a display for the whole union (run under xvfb-run).
//
// Marching Cubes from column lists against volumeToMesh, on the same sphere
// at the same resolution (about 1.5 million output quads). Our side includes
// what the voxel pipeline does after the crossings are known: normalisation,
// the cube walk into half-edge records with their twins, and the relaxation
// pass.
//
// The whole union of two spheres of about a million triangles each at the
// same voxel size. Our side: depth peeling of both meshes along the three
// axes (their vertex buffers already on the graphics card), the column
// union and Marching Cubes as above, into a half-edge mesh. The
// peer: meshToLevelSet of both triangle lists, csgUnion and volumeToMesh
// into point and polygon lists.
// OpenVDB and TBB before any Qt header: they name members emit, which Qt's
// keyword macro would rewrite.
#include <openvdb/openvdb.h>
#include <openvdb/tools/Composite.h>
#include <openvdb/tools/LevelSetSphere.h>
#include <openvdb/tools/MeshToVolume.h>
#include <openvdb/tools/VolumeToMesh.h>
#include <tbb/global_control.h>

#include "BenchGL.h"
#include "BenchMain.h"

#include "MessageHandler.h"
#include "Scene/Voxel.h"
#include "Scene/Elements/Mesh/Mesh.h"
#include "Startup.h"
#include "Voxel/MarchingCubes.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr double kRadius = 330.0; // in voxels

// The exact crossings of the sphere's columns, as depth peeling finds them.
struct SphereColumns {
    tam::VoxelColumns axes[3] = {tam::VoxelColumns(0), tam::VoxelColumns(1), tam::VoxelColumns(2)};

    SphereColumns()
    {
        const int n = int(kRadius) + 2;
        for (int axis = 0; axis < 3; ++axis) {
            axes[axis].transform = tam::columnTransform(axis, 1.0);
            for (int a = -n; a < n; ++a) {
                for (int b = -n; b < n; ++b) {
                    const double u = a + 0.5, v = b + 0.5;
                    const double h2 = kRadius * kRadius - u * u - v * v;
                    if (h2 <= 0)
                        continue;
                    const double h = std::sqrt(h2);
                    axes[axis].columns[tam::columnKey(a, b)] = {float(-h - 0.5), float(h - 0.5)};
                }
            }
        }
    }
};

void BM_TamvoralMarchingCubes(benchmark::State& state)
{
    static const SphereColumns sphere;
    size_t faces = 0;
    for (auto _ : state) {
        state.PauseTiming();
        SphereColumns copy = sphere;
        state.ResumeTiming();
        tam::Mesh* mesh = nullptr;
        tam::marchingCubesFromLayers(copy.axes[0], copy.axes[1], copy.axes[2], mesh);
        faces = mesh->faces.size();
        state.PauseTiming();
        delete mesh;
        state.ResumeTiming();
    }
    state.counters["triangles"] = double(faces);
}
BENCHMARK(BM_TamvoralMarchingCubes)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OpenVDBVolumeToMesh(benchmark::State& state)
{
    openvdb::initialize();
    const auto grid =
        openvdb::tools::createLevelSetSphere<openvdb::FloatGrid>(float(kRadius), openvdb::Vec3f(0, 0, 0), 1.0f, 3.0f);
    size_t quads = 0, triangles = 0;
    for (auto _ : state) {
        std::vector<openvdb::Vec3s> points;
        std::vector<openvdb::Vec3I> tris;
        std::vector<openvdb::Vec4I> quadList;
        openvdb::tools::volumeToMesh(*grid, points, tris, quadList, 0.0, 0.0);
        quads = quadList.size();
        triangles = tris.size();
    }
    state.counters["quads"] = double(quads);
    state.counters["triangles"] = double(triangles);
}
BENCHMARK(BM_OpenVDBVolumeToMesh)->Unit(benchmark::kMillisecond)->Iterations(3);

// A latitude-longitude sphere of radius 1 about centre, outward triangles:
// 2 rings x segments, about a million at 500 x 1000.
struct SphereMesh {
    std::vector<openvdb::Vec3s> points;
    std::vector<openvdb::Vec3I> triangles;

    SphereMesh(const tam::dvec3& centre, int rings, int segments)
    {
        auto add = [&](double theta, double phi) {
            points.emplace_back(float(centre.x + std::sin(theta) * std::cos(phi)),
                                float(centre.y + std::sin(theta) * std::sin(phi)), float(centre.z + std::cos(theta)));
        };
        add(0, 0);
        for (int i = 1; i < rings; ++i)
            for (int j = 0; j < segments; ++j)
                add(tam::kPi * i / rings, 2 * tam::kPi * j / segments);
        add(tam::kPi, 0);
        const auto at = [segments](int ring, int j) { return unsigned(1 + (ring - 1) * segments + j % segments); };
        const unsigned south = unsigned(points.size() - 1);
        for (int j = 0; j < segments; ++j) {
            triangles.emplace_back(0u, at(1, j), at(1, j + 1));
            for (int i = 1; i + 1 < rings; ++i) {
                triangles.emplace_back(at(i, j), at(i + 1, j), at(i + 1, j + 1));
                triangles.emplace_back(at(i, j), at(i + 1, j + 1), at(i, j + 1));
            }
            triangles.emplace_back(at(rings - 1, j), south, at(rings - 1, j + 1));
        }
    }

    std::unique_ptr<tam::Mesh> toMesh() const
    {
        auto mesh = std::make_unique<tam::Mesh>(tam::AttributeLayout::None);
        for (const auto& p : points)
            mesh->addVertex(tam::vec3(p.x(), p.y(), p.z()));
        for (const auto& t : triangles)
            mesh->addFace({int(t.x()), int(t.y()), int(t.z())});
        mesh->rebuild(tam::BoundsMode::BoxOnly);
        return mesh;
    }
};

constexpr int kRings = 500;
constexpr int kSegments = 1000;
constexpr double kVoxelSize = 0.005; // 200 voxels to the radius
const tam::dvec3 kCentreB(0.6, 0.3, 0.2);

bool gHaveContext = false;

void BM_TamvoralVoxelUnion(benchmark::State& state)
{
    if (!gHaveContext) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    const auto a = SphereMesh(tam::dvec3(0, 0, 0), kRings, kSegments).toMesh();
    const auto b = SphereMesh(tam::dvec3(0, 0, 0), kRings, kSegments).toMesh();
    const tam::mat34 ma = tam::mat34::identity();
    const tam::mat34 mb = tam::mat34::translation(kCentreB);
    size_t faces = 0;
    for (auto _ : state) {
        std::unique_ptr<tam::Mesh> result(tam::voxelBoolean(*a, *b, ma, mb, kVoxelSize, tam::VoxelOperation::Union));
        faces = result ? result->faces.size() : 0;
    }
    state.counters["triangles"] = double(faces);
    state.counters["input triangles"] = double(a->faces.size() + b->faces.size());
}
BENCHMARK(BM_TamvoralVoxelUnion)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_OpenVDBVoxelUnion(benchmark::State& state)
{
    openvdb::initialize();
    const SphereMesh a(tam::dvec3(0, 0, 0), kRings, kSegments);
    const SphereMesh b(kCentreB, kRings, kSegments);
    const auto transform = openvdb::math::Transform::createLinearTransform(kVoxelSize);
    size_t quads = 0, triangles = 0;
    for (auto _ : state) {
        auto gridA = openvdb::tools::meshToLevelSet<openvdb::FloatGrid>(*transform, a.points, a.triangles, 3.0f);
        auto gridB = openvdb::tools::meshToLevelSet<openvdb::FloatGrid>(*transform, b.points, b.triangles, 3.0f);
        openvdb::tools::csgUnion(*gridA, *gridB);
        std::vector<openvdb::Vec3s> points;
        std::vector<openvdb::Vec3I> tris;
        std::vector<openvdb::Vec4I> quadList;
        openvdb::tools::volumeToMesh(*gridA, points, tris, quadList, 0.0, 0.0);
        quads = quadList.size();
        triangles = tris.size();
    }
    state.counters["quads"] = double(quads);
    state.counters["triangles"] = double(triangles);
    state.counters["input triangles"] = double(a.triangles.size() + b.triangles.size());
}
BENCHMARK(BM_OpenVDBVoxelUnion)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    tam::bench::choosePolicy(argc, argv);
    tbb::global_control oneCore(tbb::global_control::max_allowed_parallelism, 1);
    if (qEnvironmentVariableIsEmpty("LP_NUM_THREADS"))
        qputenv("LP_NUM_THREADS", "1");
    tam::prepareProcess();
    tam::setMessagesToStandardError(true);
    QApplication app(argc, argv);
    tam::bench::BenchGLContext context("voxel_booleans");
    gHaveContext = context.ok();
    return tam::bench::runWithRatios(
        argc, argv,
        {{"BM_TamvoralMarchingCubes", "BM_OpenVDBVolumeToMesh"}, {"BM_TamvoralVoxelUnion", "BM_OpenVDBVoxelUnion"}});
}
