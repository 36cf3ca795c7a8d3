// The anthropometric debug table: its rows byte for byte, the record on standard output, the
// switch, and the script trace appended by the second target step.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "anthro/ScriptLog.h"
#include "support/MessageCapture.h"
#include "support/ScratchDir.h"
#include "support/ScriptRoot.h"
#include "tnPy.h"
#include "tnSmoothSkinAnthroImp.h"

namespace {

using D = anthroDimensions;

// The using-declarations make the base class's debug members callable from the tests. Several are
// called through the class name without an object, so the switch and the file can be tested
// without any scaler.
class DebugScaler : public tnSmoothSkinAnthroImp {
public:
    // The name set here picks the Python equation class in the script trace tests; the table tests
    // leave it empty.
    explicit DebugScaler(const char* database = "") { anthroDatabase = database; }
    using tnSmoothSkinAnthroImp::DebugFile;
    using tnSmoothSkinAnthroImp::_computeBETAdimensions_;
    using tnSmoothSkinAnthroImp::_printAnthroDimensions_;
    using tnSmoothSkinAnthroImp::fprintDebug;
    using tnSmoothSkinAnthroImp::s_anthroDebugOn_;
    using tnSmoothSkinAnthroImp::s_openAnthroDebug_;
    using tnSmoothSkinAnthroImp::s_writeScriptTrace_;
};

// The table's rows: label, field and the tabs after the colon.
struct Row {
    const char* label;
    // Looked up in anthroDimensionNames by valueOf, so it must match an entry there exactly. It
    // differs from the printed label in rows such as HEAD_L, which shows HEAD_D, and ANK_D, which
    // shows ANKLE_D.
    const char* field;
    // Stored because it does not follow from the label's length: FOREARM_L and FULL_TORSO_L both
    // end before the second eight-column stop, yet take 2 tabs and 1.
    int tabs;
};
// The order is part of the expectation, since both table tests build their text by walking this
// array. It holds 46 rows; HT and WT are laid out differently and are added by hand.
const Row kRows[] = {
    {"HEAD_H", "HEAD_H", 3},         {"HEAD_B", "HEAD_B", 3},           {"HEAD_L", "HEAD_D", 3},
    {"NECK_D", "NECK_D", 3},         {"NECK_B", "NECK_B", 3},           {"NECK_L", "NECK_L", 3},
    {"BICEP_D", "BICEP_D", 2},       {"BICEP_B", "BICEP_B", 2},         {"ELBOW_D", "ELBOW_D", 2},
    {"ELBOW_B", "ELBOW_B", 2},       {"WRIST_D", "WRIST_D", 2},         {"WRIST_B", "WRIST_B", 2},
    {"HAND_D", "HAND_D", 3},         {"HAND_B", "HAND_B", 3},           {"BICEP_L", "BICEP_L", 2},
    {"FOREARM_L", "FOREARM_L", 2},   {"HAND_L", "HAND_L", 3},           {"CHEST_AD", "CHEST_ANT_D", 2},
    {"CHEST_PD", "CHEST_PST_D", 2},  {"CHEST_B", "CHEST_B", 2},         {"WAIST_AD", "WAIST_ANT_D", 2},
    {"WAIST_PD", "WAIST_PST_D", 2},  {"WAIST_B", "WAIST_B", 2},         {"FULL_TORSO_L", "FULL_TORSO_L", 1},
    {"TORSO_L", "TORSO_L", 2},       {"PELVIS_H", "PELVIS_H", 2},       {"BUTT_AD", "BUTT_ANT_D", 2},
    {"BUTT_PD", "BUTT_PST_D", 2},    {"BUTT_B", "BUTT_B", 3},           {"THIGH_INT_D", "THIGH_INT_D", 1},
    {"THIGH_INT_B", "THIGH_INT_B", 1}, {"THIGH_D", "THIGH_D", 2},       {"THIGH_B", "THIGH_B", 2},
    {"KNEE_D", "KNEE_D", 3},         {"KNEE_B", "KNEE_B", 3},           {"CALF_D", "CALF_D", 3},
    {"CALF_B", "CALF_B", 3},         {"ANK_MIN_D", "ANK_MIN_D", 2},     {"ANK_MIN_B", "ANK_MIN_B", 2},
    {"ANK_D", "ANKLE_D", 3},         {"ANK_B", "ANKLE_B", 3},           {"THIGH_L", "THIGH_L", 2},
    {"CALF_L", "CALF_L", 3},         {"FOOT_L", "FOOT_L", 3},           {"FOOT_B", "FOOT_B", 3},
    {"FOOT_H", "FOOT_H", 3},
};

// Relies on entry i of the name table naming field i of the record. HT and WT have no entry there,
// so they cannot be fetched this way.
float valueOf(const D& d, const std::string& name)
{
    for (int i = 0; i < 46; ++i)
        if (name == anthroDimensionNames[i])
            return d[i];
    // A misspelled field marks the test as failed but does not stop it; the 0 returned below only
    // lets the caller carry on.
    ADD_FAILURE() << name;
    return 0;
}

// Three values are passed whatever the pattern uses, because printf-style functions ignore surplus
// arguments. Callers with a single %f fill the rest with 0.
std::string format(const char* pattern, double a, double b, double c)
{
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, pattern, a, b, c);
    return buffer;
}

std::string readAll(FILE* file)
{
    // The stream was just written to, so it must be repositioned before reading, both to start at
    // the first byte and because C requires it between output and input.
    std::rewind(file);
    std::string text;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, n);
    return text;
}

// A known pair: required i + 1.25, current (i + 1) / 4; equal in one row, 0 and -1 in others.
void knownPair(D& required, D& current)
{
    // Quarters are exact in binary floating point, so %f prints these values without rounding
    // noise. For i = 23 the pair is 24.25 and 6, with the ratio 4.041667.
    for (int i = 0; i < D::count; ++i) {
        required[i] = i + 1.25f;
        current[i] = (i + 1) / 4.0f;
    }
    // These overrides reach the special ratios: equal values give 1, and 0 and -1 must give 1 as
    // well. Plain division would print -43.25 for CALF_L.
    current.HEAD_B = required.HEAD_B;
    current.NECK_B = 0;
    current.CALF_L = -1;
    required.HT = 180.5f;
    current.HT = 175.25f;
    required.WT = 80;
    current.WT = 64;
}

TEST(AnthroDebugTable, RowsAreWrittenByteForByte)
{
    D required{}, current{};
    knownPair(required, current);
    std::string expected;
    for (const Row& row : kRows) {
        const float r = valueOf(required, row.field), c = valueOf(current, row.field);
        // The ratio as the scalers take it: neutral over a current value of 0 or a missing one.
        const float ratio = (c == 0 || c == -1) ? 1.0f : r / c;
        expected += std::string(row.label) + ":" + std::string(row.tabs, '\t') +
                    format("[%f]\t\t[%f]\t\t[%f]\n", r, c, ratio);
    }
    // HT has a single tab between its first two values, unlike the other rows. The division is
    // done in float before widening, like the row ratios above.
    expected += "HT:\t\t\t\t[180.500000]\t[175.250000]\t[" + format("%f", 180.5f / 175.25f, 0, 0) + "]\n";
    expected += "WT:\t\t\t\t[80.000000]\t[64.000000]\t\t[1.250000]\n";
    expected += "\n";

    FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    // Text already in the stream shows that the table is written from the current position. It
    // also puts a newline before the first row, which the search for HEAD_H below needs.
    std::fputs("before\n", file);
    DebugScaler scaler;
    scaler.fprintDebug(file, required, current);
    const std::string text = readAll(file);
    std::fclose(file);
    EXPECT_EQ(text, "before\n" + expected);

    // A few rows spelled out whole.
    EXPECT_NE(text.find("\nHEAD_H:\t\t\t[3.250000]\t\t[0.750000]\t\t[4.333333]\n"), std::string::npos);
    EXPECT_NE(text.find("\nHEAD_B:\t\t\t[1.250000]\t\t[1.250000]\t\t[1.000000]\n"), std::string::npos);
    EXPECT_NE(text.find("\nHEAD_L:\t\t\t[2.250000]\t\t[0.500000]\t\t[4.500000]\n"), std::string::npos);
    EXPECT_NE(text.find("\nNECK_B:\t\t\t[4.250000]\t\t[0.000000]\t\t[1.000000]\n"), std::string::npos);
    EXPECT_NE(text.find("\nFULL_TORSO_L:\t[24.250000]\t\t[6.000000]\t\t[4.041667]\n"), std::string::npos);
    EXPECT_NE(text.find("\nCALF_L:\t\t\t[43.250000]\t\t[-1.000000]\t\t[1.000000]\n"), std::string::npos);
    // One line for the text written first, 48 for the 46 rows plus HT and WT, and one for the
    // closing blank line.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1 + 48 + 1);
}

TEST(AnthroDebugTable, TheRecordGoesToStandardOutputWithoutNeckLength)
{
    D required{}, current{};
    knownPair(required, current);
    std::string expected;
    for (const Row& row : kRows)
        if (std::string(row.label) != "NECK_L")
            expected += std::string(row.label) + ": " + format("%f", valueOf(required, row.field), 0, 0) + "\n";
    expected += "\n";
    DebugScaler scaler;
    testing::internal::CaptureStdout();
    scaler._printAnthroDimensions_(required);
    const std::string text = testing::internal::GetCapturedStdout();
    EXPECT_EQ(text, expected);
    // The 46 rows less NECK_L make 45 lines, and the closing blank line is the last.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 46);
    EXPECT_EQ(text.substr(0, 16), "HEAD_H: 3.250000");
}

// A scratch working directory, where the table's file is written.
class AnthroDebugFile : public testing::Test {
protected:
    void SetUp() override
    {
        // Saved before the change so that TearDown can put it back; the working directory belongs
        // to the whole process and would otherwise carry over into later tests.
        previous = std::filesystem::current_path();
        std::filesystem::current_path(dir.path());
        // Starts each test with the switch off, even after one that set it.
        unsetenv("TR_ANTHRO_DEBUG");
    }
    void TearDown() override { std::filesystem::current_path(previous); }

    std::string content() const { return dir.read("AnthroDebug.txt"); }
    bool exists() const { return std::filesystem::exists(dir.path() + "/AnthroDebug.txt"); }

    ScratchDir dir;
    std::filesystem::path previous;
};

TEST_F(AnthroDebugFile, TheSwitchIsALeadingNonZeroIntegerReadAtEveryWrite)
{
    // Only the leading integer counts: " 0x1" reads as 0 and stops at the x, while " 3yes" reads
    // as 3. The last value is too large for 64 bits and must still switch on.
    const struct {
        const char* value;  // null: unset
        bool on;
    } cases[] = {
        {nullptr, false}, {"", false},  {"0", false},    {"no", false},  {"-0", false}, {" 0x1", false},
        {"1", true},      {"7", true},  {"-2", true},    {" 3yes", true}, {"99999999999999999999", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        // Without this, a file left by an earlier case would make exists() true for a case that is
        // off.
        std::filesystem::remove("AnthroDebug.txt");
        if (c.value)
            setenv("TR_ANTHRO_DEBUG", c.value, 1);
        else
            unsetenv("TR_ANTHRO_DEBUG");
        EXPECT_EQ(DebugScaler::s_anthroDebugOn_(), c.on);
        DebugScaler::s_writeScriptTrace_("eq");
        // Checked before the next line, which opens the file itself and could create it.
        EXPECT_EQ(exists(), c.on);
        EXPECT_EQ(static_cast<bool>(DebugScaler::s_openAnthroDebug_()), c.on);
    }
}

TEST_F(AnthroDebugFile, TheOpenedFileIsAppendedAndClosedWithItsHolder)
{
    dir.write("AnthroDebug.txt", "earlier run\n");
    setenv("TR_ANTHRO_DEBUG", "1", 1);
    {
        // The inner scope ends the holder's life before content() reads the file, so buffered
        // output has been flushed by then.
        DebugScaler::DebugFile file = DebugScaler::s_openAnthroDebug_();
        ASSERT_TRUE(file);
        D required{}, current{};
        knownPair(required, current);
        DebugScaler().fprintDebug(file.get(), required, current);
    }
    const std::string text = content();
    // Searching backwards from position 0 can match only at the start, so this is a prefix test:
    // the old text survives and the table follows it directly.
    EXPECT_EQ(text.rfind("earlier run\nHEAD_H:\t\t\t[", 0), 0u);
    EXPECT_EQ(text.substr(text.size() - 3), "]\n\n");

    // A file that cannot be opened is skipped without a word.
    std::filesystem::remove("AnthroDebug.txt");
    // A directory under the file's name makes opening it for append fail, even though the switch
    // is still on.
    std::filesystem::create_directory("AnthroDebug.txt");
    MessageCapture capture;
    EXPECT_FALSE(DebugScaler::s_openAnthroDebug_());
    DebugScaler::s_writeScriptTrace_("eq");
    EXPECT_TRUE(capture.all().empty());
}

// The second target step writes the script trace of the equation object it made.
class AnthroScriptTrace : public AnthroDebugFile {
protected:
    void SetUp() override
    {
        // Runs first, so the switch is off and the working directory is already the scratch one
        // when the script modules are set up.
        AnthroDebugFile::SetUp();
        startScriptWithModules(modules);
        modules.file("standin.py",
                     "def getAnthroDatabasePyModule(db):\n"
                     "    return None if db == 'unserved' else 'traceeq'\n");
        modules.file("traceeq.py",
                     "class Plain:\n"
                     "    def __init__(self, figure, stature, weight):\n"
                     "        self.stature = stature\n"
                     "    def GetDimension(self, name, index):\n"
                     "        return -1\n"
                     "    def __str__(self):\n"
                     "        return 'Plain for %.1f cm' % self.stature\n"
                     "class Wide(Plain):\n"
                     "    def __str__(self):\n"
                     "        return 'H\\u00f6he \\u8eab\\u9577'\n");
        ASSERT_EQ(tnPy::evalSimple("import standin as tnAnthro"), 1);
    }

    // Runs one second step with every current and alpha field at 10 and a weight of 70. The
    // computed record is dropped, as only the trace file matters here.
    void beta(const char* database, float stature)
    {
        DebugScaler scaler(database);
        D current{}, alpha{}, out{};
        for (int i = 0; i < D::count; ++i)
            current[i] = alpha[i] = 10;
        scaler._computeBETAdimensions_(stature, 70, &out, current, alpha);
    }

    ScriptEnvironment environment;
    ScratchDir modules;
};

TEST_F(AnthroScriptTrace, EachSecondStepAppendsTheObjectsTextAndLength)
{
    const std::string separator(50, '=');
    dir.write("AnthroDebug.txt", "kept\n");
    beta("Plain", 170);  // off: nothing
    EXPECT_EQ(content(), "kept\n");

    setenv("TR_ANTHRO_DEBUG", "1", 1);
    beta("Plain", 170);
    beta("Wide", 170);
    beta("unserved", 170);  // no object: empty text
    // The number after each text counts characters, not bytes: the Wide text has 7 characters but
    // takes 12 bytes in UTF-8. "Plain for 170.0 cm" has 18 of both.
    EXPECT_EQ(content(), "kept\n" + separator + "\nPlain for 170.0 cm: 18\n" + separator +
                             "\nH\xc3\xb6he \xe8\xba\xab\xe9\x95\xb7: 7\n" + separator + "\n: 0\n");
}

}  // namespace
