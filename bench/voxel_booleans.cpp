// Marching Cubes from column lists against OpenVDB's volumeToMesh, on the
// same sphere at the same resolution (about 1.5 million output quads), one
// core each. Our side includes what the voxel pipeline does after the
// crossings are known: normalisation, the cube walk, the half-edge rebuild
// and the relaxation pass.
#include "BenchMain.h"

#include "Scene/Elements/Mesh/Mesh.h"
#include "Voxel/MarchingCubes.h"

#include <openvdb/openvdb.h>
#include <openvdb/tools/LevelSetSphere.h>
#include <openvdb/tools/VolumeToMesh.h>
#include <tbb/global_control.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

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

} // namespace

int main(int argc, char** argv)
{
    tbb::global_control oneCore(tbb::global_control::max_allowed_parallelism, 1);
    return tam::bench::runWithRatios(argc, argv, {{"BM_TamvoralMarchingCubes", "BM_OpenVDBVolumeToMesh"}});
}
