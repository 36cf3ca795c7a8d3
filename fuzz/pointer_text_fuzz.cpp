// Fuzz target: arbitrary bytes read as the pointer text of a script wrapper. Whatever the text, an
// address comes out only for the whole form of the class asked for, and that address written as
// pointer text reads back to itself.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "host/tnPointerText.h"

namespace {

void check(bool ok)
{
    if (!ok)
        abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    for (const char* cls : {"tnFigure", "gMatrix", ""}) {
        const void* address = pointerTextAddress(text, cls);
        if (address == nullptr)
            continue;
        std::string tail = "_" + std::string(cls) + "_p";
        check(text[0] == '_' && text.size() > tail.size() &&
              text.compare(text.size() - tail.size(), tail.size(), tail) == 0);
        check(pointerTextAddress(pointerText(address, cls), cls) == address);
    }
    return 0;
}
