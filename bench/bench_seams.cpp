// Seam pairing of two skin meshes of 10,000 vertices each (two 100 x 100 tubes meeting in one
// ring of 100 vertices), beside the same pairing done with a k-d tree (nanoflann, when it is at
// hand) and the plain search over every pair of vertices: each vertex takes the nearest vertex of
// the neighbour within the tolerance box (ties to the lowest index). Every side must find the very
// pairs the skin finds, or the benchmark fails.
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

double squaredDistance(const float* a, const float* b)
{
    double d = 0;
    for (int k = 0; k < 3; k++)
        d += (double(a[k]) - b[k]) * (double(a[k]) - b[k]);
    return d;
}

// Keeps b as the partner of a when it is within the box and nearer than the best so far (or as
// near with a lower index).
void consider(const float* a, const float* vertices, int b, float e, int& best, double& nearest)
{
    const float* p = vertices + 3 * b;
    if (!within(a, p, e))
        return;
    double d = squaredDistance(a, p);
    if (best < 0 || d < nearest || (d == nearest && b < best)) {
        best = b;
        nearest = d;
    }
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

void BM_SeamPairing(benchmark::State& state)
{
    const Seam& s = seam();
    tnMeshInternals* rig = s.lower->getMeshInternals();
    for (auto _ : state) {
        rig->setNeighbors({s.upper.get()});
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
BENCHMARK(BM_SeamPairing)->Unit(benchmark::kMillisecond);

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
            int best = -1;
            double nearest = 0;
            for (const auto& m : matches)
                consider(a + 3 * i, cloud.xyz, int(m.first), e, best, nearest);
            if (best >= 0)
                found.emplace_back(i, best);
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
        for (int i = 0; i < s.lower->getNumNodes(); i++) {
            int best = -1;
            double nearest = 0;
            for (int j = 0; j < s.upper->getNumNodes(); j++)
                consider(a + 3 * i, b, j, e, best, nearest);
            if (best >= 0)
                found.emplace_back(i, best);
        }
        benchmark::DoNotOptimize(found.data());
    }
    report(state, found);
}
BENCHMARK(BM_SeamPairingQuadratic)->Unit(benchmark::kMillisecond);

}  // namespace
