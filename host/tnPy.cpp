#include "tnPy.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace {

constexpr int EXPRESSION_SIZE = 2048;

std::string& sharedText()
{
    static std::string text;
    return text;
}

}  // namespace

// No interpreter is embedded yet: every evaluation fails, which callers see as the empty answer.
char* tnPy::evalToString(const char*)
{
    std::string& text = sharedText();
    text.clear();
    return text.data();
}

char* tnPy::evalToStringFmt(const char* format, ...)
{
    char expression[EXPRESSION_SIZE];
    va_list args;
    va_start(args, format);
    vsnprintf(expression, sizeof expression, format, args);
    va_end(args);
    return evalToString(expression);
}
