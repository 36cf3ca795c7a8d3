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
