#pragma once
// psurf text for the geometry tests: surfaces parsed from strings and from the files of
// tests/data/psurf, and surfaces written into strings.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "PsurfBuilders.h"
#include "psurf.h"
#include "tnLexer.h"

// The surface of psurf text (null after an error or without a node).
inline PsurfPtr parsePsurfText(const std::string& text, float* scale = nullptr)
{
    sinitlex(text.c_str(), "psurf: ");
    return PsurfPtr(parsepsurf(scale));
}

inline std::string psurfDataPath(const std::string& name)
{
    return std::string(TARN_TEST_DATA) + "/psurf/" + name;
}

// The surface of a file of tests/data/psurf, parsed where it is (no search).
inline PsurfPtr parsePsurfData(const std::string& name)
{
    if (!initlex(psurfDataPath(name).c_str(), "psurf: "))
        return nullptr;
    return PsurfPtr(parsepsurf(nullptr));
}

// What fwritepsurf writes; result receives its answer.
inline std::string writtenPsurf(tnPsurf* s, int verbosity, int base, int* result = nullptr)
{
    char* buffer = nullptr;
    size_t size = 0;
    FILE* file = open_memstream(&buffer, &size);
    int written = fwritepsurf(s, file, verbosity, base);
    std::fclose(file);
    std::string text(buffer, size);
    std::free(buffer);
    if (result)
        *result = written;
    return text;
}
