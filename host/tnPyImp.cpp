// The interpreter's start-up, module loading and the peers' reference counting. Calls, conversions
// and error reports are in tnPyImpCalls.cpp.
#include "tnPyInternal.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Dstruct.h"
#include "tnDeferredDestruction.h"
#include "tnKit.h"
#include "tnMessages.h"
#include "tnObject.h"
#include "tnPy.h"
#include "tnPyImp.h"

#ifndef TARN_PYTHON_PROGRAM
#define TARN_PYTHON_PROGRAM "/usr/bin/python3"
#endif

int tnPyImp::PY_RELOAD = 0;
int tnPyImp::PY_DEBUG = 0;

namespace {

std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t end; (end = text.find(separator, start)) != std::string::npos; start = end + 1)
        parts.push_back(text.substr(start, end - start));
    parts.push_back(text.substr(start));
    return parts;
}

// The root's two entries, then the inherited ones; an entry already there is not repeated.
std::string modulePath(const std::string& root, const std::string& inherited)
{
    std::vector<std::string> entries = {root + "/lib", root + "/library/script"};
    for (const std::string& entry : split(inherited, ':')) {
        bool known = false;
        for (const std::string& e : entries)
            known = known || e == entry;
        if (!known)
            entries.push_back(entry);
    }
    std::string path;
    for (const std::string& entry : entries)
        path += (path.empty() ? "" : ":") + entry;
    return path;
}

bool reportStatus(PyStatus status)
{
    if (!PyStatus_Exception(status))
        return true;
    error("tnPy: the interpreter did not start: %s%s%s\n", status.func ? status.func : "",
          status.func ? ": " : "", status.err_msg ? status.err_msg : "?");
    return false;
}

// Isolated, so that the host's locale, signals and other PYTHON* settings stay as they are. The
// program is the interpreter the library was built against, from which it finds its own home. No
// compiled files are written: script directories may be shared or read-only.
bool startInterpreter()
{
    PyConfig config;
    PyConfig_InitIsolatedConfig(&config);
    config.write_bytecode = 0;
    bool ok = reportStatus(PyConfig_SetBytesString(&config, &config.program_name,
                                                   TARN_PYTHON_PROGRAM));
    if (ok)
        ok = reportStatus(Py_InitializeFromConfig(&config));
    PyConfig_Clear(&config);
    return ok;
}

// The entries of PYTHONPATH go to the front of sys.path, in their order, those already there
// excepted: an isolated interpreter does not read PYTHONPATH, and a joined one read it before.
void putModulePathOnSysPath()
{
    const char* modulePath = getenv("PYTHONPATH");
    PyObject* path = PySys_GetObject("path");  // borrowed
    if (modulePath == nullptr || path == nullptr || !PyList_Check(path))
        return;
    Py_ssize_t at = 0;
    for (const std::string& entry : split(modulePath, ':')) {
        PyObject* item = entry.empty() ? nullptr : PyUnicode_FromString(entry.c_str());
        if (item && PySequence_Contains(path, item) == 0)
            PyList_Insert(path, at++, item);
        Py_XDECREF(item);
    }
    PyErr_Clear();
}

void clearArguments()
{
    PyObject* argv = Py_BuildValue("[s]", "");
    if (argv)
        PySys_SetObject("argv", argv);
    Py_XDECREF(argv);
    PyErr_Clear();
}

}  // namespace

bool tnPyInternal::ensureRunning()
{
    if (running())
        return true;
    if (!startInterpreter())
        return false;
    putModulePathOnSysPath();
    return true;
}

int tnPyImp::Init(int, char**, const char* root, int pyRunning)
{
    const char* inherited = getenv("PYTHONPATH");
    if (root)
        tnKit::putenv(("PYTHONPATH=" + modulePath(root, inherited ? inherited : ".")).c_str());
    if (!tnPyInternal::running() && (pyRunning || !startInterpreter()))
        return 0;
    putModulePathOnSysPath();
    if (!tnPy::evalSimple("import sys"))
        return 0;
    clearArguments();
    const char* const modules[] = {"tnBoot", "tnFindfile", "os", "toolkit", "tnAnthro"};
    int imported[5];
    int all = 1;
    for (int i = 0; i < 5; ++i) {
        imported[i] = tnPy::evalSimple(("import " + std::string(modules[i])).c_str());
        all = all && imported[i];
    }
    if (debugOn(dbg::cmd))
        printf("tnPy::Init: import boot/findfile/os/toolkit/anthro: %d %d %d %d %d\n", imported[0],
               imported[1], imported[2], imported[3], imported[4]);
    return all;
}

namespace {

unsigned long endedInterpreters = 0;

}  // namespace

unsigned long tnPyInternal::generation() { return endedInterpreters; }

// Every reference into the ending interpreter is let go first: the held result, the handles'
// shared state and the library objects' script peers.
int tnPyImp::restart()
{
    if (tnPyInternal::running()) {
        tnPyInternal::releaseHeldResult();
        tnPyInternal::forgetScriptObjects();
        tnObject::releaseScriptObjects();
        Py_FinalizeEx();
        ++endedInterpreters;
    }
    Init(0, nullptr, nullptr, 0);
    return 1;
}

PyObject* tnPyImp::evalRaw(const char* text)
{
    tnDeferredDestruction deferred;
    PyObject* ns = tnPyInternal::moduleNamespace(nullptr);
    if (ns == nullptr || !tnPyInternal::given(text, "evalRaw", "expression"))
        return nullptr;
    PyObject* result = PyRun_String(text, Py_eval_input, ns, ns);
    Report_Error(text, nullptr);
    return result;
}

int tnPyImp::Make_Dummy_Module(const char* name)
{
    if (!tnPyInternal::given(name, "Make_Dummy_Module", "name") || !tnPyInternal::ensureRunning())
        return -1;
    PyObject* module = PyImport_AddModule(name);  // borrowed
    PyObject* ns = module ? PyModule_GetDict(module) : nullptr;
    if (ns == nullptr || PyDict_SetItemString(ns, "__dummy__", Py_None) != 0 ||
        PyDict_SetItemString(ns, "__builtins__", PyEval_GetBuiltins()) != 0) {
        PyErr_Clear();
        return -1;
    }
    return 0;
}

namespace {

PyObject* loaded(const char* name)
{
    return PyDict_GetItemString(PyImport_GetModuleDict(), name);  // borrowed
}

bool isDummy(PyObject* module)
{
    PyObject* ns = PyModule_GetDict(module);
    return ns && PyDict_GetItemString(ns, "__dummy__") != nullptr;
}

// The module as sys.modules holds it after an import or reload that returned result.
PyObject* keptModule(const char* name, PyObject* result)
{
    if (result == nullptr) {
        PyErr_Clear();
        return nullptr;
    }
    PyObject* kept = loaded(name);
    if (kept == nullptr)
        return result;  // a module that left sys.modules keeps the reference we got
    Py_DECREF(result);
    return kept;
}

}  // namespace

PyObject* tnPyImp::Load_Module(const char* name)
{
    if (!tnPyInternal::running())
        return nullptr;
    if (name == nullptr || strcmp(name, "__main__") == 0)
        return PyImport_AddModule("__main__");
    PyObject* module = loaded(name);
    if (module && PyModule_Check(module)) {
        if (isDummy(module))
            return module;
        if (PY_RELOAD)
            return keptModule(name, PyImport_ReloadModule(module));
    }
    return keptModule(name, PyImport_ImportModule(name));
}

PyObject* tnPyImp::Load_Attribute(const char* module, const char* name)
{
    PyObject* owner = Load_Module(module);
    if (owner == nullptr || name == nullptr)
        return nullptr;
    PyObject* attribute = PyObject_GetAttrString(owner, name);
    if (attribute == nullptr)
        PyErr_Clear();
    return attribute;
}

int tnPyImp::Run_Command_Line(const char* prompt)
{
    tnDeferredDestruction deferred;
    if (!tnPyInternal::ensureRunning())
        return -1;
    if (prompt) {
        printf("[%s <ctrl-d exits>]\n", prompt);
        fflush(stdout);
    }
    return PyRun_InteractiveLoop(stdin, "<stdin>");
}

PyObject* tnPyImp::None() { return Py_None; }

void tnPyImp::incRef(PyObject* object) { Py_XINCREF(object); }

void tnPyImp::decRef(PyObject* object) { Py_XDECREF(object); }

long tnPyImp::refCount(PyObject* object) { return object ? static_cast<long>(Py_REFCNT(object)) : 0; }
