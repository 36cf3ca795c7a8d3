// The solver's listings: each constraint's text, objective and gradient, then the sets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConstraintSet.h"
#include "support/BodyFigure.h"
#include "support/MessageCapture.h"
#include "tnConstraint.h"
#include "tnConstraintFunctions.h"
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
