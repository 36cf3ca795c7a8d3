// Foot, knee, heel, head, eye and step motions of the test human, driven frame by frame.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>

#include "gList.h"
#include "support/HumanMotionScene.h"
#include "support/MessageCapture.h"
#include "support/SceneBuilders.h"
#include "tnConstraint.h"
#include "tnConstraintFunctions.h"
#include "tnFigureFunctions.h"
#include "tnHumanFootMotion.h"
#include "tnHumanHeadMotion.h"
#include "tnHumanStepMotion.h"
#include "tnMatrix.h"
#include "tnMotion.h"
#include "tnMotionGroup.h"
#include "tnMotionText.h"
#include "tnReaders.h"
#include "tnTimeline.h"

namespace {

// Steps motions by hand: a test sets a motion up, calls preaction, apply with chosen frame numbers
// and postaction, then reads the result off the human, its constraints or the motion itself. Other
// tests write a motion as text and compare what is read back. The two helpers build goals and read
// them, both taking the position from the fourth matrix row. Since no timeline runs the calls
// here, their order in each test is what puts the human into the state being checked.
class LegHeadMotionTest : public HumanMotionTest {
protected:
    // The identity rotation at the point.
    static gMatrix at(float x, float y, float z)
    {
        // A new gMatrix is the identity, so only the translation row has to be filled in.
        gMatrix m;
        m.m[3][0] = x;
        m.m[3][1] = y;
        m.m[3][2] = z;
        return m;
    }

    // Gives where the constraint's goal lies now, which is how the tests follow a moving target
    // without solving for the figure's pose.
    static gVector goalPoint(tnConstraint* c)
    {
        gMatrix m;
        GetGoalTransform(c, &m);
        return gVector(m.m[3][0], m.m[3][1], m.m[3][2]);
    }
};

TEST_F(LegHeadMotionTest, FootAliasMakesAStepMotion)
{
    // Code 10050 is accepted next to 50 and the motion then reports 50, so code that compares
    // motion types sees just the short number. The strings passed here are motion names and play
    // no part in choosing the class.
    tnMotion* m = tnMotion::create(10050, "step", figure);
    ASSERT_NE(nullptr, m);
    EXPECT_NE(nullptr, dynamic_cast<tnHumanStepMotion*>(m));
    EXPECT_EQ(50, m->getMotionType());
    EXPECT_NE(nullptr, dynamic_cast<tnHumanHeelMotion*>(tnMotion::create(10049, "h", figure)));
    EXPECT_NE(nullptr, dynamic_cast<tnHumanEyeMotion*>(tnMotion::create(10043, "e", figure)));
}

TEST_F(LegHeadMotionTest, HeelOfHeightZeroBringsTheSoleToTheFloor)
{
    // A height of 0 turns the heel motion into a flattening one, which the description shows as
    // "flatten" followed by the weight of 2.0.
    auto* heel = new tnHumanHeelMotion("heel", human);
    heel->setParams(0, 0.0f, 2.0f);
    EXPECT_FALSE(heel->isActive());
    EXPECT_STREQ("flatten [2.0]", heel->getDescription());
    // setParams leaves the weight constant; the class's own default decays.
    heel->setWeightFunction(tnMotion::WF_DECAY);
    // Frames run from 0 to 4, so apply(2) is the middle and apply(4) the end, where a decaying
    // weight has reached 0.
    heel->setStartTime(0);
    heel->setDuration(4);
    heel->init();
    heel->preaction();
    heel->apply(2);
    tnConstraint* c = human->getSoleConstraint(0);
    EXPECT_FALSE(c->isActive()) << "the sole gives way to the heel's own constraint";
    heel->apply(4);
    tnConstraint* own = nullptr;
    // The motion's constraint is picked out of the environment by two marks together: it is
    // flagged as a motion's, and its end effector is the left foot's distal site. The human's own
    // constraints must not be mistaken for it.
    for (tnConstraint* k : gList::snapshot<tnConstraint>(env->constraints))
        if (k->isMotion() && k->getEndEffectorSite() == human->getFootDistalSite(0))
            own = k;
    ASSERT_NE(nullptr, own);
    // Point-to-plane asks only that the site reach the plane, here at height 0, so the foot may
    // still slide along the floor.
    EXPECT_NEAR(0.0f, goalPoint(own)[1], 1e-4f);
    EXPECT_EQ(tnConstraint::point_to_plane, own->getPositionType());
    EXPECT_NEAR(0.0f, own->getWeight(), 1e-5f) << "the decaying weight ends at 0";
    // The apply calls moved the goal and the weight; the solver is run here explicitly so that the
    // foot's real height can be compared with the floor.
    tnConstraint::evaluate(own, 1.0f, 1.0f);
    EXPECT_NEAR(0.0f, where("left_foot.distal")[1], 0.5f);
    // The end of the motion swaps the two constraints back: the sole holds the foot again and the
    // heel's own constraint goes quiet. Leaving both active would have them compete for the same
    // foot.
    heel->postaction();
    EXPECT_TRUE(c->isActive());
    EXPECT_FALSE(own->isActive());
}

TEST_F(LegHeadMotionTest, ControlMotionsRestoreWhatTheyRecorded)
{
    human->setSupport(tnHuman::LEFT_FOOT);
    // The two feet get different types on purpose, so that the result after postaction shows which
    // of them was recorded.
    human->setFootControl(tnHuman::LEFT, tnHuman::FOOT_HOLD_REL_WORLD, nullptr);
    human->setFootControl(tnHuman::RIGHT, tnHuman::FOOT_HOLD_REL_HUMAN, nullptr);
    auto* feet = new tnHumanFootControlMotion("feet", human);
    // Side 2 means both feet, while 0 and 1 pick the left and the right one.
    feet->setParams(2, tnHuman::FOOT_RELEASE, nullptr);
    feet->preaction();
    EXPECT_EQ(0, human->getFootControlType(0));
    EXPECT_EQ(0, human->getFootControlType(1));
    feet->postaction();
    // One recorded type, the right foot's, goes back to both.
    EXPECT_EQ(3, human->getFootControlType(0));
    EXPECT_EQ(3, human->getFootControlType(1));

    // Again the knees differ, but the motion below is for side 0 alone: the left knee goes from 2
    // to 0 and back to 2, and the right one must stay at 1 throughout.
    human->setKneeControl(tnHuman::LEFT, tnHuman::KNEE_HOLD_CURRENT);
    human->setKneeControl(tnHuman::RIGHT, tnHuman::KNEE_KEEP_VERTICAL);
    auto* knee = new tnHumanKneeControlMotion("knee", human);
    knee->setParams(0, tnHuman::KNEE_RELEASE);
    knee->preaction();
    EXPECT_EQ(0, human->getKneeControlType(0));
    EXPECT_EQ(1, human->getKneeControlType(1));
    knee->postaction();
    EXPECT_EQ(2, human->getKneeControlType(0));
    EXPECT_EQ(1, human->getKneeControlType(1));

    tnConstraint* head = human->getHeadConstraint();
    tnSite* target = site("left_foot.distal");
    gMatrix before;
    // The head constraint has to be active beforehand, otherwise its return to active after
    // postaction would prove nothing. Its goal is kept as well, because the motion must bring back
    // both the status and the position.
    SetConstraintStatus(head, 1);
    GetGoalTransform(head, &before);
    auto* look = new tnHumanHeadControlMotion("look", human);
    EXPECT_EQ(0, look->setParams(1, nullptr, nullptr, 0)) << "fixation needs a site or a node";
    // Type 0 needs no reference and switches the head constraint off for as long as the motion
    // lasts.
    ASSERT_EQ(1, look->setParams(0, nullptr, nullptr, 0));
    look->preaction();
    EXPECT_FALSE(head->isActive());
    look->postaction();
    EXPECT_TRUE(head->isActive());
    gMatrix after;
    GetGoalTransform(head, &after);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(before.m[3][k], after.m[3][k], 1e-4f);
    // The same motion is set up anew as a fixation, type 1, and now preaction makes the given site
    // the goal of the head constraint.
    ASSERT_EQ(1, look->setParams(1, target, nullptr, 0));
    look->preaction();
    EXPECT_EQ(target, head->getGoalSite());
}

TEST_F(LegHeadMotionTest, HeadAndEyeWriteTheirWeightWithOneDecimal)
{
    const gMatrix goal = at(10, 150, -80);
    auto* head = new tnHumanHeadMotion("head", human);
    head->setParams(goal);
    // rfind with start position 0 can match only at the very beginning, so this is a test for the
    // prefix "(1.0,".
    EXPECT_EQ(0, std::string(head->serialize()).rfind("(1.0,", 0)) << head->serialize();
    auto* eye = new tnHumanEyeMotion("eye", human);
    eye->setParams(goal);
    EXPECT_EQ(0, std::string(eye->serialize()).rfind("(1.0,", 0)) << eye->serialize();
}

TEST_F(LegHeadMotionTest, HeadMotionAimsHalfwayAtTheMiddleFrame)
{
    const gMatrix goal = at(50, 120, -200);
    auto* head = new tnHumanHeadMotion("head", human);
    head->setParams(goal);
    head->setStartTime(0);
    head->setDuration(10);
    head->init();
    head->preaction();
    gMatrix sight;
    // The sight frame is taken before apply, because the fixation point is expressed in the frame
    // the head had at the start.
    site("bottom_head.sight")->getGlobal(sight);
    float ahead[3];
    const float local[3] = {0, 0, -100};
    // The starting point of the gaze lies 100 units along the sight's negative z axis, carried
    // into world space.
    vecmult(ahead, local, sight.m);
    head->apply(5);
    // The inverse of the sight frame takes the world-space midpoint back into the sight's own
    // coordinates. With an unrotated sight at (0,150,0), ahead would be (0,150,-100), the midpoint
    // (25,135,-150) and the expected fixation point (25,-15,-150).
    gMatrix back;
    inverthomomatrix(back.m, sight.m);
    float expected[3], mid[3];
    for (int k = 0; k < 3; ++k)
        mid[k] = 0.5f * (ahead[k] + goal.m[3][k]);
    vecmult(expected, mid, back.m);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(expected[k], human->getFixationPoint()[k], 1e-2f);
}

// Adds a builder for step motions that are ready for preaction. They run over frames 0 to 10, so
// apply(5) is the middle of the step and apply(10) its end.
class StepMotionTest : public LegHeadMotionTest {
protected:
    tnHumanStepMotion* step(int code, int side, const gMatrix& goal, float height)
    {
        // The motion is built directly and not through the factory, so its type code has to be set
        // by hand, and this is done before init. The codes matter: they decide, for example,
        // whether the step's constraint outlives it.
        auto* m = new tnHumanStepMotion("step", human);
        m->setParams(side, goal, height, 0.3f, 1.0f);
        m->setMotionType(code);
        m->setStartTime(0);
        m->setDuration(10);
        m->init();
        return m;
    }
};

TEST_F(StepMotionTest, SoleRisesBySomeOneAndAnEighthHeightsAtTheMiddle)
{
    gMatrix goal;
    goal.m[3][0] = 30;
    tnHumanStepMotion* m = step(50, 0, goal, 4.0f);
    tnConstraint* sole = human->getSoleConstraint(0);
    gMatrix soleGoal;
    // The resting height comes from the sole site's goal before the step starts, since the lift is
    // measured from there and not from the floor.
    GetSiteGoal(sole->getEndEffectorSite(), &soleGoal);
    const float y0 = soleGoal.m[3][1];
    m->preaction();
    m->apply(5);
    // With a height of 4 the sole's goal stands 1.125 * 4 = 4.5 above its resting height at the
    // middle frame, and it is back at rest by frame 10.
    EXPECT_NEAR(y0 + 1.125f * 4.0f, goalPoint(sole)[1], 1e-3f);
    m->apply(10);
    EXPECT_NEAR(y0, goalPoint(sole)[1], 1e-3f);
    // The lift shows on the human's sole constraint, while the way to x = 30 is carried by the
    // motion's own constraint.
    EXPECT_NEAR(30.0f, goalPoint(m->getConstraint())[0], 1e-3f);
}

TEST_F(StepMotionTest, BalanceStepPlacementClampsToTheLegLength)
{
    const float leg = human->getLegLength();
    ASSERT_GT(leg, 0.0f);
    // The foot's balance point lies this far along the foot's z axis from the origin of the goal,
    // so it has to be added before distances are compared.
    const float back = human->getFootBalanceOffset(1)[2];
    // A leg of 80 with the centre of mass 20, 5 and 40 from the target places the foot 40, 24
    // and 52 from it; the test human's leg is longer, so the cases keep those fractions.
    const struct {
        // com is the horizontal distance from the target point to the centre of mass, place the
        // expected distance from the target to the foot's balance point along the same line. The
        // cases fit twice com, held between 0.3 and 0.65 of the leg: for a leg of 80, 20 gives 40,
        // 5 would give 10 but is raised to 24, and 40 would give 80 but is cut to 52.
        float com, place;
    } cases[] = {{0.25f * leg, 0.5f * leg}, {leg / 16, 0.3f * leg}, {0.5f * leg, 0.65f * leg}};
    const float dir[2] = {0.6f, -0.8f};  // off both axes, so x and z cannot be swapped
    for (const auto& c : cases) {
        gMatrix com;
        // The centre of mass is read afresh for each case, as the target is laid out from where it
        // is now.
        figure->getCOMSite()->getGlobal(com);
        // dir has length 1, so stepping back by com along it puts the target exactly com away from
        // the centre of mass, on the floor.
        const gVector target(com.m[3][0] - c.com * dir[0], 0.0f, com.m[3][2] - c.com * dir[1]);
        tnHumanStepMotion* m = step(tnHumanStepMotion::BALANCE_STEP, 1, gMatrix(), 5.0f);
        m->setTargetPoint(target);
        m->preaction();
        tnConstraint* balance = human->getBalanceConstraint();
        // preaction takes the balance constraint over for the step and marks it as being moved;
        // postaction must clear that mark again.
        EXPECT_EQ(tnHuman::HOLD_POSITION, human->getBalanceControlType());
        EXPECT_EQ(1, balance->getBeingMoved());
        EXPECT_FLOAT_EQ(5.0f, balance->getWeight());
        m->apply(10);
        gMatrix goal;
        m->getGoal(&goal);
        // Row 2 of the goal is the foot's z axis in world space, so adding back times that row
        // gives the balance point whichever way the foot is turned.
        EXPECT_NEAR(target[0] + c.place * dir[0], goal.m[3][0] + back * goal.m[2][0], 1e-3f)
            << c.com;
        EXPECT_NEAR(target[2] + c.place * dir[1], goal.m[3][2] + back * goal.m[2][2], 1e-3f)
            << c.com;
        m->postaction();
        EXPECT_EQ(0, balance->getBeingMoved());
        delete m;
    }
}

TEST_F(StepMotionTest, SupportHandOverAtStartAndRootControlAtTheEnd)
{
    // The left foot carries the human and is also the one about to step, so the support has to
    // pass to the right foot.
    human->setSupport(tnHuman::LEFT_FOOT);
    human->setRootControl(tnHuman::ROOT_DISABLE);
    human->setHumanFlag(tnHuman::HF_STEPPING, 1);
    const int balance = human->getBalanceControlType();
    tnHumanStepMotion* m = step(50, 0, gMatrix(), 5.0f);
    // Setting the motion up must not touch the human yet; the support changes in preaction, when
    // the step really begins.
    EXPECT_EQ(tnHuman::LEFT_FOOT, human->getSupport());
    m->preaction();
    EXPECT_EQ(tnHuman::RIGHT_FOOT, human->getSupport());
    EXPECT_EQ(0, human->getRootControlType());
    m->apply(10);
    m->postaction();
    // postaction does not bring back the disabled root control that was set above but leaves type
    // 1, and it clears the stepping flag.
    EXPECT_EQ(1, human->getRootControlType());
    EXPECT_EQ(0u, human->getHumanFlags() & tnHuman::HF_STEPPING);
    EXPECT_EQ(balance, human->getBalanceControlType()) << "a plain step takes no control over";
}

TEST_F(StepMotionTest, BehaviourStepsDeleteTheirConstraint)
{
    for (int code : {15, 16, 50}) {
        tnHumanStepMotion* m = step(code, 0, gMatrix(), 5.0f);
        // The name is copied first, because the motion, and for some codes its constraint, is gone
        // after the delete and only the name can still be searched for.
        const std::string name = m->getConstraint()->getName();
        delete m;
        tnConstraint* left = nullptr;
        for (tnConstraint* k : gList::snapshot<tnConstraint>(env->constraints))
            if (name == k->getName())
                left = k;
        // Codes 15 and 16 take their constraint with them; a plain step, code 50, leaves it in the
        // environment, where the test then deletes it.
        EXPECT_EQ(code == 50, left != nullptr) << code;
        if (left)
            DeleteConstraint(left);
    }
}

TEST_F(LegHeadMotionTest, HeadControlReadWithASegmentWarnsAndKeepsIt)
{
    auto* look = make<tnHumanHeadControlMotion>(47, "look");
    ASSERT_NE(nullptr, look);
    MessageCapture capture;
    look->parse("(\"fixate\", (segment)human.left_foot);");
    ASSERT_EQ(1u, capture.warnings().size());
    EXPECT_EQ("bad goal type for head control, should be site or node!\n", capture.warnings()[0]);
    // The warning does not discard the segment: preaction still aims the head constraint at it,
    // although getRef returns null.
    look->preaction();
    EXPECT_EQ(segment("left_foot"), human->getHeadConstraint()->getGoalSegment());
    EXPECT_EQ(nullptr, look->getRef());
}

// A fixation whose reference was never given writes no reference, and reads back as it was.
TEST_F(LegHeadMotionTest, HeadControlWithoutReferenceReadsBackWithout)
{
    auto* look = make<tnHumanHeadControlMotion>(47, "look");
    ASSERT_NE(nullptr, look);
    const std::string data = look->serialize();
    EXPECT_EQ("(\"fixate\");", data);
    auto* again = make<tnHumanHeadControlMotion>(47, "again");
    MessageCapture capture;
    again->parse(data.c_str());
    EXPECT_TRUE(capture.warnings().empty());
    EXPECT_EQ(data, std::string(again->serialize()));
}

// A fixated site of a name longer than any fixed buffer is written whole and read back.
TEST_F(LegHeadMotionTest, HeadControlOfALongSiteNameReadsBackWhole)
{
    // The leading colons pick the free function that makes a site; the fixture's own site, which
    // looks one up by name, would hide it.
    tnSiteImp* far = ::site(std::string(1080, 'n').c_str(), segment("left_foot"));
    ASSERT_GT(std::strlen(far->getFullName()), 1024u);
    auto* look = make<tnHumanHeadControlMotion>(47, "look");
    ASSERT_NE(nullptr, look);
    look->setParams(tnHuman::HEAD_FIXATE, far, nullptr, 0);
    std::string text;
    ASSERT_EQ(1, sprintmotion(text, look, 0, 0));
    EXPECT_NE(std::string::npos, text.find(far->getFullName()));
    // The first motion is deleted before its text is read, so the motion found afterwards can only
    // be the one made by the reader.
    delete look;
    MessageCapture capture;
    ASSERT_NE(nullptr, ReadTamselString(text.c_str())) << text;
    // The streamed part is evaluated only when the expectation fails, so front() is never called
    // on an empty list.
    EXPECT_TRUE(capture.warnings().empty()) << capture.warnings().front();
    // A newly read motion stands at the end of the list of all motions.
    auto* again = dynamic_cast<tnHumanHeadControlMotion*>(tnMotion::all().back());
    ASSERT_NE(nullptr, again);
    EXPECT_EQ(far, again->getRef());
    std::string second;
    ASSERT_EQ(1, sprintmotion(second, again, 0, 0));
    EXPECT_EQ(text, second);
}

TEST_F(LegHeadMotionTest, EveryClassReadsBackItsDataFields)
{
    // The three coordinates differ in size and sign, so a mixed-up order or a lost minus would
    // show in the single coordinate checked for each class.
    const gMatrix goal = at(12.5f, -3.25f, 40.0f);
    auto* foot = new tnHumanFootMotion("foot", human);
    foot->setParams(1, goal);
    auto* f2 = roundTrip(foot);
    gMatrix g2;
    f2->getGoal(&g2);
    EXPECT_EQ(1, f2->getSide());
    EXPECT_NEAR(40.0f, g2.m[3][2], 1e-3f);

    auto* fc = new tnHumanFootControlMotion("fc", human);
    fc->setParams(2, tnHuman::FOOT_HOLD_REL_OBJECT, segment("left_foot"));
    auto* fc2 = roundTrip(fc);
    EXPECT_EQ(2, fc2->getSide());
    // The type is compared as the plain number 2, so the enumerator must keep that value.
    EXPECT_EQ(2, fc2->getType());
    EXPECT_EQ(segment("left_foot"), fc2->getRef());

    auto* kc = new tnHumanKneeControlMotion("kc", human);
    kc->setParams(1, tnHuman::KNEE_HOLD_CURRENT);
    auto* kc2 = roundTrip(kc);
    EXPECT_EQ(1, kc2->getSide());
    EXPECT_EQ(2, kc2->getType());

    auto* heel = new tnHumanHeelMotion("heel", human);
    heel->setParams(1, 7.5f, 3.25f);
    auto* heel2 = roundTrip(heel);
    EXPECT_EQ(1, heel2->getSide());
    EXPECT_FLOAT_EQ(7.5f, heel2->getHeight());
    EXPECT_FLOAT_EQ(3.25f, heel2->getWeight());

    auto* head = new tnHumanHeadMotion("head", human);
    head->setParams(goal);
    auto* head2 = roundTrip(head);
    head2->getGoal(&g2);
    EXPECT_NEAR(-3.25f, g2.m[3][1], 1e-3f);

    auto* eye = new tnHumanEyeMotion("eye", human);
    eye->setParams(goal);
    auto* eye2 = roundTrip(eye);
    eye2->getGoal(&g2);
    EXPECT_NEAR(12.5f, g2.m[3][0], 1e-3f);

    auto* hc = new tnHumanHeadControlMotion("hc", human);
    hc->setParams(1, site("left_foot.distal"), nullptr, 0);
    auto* hc2 = roundTrip(hc);
    EXPECT_EQ(1, hc2->getType());
    EXPECT_EQ(site("left_foot.distal"), hc2->getRef());

    auto* st = new tnHumanStepMotion("st", human);
    st->setParams(1, goal, 6.0f, 0.4f, 2.5f);
    auto* st2 = roundTrip(st);
    EXPECT_EQ(1, st2->getSide());
    EXPECT_FLOAT_EQ(6.0f, st2->getHeight());
    EXPECT_FLOAT_EQ(0.4f, st2->getPOWeight());
    EXPECT_FLOAT_EQ(2.5f, st2->getConstrWeight());
    st2->getGoal(&g2);
    EXPECT_NEAR(12.5f, g2.m[3][0], 1e-3f);
}

}  // namespace

namespace {

// Random steps written and read back keep every field, rotations included.
TEST_F(StepMotionTest, RandomStepsReadBackTheirFields)
{
    // The fixed seed makes the sequence repeat from run to run, so the index printed on a failure
    // leads back to the same step.
    std::mt19937 random(31);
    std::uniform_real_distribution<float> any(-1.0f, 1.0f);
    for (int i = 0; i < 20; ++i) {
        gVector z(any(random), any(random), any(random));
        z.normalize();
        gVector x(any(random), any(random), any(random));
        // Taking the part along z out of x makes the two perpendicular. With z = (0,0,1) and x =
        // (3,0,4), along is 4, x becomes (3,0,0) and then (1,0,0), and the cross product of z and
        // x gives y = (0,1,0).
        const float along = x[0] * z[0] + x[1] * z[1] + x[2] * z[2];
        for (int k = 0; k < 3; ++k)
            x[k] -= along * z[k];
        x.normalize();
        float y[3];
        crossproduct(y, z, x);
        gMatrix goal = at(100 * any(random), 100 * any(random), 100 * any(random));
        for (int k = 0; k < 3; ++k) {
            goal.m[0][k] = x[k];
            goal.m[1][k] = y[k];
            goal.m[2][k] = z[k];
        }
        auto* st = new tnHumanStepMotion("st", human);
        const int side = static_cast<int>(random() % 2);
        // Rounding leaves a height between 0 and 20 with two decimals, for example 0.234 gives
        // 1234 and then 12.34, so that writing it as text loses nothing.
        const float height = std::round(1000 * (any(random) + 1)) / 100;
        st->setParams(side, goal, height, 0.25f, 1.5f);
        tnHumanStepMotion* back = roundTrip(st);
        gMatrix read;
        back->getGoal(&read);
        EXPECT_EQ(side, back->getSide());
        EXPECT_FLOAT_EQ(height, back->getHeight());
        // The fourth column is left out as it holds no data of the goal. Positions reach 100 and
        // get a wider tolerance than the rotation entries, which stay within 1.
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(goal.m[r][c], read.m[r][c], r == 3 ? 1e-2f : 1e-3f) << i;
    }
}

}  // namespace

// Handing the support over re-roots the figure; one hanging from nothing goes with its human and
// the motion, and the motion stops there.
TEST_F(LegHeadMotionTest, FootMotionOfAHumanHangingFromNothingStopsWhenItsFigureGoes)
{
    ASSERT_EQ(1, human->setBalanceControl(tnHuman::FOLLOW_FEET, 0.5f, 0.0f));
    ASSERT_EQ(tnHuman::LEFT_FOOT, human->getSupport());
    // The name is copied because the figure, and its name with it, will be gone when the lookup is
    // made.
    const std::string name = figure->getName();
    figure->getRootJoint()->assignConnectivity(nullptr, nullptr);
    auto* foot = new tnHumanFootMotion("foot", human);
    // Side 0 is the supporting foot, so setParams itself hands the support over; neither init nor
    // preaction is needed to make the figure go. The pointer foot must not be used after this
    // line.
    foot->setParams(0, at(12.5f, -3.25f, 40.0f));
    EXPECT_EQ(nullptr, env->findFigure(name.c_str()));
    // Both fixture pointers refer to deleted objects from here on and are cleared so that nothing
    // later follows them.
    figure = nullptr;
    human = nullptr;
}
