// The scaling frame: what it saves and puts back, the scaling pose's axes, the anchor site, site
// distances and unit conversions, on the anthropometric test human.
#include <cmath>
#include <string>
#include <vector>

#include "anthro/AnthroHuman.h"

namespace {

// Every site's world position, segment and site order.
std::vector<gVector> sitePositions(tnFigure* figure)
{
    // The order is the walk through segments and then their sites, so two results can be compared
    // index by index as long as no site is added, removed or moved to another segment between the
    // two calls.
    std::vector<gVector> out;
    for (tnSegment* segment : gList::snapshot<tnSegment>(figure->getSegments()))
        for (tnSite* site : gList::snapshot<tnSite>(segment->getSites())) {
            gMatrix m;
            site->getGlobal(m);
            out.push_back(m.getTranslation());
        }
    return out;
}

// One absolute tolerance covers the rotation entries and the translation row alike, so 1e-3 means
// a thousandth in an axis component as well as a thousandth of a length unit in position.
void expectNear(const gMatrix& a, const gMatrix& b, float tolerance)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(a.m[r][c], b.m[r][c], tolerance) << "row " << r << " column " << c;
}

// The ASSERT macros return from this helper and not from the test that called it: the first
// differing site ends the comparison, and the test body goes on.
void expectSamePositions(const std::vector<gVector>& a, const std::vector<gVector>& b, float tolerance)
{
    // The size check has to come first, because the loop below indexes b by the length of a.
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
        for (int k = 0; k < 3; ++k)
            ASSERT_NEAR(a[i][k], b[i][k], tolerance) << "site " << i << " axis " << k;
}

// The controls the frame releases and puts back.
struct Controls {
    // Enumerated control types are kept as plain ints beside the flags, so one struct can hold
    // them and gtest can print both sides of a mismatch as numbers.
    int head, eyes, neck, torso, torsoCentered, root, balance, stepBalance, stepPelvis;
    int arm[2], foot[2], knee[2];
    float interpX, interpZ;
    int support;
};

// Reads through the human's getters, so a snapshot taken before the frame opens and one taken
// after it closes show whether the controls came back, without looking at what the frame saved.
Controls controlsOf(tnHuman* h)
{
    Controls c{};
    c.head = h->getHeadControlType();
    c.eyes = h->getEyesControlType();
    c.neck = h->getNeckCentered();
    c.torso = h->getTorsoControlType();
    c.torsoCentered = h->getTorsoCentered();
    c.root = h->getRootControlType();
    c.balance = h->getBalanceControlType();
    c.stepBalance = h->getStepBalanceControlType();
    c.stepPelvis = h->getStepPelvisControlType();
    for (int side = 0; side < 2; ++side) {
        c.arm[side] = h->getArmControlType(side);
        c.foot[side] = h->getFootControlType(side);
        c.knee[side] = h->getKneeControlType(side);
    }
    c.interpX = h->getBalanceControlInterpX();
    c.interpZ = h->getBalanceControlInterpZ();
    c.support = h->getSupport();
    return c;
}

void expectSameControls(const Controls& a, const Controls& b)
{
    EXPECT_EQ(a.head, b.head);
    EXPECT_EQ(a.eyes, b.eyes);
    EXPECT_EQ(a.neck, b.neck);
    EXPECT_EQ(a.torso, b.torso);
    EXPECT_EQ(a.torsoCentered, b.torsoCentered);
    EXPECT_EQ(a.root, b.root);
    EXPECT_EQ(a.balance, b.balance);
    EXPECT_EQ(a.stepBalance, b.stepBalance);
    EXPECT_EQ(a.stepPelvis, b.stepPelvis);
    for (int side = 0; side < 2; ++side) {
        EXPECT_EQ(a.arm[side], b.arm[side]) << "side " << side;
        EXPECT_EQ(a.foot[side], b.foot[side]) << "side " << side;
        EXPECT_EQ(a.knee[side], b.knee[side]) << "side " << side;
    }
    // The interpolation values are compared exactly: they are expected to be stored and put back,
    // not computed again, so no rounding is allowed for.
    EXPECT_EQ(a.interpX, b.interpX);
    EXPECT_EQ(a.interpZ, b.interpZ);
    EXPECT_EQ(a.support, b.support);
}

}  // namespace

TEST_F(tnAnthroScaleImpTest, StandsWhereTheTestHumanStandsOnEitherFootAndSeated)
{
    EXPECT_TRUE(errors().empty());
    // Standing straight at the file's placement: pelvis at 95 cm, the soles on the floor, the
    // head's top at 175 cm, facing +x.
    const float zeros[6] = {};
    // One array of six zeros serves joints of different sizes; the angles are cleared first so
    // that the heights checked below belong to the straight pose.
    for (tnJoint* joint : gList::snapshot<tnJoint>(figure->getJoints()))
        joint->setAngles(zeros, 0);
    // Seating comes before the placement because the figure's location belongs to whatever
    // supports it. Seated, that is the lower torso, so the translation (0, 95, 0) lands on the
    // pelvis.
    ASSERT_EQ(1, human->setSupport(tnHuman::SEATED));
    gMatrix placement;
    // A quarter turn about x takes the z axis to world +y, which is why the heights below are read
    // from component 1.
    placement.setRotation(gVector(-1.5707963f, 0, 0));
    placement.setTranslation(gVector(0, 95, 0));
    figure->setLocation(placement);
    const gVector pelvis = global("lower_torso.proximal").getTranslation();
    EXPECT_NEAR(0.0f, pelvis[0], 1e-4f);
    EXPECT_NEAR(95.0f, pelvis[1], 1e-4f);
    EXPECT_NEAR(0.0f, global("right_foot.distal").getTranslation()[1], 1e-3f);
    EXPECT_NEAR(175.0f, global("bottom_head.top").getTranslation()[1], 1e-3f);
    EXPECT_GT(global("bottom_head.front").getTranslation()[0], global("bottom_head.back").getTranslation()[0]);
    // Re-rooting at either foot or the lower torso leaves every site where it was.
    const std::vector<gVector> before = sitePositions(figure);
    // Each re-rooting starts from the result of the previous one but is compared with the same
    // first reading, so drift that builds up over the three changes would show. Ending on SEATED
    // also covers the way back from a foot.
    for (tnHuman::supportType support : {tnHuman::LEFT_FOOT, tnHuman::RIGHT_FOOT, tnHuman::SEATED}) {
        SCOPED_TRACE(support);
        EXPECT_EQ(1, human->setSupport(support));
        EXPECT_EQ(support, human->getSupport());
        expectSamePositions(before, sitePositions(figure), 1e-3f);
    }
}

TEST_F(tnAnthroScaleImpTest, ScalingPoseMeasuresBreadthsAcrossStatureUpAndDepthsFrontToBack)
{
    Saved saved;
    // Distances are read between open and close, while the figure stands in the scaling pose; the
    // axis numbers in the table hold for that pose.
    open(saved);
    struct Pair {
        const char *a, *b;
        // World axis in the scaling pose: 0 runs across the body, 1 up, 2 from back to front.
        int axis;
    };
    // Pairs that differ along one body direction only.
    const Pair pairs[] = {
        {"bottom_head.right", "bottom_head.left", 0},   {"bottom_head.back", "bottom_head.front", 2},
        {"l5.left", "l5.right", 0},                     {"l5.back", "l5.front", 2},
        {"l5.proximal", "t1.distal", 1},                {"neck.proximal", "neck.base_rt", 0},
        {"lower_torso.left_side", "lower_torso.right_side", 0},  {"lower_torso.h_point", "lower_torso.distal", 1},
        {"right_palm.left", "right_palm.right", 2},     {"right_palm.back", "right_palm.front", 0},
        {"right_upper_arm.left", "right_upper_arm.right", 0}, {"right_upper_arm.back", "right_upper_arm.front", 2},
        {"right_upper_leg.left", "right_upper_leg.right", 0}, {"right_lower_leg.distal", "right_lower_leg.proximal", 1},
        {"right_foot.left", "right_foot.right", 0},     {"left_clavicle.acromion", "right_clavicle.acromion", 0},
    };
    for (const Pair& p : pairs) {
        SCOPED_TRACE(std::string(p.a) + " to " + p.b);
        const float along = distance(full(p.a), full(p.b), p.axis);
        // Without this check a missing site would pass, since both forms of distance answer -1 for
        // it and would agree with each other.
        EXPECT_GT(along, 1.0f);
        // The straight distance equals the distance along one axis only if the other two
        // components vanish. Sites 10 apart along the axis and 1 off it would give 10.05 against
        // 10 and fail.
        EXPECT_NEAR(along, distance(full(p.a), full(p.b)), 1e-3f);
    }
    // Upright: the head's top above the soles; facing +z.
    EXPECT_GT(global("bottom_head.top").getTranslation()[1], global("right_foot.normal").getTranslation()[1] + 170);
    // The same two sites differ along x when the human stands at the file's placement, so this
    // shows that the frame turns the body as well as straightening it.
    EXPECT_GT(global("bottom_head.front").getTranslation()[2], global("bottom_head.back").getTranslation()[2]);
    close(saved);
}

// The saved location belongs to the supporting foot: a frame that set it while the human sat on
// its lower torso put the pelvis where the foot had been.
TEST_F(tnAnthroScaleImpTest, FrameBringsBackAHumanStandingOnOneFootWithItsControls)
{
    // The support is chosen before the pose and controls are set, so the location recorded below
    // is that of the right foot, and closing the frame has to bring that foot back as root.
    ASSERT_EQ(1, human->setSupport(tnHuman::RIGHT_FOOT));
    human->bendTorso(tnHuman::BEND_FROM_WAIST, gVector(0.1f, -0.05f, 0.03f), 0, 0, 0, 0, 50, 0);
    const float elbow[2] = {0.2f, 1.0f};
    // The bent joints and the unusual controls give the frame something to lose: values left at 0
    // would look restored even if the frame had merely cleared them.
    figure->findJoint("left_elbow")->setAngles(elbow, 0);
    const float hip[3] = {-0.3f, 0.1f, 0.05f};
    figure->findJoint("left_hip")->setAngles(hip, 0);
    human->setKneeControl(tnHuman::LEFT, tnHuman::KNEE_HOLD_CURRENT);
    human->setNeckCentered(1);
    human->setTorsoCentered(1);
    human->setBalanceControl(tnHuman::FOLLOW_FEET, 0.25f, 0.0f);
    human->setStepBalanceControl(tnHuman::STEP_BEFORE_LOSING_BALANCE);
    // Starts at 1 so that both changes can be seen, to 0 while the frame is open and back to 1
    // after it closes.
    tn.simulationMode = 1;

    // Everything is recorded after the last change to the human and before the frame opens, so
    // later differences come from opening and closing alone.
    gMatrix location;
    figure->getLocation(location);
    const std::vector<float> joints = figureJointValues(figure);
    const std::vector<gVector> sites = sitePositions(figure);
    const Controls controls = controlsOf(human);

    Saved saved;
    open(saved);
    EXPECT_EQ(0, tn.simulationMode);
    EXPECT_EQ(tnHuman::SEATED, human->getSupport());
    EXPECT_EQ(snapshotSize(), saved.count);
    // In the scaling pose the joint values are exactly 0, so the earlier nonzero angles can come
    // back only from what the frame stored.
    for (float v : figureJointValues(figure))
        ASSERT_EQ(0.0f, v);
    close(saved);

    EXPECT_EQ(1, tn.simulationMode);
    gMatrix after;
    figure->getLocation(after);
    expectNear(location, after, 1e-4f);
    const std::vector<float> jointsAfter = figureJointValues(figure);
    ASSERT_EQ(joints.size(), jointsAfter.size());
    // The angles must match to float precision, while the sites they produce get 1e-3 below,
    // because positions gather rounding along the joint chain.
    for (size_t i = 0; i < joints.size(); ++i)
        EXPECT_FLOAT_EQ(joints[i], jointsAfter[i]) << "value " << i;
    expectSamePositions(sites, sitePositions(figure), 1e-3f);
    expectSameControls(controls, controlsOf(human));
}

TEST_F(tnAnthroScaleImpTest, SnapshotSizeCountsEveryDofAndThirtyTwoPerFixedJoint)
{
    // A joint with degrees of freedom needs one value for each, a fixed joint 32. Joints with 3
    // and 2 degrees of freedom and a fixed one would need 3 + 2 + 32 = 37.
    int expected = 0;
    for (tnJoint* joint : gList::snapshot<tnJoint>(figure->getJoints()))
        expected += joint->getNDOFs() ? joint->getNDOFs() : 32;
    EXPECT_EQ(expected, snapshotSize());
    // Guards against a figure with no joints, for which both sides would be 0 and the comparison
    // would prove nothing.
    EXPECT_GT(expected, 0);
}

TEST_F(tnAnthroScaleImpTest, AnchorHoldsTheRightFootWhileALegGrows)
{
    const gMatrix foot = global("right_foot.distal");
    const gMatrix root = global("lower_torso.proximal");
    // The third factor stretches the leg's length by half. With the right foot as anchor the added
    // length must show up as movement of the pelvis, which is checked below through its world
    // height.
    EXPECT_EQ(S::ANTHRO_OK, scaler->scaleBodyPart(S::PART_UPPER_LEG, gVector(1.2f, 1.1f, 1.5f), site("right_foot.distal")));
    expectNear(foot, global("right_foot.distal"), 1e-3f);
    EXPECT_GT(std::fabs(root.m[3][1] - global("lower_torso.proximal").m[3][1]), 10.0f);
    // Without an anchor the root site stays and the foot moves.
    const gMatrix rootNow = global("lower_torso.proximal");
    EXPECT_EQ(S::ANTHRO_OK, scaler->scaleBodyPart(S::PART_LOWER_LEG, gVector(1, 1, 1.5f), nullptr));
    expectNear(rootNow, global("lower_torso.proximal"), 1e-4f);
    // The foot matrix from the start of the test still serves as reference, because the anchored
    // scaling was shown to leave the foot where it was.
    EXPECT_GT(std::fabs(foot.m[3][1] - global("right_foot.distal").m[3][1]), 10.0f);
}

TEST_F(tnAnthroScaleImpTest, AnchorThatWentIsNoAnchor)
{
    // Made on the heap so that the test can delete it while the scaler still has it stored as
    // anchor.
    tnSite* extra = new tnSiteImp("extra", static_cast<tnSegmentImp*>(figure->findSegment("right_foot")));
    EXPECT_TRUE(storeAnchor(extra));
    delete extra;
    // Restoring must notice that the stored site has gone and answer false, not use the old
    // pointer.
    EXPECT_FALSE(restoreAnchor());
    EXPECT_FALSE(storeAnchor(nullptr));
    EXPECT_FALSE(restoreAnchor());
}

TEST_F(tnAnthroScaleImpTest, SiteDistancesAlongAxesStraightAndLocal)
{
    // Root site at the world origin with world axes, and a site placed at (3, 4, 0).
    figure->setLocation(gMatrix());
    // The first three rows of this matrix are the root site's axes written in the segment's frame,
    // which is the frame a site's location is given in.
    const gMatrix root = local("lower_torso.proximal");
    const float want[3] = {3, 4, 0};
    gMatrix place;
    // Turns the world offset into segment coordinates as 3 times the first axis plus 4 times the
    // second, with row vectors, so the front site ends up 3 along world x and 4 along world y from
    // the root site.
    for (int c = 0; c < 3; ++c)
        place.m[3][c] = want[0] * root.m[0][c] + want[1] * root.m[1][c] + want[2] * root.m[2][c];
    site("lower_torso.front")->setLocation(&place);
    const std::string a = full("lower_torso.proximal"), b = full("lower_torso.front");
    // A 3-4-5 triangle: the components are 3, 4 and 0, and the straight distance is sqrt(9 + 16) =
    // 5.
    EXPECT_NEAR(5.0f, distance(a, b), 1e-5f);
    const float axes[3] = {3, 4, 0};
    for (int axis = 0; axis < 3; ++axis)
        EXPECT_NEAR(axes[axis], distance(a, b, axis), 1e-5f) << "axis " << axis;
    // These lie just outside the valid axes 0 to 2. An axis of -1 is refused like 3 and does not
    // select the straight distance, which has its own call without an axis; the answer -1 cannot
    // be mistaken for a distance.
    for (int axis : {-1, 3}) {
        EXPECT_EQ(-1.0f, distance(a, b, axis));
        EXPECT_EQ(-1.0f, localDistance(a, b, axis));
    }
    // Local: the sides' locations on the pelvis differ by 34 cm across it.
    EXPECT_NEAR(34.0f, localDistance(full("lower_torso.left_side"), full("lower_torso.right_side"), 1), 1e-5f);
    EXPECT_NEAR(0.0f, localDistance(full("lower_torso.left_side"), full("lower_torso.right_side"), 0), 1e-5f);
    const std::string missing = full("lower_torso.nothing");
    EXPECT_EQ(-1.0f, distance(a, missing));
    EXPECT_EQ(-1.0f, distance(missing, a, 0));
    EXPECT_EQ(-1.0f, localDistance(a, missing, 0));
    EXPECT_EQ(-1.0f, distance(a, ""));
}

TEST_F(tnAnthroScaleImpTest, UnitConversions)
{
    ASSERT_TRUE(scaler->setAnthroDistUnits(tnScene::ft));
    // The conversion starts from centimetres: 30.48 cm make 1 ft, and 250 cm make 2.5 m below. The
    // chosen unit stays in force until the next setter call.
    EXPECT_FLOAT_EQ(1.0f, toUnits(30.48f));
    ASSERT_TRUE(scaler->setAnthroDistUnits(tnScene::m));
    EXPECT_FLOAT_EQ(2.5f, toUnits(250.0f));
    ASSERT_TRUE(scaler->setAnthroWeightUnits(tnScene::kg));
    // Weights start from grams, so 1000 becomes 1 in kilograms and stays 1000 in grams.
    EXPECT_FLOAT_EQ(1.0f, toWeightUnits(1000.0f));
    ASSERT_TRUE(scaler->setAnthroWeightUnits(tnScene::lb));
    // The factor in use is 454 g to the pound: 1000 / 454 = 2.202643.
    EXPECT_FLOAT_EQ(2.202643171806167f, toWeightUnits(1000.0f));
    ASSERT_TRUE(scaler->setAnthroWeightUnits(tnScene::gram));
    EXPECT_FLOAT_EQ(1000.0f, toWeightUnits(1000.0f));
}
