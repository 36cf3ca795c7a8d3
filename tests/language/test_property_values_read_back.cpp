// Properties of segments written with their scene, read back into an emptied scene and written
// again: the second text is the first, however often the scene goes round.
#include <gtest/gtest.h>

#include <string>

#include "support/SceneRoundTrip.h"
#include "support/TamselText.h"
#include "tnFigure.h"
#include "tnJoint.h"
#include "tnScene.h"
#include "tnSegment.h"

namespace property_values_read_back {

const char* const TWO_SEGMENTS = R"(
figure f {
    segment a { }
    segment b { }
    site a.o { }
    site a.p { location = trans(1, 0, 0); }
    site b.o { }
    joint j { connect a.p to b.o; type = R(z); }
    root = f.a.o;
}
)";

class PropertyValuesReadBack : public TamselTest {
protected:
    void SetUp() override
    {
        TamselTest::SetUp();
        ASSERT_NE(nullptr, read(TWO_SEGMENTS));
        tamcleanup();
    }

    SceneRoundTrip trip;
};

// A transform inside a vector prints as a product of factors; read back and written again it stays
// the same product rather than gaining a factor each time.
TEST_F(PropertyValuesReadBack, TransformsInsideVectorsStayAsTheyAre)
{
    ASSERT_NE(nullptr, read("figure f { segment a { held = (1, xyz(10, 0, 0)); "
                            "moved = (xyz(0, 20, 0) * trans(1, 2, 3), 2); } }"));
    tamcleanup();
    std::string first, second, third;
    ASSERT_EQ(1, trip.readBack(first, second));
    EXPECT_EQ(first, second);
    ASSERT_EQ(1, trip.readBack(second, third));
    EXPECT_EQ(second, third);
}

// A property naming a joint that went is not written as a value that reads back as a number.
TEST_F(PropertyValuesReadBack, APropertyNamingADeletedJointIsLeftOut)
{
    ASSERT_NE(nullptr, read("figure f { segment a { link = (joint)f.j; kept = 3; } }"));
    tamcleanup();
    ASSERT_EQ(1, tnJoint::destroy(env->findJoint("f.j")));
    std::string first, second;
    ASSERT_EQ(1, trip.readBack(first, second));
    EXPECT_EQ(std::string::npos, first.find("(undefined)")) << first;
    EXPECT_EQ(first, second);
    tnSegment* a = env->findSegment("f.a");
    ASSERT_NE(nullptr, a);
    tnValue value;
    EXPECT_EQ(0, a->getProperty("link", &value)) << first;
    EXPECT_EQ(1, a->getProperty("kept", &value)) << first;
}

}  // namespace property_values_read_back
