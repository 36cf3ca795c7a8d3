// The readers, the block writers, the number writers and the property lists called with null
// texts, paths, objects, buffers and values. Each row runs in a child.
#include <cstdio>
#include <functional>
#include <limits>

#include "support/ChainFigure.h"
#include "support/RefusalRows.h"
#include "support/StartUp.h"
#include "tnBlockWriters.h"
#include "tnPropertyList.h"
#include "tnReaders.h"
#include "tnValue.h"
#include "tnVerify.h"
#include "tnWriter.h"

namespace {

// Checks what the readers, writers, property lists and listings return for null or non-finite
// input. Each test builds a list of rows, a name with a call that returns true on the expected
// outcome, and passes it to refusal::run. Readers answer with a null pointer and most writers with
// 0, but non-finite numbers are judged by whether the count from tnWriteRefusals grew. The
// fixture's buffer is the destination for writers that take a char pointer, while those that
// append to a string share a local one. SetUp calls startUp before each test.
class LanguageRefusals : public ::testing::Test {
protected:
    void SetUp() override { startUp(); }
    // Zeroed at the start, so the sprintquat null row, which wants an empty string here, holds
    // whether the writer leaves the buffer alone or terminates it at once.
    char buffer[4096] = {};
    float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
};

// A refused read shows as a null pointer in each row. Only the ReadFigure and ReadEnvironment rows
// leave out the quiet value; the string, statement and posture readers are expected to return null
// without a message.
TEST_F(LanguageRefusals, Readers)
{
    const auto quiet = refusal::Says::Nothing;
    // Supplies a real figure for the posture rows, so that a null path or null text is tested
    // apart from a null figure.
    Chain chain("fig", 2);
    refusal::run({
        {"ReadTamselString null", [] { return ReadTamselString(nullptr) == nullptr; }, quiet},
        {"ReadFigure null path", [] { return ReadFigure("x", nullptr) == nullptr; }},
        {"ReadPostureFile null path",
         [&] { return ReadPostureFile(chain.figure, "p", nullptr, nullptr) == nullptr; }, quiet},
        {"ReadPostureFile null figure",
         [] { return ReadPostureFile(nullptr, "p", "/tmp/none.pos", nullptr) == nullptr; }, quiet},
        {"ReadPostureText null text",
         [&] { return ReadPostureText(chain.figure, nullptr, nullptr) == nullptr; }, quiet},
        {"ReadPostureText null figure",
         [] { return ReadPostureText(nullptr, nullptr, "x = 1;") == nullptr; }, quiet},
        {"ReadEnvironment null", [] { return ReadEnvironment(nullptr) == nullptr; }},
        {"ReadEnvironment null flag",
         [] { return ReadEnvironment("/tmp/none-at-all.env", nullptr) == nullptr; }},
        {"ReadTamselStatement null", [] { return ReadTamselStatement(nullptr) == nullptr; }, quiet},
    });
}

// Most rows expect 0, with the string still empty where that is checked. The exceptions have a
// defined answer for null: sprintquoted may return 0 or more, axisname returns some text, and
// legalname and legalMaterialReference give "_" with a warning.
TEST_F(LanguageRefusals, BlockAndNumberWriters)
{
    const auto quiet = refusal::Says::Nothing;
    Chain chain("fig", 2);
    // Captured by reference by several rows, whose out.empty() checks depend on no earlier call
    // having left text in it.
    std::string out;
    refusal::run({
        {"sprintsite null site",
         [&] { return sprintsite(out, nullptr, nullptr, 0, 0) == 0 && out.empty(); }, quiet},
        {"sprintsegment null segment",
         [&] { return sprintsegment(out, nullptr, nullptr, nullptr, 0, 0, 0) == 0 && out.empty(); },
         quiet},
        {"sprintjoint null joint",
         [&] { return sprintjoint(out, nullptr, nullptr, 0, 0) == 0 && out.empty(); }, quiet},
        {"sprintsegmentattributes null",
         [&] { return sprintsegmentattributes(out, nullptr, 0) == 0; }, quiet},
        {"sprintsegmentdisplay null", [&] { return sprintsegmentdisplay(buffer, nullptr) == 0; },
         quiet},
        {"sprinttexture null", [&] { return sprinttexture(out, nullptr, nullptr, nullptr) == 0; },
         quiet},
        {"sprintambientdiffuse null",
         [&] { return sprintambientdiffuse(buffer, nullptr, nullptr, "", nullptr) == 0; }},
        {"sprintjoint null buffer",
         [&] {
             // A null buffer with a real joint is not refused: the positive result is expected
             // without a message. The cast makes the null a char pointer, which sets this call
             // apart from the rows that pass a string.
             return sprintjoint(static_cast<char*>(nullptr), chain.joints[0], nullptr, 0, 0) > 0;
         },
         quiet},
        {"sprintfiguredefinition null",
         [&] { return sprintfiguredefinition(buffer, nullptr, nullptr, 0) == 0; }, quiet},
        {"sprintquoted null text", [&] { return sprintquoted(buffer, nullptr) >= 0; }, quiet},
        {"sprintvec3 null", [&] { return sprintvec3(buffer, "v", nullptr, "") == 0; }},
        {"sprintvector null values", [&] { return sprintvector(buffer, nullptr, 3, 0) == 0; }},
        {"sprintpartialvector null",
         [&] { return sprintpartialvector(buffer, nullptr, nullptr, 3, 0) == 0; }},
        {"sprinttranslation null", [&] { return sprinttranslation(buffer, nullptr) == 0; }},
        {"sprintxyz null", [&] { return sprintxyz(buffer, nullptr) == 0; }},
        {"sprinttransform null", [&] { return sprinttransform(buffer, nullptr) == 0; }},
        {"sprintquat null", [&] { return sprintquat(buffer, nullptr) == 0 && buffer[0] == '\0'; }},
        {"sprintscaledtransform null", [&] { return sprintscaledtransform(buffer, nullptr) == 0; }},
        {"sprintscale null", [&] { return sprintscale(buffer, nullptr) == 0; }},
        {"axisname null", [] { return axisname(nullptr) != nullptr; }, quiet},
        {"sprintdofaxis null", [&] { return sprintdofaxis(buffer, nullptr) == 0; }, quiet},
        {"sprintattribute null material",
         [&] { return sprintattribute(out, nullptr, 0, nullptr, nullptr) == 0 && out.empty(); },
         quiet},
        {"sprintconstraint null",
         [&] { return sprintconstraint(out, nullptr, 0) == 0 && out.empty(); }, quiet},
        // No name is written as the legal name of an empty one.
        {"legalname null", [] { return legalname(nullptr) == "_"; }, refusal::Says::Warning},
        {"legalMaterialReference null",
         [] { return legalMaterialReference(nullptr, nullptr) == "_"; }, refusal::Says::Warning},
        {"writtenMaterialName null", [] { return writtenMaterialName(nullptr).empty(); }, quiet},
    });
    // Colours that are not finite are refused by the number writers: an error, the refusal counted.
    for (float bad :
         {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        // The value is part of the row's name, so a failure tells the NaN case from the infinite
        // one. It is captured by copy, the rest by reference.
        refusal::run({{"sprintambientdiffuse " + std::to_string(bad), [&, bad] {
                           // The bad number sits between two finite ones, so a check of the first
                           // component alone would miss it. The diffuse colour is finite, which
                           // leaves the ambient one as the only cause of a refusal.
                           const float ambient[3] = {0.5f, bad, 0.5f}, diffuse[3] = {1, 1, 1};
                           // The counter is read before the call and compared afterwards, so
                           // refusals counted earlier do not matter. Only growth is required, not
                           // a rise of exactly one.
                           const unsigned long before = tnWriteRefusals();
                           sprintambientdiffuse(buffer, ambient, diffuse, "", nullptr);
                           return tnWriteRefusals() > before;
                       }}});
    }
}

// Every number writer given a value that is not finite: an error, the refusal counted.
TEST_F(LanguageRefusals, Writer)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Turns a write with no result into a row's call that returns true if the refusal count rose.
    // For example, a count of 4 before and 5 after passes, while 4 and 4 fails. The write is
    // captured by copy because the closure is stored in rows and called after the parameter has
    // gone.
    auto counted = [](std::function<void()> write) {
        return [write] {
            const unsigned long before = tnWriteRefusals();
            write();
            return tnWriteRefusals() > before;
        };
    };
    // Filled over the whole loop and run once at the end, so the calls must not refer to anything
    // local to an iteration; that is why they capture by copy.
    std::vector<refusal::Row> rows;
    // Each value adds 21 counted writes and one axisname row, 22 in all, so the three values make
    // 66 rows.
    for (float bad : {nan, inf, -inf}) {
        const std::string text = " " + std::to_string(bad);
        // A local copy of the pointer lets the [=] closures hold the address itself. It points
        // into the fixture, which outlives the run.
        char* b = buffer;
        float v[3] = {1, bad, 2};
        // Marks all three components, so the bad middle one in v is among those
        // sprintpartialvector has to write.
        const int supplied[3] = {1, 1, 1};
        // The upper three rows are the identity and the bad number is in the fourth, the
        // translation row, so only the translation part can cause the refusal.
        float t[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {5, bad, 0, 1}};
        // Here the translation row is clean and the bad number is on the diagonal. Together with t
        // it makes sprinttransform meet a bad value in each of its two parts.
        float r[4][4] = {{1, 0, 0, 0}, {0, bad, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
        const std::vector<std::pair<std::string, std::function<void()>>> writes = {
            {"sprintfloat", [=] { sprintfloat(b, bad, -1); }},
            {"sprintfloat cm", [=] { sprintfloat(b, bad, 0); }},
            {"sprintfixed", [=] { sprintfixed(b, bad, 2); }},
            {"sprinttrimmed", [=] { sprinttrimmed(b, bad); }},
            {"sprintexactly", [=] { sprintexactly(b, bad, 2); }},
            {"sprintfloatexactly", [=] { sprintfloatexactly(b, bad); }},
            {"sprintdistance", [=] { sprintdistance(b, bad); }},
            {"sprintangle", [=] { sprintangle(b, bad); }},
            {"sprintmass", [=] { sprintmass(b, bad); }},
            {"sprintdofvalue t", [=] { sprintdofvalue(b, 't', bad); }},
            {"sprintdofvalue r", [=] { sprintdofvalue(b, 'r', bad); }},
            {"sprintvec3", [=] { sprintvec3(b, "v", v, ""); }},
            {"sprintvector", [=] { sprintvector(b, v, 3, -1); }},
            {"sprintpartialvector", [=] { sprintpartialvector(b, v, supplied, 3, 0); }},
            {"sprinttranslation", [=] { sprinttranslation(b, v); }},
            {"sprintscale", [=] { sprintscale(b, v); }},
            {"sprintxyz", [=] { sprintxyz(b, r); }},
            {"sprintquat", [=] { sprintquat(b, r); }},
            {"sprinttransform translation", [=] { sprinttransform(b, t); }},
            {"sprinttransform rotation", [=] { sprinttransform(b, r); }},
            {"sprintscaledtransform", [=] { sprintscaledtransform(b, r); }},
        };
        for (const auto& w : writes)
            rows.push_back({w.first + text, counted(w.second)});
        // Kept out of the counted list because axisname returns a name and writes no number: an
        // axis it cannot name gives "?" without a message.
        rows.push_back({"axisname" + text,
                        [=] {
                            const float axis[3] = {bad, 1, 0};
                            // Wrapping the result in a string compares the characters; comparing
                            // the two pointers would not.
                            return std::string(axisname(axis)) == "?";
                        },
                        refusal::Says::Nothing});
    }
    refusal::run(rows);
}

// Each row spoils one argument and keeps the rest usable, so the 0 can be put down to that
// argument. An empty name is refused by set just as a null one is. All rows are quiet: the return
// value is the only sign a caller gets.
TEST_F(LanguageRefusals, PropertyLists)
{
    const auto quiet = refusal::Says::Nothing;
    tnPropertyList list;
    Chain chain("fig", 2);
    refusal::run({
        {"get null name",
         [&] {
             tnValue v;
             return list.get(nullptr, &v) == 0;
         },
         quiet},
        {"get null value", [&] { return list.get("x", nullptr) == 0; }, quiet},
        {"set null name", [&] { return list.set(nullptr, tnValue()) == 0; }, quiet},
        {"set empty name", [&] { return list.set("", tnValue()) == 0; }, quiet},
        {"remove null", [&] { return list.remove(nullptr) == 0; }, quiet},
        {"assignproperty null name",
         [&] {
             tnValue v;
             return assignproperty(nullptr, &v, 0, chain.figure) == 0;
         },
         quiet},
        {"assignproperty null value",
         [&] { return assignproperty("x", nullptr, 0, chain.figure) == 0; }, quiet},
        {"assignproperty null object",
         [&] {
             // Name and value are both present here, which leaves the missing object as the reason
             // for the 0.
             tnValue v;
             return assignproperty("x", &v, 0, nullptr) == 0;
         },
         quiet},
    });
}

// The consistency checks and debugging listings, given no figure, file or object.
TEST_F(LanguageRefusals, VerifyAndDump)
{
    const auto quiet = refusal::Says::Nothing;
    Chain chain("fig", 2);
    // The listings take their file through an array of untyped pointers. This one is a valid array
    // whose file entry is null, a different case from the null array given in the dumpsegment row.
    void* noFile[1] = {nullptr};
    // The return values differ by kind: VerifyFigureParts and dumpenv answer 0, while the listings
    // of a figure, segment, site and joint answer 1 and stay quiet when there is nothing to list
    // or nowhere to write.
    refusal::run({
        {"VerifyFigureParts null", [] { return VerifyFigureParts(nullptr) == 0; }},
        {"dumpenv null file", [] { return dumpenv(nullptr) == 0; }},
        {"dumpfigure null file", [&] { return dumpfigure(chain.figure, noFile) == 1; }, quiet},
        {"dumpsegment null data", [&] { return dumpsegment(nullptr, nullptr) == 1; }, quiet},
        {"dumpsite null", [&] { return dumpsite(nullptr, noFile) == 1; }, quiet},
        {"dumpjoint null", [&] { return dumpjoint(nullptr, noFile) == 1; }, quiet},
    });
}

} // namespace
