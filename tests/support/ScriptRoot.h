#pragma once
// Hermetic settings for tests that run the embedded interpreter: the library's script modules from
// the source tree, a scratch home, no inherited module path, and scratch roots whose script
// directories a test changes. Each test runs in its own process, so what it sets stays its own.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/ScratchDir.h"

// The repository: its library/script holds the library's own modules.
inline const char* sourceRoot() { return TARN_SOURCE_ROOT; }

// No inherited module path, and a home of its own (no installation file, no palette).
class ScriptEnvironment {
public:
    ScriptEnvironment()
    {
        unsetenv("PYTHONPATH");
        unsetenv("TR_KIT");
        setenv("HOME", m_home.path().c_str(), 1);
    }
    const std::string& home() const { return m_home.path(); }

private:
    ScratchDir m_home;
};

// A root whose library/script is a copy of the library's own modules, to be changed by a test.
class ScriptRootCopy {
public:
    ScriptRootCopy()
    {
        std::filesystem::create_directories(m_root.path() + "/library");
        std::filesystem::copy(std::string(sourceRoot()) + "/library/script", scripts(),
                              std::filesystem::copy_options::recursive);
    }
    const std::string& path() const { return m_root.path(); }
    std::string scripts() const { return m_root.path() + "/library/script"; }
    void remove(const std::string& module) { std::filesystem::remove(scripts() + "/" + module); }
    void write(const std::string& module, const std::string& text)
    {
        m_root.file("library/script/" + module, text);
    }

private:
    ScratchDir m_root;
};
