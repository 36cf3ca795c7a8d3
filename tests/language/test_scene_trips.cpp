// Scenes read from text, written, read into an emptied scene and written again: what the first
// text held is what the scene read back holds, and the second text is the first.
#include <gtest/gtest.h>

#include <cstring>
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

// A posture read in its figure's block keeps the constraints its own block set, not those the
// figure had already; a copy, which reads the scene's constraints ahead of the postures, writes
// each posture as it was.
TEST_F(SceneTripTest, PostureReadInPlaceKeepsOnlyTheConstraintsOfItsBlock)
{
    const std::string figure =
        "figure f { segment a { } segment b { } site a.o { } site a.e { } site b.o { }\n"
        "    site b.tip { location = trans(0, 10, 0); }\n"
        "    joint j { connect a.e to b.o; type = R(z); } root = a.o;\n"
        "    posture bare { joint j->displacement = (10deg); } }\n"
        "site world.goal { location = trans(5, 5, 0); }\n";
    const std::string constraint =
        "constraint %s { endeffector = (site)f.b.tip; goal = (site)world.goal;\n"
        "    type = point_to_point; startjoint = f.j; weight = %d; }\n";
    auto block = [&constraint](const char* name, int weight) {
        std::string text = constraint;
        text.replace(text.find("%s"), 2, name);
        text.replace(text.find("%d"), 2, std::to_string(weight));
        return text;
    };
    readScene(figure + block("reach", 2) + "figure f { posture held { joint j->displacement = (20deg);\n" +
              block("grip", 3) + "} }\n");
    tnFigureImp* f = lookupfigure("f", 0);
    ASSERT_NE(nullptr, f);
    tnPosture* bare = tnPosture::find(f, "bare");
    tnPosture* held = tnPosture::find(f, "held");
    ASSERT_TRUE(bare && held && bare->getCachedText() && held->getCachedText());
    EXPECT_EQ(nullptr, std::strstr(bare->getCachedText(), "constraint ")) << bare->getCachedText();
    EXPECT_NE(nullptr, std::strstr(held->getCachedText(), "constraint grip")) << held->getCachedText();
    EXPECT_EQ(nullptr, std::strstr(held->getCachedText(), "constraint reach")) << held->getCachedText();
    expectReadsBackAsWritten();
}
