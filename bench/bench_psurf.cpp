// psurf files of about a million nodes: a 1000 x 1000 grid of quads over a gently waved sheet,
// generated once into a scratch directory as psurf text and, with the same nodes and faces, as
// OBJ. Timed are reading the psurf, writing it, tinyobjloader reading the OBJ (when it is at hand),
// and the first full getpsurffields after a read.
//
// The two reads report the peak memory of a fresh process that does only that read ("peak_MiB",
// the child's own high-water mark): this program run again with one read to do. The psurf side's child boots
// the library first, as readpsurf needs; "boot_MiB" is the peak of a child that only boots. Writing
// and the fields report the peak they took beyond what the process held before them.
//
// With TARN_BENCH_SMOKE set the grid is 60 x 60.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "benchHost.h"
#include "psurf.h"

#if TARN_BENCH_TINYOBJ
#include <tiny_obj_loader.h>
#endif

namespace {

// Nodes along each side of the grid.
int side()
{
    static const int n = benchSmoke() ? 60 : 1000;
    return n;
}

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
        const int SIDE = side();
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

std::unique_ptr<tnPsurf> readGrid()
{
    if (!benchStarted())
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

// ---- Peaks of fresh processes -------------------------------------------------------------------

// Set in a child: what it reads ("pss", "obj" or "boot" for none) and from where, "side:path"; and
// the pipe it writes its peak to.
constexpr const char* CHILD_VARIABLE = "TARN_BENCH_PSURF_CHILD";
constexpr const char* CHILD_PIPE_VARIABLE = "TARN_BENCH_PSURF_CHILD_PIPE";

// The peak resident memory in MiB of this program run again to do one read; negative when the
// child failed. The child reports its own high-water mark: the kernel's ru_maxrss of a forked
// child would count the pages it shared with this process before its exec.
double childPeakMiB(const std::string& side, const std::string& path)
{
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    int ends[2];
    if (n <= 0 || pipe(ends) != 0)
        return -1;
    self[n] = '\0';
    std::string task = side + ":" + path;
    std::string pipeEnd = std::to_string(ends[1]);
    pid_t pid = fork();
    if (pid == 0) {
        close(ends[0]);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        setenv(CHILD_VARIABLE, task.c_str(), 1);
        setenv(CHILD_PIPE_VARIABLE, pipeEnd.c_str(), 1);
        char filter[] = "--benchmark_filter=^BM_ChildRead/";
        char* args[] = {self, filter, nullptr};
        execv(self, args);
        _exit(127);
    }
    close(ends[1]);
    char text[64] = "";
    ssize_t got = pid > 0 ? read(ends[0], text, sizeof text - 1) : 0;
    close(ends[0]);
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0 || got <= 0)
        return -1;
    text[got] = '\0';
    return std::atol(text) / 1024.0;
}

// Reports the peak of a child doing the read (and, for the psurf side, of one that only boots).
void reportChildPeak(benchmark::State& state, const std::string& side, const std::string& path,
                     long nodes, long faces)
{
    double peak = childPeakMiB(side, path);
    if (peak < 0) {
        state.SkipWithError(("the " + side + " child read failed").c_str());
        return;
    }
    state.counters["peak_MiB"] = peak;
    if (side == "pss") {
        double boot = childPeakMiB("boot", path);
        if (boot < 0) {
            state.SkipWithError("the boot child failed");
            return;
        }
        state.counters["boot_MiB"] = boot;
    }
    state.counters["nodes"] = static_cast<double>(nodes);
    state.counters["faces"] = static_cast<double>(faces);
}

#if TARN_BENCH_TINYOBJ
bool readObj(const std::string& path, long* nodes, long* faces)
{
    tinyobj::attrib_t attrib;
    std::vector<tinyobj::shape_t> shapes;
    std::vector<tinyobj::material_t> materials;
    std::string warn, err;
    bool ok = tinyobj::LoadObj(&attrib, &shapes, &materials, &warn, &err, path.c_str(), nullptr,
                               false);
    if (!ok || shapes.empty())
        return false;
    *nodes = static_cast<long>(attrib.vertices.size() / 3);
    *faces = static_cast<long>(shapes[0].mesh.num_face_vertices.size());
    return true;
}
#endif

// The child's one read; it exits with 3 when the read failed.
void BM_ChildRead(benchmark::State& state)
{
    std::string task = std::getenv(CHILD_VARIABLE);
    size_t colon = task.find(':');
    std::string side = task.substr(0, colon), path = task.substr(colon + 1);
    bool ok = false;
    for (auto _ : state) {
        if (side == "boot") {
            ok = benchStarted();
        } else if (side == "pss") {
            ok = benchStarted() &&
                 std::unique_ptr<tnPsurf>(readpsurf(&path[0], nullptr, nullptr, nullptr)) != nullptr;
        } else {
#if TARN_BENCH_TINYOBJ
            long nodes = 0, faces = 0;
            ok = readObj(path, &nodes, &faces);
#endif
        }
    }
    if (!ok)
        std::exit(3);
    std::string peak = std::to_string(statusKiB("VmHWM"));
    const char* pipeEnd = std::getenv(CHILD_PIPE_VARIABLE);
    if (pipeEnd == nullptr || write(std::atoi(pipeEnd), peak.data(), peak.size()) < 0)
        std::exit(4);
}

// Registered only in a child, which runs nothing else.
const bool childRegistered =
    std::getenv(CHILD_VARIABLE) != nullptr &&
    benchmark::RegisterBenchmark("BM_ChildRead", BM_ChildRead)->Iterations(1) != nullptr;

// ---- The benchmarks -----------------------------------------------------------------------------

// False (reported) when the library did not boot; the boot is never timed.
bool booted(benchmark::State& state)
{
    if (benchStarted())
        return true;
    state.SkipWithError("the library did not boot");
    return false;
}

void BM_PsurfRead(benchmark::State& state)
{
    mesh();
    if (!booted(state))
        return;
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
    reportChildPeak(state, "pss", mesh().pss_path(), nodes, faces);
}

void BM_PsurfWrite(benchmark::State& state)
{
    if (!booted(state))
        return;
    std::unique_ptr<tnPsurf> s = readGrid();
    if (!s) {
        state.SkipWithError("the grid was not read");
        return;
    }
    PeakMemory peak;
    for (auto _ : state) {
        FILE* file = std::fopen(mesh().out_path().c_str(), "w");
        int written = file ? fwritepsurf(s.get(), file, 0, 1) : 0;
        if (file)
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
    if (!booted(state))
        return;
    PeakMemory peak;
    long nodes = 0, faces = 0;
    int missing = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<tnPsurf> s = readGrid();
        if (!s) {
            state.SkipWithError("the grid was not read");
            return;
        }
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
    if (missing != 0)
        state.SkipWithError("fields are missing after getpsurffields");
}

#if TARN_BENCH_TINYOBJ
void BM_TinyObjRead(benchmark::State& state)
{
    mesh();
    long nodes = 0, faces = 0;
    for (auto _ : state) {
        if (!readObj(mesh().obj_path(), &nodes, &faces)) {
            state.SkipWithError("the OBJ grid was not read");
            return;
        }
    }
    reportChildPeak(state, "obj", mesh().obj_path(), nodes, faces);
}
#endif

}  // namespace

BENCHMARK(BM_PsurfRead)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_PsurfWrite)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
#if TARN_BENCH_TINYOBJ
BENCHMARK(BM_TinyObjRead)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
#endif
BENCHMARK(BM_PsurfAllFieldsAfterRead)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
