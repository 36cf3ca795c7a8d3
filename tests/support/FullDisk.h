#pragma once
// A writer tried on a full disk: over an old file under a file-size limit of 16 bytes (the signal
// of the limit ignored), and on /dev/full.
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

// What went wrong, empty when the writer answered 0 both times, kept the old file as it was and
// left nothing beside it. The folder is made for the trial and holds the old file only.
// Without devFull only the size limit is tried (a writer that makes files beside the one it is
// given would make them in /dev).
inline std::string fullDiskFaults(const std::function<int(const std::string&)>& write,
                                  const std::string& folder, bool devFull = true)
{
    std::filesystem::create_directories(folder);
    const std::string old = folder + "/old.txt";
    std::ofstream(old) << "old text\n";
    std::string faults;
    auto* before = std::signal(SIGXFSZ, SIG_IGN);
    rlimit kept;
    getrlimit(RLIMIT_FSIZE, &kept);
    rlimit small = {16, kept.rlim_max};
    setrlimit(RLIMIT_FSIZE, &small);
    const int answer = write(old);
    setrlimit(RLIMIT_FSIZE, &kept);
    std::signal(SIGXFSZ, before);
    if (answer != 0)
        faults += "answered " + std::to_string(answer) + " under the size limit; ";
    std::ifstream in(old, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (text != "old text\n")
        faults += "the old file became \"" + text.substr(0, 40) + "\"; ";
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path() != old)
            faults += "left " + entry.path().filename().string() + "; ";
    if (devFull && access("/dev/full", W_OK) == 0 && write("/dev/full") != 0)
        faults += "answered 1 on /dev/full; ";
    return faults;
}
