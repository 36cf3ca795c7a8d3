// Work on the scene's tree that a user repeats, timed at two sizes ten times apart (one core, the
// fastest of three rounds, in processor time of the calling thread): each larger size reports
// "growth", its time over the smaller one's, beside "size". Time linear in the size gives growth
// near 10.
//
//   delete last-first   N one-segment figures deleted newest first
//   clear kept first    N figures cleared from a scene whose N/2 kept ("camera") figures come first
//   attach read         a chain of N figures, each hung from the one before, read from a text
//   attach clear        that chain's scene cleared
//   attach api          the same chain built with setRootJoint, one figure at a time
//   site after root     N figures built through the API, each given a second site after its root
//   paths               N paths made with tnPath::create
//   delete sites        N sites with a constraint aimed at each, deleted one at a time
//   delete segments     N leaf segments of one figure, each with a constraint, deleted one at a time
//   unnamed constraints N constraints made without a name (NewConstraint(nullptr))
//   named constraints   N constraints all wanting one name
//   one figure name     N figures all wanting one name, each given a segment and a site
//   box figures         N figures made from one surface file without a name (CreateFigure)
//   chain tips          a body with 20 chains of N/20 segments, each chain's tip deleted in turn
//   loose segments      N segments hanging by no joint beside four point constraints, deleted
//   hub oldest first    N leaf segments hanging from one site, deleted oldest first
//   hub newest first    the same, deleted newest first
//   hub built           N leaf segments hung from one site, one joint after another
//   after a clear       200 figures made, placed and asked where their tops are, in a scene
//                       cleared of N figures: the same work at any N, so growth near 1
//
// With TARN_BENCH_SMOKE set only a tenth of the smaller size runs, once. The timed work runs in
// timedWork, so that an instruction count (callgrind's --toggle-collect) can be limited to it.
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "benchHost.h"
#include "gList.h"
#include "gMatrix.h"
#include "tnConstraint.h"
#include "tnFigureFunctions.h"
#include "tnFigureImp.h"
#include "tnJointImp.h"
#include "tnNames.h"
#include "tnPath.h"
#include "tnScene.h"
#include "tnSegmentImp.h"
#include "tnSite.h"
#include "tnSiteImp.h"

namespace {

enum class Row {
    deleteLastFirst,
    clearKeptFirst,
    attachRead,
    attachClear,
    attachApi,
    siteAfterRoot,
    paths,
    deleteSites,
    deleteSegments,
    unnamedConstraints,
    namedConstraints,
    oneFigureName,
    boxFigures,
    chainTips,
    looseSegments,
    hubOldestFirst,
    hubNewestFirst,
    hubBuilt,
    afterClear
};

const char* rowName(Row row)
{
    static const char* const names[] = {
        "delete last-first",   "clear kept first",  "attach read",     "attach clear",
        "attach api",          "site after root",   "paths",           "delete sites",
        "delete segments",     "unnamed constraints", "named constraints", "one figure name",
        "box figures",         "chain tips",        "loose segments",  "hub oldest first",
        "hub newest first",    "hub built",         "after a clear"};
    return names[static_cast<int>(row)];
}

int smallerSize(Row row)
{
    switch (row) {
    case Row::paths:
        return 500;
    case Row::deleteSites:
    case Row::deleteSegments:
        return 300;
    case Row::oneFigureName:
    case Row::boxFigures:
    case Row::looseSegments:
    case Row::hubNewestFirst:
    case Row::hubBuilt:
        return 1000;
    case Row::unnamedConstraints:
    case Row::namedConstraints:
    case Row::chainTips:
    case Row::hubOldestFirst:
        return 2000;
    case Row::afterClear:
        return 3000;
    default:
        return 200;
    }
}

void emptyScene()
{
    for (tnConstraint* c : gList::snapshot<tnConstraint>(env->getConstraints()))
        DeleteConstraint(c);
    for (tnFigure* figure : gList::snapshot<tnFigure>(env->getFigures()))
        DeleteFigure(static_cast<tnFigureImp*>(figure));
}

std::string numbered(const char* base, int n) { return base + std::to_string(n); }

// A figure of one segment with a root site, placed.
tnFigureImp* smallFigure(const std::string& name)
{
    tnFigureImp* figure = NewFigure(name.c_str());
    tnSegmentImp* segment = NewSegment("body", figure);
    figure->setRoot(NewSite("base", segment));
    NewSite("top", segment);
    return figure;
}

std::string chainText(int figures)
{
    std::string text;
    for (int f = 0; f < figures; ++f) {
        const std::string name = numbered("c", f);
        text += "figure " + name + " {\n    segment body { }\n    site body.base { }\n"
                "    site body.top { location = trans(0 cm, 10 cm, 0 cm); }\n    root = body.base;\n}\n";
        if (f > 0)
            text += "figure " + name + "->attachment = " + numbered("c", f - 1) + ".body.top;\n";
    }
    return text;
}

// The chain's text in a scratch file, made once per size.
const std::string& chainFile(int figures)
{
    static std::map<int, std::string> made;
    auto at = made.find(figures);
    if (at != made.end())
        return at->second;
    char name[] = "/tmp/tarn_bench_chain_XXXXXX.env";
    const int fd = mkstemps(name, 4);
    std::string path;
    if (fd >= 0) {
        close(fd);
        const std::string text = chainText(figures);
        if (benchWriteFile(name, [&text](FILE* f) { std::fwrite(text.data(), 1, text.size(), f); }))
            path = name;
    }
    return made.emplace(figures, path).first->second;
}

bool readChain(int figures)
{
    const std::string& path = chainFile(figures);
    return !path.empty() && env->load(path.c_str()) == 1 &&
           circlistlength(env->getFigures()) == figures;
}

// One figure with n leaf segments on joints from its trunk, a constraint ending on each leaf.
tnFigureImp* leafyFigure(int n, std::vector<tnSegmentImp*>& leaves)
{
    tnFigureImp* figure = NewFigure("leafy");
    tnSegmentImp* trunk = NewSegment("trunk", figure);
    figure->setRoot(NewSite("base", trunk));
    for (int i = 0; i < n; ++i) {
        tnSiteImp* out = NewSite(numbered("s", i).c_str(), trunk);
        tnSegmentImp* leaf = NewSegment(numbered("leaf", i).c_str(), figure);
        tnSiteImp* in = NewSite("in", leaf);
        tnJointImp* joint = tnJointImp::create(const_cast<char*>(numbered("j", i).c_str()), figure);
        joint->assignConnectivity(out, in);
        leaves.push_back(leaf);
    }
    return figure;
}

// A body with chains of segments joined tip to base from its root site; each chain's segments
// in order from the body.
tnFigureImp* chainedFigure(int chains, int length, std::vector<std::vector<tnSegmentImp*>>& out)
{
    tnFigureImp* figure = NewFigure("chains");
    tnSegmentImp* body = NewSegment("body", figure);
    figure->setRoot(NewSite("base", body));
    out.assign(static_cast<size_t>(chains), {});
    for (int c = 0; c < chains; ++c) {
        tnSite* from = NewSite(numbered("c", c).c_str(), body);
        for (int i = 0; i < length; ++i) {
            const std::string name = numbered("c", c) + "_" + std::to_string(i);
            tnSegmentImp* link = NewSegment(name.c_str(), figure);
            tnSiteImp* in = NewSite("in", link);
            tnJointImp::create(const_cast<char*>(("j" + name).c_str()), figure)
                ->assignConnectivity(from, in);
            from = NewSite("out", link);
            out[static_cast<size_t>(c)].push_back(link);
        }
    }
    // Made whole, as CreateFigure leaves a figure: each edit then asks whether it became a human.
    figure->setBeingRead(0);
    return figure;
}

// Each chain's tip deleted in turn until every chain is gone.
bool deleteTips(std::vector<std::vector<tnSegmentImp*>>& chains)
{
    for (bool left = true; left;) {
        left = false;
        for (auto& chain : chains) {
            if (chain.empty())
                continue;
            if (!DeleteSegment(chain.back()))
                return false;
            chain.pop_back();
            left = left || !chain.empty();
        }
    }
    return true;
}

// A body with n leaf segments hanging from its one hub site.
tnFigureImp* hubFigure(int n, std::vector<tnSegmentImp*>& leaves)
{
    tnFigureImp* figure = NewFigure("hub");
    tnSegmentImp* body = NewSegment("body", figure);
    figure->setRoot(NewSite("base", body));
    tnSiteImp* hub = NewSite("hub", body);
    leaves.clear();
    for (int i = 0; i < n; ++i) {
        tnSegmentImp* leaf = NewSegment(numbered("leaf", i).c_str(), figure);
        tnJointImp::create(const_cast<char*>(numbered("j", i).c_str()), figure)
            ->assignConnectivity(hub, NewSite("in", leaf));
        leaves.push_back(leaf);
    }
    return figure;
}

// A body with n segments that hang by no joint, and four point constraints on the body.
tnFigureImp* looseFigure(int n, std::vector<tnSegmentImp*>& loose)
{
    tnFigureImp* figure = NewFigure("loose");
    tnSegmentImp* body = NewSegment("body", figure);
    figure->setRoot(NewSite("base", body));
    for (int k = 0; k < 4; ++k) {
        tnConstraint* c = NewConstraint(numbered("point", k).c_str());
        c->setEndEffectorSite(NewSite(numbered("end", k).c_str(), body));
    }
    loose.clear();
    for (int i = 0; i < n; ++i) {
        loose.push_back(NewSegment(numbered("loose", i).c_str(), figure));
        NewSite("s", loose.back());
    }
    return figure;
}

// Figures made, each placed apart and asked where its top site is.
bool placeFigures(int count)
{
    for (int i = 0; i < count; ++i) {
        tnFigureImp* figure = smallFigure(numbered("placed", i));
        gMatrix place;
        place.setTranslation(gVector(10.0f * static_cast<float>(i), 0, 0));
        if (!figure->setLocation(&place))
            return false;
        gMatrix top;
        GetSiteGlobal(static_cast<tnSite*>(figure->getSites()->data), &top);
    }
    return true;
}

bool deleteAll(const std::vector<tnSegmentImp*>& segments)
{
    for (tnSegmentImp* segment : segments)
        if (!DeleteSegment(segment))
            return false;
    return true;
}

// The parts a row's set-up made for its timed work.
std::vector<tnSegmentImp*> madeSegments;
std::vector<std::vector<tnSegmentImp*>> madeChains;

// The processor time of this thread: on a shared machine the wall time mostly tells how busy the
// others were.
double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

// Sets up (untimed), then times the work; false when either failed.
using Step = std::function<bool(int)>;

struct Timed {
    Step setUp;
    Step work;
};

Timed timedRow(Row row)
{
    auto none = [](int) { return true; };
    switch (row) {
    case Row::deleteLastFirst:
        return {[](int n) {
                    for (int i = 0; i < n; ++i)
                        smallFigure(numbered("f", i));
                    return true;
                },
                [](int) {
                    while (gList* figures = env->getFigures())
                        DeleteFigure(static_cast<tnFigureImp*>(figures->data));
                    return true;
                }};
    case Row::clearKeptFirst:
        return {[](int n) {
                    for (int i = 0; i < n / 2; ++i)
                        smallFigure(numbered("camera", i));
                    for (int i = 0; i < n / 2; ++i)
                        smallFigure(numbered("f", i));
                    return true;
                },
                [](int n) { return env->clear() == 1 && circlistlength(env->getFigures()) == n / 2; }};
    case Row::attachRead:
        return {[](int n) { return !chainFile(n).empty(); }, readChain};
    case Row::attachClear:
        return {readChain, [](int) { return env->clear() == 1 && !env->getFigures(); }};
    case Row::attachApi:
        return {none, [](int n) {
                    tnFigureImp* above = nullptr;
                    for (int i = 0; i < n; ++i) {
                        tnFigureImp* figure = smallFigure(numbered("c", i));
                        if (above && !figure->setRootJoint(
                                         static_cast<tnSite*>(above->getSites()->data)))
                            return false;
                        above = figure;
                    }
                    return true;
                }};
    case Row::siteAfterRoot:
        return {none, [](int n) {
                    for (int i = 0; i < n; ++i)
                        smallFigure(numbered("f", i));
                    return circlistlength(env->getFigures()) == n;
                }};
    case Row::paths:
        return {none, [](int n) {
                    for (int i = 0; i < n; ++i)
                        if (!tnPath::create(numbered("path", i).c_str()))
                            return false;
                    return true;
                }};
    case Row::deleteSites:
        return {[](int n) {
                    tnFigureImp* figure = NewFigure("sites");
                    tnSegmentImp* segment = NewSegment("body", figure);
                    figure->setRoot(NewSite("base", segment));
                    tnSite* end = NewSite("end", segment);
                    for (int i = 0; i < n; ++i) {
                        tnConstraint* c = NewConstraint(numbered("k", i).c_str());
                        c->setEndEffectorSite(end);
                        c->setGoalSite(NewSite(numbered("g", i).c_str(), segment));
                    }
                    return true;
                },
                [](int n) {
                    tnFigure* figure = env->findFigure("sites");
                    for (int i = 0; i < n; ++i) {
                        auto* site = static_cast<tnSiteImp*>(
                            tnObject::find(figure->getSites(), numbered("g", i).c_str()));
                        if (!site || !DeleteSite(site))
                            return false;
                    }
                    return true;
                }};
    case Row::deleteSegments:
        return {[](int n) {
                    std::vector<tnSegmentImp*> leaves;
                    leafyFigure(n, leaves);
                    for (int i = 0; i < n; ++i) {
                        tnConstraint* c = NewConstraint(numbered("k", i).c_str());
                        c->setEndEffectorSite(static_cast<tnSite*>(leaves[i]->getSites()->data));
                    }
                    return true;
                },
                [](int n) {
                    tnFigure* figure = env->findFigure("leafy");
                    for (int i = n - 1; i >= 0; --i) {
                        auto* leaf = static_cast<tnSegmentImp*>(
                            tnObject::find(figure->getSegments(), numbered("leaf", i).c_str()));
                        if (!leaf || !DeleteSegment(leaf))
                            return false;
                    }
                    return true;
                }};
    case Row::unnamedConstraints:
    case Row::namedConstraints: {
        const char* name = row == Row::namedConstraints ? "reach" : nullptr;
        return {none, [name](int n) {
                    for (int i = 0; i < n; ++i)
                        if (!NewConstraint(name))
                            return false;
                    return true;
                }};
    }
    case Row::oneFigureName:
        return {none, [](int n) {
                    for (int i = 0; i < n; ++i) {
                        tnFigureImp* figure = NewFigure("bob");
                        if (!figure || !NewSite("bob", NewSegment("bob", figure)))
                            return false;
                    }
                    return true;
                }};
    case Row::boxFigures:
        return {none, [](int n) {
                    const std::string box =
                        std::string(TARN_SOURCE_ROOT) + "/tests/data/blocks/box.pss";
                    for (int i = 0; i < n; ++i)
                        if (!CreateFigure(box.c_str(), nullptr))
                            return false;
                    return true;
                }};
    case Row::chainTips:
        return {[](int n) { return chainedFigure(20, n / 20, madeChains) != nullptr; },
                [](int) { return deleteTips(madeChains); }};
    case Row::looseSegments:
        return {[](int n) { return looseFigure(n, madeSegments) != nullptr; },
                [](int) { return deleteAll(madeSegments); }};
    case Row::hubOldestFirst:
    case Row::hubNewestFirst: {
        const bool newest = row == Row::hubNewestFirst;
        return {[newest](int n) {
                    hubFigure(n, madeSegments);
                    if (newest)
                        std::reverse(madeSegments.begin(), madeSegments.end());
                    return true;
                },
                [](int) { return deleteAll(madeSegments); }};
    }
    case Row::hubBuilt:
        return {none, [](int n) { return hubFigure(n, madeSegments) != nullptr; }};
    case Row::afterClear:
        return {[](int n) { return placeFigures(n) && env->clear() == 1 && !env->getFigures(); },
                [](int) { return placeFigures(200); }};
    }
    return {none, none};
}

// The row's smaller size and ten times that, or a tenth of the smaller in a smoke run.
void rows(benchmark::internal::Benchmark* benchmark)
{
    benchmark->Unit(benchmark::kMillisecond)->Iterations(benchSmoke() ? 1 : 3)->UseManualTime();
    for (int r = 0; r <= static_cast<int>(Row::afterClear); ++r) {
        const int smaller = smallerSize(static_cast<Row>(r));
        if (benchSmoke())
            benchmark->Args({r, smaller / 10});
        else
            benchmark->Args({r, smaller})->Args({r, 10 * smaller});
    }
}

__attribute__((noinline)) bool timedWork(const Step& work, int size) { return work(size); }

void BM_TreeGrowth(benchmark::State& state)
{
    const auto row = static_cast<Row>(state.range(0));
    const int size = static_cast<int>(state.range(1));
    if (!benchStarted()) {
        state.SkipWithError("the library did not boot");
        return;
    }
    state.SetLabel(rowName(row));
    const Timed timed = timedRow(row);
    double best = 0;
    for (auto _ : state) {
        emptyScene();
        if (!timed.setUp(size)) {
            state.SkipWithError("the scene was not set up");
            break;
        }
        const double start = threadSeconds();
        const bool done = timedWork(timed.work, size);
        const double took = threadSeconds() - start;
        state.SetIterationTime(took);
        if (!done) {
            state.SkipWithError("the timed work failed");
            break;
        }
        best = best == 0 || took < best ? took : best;
    }
    emptyScene();
    static std::map<int, double> smaller;
    state.counters["best_ms"] = best * 1000;
    auto at = smaller.find(state.range(0));
    if (at == smaller.end()) {
        smaller.emplace(state.range(0), best);
    } else if (at->second > 0) {
        state.counters["growth"] = best / at->second;
        state.counters["size"] = 10;
    }
}
BENCHMARK(BM_TreeGrowth)->Apply(rows);

}  // namespace
