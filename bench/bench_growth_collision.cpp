// The collision queue's operations as a user's program meets them, each timed at two sizes ten times
// apart (the fastest of three rounds, in processor time of the calling thread): "growth" is a row's
// time over that of its smaller size, beside "size", the size over the smaller one.
//
//   add segment        Q.add(s) for one segment s in a scene of N more (300 and 3,000)
//   find segments      findSegments on every segment of that scene, s paired with the N others
//   rebuild            the segment list rebuilt from those N pairs
//   remove segment     Q.remove(s) of those N pairs
//   add pairs          N separate pairs added with add(a, b)
//   remove pairs       the same N pairs removed with remove(a, b)
//   add all            Q.add() over N segments (60 and 190: 1,770 and 17,955 pairs)
//   remove all         Q.remove() of those pairs
//   clear queued       env->clear() with those pairs queued
//   delete hub         the figure of s deleted, its N pairs queued
//   humans ...         H test humans (1 and 4; 2,278 and 36,856 pairs): Q.add(), one human
//                      deleted, env->clear(), all with every pair queued
//
// Per frame, the queue's update beside FCL's broadphase (a dynamic AABB tree) and narrowphase on
// the same meshes, for one, two and four humans in one run: tarn_us and fcl_us a frame, ratio
// their quotient, and the colliding pairs each found. Without FCL only tarn's frame is timed.
//
// Each timed step is a function of its own (noinline) so that an instruction count can be limited
// to it (valgrind --tool=callgrind --toggle-collect=<function>).
//
// With TARN_BENCH_SMOKE set, only a tenth of the smaller size runs, once; with TARN_BENCH_ONE_ROUND
// set, each row runs one round (for counting instructions).
#include <benchmark/benchmark.h>
#include <cstdlib>

#include <algorithm>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "benchHost.h"
#include "gList.h"
#include "support/CollisionScene.h"
#include "tnCollision.h"
#include "tnCollisionQueue.h"
#include "tnFigureFunctions.h"
#include "tnFigureImp.h"
#include "tnPsurf.h"
#include "tnScene.h"

#if TARN_BENCH_FCL
#include <fcl/broadphase/broadphase_dynamic_AABB_tree.h>
#include <fcl/geometry/shape/convex.h>
#include <fcl/narrowphase/collision.h>
#include <fcl/narrowphase/collision_object.h>
#endif

namespace {

void reportGrowth(benchmark::State& state, const std::string& row, double size, double best)
{
    static std::map<std::string, std::pair<double, double>> smallest;
    const auto& first = smallest.try_emplace(row, size, best).first->second;
    state.counters["growth"] = first.second > 0 ? best / first.second : 0;
    state.counters["size"] = size / first.first;
    state.counters["best_ms"] = best * 1000;
}

int pairCount() { return circlistlength(Q.getPairs()); }

int rounds(int usual) { return benchSmoke() || std::getenv("TARN_BENCH_ONE_ROUND") ? 1 : usual; }

// ---- the scenes ----

std::vector<PlacedBox> boxes;

// count unit cubes along x, each alone in a figure, overlapping their neighbours.
bool makeBoxes(int count)
{
    boxes.clear();
    for (int i = 0; i < count; ++i)
        boxes.push_back(placedBox(("b" + std::to_string(i)).c_str(), 0.75f * static_cast<float>(i), 0, 0));
    return true;
}

std::vector<tnFigureImp*> humans;

bool makeHumans(int count)
{
    const std::string file = std::string(TARN_SOURCE_ROOT) + "/tests/data/human/human.fig";
    humans.clear();
    for (int h = 0; h < count; ++h) {
        tnFigureImp* figure = tnFigureImp::readFromFile(file.c_str(), "human");
        if (figure == nullptr || !figure->setName(("human" + std::to_string(h)).c_str()))
            return false;
        gMatrix place;
        place.setTranslation(gVector(60.0f * static_cast<float>(h), 0, 0));
        figure->setLocation(&place);
        humans.push_back(figure);
    }
    return true;
}

// ---- the timed steps ----

__attribute__((noinline)) bool addSegment() { return Q.add(boxes[0].segment) == 1; }

__attribute__((noinline)) bool findEverySegment()
{
    std::list<tnSegment*> partners;
    size_t found = 0;
    for (const PlacedBox& box : boxes) {
        Q.findSegments(box.segment, partners);
        found += partners.size();
    }
    return found == 2 * (boxes.size() - 1);
}

__attribute__((noinline)) bool rebuildQueue() { return Q.rebuild() == 0; }
__attribute__((noinline)) bool removeSegment() { return Q.remove(boxes[0].segment) == 1 && pairCount() == 0; }

__attribute__((noinline)) bool addSeparatePairs()
{
    for (size_t i = 0; i + 1 < boxes.size(); i += 2)
        if (Q.add(boxes[i].segment, boxes[i + 1].segment) != 1)
            return false;
    return true;
}

__attribute__((noinline)) bool removeSeparatePairs()
{
    for (size_t i = 0; i + 1 < boxes.size(); i += 2)
        if (Q.remove(boxes[i].segment, boxes[i + 1].segment) != 1)
            return false;
    return true;
}

__attribute__((noinline)) bool addAll() { return Q.add() == 1; }
__attribute__((noinline)) bool removeAll() { return Q.remove() == 1 && pairCount() == 0; }
__attribute__((noinline)) bool clearQueued() { return env->clear() == 1 && pairCount() == 0; }

__attribute__((noinline)) bool deleteHub()
{
    DeleteFigure(boxes[0].figure);
    return pairCount() == 0;
}

__attribute__((noinline)) bool deleteHuman()
{
    const int before = pairCount();
    DeleteFigure(humans.back());
    return pairCount() < before;
}

// ---- the rows ----

struct Row {
    const char* name;
    int smaller;
    int larger;
    bool humans;
    std::function<bool(int)> setUp;
    std::function<bool()> timed;
};

bool hubPaired(int n) { return makeBoxes(n + 1) && addSegment() && pairCount() == n; }
bool allPaired(int n) { return makeBoxes(n) && addAll() && pairCount() == n * (n - 1) / 2; }
bool humansPaired(int h) { return makeHumans(h) && addAll() && pairCount() > 0; }

const std::vector<Row>& rows()
{
    static const std::vector<Row> all = {
        {"BM_QueueAddSegment", 300, 3000, false, [](int n) { return makeBoxes(n + 1); }, addSegment},
        {"BM_QueueFindSegments", 300, 3000, false, hubPaired, findEverySegment},
        {"BM_QueueRebuild", 300, 3000, false, hubPaired, rebuildQueue},
        {"BM_QueueRemoveSegment", 300, 3000, false, [](int n) { return hubPaired(n) && Q.rebuild() == 0; },
         removeSegment},
        {"BM_QueueAddPairs", 300, 3000, false, [](int n) { return makeBoxes(2 * n); }, addSeparatePairs},
        {"BM_QueueRemovePairs", 300, 3000, false,
         [](int n) { return makeBoxes(2 * n) && addSeparatePairs(); }, removeSeparatePairs},
        {"BM_QueueAddAll", 60, 190, false, [](int n) { return makeBoxes(n); }, addAll},
        {"BM_QueueRemoveAll", 60, 190, false, [](int n) { return allPaired(n) && Q.rebuild() == 0; },
         removeAll},
        {"BM_QueueClearQueued", 60, 190, false, allPaired, clearQueued},
        {"BM_QueueDeleteHub", 300, 3000, false, hubPaired, deleteHub},
        {"BM_QueueHumansAddAll", 1, 4, true, makeHumans, addAll},
        {"BM_QueueHumansDeleteOne", 1, 4, true, humansPaired, deleteHuman},
        {"BM_QueueHumansClear", 1, 4, true, humansPaired, clearQueued},
    };
    return all;
}

// The size a row grows with: its pairs where it pairs everything, else its N.
double rowSize(const Row& row, int n)
{
    if (row.humans)
        return 68.0 * n * (68.0 * n - 1) / 2;
    return row.smaller == 60 ? n * (n - 1) / 2.0 : n;
}

void timeRow(benchmark::State& state, const Row& row)
{
    const int n = static_cast<int>(state.range(0));
    if (!benchStarted()) {
        state.SkipWithError("the library did not boot");
        return;
    }
    double best = 0;
    for (auto _ : state) {
        benchEmptyScene();
        if (!row.setUp(n)) {
            state.SkipWithError("the set-up failed");
            break;
        }
        bool done = false;
        const double start = benchThreadSeconds();
        done = row.timed();
        const double took = benchThreadSeconds() - start;
        state.SetIterationTime(took);
        best = best == 0 ? took : std::min(best, took);
        if (!done) {
            state.SkipWithError("the timed step failed");
            break;
        }
    }
    benchEmptyScene();
    state.counters["pairs"] = rowSize(row, n);
    reportGrowth(state, row.name, rowSize(row, n), best);
}

const bool rowsRegistered = [] {
    for (const Row& row : rows()) {
        auto* b = benchmark::RegisterBenchmark(row.name, [&row](benchmark::State& state) { timeRow(state, row); });
        b->Unit(benchmark::kMillisecond)->Iterations(rounds(3))->UseManualTime();
        if (benchSmoke())
            b->Arg(row.humans ? 1 : std::max(2, row.smaller / 10));
        else
            b->Arg(row.smaller)->Arg(row.larger);
    }
    return true;
}();

// ---- a frame beside FCL ----

constexpr int FRAMES = 20;

__attribute__((noinline)) int tarnFrames()
{
    int found = 0;
    for (int f = 0; f < FRAMES; ++f)
        found = Q.update();
    return found;
}

#if TARN_BENCH_FCL
struct FclScene {
    std::vector<std::unique_ptr<fcl::CollisionObject<double>>> objects;
    fcl::DynamicAABBTreeCollisionManager<double> manager;
};

// Each queued segment's surface in world coordinates as a convex shape.
void fillFcl(FclScene& scene)
{
    for (tnSegment* segment : gList::snapshot<tnSegment>(env->getSegments())) {
        float sphere[4];
        auto* s = dynamic_cast<tnPsurf*>(segment->getGeometry());
        if (s == nullptr || GetPsurfGlobals(segment, sphere) != 0)
            continue;
        auto vertices = std::make_shared<std::vector<fcl::Vector3d>>();
        for (int v = 0; v < s->nnodes; ++v)
            vertices->emplace_back(s->gnodes[v][0], s->gnodes[v][1], s->gnodes[v][2]);
        auto faces = std::make_shared<std::vector<int>>();
        for (int f = 0; f < s->nfaces; ++f) {
            faces->push_back(s->nfacenodes[f]);
            faces->insert(faces->end(), s->facenodes[f], s->facenodes[f] + s->nfacenodes[f]);
        }
        auto shape = std::make_shared<fcl::Convex<double>>(vertices, s->nfaces, faces);
        scene.objects.emplace_back(new fcl::CollisionObject<double>(shape));
        scene.objects.back()->computeAABB();
    }
    std::vector<fcl::CollisionObject<double>*> all;
    for (auto& object : scene.objects)
        all.push_back(object.get());
    scene.manager.registerObjects(all);
    scene.manager.setup();
}

struct FclCount {
    int colliding = 0;
};

bool fclNarrow(fcl::CollisionObject<double>* a, fcl::CollisionObject<double>* b, void* data)
{
    fcl::CollisionRequest<double> request;
    fcl::CollisionResult<double> result;
    if (fcl::collide(a, b, request, result) > 0)
        static_cast<FclCount*>(data)->colliding++;
    return false;
}

__attribute__((noinline)) int fclFrames(FclScene& scene)
{
    int found = 0;
    for (int f = 0; f < FRAMES; ++f) {
        FclCount count;
        scene.manager.update();
        scene.manager.collide(&count, fclNarrow);
        found = count.colliding;
    }
    return found;
}
#endif

void BM_QueueFrameBesideFcl(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    if (!benchStarted()) {
        state.SkipWithError("the library did not boot");
        return;
    }
    benchEmptyScene();
    if (!humansPaired(count)) {
        state.SkipWithError("the set-up failed");
        return;
    }
    Q.setType(3);
    Q.setThreshold(0);
    Q.update();
    double tarn = 0;
    int tarnFound = 0;
#if TARN_BENCH_FCL
    FclScene scene;
    fillFcl(scene);
    double fcl = 0;
    int fclFound = 0;
#endif
    for (auto _ : state) {
        double start = benchThreadSeconds();
        tarnFound = tarnFrames();
        double took = benchThreadSeconds() - start;
        tarn = tarn == 0 ? took : std::min(tarn, took);
#if TARN_BENCH_FCL
        start = benchThreadSeconds();
        fclFound = fclFrames(scene);
        double fclTook = benchThreadSeconds() - start;
        fcl = fcl == 0 ? fclTook : std::min(fcl, fclTook);
        took += fclTook;
#endif
        state.SetIterationTime(took);
    }
    state.counters["pairs"] = pairCount();
    state.counters["tarn_us"] = tarn * 1e6 / FRAMES;
    state.counters["tarn_colliding"] = tarnFound;
#if TARN_BENCH_FCL
    state.counters["fcl_us"] = fcl * 1e6 / FRAMES;
    state.counters["fcl_colliding"] = fclFound;
    state.counters["ratio"] = fcl > 0 ? tarn / fcl : 0;
#endif
    benchEmptyScene();
}
BENCHMARK(BM_QueueFrameBesideFcl)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(rounds(5))
    ->Apply([](benchmark::internal::Benchmark* b) {
        b->Arg(1);
        if (!benchSmoke())
            b->Arg(2)->Arg(4);
    });

}  // namespace
