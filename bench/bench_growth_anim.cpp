// Animation and path work that a user repeats, timed at two sizes ten times apart so that its growth
// shows: each larger size reports "growth", its best time over the smaller size's, beside "size".
//
// - paths: N path figures read from text; every path found by name (find), and the scene cleared
//   with them (clear), 500 and 5,000 paths;
// - recording channels: N figures of 8 segments; the timeline executed (the channels made for every
//   joint and figure) and the scene cleared with its channels, 100 and 1,000 figures;
// - the timeline: a run over N motions one after the other, one tick each, 300 and 3,000 motions;
// - postures: one figure read with N posture blocks, then posed in each by name, 1,500 and 15,000;
// - channel sets: N sets made under one name, 100 and 1,000; N channels added to one set, 1,000 and
//   10,000;
// - postures removed: the postures of one figure read with N of them removed newest first, 700 and
//   7,000 (small: removePosturesNewestFirst is the function to count instructions of).
//
// With TARN_BENCH_SMOKE set each row runs once at a tenth of its smaller size.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "benchHost.h"
#include "gList.h"
#include "tnChannel.h"
#include "tnChannelSet.h"
#include "tnFigureImp.h"
#include "tnGlobal.h"
#include "tnMotion.h"
#include "tnPath.h"
#include "tnPosture.h"
#include "tnScene.h"
#include "tnSim.h"
#include "tnTimeline.h"

namespace {

enum class Row { pathsFind, pathsClear, channelsExecute, channelsClear, run, posturesRead,
                 posturesPose, setsMade, channelsAdded, posturesRemoved };

struct RowInfo {
    const char* name;
    int smaller;
};

const RowInfo& info(Row row)
{
    static const RowInfo rows[] = {
        {"find paths", 500},          {"clear paths", 500},      {"execute figures", 100},
        {"clear recorded figures", 100}, {"run motions", 300},   {"read postures", 1500},
        {"pose postures", 1500},      {"make channel sets", 100}, {"add channels", 1000},
        {"remove postures", 700},
    };
    return rows[static_cast<int>(row)];
}

// A scratch file holding the text, removed when it goes.
class Scratch {
public:
    explicit Scratch(const std::string& text)
    {
        std::string name = "/tmp/tarn_bench_anim_XXXXXX.env";
        const int fd = mkstemps(&name[0], 4);
        if (fd < 0)
            return;
        close(fd);
        if (benchWriteFile(name, [&text](FILE* file) { std::fwrite(text.data(), 1, text.size(), file); }))
            path = name;
    }
    ~Scratch()
    {
        if (!path.empty())
            unlink(path.c_str());
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    std::string path;
};

std::string pathFigures(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "figure p" + std::to_string(i) +
                " {\n    segment paths { }\n    site paths.base { }\n    site paths.point { }\n"
                "    site paths.pnt0 { }\n    site paths.pnt1 { location = trans(10 cm, 0 cm, 0 cm); }\n"
                "    segment paths {\n        path = (\"spline\", 31, (site)point, (site)pnt0, 0.00, 1, "
                "(site)pnt1, 1.00, 1);\n    }\n    root = paths.base;\n}\n";
    return text;
}

// A chain of segments seg0 .. seg(parts-1) joined by one-rotation joints, with the extra text inside.
std::string chainFigure(const std::string& name, int parts, const std::string& extra = "")
{
    std::string text = "figure " + name + " {\n";
    for (int s = 0; s < parts; ++s) {
        const std::string seg = "seg" + std::to_string(s);
        text += "    segment " + seg + " { }\n    site " + seg + ".in { }\n    site " + seg +
                ".out { location = trans(0 cm, 2 cm, 0 cm); }\n";
    }
    for (int j = 0; j + 1 < parts; ++j)
        text += "    joint j" + std::to_string(j) + " { connect seg" + std::to_string(j) + ".out to seg" +
                std::to_string(j + 1) + ".in; type = R(x); }\n";
    return text + "    root = seg0.in;\n" + extra + "}\n";
}

std::string chainFigures(int count)
{
    std::string text;
    for (int f = 0; f < count; ++f)
        text += chainFigure("fig" + std::to_string(f), 8);
    return text;
}

std::string postures(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "    posture p" + std::to_string(i) + " { joint j" + std::to_string(i % 7) +
                "->displacement = (" + std::to_string(i % 90) + "deg); };\n";
    return chainFigure("poser", 8, text);
}

// A motion whose actions do nothing: the timeline's own work is what is timed.
class Quiet : public tnMotion {
public:
    Quiet(const char* name, long start) : tnMotion(name, 22)
    {
        setStartTime(start);
        setDuration(1);
        init();
    }
    int preaction() override { return 1; }
    int apply(long) override { return 1; }
    int postaction() override { return 1; }
};

// The shared emptying, then the quiet motions, which a clear leaves.
void emptyScene()
{
    benchEmptyScene();
    for (tnMotion* motion : tnMotion::all())
        if (motion->getMotionType() == 22)
            tnMotion::destroy(motion);
}

bool read(const std::string& text)
{
    const Scratch file(text);
    return !file.path.empty() && env->load(file.path.c_str()) == 1;
}

// Outside any lambda, so that an instruction count can be limited to it.
__attribute__((noinline)) bool removePosturesNewestFirst()
{
    tnFigure* figure = env->findFigure("poser");
    if (figure == nullptr)
        return false;
    std::vector<tnPosture*> postures = gList::snapshot<tnPosture>(figure->getPostures());
    for (auto at = postures.rbegin(); at != postures.rend(); ++at)
        tnPosture::remove(*at);
    return figure->getPostures() == nullptr;
}

// The untimed set-up of a row at a size, the timed work, and the untimed tidying; each false when
// the row cannot go on.
struct Steps {
    std::function<bool()> before;
    std::function<bool()> timed;
    std::function<bool()> after;
};

Steps steps(Row row, int size)
{
    auto nothing = [] { return true; };
    auto cleared = [] {
        emptyScene();
        return true;
    };
    switch (row) {
    case Row::pathsFind:
        return {[size] { return read(pathFigures(size)); },
                [size] {
                    for (int i = 0; i < size; ++i)
                        if (!tnPath::find(("p" + std::to_string(i)).c_str()))
                            return false;
                    return true;
                },
                cleared};
    case Row::pathsClear:
        return {[size] { return read(pathFigures(size)); },
                [] { return env->clear() == 1 && tnPath::_list == nullptr; }, nothing};
    case Row::channelsExecute:
        return {[size] { return read(chainFigures(size)); },
                [] {
                    tn.timeline->execute(0);
                    return StopTime() == 1;
                },
                cleared};
    case Row::channelsClear:
        return {[size] {
                    if (!read(chainFigures(size)))
                        return false;
                    tn.timeline->execute(0);
                    return StopTime() == 1;
                },
                [] { return env->clear() == 1; }, nothing};
    case Row::run:
        return {[size] {
                    for (int i = 0; i < size; ++i)
                        tn.timeline->add(new Quiet(("m" + std::to_string(i)).c_str(), i));
                    return tn.timeline->numMotions() == size;
                },
                [size] {
                    tn.timeline->execute(0);
                    int ticks = 0;
                    while (tn.motionSystemOn && ticks++ <= size + 2)
                        tnSim::advance();
                    return !tn.motionSystemOn;
                },
                cleared};
    case Row::posturesRead:
        return {nothing, [size] { return read(postures(size)); }, cleared};
    case Row::posturesPose:
        return {[size] { return read(postures(size)); },
                [size] {
                    auto* figure = static_cast<tnFigureImp*>(env->findFigure("poser"));
                    for (int i = 0; i < size; ++i)
                        if (!figure || !figure->pose(("p" + std::to_string(i)).c_str()))
                            return false;
                    return true;
                },
                cleared};
    case Row::setsMade:
        return {nothing,
                [size] {
                    for (int i = 0; i < size; ++i)
                        new tnChannelSet("take");
                    return circlistlength(tnChannelSet::globalList) == size;
                },
                [] {
                    for (tnChannelSet* set : gList::snapshot<tnChannelSet>(tnChannelSet::globalList))
                        tnChannelSet::destroy(set);
                    return true;
                }};
    case Row::channelsAdded:
        return {nothing,
                [size] {
                    auto* set = new tnChannelSet("many");
                    for (int i = 0; i < size; ++i)
                        set->addChannel(new tnChannel(nullptr, ("c" + std::to_string(i)).c_str()));
                    return circlistlength(set->getChannels()) == size;
                },
                [] { return tnChannelSet::destroy(tnChannelSet::find("many")) == 1; }};
    case Row::posturesRemoved:
        return {[size] { return read(postures(size)); }, removePosturesNewestFirst, cleared};
    }
    return {nothing, nothing, nothing};
}

double secondsOf(const std::function<bool()>& work, bool& done)
{
    const auto start = std::chrono::steady_clock::now();
    done = work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void reportGrowth(benchmark::State& state, const char* row, int size, double seconds)
{
    static std::map<std::string, std::pair<int, double>> smallest;
    const std::pair<int, double>& first = smallest.try_emplace(row, size, seconds).first->second;
    state.counters["growth"] = first.second > 0 ? seconds / first.second : 0;
    state.counters["size"] = static_cast<double>(size) / first.first;
    state.counters["best_ms"] = seconds * 1000;
}

void BM_Growth(benchmark::State& state)
{
    const auto row = static_cast<Row>(state.range(0));
    const int size = static_cast<int>(state.range(1));
    if (!benchStarted()) {
        state.SkipWithError("the library did not boot");
        return;
    }
    state.SetLabel(info(row).name);
    emptyScene();
    const Steps s = steps(row, size);
    double best = 0;
    for (auto _ : state) {
        bool ready = s.before();
        bool done = false;
        const double took = ready ? secondsOf(s.timed, done) : 0;
        const bool tidied = s.after();
        state.SetIterationTime(took);
        best = best == 0 ? took : std::min(best, took);
        if (!ready || !done || !tidied) {
            state.SkipWithError(!ready ? "the set-up failed" : !done ? "the timed work failed"
                                                                     : "the tidying failed");
            break;
        }
    }
    if (state.iterations() > 0)
        reportGrowth(state, info(row).name, size, best);
}

// Two sizes per row, the fastest of three rounds each; a tenth of the smaller once in a smoke run.
void rows(benchmark::internal::Benchmark* benchmark)
{
    benchmark->Unit(benchmark::kMillisecond)->Iterations(benchSmoke() ? 1 : 3)->UseManualTime();
    for (int r = 0; r <= static_cast<int>(Row::posturesRemoved); ++r) {
        const int smaller = info(static_cast<Row>(r)).smaller;
        if (benchSmoke())
            benchmark->Args({r, std::max(1, smaller / 10)});
        else
            benchmark->Args({r, smaller})->Args({r, 10 * smaller});
    }
}
BENCHMARK(BM_Growth)->Apply(rows);

}  // namespace
