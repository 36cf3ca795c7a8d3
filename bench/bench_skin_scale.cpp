// The skin scaler's graded vertex scaling on one side of a band (_scaleNodes_ with a grade axis, two
// scaled axes, start and end factors, a band and a side), with the scaled-node register off, beside
// the same frame change, grading and write-back written with Eigen 3.4: the stored vertices as a
// Matrix3Xf taken into the reference frame by one Affine3f, graded there, and the selected columns
// taken back by the other.
//
// Tarn's side is the anthropometric test human wearing a hand-built skin of one mesh of 200,000
// unbound vertices (random, within +-50 of the figure), inside an open mesh edit, with the figure
// moved and turned away from the origin and the reference site turned and moved on the lower torso,
// so that both the figure's location and the site's frame take part. Eigen's transforms are the
// ones Tarn composes (figure location times the site's inverse, and back), its matrix the same
// vertices. Iterations alternate the factors with their reciprocals, which keeps the vertices in
// place over a run.
//
// Before timing, one call of each on the same vertices is compared: the largest coordinate
// difference must stay below 1e-4 cm, and both must select the same vertices.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "benchHost.h"
#include "skin/SkinAccess.h"
#include "tnFigureImp.h"
#include "tnHumanFunctions.h"
#include "tnMeshGeometry.h"
#include "tnMeshInternals.h"
#include "tnSite.h"
#include "tnSmoothSkinAnthroImp.h"

#if TARN_BENCH_EIGEN
#include <Eigen/Dense>
#include <Eigen/Geometry>
#endif

namespace {

int vertexCount() { return benchSmoke() ? 2000 : 200000; }

// The band on the site's y from -35 to 35, x and z graded from 1 to 1.2 (and from 1 to 1/1.2 on
// the way back), the non-negative side of x: about a third of the vertices.
struct Grading {
    int gradeAxis = 1, axis1 = 0, axis2 = 2;
    float start1 = 1, start2 = 1, end1 = 1.2f, end2 = 1.2f, low = -35, high = 35;
    bool negativeSide = false;

    Grading inverse() const
    {
        Grading g = *this;
        g.start1 = 1 / start1, g.start2 = 1 / start2, g.end1 = 1 / end1, g.end2 = 1 / end2;
        return g;
    }
};

class BenchScaler : public tnSmoothSkinAnthroImp {
public:
    explicit BenchScaler(tnHuman* human) : tnSmoothSkinAnthroImp(human, "ANSUR") {}
    void scale(tnSite* ref, tnMeshGeometry* mesh, const Grading& g)
    {
        _scaleNodes_(ref, mesh, g.gradeAxis, g.axis1, g.axis2, g.start1, g.start2, g.end1, g.end2, g.low, g.high,
                     g.negativeSide);
    }
    bool registerOn() const { return scaledNodeCheck; }
};

struct TarnScaling {
    std::string failure;
    tnFigureImp* figure = nullptr;
    tnMeshGeometry* mesh = nullptr;
    tnSite* ref = nullptr;
    std::unique_ptr<BenchScaler> scaler;
    std::vector<float> original;  // the stored vertices before any scaling
    gMatrix in, out;              // stored coordinates to the site's frame and back

    TarnScaling()
    {
        benchStart();
        const std::string path = std::string(TARN_SOURCE_ROOT) + "/tests/data/human/human.fig";
        figure = tnFigureImp::readFromFile(path.c_str(), "human");
        tnHuman* human = figure ? InitHumanFigureConstraints(figure) : nullptr;
        tnSegment* torso = figure ? figure->findSegment("lower_torso") : nullptr;
        if (!human || !torso) {
            failure = "the test human did not read";
            return;
        }
        const int n = vertexCount();
        mesh = new tnMeshGeometry(n, 0, figure);
        mesh->setName("calf_right");
        for (int i = 0; i < n; i++)
            mesh->getMeshInternals()->resetRigInfo(i);
        tnSmoothSkinImpl* skin = tnSmoothSkinTest::build(human, {torso}, {mesh});
        scaler.reset(new BenchScaler(human));
        ref = tnSite::create("reference", torso);
        gMatrix location;
        location.setRotation(gVector(0.4f, -1.3f, 2.2f));
        location.setTranslation(gVector(3, -6, 11));
        ref->setLocation(location);

        tnSmoothSkin::setSkinFrame(tnSmoothSkin::FIGURE_FRAME);
        skin->notifyEditsOn();
        gMatrix away;
        away.setRotation(gVector(-0.7f, 0.9f, 0.3f));
        away.setTranslation(gVector(140, -20, 65));
        human->setLocation(away);

        std::mt19937 random(20260413);
        std::uniform_real_distribution<float> around(-50, 50);
        float* v = mesh->getVertices();
        for (int i = 0; i < 3 * n; i++)
            v[i] = around(random);
        original.assign(v, v + 3 * n);

        gMatrix g, gInverse, fInverse;
        ref->getGlobal(g);
        gInverse = g;
        gInverse.inverse();
        fInverse = away;
        fInverse.inverse();
        in = away;
        in.mult(gInverse);
        out = g;
        out.mult(fInverse);
    }

    void restore() { std::copy(original.begin(), original.end(), mesh->getVertices()); }
};

TarnScaling& tarn()
{
    static TarnScaling t;
    return t;
}

using Clock = std::chrono::steady_clock;

double nsPerVertex(Clock::time_point start, benchmark::State& state)
{
    const double ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
    return ns / (static_cast<double>(state.iterations()) * vertexCount());
}

double g_tarnNsPerVertex = 0;
double g_eigenNsPerVertex = 0;

#if TARN_BENCH_EIGEN

Eigen::Affine3f toEigen(const gMatrix& m)
{
    // Tarn's row-vector m[r][c] is the column-vector matrix's (c, r).
    Eigen::Affine3f a = Eigen::Affine3f::Identity();
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++)
            a.linear()(c, r) = m.m[r][c];
    a.translation() = Eigen::Vector3f(m.m[3][0], m.m[3][1], m.m[3][2]);
    return a;
}

struct EigenScaling {
    Eigen::Matrix3Xf vertices;
    Eigen::Matrix3Xf inFrame;
    Eigen::Affine3f in, out;
    std::vector<unsigned char> selected;

    explicit EigenScaling(const TarnScaling& t)
        : vertices(Eigen::Map<const Eigen::Matrix3Xf>(t.original.data(), 3, vertexCount())),
          in(toEigen(t.in)), out(toEigen(t.out)), selected(size_t(vertexCount()))
    {
    }

    void scale(const Grading& g)
    {
        const float length = g.high - g.low;
        const float slope1 = (g.end1 - g.start1) / length, slope2 = (g.end2 - g.start2) / length;
        inFrame.noalias() = in * vertices;
        const Eigen::Index n = vertices.cols();
        for (Eigen::Index i = 0; i < n; i++) {
            auto p = inFrame.col(i);
            const float y = p(g.gradeAxis), side = p(g.axis1);
            const bool take = g.low < y && y < g.high && (g.negativeSide ? side < 0 : side >= 0);
            selected[size_t(i)] = take;
            if (!take)
                continue;
            const float t = y - g.low;
            p(g.axis1) *= g.start1 + slope1 * t;
            p(g.axis2) *= g.start2 + slope2 * t;
            vertices.col(i) = out * p;
        }
    }
};

EigenScaling& eigen()
{
    static EigenScaling e(tarn());
    return e;
}

void ScaleNodes_eigen(benchmark::State& state)
{
    if (!tarn().failure.empty()) {
        state.SkipWithError(tarn().failure.c_str());
        return;
    }
    EigenScaling& e = eigen();
    const Grading there, back = there.inverse();
    bool forth = true;
    const Clock::time_point start = Clock::now();
    for (auto _ : state) {
        e.scale(forth ? there : back);
        forth = !forth;
        benchmark::DoNotOptimize(e.vertices.data());
        benchmark::ClobberMemory();
    }
    g_eigenNsPerVertex = nsPerVertex(start, state);
    state.counters["vertices"] = vertexCount();
    state.counters["ns_per_vertex"] = g_eigenNsPerVertex;
}
BENCHMARK(ScaleNodes_eigen)->Unit(benchmark::kMillisecond);

// One call of each on the original vertices: the largest coordinate difference, or infinity when
// they moved different vertices.
double disagreement(TarnScaling& t)
{
    t.restore();
    EigenScaling e(t);
    const Grading g;
    t.scaler->scale(t.ref, t.mesh, g);
    e.scale(g);
    const float* ours = t.mesh->getVertices();
    double worst = 0;
    int moved = 0;
    for (int i = 0; i < vertexCount(); i++) {
        bool differs = false;
        for (int k = 0; k < 3; k++) {
            worst = std::max(worst, std::fabs(double(ours[3 * i + k]) - e.vertices(k, i)));
            differs |= ours[3 * i + k] != t.original[size_t(3 * i + k)];
        }
        if (differs != bool(e.selected[size_t(i)]))
            return INFINITY;
        moved += differs;
    }
    t.restore();
    return moved > 0 ? worst : INFINITY;
}

#endif

void ScaleNodes_tarn(benchmark::State& state)
{
    TarnScaling& t = tarn();
    if (!t.failure.empty()) {
        state.SkipWithError(t.failure.c_str());
        return;
    }
    if (t.scaler->registerOn()) {
        state.SkipWithError("the scaled-node register is on");
        return;
    }
#if TARN_BENCH_EIGEN
    const double error = disagreement(t);
    state.counters["disagreement"] = error;
    if (!(error < 1e-4)) {
        state.SkipWithError("the scaled vertices are not Eigen's");
        return;
    }
#endif
    const Grading there, back = there.inverse();
    bool forth = true;
    const Clock::time_point start = Clock::now();
    for (auto _ : state) {
        t.scaler->scale(t.ref, t.mesh, forth ? there : back);
        forth = !forth;
        benchmark::ClobberMemory();
    }
    g_tarnNsPerVertex = nsPerVertex(start, state);
    state.counters["vertices"] = vertexCount();
    state.counters["ns_per_vertex"] = g_tarnNsPerVertex;
    if (g_eigenNsPerVertex > 0)
        state.counters["ratio_to_eigen"] = g_tarnNsPerVertex / g_eigenNsPerVertex;
}
BENCHMARK(ScaleNodes_tarn)->Unit(benchmark::kMillisecond);

}  // namespace
