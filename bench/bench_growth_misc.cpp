// Work a user repeats, each timed at two sizes ten times apart (Release, best of three rounds, in
// processor time of the calling thread), so that the growth with the size shows: "growth" is a row's time over that of its smaller size,
// beside "size", the size over the smaller one.
// - WriteFigures: tarn's copy of figures of three-rotation joints (100 and 1,000) written again;
//   no joint sets a strength table.
// - StepHumans: N copies of the test human made into humans (10 and 100), timed as they are made,
//   then one simulation step of them all.
// - OwnHumans: N humans (6 and 60), each read from a copy of the test human of its own and made a
//   human standing under follow-feet balance, then five simulation ticks, all timed;
//   OwnHumanTicks times the five ticks alone; OwnHumansChanging five ticks in which now and then
//   a human switches a hand's reach (one human in thirty a tick).
// - OwnFolderHumans: the same, each copy in a folder of its own beside its own surface file;
//   OwnFolderHumansAlike names them all alike (numbering makes them unique).
// - OwnMaterials: one figure of N segments, each of a material of the figure's own (300 and 3,000),
//   read from tarn's copy, written and cleared.
// - BlendedMaterials: N figures (100 and 1,000) whose segments use a material with a blended texture
//   of two more materials of the figure, read from tarn's copy, written and cleared.
// - ExtrudeFaces, DivideFaces: 200 faces of a strip of N quadrilaterals (2,000 and 20,000) extruded
//   or divided at their vertices one after another, without compacting in between.
// - DivideAtEdges: every 250th face of a torus of N quadrilaterals (2,500 and 24,964) divided at
//   its edges, its edges and references asked for before and read once after.
// - DeleteLights: N lights (10,000 and 100,000) made, then deleted newest first.
// - InstallFiles: N files (100 and 1,000) added to the installation, then each found again by name.
//   The installation file is a scratch one: HOME points into a scratch folder before the boot.
// - ReadFiguresAgain: tarn's copy of N figures (300 and 3,000) read into a scene cleared of the
//   same figures; ReadLinkedFiguresAgain the same with a property on each naming the next figure.
// - WritePalette: the user palette of N scene materials named "paint i" (200 and 2,000) saved.
// - WriteAlikeFigureFile: a figure of N segments (300 and 3,000), each using a scene material of
//   its own whose name legalises as the others' do, written as a figure file;
//   WriteAlikeMaterials: the same figure written with the scene.
// - WriteSiteScales: a segment with N site_scale records between its two sites (300 and 3,000)
//   written with the scene.
//
// With TARN_BENCH_SMOKE set, only a tenth of the smaller size runs, once. The timed step of every
// row runs in timedStep, so that an instruction count (callgrind's --toggle-collect) can be
// limited to it.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "benchHost.h"
#include "NonUniformScale.h"
#include "gList.h"
#include "gMatrix.h"
#include "psurf.h"
#include "support/ManyPartScenes.h"
#include "support/PsurfBuilders.h"
#include "tnConstraint.h"
#include "tnConstraintFunctions.h"
#include "tnFigureFunctions.h"
#include "tnFigureImp.h"
#include "tnFileWriters.h"
#include "tnFindfile.h"
#include "tnGlobal.h"
#include "tnHuman.h"
#include "tnHumanFunctions.h"
#include "tnLightSource.h"
#include "tnMaterialImp.h"
#include "tnPsurf.h"
#include "tnScene.h"
#include "tnSegmentImp.h"
#include "tnSim.h"
#include "tnSite.h"

namespace {

// A scratch folder, made once and removed at exit; the installation file lies in it.
const std::string& scratch()
{
    static const struct Folder {
        std::string path;
        Folder()
        {
            char name[] = "/tmp/tarn_growth_XXXXXX";
            if (mkdtemp(name) != nullptr)
                path = name;
        }
        ~Folder()
        {
            std::error_code ignored;
            if (!path.empty())
                std::filesystem::remove_all(path, ignored);
        }
    } folder;
    return folder.path;
}

// Before main, so that the interpreter the boot starts sees the scratch HOME.
const bool homeSet = [] {
    if (scratch().empty())
        return false;
    setenv("HOME", scratch().c_str(), 1);
    return true;
}();

// The processor time the work took on this thread: on a shared machine the wall time mostly tells
// how busy the others were.
double secondsOf(const std::function<void()>& work)
{
    const double start = benchThreadSeconds();
    work();
    return benchThreadSeconds() - start;
}

// "growth" and "size" against the row of the same name at its smaller size, and the best time.
void reportGrowth(benchmark::State& state, const std::string& row, int size, double best)
{
    static std::map<std::string, std::pair<int, double>> smallest;
    const auto& first = smallest.try_emplace(row, size, best).first->second;
    state.counters["growth"] = first.second > 0 ? best / first.second : 0;
    state.counters["size"] = static_cast<double>(size) / first.first;
    state.counters["best_ms"] = best * 1000;
}

__attribute__((noinline)) bool timedStep(const std::function<bool()>& timed) { return timed(); }

// Runs untimed set-up and a timed step per round; reports the best round.
void timeRounds(benchmark::State& state, const std::string& row, const std::function<bool()>& setUp,
                const std::function<bool()>& timed)
{
    if (!benchStarted()) {
        state.SkipWithError("the library did not boot");
        return;
    }
    double best = 0;
    for (auto _ : state) {
        if (!setUp()) {
            state.SkipWithError("the set-up failed");
            return;
        }
        bool done = false;
        const double took = secondsOf([&] { done = timedStep(timed); });
        state.SetIterationTime(took);
        best = best == 0 ? took : std::min(best, took);
        if (!done) {
            state.SkipWithError("the timed step failed");
            return;
        }
    }
    reportGrowth(state, row, static_cast<int>(state.range(0)), best);
}

// The smaller size and ten times that, or the smaller alone in a smoke run.
void twoSizes(benchmark::internal::Benchmark* benchmark, int smaller)
{
    benchmark->Unit(benchmark::kMillisecond)->Iterations(benchSmoke() ? 1 : 3)->UseManualTime();
    if (benchSmoke())
        benchmark->Arg(smaller / 10);
    else
        benchmark->Arg(smaller)->Arg(10 * smaller);
}

std::string writeScratch(const std::string& name, const std::string& text)
{
    const std::string path = scratch() + "/" + name;
    return benchWriteFile(path, [&text](FILE* file) { std::fputs(text.c_str(), file); }) ? path : "";
}

// ---- scenes read from tarn's own copy ----

// The blends' texture file is never shown, only named.
const std::string& surfacePath()
{
    static const std::string path = writeScratch("tex.rgb", "not a picture").empty()
                                        ? std::string()
                                        : writeScratch("triangle.pss", manyparts::triangleSurface());
    return path;
}

// One figure of count segments, each of a material of the figure's own.
std::string ownMaterials(int count)
{
    std::string text = "figure owner {\n";
    for (int m = 0; m < count; ++m)
        text += "    attribute m" + std::to_string(m) + " { color = (1, " + std::to_string(m % 10) +
                " / 10, 0); }\n";
    for (int s = 0; s < count; ++s) {
        const std::string n = std::to_string(s);
        text += "    segment s" + n + " { psurf = \"" + surfacePath() + "\"; attribute = m" + n +
                "; }\n    site s" + n + ".p { }\n";
    }
    for (int j = 1; j < count; ++j)
        text += "    joint j" + std::to_string(j) + " { connect s0.p to s" + std::to_string(j) + ".p; }\n";
    return text + "    root = s0.p;\n}\n";
}

// count figures whose one segment uses a material blending two more of the figure's own.
std::string blendedMaterials(int count)
{
    std::string text;
    for (int f = 0; f < count; ++f) {
        text += "figure blend" + std::to_string(f) + " {\n";
        text += "    attribute red { color = (1, 0, 0); }\n    attribute blue { color = (0, 0, 1); }\n";
        text += "    attribute mix { texture = (\"tex.rgb\", \"a\", 1, red, blue); }\n";
        text += "    segment body { psurf = \"" + surfacePath() + "\"; attribute = mix; }\n";
        text += "    site body.in { }\n    root = body.in;\n}\n";
    }
    return text;
}

// Figures as manyparts::figures makes them, each with a property naming the next.
std::string linkedFigures(int count)
{
    std::string text = manyparts::figures(count);
    for (int f = 0; f + 1 < count; ++f)
        text += "figure fig" + std::to_string(f) + "->next = (figure)fig" + std::to_string(f + 1) +
                ";\n";
    return text;
}

enum Scene { FIGURES, OWN_MATERIALS, BLENDED, LINKED_FIGURES };

// Tarn's copy of the generated scene, made once per kind and size; empty when it failed.
const std::string& tarnCopy(Scene kind, int size)
{
    static std::map<std::pair<int, int>, std::string> made;
    const auto key = std::make_pair(static_cast<int>(kind), size);
    if (auto at = made.find(key); at != made.end())
        return at->second;
    const std::string text = kind == FIGURES          ? manyparts::figures(size)
                             : kind == OWN_MATERIALS  ? ownMaterials(size)
                             : kind == LINKED_FIGURES ? linkedFigures(size)
                                                      : blendedMaterials(size);
    const std::string name = std::to_string(kind) + "_" + std::to_string(size);
    const std::string source = writeScratch(name + ".env", text);
    std::string copy = scratch() + "/" + name + "_copy.env";
    benchEmptyScene();
    if (source.empty() || env->load(source.c_str()) != 1 || env->save(copy.c_str(), 0) != 1)
        copy.clear();
    benchEmptyScene();
    return made.emplace(key, copy).first->second;
}

// READ_AGAIN reads into a scene that held the same figures and was cleared.
enum Phase { READ, WRITE, CLEAR, READ_AGAIN };

void timeCopy(benchmark::State& state, Scene kind, Phase phase, const std::string& row)
{
    const int size = static_cast<int>(state.range(0));
    const std::string& copy = benchStarted() ? tarnCopy(kind, size) : std::string();
    const std::string again = scratch() + "/again.env";
    auto load = [&copy] { return !copy.empty() && env->load(copy.c_str()) == 1; };
    auto write = [&again] { return env->save(again.c_str(), 0) == 1; };
    auto clear = [] { benchEmptyScene(); return true; };
    if (phase == READ)
        timeRounds(state, row, [&] { benchEmptyScene(); return !copy.empty(); }, load);
    else if (phase == READ_AGAIN)
        timeRounds(state, row, [&] { benchEmptyScene(); return load() && env->clear() == 1; }, load);
    else if (phase == WRITE)
        timeRounds(state, row, [&] { benchEmptyScene(); return load(); }, write);
    else
        timeRounds(state, row, [&] { benchEmptyScene(); return load(); }, clear);
    benchEmptyScene();
}

// Each row of a scene read from tarn's copy: its name, scene, phase and smaller size.
const struct CopyRow {
    const char* name;
    Scene scene;
    Phase phase;
    int smaller;
} copyRows[] = {
    {"BM_WriteFigures", FIGURES, WRITE, 100},
    {"BM_ReadOwnMaterials", OWN_MATERIALS, READ, 300},
    {"BM_WriteOwnMaterials", OWN_MATERIALS, WRITE, 300},
    {"BM_ClearOwnMaterials", OWN_MATERIALS, CLEAR, 300},
    {"BM_ReadBlendedMaterials", BLENDED, READ, 100},
    {"BM_WriteBlendedMaterials", BLENDED, WRITE, 100},
    {"BM_ClearBlendedMaterials", BLENDED, CLEAR, 100},
    {"BM_ReadFiguresAgain", FIGURES, READ_AGAIN, 300},
    {"BM_ReadLinkedFiguresAgain", LINKED_FIGURES, READ_AGAIN, 300},
};

const bool copyRowsRegistered = [] {
    for (const CopyRow& row : copyRows)
        twoSizes(benchmark::RegisterBenchmark(row.name, [&row](benchmark::State& state) {
                     timeCopy(state, row.scene, row.phase, row.name);
                 }),
                 row.smaller);
    return true;
}();

// ---- material names ----

// The count-th of names that no two share and that all legalise to "x___".
std::string alikeName(int count)
{
    static const char marks[] = " ,-+*/!?@#$%^&()=[]{}<>~|:;";
    constexpr int kinds = sizeof marks - 1;
    return std::string("x") + marks[count % kinds] + marks[count / kinds % kinds] +
           marks[count / kinds / kinds % kinds];
}

std::vector<tnMaterial*> sceneMaterials(int count, std::string (*name)(int))
{
    std::vector<tnMaterial*> made;
    for (int m = 0; m < count; ++m)
        made.push_back(tnMaterial::create(name(m).c_str()));
    return made;
}

std::string paintName(int m) { return "paint " + std::to_string(m); }

void BM_WritePalette(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    gList* palette = nullptr;
    auto setUp = [&] {
        gList::destroy(&palette, nullptr);
        benchEmptyScene();
        for (tnMaterial* material : sceneMaterials(count, paintName))
            gList::append(&palette, material);
        return homeSet;
    };
    timeRounds(state, "palette", setUp, [&] { return tnMaterial::saveUserPalette(palette) == 1; });
    gList::destroy(&palette, nullptr);
    benchEmptyScene();
}
BENCHMARK(BM_WritePalette)->Apply([](benchmark::internal::Benchmark* b) { twoSizes(b, 200); });

// A figure of count surfaced segments hanging from its first, each given a scene material.
tnFigureImp* paintedFigure(int count)
{
    std::string text = "figure painted {\n";
    for (int s = 0; s < count; ++s)
        text += "    segment s" + std::to_string(s) + " { psurf = \"" + surfacePath() +
                "\"; }\n    site s" + std::to_string(s) + ".p { }\n";
    for (int j = 1; j < count; ++j)
        text += "    joint j" + std::to_string(j) + " { connect s0.p to s" + std::to_string(j) +
                ".p; }\n";
    const std::string path = writeScratch("painted.env", text + "    root = s0.p;\n}\n");
    tnFigure* figure = !path.empty() && env->load(path.c_str()) == 1 ? env->findFigure("painted")
                                                                      : nullptr;
    if (!figure)
        return nullptr;
    const std::vector<tnMaterial*> materials = sceneMaterials(count, alikeName);
    int s = 0;
    for (tnSegment* segment : gList::snapshot<tnSegment>(figure->getSegments()))
        segment->setMaterial(materials[static_cast<size_t>(s++)]);
    return static_cast<tnFigureImp*>(figure);
}

void BM_WriteAlikeFigureFile(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const std::string path = scratch() + "/painted.fig";
    tnFigureImp* figure = nullptr;
    auto setUp = [&] {
        benchEmptyScene();
        figure = paintedFigure(count);
        return figure != nullptr;
    };
    timeRounds(state, "alike figure file", setUp,
               [&] { return WriteFigureFile(figure, path.c_str(), 1, 1, nullptr, 1) == 1; });
    benchEmptyScene();
}
BENCHMARK(BM_WriteAlikeFigureFile)->Apply([](benchmark::internal::Benchmark* b) {
    twoSizes(b, 300);
});

// Scene materials are written where a figure uses them.
void BM_WriteAlikeMaterials(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const std::string path = scratch() + "/alike.env";
    auto setUp = [count] {
        benchEmptyScene();
        return paintedFigure(count) != nullptr;
    };
    timeRounds(state, "alike materials", setUp, [&] { return env->save(path.c_str(), 0) == 1; });
    benchEmptyScene();
}
BENCHMARK(BM_WriteAlikeMaterials)->Apply([](benchmark::internal::Benchmark* b) {
    twoSizes(b, 300);
});

// ---- scaling records ----

// One segment between whose two sites count site_scale records taper it, as the field does.
bool scaledSegment(int count)
{
    const std::string text = "figure tapered {\n    segment body { psurf = \"" + surfacePath() +
                             "\"; }\n    site body.a { location = trans(0 cm, 1 cm, 0 cm); }\n"
                             "    site body.b { location = trans(10 cm, 2 cm, 1 cm); }\n"
                             "    root = body.a;\n}\n";
    const std::string path = writeScratch("tapered.env", text);
    if (path.empty() || env->load(path.c_str()) != 1)
        return false;
    auto* segment = static_cast<tnSegmentImp*>(env->findSegment("tapered.body"));
    tnSite* a = env->findSite("tapered.body.a");
    tnSite* b = env->findSite("tapered.body.b");
    if (!segment || !a || !b)
        return false;
    float s1[3] = {1, 1, 1}, s2[3] = {1, 1.0001f, 0.9999f};
    for (int r = 0; r < count; ++r) {
        (new NonUniformScale(segment, a, b, 0, s1, s2))->attach(segment->getAttachmentList());
        gMatrix m1, m2;
        GetSiteLocation(a, &m1);
        GetSiteLocation(b, &m2);
        if (!TwoEndsScaledSegment(segment, m1.m[3], s1, m2.m[3], s2, 0, 0))
            return false;
    }
    return true;
}

void BM_WriteSiteScales(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const std::string path = scratch() + "/tapered_copy.env";
    timeRounds(state, "site scales", [count] { benchEmptyScene(); return scaledSegment(count); },
               [&] { return env->save(path.c_str(), 0) == 1; });
    benchEmptyScene();
}
BENCHMARK(BM_WriteSiteScales)->Apply([](benchmark::internal::Benchmark* b) { twoSizes(b, 300); });

// ---- humans ----

// N copies of the test human made into humans standing under follow-feet balance.
bool makeHumans(int count)
{
    const std::string file = std::string(TARN_SOURCE_ROOT) + "/tests/data/human/human.fig";
    tn.simulationMode = 0;
    for (int h = 0; h < count; ++h) {
        tnFigureImp* figure = tnFigureImp::readFromFile(file.c_str(), "human");
        if (figure == nullptr || !figure->setName(("human" + std::to_string(h)).c_str()))
            return false;
        gMatrix place;
        place.setTranslation(gVector(200.0f * h, 0, 0));
        figure->setLocation(&place);
        tnHuman* human = InitHumanFigureConstraints(figure);
        if (human == nullptr)
            return false;
        human->setBalanceControl(tnHuman::FOLLOW_FEET, 0.5f, 0.0f);
    }
    return true;
}

void BM_MakeHumans(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    timeRounds(state, "make humans", [] { benchEmptyScene(); return true; }, [count] { return makeHumans(count); });
    benchEmptyScene();
}
BENCHMARK(BM_MakeHumans)->Apply([](benchmark::internal::Benchmark* b) { twoSizes(b, 10); });

void BM_StepHumans(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    auto setUp = [count] {
        benchEmptyScene();
        if (!makeHumans(count))
            return false;
        tn.simulationMode = 1;
        tnSim::setTimeLimit(0);
        tnSim::advance();
        return true;
    };
    timeRounds(state, "step humans", setUp, [] { tnSim::advance(); return true; });
    tn.simulationMode = 0;
    benchEmptyScene();
}
BENCHMARK(BM_StepHumans)->Apply([](benchmark::internal::Benchmark* b) { twoSizes(b, 10); });

// The test human's file copied count times into the scratch folder, its surface beside them; or,
// as a user who copies a human's folder per person would, each copy in a folder of its own with
// its own surface.
std::vector<std::string> humanCopies(int count, bool ownFolders)
{
    const std::string source = std::string(TARN_SOURCE_ROOT) + "/tests/data/human/";
    const auto skip = std::filesystem::copy_options::skip_existing;
    std::vector<std::string> copies;
    std::error_code failed;
    for (int h = 0; h < count && !failed; ++h) {
        const std::string n = std::to_string(h);
        const std::string folder = scratch() + (ownFolders ? "/person" + n : "");
        std::filesystem::create_directories(folder, failed);
        if (!failed)
            std::filesystem::copy_file(source + "part.pss", folder + "/part.pss", skip, failed);
        copies.push_back(folder + (ownFolders ? "/human.fig" : "/human" + n + ".fig"));
        if (!failed)
            std::filesystem::copy_file(source + "human.fig", copies.back(), skip, failed);
    }
    return failed ? std::vector<std::string>() : copies;
}

// Each human is renamed as it is read, so that the next read finds its file's name free: to a name
// of its own, or all to one name that numbering makes unique.
bool makeOwnHumans(const std::vector<std::string>& files, bool alike)
{
    tn.simulationMode = 0;
    for (size_t h = 0; h < files.size(); ++h) {
        tnFigureImp* figure = tnFigureImp::readFromFile(files[h].c_str(), "human");
        const std::string name = alike ? "person" : "human" + std::to_string(h);
        if (figure == nullptr || !figure->setName(name.c_str()))
            return false;
        gMatrix place;
        place.setTranslation(gVector(200.0f * static_cast<float>(h), 0, 0));
        figure->setLocation(&place);
        tnHuman* human = InitHumanFigureConstraints(figure);
        if (human == nullptr)
            return false;
        human->setBalanceControl(tnHuman::FOLLOW_FEET, 0.5f, 0.0f);
    }
    return true;
}

// Outside any lambda, so that an instruction count can be limited to it (callgrind's
// --toggle-collect with the function's name).
__attribute__((noinline)) bool fiveTicks()
{
    tn.simulationMode = 1;
    tnSim::setTimeLimit(0);
    for (int tick = 0; tick < 5; ++tick)
        tnSim::advance();
    tn.simulationMode = 0;
    return true;
}

__attribute__((noinline)) bool makeOwnHumansAndStep(const std::vector<std::string>& files,
                                                  bool alike)
{
    return makeOwnHumans(files, alike) && fiveTicks();
}

void timeOwnHumans(benchmark::State& state, const std::string& row, bool ownFolders, bool alike)
{
    // A smoke run's tenth of six is one human.
    const int count = std::max(1, static_cast<int>(state.range(0)));
    const std::vector<std::string> files = humanCopies(count, ownFolders);
    auto setUp = [&files] { benchEmptyScene(); return !files.empty(); };
    timeRounds(state, row, setUp, [&] { return makeOwnHumansAndStep(files, alike); });
    benchEmptyScene();
}

void BM_OwnHumans(benchmark::State& state) { timeOwnHumans(state, "own humans", false, false); }
BENCHMARK(BM_OwnHumans)->Apply([](benchmark::internal::Benchmark* b) { twoSizes(b, 6); });

// The five ticks alone: each human's change of its own constraints must cost that human only.
void BM_OwnHumanTicks(benchmark::State& state)
{
    const int count = std::max(1, static_cast<int>(state.range(0)));
    const std::vector<std::string> files = humanCopies(count, false);
    auto setUp = [&files] { benchEmptyScene(); return !files.empty() && makeOwnHumans(files, false); };
    timeRounds(state, "own human ticks", setUp, fiveTicks);
    benchEmptyScene();
}
BENCHMARK(BM_OwnHumanTicks)->Apply([](benchmark::internal::Benchmark* b) { twoSizes(b, 6); });

// Five ticks in which a human now and then switches a hand's reach on or off, one human in
// thirty a tick: six humans see one change in the five ticks, sixty two changes every tick. Each
// change must cost its own human only.
__attribute__((noinline)) bool fiveTicksWithChanges(const std::vector<tnHuman*>& humans)
{
    tn.simulationMode = 1;
    for (int tick = 0; tick < 5; ++tick) {
        for (size_t h = 0; h < humans.size(); ++h)
            if ((h + 6 * static_cast<size_t>(tick)) % 30 == 0) {
                tnConstraint* hand = humans[h]->getHandConstraint(tick % 2);
                SetConstraintStatus(hand, hand->isActive() ? 0 : 1);
            }
        tnSim::advance();
    }
    tn.simulationMode = 0;
    return true;
}

void BM_OwnHumansChanging(benchmark::State& state)
{
    const int count = std::max(1, static_cast<int>(state.range(0)));
    const std::vector<std::string> files = humanCopies(count, false);
    std::vector<tnHuman*> humans;
    auto setUp = [&] {
        benchEmptyScene();
        humans.clear();
        if (files.empty() || !makeOwnHumans(files, false))
            return false;
        for (tnFigure* figure : gList::snapshot<tnFigure>(env->humans))
            humans.push_back(figure->getHuman());
        // The sets are made by the first tick; the timed ticks start from them.
        tn.simulationMode = 1;
        tnSim::setTimeLimit(0);
        tnSim::advance();
        tn.simulationMode = 0;
        return humans.size() == files.size();
    };
    timeRounds(state, "own humans changing", setUp, [&] { return fiveTicksWithChanges(humans); });
    benchEmptyScene();
}
BENCHMARK(BM_OwnHumansChanging)->Apply([](benchmark::internal::Benchmark* b) { twoSizes(b, 6); });

void BM_OwnFolderHumans(benchmark::State& state)
{
    timeOwnHumans(state, "own folder humans", true, false);
}
BENCHMARK(BM_OwnFolderHumans)->Apply([](benchmark::internal::Benchmark* b) { twoSizes(b, 6); });

void BM_OwnFolderHumansAlike(benchmark::State& state)
{
    timeOwnHumans(state, "own folder humans alike", true, true);
}
BENCHMARK(BM_OwnFolderHumansAlike)->Apply([](benchmark::internal::Benchmark* b) {
    twoSizes(b, 6);
});

// ---- surface edits ----

constexpr int EDITS = 200;

// 200 of the strip's first faces, picked at random, edited one after another.
void timeFaceEdits(benchmark::State& state, const std::string& row, int (*edit)(tnPsurf*, int))
{
    const int faces = static_cast<int>(state.range(0));
    PsurfPtr strip;
    std::vector<int> picked;
    auto setUp = [&] {
        strip = quadStrip(faces);
        getpsurffields(strip.get(), tnGeometry::FACE_NORMAL | tnGeometry::FACE_CENTER);
        std::mt19937 random(94);
        picked.clear();
        for (int i = 0; i < EDITS; ++i)
            picked.push_back(std::uniform_int_distribution<int>(0, faces - 1)(random));
        return strip != nullptr;
    };
    auto edits = [&] {
        int done = 0;
        for (int f : picked)
            done += edit(strip.get(), f);
        return done == EDITS;
    };
    timeRounds(state, row, setUp, edits);
}

int extrudeHalf(tnPsurf* s, int f) { return extrudeface(s, f, 0.5f); }

void BM_ExtrudeFaces(benchmark::State& state) { timeFaceEdits(state, "extrude", extrudeHalf); }
BENCHMARK(BM_ExtrudeFaces)->Apply([](benchmark::internal::Benchmark* b) { twoSizes(b, 2000); });

void BM_DivideFaces(benchmark::State& state) { timeFaceEdits(state, "divide", dividefaceatvertices); }
BENCHMARK(BM_DivideFaces)->Apply([](benchmark::internal::Benchmark* b) { twoSizes(b, 2000); });

constexpr unsigned TOPOLOGY = tnGeometry::NODE_FACE_REFS | tnGeometry::NODE_EDGE_REFS |
                             tnGeometry::EDGE_HEAD | tnGeometry::EDGE_TAIL |
                             tnGeometry::EDGE_LEFT_FACE | tnGeometry::EDGE_RIGHT_FACE |
                             tnGeometry::FACE_EDGE;

// Outside any lambda, so that an instruction count can be limited to it.
__attribute__((noinline)) bool divideEvery250th(tnPsurf* s)
{
    const int faces = s->nfaces;
    int done = 0, asked = 0;
    for (int f = 0; f < faces; f += 250, ++asked)
        done += dividefaceatedges(s, f);
    return done == asked && getpsurffields(s, TOPOLOGY) == 0;
}

void BM_DivideAtEdges(benchmark::State& state)
{
    const int side = static_cast<int>(std::lround(std::sqrt(static_cast<double>(state.range(0)))));
    PsurfPtr torus;
    auto setUp = [&] {
        torus = quadTorus(side);
        return getpsurffields(torus.get(), TOPOLOGY) == 0;
    };
    timeRounds(state, "divide at edges", setUp, [&] { return divideEvery250th(torus.get()); });
}
BENCHMARK(BM_DivideAtEdges)->Apply([](benchmark::internal::Benchmark* b) { twoSizes(b, 2500); });

// ---- lights ----

void BM_DeleteLights(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    std::vector<tnLightSource*> lights;
    auto setUp = [&] {
        lights.clear();
        for (int i = 0; i < count; ++i)
            lights.push_back(NewLight(nullptr, nullptr, nullptr));
        return true;
    };
    auto newestFirst = [&] {
        const int before = CountLights();
        for (auto at = lights.rbegin(); at != lights.rend(); ++at)
            DeleteLight(*at);
        return CountLights() == before - count;
    };
    timeRounds(state, "delete lights", setUp, newestFirst);
}
BENCHMARK(BM_DeleteLights)->Apply([](benchmark::internal::Benchmark* b) { twoSizes(b, 10000); });

// ---- the installation ----

void BM_InstallFiles(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const std::string folder = scratch() + "/installed" + std::to_string(count);
    auto setUp = [&] {
        std::error_code ignored;
        std::filesystem::create_directories(folder, ignored);
        if (!homeSet || !std::filesystem::is_directory(folder))
            return false;
        for (int i = 0; i < count; ++i)
            if (writeScratch("installed" + std::to_string(count) + "/f" + std::to_string(i) + ".txt", "x").empty())
                return false;
        // An empty installation to start from.
        for (int i = getnuminstalledfiles(); i > 0; --i) {
            char* first = nullptr;
            const bool removed = getinstalledfiles(&first, 1) == 1 && removeinstalledfile(first);
            std::free(first);
            if (!removed)
                return false;
        }
        return true;
    };
    auto installAndFind = [&] {
        for (int i = 0; i < count; ++i)
            if (!installfile((folder + "/f" + std::to_string(i) + ".txt").c_str()))
                return false;
        for (int i = 0; i < count; ++i)
            if (!installedfile(nullptr, ("f" + std::to_string(i) + ".txt").c_str()))
                return false;
        return true;
    };
    timeRounds(state, "install", setUp, installAndFind);
}
BENCHMARK(BM_InstallFiles)->Apply([](benchmark::internal::Benchmark* b) { twoSizes(b, 100); });

}  // namespace
