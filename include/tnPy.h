#pragma once
// tnPy: short evaluation wrappers over the embedded script interpreter (tnPyImp), and the text form
// of script objects. Text answers come in one buffer shared by every caller and overwritten by the
// next answer; callers copy what they keep.

struct _object;
typedef struct _object PyObject;

class gMatrix;
class gVector;
class tnFigure;
class tnJoint;
class tnSegment;
class tnSite;

class tnPy {
public:
    // Runs statements in the main module; a script error is printed with its traceback on standard
    // error (an exit request among them too: it never ends the process). 1 on success, else 0.
    static int evalSimple(const char* statements);
    // Evaluates an expression in the main module: a new reference, or null after the error report.
    static PyObject* evalString(const char* text);
    // As evalString, on the expression formatted printf-style (refused, with an error, when it
    // does not fit in 2047 characters or no format is given).
    static PyObject* eval(const char* format, ...) __attribute__((format(printf, 1, 2)));
    // The text form of an expression's value; the empty text when the evaluation failed.
    static char* evalToString(const char* text);
    // As evalToString, on the expression formatted printf-style (at most 2047 characters).
    static char* evalToStringFmt(const char* format, ...) __attribute__((format(printf, 1, 2)));
    // The text form of any script object: its representation without enclosing quotes, with \\, \n
    // and \t turned back into their characters; empty for null, None or a failed representation.
    static char* asString(PyObject* object);
    // The text of a script answer: a string's exact characters in UTF-8 (no escapes to undo; empty
    // when it has no UTF-8 form), the text form (asString) of any other object; in the same shared
    // buffer.
    static char* answerText(PyObject* object);

    // The value of an expression evaluated through a script-object handle (tnTS), which reports
    // nothing: a new heap copy (owned by the caller) of a Matrix4's or Vector3's library value, or
    // the live library object that a wrapper stands for; null otherwise.
    static gMatrix* evalToMatrix(const char* text);
    static gVector* evalToVector(const char* text);
    static tnFigure* evalToFigure(const char* text);
    static tnSegment* evalToSegment(const char* text);
    static tnJoint* evalToJoint(const char* text);
    static tnSite* evalToSite(const char* text);

    tnPy& operator=(const tnPy&) { return *this; }
};
