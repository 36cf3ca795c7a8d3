#pragma once
// A text split into its lines, without their line ends; a final line end starts no empty line.
#include <string>
#include <vector>

inline std::vector<std::string> textLines(const std::string& text)
{
    std::vector<std::string> out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        out.push_back(text.substr(start, end - start));
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return out;
}
