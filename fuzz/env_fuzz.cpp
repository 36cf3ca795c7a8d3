// Fuzz target: an environment read from a small directory. The input is split at lines holding
// only "%%" into main.env, part.fig and shape.pss (missing parts are empty files), which the
// environment may reference and include.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "FileFindingFuzz.h"
#include "TamselFuzz.h"
#include "tnReaders.h"

namespace {

// Makes the directory on the first call and returns the same path for the rest of the process.
const std::string& scratchDirectory()
{
    static const std::string path = [] {
        // A writable array, since mkdtemp replaces the X's in place.
        char name[] = "/tmp/tarn_envfuzzXXXXXX";
        check(mkdtemp(name) != nullptr);
        std::string made = name;
        // Static so that the exit handler, which cannot capture, can still use it. It is built
        // before the handler is registered and therefore destroyed after it runs.
        static const std::string kept = made;
        atexit([] {
            for (const char* file : {"main.env", "part.fig", "shape.pss"})
                unlink((kept + "/" + file).c_str());
            // rmdir removes only an empty directory, so the files go first.
            rmdir(kept.c_str());
        });
        return made;
    }();
    return path;
}

void writeFile(const std::string& name, const std::string& content)
{
    FILE* file = fopen((scratchDirectory() + "/" + name).c_str(), "wb");
    check(file != nullptr);
    fwrite(content.data(), 1, content.size(), file);
    fclose(file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tamselFuzzReady();
    std::string input(reinterpret_cast<const char*>(data), size);
    const char* names[] = {"main.env", "part.fig", "shape.pss"};
    size_t start = 0;
    for (int i = 0; i < 3; ++i) {
        // The last part takes all that is left, further separators included. For "a\n%%\nb" the
        // first end is 1 and start becomes 5, so part.fig gets "b". Start then becomes 7, past the
        // size of 6, and shape.pss is written empty, replacing what the previous input left.
        size_t end = i < 2 ? input.find("\n%%\n", start) : std::string::npos;
        writeFile(names[i], start <= input.size() ? input.substr(start, end == std::string::npos
                                                                            ? std::string::npos
                                                                            : end - start)
                                                  : std::string());
        start = end == std::string::npos ? input.size() + 1 : end + 4;
    }
    ReadEnvironment((scratchDirectory() + "/main.env").c_str());
    tamselFuzzDone();
    return 0;
}
