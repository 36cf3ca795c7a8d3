#pragma once
// Test modules for the anthropometric script calls: a scratch folder put first on the interpreter's
// module path, and the log "eqlog.calls" (a module of its own, never reloaded) they write into.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ScriptRoot.h"
#include "tnPyImp.h"

// Starts the interpreter over the library's own modules with dir first on the module path and
// an empty log.
inline void startScriptWithModules(ScratchDir& dir)
{
    ASSERT_EQ(tnPyImp::Init(0, nullptr, sourceRoot(), 0), 1);
    PyObject* path = nullptr;
    ASSERT_EQ(tnPyImp::Get_Global("sys", "path", "O", &path), 0);
    EXPECT_EQ(tnPyImp::Run_Method(path, "insert", nullptr, nullptr, "(is)", 0, dir.path().c_str()), 0);
    tnPyImp::decRef(path);
    dir.file("eqlog.py", "calls = []\n");
}

// What the test modules logged since the last call; the log is emptied.
inline std::vector<std::string> takeScriptLog()
{
    std::vector<std::string> out;
    PyObject* calls = nullptr;
    if (tnPyImp::Get_Global("eqlog", "calls", "O", &calls) != 0)
        return out;
    int count = 0;
    tnPyImp::Run_Method(calls, "__len__", "i", &count, nullptr);
    for (int i = 0; i < count; ++i) {
        const char* text = nullptr;
        if (tnPyImp::Run_Method(calls, "__getitem__", "s", &text, "(i)", i) == 0)
            out.push_back(text);
    }
    tnPyImp::Run_Method(calls, "clear", nullptr, nullptr, nullptr);
    tnPyImp::decRef(calls);
    return out;
}
