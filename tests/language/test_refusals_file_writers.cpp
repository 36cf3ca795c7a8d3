// The text writers called with a null figure, joint, constraint, material or object: each is
// refused with an error and writes nothing. Each row runs in a child under the sanitizers.
#include <functional>
#include <string>
#include <vector>

#include "support/ChainFigure.h"
#include "support/RefusalRows.h"
#include "support/StartUp.h"
#include "tnBlockWriters.h"
#include "tnFileWriters.h"

namespace {

// Hands the block and file writers calls in which a needed pointer is null and checks what comes
// back. A row pairs a name with a call that returns true when the writer behaved as expected, some
// rows add a Says value for the message expected, and refusal::run takes the whole list. SetUp
// calls startUp before each test. Writers that append to a string go through writesNothing, which
// gives each call a string of its own; the others are called directly from their rows.
class FileWriterRefusals : public ::testing::Test {
protected:
    void SetUp() override { startUp(); }

    // The row's call, and that it wrote nothing.
    static std::function<bool()> writesNothing(std::function<int(std::string&)> write)
    {
        // The writer is captured by copy because the returned closure outlives the parameter.
        return [write] {
            std::string out;
            // Both halves are needed: a writer that appended part of a block and then returned 0
            // would still fail the row.
            return write(out) == 0 && out.empty();
        };
    }
};

TEST_F(FileWriterRefusals, ANullFigureOrJointIsRefused)
{
    // Has to be a named string that outlives the run, since the RestoreGeometryProperty row
    // captures it by reference.
    std::string kept = "/somewhere/shape.psurf";
    refusal::run({
        {"WriteFigureBlock",
         writesNothing([](std::string& s) { return WriteFigureBlock(s, nullptr, nullptr); })},
        {"WriteFigurePose",
         writesNothing([](std::string& s) { return WriteFigurePose(s, nullptr); })},
        {"WriteJointDisplacement",
         writesNothing([](std::string& s) { return WriteJointDisplacement(s, nullptr, 0, 0); })},
        {"WriteSegmentsAndJoints", writesNothing([](std::string& s) {
             return WriteSegmentsAndJoints(s, nullptr, nullptr, 1, 1, 0);
         })},
        {"WriteFigureRoot",
         writesNothing([](std::string& s) { return WriteFigureRoot(s, nullptr, 0, 0); })},
        {"WriteFigureProperties",
         writesNothing([](std::string& s) { return WriteFigureProperties(s, nullptr, nullptr); })},
        {"WriteFigureAttributeReferences", writesNothing([](std::string& s) {
             return WriteFigureAttributeReferences(s, nullptr, 0, 0);
         })},
        {"WriteFigureLocation",
         writesNothing([](std::string& s) { return WriteFigureLocation(s, nullptr, 0, 0); })},
        {"WriteConstraint",
         writesNothing([](std::string& s) { return WriteConstraint(s, nullptr); })},
        {"WriteAttribute",
         writesNothing([](std::string& s) { return WriteAttribute(s, nullptr, nullptr); })},
        {"RelativizeGeometryProperty",
         [] {
             std::string k;
             return RelativizeGeometryProperty(nullptr, nullptr, k) == 0;
         }},
        {"RestoreGeometryProperty", [&] { return RestoreGeometryProperty(nullptr, kept) == 0; }},
        {"WriteFigureFile",
         [] { return WriteFigureFile(nullptr, "/tmp/never.fig", 1, 1, nullptr, 0) == 0; }},
    });
}

// No path, file, list or text to write into.
TEST_F(FileWriterRefusals, NoPathFileOrListIsRefused)
{
    // A real figure, so that in the null path and null list rows the null is the argument under
    // test.
    Chain chain("fig", 2);
    // Starts empty, so table.empty() afterwards shows that numbering a null list added no
    // material.
    std::vector<tnMaterialImp*> table;
    refusal::run({
        {"WriteEnvironment null path",
         [] {
             return WriteEnvironment(nullptr, 1, 1, nullptr, 0) == 0;
         }},
        {"WriteEnvironmentWith null path",
         [] {
             // The callback accepts whatever it is given, so the 0 cannot come from the callback
             // turning something down.
             return WriteEnvironmentWith(nullptr, 1, 1, nullptr, 0,
                                         [](std::string&, const char*) { return true; }) == 0;
         }},
        {"WriteEnvironmentBody null file",
         [] {
             // The cast gives the null the type FILE*, so the argument's type settles which form
             // of the function is called.
             return WriteEnvironmentBody(static_cast<FILE*>(nullptr), 1, 0, nullptr, nullptr) == 0;
         }},
        {"WriteFigureFile null path",
         [&] { return WriteFigureFile(chain.figure, nullptr, 1, 1, nullptr, 1) == 0; }},
        {"sprintfileheader null buffer only measures",
         [] { return sprintfileheader(static_cast<char*>(nullptr), "scene", "p", "t") > 0; },
         refusal::Says::Nothing},
        {"NumberFigureAttributes null list",
         [&] { return NumberFigureAttributes(nullptr, table) == 0 && table.empty(); },
         refusal::Says::Nothing},
        // The palette of no list is none: its caller saves a palette only when it has one.
        {"WriteUserPalette null list", [] { return WriteUserPalette(nullptr) == 0; },
         refusal::Says::Nothing},
    });
}

} // namespace
