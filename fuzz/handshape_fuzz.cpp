// Fuzz target: arbitrary bytes read as a hand-shape library file; a library that reads is checked,
// saved and read back to the same shapes.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "FileFindingFuzz.h"
#include "gList.h"
#include "tnHandShape.h"

namespace {

const std::string& copyPath()
{
    static const std::string path = fuzzScratch() + ".copy";
    // Registers the removal once. The handler calls copyPath again at exit, which works because
    // path was built before the registration and so outlives it.
    static const bool removed = atexit([] { std::remove(copyPath().c_str()); }) == 0;
    (void)removed;
    return path;
}

// Holds for a library read from the input as well as for its saved copy: a neutral shape is
// optional but must name an entry, and every listed name must lead to an entry of exactly n
// values.
void checkShapes(tnHandShape* library)
{
    const int n = library->getValueCount();
    check(n == 20 || n == 25);
    check(!library->getNeutral() || library->getEntry(library->getNeutral()));
    gList* names = library->getEntryList();
    check(static_cast<int>(gList::snapshot<char>(names).size()) == library->getNumEntries());
    for (char* name : gList::snapshot<char>(names))
        check(library->getEntry(name) && static_cast<int>(library->getEntry(name)->size()) == n);
    gList::destroy(&names, nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::FILE* file = std::fopen(fuzzScratch().c_str(), "wb");
    check(file != nullptr);
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    tnHandShape* library = tnHandShape::load(fuzzScratch().c_str());
    if (library) {
        checkShapes(library);
        check(library->save(copyPath().c_str()) == 1);
        tnHandShape* back = tnHandShape::load(copyPath().c_str());
        check(back != nullptr);
        checkShapes(back);
        check(back->getNumEntries() == library->getNumEntries());
        check(back->getValueCount() == library->getValueCount());
        gList* names = library->getEntryList();
        for (char* name : gList::snapshot<char>(names)) {
            const std::vector<float>* written = back->getEntry(name);
            check(written != nullptr);
            // Both entries have the same length, since checkShapes ties each to its library's
            // value count and the two counts were found equal.
            for (size_t k = 0; k < written->size(); ++k) {
                const float was = (*library->getEntry(name))[k];
                // Values that are not finite or reach 1e4 are not compared. The allowance grows
                // with the value: for 1000 it is 0.0001 + 0.001 = 0.0011.
                if (std::isfinite(was) && std::fabs(was) < 1e4f)
                    check(std::fabs(was - (*written)[k]) <= 1e-4f + std::fabs(was) * 1e-6f);
            }
        }
        gList::destroy(&names, nullptr);
        delete back;
        delete library;
    }
    // Holds after a refused load too: no library may stay on the shared list into the next input.
    check(tnHandShape::libraries == nullptr);
    return 0;
}
