#include "host/tnPointerText.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>

std::string pointerText(const void* address, const char* className)
{
    char text[32];
    snprintf(text, sizeof text, "_%p_", address);
    return text + std::string(className) + "_p";
}

// Only the whole form is accepted: what follows the address must be exactly the class and "_p".
const void* pointerTextAddress(const std::string& text, const char* className)
{
    if (className == nullptr || text.size() < 4 || text[0] != '_')
        return nullptr;
    size_t at = 1;
    if (text.compare(at, 2, "0x") == 0 || text.compare(at, 2, "0X") == 0)
        at += 2;
    uintptr_t address = 0;
    size_t digits = 0;
    for (; at < text.size() && isxdigit(static_cast<unsigned char>(text[at])); ++at, ++digits) {
        if (digits == 2 * sizeof address)
            return nullptr;  // more digits than an address has
        char c = static_cast<char>(tolower(static_cast<unsigned char>(text[at])));
        address = address * 16 + static_cast<uintptr_t>(c <= '9' ? c - '0' : c - 'a' + 10);
    }
    if (digits == 0 || text.compare(at, std::string::npos, "_" + std::string(className) + "_p") != 0)
        return nullptr;
    return reinterpret_cast<const void*>(address);
}
