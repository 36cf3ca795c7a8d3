// The body-part controls of the test human: what each setter does to the behaviour constraints
// and what it stores.
#include <cmath>
#include <functional>

#include "support/TestHuman.h"
#include "tnConstraint.h"
#include "tnDOF.h"
#include "tnFigureFunctions.h"
#include "tnHumanSymmetry.h"
#include "tnMatrix.h"
#include "tnSpine.h"
#include "tnValue.h"

namespace {

// All sixteen elements share one absolute tolerance, so the rotation entries and the translation
// row are held to the same bound. The checks are non-fatal, so a single run reports each element
// that differs, by row and column.
void expectNearMatrix(const gMatrix& a, const gMatrix& b, float tolerance)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(a.m[r][c], b.m[r][c], tolerance) << r << "," << c;
}

// Returns the pose by value, so a result taken before a control is set still describes the site at
// that moment.
gMatrix siteGlobalOf(tnSite* site)
{
    gMatrix m;
    site->getGlobal(m);
    return m;
}

}  // namespace

// The human starts seated with its balance released, so tests about standing feet call stand()
// first.
class ControlsTest : public MadeHumanTest {
protected:
    // Afterwards the left foot is the support, and the foot constraints rather than the sole
    // constraints carry the foot holds.
    void stand() { human->setBalanceControl(tnHuman::FOLLOW_FEET, 0.5f, 0.0f); }
};

// The cases run one after another on the same human, so each also checks that a new control
// replaces the last one on its side. The left hand goes from a hold to a site, to the hips, to
// release. The release comes last, when the constraint is active and switching it off can be seen.
TEST_F(ControlsTest, HandControlsOfEveryKind)
{
    tnSegment* pelvis = segment("lower_torso");
    tnSite* target = site("lower_torso.h_point");
    tnSegment* world = env->getWorld();
    struct Case {
        tnHuman::armCtrlType type;
        int side;
        bool on;
        int goalKind;         // tnValue kind of the goal
        tnSegment* segment;   // the expected goal segment, when one
        tnSite* goalSite;     // the expected goal site, when one
        bool holdsInPlace;    // the goal is where the hand is now
    };
    // A goal kind of -1 or a null segment skips that check. A null goal site is still compared, so
    // those cases must store no goal site.
    const Case cases[] = {
        {tnHuman::ARM_HOLD_REL_HUMAN, 0, true, tnValue::V_MATRIX, nullptr, nullptr, true},
        {tnHuman::ARM_HOLD_REL_OBJECT, 1, true, tnValue::V_SEGMENT, pelvis, nullptr, true},
        {tnHuman::ARM_SITE, 0, true, tnValue::V_SITE, nullptr, target, false},
        {tnHuman::ARM_HOLD_REL_WORLD, 1, true, tnValue::V_SEGMENT, world, nullptr, true},
        {tnHuman::ARM_HIPS, 0, true, tnValue::V_SITE, nullptr, human->getHipHandleSite(0), false},
        {tnHuman::ARM_KNEES, 1, true, tnValue::V_SITE, nullptr, human->getKneeJoint(1)->site(1),
         false},
        {tnHuman::ARM_RELEASE, 0, false, -1, nullptr, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const auto side = static_cast<tnHuman::sides>(c.side);
        // Both a reference segment and a target site are passed in each case, even where the type
        // uses neither. The checks below thus show that a control stores only the argument its
        // type calls for.
        tnConstraint* hand = human->setArmControl(side, c.type, tnHuman::ARM_SHOULDER, pelvis, target);
        ASSERT_EQ(human->getHandConstraint(c.side), hand);
        EXPECT_EQ(c.type, human->getArmControlType(c.side));
        EXPECT_EQ(c.on ? 1 : 0, hand->isActive());
        EXPECT_EQ(human->getShoulderJoint(c.side), hand->getStartJoint());
        EXPECT_EQ(0, human->getArmControlBase(c.side));
        if (c.goalKind >= 0) {
            EXPECT_EQ(c.goalKind, hand->getGoalType());
        }
        if (c.segment) {
            EXPECT_EQ(c.segment, hand->getGoalSegment());
        }
        // Only a hold on an object keeps the caller's segment as its reference. A world hold has
        // the world as its goal segment but stores no reference.
        EXPECT_EQ(c.type == tnHuman::ARM_HOLD_REL_OBJECT ? pelvis : nullptr,
                  human->getArmControlRef(c.side));
        EXPECT_EQ(c.goalSite, human->getArmControlGoal(c.side));
        // The knee, object and world goals are offset from the thing they refer to. The hold
        // relative to the human is a plain matrix, and the site and hip goals are used without an
        // offset.
        EXPECT_EQ(c.type == tnHuman::ARM_KNEES || c.type == tnHuman::ARM_HOLD_REL_OBJECT ||
                      c.type == tnHuman::ARM_HOLD_REL_WORLD,
                  hand->useDisplacement() != 0);
        // Whether the hold is stored as a matrix or against a segment, its goal read back in world
        // space has to match the palm's present pose. Setting a hold must not ask the hand to
        // move.
        if (c.holdsInPlace) {
            gMatrix goal;
            ASSERT_TRUE(hand->getGoalTransform(&goal));
            expectNearMatrix(siteGlobalOf(human->getPalmSite(c.side)), goal, 1e-3f);
        }
    }
}

// A null answer here does not mean that nothing changed. The start joint, the active flag and the
// torso control are already switched when the missing segment is noticed, and only the stored
// control type keeps its old value.
TEST_F(ControlsTest, AMissingReferenceIsRefusedAfterTheChainMovedToTheWaist)
{
    // Holding and then releasing leaves the constraint inactive, so the active flag seen further
    // down must come from the refused call itself.
    human->setArmControl(tnHuman::RIGHT, tnHuman::ARM_HOLD_REL_HUMAN, tnHuman::ARM_SHOULDER,
                         nullptr, nullptr);
    human->setArmControl(tnHuman::RIGHT, tnHuman::ARM_RELEASE, tnHuman::ARM_SHOULDER, nullptr,
                         nullptr);
    EXPECT_EQ(nullptr, human->setArmControl(tnHuman::RIGHT, tnHuman::ARM_HOLD_REL_OBJECT,
                                            tnHuman::ARM_WAIST, nullptr, nullptr));
    tnConstraint* hand = human->getHandConstraint(1);
    EXPECT_EQ(human->getWaistJoint(), hand->getStartJoint());
    // The base is 1 for a chain starting at the waist and 0 for one starting at the shoulder.
    EXPECT_EQ(1, human->getArmControlBase(1));
    EXPECT_EQ(1, hand->isActive());
    EXPECT_EQ(tnHuman::ARM_RELEASE, human->getArmControlType(1));
    // The trunk joins the reach: its orientation is held.
    EXPECT_EQ(tnHuman::TORSO_HOLD_ORIENTATION, human->getTorsoControlType());
    EXPECT_EQ(1, human->getSpineConstraint()->isActive());
    EXPECT_EQ(nullptr, human->setArmControl(tnHuman::LEFT, tnHuman::ARM_SITE, tnHuman::ARM_SHOULDER,
                                            nullptr, nullptr));
}

// If both arms followed, neither would have a pose of its own to copy. The later request therefore
// wins and the other arm is released.
TEST_F(ControlsTest, ArmsNeverFollowEachOther)
{
    human->setArmControl(tnHuman::RIGHT, tnHuman::ARM_FOLLOW_OPPOSITE, tnHuman::ARM_SHOULDER,
                         nullptr, nullptr);
    EXPECT_EQ(1, tnHumanSymmetry::getState(human, tnHumanSymmetry::arm));
    // A following arm is driven by the symmetry and not by a reach, so its hand constraint is off.
    EXPECT_EQ(0, human->getHandConstraint(1)->isActive());
    human->setArmControl(tnHuman::LEFT, tnHuman::ARM_FOLLOW_OPPOSITE, tnHuman::ARM_SHOULDER,
                         nullptr, nullptr);
    EXPECT_EQ(tnHuman::ARM_RELEASE, human->getArmControlType(1));
    EXPECT_EQ(tnHuman::ARM_FOLLOW_OPPOSITE, human->getArmControlType(0));
    // The symmetry stays on because only its direction turned round: the left arm now follows the
    // right.
    EXPECT_EQ(1, tnHumanSymmetry::getState(human, tnHumanSymmetry::arm));
    // Giving the following arm a goal of its own ends the symmetry altogether.
    human->setArmControl(tnHuman::LEFT, tnHuman::ARM_HOLD_REL_HUMAN, tnHuman::ARM_SHOULDER,
                         nullptr, nullptr);
    EXPECT_EQ(0, tnHumanSymmetry::getState(human, tnHumanSymmetry::arm));
}

TEST_F(ControlsTest, ReleasingBothFeetUnderFollowFeetSitsTheHumanDown)
{
    stand();
    ASSERT_EQ(tnHuman::LEFT_FOOT, human->getSupport());
    // A foot release answers null even when it succeeds, so the outcome is read from the
    // constraints. The foot and sole constraints of that side go off together, while the other
    // foot keeps the balance control going.
    EXPECT_EQ(nullptr, human->setFootControl(tnHuman::LEFT, tnHuman::FOOT_RELEASE, nullptr));
    EXPECT_EQ(tnHuman::FOLLOW_FEET, human->getBalanceControlType());
    EXPECT_EQ(0, human->getFootConstraint(0)->isActive());
    EXPECT_EQ(0, human->getSoleConstraint(0)->isActive());
    EXPECT_EQ(1, human->getFootConstraint(1)->isActive());
    // With the second foot gone there is nothing left to follow. The balance is released, the
    // support becomes seated and the figure is rooted at the lower torso.
    human->setFootControl(tnHuman::RIGHT, tnHuman::FOOT_RELEASE, nullptr);
    EXPECT_EQ(tnHuman::RELEASE_BALANCE, human->getBalanceControlType());
    EXPECT_EQ(tnHuman::SEATED, human->getSupport());
    EXPECT_EQ(human->getLowerTorsoSite(), figure->getRoot());
}

TEST_F(ControlsTest, FootHoldsAndWhatTheyStore)
{
    stand();
    tnSegment* pelvis = segment("lower_torso");
    // Relative to an object, with the goal where the toes are now.
    tnConstraint* foot = human->setFootControl(tnHuman::LEFT, tnHuman::FOOT_HOLD_REL_OBJECT, pelvis);
    ASSERT_EQ(human->getFootConstraint(0), foot);
    EXPECT_EQ(1, foot->isActive());
    EXPECT_EQ(pelvis, human->getFootControlRef(0));
    gMatrix goal;
    ASSERT_TRUE(foot->getGoalTransform(&goal));
    // The hold is made where the toes already are, so taking it does not pull the foot anywhere.
    expectNearMatrix(siteGlobalOf(human->getToesSite(0)), goal, 1e-3f);
    // A missing reference keeps the stored type.
    EXPECT_EQ(nullptr, human->setFootControl(tnHuman::LEFT, tnHuman::FOOT_HOLD_REL_OBJECT, nullptr));
    EXPECT_EQ(tnHuman::FOOT_HOLD_REL_OBJECT, human->getFootControlType(0));
    // Relative to the world: its type, but no segment reference.
    human->setFootControl(tnHuman::RIGHT, tnHuman::FOOT_HOLD_REL_WORLD, nullptr);
    EXPECT_EQ(tnHuman::FOOT_HOLD_REL_WORLD, human->getFootControlType(1));
    EXPECT_EQ(nullptr, human->getFootControlRef(1));
    // The world is the constraint's goal segment although the control reports no reference. Code
    // that needs the real goal has to ask the constraint.
    EXPECT_EQ(env->getWorld(), human->getFootConstraint(1)->getGoalSegment());
    // Pivoting keeps the foot's up axis vertical.
    human->setFootControl(tnHuman::RIGHT, tnHuman::FOOT_PIVOT, nullptr);
    EXPECT_EQ(tnConstraint::align_direction, human->getFootConstraint(1)->getOrientationType());
}

// A foot's hold belongs to its control, not to one constraint. Sitting down moves it to the sole
// constraints and standing up moves it back to the foot constraints, with the type and the
// reference segment surviving both changes.
TEST_F(ControlsTest, FeetHeldOnObjectsKeepTheirHoldWhenTheHumanSitsAndStands)
{
    stand();
    tnSegment* pelvis = segment("lower_torso");
    human->setFootControl(tnHuman::LEFT, tnHuman::FOOT_HOLD_REL_OBJECT, pelvis);
    human->setFootControl(tnHuman::RIGHT, tnHuman::FOOT_HOLD_REL_WORLD, nullptr);
    human->setBalanceControl(tnHuman::RELEASE_BALANCE, 0.5f, 0.0f);
    // Seated, the soles carry the holds.
    EXPECT_EQ(pelvis, human->getSoleConstraint(0)->getGoalSegment());
    EXPECT_EQ(env->getWorld(), human->getSoleConstraint(1)->getGoalSegment());
    EXPECT_EQ(pelvis, human->getFootControlRef(0));
    EXPECT_EQ(tnHuman::FOOT_HOLD_REL_WORLD, human->getFootControlType(1));
    // A seated foot cannot pivot, but the type is kept.
    EXPECT_EQ(nullptr, human->setFootControl(tnHuman::RIGHT, tnHuman::FOOT_PIVOT, nullptr));
    // Unlike a refused arm control, a refused pivot still overwrites the stored type.
    EXPECT_EQ(tnHuman::FOOT_PIVOT, human->getFootControlType(1));
    // The refused pivot replaced the stored world hold, so the hold is set again before standing.
    // The goal segment expected of the right foot below depends on it.
    human->setFootControl(tnHuman::RIGHT, tnHuman::FOOT_HOLD_REL_WORLD, nullptr);
    stand();
    EXPECT_EQ(pelvis, human->getFootConstraint(0)->getGoalSegment());
    EXPECT_EQ(env->getWorld(), human->getFootConstraint(1)->getGoalSegment());
    EXPECT_EQ(pelvis, human->getFootControlRef(0));
}

TEST_F(ControlsTest, KneeRestAngles)
{
    tnJointImp* knee = static_cast<tnJointImp*>(human->getKneeJoint(0));
    const std::vector<float> before = angles(knee);
    // Holding the current pose copies the knee's present angles into the rest angles of its DOFs.
    EXPECT_EQ(1, human->setKneeControl(tnHuman::LEFT, tnHuman::KNEE_HOLD_CURRENT));
    EXPECT_EQ(1, human->getKneeRestConstraint(0)->isActive());
    // The knee is bent only after the hold. If its last angle was 0.1 it becomes 0.4, yet the rest
    // angle must stay 0.1, which shows that the rest was recorded once and does not follow the
    // joint.
    std::vector<float> bent = before;
    bent.back() += 0.3f;
    SetJointAngles(knee, bent.data(), 0);
    // The index and the DOF list advance together, which relies on the angles being given in the
    // list's order.
    int i = 0;
    for (tnDOF* dof = knee->getDOFs(); dof; dof = dof->next)
        EXPECT_FLOAT_EQ(before[static_cast<size_t>(i++)], dof->rest);
    // Keep vertical: back to the spring's 10 degrees.
    EXPECT_EQ(1, human->setKneeControl(tnHuman::LEFT, tnHuman::KNEE_KEEP_VERTICAL));
    for (tnDOF* dof = knee->getDOFs(); dof; dof = dof->next)
        EXPECT_FLOAT_EQ(dof->tolerance, dof->rest);
    EXPECT_EQ(tnHuman::KNEE_KEEP_VERTICAL, human->getKneeControlType(0));
    // An unknown type and a call without a side are both refused with 0, and the stored type stays
    // as it was.
    EXPECT_EQ(0, human->setKneeControl(tnHuman::LEFT, static_cast<tnHuman::kneeCtrlType>(3)));
    EXPECT_EQ(0, human->setKneeControl(tnHuman::NO_SIDE, tnHuman::KNEE_RELEASE));
    EXPECT_EQ(tnHuman::KNEE_KEEP_VERTICAL, human->getKneeControlType(0));
    EXPECT_EQ(1, human->setKneeControl(tnHuman::LEFT, tnHuman::KNEE_RELEASE));
    EXPECT_EQ(0, human->getKneeRestConstraint(0)->isActive());
}

// Each axis is clamped on its own. With an upper limit of 0.8 on the first axis and a lower limit
// of -0.4 on the second, the request is (1.8, -0.2) and the result is (0.8, -0.2).
TEST_F(ControlsTest, BendingClampsToTheTrunksRangeAndBendsItsJoints)
{
    gVector upper, lower;
    human->getTorsoUpperLimits(upper);
    human->getTorsoLowerLimits(lower);
    // The second bend asks for 0.3 of this limit, so the limit has to be large enough for that to
    // be a real bend.
    ASSERT_GT(upper[0], 0.1f);
    const gVector wanted(upper[0] + 1.0f, 0.5f * lower[1], 0.0f);
    human->bendTorso(tnHuman::BEND_FROM_WAIST, wanted, 0, 0, 0, 0, 0.0f, 0);
    gVector got;
    human->getTorsoAngles(got);
    EXPECT_FLOAT_EQ(upper[0], got[0]);
    EXPECT_FLOAT_EQ(0.5f * lower[1], got[1]);
    // A bend within reach of the active joints is carried by them: read back from the joints,
    // the sums are the targets.
    const gVector inside(0.3f * upper[0], 0.3f * lower[1], 0.0f);
    // The angles are totals and not increments: the trunk is at its limit from the first bend, yet
    // it ends at 0.3 of that limit.
    human->bendTorso(tnHuman::BEND_FROM_WAIST, inside, 0, 0, 0, 0, 0.0f, 0);
    // This refreshes the torso angles from the joints. Without it the check below would not show
    // that the joints really carry the bend.
    human->updateTorso();
    human->getTorsoAngles(got);
    EXPECT_NEAR(inside[0], got[0], 1e-3f);
    EXPECT_NEAR(inside[1], got[1], 1e-3f);
    EXPECT_EQ(tnHuman::BEND_FROM_WAIST, human->getTorsoParams());
    // A bend poses the joints but leaves no torso control on to hold them there.
    EXPECT_EQ(tnHuman::TORSO_RELEASE, human->getTorsoControlType());
}

TEST_F(ControlsTest, FixedBendingModesIgnoreTheirParameters)
{
    // Joint indices start at 0, so a spine of 17 joints would have 16 as its top.
    const int top = human->getSpine()->jointCount - 1;
    // The mode brings its own values for all six parameters: joints 1 to the top, started at 1 and
    // resisted at the top, with resistance 100 and interpolation on. None of the 5s, the 50 or the
    // 0 gets through.
    human->bendTorso(tnHuman::CURL_FROM_NECK, gVector(0, 0, 0), 5, 5, 5, 5, 50.0f, 0);
    EXPECT_EQ(1, human->getTorsoLow());
    EXPECT_EQ(top, human->getTorsoHigh());
    EXPECT_EQ(1, human->getTorsoInitiator());
    EXPECT_EQ(top, human->getTorsoResistor());
    EXPECT_FLOAT_EQ(100.0f, human->getTorsoResistance());
    EXPECT_EQ(1, human->getTorsoInterp());
    // The direct setter is not bound by the mode's fixed values, so what it is given is stored.
    human->setTorsoSpineParams(2, 6, 3, 5, 40.0f, 0);
    EXPECT_FLOAT_EQ(40.0f, human->getTorsoResistance());
    EXPECT_EQ(2, human->getTorsoLow());
    EXPECT_EQ(0, human->getTorsoInterp());
}

TEST_F(ControlsTest, TorsoAndPelvisSwitchTheirConstraints)
{
    EXPECT_EQ(1, human->setTorsoControl(tnHuman::TORSO_HOLD_ORIENTATION));
    EXPECT_EQ(1, human->getSpineConstraint()->isActive());
    // Keeping the trunk vertical does not use the spine constraint, so an inactive constraint does
    // not mean that the torso is released. The control type tells the two apart.
    human->setTorsoControl(tnHuman::TORSO_KEEP_VERTICAL);
    EXPECT_EQ(0, human->getSpineConstraint()->isActive());
    EXPECT_EQ(tnHuman::TORSO_KEEP_VERTICAL, human->getTorsoControlType());
    // Seated with the pelvis released, balance is off too; holding the pelvis brings both back.
    ASSERT_EQ(tnHuman::RELEASE_BALANCE, human->getBalanceControlType());
    EXPECT_EQ(0, human->getBalanceConstraint()->isActive());
    human->setPelvisControl(tnHuman::PELVIS_HOLD_ORIENTATION);
    EXPECT_EQ(1, human->getPelvisConstraint()->isActive());
    EXPECT_EQ(1, human->getBalanceConstraint()->isActive());
    human->setPelvisControl(tnHuman::PELVIS_RELEASE);
    EXPECT_EQ(0, human->getPelvisConstraint()->isActive());
    EXPECT_EQ(0, human->getBalanceConstraint()->isActive());
}

TEST_F(ControlsTest, HeadFixationRecordsThePointAheadOfTheEyes)
{
    // Matrices keep their axes in rows 0 to 2 and their position in row 3. With the sight at (0,
    // 150, 0) and its z axis along (0, 0, 1), the goal below lies at (0, 150, -200).
    gMatrix sight = siteGlobalOf(human->getHeadSightSite());
    gMatrix goal = sight;
    for (int c = 0; c < 3; ++c)
        goal.m[3][c] -= 200.0f * sight.m[2][c];  // 200 cm along the sight's -z
    EXPECT_EQ(1, human->setHeadControl(tnHuman::HEAD_FIXATE, &goal, nullptr));
    EXPECT_EQ(1, human->getHeadConstraint()->isActive());
    gVector fixation;
    // The fixation point is stored in the sight site's own frame, so a goal straight ahead reads
    // (0, 0, -200) however the head is turned in the world.
    human->getEyeFixation(fixation);
    EXPECT_NEAR(0.0f, fixation[0], 1e-2f);
    EXPECT_NEAR(0.0f, fixation[1], 1e-2f);
    EXPECT_NEAR(-200.0f, fixation[2], 1e-2f);
    // Reading the goal back turns the stored point into world space again. Only the position is
    // compared, since a fixation is about a point.
    gMatrix back;
    human->getHeadControlGoal(back);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(goal.m[3][c], back.m[3][c], 1e-3f);
    EXPECT_EQ(nullptr, human->getHeadControlRef());
    // Neither site nor transform: refused, nothing changed.
    EXPECT_EQ(0, human->setHeadControl(tnHuman::HEAD_FIXATE, nullptr, nullptr));
    EXPECT_EQ(0, human->setHeadControl(static_cast<tnHuman::headCtrlType>(3), &goal, nullptr));
    EXPECT_EQ(tnHuman::HEAD_FIXATE, human->getHeadControlType());
    // A site goal is recorded at the site's present point.
    tnSite* target = site("lower_torso.h_point");
    human->setHeadControl(tnHuman::HEAD_FIXATE, nullptr, target);
    EXPECT_EQ(target, human->getHeadControlRef());
    human->getEyeFixation(fixation);
    gMatrix inverse;
    // The expected value is the target's world position taken through the inverse of the sight's
    // pose. The pose saved at the start still serves, because nothing has moved the head since.
    inverthomomatrix(inverse.m, sight.m);
    float expected[3];
    const gMatrix at = siteGlobalOf(target);
    vecmult(expected, at.m[3], inverse.m);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(expected[c], fixation[c], 1e-2f);
}

TEST_F(ControlsTest, EyesWithTheHeadFollowing)
{
    tnSite* target = site("lower_torso.h_point");
    // Without the head, the eyes work through their two constraints, both aimed at the same site.
    EXPECT_EQ(1, human->setEyesControl(tnHuman::EYES_FIXATE, nullptr, target));
    EXPECT_EQ(1, human->getEyeConstraint(0)->isActive());
    EXPECT_EQ(1, human->getEyeConstraint(1)->isActive());
    EXPECT_EQ(target, human->getEyesControlRef());
    EXPECT_EQ(target, human->getEyeConstraint(1)->getGoalSite());

    // With the head following, tracking takes over from the constraints. Both controls report a
    // type in use while the eye and head constraints are off, so activity cannot be judged from
    // the constraints alone.
    EXPECT_EQ(1, human->setEyesControl(tnHuman::EYES_FIXATE_HEAD, nullptr, target));
    EXPECT_EQ(tnHuman::HEAD_FOLLOW_EYES, human->getHeadControlType());
    EXPECT_EQ(0, human->getEyeConstraint(0)->isActive());
    EXPECT_EQ(0, human->getHeadConstraint()->isActive());
    // The head was only following, so it is released along with the eyes.
    human->setEyesControl(tnHuman::EYES_RELEASE, nullptr, nullptr);
    EXPECT_EQ(tnHuman::HEAD_RELEASE, human->getHeadControlType());

    // The head taking its own goal releases eyes that wanted it to follow.
    human->setEyesControl(tnHuman::EYES_FIXATE_HEAD, nullptr, target);
    human->setHeadControl(tnHuman::HEAD_FIXATE, nullptr, target);
    EXPECT_EQ(tnHuman::EYES_RELEASE, human->getEyesControlType());
    EXPECT_EQ(0, human->getHeadEyeTracking());

    // An unknown type is refused, and so is a fixation with neither a transform nor a site.
    EXPECT_EQ(0, human->setEyesControl(static_cast<tnHuman::eyeCtrlType>(3), nullptr, target));
    EXPECT_EQ(0, human->setEyesControl(tnHuman::EYES_FIXATE, nullptr, nullptr));
    // The tracking state outlives the eyes letting go, so tracking can be switched on again.
    EXPECT_EQ(1, human->setHeadEyeTracking(1));
    // This is still the site given with the head-following control. Neither the head's own goal
    // nor the refused calls cleared it.
    EXPECT_EQ(target, human->getHeadEyeTrackObject());
}

// A behaviour constraint given back to its control: the name tells which control owns it.
class ReleaseTest : public ControlsTest {
protected:
    // The target is a figure of its own with one segment and one site, so goals can refer to
    // something that is not part of the human.
    void SetUp() override
    {
        ControlsTest::SetUp();
        target = new tnFigureImp("target");
        box = new tnSegmentImp("box", target);
        point = new tnSiteImp("point", box);
        target->setRoot(point);
    }

    tnFigureImp* target = nullptr;
    tnSegmentImp* box = nullptr;
    tnSiteImp* point = nullptr;
};

// The human is seated, so the soles carry the foot holds. The left case hands in the foot
// constraint and the right one the sole constraint, and either of them releases the control of its
// side.
TEST_F(ReleaseTest, EachControlReleasesItsOwnConstraint)
{
    gMatrix ahead;
    ahead.setTranslation(gVector(0, 150, 200));
    // The constraints are looked up here, before any control is set. That works because a control
    // reuses its constraint instead of making a new one.
    struct Case {
        const char* what;
        std::function<void()> take;       // the control takes its constraint
        tnConstraint* constraint;         // released
        std::function<int()> type;        // the control's type afterwards, 0 when released
        bool returnsIt;                   // the release answers with the constraint (else null)
        bool goalKept;                    // the goal outlives the release
    } cases[] = {
        {"left hand",
         [&] { human->setArmControl(tnHuman::LEFT, tnHuman::ARM_SITE, tnHuman::ARM_WAIST, nullptr, point); },
         human->getHandConstraint(0), [&] { return human->getArmControlType(0); }, true, true},
        {"right hand",
         [&] { human->setArmControl(tnHuman::RIGHT, tnHuman::ARM_HOLD_REL_OBJECT, tnHuman::ARM_SHOULDER, box, nullptr); },
         human->getHandConstraint(1), [&] { return human->getArmControlType(1); }, true, true},
        {"left foot",
         [&] { human->setFootControl(tnHuman::LEFT, tnHuman::FOOT_HOLD_REL_OBJECT, box); },
         human->getFootConstraint(0), [&] { return human->getFootControlType(0); }, false, true},
        {"right sole",
         [&] { human->setFootControl(tnHuman::RIGHT, tnHuman::FOOT_HOLD_REL_WORLD, nullptr); },
         human->getSoleConstraint(1), [&] { return human->getFootControlType(1); }, false, true},
        {"head",
         [&] { human->setHeadControl(tnHuman::HEAD_FIXATE, nullptr, point); },
         human->getHeadConstraint(), [&] { return human->getHeadControlType(); }, true, false},
        {"right eye",
         [&] { human->setEyesControl(tnHuman::EYES_FIXATE, &ahead, nullptr); },
         human->getEyeConstraint(1), [&] { return human->getEyesControlType(); }, true, true},
        {"spine",
         [&] { human->setTorsoControl(tnHuman::TORSO_HOLD_ORIENTATION); },
         human->getSpineConstraint(), [] { return 0; }, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.take();
        // Guards against a release that had nothing to do. The spine case always reports type 0,
        // so there the active flag alone shows that the control was taken.
        ASSERT_NE(0, c.type() + c.constraint->isActive());
        // The kind has to be read before the release, which clears the goals of the head and the
        // spine to undefined.
        const int goalKind = c.constraint->getGoalType();
        tnConstraint* back = ReleaseBehaviorConstraint(c.constraint);
        EXPECT_EQ(c.returnsIt ? c.constraint : nullptr, back);
        EXPECT_EQ(0, c.type());
        EXPECT_EQ(0, c.constraint->isActive());
        EXPECT_EQ(c.goalKept ? goalKind : tnValue::V_UNDEFINED, c.constraint->getGoalType());
    }
    // Both eyes went with the right one; the hands' chains start at the shoulder again.
    EXPECT_EQ(0, human->getEyeConstraint(0)->isActive());
    // The left hand was set up from the waist, so its base was 1 before the release.
    EXPECT_EQ(0, human->getArmControlBase(0));
}

TEST_F(ReleaseTest, AConstraintOfNoHumanIsLeftAlone)
{
    auto* other = tnConstraint::create("target.box");
    other->setEndEffectorSite(point);
    // The goal lies on the human's palm, but aiming at a human does not make the constraint one of
    // its controls.
    other->setGoalSite(human->getPalmSite(0));
    EXPECT_EQ(nullptr, ReleaseBehaviorConstraint(other));
    EXPECT_EQ(1, other->isActive());
    EXPECT_EQ(tnValue::V_SITE, other->getGoalType());
    EXPECT_EQ(nullptr, ReleaseBehaviorConstraint(nullptr));
}

// The object a control aims at is deleted: the control lets go of its constraint, which stays the
// human's and serves the control when it is set again.
TEST_F(ReleaseTest, ControlsLetGoWhenTheirObjectGoesAndTakeTheirConstraintAgain)
{
    struct Case {
        const char* what;
        // Both a site and a segment are passed, and each case uses the one its control needs. The
        // same function can then aim first at the doomed figure and later at the lasting one.
        std::function<void(tnSiteImp*, tnSegmentImp*)> aim;
        std::function<int()> type;
        tnConstraint* constraint;
    } cases[] = {
        {"hand", [&](tnSiteImp* s, tnSegmentImp*) {
             human->setArmControl(tnHuman::LEFT, tnHuman::ARM_SITE, tnHuman::ARM_SHOULDER, nullptr, s); },
         [&] { return human->getArmControlType(0); }, human->getHandConstraint(0)},
        {"foot", [&](tnSiteImp*, tnSegmentImp* b) {
             human->setFootControl(tnHuman::RIGHT, tnHuman::FOOT_HOLD_REL_OBJECT, b); },
         [&] { return human->getFootControlType(1); }, human->getSoleConstraint(1)},  // seated
        {"head", [&](tnSiteImp* s, tnSegmentImp*) {
             human->setHeadControl(tnHuman::HEAD_FIXATE, nullptr, s); },
         [&] { return human->getHeadControlType(); }, human->getHeadConstraint()},
        {"eyes", [&](tnSiteImp* s, tnSegmentImp*) {
             human->setEyesControl(tnHuman::EYES_FIXATE, nullptr, s); },
         [&] { return human->getEyesControlType(); }, human->getEyeConstraint(0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case builds its own figure because the deletion below takes the segment and the
        // site with it.
        auto* other = new tnFigureImp("gone");
        auto* slab = new tnSegmentImp("slab", other);
        auto* mark = new tnSiteImp("mark", slab);
        other->setRoot(mark);
        c.aim(mark, slab);
        ASSERT_NE(0, c.type());
        ASSERT_EQ(1, c.constraint->isActive());
        DeleteFigure(other);
        EXPECT_EQ(0, c.type());
        EXPECT_EQ(0, c.constraint->isActive());
        // Held where it is: nothing of the deleted figure is left in the goal.
        EXPECT_EQ(tnValue::V_MATRIX, c.constraint->getGoalType());
        // Aiming again must bring the very same constraint back into use, so the pointer saved in
        // the table has to stay valid through the deletion.
        c.aim(point, box);
        EXPECT_NE(0, c.type());
        EXPECT_EQ(1, c.constraint->isActive());
    }
    // The goals now refer to the lasting site and segment, not to the matrix left behind when the
    // first object went.
    EXPECT_EQ(point, human->getHandConstraint(0)->getGoalSite());
    EXPECT_EQ(box, human->getSoleConstraint(1)->getGoalSegment());
}
