/*
 * Boots the library behind a static that remembers the outcome, empties the global scene reached
 * through env, and measures processor time and memory through system calls. The memory measurement
 * forks: the child sends its starting resident set through a pipe, its exit status tells whether
 * the work succeeded, and the peak comes from the usage the kernel hands over when the child is
 * reaped. A result whose ok is still false carries no usable figures.
 */
#include "benchHost.h"

#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <time.h>

#include <cstdio>
#include <cstdlib>

#include "gList.h"
#include "tnConstraint.h"
#include "tnFigureFunctions.h"
#include "tnFigureImp.h"
#include "tnKit.h"
#include "tnMaterialImp.h"
#include "tnMessages.h"
#include "tnScene.h"

namespace {

int quiet(char*, int) { return 1; }

long residentKiB()
{
    long pages = 0, resident = 0;
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr)
        return 0;
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
        resident = 0;
    std::fclose(statm);
    // statm counts pages, not bytes: with 4096-byte pages each one is 4 KiB, so 1000 resident
    // pages give 4000.
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

}  // namespace

double benchThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

void benchEmptyScene()
{
    env->clear();
    // Both loops walk a snapshot, so that a deletion cannot disturb the list being iterated.
    for (tnConstraint* c : gList::snapshot<tnConstraint>(env->getConstraints()))
        DeleteConstraint(c);
    for (tnFigure* figure : gList::snapshot<tnFigure>(env->getFigures()))
        DeleteFigure(static_cast<tnFigureImp*>(figure));
    tnMaterialImp::destroy(env, nullptr);
}

bool benchStarted()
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

void benchStart()
{
    if (benchStarted())
        return;
    std::fprintf(stderr, "the library did not boot\n");
    std::exit(1);
}

bool benchSmoke() { return std::getenv("TARN_BENCH_SMOKE") != nullptr; }

BenchPeakMemory benchPeakMemory(const std::function<bool()>& work)
{
    BenchPeakMemory result;
    int channel[2];
    if (pipe(channel) != 0)
        return result;
    std::fflush(nullptr);  // buffered output would otherwise be written twice
    pid_t child = fork();
    if (child < 0) {
        close(channel[0]);
        close(channel[1]);
        return result;
    }
    if (child == 0) {
        close(channel[0]);
        long start = residentKiB();
        bool done = work();
        ssize_t sent = write(channel[1], &start, sizeof start);
        // _exit skips the exit handlers and stream flushing inherited from the parent. Status 0
        // needs both a true result and a complete write.
        _exit(done && sent == static_cast<ssize_t>(sizeof start) ? 0 : 1);
    }
    // With the parent's write end closed, read meets end of file if the child dies before writing,
    // instead of blocking forever.
    close(channel[1]);
    long start = 0;
    bool received = read(channel[0], &start, sizeof start) == static_cast<ssize_t>(sizeof start);
    close(channel[0]);
    int status = 0;
    struct rusage usage {};
    // wait4 gives this child's own usage; RUSAGE_CHILDREN would mix in every child reaped so far.
    if (wait4(child, &status, 0, &usage) != child)
        return result;
    result.ok = received && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    result.startKiB = start;
    result.peakKiB = usage.ru_maxrss;  // KiB on Linux
    return result;
}
