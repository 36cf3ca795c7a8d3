// The anthropometric debug table: a plain-text trace of each scaling's targets and measured
// dimensions, appended to AnthroDebug.txt in the working directory while TR_ANTHRO_DEBUG holds a
// non-zero integer, and the dimension record printed to standard output.
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tnSmoothSkinAnthroImp.h"
#include "tnTextFile.h"

namespace {
namespace debugTable {

const char* const kFile = "AnthroDebug.txt";
const char* const kSeparator = "==================================================\n";

using D = anthroDimensions;

struct Row {
    const char* label;  // with its colon and tabs
    float D::* field;
};

// The table's order and labels, which differ from the field names in places.
const Row kRows[] = {
    {"HEAD_H:\t\t\t", &D::HEAD_H},          {"HEAD_B:\t\t\t", &D::HEAD_B},
    {"HEAD_L:\t\t\t", &D::HEAD_D},          {"NECK_D:\t\t\t", &D::NECK_D},
    {"NECK_B:\t\t\t", &D::NECK_B},          {"NECK_L:\t\t\t", &D::NECK_L},
    {"BICEP_D:\t\t", &D::BICEP_D},          {"BICEP_B:\t\t", &D::BICEP_B},
    {"ELBOW_D:\t\t", &D::ELBOW_D},          {"ELBOW_B:\t\t", &D::ELBOW_B},
    {"WRIST_D:\t\t", &D::WRIST_D},          {"WRIST_B:\t\t", &D::WRIST_B},
    {"HAND_D:\t\t\t", &D::HAND_D},          {"HAND_B:\t\t\t", &D::HAND_B},
    {"BICEP_L:\t\t", &D::BICEP_L},          {"FOREARM_L:\t\t", &D::FOREARM_L},
    {"HAND_L:\t\t\t", &D::HAND_L},          {"CHEST_AD:\t\t", &D::CHEST_ANT_D},
    {"CHEST_PD:\t\t", &D::CHEST_PST_D},     {"CHEST_B:\t\t", &D::CHEST_B},
    {"WAIST_AD:\t\t", &D::WAIST_ANT_D},     {"WAIST_PD:\t\t", &D::WAIST_PST_D},
    {"WAIST_B:\t\t", &D::WAIST_B},          {"FULL_TORSO_L:\t", &D::FULL_TORSO_L},
    {"TORSO_L:\t\t", &D::TORSO_L},          {"PELVIS_H:\t\t", &D::PELVIS_H},
    {"BUTT_AD:\t\t", &D::BUTT_ANT_D},       {"BUTT_PD:\t\t", &D::BUTT_PST_D},
    {"BUTT_B:\t\t\t", &D::BUTT_B},          {"THIGH_INT_D:\t", &D::THIGH_INT_D},
    {"THIGH_INT_B:\t", &D::THIGH_INT_B},    {"THIGH_D:\t\t", &D::THIGH_D},
    {"THIGH_B:\t\t", &D::THIGH_B},          {"KNEE_D:\t\t\t", &D::KNEE_D},
    {"KNEE_B:\t\t\t", &D::KNEE_B},          {"CALF_D:\t\t\t", &D::CALF_D},
    {"CALF_B:\t\t\t", &D::CALF_B},          {"ANK_MIN_D:\t\t", &D::ANK_MIN_D},
    {"ANK_MIN_B:\t\t", &D::ANK_MIN_B},      {"ANK_D:\t\t\t", &D::ANKLE_D},
    {"ANK_B:\t\t\t", &D::ANKLE_B},          {"THIGH_L:\t\t", &D::THIGH_L},
    {"CALF_L:\t\t\t", &D::CALF_L},          {"FOOT_L:\t\t\t", &D::FOOT_L},
    {"FOOT_B:\t\t\t", &D::FOOT_B},          {"FOOT_H:\t\t\t", &D::FOOT_H},
};

// Required over current as the scalers take it: neutral where the current value is 0, missing (-1)
// or the quotient is not finite.
double ratio(float required, float current)
{
    if (current == 0 || current == -1)
        return 1;
    const float r = required / current;
    return std::isfinite(r) ? r : 1;
}

// Characters, not bytes, of UTF-8 text.
int characters(const std::string& text)
{
    int count = 0;
    for (unsigned char c : text)
        count += (c & 0xC0) != 0x80;
    return count;
}

}  // namespace debugTable
}  // namespace

bool tnSmoothSkinAnthroImp::s_anthroDebugOn_()
{
    const char* value = std::getenv("TR_ANTHRO_DEBUG");
    // A leading integer as atoi reads it, without atoi's undefined overflow.
    return value && std::strtol(value, nullptr, 10) != 0;
}

tnSmoothSkinAnthroImp::DebugFile::DebugFile(bool open)
{
    if (open)
        m_stream = ::open_memstream(&m_text, &m_size);
}

tnSmoothSkinAnthroImp::DebugFile::~DebugFile()
{
    // A trace that cannot be written is no reason to stop a scaling: it is skipped without a word.
    if (m_stream && std::fclose(m_stream) == 0)
        AppendTextFile(debugTable::kFile, std::string(m_text, m_size), [](const char*) {});
    std::free(m_text);
}

tnSmoothSkinAnthroImp::DebugFile tnSmoothSkinAnthroImp::s_openAnthroDebug_()
{
    if (!s_anthroDebugOn_())
        return DebugFile(false);
    struct stat st;
    const bool there = ::stat(debugTable::kFile, &st) == 0;
    return DebugFile(there ? !S_ISDIR(st.st_mode) && ::access(debugTable::kFile, W_OK) == 0
                           : ::access(".", W_OK) == 0);
}

void tnSmoothSkinAnthroImp::s_writeScriptTrace_(const std::string& text)
{
    DebugFile file = s_openAnthroDebug_();
    if (!file)
        return;
    std::fputs(debugTable::kSeparator, file.get());
    std::fprintf(file.get(), "%s: %d\n", text.c_str(), debugTable::characters(text));
}

void tnSmoothSkinAnthroImp::fprintDebug(FILE* file, anthroDimensions required, anthroDimensions current)
{
    using debugTable::ratio;
    if (!file)
        return;
    for (const debugTable::Row& row : debugTable::kRows) {
        const float r = required.*row.field;
        const float c = current.*row.field;
        std::fprintf(file, "%s[%f]\t\t[%f]\t\t[%f]\n", row.label, r, c, ratio(r, c));
    }
    std::fprintf(file, "HT:\t\t\t\t[%f]\t[%f]\t[%f]\n", required.HT, current.HT, ratio(required.HT, current.HT));
    std::fprintf(file, "WT:\t\t\t\t[%f]\t[%f]\t\t[%f]\n", required.WT, current.WT, ratio(required.WT, current.WT));
    std::fputs("\n", file);
}

void tnSmoothSkinAnthroImp::_printAnthroDimensions_(anthroDimensions dims)
{
    for (const debugTable::Row& row : debugTable::kRows) {
        if (row.field == &anthroDimensions::NECK_L)
            continue;
        const std::string label(row.label);
        std::printf("%s %f\n", label.substr(0, label.find(':') + 1).c_str(), dims.*row.field);
    }
    std::printf("\n");
}
