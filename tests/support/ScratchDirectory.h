#pragma once
// A scratch directory for tests that search for files: made under /tmp, made the process's
// current directory (or a folder of it, enter), and removed with everything in it afterwards.
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>

class ScratchDirectory {
public:
    ScratchDirectory()
    {
        char name[] = "/tmp/tarn_scratchXXXXXX";
        char full[PATH_MAX];
        if (mkdtemp(name) == nullptr || realpath(name, full) == nullptr)
            throw std::runtime_error("no scratch directory");
        m_root = full;
        enter("");
    }
    ~ScratchDirectory()
    {
        // Removed in the process: a shell and rm cost more than many a test.
        std::error_code ignored;
        if (chdir("/") == 0)
            std::filesystem::remove_all(m_root, ignored);
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    // The full path of a place in the directory ("" for the directory itself).
    std::string path(const std::string& relative) const
    {
        return relative.empty() ? m_root : m_root + "/" + relative;
    }
    void makeFolder(const std::string& relative) const { mkdir(path(relative).c_str(), 0700); }
    void put(const std::string& relative, const std::string& text) const
    {
        std::ofstream(path(relative)) << text;
    }
    // Makes a place in the directory the current directory.
    void enter(const std::string& relative) const
    {
        if (chdir(path(relative).c_str()) != 0)
            throw std::runtime_error("can't enter " + path(relative));
    }

private:
    std::string m_root;
};
