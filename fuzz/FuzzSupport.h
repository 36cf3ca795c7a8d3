#pragma once
// Shared by the fuzz targets: silent message handlers, a scratch file removed when the run ends,
// and a check that aborts, which libFuzzer reports as a crash.
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "tnMessages.h"

inline void check(bool ok)
{
    if (!ok)
        abort();
}

// On first use silences the four message handlers and makes the scratch file; its path.
inline const std::string& fuzzScratch()
{
    static const std::string path = [] {
        auto quiet = [](char*, int) { return 1; };
        seterrorhandler(quiet);
        setwarninghandler(quiet);
        setinfohandler(quiet);
        setfileinfohandler(quiet);
        char name[] = "/tmp/tarn_fuzzXXXXXX";
        int fd = mkstemp(name);
        check(fd >= 0);
        close(fd);
        return std::string(name);
    }();
    static const bool removed = atexit([] { unlink(fuzzScratch().c_str()); }) == 0;
    (void)removed;
    return path;
}
