#pragma once
// A writer tried on a full disk: over an old file under a file-size limit of 16 bytes (the signal
// of the limit ignored), and on /dev/full. A second old file has two names, so it is written in
// place; its text is longer than any a writer makes, so writing stops inside it at the limit
// unless the writer first asks whether the text fits.
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

// What went wrong, empty when the writer answered 0 every time, kept the old files as they were and
// left nothing beside them. The folder is made for the trial and holds the old files only.
// Without devFull only the size limit is tried (a writer that makes files beside the one it is
// given would make them in /dev).
inline std::string fullDiskFaults(const std::function<int(const std::string&)>& write,
                                  const std::string& folder, bool devFull = true)
{
    std::filesystem::create_directories(folder);
    const std::string old = folder + "/old.txt";
    std::ofstream(old) << "old text\n";
    const std::string linked = folder + "/linked.txt", otherName = folder + "/other name.txt";
    std::string linkedText;
    for (int i = 0; i < 20000; ++i)
        linkedText += "old text of two names\n";
    std::ofstream(linked) << linkedText;
    std::filesystem::create_hard_link(linked, otherName);
    std::string faults;
    auto* before = std::signal(SIGXFSZ, SIG_IGN);
    rlimit kept;
    getrlimit(RLIMIT_FSIZE, &kept);
    rlimit small = {16, kept.rlim_max};
    setrlimit(RLIMIT_FSIZE, &small);
    const int answer = write(old);
    const int linkedAnswer = write(linked);
    setrlimit(RLIMIT_FSIZE, &kept);
    std::signal(SIGXFSZ, before);
    if (answer != 0)
        faults += "answered " + std::to_string(answer) + " under the size limit; ";
    if (linkedAnswer != 0)
        faults += "answered " + std::to_string(linkedAnswer) + " on the file of two names; ";
    auto textOf = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    const std::string text = textOf(old);
    if (text != "old text\n")
        faults += "the old file became \"" + text.substr(0, 40) + "\"; ";
    if (textOf(linked) != linkedText)
        faults += "the file of two names became \"" + textOf(linked).substr(0, 40) + "...\"; ";
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path() != old && entry.path() != linked && entry.path() != otherName)
            faults += "left " + entry.path().filename().string() + "; ";
    if (devFull && access("/dev/full", W_OK) == 0 && write("/dev/full") != 0)
        faults += "answered 1 on /dev/full; ";
    return faults;
}
