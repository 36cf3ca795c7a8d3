#pragma once
// Shared by the block and file writers: the writer primitives' texts as strings.
#include <cstring>
#include <string>

#include "tnFindfile.h"
#include "tnWriter.h"

namespace writertext {

// The text of a writer primitive: measured first (a null buffer only counts), then written.
template <typename Print>
std::string printed(Print print)
{
    int length = print(nullptr);
    std::string text(static_cast<size_t>(length > 0 ? length : 0) + 1, '\0');
    print(&text[0]);
    text.resize(std::strlen(text.c_str()));
    return text;
}

inline std::string indent(int level)
{
    char text[4 * 10 + 1];
    setindent(text, level);
    return text;
}

inline std::string quoted(const char* text)
{
    return printed([&](char* b) { return sprintquoted(b, text); });
}

inline std::string transform(const float m[4][4])
{
    return printed([&](char* b) { return sprinttransform(b, m); });
}

// The form in which a file that a written file mentions is saved.
inline std::string relative(const char* base, const char* path, const char* owner)
{
    return pathrelative(base ? base : "", path ? path : "", owner ? owner : "");
}

}  // namespace writertext
