// What every benchmark program shares: booting the library as a host does, the smoke switch CI
// uses, the peak memory of work run in a fresh process, and writing the data files a benchmark
// generates.
#ifndef TARN_BENCH_HOST_H
#define TARN_BENCH_HOST_H

#include <cstdio>
#include <functional>
#include <string>

// Boots the library once, quietly, over the source tree's script modules (tnKit::Init); false when
// the boot failed.
bool benchStarted();

// For set-up made outside any benchmark: boots, or ends the program with status 1.
void benchStart();

// True when the environment variable TARN_BENCH_SMOKE is set: the program runs small sizes only,
// to prove each benchmark still works rather than to time it.
bool benchSmoke();

// The processor time of the calling thread, in seconds: on a shared machine the wall time mostly
// tells how busy the others were.
double benchThreadSeconds();

// Clears the scene, then deletes the constraints and figures a clear spares and the scene's
// materials, so that the next round starts from nothing.
void benchEmptyScene();

// The memory a piece of work took in a process of its own.
struct BenchPeakMemory {
    bool ok = false;         // the child ran the work to its end and the work returned true
    long startKiB = 0;       // the child's resident set just before the work (what fork handed it)
    long peakKiB = 0;        // the child's peak resident set over its whole life
    double addedMiB() const { return (peakKiB - startKiB) / 1024.0; }
};

// Runs work in a forked child and returns the child's peak resident set, so that neither earlier
// benchmarks nor the caller's own high-water mark count. The work's side effects stay in the child.
BenchPeakMemory benchPeakMemory(const std::function<bool()>& work);

// Writes the file at path through body(FILE*); false on any failure.
template <class Body>
bool benchWriteFile(const std::string& path, Body body)
{
    FILE* file = std::fopen(path.c_str(), "w");
    if (!file)
        return false;
    body(file);
    const bool ok = !std::ferror(file);
    return std::fclose(file) == 0 && ok;
}

#endif
