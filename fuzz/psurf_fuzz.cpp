// Fuzz target: arbitrary bytes read as psurf text from a string and, through the file search (the
// file-finding script module), from a file. Every surface built must survive the computation of
// every field, and its text, written at each verbosity, must read back to a surface of the same
// counts.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "FileFindingFuzz.h"
#include "psurf.h"
#include "tnLexer.h"
#include "tnMessages.h"

namespace {

std::string written(tnPsurf* s, int verbosity)
{
    char* buffer = nullptr;
    size_t size = 0;
    FILE* file = open_memstream(&buffer, &size);
    check(file != nullptr);
    check(fwritepsurf(s, file, verbosity, 1) == 1);
    fclose(file);
    std::string text(buffer, size);
    free(buffer);
    return text;
}

void sameCounts(const tnPsurf* a, const tnPsurf* b)
{
    check(b != nullptr);
    check(a->nnodes == b->nnodes && a->nfaces == b->nfaces && a->ncurves == b->ncurves &&
          a->npatches == b->npatches && a->ncsurfs == b->ncsurfs &&
          a->nattributes == b->nattributes);
}

void exercise(tnPsurf* s)
{
    if (s == nullptr)
        return;
    check(s->nnodes > 0 && s->ncsurfs > 0);
    for (int bit = 0; bit < 32; bit++)
        getpsurffields(s, 1u << bit);
    getpsurffields(s, ~0u);
    for (int verbosity = 0; verbosity <= 2; verbosity++) {
        std::string text = written(s, verbosity);
        sinitlex(text.c_str(), "psurf: ");
        tnPsurf* back = parsepsurf(nullptr);
        sameCounts(s, back);
        delete back;
    }
    delete s;
}

void asString(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    sinitlex(text.c_str(), "psurf: ");
    exercise(parsepsurf(nullptr));
}

void asFile(const uint8_t* data, size_t size)
{
    std::string scratch = fuzzScratch();
    FILE* file = fopen(scratch.c_str(), "wb");
    check(file != nullptr);
    check(fwrite(data, 1, size, file) == size);
    fclose(file);
    float scale[3] = {1, 0.5f, 0.25f};  // shrinking: no coordinate overflows
    exercise(readpsurf(&scratch[0], nullptr, nullptr, size % 2 ? scale : nullptr));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzScratch();
    asString(data, size);
    asFile(data, size);
    check(terminatelex() == 0);  // every input was ended
    seterrorcnt(0);
    return 0;
}
