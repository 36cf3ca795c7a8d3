#pragma once
// The test human's figure text under another name, so that a scene can hold several humans whose
// controls exclude each other (one whose head and eyes track, another's fixating points).
#include <fstream>
#include <sstream>
#include <string>

inline std::string namedHuman(const std::string& name)
{
    std::stringstream file;
    file << std::ifstream(std::string(TARN_TEST_DATA) + "/human/human.fig").rdbuf();
    std::string text = file.str();
    for (const std::string word : {"figure ", "root = "}) {
        const std::string from = word + "human", to = word + name;
        const size_t at = text.find(from);
        if (at != std::string::npos)
            text.replace(at, from.size(), to);
    }
    return text;
}
