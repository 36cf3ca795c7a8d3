// Scenes read from text, written, read into an emptied scene and written again: what the first
// text held is what the scene read back holds, and the second text is the first.
#include <gtest/gtest.h>

#include <string>

#include "SampleTexts.h"
#include "psurf.h"
#include "support/SceneRoundTrip.h"
#include "support/TamselText.h"
#include "tnConstraint.h"
#include "tnConstraintFunctions.h"
#include "tnFigureImp.h"
#include "tnParserState.h"
#include "tnPosture.h"
#include "tnPsurf.h"
#include "tnSegmentImp.h"

namespace {

class SceneTripTest : public TamselTest, public SceneRoundTrip {
protected:
    void readScene(const std::string& text)
    {
        read(text);
        ASSERT_TRUE(errors().empty()) << errors().front();
    }
};

}  // namespace

// A property holding DOF axes keeps its own records: the reading that made them frees its own
// at the next read.
TEST_F(SceneTripTest, DofAxesPropertyOutlivesTheReadingThatMadeIt)
{
    readScene("figure f { segment s { axes = R(x) * T(y); } site s.o { } root = s.o; }\n");
    read("later = 1;\n");
    const std::string text = written();
    EXPECT_NE(std::string::npos, text.find("axes = R(x) * T(y);")) << text;
    expectReadsBackAsWritten();
}

// A node moved by its block no longer matches the surface's file: the copy holds it where it was
// moved.
TEST_F(SceneTripTest, MovedNodeReadsBackWhereItWasMoved)
{
    readScene("figure f { segment s { psurf = \"" + boxFile() +
              "\"; node 3 { location = (0.5, 2, 0); } } site s.o { } root = s.o; }\n");
    std::string first, second;
    ASSERT_EQ(1, readBack(first, second));
    tnSegmentImp* s = lookupsegment("f.s", 0);
    ASSERT_NE(nullptr, s);
    ASSERT_NE(nullptr, s->getPsurf());
    const float* node = s->getPsurf()->nodes[2];
    EXPECT_EQ(0.5f, node[0]) << first;
    EXPECT_EQ(2.0f, node[1]) << first;
    EXPECT_EQ(0.0f, node[2]) << first;
    EXPECT_EQ(first, second);
}

// A posture keeps the constraints as they were when it was taken; the scene's own, changed since,
// read back as they are now.
TEST_F(SceneTripTest, ConstraintChangedAfterAPostureKeepsItsNewValues)
{
    readScene("figure f { segment a { } segment b { } site a.o { } site a.e { } site b.o { }\n"
              "    site b.tip { location = trans(0, 10, 0); }\n"
              "    joint j { connect a.e to b.o; type = R(z); } root = a.o; }\n"
              "site world.goal { location = trans(5, 5, 0); }\n"
              "constraint reach { endeffector = (site)f.b.tip; goal = (site)world.goal;\n"
              "    type = point_to_point; startjoint = f.j; weight = 2; priority = 1; }\n");
    tnFigureImp* f = lookupfigure("f", 0);
    ASSERT_NE(nullptr, f);
    ASSERT_EQ(1, AddConstraintToGlobalList(lookupconstraint("reach", 0)));
    auto* taken = new tnPosture(f, "taken");
    ASSERT_NE(nullptr, taken->saveToBuffer());
    lookupconstraint("reach", 0)->setWeight(7);
    std::string first, second;
    ASSERT_EQ(1, readBack(first, second));
    tnConstraint* reach = lookupconstraint("reach", 0);
    ASSERT_NE(nullptr, reach);
    EXPECT_EQ(7.0f, reach->getWeight()) << first;
    EXPECT_EQ(first, second);
}
