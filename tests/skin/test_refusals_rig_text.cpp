// The rig files' line readers and parsers called with no file, no line, no name and counts below
// zero. Each row runs in a child.
#include <cstdio>
#include <string>

#include "support/RefusalRows.h"
#include "support/StartUp.h"
#include "tnRigText.h"

namespace {

using refusal::Says;

// Feeds the rig text functions null pointers, negative counts and non-finite numbers, and checks
// that each call comes back with its refusal result. Each row pairs a label with a lambda that
// returns true when the refusal held, and some rows add an expectation about output. The lambdas
// capture the test's locals by reference, so those locals hold recognisable starting values that
// show whether a refused call wrote to its outputs.
class RigTextRefusals : public ::testing::Test {
protected:
    void SetUp() override { startUp(); }
};

TEST_F(RigTextRefusals, RigText)
{
    // Starts non-empty so that the null file row can tell a cleared string from one left alone.
    std::string text = "kept";
    // Non-zero, because a zero could not be told from a reset; the getAttributeValues rows need
    // ints[0] still 7 after a refusal.
    int ints[2] = {7, 7};
    char strings[2][256] = {"kept", "kept"};
    // In the inf row the bad number comes last, after a valid 1, so x still being 7 shows that
    // nothing is stored until all three numbers pass. The tag argument matches the tag name's
    // length: 3 for POS, 4 for NORM.
    float x = 7, y = 7, z = 7;
    int a = 7, b = 7, c = 7;
    // Unlike the other outputs, this one must change: readTaggedInts zeroes it on a null line, so
    // three[0] goes from 7 to 0.
    int three[3] = {7, 7, 7};
    const char* keys[1] = {"name"};
    std::string values[1] = {"kept"};
    // A valid array holding a null entry, which is a separate case from passing a null array.
    const char* noKey[1] = {nullptr};
    const auto quiet = Says::Nothing;
    // The getKeyedValues rows drop the call's result with a comma and test values[0] instead; with
    // null values there is nothing to inspect, so returning at all is the check.
    refusal::run({
        {"readRigLine null file", [&] { return !readRigLine(nullptr, text) && text.empty(); }},
        {"readRigLine no room",
         [&] {
             FILE* file = std::tmpfile();
             std::fputs("line\n", file);
             std::rewind(file);
             const bool refused = !readRigLine(file, text, -1);
             // Reading 'l', the first character of the line, proves that the refused call consumed
             // nothing from the file.
             return refused && std::fgetc(file) == 'l';
         },
         quiet},
        {"openRigFile null name", [&] { return openRigFile(nullptr, "mesh", text) == nullptr; }},
        {"isRecord null line", [] { return !isRecord(nullptr, "MESH"); }, quiet},
        {"isRecord null word", [] { return !isRecord("<MESH>", nullptr); }, quiet},
        {"rigInt null", [] { return rigInt(nullptr) == 0; }, quiet},
        {"getAttributeValues null line",
         [&] { return getAttributeValues(nullptr, 2, ints, strings) == 0 && ints[0] == 7; },
         quiet},
        {"getAttributeValues negative count",
         [&] { return getAttributeValues("a=\"1\"", -1, ints, strings) == 0 && ints[0] == 7; },
         quiet},
        {"parseTaggedVector null line",
         [&] { return !parseTaggedVector(nullptr, 3, x, y, z) && x == 7; }, quiet},
        {"parseTaggedVector negative tag",
         [&] { return !parseTaggedVector("<POS>1 2 3</POS>", -9, x, y, z) && x == 7; }, quiet},
        {"parseTaggedVector NaN",
         [&] { return !parseTaggedVector("<POS>nan 2 3</POS>", 3, x, y, z) && x == 7; }, quiet},
        {"parseTaggedVector inf",
         [&] { return !parseTaggedVector("<NORM>1 2 -inf</NORM>", 4, x, y, z) && x == 7; }, quiet},
        {"parseTaggedInts null line", [&] { return !parseTaggedInts(nullptr, three); }, quiet},
        {"parseTaggedInts null values", [] { return !parseTaggedInts("<A>1 2 3</A>", nullptr); }},
        {"readTaggedInts null line",
         [&] { return readTaggedInts(nullptr, three) == 0 && three[0] == 0; }, quiet},
        {"readTaggedInts null values", [] { return readTaggedInts("<A>1 2 3</A>", nullptr) == 0; }},
        {"parseTaggedFloat null line", [&] { return !parseTaggedFloat(nullptr, x) && x == 7; },
         quiet},
        {"parseFaceRecord null line",
         [&] { return !parseFaceRecord(nullptr, a, b, c) && a == 7; }, quiet},
        {"parseInfluence null line", [&] { return !parseInfluence(nullptr, a, x) && a == 7; },
         quiet},
        {"getKeyedValues null line",
         [&] { return getKeyedValues(nullptr, 1, keys, values), values[0] == "kept"; }, quiet},
        {"getKeyedValues null keys",
         [&] { return getKeyedValues("<A name=\"n\">", 1, nullptr, values), values[0] == "kept"; }},
        {"getKeyedValues null key",
         [&] { return getKeyedValues("<A name=\"n\">", 1, noKey, values), values[0] == "kept"; }},
        {"getKeyedValues null values",
         [&] { return getKeyedValues("<A name=\"n\">", 1, keys, nullptr), true; }},
        {"getNamedValue null line",
         [&] { return getNamedValue(nullptr, "name", text) == 0; }, quiet},
        {"getNamedValue null name",
         [&] { return getNamedValue("<A name=\"n\">", nullptr, text) == 0; }, quiet},
        {"findMeshByName negative count",
         [] { return findMeshByName("m", nullptr, -4) == nullptr; }, quiet},
    });
}

} // namespace
