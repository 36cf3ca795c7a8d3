#pragma once
// Helpers of the lexer tests: token lists, scratch files and the test data folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/ScratchDir.h"
#include "tnLexer.h"

struct Token {
    int kind;
    std::string text;  // only for strings, numbers, hexadecimal numbers and identifiers
    bool operator==(const Token& o) const { return kind == o.kind && text == o.text; }
};

inline void PrintTo(const Token& t, std::ostream* os)
{
    *os << "{" << t.kind << ", \"" << t.text << "\"}";
}

// Expected tokens of a kind with their text.
inline Token idToken(const char* t) { return {LX_IDENTIFIER, t}; }
inline Token numToken(const char* t) { return {LX_NUMBER, t}; }
inline Token strToken(const char* t) { return {LX_STRING, t}; }

inline bool hasText(int kind)
{
    return kind == LX_STRING || kind == LX_NUMBER || kind == LX_IDENTIFIER ||
           kind == LEX_KIND_HEXNUMBER;
}

// Reads tokens up to the end of input (at most limit of them).
inline std::vector<Token> readTokens(size_t limit = 100000)
{
    std::vector<Token> tokens;
    while (tokens.size() < limit) {
        int kind = dolex();
        if (kind == LX_EOF)
            break;
        tokens.push_back({kind, hasText(kind) ? std::string(lextext) : ""});
        if (kind == LX_NEWLINE)
            resetlexline();
    }
    return tokens;
}

// All tokens of a text read as a string input.
inline std::vector<Token> lexString(const char* text)
{
    sinitlex(text, "tamsel: ");
    std::vector<Token> tokens = readTokens();
    terminatelex();
    return tokens;
}

// The line number that getlexprefix names now (it answers once per line), -1 when none.
inline int positionLine()
{
    char out[2050];
    if (getlexprefix(out, "") == 0)
        return -1;
    const char* at = strstr(out, "line ");
    return at ? atoi(at + 5) : -1;
}

inline std::string lexData(const char* name)
{
    return std::string(TARN_TEST_DATA) + "/lexer/" + name;
}

