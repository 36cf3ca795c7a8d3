// The human statements: behaviours, supports and joint couples read from text, and the behaviour
// text a human writes, which reads back to the same controls.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/TestHuman.h"
#include "tnHuman.h"
#include "tnHumanFunctions.h"

namespace {

class HumanStatements : public MadeHumanTest {
protected:
    void SetUp() override
    {
        MadeHumanTest::SetUp();
        InitHumanParseTab();
    }
    std::string text(int released = 0) { return human->behaviorText(0, 0, released); }
};

}  // namespace

TEST_F(HumanStatements, Probe)
{
    std::printf("%s", text(0).c_str());
    std::printf("----\n%s", text(1).c_str());
}
