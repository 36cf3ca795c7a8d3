// Fuzz target: arbitrary bytes read as psurf text from a string and, through the file search (the
// file-finding script module), from a file. Every surface built must survive the computation of
// every field, and its text, written at each verbosity, must read back to a surface of the same
// counts, before and after one of its nodes is deleted.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "FileFindingFuzz.h"
#include "psurf.h"
#include "tnPsurf.h"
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

// After an edit the text carries only the attributes the remaining faces use.
void sameCounts(const tnPsurf* a, const tnPsurf* b, bool edited)
{
    check(b != nullptr);
    check(a->nnodes == b->nnodes && a->nfaces == b->nfaces && a->ncurves == b->ncurves &&
          a->npatches == b->npatches && a->ncsurfs == b->ncsurfs &&
          (edited ? a->nattributes >= b->nattributes : a->nattributes == b->nattributes));
}

void roundTrip(tnPsurf* s, bool edited)
{
    for (int verbosity = 0; verbosity <= 2; verbosity++) {
        std::string text = written(s, verbosity);
        sinitlex(text.c_str(), "psurf: ");
        tnPsurf* back = parsepsurf(nullptr);
        sameCounts(s, back, edited);
        delete back;
    }
}

// A node deleted (faces may hold it more than once) leaves every face within the nodes and the
// text reading back. Curves and patches name nodes the face edits do not renumber.
void deleteANode(tnPsurf* s, int node)
{
    if (s->ncurves != 0 || s->npatches != 0 || s->nfaces < 2 || !s->deleteNode(node, 0))
        return;
    for (int f = 0; f < s->nfaces; f++)
        for (int k = 0; k < s->nfacenodes[f]; k++)
            check(s->facenodes[f][k] >= 0 && s->facenodes[f][k] < s->nnodes);
    getpsurffields(s, ~0u);
    roundTrip(s, true);
}

void exercise(tnPsurf* s)
{
    if (s == nullptr)
        return;
    check(s->nnodes > 0 && s->ncsurfs > 0);
    for (int bit = 0; bit < 32; bit++)
        getpsurffields(s, 1u << bit);
    getpsurffields(s, ~0u);
    roundTrip(s, false);
    deleteANode(s, s->nfaces % s->nnodes);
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
