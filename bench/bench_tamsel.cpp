// Generated environments of N figures, each of 20 segments with one site each and 19 joints between
// them, in the form the writer gives. Timed are lexing the text of 1,000 figures alone (bytes per
// second), reading N figures into an empty scene with ReadEnvironment (statements per second),
// writing the same N figures back with WriteEnvironment and deleting them again, for N from 160 to
// 10,000 so that the growth with N shows.
//
// With TARN_BENCH_SMOKE set, only the smallest size is read, written and deleted, so that the program ends
// in seconds.
//
// The library boots as a host boots it (tnKit::Init over the source tree's script modules), since
// the readers find their files through the interpreter's file finding.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>

#include "benchHost.h"
#include "gList.h"
#include "tnConstraint.h"
#include "tnFigureFunctions.h"
#include "tnFigureImp.h"
#include "tnFileWriters.h"
#include "tnLexer.h"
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

// The text of N figures and a scratch file holding it, removed at exit.
class Environment {
public:
    explicit Environment(int figures) : text(environmentText(figures))
    {
        char name[] = "/tmp/tarn_bench_XXXXXX.env";
        int fd = mkstemps(name, 4);
        if (fd < 0)
            return;
        close(fd);
        path = name;
        // A file left short fails to read, which the benchmark reports.
        if (FILE* file = std::fopen(name, "w")) {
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
    return made.try_emplace(figures, figures).first->second;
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
    if (!benchStarted()) {
        state.SkipWithError("the library did not boot");
        return;
    }
    if (environment(figures).path.empty()) {
        state.SkipWithError("no scratch file for the environment");
        return;
    }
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

}  // namespace
