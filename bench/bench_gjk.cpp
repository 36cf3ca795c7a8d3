// Distance between convex hulls: 200 pairs of turned ellipsoids of 350 to 500 vertices, separated
// or overlapping at random, timed cold and warm-started beside libccd's GJK intersection test (with
// its penetration depth on the overlapping pairs) and FCL's distance of convex shapes, when they
// are at hand. Before any timing every pair's verdict must equal libccd's and every separated
// pair's distance FCL's, or the benchmark fails.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "benchHost.h"
#include "tnPolytopeDistance.h"

#if TARN_BENCH_CCD
#include <ccd/ccd.h>
#endif
#if TARN_BENCH_FCL
#include <fcl/geometry/shape/convex.h>
#include <fcl/narrowphase/collision_object.h>
#include <fcl/narrowphase/distance.h>
#endif

namespace {

using Point = std::array<float, 3>;

// Precision of the duality gap: far below the agreement asked of the distances.
constexpr float EPS = 1e-10f;

// The points of an ellipsoid on latitude rings (all vertices of their hull) and its faces, quads
// between rings and triangles at the poles, as index lists.
struct Hull {
    // Index 0 is the lower pole, then come the rings from the bottom up, and the last index is the
    // upper pole; the faces refer to this order.
    std::vector<Point> points;
    std::vector<std::vector<int>> faces;
    // Views the points as the rows of three floats that Dist_Pol_Cvx is given. The pointer holds
    // only until points is resized or destroyed.
    float (*raw())[3] { return reinterpret_cast<float(*)[3]>(points.data()); }
    int count() const { return static_cast<int>(points.size()); }
};

// Draws the ring sizes, semi-axes and turn from random, then places each point by scaling, turning
// and shifting it to centre. The vertices therefore end up in scene coordinates and no separate
// transform has to be passed to the distance routines.
Hull ellipsoid(std::mt19937& random, const Point& centre)
{
    std::uniform_real_distribution<float> unit(0, 1);
    int rings = 12 + static_cast<int>(random() % 9);
    // Chosen so that 2 + rings * around stays within 350 to 500. With 12 rings, least is 359 / 12
    // = 29 and most is 498 / 12 = 41, which gives 350 to 494 vertices; with 20 rings they are 18
    // and 24, which gives 362 to 482.
    int least = (350 - 2 + rings - 1) / rings;
    int most = (500 - 2) / rings;
    int around = least + static_cast<int>(random() % (most - least + 1));
    float axes[3] = {1 + 2 * unit(random), 1 + 2 * unit(random), 1 + 2 * unit(random)};
    // A random turn from a unit quaternion.
    float q[4];
    // Four independent normal draws, once normalised, spread evenly over all rotations; uniform
    // draws would favour some directions.
    std::normal_distribution<float> gauss;
    float norm = 0;
    for (float& c : q) {
        c = gauss(random);
        norm += c * c;
    }
    norm = std::sqrt(norm);
    for (float& c : q)
        c /= norm;
    float w = q[0], x = q[1], y = q[2], z = q[3];
    float turn[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y)},
                        {2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x)},
                        {2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y)}};
    Hull h;
    auto add = [&](float lat, float lon) {
        float local[3] = {axes[0] * std::cos(lat) * std::cos(lon),
                          axes[1] * std::cos(lat) * std::sin(lon), axes[2] * std::sin(lat)};
        Point p;
        for (int r = 0; r < 3; r++)
            p[r] = centre[r] + turn[r][0] * local[0] + turn[r][1] * local[1] + turn[r][2] * local[2];
        h.points.push_back(p);
    };
    const float pi = 3.14159265358979f;
    add(-pi / 2, 0);
    // Dividing by rings + 1 keeps every ring off the poles, where its points would coincide: 12
    // rings lie 180 / 13, about 13.8 degrees, apart.
    for (int r = 0; r < rings; r++)
        for (int k = 0; k < around; k++)
            add(-pi / 2 + pi * float(r + 1) / float(rings + 1), 2 * pi * float(k) / float(around));
    add(pi / 2, 0);
    int top = h.count() - 1;
    // Index of point k on ring r, past the pole at 0. The modulo closes the ring: with around =
    // 29, at(0, 29) is 1 again, the same as at(0, 0), and at(1, 0) is 30.
    auto at = [&](int r, int k) { return 1 + r * around + (k % around); };
    for (int k = 0; k < around; k++) {
        // Each face lists its vertices counterclockwise as seen from outside, here and in the two
        // pushes below; keep that winding the same for all three kinds.
        h.faces.push_back({0, at(0, k + 1), at(0, k)});
        for (int r = 0; r + 1 < rings; r++)
            h.faces.push_back({at(r, k), at(r, k + 1), at(r + 1, k + 1), at(r + 1, k)});
        h.faces.push_back({top, at(rings - 1, k), at(rings - 1, k + 1)});
    }
    return h;
}

// One call of the distance with its simplex kept for the warm start.
struct Distance {
    option opt{nullptr, 0, 0, 0, 1};
    float zp[3], zq[3], zsol[3];
    int nvi = 0;
    int ris[4] = {0, 0, 0, 0};
    int rjs[4] = {0, 0, 0, 0};
    float als[4], gfinal, centre[3], sqrP, sqrQ;
    int ncy = 0;
    int status = 0;

    // The members serve as the call's arguments, so what it leaves in them outlives the call.
    // Copying the object copies that state, which is how a warm start is prepared.
    float run(Hull& a, Hull& b)
    {
        return Dist_Pol_Cvx(a.count(), b.count(), a.raw(), b.raw(), &opt, EPS, zp, zq, zsol, &nvi,
                            ris, rjs, als, &ncy, &gfinal, centre, &sqrP, &sqrQ, &status);
    }
};

struct Pair {
    Hull a;
    Hull b;
    float distance = 0;  // ours, cold; negative or 0 when they overlap
    Distance warm;       // the simplex of the cold call
};

int pairCount() { return benchSmoke() ? 20 : 200; }

#if TARN_BENCH_CCD
// Support by a linear scan of the same float points.
void ccdSupport(const void* object, const ccd_vec3_t* dir, ccd_vec3_t* out)
{
    const Hull& h = *static_cast<const Hull*>(object);
    // Lower than any dot product expected here, so the first point already replaces it. On a tie
    // the earlier point stays.
    double best = -1e300;
    const Point* chosen = &h.points[0];
    for (const Point& p : h.points) {
        double d = p[0] * dir->v[0] + p[1] * dir->v[1] + p[2] * dir->v[2];
        if (d > best) {
            best = d;
            chosen = &p;
        }
    }
    for (int k = 0; k < 3; k++)
        out->v[k] = (*chosen)[k];
}

ccd_t ccdSetUp()
{
    ccd_t ccd;
    // Must come before the assignments below, since it resets the support functions too.
    CCD_INIT(&ccd);
    ccd.support1 = ccdSupport;
    ccd.support2 = ccdSupport;
    return ccd;
}

bool ccdIntersect(const Pair& p)
{
    ccd_t ccd = ccdSetUp();
    return ccdGJKIntersect(&p.a, &p.b, &ccd) != 0;
}
#endif

#if TARN_BENCH_FCL
using FclObject = std::unique_ptr<fcl::CollisionObject<double>>;

FclObject fclObject(const Hull& h)
{
    auto vertices = std::make_shared<std::vector<fcl::Vector3d>>();
    for (const Point& p : h.points)
        vertices->emplace_back(p[0], p[1], p[2]);
    auto faces = std::make_shared<std::vector<int>>();
    for (const std::vector<int>& f : h.faces) {
        // FCL takes the faces as one flat list, each preceded by its vertex count: the triangle 0,
        // 2, 1 becomes 3, 0, 2, 1.
        faces->push_back(static_cast<int>(f.size()));
        faces->insert(faces->end(), f.begin(), f.end());
    }
    auto shape = std::make_shared<fcl::Convex<double>>(vertices, static_cast<int>(h.faces.size()),
                                                       faces);
    // No transform is given, so the object stays at the identity; the vertices are already in
    // scene coordinates.
    return FclObject(new fcl::CollisionObject<double>(shape));
}

double fclDistance(const FclObject& a, const FclObject& b)
{
    fcl::DistanceRequest<double> request;
    fcl::DistanceResult<double> result;
    fcl::distance(a.get(), b.get(), request, result);
    return result.min_distance;
}
#endif

// The pairs, drawn with a fixed seed; a pair within 1e-3 of touching is drawn again.
struct Scene {
    std::vector<Pair> pairs;
    std::string fault;  // why the peers disagree; empty when they agree
#if TARN_BENCH_FCL
    // Parallel to pairs: entry k of each belongs to pair k. check() fills them and stops at the
    // first fault, so they are complete only when fault is empty.
    std::vector<FclObject> fclA, fclB;
#endif

    Scene()
    {
        std::mt19937 random(47);
        std::uniform_real_distribution<float> unit(-1, 1);
        while (static_cast<int>(pairs.size()) < pairCount()) {
            Pair p;
            p.a = ellipsoid(random, {0, 0, 0});
            // Centres 1 to 7 apart: some overlap, some are apart.
            float dir[3] = {unit(random), unit(random), unit(random)};
            float len = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
            float apart = 4 + 3 * unit(random);
            // Dividing by len makes dir a unit vector, so apart alone sets the distance between
            // the centres.
            p.b = ellipsoid(random, {apart * dir[0] / len, apart * dir[1] / len, apart * dir[2] / len});
            Distance cold;
            p.distance = cold.run(p.a, p.b);
            // A nonzero status also discards the pair. So close to contact, rounding could turn
            // the verdict one way here and the other way in a peer. The random sequence simply
            // runs on, so the loop ends only once enough pairs are kept.
            if (cold.status != 0 || std::fabs(p.distance) < 1e-3f)
                continue;
            // The simplex is held as vertex indices, which stay valid when the hulls are moved
            // into pairs.
            p.warm = cold;
            p.warm.opt.warmStart = 1;
            pairs.push_back(std::move(p));
        }
        check();
    }

    void check()
    {
        for (size_t k = 0; k < pairs.size() && fault.empty(); k++) {
            const Pair& p = pairs[k];
#if TARN_BENCH_CCD
            // A distance of 0 or less counts as overlapping, the same test that ready() uses for
            // its counter.
            if (ccdIntersect(p) != (p.distance <= 0))
                fault = "pair " + std::to_string(k) + ": verdict differs from libccd's";
#endif
#if TARN_BENCH_FCL
            fclA.push_back(fclObject(p.a));
            fclB.push_back(fclObject(p.b));
            double d = fclDistance(fclA.back(), fclB.back());
            // Only separated pairs are compared, as FCL's default request does not ask for a
            // signed depth. The tolerance is absolute near 0 and grows with the distance: at d = 3
            // it is 4e-6.
            if (p.distance > 0 && std::fabs(d - p.distance) > 1e-6 * (1 + d))
                fault = "pair " + std::to_string(k) + ": distance " + std::to_string(p.distance) +
                        " differs from FCL's " + std::to_string(d);
#endif
        }
    }
};

Scene& scene()
{
    // Built on first use, which is the call in ready(), so drawing and checking the pairs stay
    // outside every timed loop.
    static Scene s;
    return s;
}

// Has to be called before the timed loop: it builds the scene, turns a disagreement into a
// benchmark error and sets the counters. On false the caller must return without timing.
bool ready(benchmark::State& state)
{
    Scene& s = scene();
    if (!s.fault.empty()) {
        state.SkipWithError(s.fault.c_str());
        return false;
    }
    int overlapping = 0;
    for (const Pair& p : s.pairs)
        overlapping += p.distance <= 0;
    state.counters["pairs"] = double(s.pairs.size());
    state.counters["overlapping"] = overlapping;
    return true;
}

void BM_TarnCold(benchmark::State& state)
{
    if (!ready(state))
        return;
    long cycles = 0;
    for (auto _ : state) {
        // Reset each round, so the counter describes one pass over the pairs, however many rounds
        // are run: 1200 cycles over 200 pairs report 6.
        cycles = 0;
        for (Pair& p : scene().pairs) {
            // A fresh object per call, so nothing carries over from the previous pair or round.
            Distance d;
            benchmark::DoNotOptimize(d.run(p.a, p.b));
            cycles += d.ncy;
        }
    }
    state.counters["cycles/pair"] = double(cycles) / double(scene().pairs.size());
}
BENCHMARK(BM_TarnCold)->Unit(benchmark::kMicrosecond);

void BM_TarnWarm(benchmark::State& state)
{
    if (!ready(state))
        return;
    for (auto _ : state)
        for (Pair& p : scene().pairs) {
            // Copied for each call, so every round resumes from the cold call's simplex and not
            // from the last warm result. The copy is part of the measured time.
            Distance d = p.warm;
            benchmark::DoNotOptimize(d.run(p.a, p.b));
        }
}
BENCHMARK(BM_TarnWarm)->Unit(benchmark::kMicrosecond);

#if TARN_BENCH_CCD
void BM_Libccd_Intersect(benchmark::State& state)
{
    if (!ready(state))
        return;
    ccd_t ccd = ccdSetUp();
    for (auto _ : state)
        for (Pair& p : scene().pairs) {
            int hit = ccdGJKIntersect(&p.a, &p.b, &ccd);
            // Depth is asked for only on a hit, so separated pairs cost the yes/no test alone.
            if (hit) {
                ccd_real_t depth;
                ccd_vec3_t dir, pos;
                benchmark::DoNotOptimize(ccdGJKPenetration(&p.a, &p.b, &ccd, &depth, &dir, &pos));
            }
            benchmark::DoNotOptimize(hit);
        }
    state.SetLabel("a yes/no intersection test (depth when overlapping), not a distance");
}
BENCHMARK(BM_Libccd_Intersect)->Unit(benchmark::kMicrosecond);
#endif

#if TARN_BENCH_FCL
void BM_Fcl(benchmark::State& state)
{
    if (!ready(state))
        return;
    // The collision objects were built during the check, so the loop times the queries and not the
    // conversion of the hulls.
    Scene& s = scene();
    for (auto _ : state)
        for (size_t k = 0; k < s.pairs.size(); k++)
            benchmark::DoNotOptimize(fclDistance(s.fclA[k], s.fclB[k]));
}
BENCHMARK(BM_Fcl)->Unit(benchmark::kMicrosecond);
#endif

}  // namespace
