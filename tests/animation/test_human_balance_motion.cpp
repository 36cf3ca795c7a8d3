// Balance and balance-control motions on the test human.
#include "support/HumanMotionScene.h"
#include "support/MessageCapture.h"
#include "tnConstraint.h"
#include "tnHumanBalanceMotion.h"
#include "tnHumanFunctions.h"
#include "tnTypeTable.h"

class BalanceMotionTest : public HumanMotionTest {
protected:
    // The balance point for the place between the feet, left in the human.
    gVector pointAt(float interpX, float interpZ)
    {
        // This changes the human's interpolation values as a side effect, so a test must read
        // those values before calling pointAt for a comparison.
        human->setBalanceInterp(interpX, interpZ);
        float p[3], l[3], r[3], d[3];
        ComputeFootBalancePoint(figure, p, l, r, d);
        return gVector(p[0], p[1], p[2]);
    }
};

// Whatever weight it is given, the motion drives its vertical-line goal with weight 5.
TEST_F(BalanceMotionTest, BetweenTheFeetPassesTheMiddleAtTheMiddleFrame)
{
    // The alias code 10044 is also accepted by make, which gives the same class as BALANCE does.
    EXPECT_EQ(10044, tnMotion::getMotionTypeTable()->findToken("center of mass"));
    auto* m = make<tnHumanBalanceMotion>(10044);
    ASSERT_NE(nullptr, m);
    m->setParams(tnHumanBalanceMotion::BETWEEN_FEET, 0.8f, 0.0f, gMatrix());
    EXPECT_EQ(0, m->isActive());
    m->setDuration(10);
    m->init();
    tnConstraint* c = m->getConstraint();
    ASSERT_NE(nullptr, c);
    EXPECT_TRUE(c->isMotion());
    EXPECT_EQ(tnConstraint::point_to_line, c->getPositionType());
    EXPECT_FLOAT_EQ(1.0f, c->getPOWeight());
    EXPECT_EQ(human->getBalanceConstraint()->getEndEffectorSite(), c->getEndEffectorSite());

    // The mass is placed at the 0.2 point, so the motion runs from 0.2 to its target 0.8. At frame
    // 5 of 10 that gives 0.2 + 0.5 * 0.6 = 0.5.
    comAt(pointAt(0.2f, 0.0f));
    m->preaction();
    m->apply(5);
    EXPECT_NEAR(0.5f, human->getBalanceControlInterpX(), 1e-3f);
    EXPECT_EQ(1, c->isActive());
    // While the motion's own constraint is on, the human's balance constraint is off, so the two
    // do not pull towards different goals.
    EXPECT_EQ(0, human->getBalanceConstraint()->isActive());
    EXPECT_FLOAT_EQ(5.0f, c->getWeight());
    // Must come after the interpolation check above: pointAt(0.5, 0) sets that value itself and
    // would make the check pass regardless.
    const gVector middle = pointAt(0.5f, 0.0f);
    gMatrix target;
    c->getGoalTransform(&target);
    // Only x and z are compared, because the goal is a vertical line and leaves the height free.
    EXPECT_NEAR(middle[0], target.m[3][0], 1e-2f);
    EXPECT_NEAR(middle[2], target.m[3][2], 1e-2f);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(middle[k], human->getBalancePoint()[k], 1e-2f);

    // Not a manipulation: the human's constraint holds where the mass is but stays off.
    m->postaction();
    EXPECT_EQ(0, c->isActive());
    EXPECT_EQ(0, human->getBalanceConstraint()->isActive());
}

TEST_F(BalanceMotionTest, DescriptionsAndReadBack)
{
    gMatrix place;
    place.m[3][0] = 10.0f;
    place.m[3][1] = 90.0f;
    place.m[3][2] = -4.0f;
    // The wording names the nearer foot and its share: x = 0.25 is 1 - 0.25 = 75% left, 0.8 is 80%
    // right, and the tie at 0.5 goes to the left.
    const struct {
        int direction;
        float x;
        const char* text;
    } cases[] = {{0, 0.25f, "left 75% [0.1,5.0]"},
                 {0, 0.5f, "left 50% [0.1,5.0]"},
                 {0, 0.8f, "right 80% [0.1,5.0]"},
                 {1, 0.0f, "location (10,90,-4) [5.0]"}};
    for (const auto& c : cases) {
        auto* m = make<tnHumanBalanceMotion>(tnHumanMotion::BALANCE);
        m->setParams(c.direction, c.x, 0.1f, place);
        // The description is made before init settles the weight at 5.
        const std::string text = c.text;
        // Cuts the last four characters, "5.0]", and puts "1.0]" in their place, so "left 75%
        // [0.1,5.0]" becomes "left 75% [0.1,1.0]".
        EXPECT_EQ(text.substr(0, text.size() - 4) + "1.0]", m->getDescription());
        auto* back = roundTrip(m);
        EXPECT_EQ(c.direction, back->getType());
        EXPECT_STREQ(c.text, back->getDescription()) << m->serialize();
        EXPECT_FLOAT_EQ(5.0f, back->getWeight());
    }

    // The capture has to exist before parse, or the warning would be missed.
    MessageCapture capture;
    auto* m = make<tnHumanBalanceMotion>(tnHumanMotion::BALANCE);
    m->parse("(\"sideways\",0.75,0.00,2.00);");
    ASSERT_EQ(1u, capture.warnings().size());
    EXPECT_EQ("invalid type in CM Motion\n", capture.warnings()[0]);
    // An unknown type word gives a warning and type 0, yet the numbers after it are still read.
    EXPECT_EQ(0, m->getType());
    EXPECT_FLOAT_EQ(0.75f, m->getInterpX());
}

TEST_F(BalanceMotionTest, ToALocationKeepsOrientationFree)
{
    auto* m = make<tnHumanBalanceMotion>(tnHumanMotion::BALANCE);
    gMatrix goal;
    goal.m[3][1] = 50.0f;
    m->setParams(tnHumanBalanceMotion::LOCATION, 0.0f, 0.0f, goal);
    tnConstraint* c = m->getConstraint();
    // A location fixes the height as well, so the constraint is point to point here and not the
    // point to line used between the feet.
    EXPECT_EQ(tnConstraint::point_to_point, c->getPositionType());
    EXPECT_FLOAT_EQ(1.0f, c->getPOWeight());
    m->setDuration(4);
    m->setWeightFunction(tnMotion::WF_DECAY);
    m->preaction();
    m->apply(4);
    // Decay brings the weight to 0 on the last frame, 4 of 4, while the goal still arrives at its
    // full height of 50. Weight and path are shaped separately.
    EXPECT_FLOAT_EQ(0.0f, c->getWeight());
    gMatrix target;
    c->getGoalTransform(&target);
    EXPECT_NEAR(50.0f, target.m[3][1], 1e-3f);
}

TEST_F(BalanceMotionTest, BalanceControlRestoresWhatItRecorded)
{
    EXPECT_EQ(10045, tnMotion::getMotionTypeTable()->findToken("balance control"));
    // Set before the motion is made: a new balance-control motion takes its type and interpolation
    // from the human's present state, as the checks below show without any setParams.
    human->setBalanceControl(tnHuman::FOLLOW_FEET, 0.3f, 0.0f);
    auto* m = make<tnHumanBalanceControlMotion>(10045);
    ASSERT_NE(nullptr, m);
    EXPECT_EQ(tnHuman::FOLLOW_FEET, m->getType());
    EXPECT_FLOAT_EQ(0.3f, m->getInterpX());
    m->setParams(tnHuman::HOLD_POSITION, 0.5f, 0.0f);
    EXPECT_EQ(0, m->isActive());
    EXPECT_STREQ("hold current position", m->getDescription());
    m->preaction();
    EXPECT_EQ(tnHuman::HOLD_POSITION, human->getBalanceControlType());
    m->postaction();
    EXPECT_EQ(tnHuman::FOLLOW_FEET, human->getBalanceControlType());

    // Elevation is kept in the balance constraint's objective, which types 2 and 3 record.
    tnConstraint* balance = human->getBalanceConstraint();
    // Holding the elevation makes the balance constraint point to point, and releasing it makes it
    // point to line. The position type therefore shows whether postaction brought the elevation
    // hold back.
    human->setBalanceControl(tnHuman::HOLD_ELEVATION, 0.5f, 0.0f);
    ASSERT_EQ(tnConstraint::point_to_point, balance->getPositionType());
    m->setParams(tnHuman::RELEASE_ELEVATION, 0.5f, 0.0f);
    m->preaction();
    EXPECT_EQ(tnConstraint::point_to_line, balance->getPositionType());
    m->postaction();
    EXPECT_EQ(tnConstraint::point_to_point, balance->getPositionType());
}

TEST_F(BalanceMotionTest, BalanceControlReadBack)
{
    for (int type : {0, 1, 4, 5}) {
        auto* m = make<tnHumanBalanceControlMotion>(tnHumanMotion::BALANCE_CONTROL);
        m->setParams(type, 0.25f, 0.5f);
        auto* back = roundTrip(m);
        EXPECT_EQ(type, back->getType()) << m->serialize();
        // The two interpolation values are compared for type 0 only; for the other types the test
        // requires just the type to survive.
        if (type == 0) {
            EXPECT_FLOAT_EQ(0.25f, back->getInterpX());
            EXPECT_FLOAT_EQ(0.5f, back->getInterpZ());
        }
    }
    // The single word "seated", with no numbers after it, is accepted and read as RELEASE_BALANCE.
    auto* old = make<tnHumanBalanceControlMotion>(tnHumanMotion::BALANCE_CONTROL);
    old->parse("(\"seated\");");
    EXPECT_EQ(tnHuman::RELEASE_BALANCE, old->getType());
}
