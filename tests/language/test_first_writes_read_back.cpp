// The first text a scene writes is already the one it keeps: read back and written again, values
// printed short (colours, a version, scaled transforms) give the same text and the same values.
#include <gtest/gtest.h>

#include <string>

#include "gMatrix.h"
#include "support/MathAssertions.h"
#include "support/SceneRoundTrip.h"
#include "support/TamselText.h"
#include "tnFigureImp.h"
#include "tnMaterialImp.h"
#include "tnScene.h"
#include "tnSiteImp.h"

namespace first_writes_read_back {

// The numbers are ones that short printing could lose: 0.9996 rounds to 1.000 at three decimals,
// and 0.004 to 0.00 at two.
const char* const SHORT_VALUES = R"(
attribute shiny { color = (1, 0, 0); specular = (0.9996, 0.5, 0.25); }
figure f {
    human_version = 0.004;
    segment a { attribute = shiny; }
    segment b { }
    site a.o { }
    site a.p { location = scale(2, 1, 1) * trans(1, 0, 0); }
    site b.o { }
    joint j { connect a.p to b.o; type = R(z); }
    root = f.a.o;
}
site world.mark { location = trans(5, 0, 0); }
constraint hold { endeffector = (site)f.a.o; goal = (site)world.mark;
    type = point_to_point; displacement = scale(1, 3, 1) * trans(0, 2, 0); }
)";

class FirstWritesReadBack : public TamselTest {
protected:
    void SetUp() override
    {
        TamselTest::SetUp();
        ASSERT_NE(nullptr, read(SHORT_VALUES));
        tamcleanup();
        // A fatal failure in SetUp keeps the test body from running, so no round trip starts from
        // a scene that was misread.
        ASSERT_TRUE(errors().empty()) << errors().front();
    }

    SceneRoundTrip trip;
};

TEST_F(FirstWritesReadBack, ShortValuesAndScaledTransformsKeepTheirFirstText)
{
    std::string first, second;
    ASSERT_EQ(1, trip.readBack(first, second));
    EXPECT_EQ(first, second);
    // No transform in the scene rotates, so a scaled one must not gain a rotation term that starts
    // with a zero angle.
    EXPECT_EQ(std::string::npos, first.find("xyz(0")) << first;

    auto* figure = static_cast<tnFigureImp*>(env->findFigure("f"));
    ASSERT_NE(nullptr, figure);
    EXPECT_FLOAT_EQ(0.004f, figure->getHumanVersion()) << first;
    auto* site = static_cast<tnSiteImp*>(env->findSite("f.a.p"));
    ASSERT_NE(nullptr, site);
    gMatrix expected;
    // The scale comes first and the bottom row holds the translation, so x moves by 1; the
    // opposite order would give 2.
    expected.m[0][0] = 2.0f;
    expected.m[3][0] = 1.0f;
    EXPECT_TRUE(matricesNear(expected, site->getLocationRef(), 1e-4f)) << first;

    std::string third;
    // Starting from the second text and comparing with the first shows drift that appears only on
    // a later pass.
    ASSERT_EQ(1, trip.readBack(second, third));
    EXPECT_EQ(first, third);
}

}  // namespace first_writes_read_back
