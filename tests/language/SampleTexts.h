#pragma once
// Sample files and texts several language tests read: the arm scene and the box surface of the
// test data, a file's whole contents, and a two-segment figure.
#include <fstream>
#include <sstream>
#include <string>

namespace {

inline std::string armFile() { return std::string(TARN_TEST_DATA) + "/blocks/arm.env"; }
inline std::string boxFile() { return std::string(TARN_TEST_DATA) + "/blocks/box.pss"; }

inline std::string contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

const char* const kFigure =
    "figure f { segment a { } segment b { } site a.s { } site b.t { } "
    "joint j { connect a.s to b.t; } }";

}  // namespace
