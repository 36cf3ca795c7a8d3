#pragma once
// What the interpreter's sources share. Include first: the interpreter's header must come before
// any standard header.
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cstdarg>

namespace tnPyInternal {

// True while the interpreter runs.
inline bool running() { return Py_IsInitialized() != 0; }
// Starts the interpreter with the module path of PYTHONPATH when it does not run; true when it runs.
bool ensureRunning();
// The argument tuple that format builds (an empty tuple for a null or empty format; a value that is
// not a tuple becomes the tuple's one element); null with the error cleared when it cannot be built.
PyObject* buildArguments(const char* format, va_list args);
// A module's namespace (no new reference); null names the main module.
PyObject* moduleNamespace(const char* module);
// Forgets the result that keeps the last converted text alive (before the interpreter ends).
void releaseHeldResult();

}  // namespace tnPyInternal
