// psurf files of about a million nodes: a 1000 x 1000 grid of quads over a gently waved sheet,
// generated once into a scratch directory as psurf text and, with the same nodes and faces, as
// OBJ. Timed are reading the psurf, writing it, tinyobjloader reading the OBJ (when it is at hand),
// and the first full getpsurffields after a read. Each reports the peak memory it took beyond what
// the process held before it ("peak_MiB", from the kernel's high-water mark).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "psurf.h"
#include "tnKit.h"
#include "tnMessages.h"

#if TARN_BENCH_TINYOBJ
#include <tiny_obj_loader.h>
#endif

namespace {

constexpr int SIDE = 1000;  // nodes along each side of the grid

// Every derived field getpsurffields computes.
constexpr unsigned ALL_FIELDS =
    tnGeometry::FACE_NORMAL | tnGeometry::NODE_NORMALS | tnGeometry::EDGE_HEAD |
    tnGeometry::EDGE_TAIL | tnGeometry::EDGE_LEFT_FACE | tnGeometry::EDGE_RIGHT_FACE |
    tnGeometry::NODE_FACE_REFS | tnGeometry::NODE_EDGE_REFS | tnGeometry::EDGE_DISPLAYLIST |
    tnGeometry::FACE_EDGE | tnGeometry::FACE_CENTER | tnGeometry::DIMENSIONS |
    tnGeometry::FACE_EQUATIONS;

// The generated files, removed when the program ends.
class Mesh {
public:
    Mesh()
    {
        char name[] = "/tmp/tarn_bench_psurfXXXXXX";
        if (mkdtemp(name) == nullptr)
            std::abort();
        m_dir = name;
        std::ofstream pss(pss_path()), obj(obj_path());
        char line[128];
        for (int j = 0; j < SIDE; j++)
            for (int i = 0; i < SIDE; i++) {
                float z = 0.5f * std::sin(0.05f * i) * std::cos(0.05f * j);
                std::snprintf(line, sizeof line, "%.6f %.6f %.6f\n", float(i), float(j), z);
                pss << line;
                obj << "v " << line;
            }
        pss << ";;\n";
        for (int j = 0; j + 1 < SIDE; j++)
            for (int i = 0; i + 1 < SIDE; i++) {
                int a = j * SIDE + i + 1;  // both formats number nodes from 1
                std::snprintf(line, sizeof line, "%d %d %d %d", a, a + 1, a + SIDE + 1, a + SIDE);
                pss << line << ";\n";
                obj << "f " << line << "\n";
            }
        pss << ";;\n";
    }
    ~Mesh()
    {
        for (const std::string& path : {pss_path(), obj_path(), out_path()})
            unlink(path.c_str());
        rmdir(m_dir.c_str());
    }
    std::string pss_path() const { return m_dir + "/grid.pss"; }
    std::string obj_path() const { return m_dir + "/grid.obj"; }
    std::string out_path() const { return m_dir + "/written.pss"; }

private:
    std::string m_dir;
};

const Mesh& mesh()
{
    static const Mesh generated;
    return generated;
}

long statusKiB(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    size_t n = std::strlen(field);
    while (std::getline(status, line))
        if (line.compare(0, n, field) == 0)
            return std::atol(line.c_str() + n + 1);
    return 0;
}

// The memory an operation takes at its peak: the high-water mark is reset before it.
class PeakMemory {
public:
    PeakMemory()
    {
        std::ofstream("/proc/self/clear_refs") << "5";
        m_before = statusKiB("VmRSS");
    }
    double mib() const { return (statusKiB("VmHWM") - m_before) / 1024.0; }

private:
    long m_before;
};

int quiet(char*, int) { return 1; }

// Boots once, quietly, as a host boots: readpsurf finds its files through the interpreter's file
// finding. False when the boot failed.
bool started()
{
    static const bool ok = [] {
        seterrorhandler(quiet);
        setwarninghandler(quiet);
        setinfohandler(quiet);
        setfileinfohandler(quiet);
        return tnKit::Init(TARN_SOURCE_ROOT, nullptr, nullptr, 0) == 1;
    }();
    return ok;
}

std::unique_ptr<tnPsurf> readGrid()
{
    if (!started())
        return nullptr;
    std::string path = mesh().pss_path();
    return std::unique_ptr<tnPsurf>(readpsurf(&path[0], nullptr, nullptr, nullptr));
}

void report(benchmark::State& state, const PeakMemory& peak, long nodes, long faces)
{
    state.counters["peak_MiB"] = peak.mib();
    state.counters["nodes"] = static_cast<double>(nodes);
    state.counters["faces"] = static_cast<double>(faces);
}

void BM_PsurfRead(benchmark::State& state)
{
    mesh();
    PeakMemory peak;
    long nodes = 0, faces = 0;
    for (auto _ : state) {
        std::unique_ptr<tnPsurf> s = readGrid();
        if (!s) {
            state.SkipWithError("the grid was not read");
            return;
        }
        nodes = s->nnodes;
        faces = s->nfaces;
    }
    report(state, peak, nodes, faces);
}

void BM_PsurfWrite(benchmark::State& state)
{
    std::unique_ptr<tnPsurf> s = readGrid();
    if (!s) {
        state.SkipWithError("the grid was not read");
        return;
    }
    PeakMemory peak;
    for (auto _ : state) {
        FILE* file = std::fopen(mesh().out_path().c_str(), "w");
        int written = fwritepsurf(s.get(), file, 0, 1);
        std::fclose(file);
        if (!written)
            state.SkipWithError("the grid was not written");
    }
    report(state, peak, s->nnodes, s->nfaces);
}

// Timed is getpsurffields alone; the peak memory is that of the read and the fields together.
void BM_PsurfAllFieldsAfterRead(benchmark::State& state)
{
    mesh();
    PeakMemory peak;
    long nodes = 0, faces = 0;
    int missing = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<tnPsurf> s = readGrid();
        state.ResumeTiming();
        missing = getpsurffields(s.get(), ALL_FIELDS);
        state.PauseTiming();
        nodes = s->nnodes;
        faces = s->nfaces;
        s.reset();
        state.ResumeTiming();
    }
    report(state, peak, nodes, faces);
    state.counters["missing_fields"] = missing;
}

#if TARN_BENCH_TINYOBJ
void BM_TinyObjRead(benchmark::State& state)
{
    mesh();
    PeakMemory peak;
    long nodes = 0, faces = 0;
    for (auto _ : state) {
        tinyobj::attrib_t attrib;
        std::vector<tinyobj::shape_t> shapes;
        std::vector<tinyobj::material_t> materials;
        std::string warn, err;
        bool ok = tinyobj::LoadObj(&attrib, &shapes, &materials, &warn, &err,
                                   mesh().obj_path().c_str(), nullptr, false);
        if (!ok || shapes.empty()) {
            state.SkipWithError("the OBJ grid was not read");
            return;
        }
        nodes = static_cast<long>(attrib.vertices.size() / 3);
        faces = static_cast<long>(shapes[0].mesh.num_face_vertices.size());
    }
    report(state, peak, nodes, faces);
}
#endif

}  // namespace

BENCHMARK(BM_PsurfRead)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_PsurfWrite)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
#if TARN_BENCH_TINYOBJ
BENCHMARK(BM_TinyObjRead)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
#endif
BENCHMARK(BM_PsurfAllFieldsAfterRead)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
