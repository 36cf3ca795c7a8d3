// Rig reading: one generated submesh of 65,536 vertices, each bound to four bones, in a Cal3D XML
// mesh file (fixed seed, written to a scratch directory), read by Tarn's rig reader beside Cal3D
// 0.11's loadCoreMesh on the same file.
//
// Tarn reads it as a host's skin does: the rig reader takes a configuration naming the test rig's
// skeleton, one material and that mesh file, for the anthropometric test human, and everything it
// made is freed after each read. The figure's material carries its number after the first read, so
// later reads read the mesh file alone beside the short configuration and skeleton. Cal3D loads
// the mesh file alone. The goal is Tarn at no more than half of Cal3D's time.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "benchHost.h"
#include "tnFigureImp.h"
#include "tnMaterial.h"
#include "tnMeshGeometry.h"
#include "tnParseMesh.h"

#if TARN_BENCH_CAL3D
#include <cal3d/cal3d.h>
#endif

namespace {

constexpr int kBones = 10;  // the test rig's skeleton
constexpr unsigned kSeed = 20261216;
constexpr double kGoalRatio = 0.5;

int vertexCount() { return benchSmoke() ? 2000 : 65536; }

// The generated rig's files in a scratch directory, removed with it.
struct RigFiles {
    std::string dir;
    int vertices = 0;
    int faces = 0;

    RigFiles();
    ~RigFiles() { std::filesystem::remove_all(dir); }
    std::string path(const char* name) const { return dir + "/" + name; }

private:
    bool writeMesh() const;
    bool writeRest() const;
};

RigFiles::RigFiles()
{
    // No '_' or '.' in the directory: the material is named after its file name.
    char name[] = "/tmp/tarnrigreadXXXXXX";
    if (!mkdtemp(name)) {
        std::perror("bench_rig_read: scratch directory");
        std::exit(1);
    }
    dir = name;
    vertices = vertexCount();
    faces = vertices - 2;
    if (!writeMesh() || !writeRest()) {
        std::fprintf(stderr, "bench_rig_read: cannot write the rig into %s\n", dir.c_str());
        std::exit(1);
    }
}

bool RigFiles::writeMesh() const
{
    std::mt19937 engine(kSeed);
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(engine); };
    return benchWriteFile(path("body.xmf"), [&](FILE* f) {
        std::fprintf(f, "<?xml version=\"1.0\"?>\n<HEADER MAGIC=\"XMF\" VERSION=\"919\" />\n");
        std::fprintf(f, "<MESH ID=\"0\" NUMSUBMESH=\"1\">\n");
        std::fprintf(f,
                     "    <SUBMESH NUMVERTICES=\"%d\" NUMFACES=\"%d\" MATERIAL=\"0\" NUMLODSTEPS=\"0\" "
                     "NUMSPRINGS=\"0\" NUMTEXCOORDS=\"0\">\n",
                     vertices, faces);
        for (int v = 0; v < vertices; ++v) {
            std::fprintf(f, "        <VERTEX ID=\"%d\" NUMINFLUENCES=\"4\">\n", v);
            std::fprintf(f, "            <POS>%.9g %.9g %.9g</POS>\n", uniform(-50, 50), uniform(-50, 50),
                         uniform(-90, 90));
            std::fprintf(f, "            <NORM>%.9g %.9g %.9g</NORM>\n", uniform(-1, 1), uniform(-1, 1),
                         uniform(-1, 1));
            std::array<int, kBones> bones;
            for (int b = 0; b < kBones; ++b)
                bones[b] = b;
            float weights[4], sum = 0;
            for (int i = 0; i < 4; ++i) {
                std::swap(bones[i], bones[i + engine() % (kBones - i)]);
                weights[i] = uniform(0.05f, 1.0f);
                sum += weights[i];
            }
            for (int i = 0; i < 4; ++i)
                std::fprintf(f, "            <INFLUENCE ID=\"%d\">%.9g</INFLUENCE>\n", bones[i], weights[i] / sum);
            std::fprintf(f, "        </VERTEX>\n");
        }
        for (int l = 0; l < faces; ++l)
            std::fprintf(f, "        <FACE VERTEXID=\"%d %d %d\" />\n", l, l + 1, l + 2);
        std::fprintf(f, "    </SUBMESH>\n</MESH>\n");
    });
}

// The configuration, a copy of the test rig's skeleton, the material and the mesh name.
bool RigFiles::writeRest() const
{
    const std::string data = std::string(TARN_SOURCE_ROOT) + "/tests/data/skin/";
    std::error_code failed;
    std::filesystem::copy_file(data + "rig_skeleton.xsf", path("skeleton.xsf"), failed);
    return !failed && benchWriteFile(path("rig.cfg"), [&](FILE* f) {
        std::fprintf(f, "skeleton=%s\nnfiles=1\nnsubmeshes=1\nmesh=%s\nnmaterials=1\nmaterial=%s\n"
                        "names=%s\nntwistbones=0\n",
                     path("skeleton.xsf").c_str(), path("body.xmf").c_str(), path("mat_skin.xrf").c_str(),
                     path("names.txt").c_str());
    }) && benchWriteFile(path("mat_skin.xrf"), [](FILE* f) {
        std::fprintf(f, "<?xml version=\"1.0\"?>\n<HEADER MAGIC=\"XRF\" VERSION=\"919\" />\n<MATERIAL NUMMAPS=\"0\">\n"
                        "<AMBIENT>255 204 178 0</AMBIENT>\n<DIFFUSE>255 204 178 0</DIFFUSE>\n"
                        "<SPECULAR>255 255 255 0</SPECULAR>\n<SHININESS>10</SHININESS>\n</MATERIAL>\n");
    }) && benchWriteFile(path("names.txt"), [](FILE* f) { std::fprintf(f, "0 body\n"); });
}

RigFiles& rigFiles()
{
    static RigFiles files;
    return files;
}

tnFigureImp* testHuman()
{
    static tnFigureImp* figure = [] {
        benchStart();
        const std::string path = std::string(TARN_SOURCE_ROOT) + "/tests/data/human/anthro_human.fig";
        return tnFigureImp::readFromFile(path.c_str(), "human");
    }();
    return figure;
}

// One whole read of the rig by the rig reader, everything it made freed; "" when the submesh came
// back whole, else what was wrong.
std::string readRig(tnFigureImp* figure)
{
    std::string config = rigFiles().path("rig.cfg");
    int ok = 0;
    tnBone** bones = nullptr;
    tnMeshGeometry** meshes = nullptr;
    tnTwistLink** twistLinks = nullptr;
    tnLandmarkImpl** landmarks = nullptr;
    tnNormalLine** normalLines = nullptr;
    tnLandmarkLine** landmarkLines = nullptr;
    tnCrossSection** twoLine = nullptr;
    tnCrossSection** pointNormal = nullptr;
    tnBodySection** bodySections = nullptr;
    int nLandmarks = 0, nNormalLines = 0, nLandmarkLines = 0, nTwoLine = 0, nPointNormal = 0, nBodySections = 0;
    auto* reader = new tnParseMesh(&ok, &config[0], &bones, figure, &meshes, &twistLinks, &landmarks, &nLandmarks,
                                   &normalLines, &nNormalLines, &landmarkLines, &nLandmarkLines, &twoLine, &nTwoLine,
                                   &pointNormal, &nPointNormal, &bodySections, &nBodySections);
    std::string wrong;
    if (!ok || reader->getNumMeshes() != 1 || !meshes || !meshes[0])
        wrong = "the rig reader did not read the generated rig";
    else if (meshes[0]->getNumNodes() != rigFiles().vertices || meshes[0]->getNumFaces() != rigFiles().faces)
        wrong = "the rig reader's submesh has not the generated vertices and faces";
    const int meshCount = reader->getNumMeshes();
    reader->freeRigStructures(&bones, &twistLinks, reader->getNumTwistLinks(), &landmarks, nLandmarks, &normalLines,
                              nNormalLines, &landmarkLines, nLandmarkLines, &twoLine, nTwoLine, &pointNormal,
                              nPointNormal, &bodySections, &nBodySections);
    for (int k = 0; meshes && k < meshCount; ++k)
        delete meshes[k];
    delete[] meshes;
    delete reader;
    return wrong;
}

using Clock = std::chrono::steady_clock;

// ns per vertex of each side's last timing, for the ratio.
double g_tarnNsPerVertex = 0;
double g_cal3dNsPerVertex = 0;

double nsPerVertex(Clock::time_point start, benchmark::State& state)
{
    const double ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
    return ns / (static_cast<double>(state.iterations()) * rigFiles().vertices);
}

#if TARN_BENCH_CAL3D

void ReadMesh_cal3d(benchmark::State& state)
{
    const std::string path = rigFiles().path("body.xmf");
    {
        CalCoreMeshPtr mesh = CalLoader::loadCoreMesh(path);
        if (!mesh || mesh->getCoreSubmeshCount() != 1 ||
            static_cast<int>(mesh->getCoreSubmesh(0)->getVectorVertex().size()) != rigFiles().vertices) {
            state.SkipWithError("Cal3D did not load the generated mesh file");
            return;
        }
    }
    const Clock::time_point start = Clock::now();
    for (auto _ : state) {
        CalCoreMeshPtr mesh = CalLoader::loadCoreMesh(path);
        benchmark::DoNotOptimize(mesh.get());
    }
    g_cal3dNsPerVertex = nsPerVertex(start, state);
    state.counters["vertices"] = rigFiles().vertices;
    state.counters["ns_per_vertex"] = g_cal3dNsPerVertex;
}
BENCHMARK(ReadMesh_cal3d)->Unit(benchmark::kMillisecond);

#endif

void ReadMesh_tarn(benchmark::State& state)
{
    tnFigureImp* figure = testHuman();
    if (!figure) {
        state.SkipWithError("the anthropometric test human cannot be read");
        return;
    }
    rigFiles();
    const std::string wrong = readRig(figure);
    if (!wrong.empty()) {
        state.SkipWithError(wrong.c_str());
        return;
    }
    const Clock::time_point start = Clock::now();
    for (auto _ : state)
        readRig(figure);
    g_tarnNsPerVertex = nsPerVertex(start, state);
    state.counters["vertices"] = rigFiles().vertices;
    state.counters["ns_per_vertex"] = g_tarnNsPerVertex;
    if (g_cal3dNsPerVertex > 0) {
        state.counters["cal3d_ns_per_vertex"] = g_cal3dNsPerVertex;
        state.counters["ratio_to_cal3d"] = g_tarnNsPerVertex / g_cal3dNsPerVertex;
        state.counters["goal_ratio"] = kGoalRatio;
    }
}
BENCHMARK(ReadMesh_tarn)->Unit(benchmark::kMillisecond);

}  // namespace
