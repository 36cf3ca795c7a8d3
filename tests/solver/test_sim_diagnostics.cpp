// The solver's listings: each constraint's text, objective and gradient, then the sets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConstraintSet.h"
#include "support/BodyFigure.h"
#include "support/MessageCapture.h"
#include "support/MotionScene.h"
#include "tnConstraint.h"
#include "tnConstraintFunctions.h"
#include "tnMotionText.h"
#include "tnSim.h"

namespace {

// The gradient's entries in a listing line.
size_t entries(const std::string& line)
{
    size_t open = line.find("gradient=(");
    if (open == std::string::npos)
        return 0;
    size_t count = 1;
    for (size_t i = open; i < line.size() && line[i] != ')'; ++i)
        count += line[i] == ',' ? 1 : 0;
    return count;
}

}  // namespace

TEST_F(BodyFigureTest, DebugConstraintsListsTextObjectiveAndSets)
{
    tnConstraint* first = reach("first", tip, shoulder, 0);
    reach("later", tip, elbow, 1);
    tnConstraint* idle = reach("idle", tip, elbow, 2);
    idle->setFlag(tnConstraint::CF_OFF, 1);
    OrderConstraints(30);
    MessageCapture messages;
    tnSim::debugConstraints(1);
    std::vector<std::string> lines = messages.texts('F');
    ASSERT_EQ(7u, lines.size());
    EXPECT_EQ(first->tamtext(0), lines[0].substr(0, first->tamtext(0).size()));
    EXPECT_NE(std::string::npos, lines[0].find("}\nobjective="));
    EXPECT_EQ(9u, entries(lines[0]));  // a frame goal: a position and two directions
    EXPECT_EQ(0u, lines[1].find("constraint later {"));
    EXPECT_EQ((std::vector<std::string>{"constraint sets:\n", "[0]\n", "> first\n", "[1]\n",
                                        "> later\n"}),
              std::vector<std::string>(lines.begin() + 2, lines.end()));

    messages.clear();
    tnSim::debugConstraints(0);
    EXPECT_EQ(0u, messages.texts('F')[2].find("constraint idle {"));
}

// Every motion's plain text, one listing each, in the order of the global motion list; a template
// switch left on by an earlier writer does not leak into the listing.
TEST_F(MotionTest, DebugMotionsListsTheTextOfEveryMotion)
{
    tnFigureImp* arm = NewFigure("arm");
    tnMotion* wave = motion("wave", 45, 60, nullptr, arm);
    motion("nod", 0, 30, new tnMotionGroup("walk"), arm)->activate(0);
    std::vector<char> scratch(4096, '\0');
    sprintmotion(scratch.data(), wave, 1, 1);

    messages.clear();
    tnSim::debugMotions(7);
    std::vector<std::string> expected;
    for (tnMotion* m : tnMotion::all()) {
        std::vector<char> text(16384, '\0');
        sprintmotion(text.data(), m, 0, 0);
        expected.push_back(std::string(text.data()) + "\n");
    }
    EXPECT_EQ(expected, messages.texts('F'));
    ASSERT_GE(expected.size(), 3u);  // the two motions and the group's own
    std::string all;
    for (const std::string& text : expected)
        all += text;
    EXPECT_NE(std::string::npos, all.find("motion wave {\n    figure = (figure)arm;\n"));
    EXPECT_NE(std::string::npos, all.find("motion nod {"));
    EXPECT_EQ(std::string::npos, all.find("figure = fig;"));
}
