/*
 * Runs Python statements and expressions for the host and turns the results into C++ values.
 * Expressions go through tnPyImp::evalRaw for objects and texts, or through tnTS for matrices,
 * vectors and parts of figures, while statements run directly in the module namespace. Entry
 * points that run a script hold a tnDeferredDestruction, so objects the script lets go stay valid
 * until the call ends. All returned texts share one buffer, so a caller must copy an answer before
 * asking for the next.
 */
#include "tnPyInternal.h"

#include <cstdio>
#include <string>

#include "tnArguments.h"
#include "tnDeferredDestruction.h"
#include "tnJoint.h"
#include "tnMessages.h"
#include "tnPy.h"
#include "tnPyImp.h"
#include "tnSegment.h"
#include "tnSite.h"
#include "tnTS.h"

namespace {

// Counts the closing zero, so the longest accepted expression has 2047 characters.
constexpr int PY_EXPRESSION_SIZE = 2048;

std::string& sharedText()
{
    static std::string text;
    return text;
}

// The pointer holds until the next answer replaces the shared text. For an empty text it points at
// the closing zero, so callers never get null from here.
char* answer(std::string text)
{
    std::string& shared = sharedText();
    shared = std::move(text);
    return &shared[0];
}

// Formats into text; false (after an error) when the expression does not fit, since a cut
// expression could mean something else.
bool formatPyExpression(std::string& text, const char* format, va_list args)
{
    if (!tnGiven(format, "tnPy::eval", "expression"))
        return false;
    char expression[PY_EXPRESSION_SIZE];
    int length = vsnprintf(expression, sizeof expression, format, args);
    // vsnprintf returns the length the whole text would need, so 2048 or more means it was cut,
    // and a negative value means the format failed.
    if (length < 0 || length >= PY_EXPRESSION_SIZE) {
        error("tnPy: expression longer than %d characters refused\n", PY_EXPRESSION_SIZE - 1);
        return false;
    }
    text.assign(expression, static_cast<size_t>(length));
    return true;
}

// Only \\, \n and \t are undone; any other escape stays as written.
std::string unescape(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // A backslash at the very end has nothing to pair with and is kept.
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        // Both characters are consumed together, so an escaped backslash followed by n yields a
        // backslash and an n, not a line break.
        char next = text[++i];
        if (next == '\\')
            out += '\\';
        else if (next == 'n')
            out += '\n';
        else if (next == 't')
            out += '\t';
        else
            out.append({'\\', next});
    }
    return out;
}

// The run of PyRun_SimpleString, but the error is only displayed: an exit request among the
// statements must not end the host.
void display()
{
    PyObject *type, *value, *traceback;
    // Fetching clears the pending error and passes three references to this function, any of which
    // may be null; hence the tests and the Py_XDECREF calls.
    PyErr_Fetch(&type, &value, &traceback);
    // Must precede PyException_SetTraceback, which needs a real exception instance, and the
    // fetched value may not be one yet.
    PyErr_NormalizeException(&type, &value, &traceback);
    if (traceback && value)
        PyException_SetTraceback(value, traceback);
    if (type)
        PyErr_Display(type, value, traceback);
    Py_XDECREF(type);
    Py_XDECREF(value);
    Py_XDECREF(traceback);
    PyErr_Clear();
}

}  // namespace

int tnPy::evalSimple(const char* statements)
{
    tnDeferredDestruction deferred;
    PyObject* ns = tnPyInternal::moduleNamespace(nullptr);
    if (ns == nullptr || !tnPyInternal::given(statements, "tnPy::evalSimple", "statements"))
        return 0;
    // The same dictionary serves as globals and locals, so names the statements define stay
    // available to later calls.
    PyObject* result = PyRun_String(statements, Py_file_input, ns, ns);
    if (result == nullptr) {
        display();
        return 0;
    }
    Py_DECREF(result);
    return 1;
}

// The result is a reference the caller must drop, as evalToString() does below.
PyObject* tnPy::evalString(const char* text)
{
    tnDeferredDestruction deferred;
    return tnPyImp::evalRaw(text);
}

PyObject* tnPy::eval(const char* form, ...)
{
    tnDeferredDestruction deferred;
    std::string text;
    va_list args;
    va_start(args, form);
    bool fits = formatPyExpression(text, form, args);
    va_end(args);
    return fits ? tnPyImp::evalRaw(text.c_str()) : nullptr;
}

char* tnPy::evalToString(const char* text)
{
    tnDeferredDestruction deferred;
    PyObject* result = tnPyImp::evalRaw(text);
    char* form = asString(result);
    // Dropping the object here is fine because asString() has already copied its text; a failed
    // evaluation is null, which both calls accept and which gives an empty text.
    Py_XDECREF(result);
    return form;
}

char* tnPy::evalToStringFmt(const char* form, ...)
{
    tnDeferredDestruction deferred;
    std::string text;
    va_list args;
    va_start(args, form);
    bool fits = formatPyExpression(text, form, args);
    va_end(args);
    return fits ? evalToString(text.c_str()) : answer({});
}

// Works from the object's repr. Null, None and a failed conversion all give an empty text, so a
// caller cannot tell them apart.
char* tnPy::asString(PyObject* object)
{
    if (object == nullptr || object == Py_None || !tnPyInternal::running())
        return answer({});
    PyObject* repr = PyObject_Repr(object);
    const char* text = repr ? PyUnicode_AsUTF8(repr) : nullptr;
    // The failure is swallowed here, so that no pending Python error is left for the next call to
    // trip over.
    if (text == nullptr)
        PyErr_Clear();
    std::string form = text ? text : "";
    Py_XDECREF(repr);
    // Strips the quotes repr puts round a string: 'ab' becomes ab, while 3 stays as it is. The
    // size test keeps a single quote character from matching itself as both ends.
    if (form.size() >= 2 && form.front() == form.back() && (form[0] == '\'' || form[0] == '"'))
        form = form.substr(1, form.size() - 2);
    return answer(unescape(form));
}

// UTF-8, as texts travel into script calls ("s"), so that an answer can be handed back unchanged.
char* tnPy::answerText(PyObject* object)
{
    if (!tnPyInternal::running() || object == nullptr || !PyUnicode_Check(object))
        return asString(object);
    Py_ssize_t size = 0;
    const char* text = PyUnicode_AsUTF8AndSize(object, &size);
    if (text == nullptr) {
        PyErr_Clear();
        return answer({});
    }
    return answer(std::string(text, static_cast<size_t>(size)));
}

gMatrix* tnPy::evalToMatrix(const char* text)
{
    tnDeferredDestruction deferred;
    return tnTS::evalString(text).getMatrix();
}

gVector* tnPy::evalToVector(const char* text)
{
    tnDeferredDestruction deferred;
    return tnTS::evalString(text).getVector();
}

// A part of a figure the script made go is no answer: it goes when the call returns.
tnFigure* tnPy::evalToFigure(const char* text)
{
    tnDeferredDestruction deferred;
    // The figure is tested itself, while the segment, joint and site below are tested through the
    // figure they belong to.
    return tnDeferredDestruction::standing(tnTS::evalString(text).getFigure());
}

tnSegment* tnPy::evalToSegment(const char* text)
{
    tnDeferredDestruction deferred;
    tnSegment* segment = tnTS::evalString(text).getSegment();
    // The test runs while the deferral is still in force, so a segment of a doomed figure can
    // still be asked for its figure.
    return segment && !tnDeferredDestruction::isGoing(segment->getFigure()) ? segment : nullptr;
}

tnJoint* tnPy::evalToJoint(const char* text)
{
    tnDeferredDestruction deferred;
    tnJoint* joint = tnTS::evalString(text).getJoint();
    return joint && !tnDeferredDestruction::isGoing(joint->getFigure()) ? joint : nullptr;
}

tnSite* tnPy::evalToSite(const char* text)
{
    tnDeferredDestruction deferred;
    tnSite* site = tnTS::evalString(text).getSite();
    return site && !tnDeferredDestruction::isGoing(site->getFigure()) ? site : nullptr;
}
