#pragma once
// tnPyImp: the embedded script interpreter. It starts the interpreter (or joins the one the host
// runs), loads modules, reads and sets attributes, runs code text, functions and methods with
// arguments built from formats, converts results, and reports script errors through error().
// Everything runs in the main module unless a module is named. Also the object layer of the
// library's script peers: None and reference counting.
//
// Formats are the interpreter's own: argument formats build values as Py_BuildValue does (a format
// that does not build a tuple is passed as the one argument); a result format converts one value
// as PyArg_Parse does into one target and must be a single unit ("i", "l", "f", "d", "s", "z", "O"
// and the like). A text target ("s", "z", ...) stays valid until the next conversion of that kind;
// an "O" target receives a new reference.
//
// Int results are 0 for success and -1 for failure unless stated. Before the interpreter runs,
// every call fails without a report, except those that start it; while it runs, a null code text,
// function, method or object to call is refused with an error.

struct _object;
typedef struct _object PyObject;

class tnPyImp {
public:
    enum StringModes : int { PY_EXPRESSION = 0, PY_STATEMENTS = 1 };

    // When set, loading a module that is already loaded reloads it.
    static int PY_RELOAD;
    // When set, functions, methods and code text run under the debugger module pdb.
    static int PY_DEBUG;

    // Starts the interpreter, or joins it when pyRunning is set or it already runs, with
    // root/lib, root/library/script and the inherited PYTHONPATH (or ".") on the module path, then
    // imports the start-up modules tnBoot, tnFindfile, os, toolkit and tnAnthro. 1 when the
    // interpreter and all five came up, else 0. argc and argv are not used.
    static int Init(int argc, char** argv, const char* root, int pyRunning);
    // Ends the interpreter and starts it again without a root (the module path is inherited); 1.
    // Script objects held across it are gone.
    static int restart();

    // Evaluates an expression in the main module; a new reference, or null after reporting.
    static PyObject* evalRaw(const char* text);
    // Starts the interpreter when needed and makes a module that is never imported or reloaded.
    static int Make_Dummy_Module(const char* name);
    // The module (no new reference), imported or reloaded as needed; null names the main module.
    // Null when it cannot be loaded (not reported).
    static PyObject* Load_Module(const char* name);
    // The module's attribute as a new reference, or null (not reported).
    static PyObject* Load_Attribute(const char* module, const char* name);
    // Runs the interpreter's interactive loop on standard input, after "[<prompt> <ctrl-d exits>]"
    // when a prompt is given; the loop's result.
    static int Run_Command_Line(const char* prompt);

    // Converts a result (a new reference, taken over) into target by format; -1 for a null result
    // or a failed conversion. Without a target the result is released and 0 returned.
    static int Convert_Result(PyObject* result, const char* format, void* target);
    static int Get_Global(const char* module, const char* name, const char* format, void* target);
    // Sets a module attribute to the value built from format and the arguments; not reported.
    static int Set_Global(const char* module, const char* name, const char* format, ...);
    // Runs code text in a module's namespace: an expression converted into target, or statements
    // (0 when they ran).
    static int Run_Codestr(StringModes mode, const char* code, const char* module,
                           const char* format, void* target);
    // Calls a module function with the arguments that argFormat builds, converting its result.
    static int Run_Function(const char* module, const char* function, const char* format,
                            void* target, const char* argFormat, ...);
    // Calls the object's method likewise; -1 when the method is missing.
    static int Run_Method(PyObject* object, const char* method, const char* format, void* target,
                          const char* argFormat, ...);
    // Converts the object's attribute; not reported.
    static int Get_Member(PyObject* object, const char* name, const char* format, void* target);
    // Sets the object's attribute to the value built from argFormat and the arguments.
    static int Set_Member(PyObject* object, const char* name, const char* argFormat, ...);
    // The debugger's run of code text in namespace, and of a call; new references or null.
    static PyObject* Debug_Codestr(StringModes mode, const char* code, PyObject* ns);
    static PyObject* Debug_Function(PyObject* function, PyObject* arguments);

    // Reports the pending script error, if any, and clears it: the command (or "?"), with where
    // naming the caller when given, then the exception, its type and the traceback. 1 when no error
    // was pending, else 0.
    static int Report_Error(const char* code, const char* where);

    // The interpreter's None object.
    static PyObject* None();
    // Take and release one reference; a null object is ignored.
    static void incRef(PyObject* object);
    static void decRef(PyObject* object);
    // The references held on the object (0 for null).
    static long refCount(PyObject* object);

    tnPyImp& operator=(const tnPyImp&) { return *this; }
};
