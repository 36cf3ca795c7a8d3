#pragma once
// What the interpreter's sources share. Include first: the interpreter's header must come before
// any standard header.
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cstdarg>
#include <memory>
#include <string>

namespace tnPyInternal {

// True while the interpreter runs.
inline bool running() { return Py_IsInitialized() != 0; }
// Whether an argument of a call is given. No argument is refused, and reported while the
// interpreter runs (before that every call fails without a report).
bool given(const void* argument, const char* call, const char* what);
// Starts the interpreter with the module path of PYTHONPATH when it does not run; true when it runs.
bool ensureRunning();
// Counts the interpreters that ended: a script object taken under another count is gone.
unsigned long generation();
// The argument tuple that format builds (an empty tuple for a null or empty format; a value that is
// not a tuple becomes the tuple's one element); null with the error cleared when it cannot be built.
PyObject* buildArguments(const char* format, va_list args);
// A module's namespace (no new reference); null names the main module.
PyObject* moduleNamespace(const char* module);
// Forgets the result that keeps the last converted text alive (before the interpreter ends).
void releaseHeldResult();
// Lets the script-object handles' shared state go (before the interpreter ends).
void forgetScriptObjects();

// One reference, released with its holder.
struct Release {
    void operator()(PyObject* object) const { Py_XDECREF(object); }
};
using Ref = std::unique_ptr<PyObject, Release>;

// A file path as a script string: the file system's encoding, so that any bytes travel back
// unchanged; None for a null path. A new reference, or null.
PyObject* pathObject(const char* path);
// The text of an answer: a script string's exact characters (in the file system's encoding), the
// text form (tnPy::asString) of any other object, the empty text for null or None.
std::string text(PyObject* answer);
// The integer of an answer: an int's value, else the number that its text begins with, 0 when it
// does not begin with one.
long number(PyObject* answer);
// The interpreter's quoted form of the path, to put it into script text as data.
std::string quoted(const char* path);
// Calls the callable named by the expression (evaluated in the main module, so that a module is
// the one the main module imported) with the arguments, and keyword arguments when given. A script
// error is reported with the call as its command. A new reference, or null.
PyObject* callNamed(const char* callee, PyObject* arguments, PyObject* keywords = nullptr);

}  // namespace tnPyInternal
