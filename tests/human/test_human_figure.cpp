// Making the test human a human: its parts, its behaviour constraints and its failures.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "gList.h"
#include "support/TestHuman.h"
#include "tnGroupJoints.h"
#include "tnAnthroScaleImp.h"
#include "tnConstraint.h"
#include "tnFigureFunctions.h"
#include "tnGlobal.h"
#include "tnHumanFunctions.h"
#include "tnHumanImp.h"
#include "tnSpine.h"
#include "tnTree.h"

namespace {

// One expected constraint of a new human. `what` labels a failure, and `get` is a plain function
// pointer, so the table can fill it with lambdas that capture nothing. `active` is compared for
// every row; `orientation`, `position` and `priority` are skipped when `orientation` is 0.
struct Row {
    const char* what;
    tnConstraint* (*get)(tnHuman*);
    int orientation, position, priority, active;
};

// Counts through a snapshot of the list. The tests also call it when no human is left and rely on
// getting 0 then.
int count(gList* list) { return static_cast<int>(gList::snapshot<tnObject>(list).size()); }

}  // namespace

// Adds nothing to the base fixture but a suite name. The tests make the human themselves, so they
// can rename parts, re-root or bend the figure first.
class HumanFigureTest : public TestHumanTest {};

TEST_F(HumanFigureTest, BecomesASeatedHumanWithItsBehaviourConstraints)
{
    // The call hands back the human, and the figure and human must then point at each other,
    // without an error being reported.
    tnHuman* human = InitHumanFigureConstraints(figure);
    ASSERT_NE(nullptr, human);
    EXPECT_TRUE(errors().empty());
    EXPECT_EQ(human, figure->getHuman());
    EXPECT_EQ(figure, human->getFigure());
    // The solver keeps "none" as the other objective with all the weight: orientation none is
    // align_frame at balance 1, position none point_to_point at balance 0.
    using C = tnConstraint;
    // The knee and elbow rows carry 0 as orientation, so their objectives stay unchecked and just
    // their existence, behaviour flag and active state count. Of the knee pair the spring starts
    // active and the rest constraint does not; likewise the soles start active and the feet do
    // not.
    const Row rows[] = {
        {"left foot", [](tnHuman* h) { return h->getFootConstraint(0); }, C::align_frame, C::point_to_point, 0, 0},
        {"right foot", [](tnHuman* h) { return h->getFootConstraint(1); }, C::align_frame, C::point_to_point, 0, 0},
        {"left sole", [](tnHuman* h) { return h->getSoleConstraint(0); }, C::align_frame, C::point_to_point, 0, 1},
        {"right sole", [](tnHuman* h) { return h->getSoleConstraint(1); }, C::align_frame, C::point_to_point, 0, 1},
        {"balance", [](tnHuman* h) { return h->getBalanceConstraint(); }, C::align_frame, C::point_to_line, 0, 0},
        {"pelvis", [](tnHuman* h) { return h->getPelvisConstraint(); }, C::align_frame, C::point_to_point, 0, 1},
        {"left knee spring", [](tnHuman* h) { return h->getKneeSpringConstraint(0); }, 0, 0, 0, 1},
        {"left knee rest", [](tnHuman* h) { return h->getKneeRestConstraint(0); }, 0, 0, 0, 0},
        {"right knee spring", [](tnHuman* h) { return h->getKneeSpringConstraint(1); }, 0, 0, 0, 1},
        {"right knee rest", [](tnHuman* h) { return h->getKneeRestConstraint(1); }, 0, 0, 0, 0},
        {"left elbow spring", [](tnHuman* h) { return h->getElbowSpringConstraint(0); }, 0, 0, 0, 1},
        {"right elbow spring", [](tnHuman* h) { return h->getElbowSpringConstraint(1); }, 0, 0, 0, 1},
        {"left hand", [](tnHuman* h) { return h->getHandConstraint(0); }, C::align_frame, C::point_to_point, 1, 0},
        {"right hand", [](tnHuman* h) { return h->getHandConstraint(1); }, C::align_frame, C::point_to_point, 1, 0},
        {"head", [](tnHuman* h) { return h->getHeadConstraint(); }, C::view, C::none, 2, 0},
        {"left eye", [](tnHuman* h) { return h->getEyeConstraint(0); }, C::view, C::none, 3, 0},
        {"right eye", [](tnHuman* h) { return h->getEyeConstraint(1); }, C::view, C::none, 4, 0},
        {"spine", [](tnHuman* h) { return h->getSpineConstraint(); }, C::align_frame, C::point_to_point, 1, 0},
    };
    for (const Row& row : rows) {
        // The rows share the same assertion lines, so the label is what tells which constraint
        // failed.
        SCOPED_TRACE(row.what);
        tnConstraint* c = row.get(human);
        // A missing constraint ends the whole test here, since the lines below dereference it.
        ASSERT_NE(nullptr, c);
        EXPECT_TRUE(c->isBehavior());
        EXPECT_EQ(row.active, c->isActive());
        if (row.orientation) {
            EXPECT_EQ(row.orientation, c->getOrientationType());
            EXPECT_EQ(row.position, c->getPositionType());
            EXPECT_EQ(row.priority, c->getPriority());
            EXPECT_EQ(figure, c->getEndEffectorFigure());
        }
    }
    EXPECT_STREQ("human.pelvis", human->getPelvisConstraint()->getName());
    EXPECT_STREQ("human.spine", human->getSpineConstraint()->getName());
    // The foot constraint is named after the toes, not the foot; the prefix is the figure's name.
    EXPECT_STREQ("human.left_toes", human->getFootConstraint(0)->getName());
    EXPECT_EQ(human->getHeadSightSite(), human->getHeadConstraint()->getEndEffectorSite());
    // The head constraint runs from the neck joint to the head sight, so aiming the head moves the
    // joints between the two.
    EXPECT_EQ(human->getNeckJoint(), human->getHeadConstraint()->getStartJoint());
    // The hand's chain starts above the shoulder; the solver widens it over the joint groups.
    const auto hand = gList::snapshot<tnJoint>(human->getHandConstraint(0)->getJoints());
    EXPECT_NE(hand.end(), std::find(hand.begin(), hand.end(), joint("left_clavicle")));
    EXPECT_EQ(joint("waist"), human->getSpineConstraint()->getStartJoint());
    EXPECT_FLOAT_EQ(5.0f, human->getBalanceConstraint()->getWeight());
    // This weight shares the pull between position and orientation. At 1 the balance constraint
    // follows its line and ignores its align_frame; at 0 the pelvis and spine below follow
    // orientation alone; 0.3 lets the soles pull on both.
    EXPECT_FLOAT_EQ(1.0f, human->getBalanceConstraint()->getPOWeight());
    EXPECT_FLOAT_EQ(0.0f, human->getPelvisConstraint()->getPOWeight());
    EXPECT_FLOAT_EQ(0.0f, human->getSpineConstraint()->getPOWeight());
    EXPECT_FLOAT_EQ(0.3f, human->getSoleConstraint(0)->getPOWeight());

    EXPECT_EQ(tnHuman::RELEASE_BALANCE, human->getBalanceControlType());
    EXPECT_EQ(tnHuman::SEATED, human->getSupport());
    EXPECT_EQ(site("lower_torso.proximal"), figure->getRoot());
    // While the human is seated the balance holds the lower torso site. It moves to the centre of
    // mass site when the balance control is set to follow the feet, as
    // TakesTheLowerTorsosCentreOfMassSite checks.
    EXPECT_EQ(human->getLowerTorsoSite(), human->getBalanceConstraint()->getEndEffectorSite());
    EXPECT_FLOAT_EQ(0.5f, human->getBalanceControlInterpX());
    EXPECT_EQ(tnHuman::TORSO_RELEASE, human->getTorsoControlType());
    EXPECT_EQ(tnHuman::PELVIS_RELEASE, human->getPelvisControlType());
    EXPECT_EQ(1, human->getRootControlType());
    EXPECT_EQ(tnHuman::FOOT_HOLD_REL_HUMAN, human->getFootControlType(0));
    EXPECT_EQ(tnHuman::FOOT_HOLD_REL_HUMAN, human->getFootControlType(1));
    EXPECT_FLOAT_EQ(90.0f, human->getLegLength());
    EXPECT_FLOAT_EQ(-100.0f, human->getFixationPoint()[2]);
    // Masked, so that other flags the human may carry do not affect the comparison.
    EXPECT_EQ(tnHuman::HF_FINGERS, human->getHumanFlags() & tnHuman::HF_FINGERS);
    EXPECT_EQ(1, count(env->getHumans()));
    EXPECT_EQ(figure, env->getFigures()->data);
}

TEST_F(HumanFigureTest, MakingItAgainReturnsTheSameHumanAndNoNewConstraints)
{
    tnHuman* human = InitHumanFigureConstraints(figure);
    ASSERT_NE(nullptr, human);
    // Taken after the first making, so a second set of constraints added by either call below
    // would raise the count.
    const int constraints = count(figure->getConstraints());
    EXPECT_EQ(human, InitHumanFigureConstraints(figure));
    EXPECT_EQ(human, tnHumanImp::create(figure));
    EXPECT_EQ(constraints, count(figure->getConstraints()));
    EXPECT_EQ(1, count(env->getHumans()));
}

// Breaks one part at a time and expects exactly one error naming it, no human, and the figure
// still in the environment.
TEST_F(HumanFigureTest, AFigureLackingAPartIsNoHumanAndStays)
{
    struct Case {
        const char* renamed;  // a joint, or a "segment.site"
        // The name as the message gives it: joints and the hip handle by their bare name, the palm
        // and heel sites by their full name with the figure in front.
        const char* reported;
    } cases[] = {
        {"right_shoulder", "right_shoulder"},
        {"left_elbow", "left_elbow"},
        {"waist", "waist"},
        {"right_ankle", "right_ankle"},
        {"lower_torso.left_hiphandle", "left_hiphandle"},
        {"right_palm.palmcenter", "human.right_palm.palmcenter"},
        {"left_foot.heel", "human.left_foot.heel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.renamed);
        // Renamed back, the figure would have every part again and become a human.
        tnFigure::destroy(figure);
        // Read under the same name again, because the expected messages and the lookup by "human"
        // below depend on it.
        figure = tnFigureImp::readFromFile(humanFile().c_str(), "human");
        ASSERT_NE(nullptr, figure);
        // Drops whatever the reading reported, so the count of one error below belongs to the
        // failed making alone.
        messages.clear();
        // A dot marks a "segment.site" path, anything else is a joint. The casts give both
        // branches of the conditional the same type.
        tnNode* part = std::strchr(c.renamed, '.') ? static_cast<tnNode*>(site(c.renamed))
                                                   : static_cast<tnNode*>(joint(c.renamed));
        ASSERT_NE(nullptr, part);
        // Copied into a string of its own, so the old name outlives the rename on the next line.
        const std::string name = part->getName();
        part->setName("gone");
        EXPECT_EQ(nullptr, InitHumanFigureConstraints(figure));
        ASSERT_EQ(1u, errors().size());
        EXPECT_EQ("can't find body part: " + std::string(c.reported) +
                      ", figure human cannot be initialized as a human figure.\n",
                  errors()[0]);
        EXPECT_EQ(nullptr, figure->getHuman());
        EXPECT_EQ(0, count(env->getHumans()));
        EXPECT_EQ(figure, tnFigureImp::find(env->getFigures(), "human"));
        // Given its name back, the figure has every part of a human and becomes one.
        part->setName(name.c_str());
        // Nothing is called to make the human here: the rename itself completes the figure and
        // turns it into one.
        EXPECT_NE(nullptr, figure->getHuman());
    }
}

// Finding the parts roots the figure at its lower torso; a figure that turns out no human keeps
// the root and place it had.
TEST_F(HumanFigureTest, AFigureThatIsNoHumanKeepsItsRoot)
{
    tnSite* toes = site("left_toes.distal");
    // Any root other than the lower torso will do; it has to differ from the one that making a
    // human sets, or a lost root would go unnoticed.
    ASSERT_EQ(1, figure->setRoot(toes));
    gMatrix before;
    figure->getLocation(before);
    // One missing part is enough to make the creation fail, so the root and place have to be put
    // back.
    site("left_eyeball.sight")->setName("gone");
    EXPECT_EQ(nullptr, InitHumanFigureConstraints(figure));
    EXPECT_EQ(toes, figure->getRoot());
    gMatrix after;
    figure->getLocation(after);
    // Walks the 4x4 matrix by one index: i = 13 is row 3, column 1. The tolerance allows for
    // rounding when the figure is re-rooted and restored.
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(before.m[i / 4][i % 4], after.m[i / 4][i % 4], 1e-4f) << i;
    messages.clear();
}

TEST_F(HumanFigureTest, ToesFallBackToTheFootsToesSite)
{
    site("left_toes.distal")->setName("gone");
    tnHuman* human = InitHumanFigureConstraints(figure);
    ASSERT_NE(nullptr, human);
    // Index 0 is the left side. The human takes the foot's own site when the toes segment has no
    // "distal".
    EXPECT_EQ(site("left_foot.toes"), human->getToesSite(0));

    // Now both toes sites are gone from a figure that is already a human. Nothing is asserted
    // about that; whatever the rename reports is dropped.
    site("left_foot.toes")->setName("gone2");
    messages.clear();
}

TEST_F(HumanFigureTest, WithoutEitherToesSiteTheFootsToesAreReported)
{
    site("left_toes.distal")->setName("gone");
    site("left_foot.toes")->setName("gone2");
    EXPECT_EQ(nullptr, InitHumanFigureConstraints(figure));
    ASSERT_EQ(1u, errors().size());
    // The message names the fallback site, not the "distal" one that was looked for first. The
    // comma in the searched text makes sure the name ends there.
    EXPECT_NE(std::string::npos, errors()[0].find("can't find body part: human.left_foot.toes,"));
}

TEST_F(HumanFigureTest, AShoulderWithoutThreeDOFsMakesNoHumanSilently)
{
    joint("left_shoulder")->setName("gone");
    EXPECT_EQ(nullptr, InitHumanFigureConstraints(figure));
    // A missing left shoulder ends the making without a word, whereas the missing right shoulder
    // in AFigureLackingAPartIsNoHumanAndStays is reported.
    EXPECT_TRUE(errors().empty());
}

TEST_F(HumanFigureTest, AMissingHeadSightIsMadeBeforeTheEyes)
{
    // The old site stays on the head under another name, so the lookup after the making can find
    // nothing but the new one.
    site("bottom_head.sight")->setName("old_sight");
    tnHuman* human = InitHumanFigureConstraints(figure);
    ASSERT_NE(nullptr, human);
    tnSiteImp* sight = site("bottom_head.sight");
    ASSERT_NE(nullptr, sight);
    EXPECT_EQ(sight, human->getHeadSightSite());
    gMatrix m;
    sight->getLocation(&m);
    // Eye sockets at (8, -3, -8) and (8, 3, -8).
    EXPECT_NEAR(8.0f, m.m[3][0], 1e-5);
    // Midway between the sockets: (-3 + 3) / 2 = 0. Row 3 of the matrix holds the position.
    EXPECT_NEAR(0.0f, m.m[3][1], 1e-5);
    // The sight sits 5 units further down z than the sockets: -8 - 5 = -13.
    EXPECT_NEAR(-13.0f, m.m[3][2], 1e-5);
    // Rows 0 to 2 are the sight's axes in the head's frame: its x runs along -y, its y along +z
    // and its z along -x. In a rotation one entry of 1 or -1 settles the whole row.
    EXPECT_FLOAT_EQ(-1.0f, m.m[0][1]);
    EXPECT_FLOAT_EQ(1.0f, m.m[1][2]);
    EXPECT_FLOAT_EQ(-1.0f, m.m[2][0]);
}

// The lower torso's own "center_of_mass" site is the human's, wherever the figure was rooted; the
// balance holds it and no second site is made.
TEST_F(HumanFigureTest, TakesTheLowerTorsosCentreOfMassSite)
{
    ASSERT_EQ(1, figure->setRoot(site("left_toes.distal")));
    // Made with its segment as parent and not deleted here; the next checks expect the figure to
    // find it there.
    auto* own = new tnSiteImp("center_of_mass", segment("lower_torso"));
    tnHuman* human = InitHumanFigureConstraints(figure);
    ASSERT_NE(nullptr, human);
    EXPECT_EQ(own, figure->getCOMSite()) << figure->getCOMSite()->getFullName();
    human->setBalanceControl(tnHuman::FOLLOW_FEET, 0.5f, 0.0f);  // standing: balance on the centre
    ASSERT_NE(nullptr, human->getBalanceConstraint());
    EXPECT_EQ(own, human->getBalanceConstraint()->getEndEffectorSite());
    // A second site would turn up under the numbered name, on whichever segment it was made, so
    // every segment is searched.
    for (tnSegmentImp* s : gList::snapshot<tnSegmentImp>(figure->getSegments()))
        EXPECT_EQ(nullptr, tnObject::find(s->getSites(), "center_of_mass0")) << s->getName();
}

TEST_F(HumanFigureTest, AStraightKneeIsBentToTenDegreesAndABentKneeKept)
{
    tn.simulationMode = 0;  // no solver pass after the constraints are made
    // The second angle is the one checked for the bend, in radians; 0.6 is about 34 degrees, well
    // past the ten that a straight knee is given.
    float bent[2] = {0.0f, 0.6f};
    SetJointAngles(joint("left_knee"), bent, 0);
    tnHuman* human = InitHumanFigureConstraints(figure);
    ASSERT_NE(nullptr, human);
    float left[2], right[2], elbow[2];
    GetJointAngles(joint("left_knee"), left, 0);
    GetJointAngles(joint("right_knee"), right, 0);
    GetJointAngles(joint("right_elbow"), elbow, 0);
    EXPECT_NEAR(0.6f, left[1], 1e-6);
    // 10 degrees in radians: 10 * pi / 180 = 0.17453292. The elbow below gets half of that, 5
    // degrees.
    EXPECT_NEAR(0.17453292f, right[1], 1e-6);
    EXPECT_NEAR(0.08726646f, elbow[1], 1e-6);
    float rest[2];
    GetJointRest(joint("left_knee"), rest);
    // The rest angle is ten degrees even for the knee whose own bend of 0.6 was kept: the current
    // pose and the rest pose are set apart.
    EXPECT_NEAR(0.17453292f, rest[1], 1e-6);
}

TEST_F(HumanFigureTest, TheSpineModelCoversTheTrunk)
{
    tnHuman* human = InitHumanFigureConstraints(figure);
    ASSERT_NE(nullptr, human);
    tnSpine* spine = human->getSpine();
    // The chain runs from the neck down, joints[0] being the base of the neck and joints[17] the
    // waist. 18 is also the most the model takes, as ATrunkLongerThanTheSpineModelIsRefused shows.
    ASSERT_EQ(18, spine->jointCount);
    EXPECT_EQ(joint("base_of_neck"), spine->joints.front().get());
    EXPECT_EQ(joint("waist"), spine->joints.back().get());
    // The range 1 to 17 leaves out index 0, the base of the neck. That joint is in no group
    // either, which is why the group has 18 - 1 = 17 members.
    EXPECT_EQ(1, spine->low);
    EXPECT_EQ(17, spine->high);
    EXPECT_EQ(17, spine->initiator);
    EXPECT_EQ(1, spine->resistor);
    EXPECT_FLOAT_EQ(1.0f, spine->resistance);
    ASSERT_NE(nullptr, spine->group.get());
    EXPECT_EQ(17, spine->group.get()->getMemberCount());
    EXPECT_EQ(spine->group.get(), joint("spine_2")->getGroup());
    EXPECT_EQ(nullptr, joint("base_of_neck")->getGroup());
}

// A human lives as long as its figure: destroying it alone is refused, and the figure takes it along.
TEST_F(HumanFigureTest, TheHumanGoesOnlyWithItsFigure)
{
    tnHuman* human = InitHumanFigureConstraints(figure);
    ASSERT_NE(nullptr, human);
    // A return of 0 means refused; the human must still be usable and attached to its figure
    // afterwards.
    EXPECT_EQ(0, tnHuman::destroy(human));
    EXPECT_EQ(std::vector<std::string>{"can't destroy the human of figure human: it goes with its "
                                       "figure\n"},
              errors());
    EXPECT_EQ(human, figure->getHuman());
    // From here `human` and `figure` both dangle, so the check looks at the environment's list.
    DeleteFigure(figure);
    EXPECT_EQ(0, count(env->getHumans()));
}

// A figure made while the world has no "base" site hangs from nothing and cannot be placed.
class UnplaceableHumanTest : public TamselTest {
protected:
    void SetUp() override
    {
        // Starts from the base fixture without a human, because the world has to be changed before
        // the figure is read.
        TamselTest::SetUp();
        static_cast<tnNode*>(tnObject::find(env->getWorld()->getSites(), "base"))->setName("elsewhere");
        // The read is refused for the location it cannot give, but the figure stays.
        tnFigureImp::readFromFile((std::string(TARN_TEST_DATA) + "/human/human.fig").c_str(), "human");
        // Looked up by name, since the refused read cannot be relied on to return the figure.
        figure = tnFigureImp::find(env->getFigures(), "human");
        ASSERT_NE(nullptr, figure);
        messages.clear();
    }

    tnFigureImp* figure = nullptr;
};

// Rooting it at its lower torso places it, which destroys it: making the human stops there.
TEST_F(UnplaceableHumanTest, AFigureThatRootingDestroysBecomesNoHuman)
{
    // Rooted elsewhere as the reader roots a figure, without placing it.
    figure->setRootSite(figure->findSite("human.left_toes.distal"));
    // Setting the root site directly does not go through setRoot(), so the tree has to be told of
    // the change separately.
    TreeChanged(figure);
    EXPECT_EQ(nullptr, InitHumanFigureConstraints(figure));
    // An environment with no figures has a null list. `figure` was destroyed by the call above and
    // must not be used any more.
    EXPECT_EQ(nullptr, env->getFigures());
    EXPECT_EQ(0, count(env->getHumans()));
}

// Rooted there already it stays, but as no human: its first change of support would destroy it
// under the human.
TEST_F(UnplaceableHumanTest, AFigureHangingFromNothingBecomesNoHuman)
{
    EXPECT_FALSE(tnHumanImp::canCreate(figure));
    EXPECT_EQ(nullptr, InitHumanFigureConstraints(figure));
    // Exactly one message: the making reports the reason, and the canCreate() call before it adds
    // nothing.
    EXPECT_EQ(std::vector<std::string>{"figure human hangs from no site and cannot be initialized as "
                                       "a human figure.\n"},
              errors());
    EXPECT_EQ(figure, tnFigureImp::find(env->getFigures(), "human"));
    EXPECT_EQ(nullptr, figure->getHuman());
}

TEST_F(HumanFigureTest, InitialisingOnLoadAndReadingAHumanFromItsFile)
{
    int ok = 0;
    // Without a figure there is no human to make, yet that counts as success: `ok` becomes 1.
    EXPECT_EQ(nullptr, tnHuman::initHuman(nullptr, &ok));
    EXPECT_EQ(1, ok);
    // Reset, so the 1 expected below comes from this call and not from the one before.
    ok = 0;
    tnHuman* human = tnHuman::initHuman(figure, &ok);
    ASSERT_NE(nullptr, human);
    EXPECT_EQ(1, ok);  // no mesh: no skin asked for
    EXPECT_EQ(nullptr, human->getSmoothSkin());
    EXPECT_NE(nullptr, human->getHumanFlags() & tnHuman::HF_FINGERS ? human : nullptr);

    tnFigure::destroy(figure);
    EXPECT_EQ(0, count(env->getHumans()));
    // Reads the figure and makes it a human with its constraints in one call, as the foot
    // constraint checked below shows.
    tnHuman* again = tnHuman::readFromFile(humanFile().c_str(), "human");
    ASSERT_NE(nullptr, again);
    EXPECT_EQ(1, count(env->getHumans()));
    EXPECT_NE(nullptr, again->getFootConstraint(1));
    EXPECT_TRUE(errors().empty());
}

TEST_F(HumanFigureTest, TheScalerFollowsTheSkinState)
{
    tnHuman* human = InitHumanFigureConstraints(figure);
    ASSERT_NE(nullptr, human);
    EXPECT_EQ(nullptr, human->getAnthroscale());
    EXPECT_FALSE(human->copyAnthroscale(human));  // makes the "ANSUR" scaler; nothing to copy yet
    tnAnthroScale* scaler = human->getAnthroscale();
    // The getter returns the base type; the cast proves which implementation was made.
    ASSERT_NE(nullptr, dynamic_cast<tnAnthroScaleImp*>(scaler));
    EXPECT_EQ(tnAnthroScale::ANTHRO_INVALID_VALUE, scaler->scaleHeightNweight(-1, -1, nullptr));
    EXPECT_EQ(0, human->buildSmoothSkin());  // no rig files yet
    EXPECT_EQ(1, human->destroyAnthroscale());
    EXPECT_EQ(nullptr, human->getAnthroscale());
}

TEST_F(HumanFigureTest, ATrunkLongerThanTheSpineModelIsRefused)
{
    tnFigureImp* longer = tnFigureImp::readFromFile(
        (std::string(TARN_TEST_DATA) + "/human/long_trunk.fig").c_str(), "long");
    ASSERT_NE(nullptr, longer);
    messages.clear();
    EXPECT_EQ(nullptr, InitHumanFigureConstraints(longer));
    ASSERT_FALSE(errors().empty());
    // The limit is on joints in the chain: 19 is one too many. The name in the message is the one
    // given at reading, "long".
    EXPECT_EQ("spine chain of figure long has 19 joints, more than 18\n", errors()[0]);
    EXPECT_EQ(nullptr, longer->getHuman());
    EXPECT_EQ(0, count(env->getHumans()));
    // The refusal must not spoil anything for other figures: the ordinary one still becomes a
    // human.
    EXPECT_NE(nullptr, InitHumanFigureConstraints(figure));
}

// Whether a figure would become a human is told without touching it (no root change, no site
// made, no message) and agrees with making the human, part by part.
TEST_F(HumanFigureTest, CanCreateAgreesWithCreationAndChangesNothing)
{
    // Holds parts that creation can do without as well, such as "left_toes.distal" and
    // "bottom_head.sight", so both answers of canCreate() get compared. The null entry ends the
    // loop.
    const char* parts[] = {
        "left_shoulder", "right_shoulder", "lower_torso.proximal", "lower_torso.h_point",
        "left_eyeball.sight", "right_eyeball.sight", "base_of_neck", "left_elbow", "right_elbow",
        "left_palm.palmcenter", "right_palm.palmcenter", "waist", "left_hip", "right_hip",
        "lower_torso.left_hiphandle", "lower_torso.right_hiphandle", "left_knee", "right_knee",
        "left_foot.distal", "right_foot.distal", "left_foot.heel", "right_foot.heel",
        "left_toes.distal", "left_toes.toetip", "right_toes.toetip", "left_ankle", "right_ankle",
        "bottom_head.sight", nullptr};
    for (const char* const* part = parts; *part; ++part) {
        SCOPED_TRACE(*part);
        tnFigure::destroy(figure);
        figure = tnFigureImp::readFromFile(humanFile().c_str(), "human");
        ASSERT_NE(nullptr, figure);
        const std::string name = *part;
        tnNode* node = name.find('.') != std::string::npos ? static_cast<tnNode*>(site(name))
                                                           : static_cast<tnNode*>(joint(*part));
        ASSERT_NE(nullptr, node);
        node->setName("gone");
        messages.clear();
        // Root, site count and centre of mass site are what a real making may change, so they are
        // noted before asking.
        tnSite* root = figure->getRoot();
        const int sites = figure->getNSites();
        tnSite* com = figure->getCOMSite();
        // Has to come before InitHumanFigure(), which does alter the figure; the comparison at the
        // end of the loop then sets the forecast against the outcome.
        const bool can = tnHumanImp::canCreate(figure);
        EXPECT_EQ(root, figure->getRoot());
        EXPECT_EQ(sites, figure->getNSites());
        EXPECT_EQ(com, figure->getCOMSite());
        EXPECT_TRUE(errors().empty() && warnings().empty());
        EXPECT_EQ(can, InitHumanFigure(figure) != nullptr);
    }
    // The head sight is made when missing, but only on a head.
    tnFigure::destroy(figure);
    figure = tnFigureImp::readFromFile(humanFile().c_str(), "human");
    ASSERT_NE(nullptr, figure);
    // The site is renamed before its segment, because its path goes through the segment's name.
    site("bottom_head.sight")->setName("gone");
    segment("bottom_head")->setName("gone");
    EXPECT_FALSE(tnHumanImp::canCreate(figure));
    EXPECT_EQ(nullptr, InitHumanFigure(figure));
}

TEST_F(HumanFigureTest, CanCreateRefusesATrunkLongerThanTheSpineModel)
{
    tnFigureImp* longer = tnFigureImp::readFromFile(
        (std::string(TARN_TEST_DATA) + "/human/long_trunk.fig").c_str(), "long");
    ASSERT_NE(nullptr, longer);
    messages.clear();
    EXPECT_FALSE(tnHumanImp::canCreate(longer));
    // The same trunk that creation refuses with an error is turned down here without one.
    EXPECT_TRUE(errors().empty());
    EXPECT_TRUE(tnHumanImp::canCreate(figure));
    // A figure that is a human already is asked as it stands.
    ASSERT_NE(nullptr, InitHumanFigureConstraints(figure));
    EXPECT_TRUE(tnHumanImp::canCreate(figure));
    // Being a human already does not settle the answer: the parts are looked up afresh, and the
    // waist is now missing.
    joint("waist")->setName("gone");
    EXPECT_FALSE(tnHumanImp::canCreate(figure));
}
