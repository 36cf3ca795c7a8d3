// The text writers called with a null figure, joint, constraint, material or object: each is
// refused with an error and writes nothing. Each row runs in a child under the sanitizers.
#include <functional>
#include <string>

#include "support/ChainFigure.h"
#include "support/RefusalRows.h"
#include "support/StartUp.h"
#include "tnBlockWriters.h"
#include "tnFileWriters.h"

namespace {

class FileWriterRefusals : public ::testing::Test {
protected:
    void SetUp() override { startUp(); }

    // The row's call, and that it wrote nothing.
    static std::function<bool()> writesNothing(std::function<int(std::string&)> write)
    {
        return [write] {
            std::string out;
            return write(out) == 0 && out.empty();
        };
    }
};

TEST_F(FileWriterRefusals, ANullFigureOrJointIsRefused)
{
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

} // namespace
