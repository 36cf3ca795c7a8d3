// Calls into the interpreter: code text, functions and methods, attributes, result conversion, the
// debugger paths and the error report.
#include "tnPyInternal.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tnDeferredDestruction.h"
#include "tnMessages.h"
#include "tnPy.h"
#include "tnPyImp.h"

namespace {

// Keeps the object whose text (or object) a conversion handed out by pointer.
PyObject* heldResult = nullptr;

// Takes over the caller's reference to result and adds none; null just empties the slot. There is
// a single slot, so a pointer handed out by an earlier conversion is good only until the next
// conversion that is held.
void hold(PyObject* result)
{
    // The slot gets its new value before the old object is released, because that release may run
    // a script finalizer that converts something itself and comes back here.
    PyObject* previous = heldResult;
    heldResult = result;
    Py_XDECREF(previous);
}

// The one-unit formats that store into a single target; the second list borrows from the result.
bool singleUnit(const char* format)
{
    // format[0] must be tested before strchr, which would also find the list's terminating null
    // and so accept an empty format. "i" passes, while "ii" and "s#" are refused: they would make
    // the parser write through more pointers than the one it is given.
    return format && format[0] && !format[1] && strchr("bBhHiIlkLKncCfdpOSUszy", format[0]);
}

// Reads format without a null check, so it may run only after singleUnit has accepted the format.
bool borrows(const char* format) { return strchr("SUszy", format[0]) != nullptr; }

}  // namespace

void tnPyInternal::releaseHeldResult() { hold(nullptr); }

PyObject* tnPyInternal::pathObject(const char* path)
{
    if (path == nullptr) {
        Py_INCREF(Py_None);
        return Py_None;
    }
    PyObject* object = PyUnicode_DecodeFSDefault(path);
    // Null alone signals the failure. An error left pending here would be taken by a later
    // Report_Error for a failure of its own command.
    if (object == nullptr)
        PyErr_Clear();
    return object;
}

std::string tnPyInternal::text(PyObject* answer)
{
    if (answer == nullptr || answer == Py_None)
        return {};
    if (!PyUnicode_Check(answer))
        return tnPy::asString(answer);
    Ref bytes(PyUnicode_EncodeFSDefault(answer));
    if (bytes == nullptr) {
        PyErr_Clear();
        return {};
    }
    // Built from pointer and size, so that null characters inside the script string survive.
    return std::string(PyBytes_AS_STRING(bytes.get()), static_cast<size_t>(PyBytes_GET_SIZE(bytes.get())));
}

long tnPyInternal::number(PyObject* answer)
{
    if (answer && PyLong_Check(answer)) {
        long value = PyLong_AsLong(answer);
        // PyLong_AsLong returns -1 both for the value -1 and for an int that does not fit a long;
        // only the error state tells them apart. An int that is too large gives 0.
        if (value == -1 && PyErr_Occurred()) {
            PyErr_Clear();
            return 0;
        }
        return value;
    }
    // strtol stops at the first character it cannot use: the text "12 items" gives 12, "items"
    // gives 0. A number in text beyond the range of long gives the nearest limit, not 0 as an
    // oversized int does.
    return strtol(text(answer).c_str(), nullptr, 10);
}

std::string tnPyInternal::quoted(const char* path)
{
    Ref object(pathObject(path));
    // repr picks the quotes and the escapes, so a path containing an apostrophe still becomes one
    // valid literal. A null path has become None by now, and its repr is the same "None" that a
    // failure returns.
    Ref repr(object ? PyObject_Repr(object.get()) : nullptr);
    const char* form = repr ? PyUnicode_AsUTF8(repr.get()) : nullptr;
    if (form == nullptr) {
        PyErr_Clear();
        return "None";
    }
    return form;
}

namespace {

// The call as script text, for its error report.
std::string describeCall(const char* callee, PyObject* arguments, PyObject* keywords)
{
    // With callee "m.f", arguments (1, 'a') and keywords {'k': 2} the text becomes m.f(1, 'a',
    // k=2). A value whose repr fails appears as ?, so that the report is still made.
    std::string call = std::string(callee) + "(";
    Py_ssize_t count = arguments && PyTuple_Check(arguments) ? PyTuple_GET_SIZE(arguments) : 0;
    for (Py_ssize_t i = 0; i < count; ++i) {
        tnPyInternal::Ref repr(PyObject_Repr(PyTuple_GET_ITEM(arguments, i)));
        const char* form = repr ? PyUnicode_AsUTF8(repr.get()) : nullptr;
        call += (i ? ", " : "") + std::string(form ? form : "?");
    }
    if (keywords) {
        PyObject *key, *value;
        Py_ssize_t at = 0;
        while (PyDict_Next(keywords, &at, &key, &value)) {
            tnPyInternal::Ref repr(PyObject_Repr(value));
            const char* name = PyUnicode_AsUTF8(key);
            const char* form = repr ? PyUnicode_AsUTF8(repr.get()) : nullptr;
            // The last character tells whether an argument came before: after "f(" no comma is
            // due, after "f(1" one is.
            call += (call.back() == '(' ? "" : ", ") + std::string(name ? name : "?") + "=" +
                    (form ? form : "?");
        }
    }
    // Drops only what failing reprs raised; callNamed has put the call's own error aside before it
    // asks for this text.
    PyErr_Clear();
    return call + ")";
}

// The object a plain dotted name ("module.function") names in the namespace, looked up as the
// interpreter would evaluate it but without compiling the text on every call; null, with no error
// set, for any other text or a name not found, which the caller then evaluates as code (and so
// reports as the interpreter does).
tnPyInternal::Ref dottedName(const char* callee, PyObject* ns)
{
    std::vector<std::string> parts;
    std::string part;
    // The loop has no end test because the terminating null takes the same branch as a dot, so the
    // last part is checked and stored like the others. "os.path.join" gives three parts; "", "a."
    // and "a..b" meet an empty part and are refused.
    for (const char* c = callee;; ++c) {
        if (*c == '.' || *c == '\0') {
            if (part.empty())
                return nullptr;
            parts.push_back(part);
            part.clear();
            if (*c == '\0')
                break;
        } else if (std::isalnum(static_cast<unsigned char>(*c)) || *c == '_') {
            // A name cannot start with a digit, so text such as "1.5" is left to evaluation.
            if (part.empty() && std::isdigit(static_cast<unsigned char>(*c)))
                return nullptr;
            part += *c;
        } else {
            return nullptr;
        }
    }
    // The main module's names come before the builtins, the order in which the interpreter
    // resolves a global name.
    PyObject* first = PyDict_GetItemString(ns, parts[0].c_str());  // borrowed
    if (first == nullptr)
        first = PyDict_GetItemString(PyEval_GetBuiltins(), parts[0].c_str());
    if (first == nullptr)
        return nullptr;
    Py_INCREF(first);
    tnPyInternal::Ref object(first);
    for (size_t i = 1; i < parts.size(); ++i) {
        // The attribute is fetched before the assignment releases the object it came from, so the
        // owner stays alive during the lookup.
        object = tnPyInternal::Ref(PyObject_GetAttrString(object.get(), parts[i].c_str()));
        if (object == nullptr) {
            PyErr_Clear();
            return nullptr;
        }
    }
    return object;
}

}  // namespace

// The caller keeps its references to arguments and keywords. A null argument tuple, which is how
// buildArguments signals failure, gives null without a report.
PyObject* tnPyInternal::callNamed(const char* callee, PyObject* arguments, PyObject* keywords)
{
    PyObject* ns = moduleNamespace(nullptr);
    if (ns == nullptr || callee == nullptr || arguments == nullptr)
        return nullptr;
    Ref callable(dottedName(callee, ns));
    if (callable == nullptr && !PyErr_Occurred())
        callable = Ref(PyRun_String(callee, Py_eval_input, ns, ns));
    PyObject* result = callable ? PyObject_Call(callable.get(), arguments, keywords) : nullptr;
    if (PyErr_Occurred()) {
        // The report needs the error still pending: describe the call around it.
        PyObject *type, *value, *traceback;
        PyErr_Fetch(&type, &value, &traceback);
        std::string call = describeCall(callee, arguments, keywords);
        PyErr_Restore(type, value, traceback);
        tnPyImp::Report_Error(call.c_str(), nullptr);
    }
    return result;
}

// "i" with 5 builds an int, which becomes (5,); "ii" with 1 and 2 builds (1, 2) directly. A single
// "O" whose object is itself a tuple serves as the whole argument list, so (1, 2) passed that way
// arrives as two arguments.
PyObject* tnPyInternal::buildArguments(const char* format, va_list args)
{
    if (format == nullptr || *format == '\0')
        return PyTuple_New(0);
    PyObject* value = Py_VaBuildValue(format, args);
    if (value == nullptr) {
        PyErr_Clear();
        return nullptr;
    }
    if (PyTuple_Check(value))
        return value;
    PyObject* tuple = PyTuple_Pack(1, value);
    // PyTuple_Pack took a reference of its own, so this one goes whether or not the packing
    // worked.
    Py_DECREF(value);
    return tuple;
}

bool tnPyInternal::given(const void* argument, const char* call, const char* what)
{
    if (argument)
        return true;
    if (running())
        error("%s: no %s\n", call, what);
    return false;
}

// Asking for a namespace can run script code: Load_Module imports a module that is not loaded yet
// and, with PY_RELOAD set, reloads one that is.
PyObject* tnPyInternal::moduleNamespace(const char* module)
{
    PyObject* loaded = tnPyImp::Load_Module(module);
    return loaded ? PyModule_GetDict(loaded) : nullptr;
}

// Consumes the reference to result on every path, so callers must not touch result afterwards.
// They may pass a failed call's null straight in and get -1.
int tnPyImp::Convert_Result(PyObject* result, const char* format, void* target)
{
    if (result == nullptr)
        return -1;
    if (target == nullptr) {
        // Without a target the result is dropped unread, whatever the format; 0 then says only
        // that there was a result.
        Py_DECREF(result);
        return 0;
    }
    if (!singleUnit(format)) {
        error("tnPy: result format '%s' does not fill one target\n", format ? format : "(null)");
        Py_DECREF(result);
        return -1;
    }
    if (!PyArg_Parse(result, format, target)) {
        PyErr_Clear();
        Py_DECREF(result);
        return -1;
    }
    // PyArg_Parse stores an "O" object without adding a reference. Leaving result unreleased here
    // is what hands that reference to the caller.
    if (format[0] == 'O')
        return 0;  // the caller owns the result now
    // For "s" the target points into the result's own buffer, so releasing the result would leave
    // it dangling. For "i" the number has been copied and the result can go.
    if (borrows(format))
        hold(result);
    else
        Py_DECREF(result);
    return 0;
}

// A missing module or attribute arrives at the conversion as null and gives -1, with no report,
// since Load_Attribute has cleared the error.
int tnPyImp::Get_Global(const char* module, const char* name, const char* format, void* target)
{
    return Convert_Result(Load_Attribute(module, name), format, target);
}

int tnPyImp::Set_Global(const char* module, const char* name, const char* format, ...)
{
    PyObject* owner = Load_Module(module);
    if (owner == nullptr || name == nullptr || format == nullptr)
        return -1;
    va_list args;
    va_start(args, format);
    PyObject* value = Py_VaBuildValue(format, args);
    va_end(args);
    // A null value must not reach PyObject_SetAttrString, which would take it as a request to
    // delete the attribute. Failures here are cleared without a report, whereas Set_Member reports
    // a failed assignment.
    int result = value ? PyObject_SetAttrString(owner, name, value) : -1;
    Py_XDECREF(value);
    PyErr_Clear();
    return result;
}

// format and target count for expressions only; for statements the answer is just 0 when they ran
// and -1 when they raised.
int tnPyImp::Run_Codestr(StringModes mode, const char* code, const char* module,
                         const char* format, void* target)
{
    tnDeferredDestruction deferred;
    PyObject* ns = tnPyInternal::moduleNamespace(module);
    if (ns == nullptr || !tnPyInternal::given(code, "Run_Codestr", "code"))
        return -1;
    if (mode != PY_EXPRESSION && mode != PY_STATEMENTS) {
        error("Run_Codestr: no mode %d\n", static_cast<int>(mode));
        return -1;
    }
    PyObject* result = PY_DEBUG ? Debug_Codestr(mode, code, ns)
                                : PyRun_String(code, mode == PY_EXPRESSION ? Py_eval_input
                                                                          : Py_file_input,
                                               ns, ns);
    // Reporting also takes the pending error away, so the conversion that follows starts with none
    // set. Without an error the call does nothing.
    Report_Error(code, nullptr);
    if (mode == PY_STATEMENTS) {
        int ran = result ? 0 : -1;
        Py_XDECREF(result);
        return ran;
    }
    return Convert_Result(result, format, target);
}

namespace {

// The end of a function or method call: the call (under the debugger when asked), its report and
// the conversion. Takes over callable.
int callAndConvert(PyObject* callable, const char* name, const char* where, bool debug,
                   const char* format, void* target, const char* argFormat, va_list args)
{
    // Arguments that cannot be built give -1 without a report, because buildArguments has already
    // cleared the error. callable is still released, as this function owns it.
    PyObject* arguments = tnPyInternal::buildArguments(argFormat, args);
    if (arguments == nullptr) {
        Py_DECREF(callable);
        return -1;
    }
    PyObject* result = debug ? tnPyImp::Debug_Function(callable, arguments)
                             : PyObject_Call(callable, arguments, nullptr);
    tnPyImp::Report_Error(name, where);
    Py_DECREF(callable);
    Py_DECREF(arguments);
    return tnPyImp::Convert_Result(result, format, target);
}

}  // namespace

int tnPyImp::Run_Function(const char* module, const char* function, const char* format,
                          void* target, const char* argFormat, ...)
{
    tnDeferredDestruction deferred;
    if (!tnPyInternal::given(function, "Run_Function", "function"))
        return -1;
    PyObject* callable = Load_Attribute(module, function);
    if (callable == nullptr)
        return -1;
    // Calls into pdb itself run directly, since the debugger would otherwise be started on its own
    // entry points. A null module means the main module and may be debugged.
    bool debug = PY_DEBUG && !(module && strcmp(module, "pdb") == 0);
    va_list args;
    va_start(args, argFormat);
    int result = callAndConvert(callable, function, "Run_Function", debug, format, target,
                                argFormat, args);
    va_end(args);
    return result;
}

int tnPyImp::Run_Method(PyObject* object, const char* method, const char* format, void* target,
                        const char* argFormat, ...)
{
    tnDeferredDestruction deferred;
    if (!tnPyInternal::given(object, "Run_Method", "object") ||
        !tnPyInternal::given(method, "Run_Method", "method") || !tnPyInternal::ensureRunning())
        return -1;
    // The lookup yields a method already bound to object, so object does not appear among the
    // arguments. A missing method gives -1 without a report.
    PyObject* callable = PyObject_GetAttrString(object, method);
    if (callable == nullptr) {
        PyErr_Clear();
        return -1;
    }
    va_list args;
    va_start(args, argFormat);
    int result = callAndConvert(callable, method, "Run_Method", PY_DEBUG != 0, format, target,
                                argFormat, args);
    va_end(args);
    return result;
}

int tnPyImp::Get_Member(PyObject* object, const char* name, const char* format, void* target)
{
    if (object == nullptr || name == nullptr || !tnPyInternal::ensureRunning())
        return -1;
    PyObject* member = PyObject_GetAttrString(object, name);
    if (member == nullptr)
        PyErr_Clear();
    return Convert_Result(member, format, target);
}

int tnPyImp::Set_Member(PyObject* object, const char* name, const char* argFormat, ...)
{
    if (!tnPyInternal::given(object, "Set_Member", "object") ||
        !tnPyInternal::given(name, "Set_Member", "name") ||
        !tnPyInternal::given(argFormat, "Set_Member", "format") || !tnPyInternal::ensureRunning())
        return -1;
    va_list args;
    va_start(args, argFormat);
    PyObject* value = Py_VaBuildValue(argFormat, args);
    va_end(args);
    if (value == nullptr) {
        PyErr_Clear();
        return -1;
    }
    int result = PyObject_SetAttrString(object, name, value);
    // The attribute name stands in for the command in the report. When the assignment worked, no
    // error is pending and nothing is printed.
    Report_Error(name, "Set_Member");
    Py_DECREF(value);
    return result;
}

// The code runs under the debugger in the namespace.
PyObject* tnPyImp::Debug_Codestr(StringModes mode, const char* code, PyObject* ns)
{
    tnDeferredDestruction deferred;
    if (!tnPyInternal::given(code, "Debug_Codestr", "code"))
        return nullptr;
    // runeval returns the expression's value and run returns None, so Run_Codestr can treat either
    // like the result of PyRun_String. An error raised by the code stays pending for the caller to
    // report.
    PyObject* entry = Load_Attribute("pdb", mode == PY_EXPRESSION ? "runeval" : "run");
    if (entry == nullptr)
        return nullptr;
    PyObject* result = PyObject_CallFunction(entry, "sOO", code, ns, ns);
    Py_DECREF(entry);
    return result;
}

PyObject* tnPyImp::Debug_Function(PyObject* function, PyObject* arguments)
{
    tnDeferredDestruction deferred;
    if (!tnPyInternal::given(function, "Debug_Function", "function"))
        return nullptr;
    PyObject* runcall = Load_Attribute("pdb", "runcall");
    if (runcall == nullptr)
        return nullptr;
    // runcall expects the function ahead of its arguments: f with (1, 2) becomes the tuple (f, 1,
    // 2). The caller keeps its references to function and arguments.
    PyObject* head = PyTuple_Pack(1, function);
    PyObject* all = head ? PySequence_Concat(head, arguments) : nullptr;
    PyObject* result = all ? PyObject_Call(runcall, all, nullptr) : nullptr;
    Py_XDECREF(all);
    Py_XDECREF(head);
    Py_DECREF(runcall);
    return result;
}

namespace {

// The traceback's entries as the traceback module formats them, one report line each.
void reportTraceback(PyObject* traceback)
{
    // Each step runs only if the one before it worked. When one fails, the heading is still
    // printed, just with no entries below it.
    PyObject* module = PyImport_ImportModule("traceback");
    PyObject* entries = module ? PyObject_CallMethod(module, "extract_tb", "O", traceback) : nullptr;
    PyObject* lines = entries ? PyObject_CallMethod(module, "format_list", "O", entries) : nullptr;
    error("tnPy: traceback=\n");
    Py_ssize_t count = lines && PyList_Check(lines) ? PyList_Size(lines) : 0;
    for (Py_ssize_t i = 0; i < count; ++i) {
        const char* text = PyUnicode_AsUTF8(PyList_GetItem(lines, i));
        std::string line = text ? text : "";
        // An entry may span several lines, such as the position and then the source text; only its
        // final newline is removed.
        if (!line.empty() && line.back() == '\n')
            line.pop_back();  // the report adds its own
        error("tnPy:   %s\n", line.c_str());
    }
    Py_XDECREF(lines);
    Py_XDECREF(entries);
    Py_XDECREF(module);
    PyErr_Clear();
}

}  // namespace

// Returns 1 when there was nothing to report and 0 after a report, so callers can invoke it after
// each operation without testing for an error first.
int tnPyImp::Report_Error(const char* code, const char* where)
{
    if (!tnPyInternal::running() || !PyErr_Occurred())
        return 1;
    PyObject *type, *value, *traceback;
    // Fetching clears the interpreter's error state and passes the three references to this
    // function. They are never restored, so a reported error is also a finished one. That includes
    // SystemExit: a script that calls sys.exit gets a report and the host goes on.
    PyErr_Fetch(&type, &value, &traceback);
    // Until it is normalized, the value may be null or a bare argument instead of an exception
    // object, and its text would then say less.
    PyErr_NormalizeException(&type, &value, &traceback);
    if (where)
        error("tnPy error in '%s': %s\n", where, code ? code : "?");
    else
        error("tnPy error, command: %s\n", code ? code : "?");
    error("tnPy: exception: %s\n", std::string(tnPy::asString(value)).c_str());
    error("tnPy: type= %s\n", std::string(tnPy::asString(type)).c_str());
    if (traceback == nullptr)
        error("tnPy: no traceback\n");
    else
        reportTraceback(traceback);
    Py_XDECREF(type);
    Py_XDECREF(value);
    Py_XDECREF(traceback);
    return 0;
}
