// Fuzz target: arbitrary bytes read as description-language text from a string.
#include <cstdint>
#include <string>

#include "TamselFuzz.h"
#include "tnReaders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tamselFuzzReady();
    std::string text(reinterpret_cast<const char*>(data), size);
    ReadTamselString(text.c_str());
    tamselFuzzDone();
    return 0;
}
