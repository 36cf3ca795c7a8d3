// Manipulations of a standing test human: each drags one body part for one interactive step and
// hands control back after it.
#include <cmath>
#include <string>
#include <vector>

#include "support/StandingHuman.h"
#include "tnConstraintFunctions.h"
#include "tnHumanFootMotion.h"
#include "tnHumanFunctions.h"
#include "tnRotation.h"
#include "tnSegment.h"

// Checks each manipulation in two halves around a tick: right after the call the constraint must
// hold the goal with its temporary weight, base or frozen joint, and after the tick the earlier
// state must be back. Where a site is dragged, the goal is its present global frame shifted by a
// few units, so the distance to cover is known. Some tests pin the exceptions: a moved foot stays
// held, a released balance is not handed back, and a figure destroyed before the tick leaves
// nothing to run. The last test logs callbacks to prove the order of phases when a motion is posed
// once.
class ManipulationTest : public StandingHumanTest {
protected:
    // The site's global frame moved by the offset.
    gMatrix movedFrom(tnSite* s, float dx, float dy, float dz)
    {
        gMatrix m;
        GetSiteGlobal(s, &m);
        // Row 3 of the matrix holds the translation, so the offset is along the global axes
        // whatever way the site is turned, and the rotation is kept.
        m.m[3][0] += dx;
        m.m[3][1] += dy;
        m.m[3][2] += dz;
        return m;
    }

    static gVector translation(const gMatrix& m) { return m.getTranslation(); }

    static gVector globalPositionOf(tnSite* s)
    {
        gVector p;
        s->getGlobalPosition(p);
        return p;
    }

    static float distance(const gVector& a, const gVector& b) { return (a - b).mag(); }

    // Takes the joint at the root of the palm's own segment, which is the one that WITHOUT_WRIST
    // is expected to freeze.
    tnJoint* wrist(int side)
    {
        return human->getPalmSite(side)->getSegment()->getRootSite()->getRootJoint();
    }

    std::vector<float> anglesOf(tnJoint* j)
    {
        // Six values are room for the joint's angles. A count of zero or less gives an empty
        // vector, and two empty vectors compare equal.
        float v[6] = {};
        const int n = j->getAngles(v, 0);
        return std::vector<float>(v, v + (n > 0 ? n : 0));
    }
};

TEST_F(ManipulationTest, MoveArmHoldsTheHandForOneStepWithTheWristFrozenThenReleasesItAtTheShoulder)
{
    tnSite* palm = human->getPalmSite(0);
    tnJoint* w = wrist(0);
    ASSERT_NE(nullptr, w);
    // The offset of 8 and 6 puts the goal 10 units away, so the check after the tick asks for the
    // palm to end within 5 units of it.
    const gMatrix goal = movedFrom(palm, 8.0f, 6.0f, 0.0f);
    const float before = distance(globalPositionOf(palm), translation(goal));

    ASSERT_EQ(1, human->moveArm(tnHuman::LEFT, tnHuman::ARM_WAIST, tnHuman::WITHOUT_WRIST, nullptr,
                                goal));
    tnConstraint* hand = human->getHandConstraint(0);
    EXPECT_EQ(tnHuman::ARM_HOLD_REL_HUMAN, human->getArmControlType(0));
    // For the drag the reach starts at the waist joint, as the call asked; after the tick it must
    // start at the shoulder again.
    EXPECT_EQ(human->getWaistJoint(), hand->getStartJoint());
    EXPECT_EQ(1, w->getFrozen());
    // Read after the call and before the tick, so the comparison below covers only what the solve
    // does to the wrist.
    const std::vector<float> wristBefore = anglesOf(w);

    tick();
    EXPECT_LT(distance(globalPositionOf(palm), translation(goal)), 0.5f * before);
    EXPECT_EQ(wristBefore, anglesOf(w));  // the solve left the frozen wrist alone
    EXPECT_EQ(0, w->getFrozen());
    EXPECT_EQ(tnHuman::ARM_RELEASE, human->getArmControlType(0));
    EXPECT_EQ(tnHuman::ARM_SHOULDER, human->getArmControlBase(0));
    EXPECT_EQ(human->getShoulderJoint(0), hand->getStartJoint());
    EXPECT_FALSE(hand->isActive());
    EXPECT_EQ(palm, hand->getEndEffectorSite());
    // The arm's potential is read straight from the hand constraint, even now that the constraint
    // is inactive.
    EXPECT_FLOAT_EQ(hand->getPotential(), human->getMoveArmPotential(0));

    // The next step is the human's own: the hand stays released and nothing is frozen again.
    tick();
    EXPECT_EQ(tnHuman::ARM_RELEASE, human->getArmControlType(0));
    EXPECT_EQ(0, w->getFrozen());
}

TEST_F(ManipulationTest, DraggingAnAttachedObjectMovesItsSiteAndGivesThePalmBack)
{
    tnSite* palm = human->getPalmSite(1);
    // The grip sits on the palm's segment and so moves rigidly with the hand, which lets the arm
    // bring it to the goal.
    tnSite* grip = tnSite::create("grip", palm->getSegment());
    gMatrix at;
    GetSiteGlobal(palm, &at);
    // Set 5 units below the palm, so that reaching with the grip is not the same as reaching with
    // the palm.
    at.m[3][1] -= 5.0f;
    grip->setGlobal(&at);
    const gMatrix goal = movedFrom(grip, 0.0f, 6.0f, 4.0f);
    human->moveArm(tnHuman::RIGHT, tnHuman::ARM_SHOULDER, tnHuman::DRAG_ATTACHED_OBJECT, grip, goal);
    // The grip replaces the palm as end effector for the drag, and here the wrist stays free to
    // turn.
    EXPECT_EQ(grip, human->getHandConstraint(1)->getEndEffectorSite());
    EXPECT_EQ(0, wrist(1)->getFrozen());
    const float before = distance(globalPositionOf(grip), translation(goal));
    tick();
    // The goal is about 7.2 units off (6 and 4 at right angles). The grip only has to come nearer,
    // a looser bound than the half distance asked of the palm above.
    EXPECT_LT(distance(globalPositionOf(grip), translation(goal)), before);
    EXPECT_EQ(palm, human->getHandConstraint(1)->getEndEffectorSite());
    EXPECT_EQ(tnHuman::ARM_RELEASE, human->getArmControlType(1));
}

TEST_F(ManipulationTest, PotentialsOfAnUnknownSideAreMinusOne)
{
    // The two values lie just outside the valid sides 0 and 1.
    for (int side : {-1, 2}) {
        EXPECT_FLOAT_EQ(-1.0f, human->getMoveArmPotential(side));
        EXPECT_FLOAT_EQ(-1.0f, human->getMoveFootPotential(side));
    }
    // The heel's is the right sole's for any side but 0.
    human->getSoleConstraint(1)->setPotential(0.25f);
    human->getSoleConstraint(0)->setPotential(0.5f);
    EXPECT_FLOAT_EQ(0.25f, human->getMoveHeelPotential(2));
    EXPECT_FLOAT_EQ(0.5f, human->getMoveHeelPotential(0));
    // The two eyes combine as the root of the sum of squares: 3 and 4 give 5, which a sum, a mean
    // or a maximum would not.
    human->getEyeConstraint(0)->setPotential(3.0f);
    human->getEyeConstraint(1)->setPotential(4.0f);
    EXPECT_FLOAT_EQ(5.0f, human->getMoveEyesPotential());
}

// Moving the foot the human stands on moves the support to the other foot; the foot stays held
// where it was put, with no callback to hand it back.
TEST_F(ManipulationTest, MoveFootOfTheSupportingFootMovesTheSupport)
{
    struct Case {
        int support, side, supportAfter;
    };
    // The first two cases move the supporting foot and expect the other to take over; the third
    // moves the free foot and expects the support to stay.
    const Case cases[] = {
        {tnHuman::LEFT_FOOT, tnHuman::LEFT, tnHuman::RIGHT_FOOT},
        {tnHuman::RIGHT_FOOT, tnHuman::RIGHT, tnHuman::LEFT_FOOT},
        {tnHuman::LEFT_FOOT, tnHuman::RIGHT, tnHuman::LEFT_FOOT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.support << " " << c.side);
        human->setSupport(static_cast<tnHuman::supportType>(c.support));
        tnConstraint* foot = human->getFootConstraint(c.side);
        // Measured anew in each pass, because the passes before it may have moved the foot.
        const gMatrix goal = movedFrom(foot->getEndEffectorSite(), 3.0f, 0.0f, 0.0f);
        ASSERT_EQ(1, human->moveFoot(static_cast<tnHuman::sides>(c.side), goal));
        EXPECT_EQ(c.supportAfter, human->getSupport());
        gVector point;
        foot->getGoalPoint(point);
        // Only x and z are compared; the height of a standing foot's goal is left open, while the
        // seated test below does check the sole's height.
        EXPECT_NEAR(goal.m[3][0], point[0], 1e-4);
        EXPECT_NEAR(goal.m[3][2], point[2], 1e-4);
        tick();
        EXPECT_EQ(tnHuman::FOOT_HOLD_REL_HUMAN, human->getFootControlType(c.side));
        EXPECT_TRUE(foot->isActive());
    }
}

TEST_F(ManipulationTest, MoveFootWhileSeatedMovesTheSole)
{
    // Releasing the balance is what seats the human, as the last check confirms; moveFoot then
    // drives the sole constraint in place of the foot's.
    human->setBalanceControl(tnHuman::RELEASE_BALANCE, 0.0f, 0.0f);
    tnConstraint* sole = human->getSoleConstraint(0);
    const gMatrix goal = movedFrom(sole->getEndEffectorSite(), 4.0f, 2.0f, 0.0f);
    human->moveFoot(tnHuman::LEFT, goal);
    gVector point;
    sole->getGoalPoint(point);
    EXPECT_NEAR(goal.m[3][0], point[0], 1e-4);
    EXPECT_NEAR(goal.m[3][1], point[1], 1e-4);
    EXPECT_EQ(tnHuman::SEATED, human->getSupport());
}

// After the step the balance settles where it was dragged: held there, no longer being moved, with
// its weight back and follow-feet balance keeping the new place. Seated, nothing is handed back.
TEST_F(ManipulationTest, MoveBalanceHandsTheBalanceBackUnlessSeated)
{
    struct Case {
        int type;
        float weightAfter;
        int movedAfter;
    };
    // With follow-feet the balance gets its own weight of 2 back and the moved flag drops; with
    // balance released the drag weight of 5 and the flag both stay after the tick.
    const Case cases[] = {
        {tnHuman::FOLLOW_FEET, 2.0f, 0},
        {tnHuman::RELEASE_BALANCE, 5.0f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        human->setBalanceControl(static_cast<tnHuman::balanceCtrlType>(c.type), 0.5f, 0.0f);
        tnConstraint* balance = human->getBalanceConstraint();
        // Differs from the drag weight of 5, so a weight that was not restored would show.
        balance->setWeight(2.0f);
        const gMatrix goal = movedFrom(balance->getEndEffectorSite(), 2.0f, 0.0f, 1.0f);
        human->moveBalance(goal);
        EXPECT_FLOAT_EQ(5.0f, balance->getWeight());
        // The drag pulls the balance to a point; follow-feet balance holds it to a line, and that
        // type must be back after the tick.
        EXPECT_EQ(tnConstraint::point_to_point, balance->getPositionType());
        EXPECT_EQ(1, balance->getBeingMoved());
        tick();
        EXPECT_FLOAT_EQ(c.weightAfter, balance->getWeight());
        EXPECT_EQ(c.movedAfter, balance->getBeingMoved());
        EXPECT_EQ(c.type, human->getBalanceControlType());
        if (c.type == tnHuman::FOLLOW_FEET) {
            EXPECT_EQ(tnConstraint::point_to_line, balance->getPositionType());
            float x = 0.0f, z = 0.0f;
            // The stored fractions started at 0.5 and 0. They must now agree with the ones found
            // from the feet, which shows that the dragged place was kept.
            human->findFootBalanceInterp(&x, &z);
            EXPECT_NEAR(x, human->getBalanceControlInterpX(), 1e-5);
            EXPECT_NEAR(z, human->getBalanceControlInterpZ(), 1e-4);
        }
        // The released case leaves the flag set, so the test clears it by hand.
        balance->setBeingMoved(0);
    }
}

TEST_F(ManipulationTest, RotatePelvisTurnsItInPlaceForOneStep)
{
    tnConstraint* pelvis = human->getPelvisConstraint();
    pelvis->setWeight(1.5f);
    human->setPelvisControl(tnHuman::PELVIS_RELEASE);
    // Taken after the release above, so the last check compares with the released state and not
    // with the one the fixture started in.
    const int wasActive = pelvis->isActive();
    gMatrix goal;
    xyztomatrix(goal.m, 0.0f, 0.3f, 0.0f);
    // A translation far from the body, there to be ignored: the held goal must take its rotation
    // from this matrix and its position from where the pelvis site is now.
    goal.setTranslation(gVector(100.0f, 100.0f, 100.0f));
    human->rotatePelvis(goal);
    EXPECT_FLOAT_EQ(5.0f, pelvis->getWeight());
    EXPECT_EQ(1, pelvis->getBeingMoved());
    EXPECT_EQ(tnHuman::PELVIS_HOLD_ORIENTATION, human->getPelvisControlType());
    EXPECT_TRUE(pelvis->isActive());
    gMatrix held, at;
    pelvis->getGoalTransform(&held);
    GetSiteGlobal(pelvis->getEndEffectorSite(), &at);
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(goal.m[r][k], held.m[r][k], 1e-5);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(at.m[3][k], held.m[3][k], 1e-4);  // turned where it is
    tick();
    EXPECT_FLOAT_EQ(1.5f, pelvis->getWeight());
    EXPECT_EQ(0, pelvis->getBeingMoved());
    EXPECT_EQ(tnHuman::PELVIS_RELEASE, human->getPelvisControlType());
    // The control type and the active state are checked apart, since the drag changed the type and
    // made the constraint active.
    EXPECT_EQ(wasActive, pelvis->isActive());
}

TEST_F(ManipulationTest, MoveHeelOfTheOtherFootMakesItTheSupportAndWeighsTheSoleForOneStep)
{
    // Standing on the right foot first makes the change visible: lifting the left heel must shift
    // the support to the left.
    human->setSupport(tnHuman::RIGHT_FOOT);
    tnConstraint* sole = human->getSoleConstraint(0);
    const float weight = sole->getWeight();
    // If the sole already had the drag weight of 5, the weight checks before and after the tick
    // would prove nothing.
    ASSERT_NE(5.0f, weight);
    const gMatrix goal = movedFrom(sole->getEndEffectorSite(), 0.0f, 3.0f, 0.0f);
    EXPECT_EQ(1, human->moveHeel(tnHuman::LEFT, goal));
    EXPECT_EQ(tnHuman::LEFT_FOOT, human->getSupport());
    EXPECT_FLOAT_EQ(5.0f, sole->getWeight());
    tick();
    EXPECT_FLOAT_EQ(weight, sole->getWeight());
}

// After dragging the head or the eyes the fixation point is the dragged goal, so that the default
// eye goal returns it.
TEST_F(ManipulationTest, HeadAndEyesAreReleasedAfterTheStepFixatingWhereTheyWereDragged)
{
    for (bool head : {true, false}) {
        SCOPED_TRACE(head ? "head" : "eyes");
        gMatrix goal;
        // Both passes start from the head's goal, read again each time because the pass before has
        // moved the head or eyes.
        human->getMoveHeadGoal(goal);
        goal.m[3][0] += 20.0f;
        goal.m[3][1] += 10.0f;
        if (head) {
            human->moveHead(goal);
            EXPECT_TRUE(human->getHeadConstraint()->isActive());
        } else {
            human->moveEyes(goal);
            EXPECT_TRUE(human->getEyeConstraint(0)->isActive());
            EXPECT_TRUE(human->getEyeConstraint(1)->isActive());
        }
        tick();
        // Both controls must be released whichever of the two was dragged.
        EXPECT_EQ(tnHuman::HEAD_RELEASE, human->getHeadControlType());
        EXPECT_EQ(tnHuman::EYES_RELEASE, human->getEyesControlType());
        EXPECT_FALSE(human->getHeadConstraint()->isActive());
        EXPECT_FALSE(human->getEyeConstraint(0)->isActive());
        gMatrix fixation;
        // With the eyes released this returns the stored fixation point, so its position must
        // match the dragged goal; the rotation is not compared.
        human->getMoveEyesGoal(fixation);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(goal.m[3][k], fixation.m[3][k], 1e-3);
    }
}

// The human goes with its figure while every manipulation is pending; the ticks after must not run
// a callback of it (the sanitizer build reads freed memory otherwise).
TEST_F(ManipulationTest, DestroyingAHumanWithManipulationsPendingLeavesTheTicksSafe)
{
    int probes = 0;
    // The probe does not belong to the human, so it outlives the figure and counts how often this
    // callback list runs.
    tnSim::bindCallback("manip_post_eval_constr", "probe",
                        [](void* data, tnCallback*) { return ++*static_cast<int*>(data); },
                        &probes);
    gMatrix goal;
    human->getMoveHeadGoal(goal);
    human->moveArm(tnHuman::LEFT, tnHuman::ARM_SHOULDER, tnHuman::WITHOUT_WRIST, nullptr,
                   movedFrom(human->getPalmSite(0), 5.0f, 0.0f, 0.0f));
    human->moveBalance(movedFrom(figure->getCOMSite(), 2.0f, 0.0f, 0.0f));
    human->rotatePelvis(gMatrix());
    human->moveHeel(tnHuman::RIGHT, movedFrom(human->getFootDistalSite(1), 0.0f, 2.0f, 0.0f));
    human->moveHead(goal);
    human->moveEyes(goal);
    // Destroying the figure takes the human with it before any tick has handed a manipulation
    // back; the fixture's pointers are cleared because both would dangle.
    tnFigureImp::destroy(figure);
    figure = nullptr;
    human = nullptr;
    tick(2);
    // One count for each of the two ticks proves that the list was run after the destruction, so a
    // callback left behind by the human would have been called.
    EXPECT_EQ(2, probes);
}

// Posing a motion once runs its start, one behaviour pass and solve, and its end between the
// manipulation callback lists, and leaves it switched off.
TEST_F(ManipulationTest, PosingAMotionRunsItOnceAroundOneSolve)
{
    // Both are static because the callback is a plain function that cannot capture; it reaches the
    // log and the human through them.
    static std::vector<std::string> log;
    static tnHuman* posed = nullptr;
    posed = human;
    // Each list's own name is passed as the callback's data, so one function can serve all four
    // and still log which list ran.
    for (const char* list : {"manip_pre", "manip_prebehave", "manip_postbehave", "manip_post"})
        tnSim::bindCallback(list, list, [](void* data, tnCallback*) {
            log.push_back(std::string(static_cast<const char*>(data)) + " " +
                          std::to_string(posed->getKneeControlType(0)));
            return 1;
        }, const_cast<char*>(list));
    auto* knee = dynamic_cast<tnHumanKneeControlMotion*>(
        tnMotion::create(tnHumanMotion::KNEE_CONTROL, "knee", figure));
    ASSERT_NE(nullptr, knee);
    knee->setParams(0, tnHuman::KNEE_HOLD_CURRENT);
    ASSERT_EQ(0, knee->isActive());
    const int before = human->getKneeControlType(0);
    // The two control types must differ, or the log could not show when the motion is in force.
    ASSERT_NE(tnHuman::KNEE_HOLD_CURRENT, before);
    EXPECT_EQ(1, human->execPoseMotion(knee));
    const std::string b = std::to_string(before), held = std::to_string(tnHuman::KNEE_HOLD_CURRENT);
    // The knee has its old control in the first and last entries and the held one in the middle
    // two, so the motion starts after manip_pre and has ended before manip_post.
    const std::vector<std::string> expected = {"manip_pre " + b, "manip_prebehave " + held,
                                               "manip_postbehave " + held, "manip_post " + b};
    EXPECT_EQ(expected, log);
    EXPECT_EQ(0, knee->isActive());
}
