// A generated environment of 1,000 figures, each of 20 segments with one site each and 19 joints
// between them, in the form the writer gives. Timed are lexing its text alone (bytes per second)
// and reading it into an empty scene with ReadEnvironment (statements per second).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "gList.h"
#include "tnConstraint.h"
#include "tnFigureFunctions.h"
#include "tnFigureImp.h"
#include "tnGlobal.h"
#include "tnKeywords.h"
#include "tnLexer.h"
#include "tnMessages.h"
#include "tnPlatform.h"
#include "tnReaders.h"
#include "tnScene.h"
#include "tnTypeTable.h"

namespace {

constexpr int FIGURES = 1000;
constexpr int PARTS = 20;

// Per figure: the figure block, and per segment its block, its site block with a location field;
// per joint its block and its connect statement.
constexpr int STATEMENTS_PER_FIGURE = 1 + PARTS * 3 + (PARTS - 1) * 2;

class Environment {
public:
    Environment()
    {
        auto quiet = [](char*, int) { return 1; };
        seterrorhandler(quiet);
        setwarninghandler(quiet);
        setinfohandler(quiet);
        setfileinfohandler(quiet);
        tnPlatform::Init();
        tnGlobal::setStartValues();
        InitTamselParser();
        tnScene::Init();
        tnTypeTable::Init();

        for (int f = 0; f < FIGURES; ++f) {
            text += "figure fig" + std::to_string(f) + " {\n";
            for (int s = 0; s < PARTS; ++s) {
                std::string seg = "seg" + std::to_string(s);
                text += "    segment " + seg + " { }\n";
                text += "    site " + seg + ".p { location = trans(0 cm, " + std::to_string(s) +
                        " cm, 0 cm) * xyz(0 deg, 90 deg, 0 deg); }\n";
            }
            for (int j = 0; j + 1 < PARTS; ++j)
                text += "    joint j" + std::to_string(j) + " {\n        connect seg" +
                        std::to_string(j) + ".p to seg" + std::to_string(j + 1) + ".p;\n    }\n";
            text += "}\n";
        }
        char name[] = "/tmp/tarn_bench_XXXXXX.env";
        int fd = mkstemps(name, 4);
        if (fd >= 0) {
            close(fd);
            path = name;
            FILE* file = std::fopen(name, "w");
            std::fwrite(text.data(), 1, text.size(), file);
            std::fclose(file);
        }
    }
    ~Environment()
    {
        if (!path.empty())
            unlink(path.c_str());
    }

    std::string text;
    std::string path;
};

Environment& environment()
{
    static Environment e;
    return e;
}

void emptyScene()
{
    for (tnConstraint* c : gList::snapshot<tnConstraint>(env->getConstraints()))
        DeleteConstraint(c);
    for (tnFigure* figure : gList::snapshot<tnFigure>(env->getFigures()))
        DeleteFigure(static_cast<tnFigureImp*>(figure));
}

void BM_Lex(benchmark::State& state)
{
    const std::string& text = environment().text;
    for (auto _ : state) {
        sinitlex(text.c_str(), "tamsel: ");
        int tokens = 0;
        while (dolex() != LX_EOF)
            ++tokens;
        terminatelex();
        benchmark::DoNotOptimize(tokens);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_Lex)->Unit(benchmark::kMillisecond);

void BM_ReadEnvironment(benchmark::State& state)
{
    const std::string& path = environment().path;
    for (auto _ : state) {
        state.PauseTiming();
        emptyScene();
        state.ResumeTiming();
        if (!ReadEnvironment(path.c_str()))
            state.SkipWithError("the environment did not read");
    }
    state.counters["statements"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * FIGURES * STATEMENTS_PER_FIGURE,
        benchmark::Counter::kIsRate);
    state.counters["figures"] = static_cast<double>(circlistlength(env->getFigures()));
}
BENCHMARK(BM_ReadEnvironment)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
