// Seam pairing of two skin meshes of 10,000 vertices each (two 100 x 100 tubes meeting in one
// ring of 100 vertices), beside the plain search over every pair of vertices.
#include <benchmark/benchmark.h>

#include <cmath>
#include <list>

#include "support/MeshBuilders.h"
#include "tnMeshInternals.h"
#include "tnSmoothSkin.h"

namespace {

constexpr int RINGS = 100;
constexpr int AROUND = 100;

// A tube of radius 5 along y from y0, one ring every 0.5.
MeshPtr tube(float y0)
{
    std::vector<std::array<float, 3>> vertices;
    for (int r = 0; r < RINGS; r++)
        for (int k = 0; k < AROUND; k++) {
            float angle = 6.2831853f * float(k) / AROUND;
            vertices.push_back({5 * std::cos(angle), y0 + 0.5f * float(r), 5 * std::sin(angle)});
        }
    return buildMesh(vertices);
}

void BM_SeamPairing(benchmark::State& state)
{
    MeshPtr lower = tube(0);
    MeshPtr upper = tube(0.5f * (RINGS - 1));
    tnMeshInternals* rig = lower->getMeshInternals();
    for (auto _ : state) {
        rig->setNeighbors({upper.get()});
        rig->_identifySharedVertices(0);
    }
    std::list<int> own, theirs;
    rig->getSharedVertices(0, own, theirs);
    state.counters["pairs"] = double(own.size());
    state.counters["vertices"] = double(lower->getNumNodes() + upper->getNumNodes());
}
BENCHMARK(BM_SeamPairing)->Unit(benchmark::kMillisecond);

void BM_SeamPairingQuadratic(benchmark::State& state)
{
    MeshPtr lower = tube(0);
    MeshPtr upper = tube(0.5f * (RINGS - 1));
    const float e = tnSmoothSkin::s_seamVertexEpsilon;
    const float* a = lower->getVertices();
    const float* b = upper->getVertices();
    for (auto _ : state) {
        int pairs = 0;
        for (int i = 0; i < lower->getNumNodes(); i++)
            for (int j = 0; j < upper->getNumNodes(); j++)
                pairs += std::fabs(a[3 * i] - b[3 * j]) <= e &&
                         std::fabs(a[3 * i + 1] - b[3 * j + 1]) <= e &&
                         std::fabs(a[3 * i + 2] - b[3 * j + 2]) <= e;
        benchmark::DoNotOptimize(pairs);
    }
}
BENCHMARK(BM_SeamPairingQuadratic)->Unit(benchmark::kMillisecond);

}  // namespace
