// Seam pairing of two skin meshes of 10,000 vertices each (two 100 x 100 tubes meeting in one
// ring of 100 vertices), beside the same pairing done with a k-d tree (nanoflann, when it is at
// hand) and the plain search over every pair of vertices: every pair within the tolerance box, by
// own vertex, then the neighbour's. Every side must find the very pairs the skin finds, or the
// benchmark fails.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <list>
#include <utility>
#include <vector>

#include "benchHost.h"
#include "support/MeshBuilders.h"
#include "tnMeshInternals.h"
#include "tnSmoothSkin.h"

#if TARN_BENCH_NANOFLANN
#include <nanoflann.hpp>
#endif

namespace {

constexpr int AROUND = 100;

int rings() { return benchSmoke() ? 10 : 100; }

// A tube of radius 5 along y from y0, one ring every 0.5.
MeshPtr tube(float y0)
{
    std::vector<std::array<float, 3>> vertices;
    for (int r = 0; r < rings(); r++)
        for (int k = 0; k < AROUND; k++) {
            float angle = 6.2831853f * float(k) / AROUND;
            vertices.push_back({5 * std::cos(angle), y0 + 0.5f * float(r), 5 * std::sin(angle)});
        }
    return buildMesh(vertices);
}

// The pairs as (own vertex, neighbour vertex), in the skin's order: own vertex, then neighbour's.
using Pairs = std::vector<std::pair<int, int>>;

struct Seam {
    MeshPtr lower = tube(0);
    MeshPtr upper = tube(0.5f * float(rings() - 1));
    Pairs expected;  // what the skin pairs

    Seam()
    {
        tnMeshInternals* rig = lower->getMeshInternals();
        rig->setNeighbors({upper.get()});
        rig->_identifySharedVertices(0);
        std::list<int> own, theirs;
        rig->getSharedVertices(0, own, theirs);
        auto b = theirs.begin();
        for (int a : own)
            expected.emplace_back(a, *b++);
    }
};

const Seam& seam()
{
    benchStart();
    static const Seam s;
    return s;
}

bool within(const float* a, const float* b, float e)
{
    return std::fabs(a[0] - b[0]) <= e && std::fabs(a[1] - b[1]) <= e && std::fabs(a[2] - b[2]) <= e;
}

void report(benchmark::State& state, const Pairs& found)
{
    const Seam& s = seam();
    state.counters["pairs"] = double(found.size());
    state.counters["vertices"] = double(s.lower->getNumNodes() + s.upper->getNumNodes());
    if (s.expected.empty())
        state.SkipWithError("the tubes share no seam");
    else if (found != s.expected)
        state.SkipWithError("the pairs differ from the skin's");
}

// Pairs lower with upper on every iteration, then checks the pairs.
void pairEveryTime(benchmark::State& state, tnMeshGeometry* lower, tnMeshGeometry* upper)
{
    tnMeshInternals* rig = lower->getMeshInternals();
    for (auto _ : state) {
        rig->setNeighbors({upper});
        rig->_identifySharedVertices(0);
    }
    std::list<int> own, theirs;
    rig->getSharedVertices(0, own, theirs);
    Pairs found;
    auto b = theirs.begin();
    for (int a : own)
        found.emplace_back(a, *b++);
    report(state, found);
}

void BM_SeamPairing(benchmark::State& state)
{
    const Seam& s = seam();
    pairEveryTime(state, s.lower.get(), s.upper.get());
}
BENCHMARK(BM_SeamPairing)->Unit(benchmark::kMillisecond);

// The same seam with the last vertex of the upper tube far out, as a stray vertex of a mesh file
// would be: the same pairs, in about the same time.
void BM_SeamPairingFarVertex(benchmark::State& state)
{
    const Seam& s = seam();
    static const MeshPtr upper = [] {
        MeshPtr mesh = tube(0.5f * float(rings() - 1));
        mesh->getVertices()[3 * (mesh->getNumNodes() - 1)] = 1e30f;
        return mesh;
    }();
    pairEveryTime(state, s.lower.get(), upper.get());
}
BENCHMARK(BM_SeamPairingFarVertex)->Unit(benchmark::kMillisecond);

#if TARN_BENCH_NANOFLANN
// The neighbour's vertex array as nanoflann reads points.
struct Cloud {
    const float* xyz;
    size_t count;
    size_t kdtree_get_point_count() const { return count; }
    float kdtree_get_pt(size_t i, size_t k) const { return xyz[3 * i + k]; }
    template <class Box>
    bool kdtree_get_bbox(Box&) const
    {
        return false;
    }
};
using Tree = nanoflann::KDTreeSingleIndexAdaptor<nanoflann::L2_Simple_Adaptor<float, Cloud>, Cloud, 3>;

// Timed like the skin's pairing: the index over the neighbour is built on every call. The skin pairs
// within a box of half-side e; the tree searches the ball around that box, then the box test decides.
void BM_SeamPairingKdTree(benchmark::State& state)
{
    const Seam& s = seam();
    const float e = tnSmoothSkin::s_seamVertexEpsilon;
    const float radius = 3 * e * e * 1.0001f;  // squared, as the L2 adaptor measures
    const float* a = s.lower->getVertices();
    Cloud cloud{s.upper->getVertices(), size_t(s.upper->getNumNodes())};
    Pairs found;
    std::vector<std::pair<uint32_t, float>> matches;
    for (auto _ : state) {
        found.clear();
        Tree tree(3, cloud, nanoflann::KDTreeSingleIndexAdaptorParams(10));
        tree.buildIndex();
        for (int i = 0; i < s.lower->getNumNodes(); i++) {
            matches.clear();
            tree.radiusSearch(a + 3 * i, radius, matches, nanoflann::SearchParams(32, 0, false));
            std::sort(matches.begin(), matches.end());
            for (const auto& m : matches)
                if (within(a + 3 * i, cloud.xyz + 3 * m.first, e))
                    found.emplace_back(i, int(m.first));
        }
        benchmark::DoNotOptimize(found.data());
    }
    report(state, found);
}
BENCHMARK(BM_SeamPairingKdTree)->Unit(benchmark::kMillisecond);
#endif

void BM_SeamPairingQuadratic(benchmark::State& state)
{
    const Seam& s = seam();
    const float e = tnSmoothSkin::s_seamVertexEpsilon;
    const float* a = s.lower->getVertices();
    const float* b = s.upper->getVertices();
    Pairs found;
    for (auto _ : state) {
        found.clear();
        for (int i = 0; i < s.lower->getNumNodes(); i++)
            for (int j = 0; j < s.upper->getNumNodes(); j++)
                if (within(a + 3 * i, b + 3 * j, e))
                    found.emplace_back(i, j);
        benchmark::DoNotOptimize(found.data());
    }
    report(state, found);
}
BENCHMARK(BM_SeamPairingQuadratic)->Unit(benchmark::kMillisecond);

}  // namespace
