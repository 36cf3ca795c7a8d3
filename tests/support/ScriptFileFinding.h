#pragma once
// File finding as after a boot, for tests that read files by name: the interpreter started over the
// library's own script modules in a ScriptEnvironment (a home of its own, so no installation file
// and no palette). Hold one for the length of the test.
#include "support/ScriptRoot.h"
#include "tnPyImp.h"

class ScriptFileFinding : public ScriptEnvironment {
public:
    ScriptFileFinding() : m_started(tnPyImp::Init(0, nullptr, sourceRoot(), 0) == 1) {}
    bool started() const { return m_started; }

private:
    bool m_started;
};
