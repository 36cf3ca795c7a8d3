// The scaling primitives, the body chains and the 26 measurement scalers on the anthropometric
// test human, inside the scaling frame.
#include <cmath>
#include <map>
#include <string>

#include "anthro/AnthroHuman.h"
#include "tnPosture.h"

namespace {

using S = tnAnthroScaleImp;

// Every site's local location by "segment.site".
std::map<std::string, gVector> siteLocals(tnFigure* figure)
{
    std::map<std::string, gVector> out;
    for (tnSegment* segment : gList::snapshot<tnSegment>(figure->getSegments()))
        for (tnSite* site : gList::snapshot<tnSite>(segment->getSites())) {
            gMatrix m;
            site->getLocation(&m);
            out[std::string(segment->getName()) + "." + site->getName()] = m.getTranslation();
        }
    return out;
}

std::map<std::string, float> masses(tnFigure* figure)
{
    std::map<std::string, float> out;
    for (tnSegment* segment : gList::snapshot<tnSegment>(figure->getSegments()))
        out[segment->getName()] = segment->getMass();
    return out;
}

// The largest move of any site in both snapshots.
float largestMove(const std::map<std::string, gVector>& a, const std::map<std::string, gVector>& b)
{
    float most = 0.0f;
    for (const auto& [name, v] : a) {
        const auto other = b.find(name);
        for (int k = 0; other != b.end() && k < 3; ++k)
            most = std::max(most, std::fabs(v[k] - other->second[k]));
    }
    return most;
}

}  // namespace

// The test human with a pelvis whose link spans the lower torso between the hip and the waist, so
// that head, neck, torso, pelvis, thigh, calf and ankle stack up to the stature; the scaling
// frame is open for the whole test.
struct tnAnthroScalersTest : public tnAnthroScaleImpTest {
    void SetUp() override
    {
        tnAnthroScaleImpTest::SetUp();
        if (HasFatalFailure())
            return;
        placeSite("lower_torso.distal", 0, 0, -6);
        open(frame);
    }
    void TearDown() override
    {
        if (scaler)
            close(frame);
        tnAnthroScaleImpTest::TearDown();
    }
    // The right thumb's base site the reach measures from, at the thumb's own base.
    void addThumbBase()
    {
        tnSite* base = tnSite::create("base0", figure->findSegment("right_thumb0"));
        base->setLocation(local("right_thumb0.base"));
    }
    // The seated posture of the file, with the right wrist turned so that the thumb reaches
    // forward in the thumb-tip reach pose.
    void seatWithTheThumbForward()
    {
        std::vector<float> joints(static_cast<size_t>(snapshotSize()));
        human->poseFromFile("seated_erect", "seated_erect.post");
        const float wrist[2] = {1, 0};
        figure->findJoint("right_wrist")->setAngles(wrist, 0);
        tnPosture::find(figure, "seated_erect")->saveToBuffer();
        human->bodyNeutral();
        for (tnJoint* joint : gList::snapshot<tnJoint>(figure->getJoints()))
            joint->setAngles(joints.data(), 0);
    }
    // acromionHeight(+5) under the locks: the locked measurements stay, and either the legs or
    // torso and pelvis take the change.
    void acromionHeightUnder(const std::vector<S::MEASUREMENT>& locks, bool legsMove)
    {
        for (S::MEASUREMENT lock : locks)
            scaler->lockMeasurement(lock);
        auto upper = [&] { return link(S::LINK_ACROMION_TO_PELVIS) + link(S::LINK_PELVIS_TO_HIP); };
        auto legs = [&] {
            return link(S::LINK_HIP_TO_KNEE) + link(S::LINK_KNEE_TO_ANKLE) + link(S::LINK_ANKLE_HEIGHT);
        };
        const float up = upper(), down = legs(), acromion = m(S::MEAS_ACROMION_HEIGHT);
        std::map<S::MEASUREMENT, float> kept;
        for (S::MEASUREMENT lock : locks)
            kept[lock] = m(lock);
        ASSERT_TRUE(chain(ACROMION, 5, true));
        ASSERT_TRUE(chain(ACROMION, 5, false));
        EXPECT_NEAR(acromion + 5, m(S::MEAS_ACROMION_HEIGHT), 0.05f);
        EXPECT_NEAR(legsMove ? up : up + 5, upper(), 0.05f);
        EXPECT_NEAR(legsMove ? down + 5 : down, legs(), 0.05f);
        for (const auto& [lock, value] : kept)
            EXPECT_NEAR(value, m(lock), 0.05f) << lock;
    }
    float m(S::MEASUREMENT which) { return measureCM(which); }
    Saved frame;
};

TEST_F(tnAnthroScalersTest, StatureGivesEightPercentToHeadAndNeckSplitByTheirLengths)
{
    const float head = link(S::LINK_NECK_TO_HEAD_TOP), neck = link(S::LINK_NECK_LENGTH);
    const float stature = m(S::MEAS_STATURE);
    ASSERT_NEAR(175.0f, stature, 1e-3f);
    ASSERT_TRUE(scaleCM(S::MEAS_STATURE, stature + 10, true));
    EXPECT_EQ(head, link(S::LINK_NECK_TO_HEAD_TOP));
    ASSERT_TRUE(scaleCM(S::MEAS_STATURE, stature + 10, false));
    EXPECT_NEAR(head + 0.8f * head / (head + neck), link(S::LINK_NECK_TO_HEAD_TOP), 0.02f);
    EXPECT_NEAR(neck + 0.8f * neck / (head + neck), link(S::LINK_NECK_LENGTH), 0.02f);
    EXPECT_NEAR(stature + 10, m(S::MEAS_STATURE), 0.05f);
}

TEST_F(tnAnthroScalersTest, StatureWithTheAcromionLockedChangesOnlyHeadAndNeck)
{
    scaler->lockMeasurement(S::MEAS_ACROMION_HEIGHT);
    const float head = link(S::LINK_NECK_TO_HEAD_TOP), neck = link(S::LINK_NECK_LENGTH);
    const float stature = m(S::MEAS_STATURE), acromion = m(S::MEAS_ACROMION_HEIGHT);
    // Shrinking by 14 leaves the neck above 3 cm, by 16 below.
    EXPECT_TRUE(scaleCM(S::MEAS_STATURE, stature - 14, true));
    EXPECT_FALSE(scaleCM(S::MEAS_STATURE, stature - 16, true));
    ASSERT_TRUE(scaleCM(S::MEAS_STATURE, stature + 10, false));
    EXPECT_NEAR(head + 10 * head / (head + neck), link(S::LINK_NECK_TO_HEAD_TOP), 0.02f);
    EXPECT_NEAR(neck + 10 * neck / (head + neck), link(S::LINK_NECK_LENGTH), 0.03f);
    EXPECT_NEAR(acromion, m(S::MEAS_ACROMION_HEIGHT), 1e-3f);
    EXPECT_NEAR(stature + 10, m(S::MEAS_STATURE), 0.05f);
}

TEST_F(tnAnthroScalersTest, AnkleWithTheSittingKneeHeightLockedShortensTheCalf)
{
    scaler->lockMeasurement(S::MEAS_SITTING_KNEE_HEIGHT);
    const float knee = m(S::MEAS_SITTING_KNEE_HEIGHT), calf = link(S::LINK_KNEE_TO_ANKLE);
    const float ankle = m(S::MEAS_ANKLE_HEIGHT);
    ASSERT_GT(knee, 20.0f);
    // The calf must keep 1 cm beyond the knee offset, in both modes.
    const float tooHigh = knee - link(S::LINK_KNEE_DEPTH) - 0.5f;
    const auto before = siteLocals(figure);
    EXPECT_FALSE(scaleCM(S::MEAS_ANKLE_HEIGHT, tooHigh, true));
    EXPECT_FALSE(scaleCM(S::MEAS_ANKLE_HEIGHT, tooHigh, false));
    EXPECT_EQ(0.0f, largestMove(before, siteLocals(figure)));
    ASSERT_TRUE(scaleCM(S::MEAS_ANKLE_HEIGHT, ankle + 2, false));
    EXPECT_NEAR(ankle + 2, m(S::MEAS_ANKLE_HEIGHT), 0.01f);
    EXPECT_NEAR(knee, m(S::MEAS_SITTING_KNEE_HEIGHT), 0.01f);
    EXPECT_NEAR(calf - 2, link(S::LINK_KNEE_TO_ANKLE), 0.05f);
}

// Half pelvis 10 and half hip breadth 15: 36 cm aims the half pelvis at 12 and leaves 6 to the leg.
TEST_F(tnAnthroScalersTest, HipBreadthSplitsBetweenPelvisAndLegInTheirPresentRatio)
{
    for (const char* hip : {"lower_torso.right_hip", "lower_torso.rhip_lateral"})
        placeSite(hip, 0, 10, 5);
    placeSite("lower_torso.left_hip", 0, -10, 5);
    placeSite("right_upper_leg.right", 0, 5, 15);
    auto halfPelvis = [&] { return distance(full("lower_torso.proximal"), full("lower_torso.rhip_lateral"), 0); };
    ASSERT_NEAR(10.0f, halfPelvis(), 1e-4f);
    ASSERT_NEAR(30.0f, m(S::MEAS_HIP_BREADTH), 1e-4f);
    EXPECT_TRUE(scaleCM(S::MEAS_HIP_BREADTH, 36, true));
    // A pelvis share under 1 cm is refused.
    EXPECT_FALSE(scaleCM(S::MEAS_HIP_BREADTH, 1.5f, true));
    ASSERT_TRUE(scaleCM(S::MEAS_HIP_BREADTH, 36, false));
    EXPECT_NEAR(12.0f, halfPelvis(), 0.01f);
    EXPECT_NEAR(36.0f, m(S::MEAS_HIP_BREADTH), 0.01f);
    EXPECT_NEAR(6.0f, distance(full("lower_torso.right_hip"), full("right_upper_leg.right"), 0), 0.01f);
}

TEST_F(tnAnthroScalersTest, AcromionHeightWithASittingHeightLockedMovesOnlyTheLegs)
{
    acromionHeightUnder({S::MEAS_SITTING_HEIGHT}, true);
}

TEST_F(tnAnthroScalersTest, AcromionHeightWithTheLegMeasurementsLockedMovesOnlyTorsoAndPelvis)
{
    acromionHeightUnder({S::MEAS_BUTTOCK_KNEE_LENGTH, S::MEAS_SITTING_KNEE_HEIGHT}, false);
}

TEST_F(tnAnthroScalersTest, HeadHeightBelowFiveCentimetresIsRefusedInBothModes)
{
    const auto before = siteLocals(figure);
    EXPECT_FALSE(scaleCM(S::MEAS_HEAD_HEIGHT, 4.9f, true));
    EXPECT_FALSE(scaleCM(S::MEAS_HEAD_HEIGHT, 4.9f, false));
    EXPECT_EQ(0.0f, largestMove(before, siteLocals(figure)));
    EXPECT_TRUE(scaleCM(S::MEAS_HEAD_HEIGHT, 5.1f, true));
}

// The check pass of every scaler, free and under the locks that send the four scalers which
// change first through their make-up, leaves every site and every mass as it was; those four undo
// their change within the loops' tolerance.
TEST_F(tnAnthroScalersTest, EveryCheckPassLeavesTheBodyAsItWas)
{
    addThumbBase();
    seatWithTheThumbForward();
    const auto mass = masses(figure);
    struct Case {
        S::MEASUREMENT which;
        std::vector<S::MEASUREMENT> locks;
    };
    std::vector<Case> cases;
    for (int which = 0; which < 26; ++which)
        cases.push_back({S::MEASUREMENT(which), {}});
    const Case locked[] = {
        {S::MEAS_ELBOW_FINGERTIP_LENGTH, {S::MEAS_ARM_LENGTH}},
        {S::MEAS_ELBOW_FINGERTIP_LENGTH, {S::MEAS_THUMBTIP_REACH_LENGTH, S::MEAS_HAND_LENGTH}},
        {S::MEAS_HAND_LENGTH, {S::MEAS_ELBOW_FINGERTIP_LENGTH, S::MEAS_THUMBTIP_REACH_LENGTH}},
        {S::MEAS_HEAD_HEIGHT, {S::MEAS_STATURE}},
        {S::MEAS_THIGH_CLEARANCE, {S::MEAS_SITTING_KNEE_HEIGHT}},
        {S::MEAS_THIGH_CLEARANCE, {S::MEAS_SITTING_KNEE_HEIGHT, S::MEAS_ANKLE_HEIGHT}},
        {S::MEAS_ANKLE_HEIGHT, {S::MEAS_ACROMION_HEIGHT}},
        {S::MEAS_STATURE, {S::MEAS_ACROMION_HEIGHT}},
        {S::MEAS_ARM_LENGTH, {S::MEAS_THUMBTIP_REACH_LENGTH}},
        {S::MEAS_SITTING_HEIGHT, {S::MEAS_STATURE}},
    };
    cases.insert(cases.end(), std::begin(locked), std::end(locked));
    for (const Case& c : cases) {
        const bool changesFirst = c.which == S::MEAS_ELBOW_FINGERTIP_LENGTH || c.which == S::MEAS_HAND_LENGTH ||
                                  c.which == S::MEAS_HEAD_HEIGHT || c.which == S::MEAS_THIGH_CLEARANCE;
        for (S::MEASUREMENT lock : c.locks)
            scaler->lockMeasurement(lock);
        const float now = m(c.which);
        ASSERT_GT(now, 1.0f) << c.which;
        // Upward and downward targets reach different branches.
        for (float factor : {1.1f, 0.9f}) {
            const auto sites = siteLocals(figure);
            scaleCM(c.which, now * factor, true);
            EXPECT_LE(largestMove(sites, siteLocals(figure)), changesFirst ? 0.05f : 0.0f)
                << c.which << " x" << factor << " locks " << c.locks.size();
        }
        for (S::MEASUREMENT lock : c.locks)
            scaler->unlockMeasurement(lock);
    }
    // Masses follow the segments' volume, so the undone changes leave them within a thousandth.
    for (const auto& [name, now] : masses(figure))
        EXPECT_NEAR(mass.at(name), now, 1e-3f * mass.at(name)) << name;
}

TEST_F(tnAnthroScalersTest, DeltaDimensionIgnoresABadAxisAndATargetAlreadyMet)
{
    const auto before = siteLocals(figure);
    const float foot = m(S::MEAS_FOOT_LENGTH);
    deltaDimension(S::PART_FOOT, 3, foot + 5, S::MEAS_FOOT_LENGTH);
    deltaDimension(S::PART_FOOT, 0, foot + 0.009f, S::MEAS_FOOT_LENGTH);
    deltaDimension(S::PART_FOOT, 0, foot - 0.009f, S::LINK_FOOT_LENGTH);
    EXPECT_EQ(0.0f, largestMove(before, siteLocals(figure)));
    deltaDimension(S::PART_FOOT, 0, foot + 5, S::MEAS_FOOT_LENGTH);
    EXPECT_NEAR(foot + 5, m(S::MEAS_FOOT_LENGTH), 0.01f);
}

TEST_F(tnAnthroScalersTest, HeadAndNeckSplitAChangeAndKeepTheNeckAboveThreeCentimetres)
{
    const float head = link(S::LINK_NECK_TO_HEAD_TOP), neck = link(S::LINK_NECK_LENGTH);
    // The change that leaves the neck at 2.9 cm, and one that leaves it at 3.1.
    const float toNeck29 = (2.9f - neck) * (head + neck) / neck;
    const float toNeck31 = (3.1f - neck) * (head + neck) / neck;
    EXPECT_FALSE(chain(HEAD_AND_NECK, toNeck29, true));
    EXPECT_TRUE(chain(HEAD_AND_NECK, toNeck31, true));
    ASSERT_TRUE(chain(HEAD_AND_NECK, 6, false));
    EXPECT_NEAR(head + 6 * head / (head + neck), link(S::LINK_NECK_TO_HEAD_TOP), 0.01f);
    EXPECT_NEAR(head + neck + 6, link(S::LINK_NECK_TO_HEAD_TOP) + link(S::LINK_NECK_LENGTH), 0.02f);
    // With the head height kept the neck takes it all.
    scaler->lockMeasurement(S::MEAS_HEAD_HEIGHT);
    const float head2 = link(S::LINK_NECK_TO_HEAD_TOP), neck2 = link(S::LINK_NECK_LENGTH);
    EXPECT_FALSE(chain(HEAD_AND_NECK, 2.9f - neck2, true));
    ASSERT_TRUE(chain(HEAD_AND_NECK, 6, false));
    EXPECT_EQ(head2, link(S::LINK_NECK_TO_HEAD_TOP));
    EXPECT_NEAR(neck2 + 6, link(S::LINK_NECK_LENGTH), 0.01f);
    scaler->lockMeasurement(S::MEAS_SITTING_HEIGHT);
    EXPECT_FALSE(chain(HEAD_AND_NECK, 1, true));
}

TEST_F(tnAnthroScalersTest, CalfWithTheAnkleHeightLockedKeepsItsLeastLengthInBothModes)
{
    scaler->lockMeasurement(S::MEAS_ANKLE_HEIGHT);
    const float calf = link(S::LINK_KNEE_TO_ANKLE), ankle = link(S::LINK_ANKLE_HEIGHT);
    const float least = 1 + link(S::LINK_KNEE_DEPTH);
    const auto before = siteLocals(figure);
    EXPECT_FALSE(chain(CALF_ANKLE, least - 0.1f - calf, true));
    EXPECT_FALSE(chain(CALF_ANKLE, least - 0.1f - calf, false));
    EXPECT_EQ(0.0f, largestMove(before, siteLocals(figure)));
    ASSERT_TRUE(chain(CALF_ANKLE, -10, false));
    EXPECT_NEAR(calf - 10, link(S::LINK_KNEE_TO_ANKLE), 0.01f);
    EXPECT_EQ(ankle, link(S::LINK_ANKLE_HEIGHT));
}

TEST_F(tnAnthroScalersTest, ThumbLengthRefusesAThumbUnderOneCentimetreAndStandsTheBodyUp)
{
    addThumbBase();
    seatWithTheThumbForward();
    tnPosture* standing = tnPosture::create(figure, "stand_straight");
    standing->saveToBuffer();
    reachPose();
    const float thumb = thumbReach();
    ASSERT_GT(thumb, 1.0f);
    human->poseBody("stand_straight");
    const auto before = siteLocals(figure);
    EXPECT_FALSE(chain(THUMB, 0.9f - thumb, true));
    float shoulder[3] = {};
    figure->findJoint("right_shoulder")->getAngles(shoulder, 0);
    EXPECT_EQ(0.0f, shoulder[2]);
    EXPECT_TRUE(chain(THUMB, 1.1f - thumb, true));
    EXPECT_EQ(0.0f, largestMove(before, siteLocals(figure)));
    // Both thumbs grow alike.
    ASSERT_TRUE(chain(THUMB, 1.0f, false));
    reachPose();
    EXPECT_NEAR(thumb + 1, thumbReach(), 0.01f);
    EXPECT_NEAR(distance(full("right_thumb2.base"), full("right_thumb2.tip")),
                distance(full("left_thumb2.base"), full("left_thumb2.tip")), 1e-4f);
}

// A measure that is missing, or that does not follow the scale, ends the loop.
TEST_F(tnAnthroScalersTest, LoopsEndOnAMissingSiteOrAMeasureThatDoesNotFollow)
{
    const auto before = siteLocals(figure);
    // The right thumb's base0 is missing: the thumb cannot be measured.
    EXPECT_FALSE(chain(THUMB, 1, false));
    EXPECT_FALSE(scaleCM(S::MEAS_THUMBTIP_REACH_LENGTH, 30, true));
    EXPECT_EQ(0.0f, largestMove(before, siteLocals(figure)));
    delete site("right_foot.normal");
    deltaDimension(S::PART_FOOT, 2, 20, S::MEAS_ANKLE_HEIGHT);
    EXPECT_EQ(0.0f, largestMove(before, siteLocals(figure)));
    // The foot does not change the head's breadth: the bounded loop gives up.
    deltaDimension(S::PART_FOOT, 1, 1.01f * m(S::MEAS_HEAD_BREADTH), S::MEAS_HEAD_BREADTH);
    EXPECT_GT(largestMove(before, siteLocals(figure)), 0.0f);
}
// The reach is taken in its own pose; measures taken after it, such as the hand length of an undo,
// are taken standing again.
TEST_F(tnAnthroScalersTest, ElbowFingertipCheckWithTheReachLockedLeavesTheBodyAsItWas)
{
    addThumbBase();
    seatWithTheThumbForward();
    scaler->lockMeasurement(S::MEAS_THUMBTIP_REACH_LENGTH);
    const auto before = siteLocals(figure);
    const float hand = m(S::MEAS_HAND_LENGTH), elbowFingertip = m(S::MEAS_ELBOW_FINGERTIP_LENGTH);
    scaleCM(S::MEAS_ELBOW_FINGERTIP_LENGTH, elbowFingertip + 3, true);
    EXPECT_NEAR(hand, m(S::MEAS_HAND_LENGTH), 0.01f);
    EXPECT_LE(largestMove(before, siteLocals(figure)), 0.05f);
}

// Lock combinations under which a measurement cannot move refuse it in both modes, body untouched.
TEST_F(tnAnthroScalersTest, LockCombinationsRefuseInBothModes)
{
    struct Case {
        S::MEASUREMENT which;
        std::vector<S::MEASUREMENT> locks;
    };
    const Case cases[] = {
        {S::MEAS_INTERPUPIL_DISTANCE, {S::MEAS_HEAD_BREADTH}},
        {S::MEAS_HEAD_BREADTH, {S::MEAS_INTERPUPIL_DISTANCE}},
        {S::MEAS_SHOULDER_ELBOW_LENGTH, {S::MEAS_ARM_LENGTH, S::MEAS_THUMBTIP_REACH_LENGTH}},
        {S::MEAS_ELBOW_FINGERTIP_LENGTH, {S::MEAS_ARM_LENGTH, S::MEAS_THUMBTIP_REACH_LENGTH}},
        {S::MEAS_HAND_LENGTH, {S::MEAS_ARM_LENGTH, S::MEAS_THUMBTIP_REACH_LENGTH}},
        {S::MEAS_HEAD_HEIGHT, {S::MEAS_STATURE, S::MEAS_ACROMION_HEIGHT}},
        {S::MEAS_THIGH_CLEARANCE, {S::MEAS_SITTING_KNEE_HEIGHT, S::MEAS_STATURE}},
        {S::MEAS_SITTING_HEIGHT, {S::MEAS_SITTING_EYE_HEIGHT}},
        {S::MEAS_ARM_LENGTH, {S::MEAS_ELBOW_FINGERTIP_LENGTH, S::MEAS_ELBOW_REST_HEIGHT}},
    };
    const auto before = siteLocals(figure);
    for (const Case& c : cases) {
        for (S::MEASUREMENT lock : c.locks)
            scaler->lockMeasurement(lock);
        const float now = m(c.which);
        for (bool checkOnly : {true, false})
            EXPECT_FALSE(scaleCM(c.which, now + 1, checkOnly)) << c.which << " check " << checkOnly;
        for (S::MEASUREMENT lock : c.locks)
            scaler->unlockMeasurement(lock);
    }
    EXPECT_EQ(0.0f, largestMove(before, siteLocals(figure)));
}
