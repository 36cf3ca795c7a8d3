// A standing human whose behaviour constraints or named body parts are deleted through the
// ordinary API: the human forgets them, keeps stepping, and the controls that need them say so.
#include <functional>
#include <string>
#include <vector>

#include "support/SceneRoundTrip.h"
#include "support/StandingHuman.h"
#include "tnConstraint.h"
#include "tnFigure.h"
#include "tnFigureFunctions.h"
#include "tnHumanFunctions.h"

namespace {

// Takes constraints, body parts and generated sites away from a standing human, then checks that
// each loss is reported by name or made good. The parameterised tests carry a function in each
// case that finds or removes the thing. They then step the human and call its controls through one
// shared helper, so that both the solver and the control entry points meet the loss. Expected
// texts are looked for as substrings of the collected warnings or errors, which pile up until a
// test clears them.
bool anyContains(const std::vector<std::string>& texts, const std::string& part)
{
    for (const std::string& t : texts)
        if (t.find(part) != std::string::npos)
            return true;
    return false;
}

// Every control once, with goals the test human can reach.
void runEveryControl(tnHuman* human)
{
    gMatrix here;
    // Results are dropped throughout: with a constraint or part gone a control may refuse, and the
    // callers judge only by the messages and by whether the ticks afterwards still run.
    for (int side = 0; side < 2; ++side) {
        const auto s = static_cast<tnHuman::sides>(side);
        human->setArmControl(s, tnHuman::ARM_HOLD_REL_HUMAN, tnHuman::ARM_WAIST, nullptr, nullptr);
        human->setArmControl(s, tnHuman::ARM_HIPS, tnHuman::ARM_SHOULDER, nullptr, nullptr);
        human->setArmControl(s, tnHuman::ARM_KNEES, tnHuman::ARM_SHOULDER, nullptr, nullptr);
        human->setFootControl(s, tnHuman::FOOT_PIVOT, nullptr);
        human->setFootControl(s, tnHuman::FOOT_HOLD_REL_HUMAN, nullptr);
        human->setKneeControl(s, tnHuman::KNEE_HOLD_CURRENT);
        human->getMoveArmPotential(side);
        human->getMoveFootPotential(side);
        human->getMoveHeelPotential(side);
    }
    human->setTorsoControl(tnHuman::TORSO_HOLD_ORIENTATION);
    human->setTorsoControl(tnHuman::TORSO_RELEASE);
    human->setPelvisControl(tnHuman::PELVIS_HOLD_ORIENTATION);
    human->setHeadControl(tnHuman::HEAD_FIXATE, &here, nullptr);
    human->setEyesControl(tnHuman::EYES_FIXATE, &here, nullptr);
    // Releasing the balance leaves the human seated, so follow-feet balance is set again before
    // the two supports are tried on a standing human.
    human->setBalanceControl(tnHuman::RELEASE_BALANCE, 0.5f, 0.0f);
    human->setBalanceControl(tnHuman::FOLLOW_FEET, 0.5f, 0.0f);
    human->setSupport(tnHuman::RIGHT_FOOT);
    human->setSupport(tnHuman::LEFT_FOOT);
    // One matrix takes the result of every goal getter in turn and is not read: the point is that
    // each getter runs with something missing.
    gMatrix goal;
    human->getBalanceGoal(goal);
    human->getHeadControlGoal(goal);
    human->getEyesControlGoal(goal);
    human->getMoveHeadGoal(goal);
    human->getMoveEyesGoal(goal);
    human->getMoveBalancePotential();
    human->getRotatePelvisPotential();
    human->getMoveHeadPotential();
    human->getMoveEyesPotential();
    gVector angles;
    human->getTorsoAngles(angles);
    human->bodyNeutral();
    // Balance is set once more after the neutral pose, so the ticks a caller runs next start with
    // follow-feet balance in force.
    human->setBalanceControl(tnHuman::FOLLOW_FEET, 0.5f, 0.0f);
}

}  // namespace

// Adds nothing to its base, but gives these tests a suite name of their own and a common type that
// the removal functions below can take.
class HumanLifetimeTest : public StandingHumanTest {};

struct BehaviorConstraintCase {
    // Used twice: as the text to find in a warning and, with its spaces replaced, as the name of
    // the test.
    const char* name;
    // Called once to find the constraint and again after the deletion, so it must ask the human
    // each time and not keep a pointer.
    std::function<tnConstraint*(tnHuman*)> get;
};

// The parameter is mixed in through WithParamInterface because the fixture already derives from
// the googletest base; TestWithParam would bring in a second one.
class DeletedBehaviorConstraintTest
    : public HumanLifetimeTest,
      public ::testing::WithParamInterface<BehaviorConstraintCase> {};

TEST_P(DeletedBehaviorConstraintTest, IsForgottenAndTheHumanKeepsSteppingAndTakingControls)
{
    tnConstraint* c = GetParam().get(human);
    ASSERT_NE(nullptr, c);
    DeleteConstraint(c);
    EXPECT_EQ(nullptr, GetParam().get(human));
    // Stepping before any control is called shows that the solve itself copes with the gap, not
    // only the controls.
    tick(2);
    runEveryControl(human);
    tick(2);
    // The messages are not cleared in this test, so the warning may come from the deletion, the
    // ticks or the controls.
    EXPECT_TRUE(anyContains(messages.warnings(), GetParam().name)) << GetParam().name;
    // A behaviour writes without the constraint.
    EXPECT_GE(human->sprintBehavior(nullptr, 0, 1, 1), 0);
}

// Side 0 is left and side 1 is right. Both feet are covered; the other paired constraints are
// sampled on one side each.
INSTANTIATE_TEST_SUITE_P(
    EachOne, DeletedBehaviorConstraintTest,
    ::testing::Values(
        BehaviorConstraintCase{"balance", [](tnHuman* h) { return h->getBalanceConstraint(); }},
        BehaviorConstraintCase{"pelvis", [](tnHuman* h) { return h->getPelvisConstraint(); }},
        BehaviorConstraintCase{"head", [](tnHuman* h) { return h->getHeadConstraint(); }},
        BehaviorConstraintCase{"spine", [](tnHuman* h) { return h->getSpineConstraint(); }},
        BehaviorConstraintCase{"left foot", [](tnHuman* h) { return h->getFootConstraint(0); }},
        BehaviorConstraintCase{"right foot", [](tnHuman* h) { return h->getFootConstraint(1); }},
        BehaviorConstraintCase{"left sole", [](tnHuman* h) { return h->getSoleConstraint(0); }},
        BehaviorConstraintCase{"right hand", [](tnHuman* h) { return h->getHandConstraint(1); }},
        BehaviorConstraintCase{"left eye", [](tnHuman* h) { return h->getEyeConstraint(0); }},
        BehaviorConstraintCase{"left knee rest angle",
                               [](tnHuman* h) { return h->getKneeRestConstraint(0); }},
        BehaviorConstraintCase{"right knee limit spring",
                               [](tnHuman* h) { return h->getKneeSpringConstraint(1); }}),
    [](const auto& info) {
        std::string name = info.param.name;
        // Googletest does not accept spaces in a parameterised test name, so "left knee rest
        // angle" becomes "left_knee_rest_angle".
        for (char& ch : name)
            if (ch == ' ')
                ch = '_';
        return name;
    });

TEST_F(HumanLifetimeTest, AllConstraintsDeletedLeaveAHumanThatStepsAndReportsItsControls)
{
    DeleteConstraints(0);
    tick(2);
    // Cleared after the ticks, so that the error looked for below can only come from the arm
    // control call.
    messages.clear();
    EXPECT_EQ(nullptr, human->setArmControl(tnHuman::LEFT, tnHuman::ARM_HOLD_REL_HUMAN,
                                            tnHuman::ARM_SHOULDER, nullptr, nullptr));
    EXPECT_TRUE(anyContains(messages.errors(), "can't find behaviour constraint: left hand, figure "
                                               "human cannot"));
    runEveryControl(human);
    tick(3);
}

// The part reported need not be the thing removed: deleting the left foot segment is expected to
// show up as its distal site missing, because the site goes with its segment.
struct DeletedPartCase {
    const char* part;  // as the message names it
    // Takes the base fixture because the derived one is declared later and needs this struct
    // complete as its parameter type; the functions cast back down.
    std::function<void(HumanLifetimeTest*)> remove;
};

// The using declarations make the two lookups public, since the removal functions are lambdas
// outside the class and could not call them otherwise.
class DeletedPartTest : public HumanLifetimeTest,
                        public ::testing::WithParamInterface<DeletedPartCase> {
public:
    using HumanLifetimeTest::segment;
    using HumanLifetimeTest::site;
};

TEST_P(DeletedPartTest, IsForgottenAndTheControlsThatNeedItReportThatTheyCannotRun)
{
    GetParam().remove(this);
    tick(2);
    runEveryControl(human);
    tick(2);
    // A missing body part is reported as an error, whereas the missing constraints above are
    // looked for among the warnings.
    EXPECT_TRUE(anyContains(messages.errors(), std::string("can't find body part: ") + GetParam().part))
        << GetParam().part;
}

// Tests are named by index, case0 to case3, because the part names contain dots and the left palm
// site appears twice, once deleted alone and once with its segment.
INSTANTIATE_TEST_SUITE_P(
    EachOne, DeletedPartTest,
    ::testing::Values(
        DeletedPartCase{"human.left_palm.palmcenter",
                        [](HumanLifetimeTest* t) {
                            DeleteSite(static_cast<DeletedPartTest*>(t)->site("left_palm.palmcenter"));
                        }},
        DeletedPartCase{"human.right_foot.distal",
                        [](HumanLifetimeTest* t) {
                            DeleteSite(static_cast<DeletedPartTest*>(t)->site("right_foot.distal"));
                        }},
        DeletedPartCase{"human.left_foot.distal",
                        [](HumanLifetimeTest* t) {
                            DeleteSegment(static_cast<DeletedPartTest*>(t)->segment("left_foot"));
                        }},
        DeletedPartCase{"human.left_palm.palmcenter",
                        [](HumanLifetimeTest* t) {
                            DeleteSegment(static_cast<DeletedPartTest*>(t)->segment("left_palm"));
                        }}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// The head sight and the centre-of-mass site are the human's own: creation makes them when the
// figure lacks them, so reading back a human that lost one makes it again. One deleted or renamed
// is made again at once: the scene reads back as written, and the controls run.
struct LostSiteCase {
    const char* what;
    std::function<void(tnFigureImp*, tnHuman*)> lose;
};

class LostOwnSiteTest : public HumanLifetimeTest,
                        public ::testing::WithParamInterface<LostSiteCase> {};

TEST_P(LostOwnSiteTest, IsMadeAgainAtOnce)
{
    InitHumanParseTab();
    // No tick runs between the loss and the checks below, so the site must be back by the time it
    // is next asked for.
    GetParam().lose(figure, human);
    ASSERT_NE(nullptr, human->getHeadSightSite());
    // The name matters for the renamed cases: a getter that still returned the old site would give
    // "old" here.
    EXPECT_STREQ("sight", human->getHeadSightSite()->getName());
    ASSERT_NE(nullptr, figure->getCOMSite());
    EXPECT_STREQ("center_of_mass", figure->getCOMSite()->getName());
    tn.simulationMode = 0;  // no solve moves the human read back
    SceneRoundTrip().expectReadsBackAsWritten();
    tn.simulationMode = 1;

    // The round trip reads the scene again, so the figure and human are looked up afresh before
    // the ticks and controls use them.
    figure = tnFigureImp::find(env->getFigures(), "human");
    ASSERT_NE(nullptr, figure);
    human = dynamic_cast<tnHumanImp*>(figure->getHuman());
    ASSERT_NE(nullptr, human);
    messages.clear();
    tick(2);
    runEveryControl(human);
    // The search text names no part, so an error about any missing part fails the test, not only
    // one about the lost site.
    EXPECT_FALSE(anyContains(messages.errors(), "can't find body part"));
}

INSTANTIATE_TEST_SUITE_P(
    EachOne, LostOwnSiteTest,
    ::testing::Values(
        LostSiteCase{"sight_deleted",
                     [](tnFigureImp*, tnHuman* h) {
                         DeleteSite(static_cast<tnSiteImp*>(h->getHeadSightSite()));
                     }},
        LostSiteCase{"sight_renamed",
                     [](tnFigureImp*, tnHuman* h) { h->getHeadSightSite()->setName("old"); }},
        LostSiteCase{"centre_of_mass_deleted",
                     [](tnFigureImp* f, tnHuman*) {
                         DeleteSite(static_cast<tnSiteImp*>(f->getCOMSite()));
                     }},
        LostSiteCase{"centre_of_mass_renamed",
                     [](tnFigureImp* f, tnHuman*) { f->getCOMSite()->setName("old"); }}),
    [](const auto& info) { return std::string(info.param.what); });

// Head-eye tracking runs every tick on the eyes' and neck's parts; one deleted stops it quietly.
TEST_F(HumanLifetimeTest, TrackingStopsWhenAnEyePartIsDeleted)
{
    // The target is a figure of its own, so deleting a part of the human leaves the tracked site
    // alive.
    auto* target = new tnFigureImp("target");
    auto* box = new tnSegmentImp("box", target);
    auto* point = new tnSiteImp("point", box);
    target->setRoot(point);
    ASSERT_EQ(1, human->setEyesControl(tnHuman::EYES_FIXATE_HEAD, nullptr, point));
    // One tick with all parts present lets tracking run first, so the deletion hits tracking that
    // is already under way.
    tick(1);
    DeleteSite(site("right_eyeball.sight"));
    tick(2);
    // The human still remembers what it was tracking: the lost eye part does not clear the target.
    EXPECT_EQ(point, human->getHeadEyeTrackObject());
}
