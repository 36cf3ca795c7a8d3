#include "host/tnPointerText.h"

#include <cctype>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "tnObject.h"

namespace {

// Reads hexadecimal digits at text[at...] into value; the number of digits, 0 when there are none
// or more than the value holds.
template <class T>
size_t readHex(const std::string& text, size_t at, T& value)
{
    value = 0;
    size_t digits = 0;
    for (; at < text.size() && isxdigit(static_cast<unsigned char>(text[at])); ++at, ++digits) {
        if (digits == 2 * sizeof value)
            return 0;
        char c = static_cast<char>(tolower(static_cast<unsigned char>(text[at])));
        value = static_cast<T>(value * 16 + static_cast<T>(c <= '9' ? c - '0' : c - 'a' + 10));
    }
    return digits;
}

}  // namespace

std::string pointerText(const void* address, const char* className)
{
    char text[64];
    snprintf(text, sizeof text, "_%p_%" PRIx64 "_", address, tnObject::liveSerial(address, className));
    return text + std::string(className) + "_p";
}

// Only the whole form is accepted: what follows the serial must be exactly the class and "_p".
const void* pointerTextAddress(const std::string& text, const char* className)
{
    if (className == nullptr || text.size() < 4 || text[0] != '_')
        return nullptr;
    size_t at = 1;
    if (text.compare(at, 2, "0x") == 0 || text.compare(at, 2, "0X") == 0)
        at += 2;
    uintptr_t address = 0;
    size_t digits = readHex(text, at, address);
    if (digits == 0 || text.compare(at + digits, 1, "_") != 0)
        return nullptr;
    at += digits + 1;
    std::uint64_t serial = 0;
    digits = readHex(text, at, serial);
    if (digits == 0 || text.compare(at + digits, std::string::npos, "_" + std::string(className) + "_p") != 0)
        return nullptr;
    const void* named = reinterpret_cast<const void*>(address);
    return tnObject::liveSerial(named, className) == serial ? named : nullptr;
}
