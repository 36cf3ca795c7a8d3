#pragma once
// Short evaluation wrappers over the embedded script interpreter.

class tnPy {
public:
    // The text form of an expression's value, in one buffer shared by every caller and overwritten
    // by the next evaluation; the empty text when the evaluation failed.
    static char* evalToString(const char* text);
    // As evalToString, on the expression formatted printf-style (at most 2047 characters).
    static char* evalToStringFmt(const char* format, ...) __attribute__((format(printf, 1, 2)));

    tnPy& operator=(const tnPy&) { return *this; }
};
