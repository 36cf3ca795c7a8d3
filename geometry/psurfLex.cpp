// The psurf token reader: the shared lexer's tokens turned into the psurf grammar's, with the
// keyword table, comments in braces and the parser's error texts.
#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "Dstruct.h"
#include "geometry/psurfParse.h"
#include "psurfParser.hpp"
#include "tnLexer.h"
#include "tnMessages.h"

namespace {

struct PsurfKey {
    const char* name;
    int token;
};

// Sorted by strcmp for the bisection.
const PsurfKey psurfkeys[] = {
    {"atexture", PS_ATEXTURE}, {"attribute", PS_ATTRIBUTE}, {"big", PS_BIG},
    {"bound", PS_BOUND},       {"curve", PS_CURVE},         {"curves", PS_CURVE},
    {"flat", PS_FLAT},         {"patch", PS_PATCH},         {"patches", PS_PATCH},
    {"res", PS_RES},           {"resolution", PS_RES},      {"rgb", PS_RGB},
    {"smooth", PS_SMOOTH},     {"texture", PS_TEXTURE},     {"time", PS_TIME},
    {"times", PS_TIME},        {"tube", PS_TUBE},           {"type", PS_TYPE},
    {"ures", PS_URES},         {"uresolution", PS_URES},    {"vres", PS_VRES},
    {"vresolution", PS_VRES},
};

// The keyword's token, 0 when the word is not a keyword (bisection of the sorted table).
int psurfkeyword(const char* word)
{
    auto end = std::end(psurfkeys);
    auto found = std::lower_bound(std::begin(psurfkeys), end, word,
                                  [](const PsurfKey& key, const char* w) {
                                      return strcmp(key.name, w) < 0;
                                  });
    return found != end && strcmp(found->name, word) == 0 ? found->token : 0;
}

// A number's value as a float; a value a float cannot hold is reported and read as 0.
float numberValue(int kind)
{
    errno = 0;
    double value = kind == LEX_KIND_HEXNUMBER ? static_cast<double>(strtoll(lextext, nullptr, 0))
                                              : strtod(lextext, nullptr);
    if (errno == ERANGE || !std::isfinite(value) || std::fabs(value) > FLT_MAX) {
        error("number %s out of range\n", lextext);
        return 0;
    }
    return static_cast<float>(value);
}

// Skips a comment in braces; false when the input ends inside it.
bool skipComment()
{
    for (;;) {
        int kind = dolex();
        if (kind == LX_EOF)
            return false;
        if (kind == LX_RBRACE)
            return true;
        if (kind == LX_NEWLINE)
            resetlexline();
    }
}

// The psurf token of a lexer token; 0 for one that is skipped, -1 at the end of input.
int translate(int kind)
{
    switch (kind) {
    case LX_EOF:
        return -1;
    case LX_SEMI:
        return PS_SEMI;
    case LX_COMMA:
        return PS_COMMA;
    case LX_LBRACKET:
        return PS_LBRACKET;
    case LX_RBRACKET:
        return PS_RBRACKET;
    case LX_LPAREN:
        return PS_LPAREN;
    case LX_RPAREN:
        return PS_RPAREN;
    case LX_MINUS:
        return PS_MINUS;
    case LX_NUMBER:
    case LEX_KIND_HEXNUMBER:
        rpyylval.number = numberValue(kind);
        return PS_NUMBER;
    case LX_IDENTIFIER:
    case LX_STRING: {
        int token = psurfkeyword(lextext);
        if (token != 0)
            return token;
        rpyylval.word = psparse::poolWord(lextext);
        return PS_WORD;
    }
    case LX_LBRACE:
        return skipComment() ? 0 : -1;
    case LX_NEWLINE:
        resetlexline();
        return 0;
    case LX_RBRACE:
    case LEX_KIND_COLON:
    case LEX_KIND_ATSIGN:
    case LEX_KIND_PUNCT:
        return 0;
    default:
        return PS_OTHER;
    }
}

}  // namespace

int rpyylex()
{
    for (;;) {
        int kind = dolex();
        int token = translate(kind);
        if (token == 0)
            continue;
        if (token < 0)
            token = PS_YYEOF;
        if (debugOn(dbg::lex))
            printf("yylex: %d token=%d %s\n", kind, token,
                   kind <= LX_NEWLINE ? lextokennames[kind] : "(unnamed)");
        return token;
    }
}

// Bison's own two texts read as this parser has always named them.
void rpyyerror(const char* message)
{
    if (strcmp(message, "syntax error") == 0)
        message = "parse error";
    else if (strcmp(message, "memory exhausted") == 0)
        message = "parser stack overflow";
    error("%s", message);
}
