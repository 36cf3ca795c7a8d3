// Generated environments of N figures, each of 20 segments with one site each and 19 joints between
// them, in the form the writer gives. Timed are lexing the text of 1,000 figures alone (bytes per
// second), reading N figures into an empty scene with ReadEnvironment (statements per second),
// writing the same N figures back with WriteEnvironment and deleting them again, for N from 160 to
// 10,000 so that the growth with N shows.
//
// One star figure of N joints is timed too, for N of 2,000 and 16,000: a base segment with N sites,
// N segments of one site and N one-rotation joints from the base's sites to them, as
// scripts/star-figure.py writes it. It is read, written and the scene cleared (tnScene::clear);
// each larger size reports "growth", its time over the smallest size's, beside "size", its joints
// over the smallest size's: equal figures mean time linear in the parts.
//
// Scenes that grow in one direction each (tests/support/ManyPartScenes.h) are timed as tarn wrote
// them: the generated text is read and saved once, untimed, and that copy is read into an emptied
// scene, written, and the scene emptied again, at two sizes ten times apart: figures of 8 segments
// (100 and 1,000), segments of a scene material each (1,000 and 10,000), figures of two materials
// of their own (1,000 and 10,000), point constraints (1,000 and 10,000) and joint motions (500 and
// 5,000). Each larger size reports "growth", its time over the smaller one's, beside "size".
// No peer library reads this description language, so these rows have no comparison.
//
// With TARN_BENCH_SMOKE set, only the smallest size is read, written and deleted (the star at 250
// and 2,000 joints, the grown scenes at a tenth of their smaller size), so that the program ends
// in seconds.
//
// The library boots as a host boots it (tnKit::Init over the source tree's script modules), since
// the readers find their files through the interpreter's file finding.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <utility>

#include "benchHost.h"
#include "support/ManyPartScenes.h"
#include "gList.h"
#include "tnConstraint.h"
#include "tnFigureFunctions.h"
#include "tnFigureImp.h"
#include "tnFileWriters.h"
#include "tnLexer.h"
#include "tnMaterialImp.h"
#include "tnReaders.h"
#include "tnScene.h"

namespace {

constexpr int PARTS = 20;

// Per figure: the figure block, and per segment its block, its site block with a location field;
// per joint its block and its connect statement.
constexpr int STATEMENTS_PER_FIGURE = 1 + PARTS * 3 + (PARTS - 1) * 2;

// The numbers of figures read: from 160 to 10,000, or the smallest alone in a smoke run.
void sizes(benchmark::internal::Benchmark* benchmark)
{
    for (int figures : {160, 320, 640, 1000, 10000})
        if (!benchSmoke() || figures == 160)
            benchmark->Arg(figures);
}

std::string environmentText(int figures)
{
    std::string text;
    for (int f = 0; f < figures; ++f) {
        text += "figure fig" + std::to_string(f) + " {\n";
        for (int s = 0; s < PARTS; ++s) {
            std::string seg = "seg" + std::to_string(s);
            text += "    segment " + seg + " { }\n";
            text += "    site " + seg + ".p { location = trans(0 cm, " + std::to_string(s) +
                    " cm, 0 cm) * xyz(0 deg, 90 deg, 0 deg); }\n";
        }
        for (int j = 0; j + 1 < PARTS; ++j)
            text += "    joint j" + std::to_string(j) + " {\n        connect seg" + std::to_string(j) +
                    ".p to seg" + std::to_string(j + 1) + ".p;\n    }\n";
        text += "}\n";
    }
    return text;
}

// A star figure of N joints (see the top of the file); every site of the base lies on a circle.
std::string starText(int joints)
{
    std::string text = "figure star {\n    segment base { }\n    site base.root { }\n";
    char line[160];
    for (int i = 0; i < joints; ++i) {
        const double angle = 2 * M_PI * i / joints;
        std::snprintf(line, sizeof line,
                      "    site base.s%d { location = trans(%.4f cm, %.4f cm, 0 cm); }\n", i,
                      10 * std::cos(angle), 10 * std::sin(angle));
        text += line;
    }
    for (int i = 0; i < joints; ++i)
        text += "    segment l" + std::to_string(i) + " { }\n    site l" + std::to_string(i) +
                ".p { }\n";
    for (int i = 0; i < joints; ++i) {
        const std::string n = std::to_string(i);
        text += "    joint j" + n + " {\n        connect base.s" + n + " to l" + n + ".p;\n";
        text += "        type = R(z);\n    }\n";
    }
    return text + "    root = base.root;\n}\n";
}

// A text and a scratch file holding it (named with the suffix), removed at exit.
class Environment {
public:
    explicit Environment(std::string written, const std::string& suffix = ".env")
        : text(std::move(written))
    {
        std::string name = "/tmp/tarn_bench_XXXXXX" + suffix;
        int fd = mkstemps(&name[0], static_cast<int>(suffix.size()));
        if (fd < 0)
            return;
        close(fd);
        path = name;
        // A file left short fails to read, which the benchmark reports.
        if (FILE* file = std::fopen(name.c_str(), "w")) {
            std::fwrite(text.data(), 1, text.size(), file);
            std::fclose(file);
        }
    }
    ~Environment()
    {
        if (!path.empty())
            unlink(path.c_str());
    }
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;

    std::string text;
    std::string path;
};

const Environment& environment(int figures)
{
    static std::map<int, Environment> made;
    auto at = made.find(figures);
    return at != made.end() ? at->second
                            : made.try_emplace(figures, environmentText(figures)).first->second;
}

const Environment& starEnvironment(int joints)
{
    static std::map<int, Environment> made;
    auto at = made.find(joints);
    return at != made.end() ? at->second : made.try_emplace(joints, starText(joints)).first->second;
}

// False (the benchmark skipped) when the library did not boot or the text got no scratch file.
bool ready(benchmark::State& state, const Environment& text)
{
    if (!benchStarted()) {
        state.SkipWithError("the library did not boot");
        return false;
    }
    if (text.path.empty()) {
        state.SkipWithError("no scratch file for the text");
        return false;
    }
    return true;
}

void emptyScene()
{
    for (tnConstraint* c : gList::snapshot<tnConstraint>(env->getConstraints()))
        DeleteConstraint(c);
    for (tnFigure* figure : gList::snapshot<tnFigure>(env->getFigures()))
        DeleteFigure(static_cast<tnFigureImp*>(figure));
}

// The N figures read; false (the benchmark skipped) when they did not read.
bool readFigures(benchmark::State& state, int figures)
{
    if (!ReadEnvironment(environment(figures).path.c_str()) ||
        circlistlength(env->getFigures()) != figures) {
        state.SkipWithError("the environment did not read");
        return false;
    }
    return true;
}

// The text of 1,000 figures (10 in a smoke run); the generated text holds no invalid character.
void BM_Lex(benchmark::State& state)
{
    const std::string& text = environment(benchSmoke() ? 10 : 1000).text;
    for (auto _ : state) {
        sinitlex(text.c_str(), "tamsel: ");
        int tokens = 0;
        int invalid = 0;
        for (int kind = dolex(); kind != LX_EOF; kind = dolex()) {
            invalid += kind == LX_INVALID;
            ++tokens;
        }
        terminatelex();
        if (tokens == 0 || invalid > 0) {
            state.SkipWithError("the generated text did not lex into valid tokens");
            break;
        }
        benchmark::DoNotOptimize(tokens);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_Lex)->Unit(benchmark::kMillisecond);

void BM_ReadEnvironment(benchmark::State& state)
{
    const int figures = static_cast<int>(state.range(0));
    if (!ready(state, environment(figures)))
        return;
    for (auto _ : state) {
        state.PauseTiming();
        emptyScene();
        state.ResumeTiming();
        if (!readFigures(state, figures))
            break;
    }
    state.counters["statements"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * figures * STATEMENTS_PER_FIGURE,
        benchmark::Counter::kIsRate);
    state.counters["figures"] = figures;
}
BENCHMARK(BM_ReadEnvironment)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Apply(sizes);

// Writing the scene just read: the same figures, to set beside reading them.
void BM_WriteEnvironment(benchmark::State& state)
{
    const int figures = static_cast<int>(state.range(0));
    if (!benchStarted()) {
        state.SkipWithError("the library did not boot");
        return;
    }
    emptyScene();
    if (!readFigures(state, figures))
        return;
    const std::string copy = environment(figures).path + ".copy";
    for (auto _ : state) {
        if (!WriteEnvironment(copy.c_str(), 1, 0, nullptr, 0)) {
            state.SkipWithError("the environment did not write");
            break;
        }
    }
    unlink(copy.c_str());
    state.counters["statements"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * figures * STATEMENTS_PER_FIGURE,
        benchmark::Counter::kIsRate);
    state.counters["figures"] = figures;
}
BENCHMARK(BM_WriteEnvironment)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Apply(sizes);

void BM_DeleteFigures(benchmark::State& state)
{
    const int figures = static_cast<int>(state.range(0));
    if (!benchStarted()) {
        state.SkipWithError("the library did not boot");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        emptyScene();
        const bool read = readFigures(state, figures);
        state.ResumeTiming();
        if (!read)
            break;
        emptyScene();
        if (circlistlength(env->getFigures()) != 0) {
            state.SkipWithError("figures were left after deleting");
            break;
        }
    }
    state.counters["figures"] = figures;
}
BENCHMARK(BM_DeleteFigures)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Apply(sizes);

// ---- one star figure of many joints ----

// Two runs of each size, timed by the benchmark itself: 2,000 and 16,000 joints, or 250 and 2,000
// in a smoke run.
void starRuns(benchmark::internal::Benchmark* benchmark)
{
    benchmark->Unit(benchmark::kMillisecond)->Iterations(2)->UseManualTime();
    for (int joints : {250, 2000, 16000})
        if (benchSmoke() ? joints <= 2000 : joints >= 2000)
            benchmark->Arg(joints);
}

// Sets "growth" (seconds per iteration over those of the benchmark's first, smallest size) and
// "size" (joints over that size's).
void reportGrowth(benchmark::State& state, const char* benchmark, int joints, double seconds,
                  const char* counted = "joints")
{
    static std::map<std::string, std::pair<int, double>> smallest;
    const std::pair<int, double>& first =
        smallest.try_emplace(benchmark, joints, seconds).first->second;
    state.counters["growth"] = first.second > 0 ? seconds / first.second : 0;
    state.counters["size"] = static_cast<double>(joints) / first.first;
    state.counters[counted] = joints;
}

// Reads the star into an emptied scene; false (the benchmark skipped) when it did not read whole.
bool readStar(benchmark::State& state, int joints)
{
    env->clear();
    tnFigure* star = nullptr;
    if (ReadEnvironment(starEnvironment(joints).path.c_str()))
        star = env->findFigure("star");
    if (!star || star->getNJoints() != joints || star->getNSegments() != joints + 1) {
        state.SkipWithError("the star figure did not read");
        return false;
    }
    return true;
}

// Runs the timed step once per iteration after the untimed one, and reports its growth.
template <class Untimed, class Timed>
void timeStar(benchmark::State& state, const char* name, Untimed untimed, Timed timed)
{
    const int joints = static_cast<int>(state.range(0));
    if (!ready(state, starEnvironment(joints)))
        return;
    double total = 0;
    for (auto _ : state) {
        if (!untimed(state, joints))
            break;
        const auto start = std::chrono::steady_clock::now();
        const bool done = timed(state, joints);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count());
        total += took.count();
        if (!done)
            break;
    }
    if (state.iterations() > 0)
        reportGrowth(state, name, joints, total / static_cast<double>(state.iterations()));
}

void BM_ReadStar(benchmark::State& state)
{
    auto clear = [](benchmark::State&, int) { return env->clear() == 1; };
    timeStar(state, "read", clear, readStar);
}
BENCHMARK(BM_ReadStar)->Apply(starRuns);

void BM_WriteStar(benchmark::State& state)
{
    const std::string copy = "/tmp/tarn_bench_star_" + std::to_string(getpid()) + ".env";
    auto write = [&copy](benchmark::State& s, int) {
        if (WriteEnvironment(copy.c_str(), 1, 0, nullptr, 0))
            return true;
        s.SkipWithError("the star did not write");
        return false;
    };
    timeStar(state, "write", readStar, write);
    unlink(copy.c_str());
}
BENCHMARK(BM_WriteStar)->Apply(starRuns);

void BM_ClearStar(benchmark::State& state)
{
    auto clear = [](benchmark::State& s, int) {
        env->clear();
        if (circlistlength(env->getFigures()) == 0)
            return true;
        s.SkipWithError("figures were left after clearing");
        return false;
    };
    timeStar(state, "clear", readStar, clear);
}
BENCHMARK(BM_ClearStar)->Apply(starRuns);

// ---- tarn's own copies of scenes grown in one direction ----

enum class Grown { figures, sceneMaterials, ownMaterials, constraints, motions };

// The smaller of a kind's two sizes; the larger is ten times that.
int smallerSize(Grown kind)
{
    switch (kind) {
    case Grown::figures:
        return 100;
    case Grown::motions:
        return 500;
    default:
        return 1000;
    }
}

const char* grownName(Grown kind)
{
    static const char* const names[] = {"figures", "scene materials", "own materials",
                                        "constraints", "motions"};
    return names[static_cast<int>(kind)];
}

// Everything goes, the scene's materials too, as in a fresh process.
void emptyGrown()
{
    env->clear();
    emptyScene();
    tnMaterialImp::destroy(env, nullptr);
}

// The surface the material scenes' segments use, written once; empty when it could not be.
const std::string& surfacePath()
{
    static const Environment surface(manyparts::triangleSurface(), ".pss");
    return surface.path;
}

std::string grownText(Grown kind, int size)
{
    switch (kind) {
    case Grown::figures:
        return manyparts::figures(size);
    case Grown::sceneMaterials:
        return manyparts::sceneMaterials(size, surfacePath());
    case Grown::ownMaterials:
        return manyparts::ownMaterials(size, surfacePath());
    case Grown::constraints:
        return manyparts::constraints(size);
    case Grown::motions:
        return manyparts::motions(size);
    }
    return std::string();
}

// The scene read from the generated text and saved by tarn, with its motions beside it: the path
// of that copy without ".env" and "_motions.env", empty when either failed. Made once per kind and
// size.
const std::string& tarnCopy(Grown kind, int size)
{
    static std::map<std::pair<int, int>, std::string> made;
    static std::map<std::pair<int, int>, Environment> sources;
    const std::pair<int, int> key(static_cast<int>(kind), size);
    auto at = made.find(key);
    if (at != made.end())
        return at->second;
    const Environment& source = sources.try_emplace(key, grownText(kind, size)).first->second;
    std::string copy = source.path.empty() ? std::string() : source.path + ".copy";
    emptyGrown();
    if (copy.empty() || !env->load(source.path.c_str()) || !env->save((copy + ".env").c_str(), 0) ||
        !env->saveMotions((copy + "_motions.env").c_str(), "w", 0, 1))
        copy.clear();
    emptyGrown();
    return made.emplace(key, copy).first->second;
}

// Two sizes per kind: the smaller and ten times that, or a tenth of the smaller in a smoke run.
void grownRuns(benchmark::internal::Benchmark* benchmark)
{
    // The fastest of three rounds: single rounds of a few milliseconds vary by half on a busy machine.
    benchmark->Unit(benchmark::kMillisecond)->Iterations(benchSmoke() ? 1 : 3)->UseManualTime();
    for (Grown kind : {Grown::figures, Grown::sceneMaterials, Grown::ownMaterials,
                       Grown::constraints, Grown::motions}) {
        const int smaller = smallerSize(kind);
        if (benchSmoke())
            benchmark->Args({static_cast<int>(kind), smaller / 10});
        else
            benchmark->Args({static_cast<int>(kind), smaller})->Args({static_cast<int>(kind),
                                                                      10 * smaller});
    }
}

double secondsOf(const std::function<bool()>& work, bool& done)
{
    const auto start = std::chrono::steady_clock::now();
    done = work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Reads tarn's copy into an emptied scene (timed when the phase is "read"), times the phase's step
// on it (writing is the scene and its motions), and empties the scene (timed when the phase is
// "clear").
void timeGrown(benchmark::State& state, const std::string& phase)
{
    const auto kind = static_cast<Grown>(state.range(0));
    const int size = static_cast<int>(state.range(1));
    if (!benchStarted()) {
        state.SkipWithError("the library did not boot");
        return;
    }
    const std::string& copy = tarnCopy(kind, size);
    if (copy.empty()) {
        state.SkipWithError("the generated scene did not read and save");
        return;
    }
    state.SetLabel(grownName(kind));
    const std::string again = "/tmp/tarn_bench_again_" + std::to_string(getpid()) + ".env";
    const std::string againMotions = again + "_motions.env";
    double best = 0;
    for (auto _ : state) {
        bool read = false, written = true;
        const double reading = secondsOf(
            [&copy] {
                return env->load((copy + ".env").c_str()) == 1 &&
                       env->load((copy + "_motions.env").c_str()) == 1;
            },
            read);
        const double writing =
            phase == "write"
                ? secondsOf(
                      [&again, &againMotions] {
                          return env->save(again.c_str(), 0) == 1 &&
                                 env->saveMotions(againMotions.c_str(), "w", 0, 1) == 1;
                      },
                      written)
                : 0;
        bool cleared = true;
        const double clearing = secondsOf([] { emptyGrown(); return true; }, cleared);
        const double took = phase == "read" ? reading : phase == "write" ? writing : clearing;
        state.SetIterationTime(took);
        best = best == 0 ? took : std::min(best, took);
        if (!read || !written) {
            state.SkipWithError(read ? "the scene did not write" : "tarn's copy did not read");
            break;
        }
    }
    unlink(again.c_str());
    unlink(againMotions.c_str());
    if (state.iterations() > 0)
        reportGrowth(state, (phase + " " + grownName(kind)).c_str(), size, best, "parts");
    state.counters["best_ms"] = best * 1000;
}

void BM_ReadTarnCopy(benchmark::State& state) { timeGrown(state, "read"); }
BENCHMARK(BM_ReadTarnCopy)->Apply(grownRuns);

void BM_WriteTarnCopy(benchmark::State& state) { timeGrown(state, "write"); }
BENCHMARK(BM_WriteTarnCopy)->Apply(grownRuns);

void BM_ClearTarnCopy(benchmark::State& state) { timeGrown(state, "clear"); }
BENCHMARK(BM_ClearTarnCopy)->Apply(grownRuns);

}  // namespace
