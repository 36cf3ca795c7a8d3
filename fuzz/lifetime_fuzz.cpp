// Fuzz target: the bytes read as a sequence of public calls on a scene of every kind of object
// (LifetimeDriver.h), the scene built afresh for each; a crash or a sanitizer report, also while the
// scene is written and read back where the bytes ask for it, fails the run, and so does a scene and
// its motions read back that write other text or hold other surfaces, a value the writer refuses
// that the bytes did not ask for, or a pose or motion parameters answering 1 for what went.
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "FileFindingFuzz.h"
#include "LifetimeDriver.h"

namespace {

// In memory where the system has it: the scene's writers sync every file they write.
const std::string& scratchDirectory()
{
    static const std::string path = [] {
        std::error_code ignored;
        const bool memory = std::filesystem::is_directory("/dev/shm", ignored);
        std::string name = std::string(memory ? "/dev/shm" : "/tmp") + "/tarn_lifetimeXXXXXX";
        check(mkdtemp(name.data()) != nullptr);
        static const std::string kept = name;
        atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(kept, ignored);
        });
        return kept;
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static lifetime::Driver driver(TARN_SOURCE_ROOT, scratchDirectory());
    const std::string problem = driver.run(data, size);
    if (!problem.empty()) {
        std::fprintf(stderr, "%s\n", problem.c_str());
        abort();
    }
    return 0;
}
