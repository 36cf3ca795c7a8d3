// The 26 measurements and their postures, the 49 scaling measurements against a pose walked out
// by hand, locked measurements and the checks in front of the measurement scalers, on the
// anthropometric test human.
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "anthro/AnthroHuman.h"
#include "tnPosture.h"

namespace {

using S = tnAnthroScaleImp;

// Angles may differ by up to 1e-5, unlike the exact vector comparisons used elsewhere. The size
// check must come first: a failed ASSERT returns from this helper, though not from the calling
// test, so the loop never indexes past a shorter b.
void expectSameAngles(const std::vector<float>& a, const std::vector<float>& b)
{
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
        EXPECT_NEAR(a[i], b[i], 1e-5f) << "value " << i;
}

// Counts exact name matches, so a test can tell a posture that was never loaded (0) from one
// loaded once (1) or loaded again on a later call (2 or more).
int posturesNamed(tnFigure* figure, const char* name)
{
    int n = 0;
    for (tnPosture* posture : gList::snapshot<tnPosture>(figure->getPostures()))
        n += std::strcmp(posture->getName(), name) == 0;
    return n;
}

// Takes a by value because mult changes it in place; the caller's matrix stays as it was. The left
// factor applies first: a site's local matrix times its segment's frame gives the site in the
// scene.
gMatrix product(gMatrix a, const gMatrix& b)
{
    a.mult(b);
    return a;
}

gMatrix inverted(gMatrix m)
{
    m.inverse();
    return m;
}

gMatrix localOf(tnSite* site)
{
    gMatrix m;
    site->getLocation(&m);
    return m;
}

// Every site's position, by "segment.site", with all joints at zero and the pelvis at the scaling
// placement: walked out from the pelvis through the joints' two site locations.
std::map<std::string, gVector> zeroPose(tnFigure* figure)
{
    gMatrix placement;
    placement.setRotation(gVector(-1.570795f, 0.0f, -1.570795f));
    placement.setTranslation(gVector(-10.0f, 84.0f, -10.0f));
    std::map<tnSegment*, gMatrix> frames;
    tnSite* root = figure->findSite("human.lower_torso.proximal");
    // The frame is solved so that the root site lands exactly on the placement: localOf(root) *
    // inverse(localOf(root)) * placement = placement.
    frames[root->getSegment()] = product(inverted(localOf(root)), placement);
    // Joints come in no assumed order, so the list is swept until a whole pass places no new
    // segment. A segment is placed once and never again, which ends the loop even where joints
    // form a ring; a segment no joint connects to the pelvis gets no frame and its sites stay out
    // of the map.
    for (bool grew = true; grew;) {
        grew = false;
        for (tnJoint* joint : gList::snapshot<tnJoint>(figure->getJoints()))
            for (int k : {0, 1}) {
                // Either site of a joint may be on the side already placed, so both directions are
                // tried.
                tnSite* from = joint->site(k);
                tnSite* to = joint->site(1 - k);
                if (!from || !to || !frames.count(from->getSegment()) || frames.count(to->getSegment()))
                    continue;
                // At zero angles the joint's two sites coincide: localOf(to) * frame(to) =
                // localOf(from) * frame(from). Solving for frame(to) gives this product, and the
                // order of its factors matters.
                frames[to->getSegment()] =
                    product(product(inverted(localOf(to)), localOf(from)), frames[from->getSegment()]);
                grew = true;
            }
    }
    // The names from here are the keys the tables below use, such as "right_palm.base".
    std::map<std::string, gVector> out;
    for (const auto& [segment, frame] : frames)
        for (tnSite* site : gList::snapshot<tnSite>(segment->getSites()))
            out[std::string(segment->getName()) + "." + site->getName()] =
                product(localOf(site), frame).getTranslation();
    return out;
}

// Two sites along a scene axis, or straight (-1), times a factor.
struct Span {
    // A position in the 49-value array for rows of kArray, a MEASUREMENT value for rows of
    // kStanding.
    int index;
    const char* a;
    const char* b;
    int axis;
    // Is 2 where the two sites span only half of the wanted width, as from neck.proximal to
    // neck.base_rt or from lower_torso.distal to the outer side of the right leg.
    float times;
};

float spanOf(const std::map<std::string, gVector>& pose, const Span& s)
{
    // at() throws for a name missing from the pose, so a misspelt or unplaced site fails the test
    // instead of quietly measuring from the origin.
    const gVector a = pose.at(s.a), b = pose.at(s.b);
    if (s.axis >= 0)
        return s.times * std::fabs(a[s.axis] - b[s.axis]);
    const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return s.times * std::sqrt(dx * dx + dy * dy + dz * dz);
}

// An index without a row here, such as 10, 20 or 37, must come back as -1; index 47 is the
// exception, being the weight and not a distance. Adding a measured value to the array therefore
// needs a row here too. Pairs 18/19 and 27/28 name the same sites on purpose.
const Span kArray[] = {
    {0, "bottom_head.right", "bottom_head.left", 0, 1},
    {1, "bottom_head.back", "bottom_head.front", 2, 1},
    {2, "bottom_head.menton", "bottom_head.top", 1, 1},
    {3, "neck.proximal", "neck.base_rt", -1, 2},
    {4, "neck.back", "neck.front", -1, 1},
    {5, "neck.distal", "neck.proximal", 1, 1},
    {6, "right_upper_arm.left", "right_upper_arm.right", 0, 1},
    {7, "right_upper_arm.back", "right_upper_arm.front", 2, 1},
    {8, "right_lower_arm.left", "right_lower_arm.right", 0, 1},
    {9, "right_lower_arm.back", "right_lower_arm.front", 2, 1},
    {12, "right_upper_arm.distal", "right_upper_arm.proximal", -1, 1},
    {13, "right_lower_arm.distal", "right_lower_arm.proximal", -1, 1},
    {14, "right_palm.left", "right_palm.right", 2, 1},
    {15, "right_palm.back", "right_palm.front", 0, 1},
    {16, "right_palm.base", "right_finger12.tip", 1, 1},
    {17, "left_clavicle.acromion", "right_clavicle.acromion", 0, 1},
    {18, "l5.back", "l5.front", 2, 1},
    {19, "l5.back", "l5.front", 2, 1},
    {24, "l5.proximal", "t1.distal", 1, 1},
    {25, "lower_torso.h_point", "lower_torso.distal", 1, 1},
    {26, "lower_torso.left_side", "lower_torso.right_side", 0, 1},
    {27, "lower_torso.butt", "lower_torso.front", 2, 1},
    {28, "lower_torso.butt", "lower_torso.front", 2, 1},
    {31, "right_upper_leg.left", "right_upper_leg.right", 0, 1},
    {32, "right_upper_leg.back", "right_upper_leg.front", 2, 1},
    {35, "right_lower_leg.left", "right_lower_leg.right", 0, 1},
    {36, "right_lower_leg.back", "right_lower_leg.knee", 2, 1},
    {41, "right_upper_leg.distal", "right_upper_leg.proximal", 1, 1},
    {42, "right_lower_leg.distal", "right_lower_leg.proximal", 1, 1},
    {43, "right_foot.right", "right_foot.left", -1, 1},
    {44, "right_foot.heel", "right_toes.toetip", -1, 1},
    {45, "right_foot.proximal", "right_foot.normal", 1, 1},
    {46, "bottom_head.top", "right_foot.normal", 1, 1},
    {48, "bottom_head.proximal", "bottom_head.top", 1, 1},
};

// The measurements taken standing, indexed by their MEASUREMENT value.
const Span kStanding[] = {
    {S::MEAS_STATURE, "bottom_head.top", "right_foot.normal", 1, 1},
    {S::MEAS_ANKLE_HEIGHT, "right_foot.proximal", "right_foot.normal", 1, 1},
    {S::MEAS_ACROMION_HEIGHT, "right_clavicle.acromion", "right_foot.normal", 1, 1},
    {S::MEAS_ARM_LENGTH, "right_clavicle.acromion", "right_finger12.tip", 1, 1},
    {S::MEAS_BIACROMIAL_BREADTH, "right_clavicle.acromion", "left_clavicle.acromion", -1, 1},
    {S::MEAS_BIDELTOID_BREADTH, "right_upper_arm.deltoid", "left_upper_arm.deltoid", 0, 1},
    {S::MEAS_FOOT_BREADTH, "right_foot.right", "right_foot.left", -1, 1},
    {S::MEAS_FOOT_LENGTH, "right_foot.heel", "right_toes.toetip", -1, 1},
    {S::MEAS_HAND_BREADTH, "right_palm.right", "right_palm.left", -1, 1},
    {S::MEAS_HAND_LENGTH, "right_palm.base", "right_finger12.tip", 1, 1},
    {S::MEAS_HEAD_BREADTH, "bottom_head.right", "bottom_head.left", 0, 1},
    {S::MEAS_HEAD_HEIGHT, "bottom_head.menton", "bottom_head.top", 1, 1},
    {S::MEAS_HEAD_LENGTH, "bottom_head.back", "bottom_head.front", 2, 1},
    {S::MEAS_HIP_BREADTH, "lower_torso.distal", "right_upper_leg.right", 0, 2},
    {S::MEAS_INTERPUPIL_DISTANCE, "right_eyeball.sight", "left_eyeball.sight", 0, 1},
};

// A measurement out of the enumeration: no scaler is asked, so only the checks in front decide.
const S::MEASUREMENT kOutside = S::MEASUREMENT(30);

}  // namespace

// Seated: the hips bent 45 degrees (their limit), the forearms forward at a right angle, read from
// seated_erect.post next to the human's file.
TEST_F(tnAnthroScaleImpTest, TheTwentySixMeasurementsInCentimetresMillimetresAndMetres)
{
    // Sine and cosine of 45 degrees, for lengths tilted by the bent hips. Entry 7 is 12 + 49 *
    // 0.7071 = 46.65 and entry 23 is 45 * 0.7071 = 31.82.
    const float r = 1.0f / std::sqrt(2.0f);
    const float expected[26] = {175, 20, 8,  151, 71, 36, 44, 12 + 49 * r, 23, 39, 10,     25,     8,
                                14,  15, 23, 19,  32, 6,  35, 56,          73, 80, 45 * r, 16 * r, 0};
    EXPECT_EQ(0, posturesNamed(figure, "seated_erect"));
    const std::vector<float> angles = figureJointValues(figure);
    // Stops at 24, so the closing 0 in the table is never read; the thumbtip reach is checked
    // separately below. The tolerances are one and the same length in each unit: 1e-3 cm, 1e-2 mm,
    // 1e-5 m.
    for (int m = 0; m < 25; ++m) {
        SCOPED_TRACE(m);
        const auto meas = S::MEASUREMENT(m);
        EXPECT_NEAR(expected[m], scaler->getMeasurement(meas, tnScene::cm), 1e-3f);
        EXPECT_NEAR(expected[m] * 10, scaler->getMeasurement(meas, tnScene::mm), 1e-2f);
        EXPECT_NEAR(expected[m] / 100, scaler->getMeasurement(meas, tnScene::m), 1e-5f);
    }
    // The posture came from the file once and is the figure's from then on.
    EXPECT_EQ(1, posturesNamed(figure, "seated_erect"));
    // Exact equality: the joints must get back the very values they had, not ones recomputed to
    // within rounding.
    EXPECT_EQ(angles, figureJointValues(figure));
    EXPECT_TRUE(errors().empty()) << errors().front();

    Saved saved;
    open(saved);
    reachPose();
    // The expected reach is the distance along z alone from the back to the thumb tip, read while
    // the figure is held in the reach pose. It must be taken before close, and the scaler is asked
    // only afterwards so that it has to find the pose by itself.
    const float reach = std::fabs(global("t10.back").getTranslation()[2] - global("right_thumb2.tip").getTranslation()[2]);
    close(saved);
    EXPECT_NEAR(reach, scaler->getMeasurement(S::MEAS_THUMBTIP_REACH_LENGTH), 1e-3f);
    EXPECT_NEAR(reach * 10, scaler->getMeasurement(S::MEAS_THUMBTIP_REACH_LENGTH, tnScene::mm), 1e-2f);
    // Still one: measuring the reach adds no second copy of the seated posture.
    EXPECT_EQ(1, posturesNamed(figure, "seated_erect"));
}

TEST_F(tnAnthroScaleImpTest, SeatedMeasurementsPutTheJointsBackOrStandStraight)
{
    Saved saved;
    open(saved);
    tnJoint* knee = figure->findJoint("right_knee");
    // A bend that neither the zero pose nor the seated posture would leave behind by chance, so
    // finding it again shows that the joints were really put back.
    const float bent[2] = {0.1f, 0.4f};
    knee->setAngles(bent, 0);
    const std::vector<float> before = figureJointValues(figure);
    EXPECT_NEAR(80, measureCM(S::MEAS_SITTING_HEIGHT), 1e-3f);
    EXPECT_EQ(before, figureJointValues(figure));
    EXPECT_NEAR(39, measureCM(S::MEAS_ELBOW_FINGERTIP_LENGTH), 1e-3f);
    EXPECT_EQ(before, figureJointValues(figure));
    // The value is of no interest here, only that the angles return after a reach as they do after
    // a seated measurement.
    measureCM(S::MEAS_THUMBTIP_REACH_LENGTH);
    EXPECT_EQ(before, figureJointValues(figure));

    // With a standing posture the body ends in it, whichever way it stands up.
    tnPosture* standing = tnPosture::create(figure, "stand_straight");
    ASSERT_NE(nullptr, standing->saveToBuffer());
    const float straight[2] = {0, 0};
    knee->setAngles(straight, 0);
    for (S::MEASUREMENT m : {S::MEAS_SITTING_HEIGHT, S::MEAS_SHOULDER_ELBOW_LENGTH, S::MEAS_THUMBTIP_REACH_LENGTH}) {
        SCOPED_TRACE(m);
        // Rules out -1, which would mean that nothing was measured and the angle check proved
        // little.
        EXPECT_GT(measureCM(m), 1.0f);
        expectSameAngles(before, figureJointValues(figure));
        // Straightens the knee again for the next measurement. Without this the figure would
        // already stand in the posture, and the check would pass even if the posture were never
        // applied.
        knee->setAngles(straight, 0);
    }
    close(saved);
}

TEST_F(tnAnthroScaleImpTest, WithoutThePostureFileSeatedAndReachMeasureNothing)
{
    // The seated posture is looked for beside the figure's file, so a figure without a path has
    // nowhere to read it from.
    figure->setFilePath(nullptr);
    const std::vector<float> angles = figureJointValues(figure);
    for (S::MEASUREMENT m : {S::MEAS_ABDOMINAL_DEPTH, S::MEAS_SITTING_HEIGHT, S::MEAS_THIGH_CLEARANCE,
                             S::MEAS_SHOULDER_ELBOW_LENGTH, S::MEAS_THUMBTIP_REACH_LENGTH}) {
        SCOPED_TRACE(m);
        EXPECT_EQ(-1.0f, scaler->getMeasurement(m));
        // The failure value is not converted: -1 stays -1 in millimetres and does not become -10.
        EXPECT_EQ(-1.0f, scaler->getMeasurement(m, tnScene::mm));
    }
    // A failed load must leave no empty posture behind under that name, which a later call could
    // take for the real one.
    EXPECT_EQ(0, posturesNamed(figure, "seated_erect"));
    EXPECT_EQ(angles, figureJointValues(figure));
    // Standing measurements do not depend on the posture file and go on working.
    EXPECT_NEAR(175, scaler->getMeasurement(S::MEAS_STATURE), 1e-3f);
}

// A missing site measures nothing in any unit; a doubled distance too, never -2.
TEST_F(tnAnthroScaleImpTest, MissingSitesAndUnknownMeasurementsGiveMinusOne)
{
    // Takes one end from the abdominal depth and from array values 18 and 19; the next deletion
    // does so for the hip breadth and value 31. Hip breadth is the doubled one, where -1 times 2
    // would give -2.
    delete site("l5.front");
    delete site("right_upper_leg.right");
    for (S::MEASUREMENT m : {S::MEAS_ABDOMINAL_DEPTH, S::MEAS_HIP_BREADTH, kOutside, S::MEASUREMENT(-1)})
        for (int units : {tnScene::cm, tnScene::mm, tnScene::m}) {
            SCOPED_TRACE(std::to_string(m) + " in units " + std::to_string(units));
            EXPECT_EQ(-1.0f, scaler->getMeasurement(m, tnScene::distUnits(units)));
        }
    float out[49];
    scaler->getScalingMeasurements(out);
    EXPECT_EQ(-1.0f, out[18]);
    EXPECT_EQ(-1.0f, out[19]);
    EXPECT_EQ(-1.0f, out[31]);
    // One missing site spoils only the values that use it.
    EXPECT_NEAR(175, out[46], 1e-3f);
}

// Random body-part scalings; then every one of the 49 values and every standing measurement
// against the pose walked out by hand.
TEST_F(tnAnthroScaleImpTest, ScalingMeasurementsMatchAPoseWalkedOutByHand)
{
    // A fixed seed makes a failing round repeatable on the same standard library; the
    // distributions may turn the same generator output into other values on another one.
    std::mt19937 rng(20240611);
    // Both ends are included, so the first and the last body part can be drawn.
    std::uniform_int_distribution<int> anyPart(S::PART_HEAD, S::PART_FOOT);
    std::uniform_real_distribution<float> factor(0.8f, 1.25f);
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Round 0 scales nothing and checks the figure as loaded. Later rounds add three scalings
        // each on top of the earlier ones, so round 4 measures a body scaled twelve times.
        for (int k = 0; round > 0 && k < 3; ++k) {
            const gVector v(factor(rng), factor(rng), factor(rng));
            ASSERT_EQ(S::ANTHRO_OK, scaler->scaleBodyPart(S::BODY_PART(anyPart(rng)), v, nullptr));
        }
        float out[49];
        scaler->getScalingMeasurements(out);
        const std::map<std::string, gVector> pose = zeroPose(figure);
        std::vector<bool> measured(49, false);
        for (const Span& s : kArray) {
            const float want = spanOf(pose, s);
            // The tolerance grows with the length, since rounding does: about 0.002 for a length
            // of 1 and 0.176 for 175.
            EXPECT_NEAR(want, out[s.index], 1e-3f * (1 + want)) << "index " << s.index;
            measured[s.index] = true;
        }
        // Compared exactly, as both should come from the same weight in kilograms.
        EXPECT_EQ(scaler->getWeight(tnScene::kg), out[47]);
        measured[47] = true;
        for (int i = 0; i < 49; ++i)
            EXPECT_TRUE(measured[i] || out[i] == -1.0f) << "index " << i << ": " << out[i];
        // Exact as well: both values measure the same two sites, so even rounding must agree.
        EXPECT_EQ(out[18], out[19]);
        EXPECT_EQ(out[27], out[28]);
        for (const Span& s : kStanding) {
            const float want = spanOf(pose, s);
            EXPECT_NEAR(want, scaler->getMeasurement(S::MEASUREMENT(s.index)), 1e-3f * (1 + want))
                << "measurement " << s.index;
        }
    }
}

TEST_F(tnAnthroScaleImpTest, LocksAreListedOnceInLockingOrderAndOutliveADatabaseChange)
{
    scaler->lockMeasurement(S::MEAS_FOOT_LENGTH);
    scaler->lockMeasurement(S::MEAS_STATURE);
    // A second lock of the same measurement neither adds an entry nor moves the first one. The
    // unlock that follows concerns a measurement that was never locked and changes nothing.
    scaler->lockMeasurement(S::MEAS_FOOT_LENGTH);
    scaler->unlockMeasurement(S::MEAS_HEAD_BREADTH);
    scaler->lockMeasurement(S::MEAS_HIP_BREADTH);
    // Starts with an entry of its own to show that the list is appended to and not cleared.
    std::vector<S::MEASUREMENT> list = {S::MEAS_THIGH_CLEARANCE};
    scaler->getLockedMeasurementsList(list);
    EXPECT_EQ((std::vector<S::MEASUREMENT>{S::MEAS_THIGH_CLEARANCE, S::MEAS_FOOT_LENGTH, S::MEAS_STATURE,
                                           S::MEAS_HIP_BREADTH}),
              list);
    char other[] = "NHANES";
    scaler->changeAnthroDatabase(other);
    // Removes the middle entry after the database change; the other two keep their order.
    scaler->unlockMeasurement(S::MEAS_STATURE);
    list.clear();
    scaler->getLockedMeasurementsList(list);
    EXPECT_EQ((std::vector<S::MEASUREMENT>{S::MEAS_FOOT_LENGTH, S::MEAS_HIP_BREADTH}), list);
    EXPECT_TRUE(scaler->isMeasurementLocked(S::MEAS_HIP_BREADTH));
    EXPECT_FALSE(scaler->isMeasurementLocked(S::MEAS_STATURE));
}

// A locked measurement is refused until it is unlocked; scaling leaves it locked or unlocked as
// asked. A refusal and a question change no site.
TEST_F(tnAnthroScaleImpTest, LockedMeasurementsAreRefusedUntilUnlocked)
{
    const std::map<std::string, gVector> before = zeroPose(figure);
    tnSite* anchor = site("right_foot.normal");
    const gVector where = global("right_foot.normal").getTranslation();
    // The lock argument is true, so success also locks the measurement, and the calls below start
    // from that.
    EXPECT_EQ(S::ANTHRO_OK, scaler->scaleMeasurement(kOutside, 20, true, anchor));
    EXPECT_TRUE(scaler->isMeasurementLocked(kOutside));
    EXPECT_FALSE(scaler->validateScaleValue(kOutside, 20));
    // Same value as the call that succeeded, so only the lock can be the reason. Passing false
    // does not release it: a refused call leaves the lock state alone.
    EXPECT_EQ(S::ANTHRO_INVALID_VALUE, scaler->scaleMeasurement(kOutside, 20, false, anchor));
    EXPECT_TRUE(scaler->isMeasurementLocked(kOutside));
    scaler->unlockMeasurement(kOutside);
    EXPECT_EQ(S::ANTHRO_OK, scaler->scaleMeasurement(kOutside, 20, true, anchor));
    scaler->unlockMeasurement(kOutside);
    // Without an anchor the call still succeeds, and false leaves the measurement unlocked.
    EXPECT_EQ(S::ANTHRO_OK, scaler->scaleMeasurement(kOutside, 20, false, nullptr));
    EXPECT_FALSE(scaler->isMeasurementLocked(kOutside));

    scaler->lockMeasurement(S::MEAS_FOOT_LENGTH);
    EXPECT_FALSE(scaler->validateScaleValue(S::MEAS_FOOT_LENGTH, 28));
    EXPECT_EQ(S::ANTHRO_INVALID_VALUE, scaler->scaleMeasurement(S::MEAS_FOOT_LENGTH, 28, false, nullptr));
    EXPECT_TRUE(scaler->isMeasurementLocked(S::MEAS_FOOT_LENGTH));
    EXPECT_NEAR(25, scaler->getMeasurement(S::MEAS_FOOT_LENGTH), 1e-3f);

    // Questions for every measurement, a little beyond where each stands.
    scaler->unlockMeasurement(S::MEAS_FOOT_LENGTH);
    std::vector<float> masses;
    for (tnSegment* segment : gList::snapshot<tnSegment>(figure->getSegments()))
        masses.push_back(segment->getMass());
    // The answers are ignored; what counts is that asking leaves no trace. Each question goes a
    // tenth beyond the present value, such as 192.5 for a stature of 175, so that it is not
    // trivially about the current size.
    for (int m = 0; m < 26; ++m)
        scaler->validateScaleValue(S::MEASUREMENT(m), 1.1f * scaler->getMeasurement(S::MEASUREMENT(m)));
    std::vector<float> massesAfter;
    for (tnSegment* segment : gList::snapshot<tnSegment>(figure->getSegments()))
        massesAfter.push_back(segment->getMass());
    ASSERT_EQ(masses.size(), massesAfter.size());
    for (size_t i = 0; i < masses.size(); ++i)  // surfaces scaled back to their scale, rounding aside
        EXPECT_NEAR(masses[i], massesAfter[i], 1e-5f * std::fabs(masses[i])) << "segment " << i;
    // zeroPose sees changes to the sites within their segments but not a shifted figure. The scene
    // position of the foot site, compared last, covers that.
    const std::map<std::string, gVector> after = zeroPose(figure);
    for (const auto& [name, p] : before)
        for (int k = 0; k < 3; ++k)
            ASSERT_NEAR(p[k], after.at(name)[k], 1e-4f) << name;
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(where[k], global("right_foot.normal").getTranslation()[k], 1e-4f);
}

// Targets of 1 cm or less, not numbers, or beyond 1e5 cm once in centimetres are refused.
TEST_F(tnAnthroScaleImpTest, TargetsMustExceedOneCentimetre)
{
    struct Row {
        tnScene::distUnits units;
        float refused, passed;
    };
    // The limit is strict: exactly 1 cm is refused in each unit (1 cm, 10 mm, 0.01 m) and one
    // percent more passes.
    const Row rows[] = {{tnScene::cm, 1.0f, 1.01f}, {tnScene::mm, 10.0f, 10.1f}, {tnScene::m, 0.01f, 0.0101f}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.units);
        ASSERT_TRUE(scaler->setAnthroDistUnits(row.units));
        EXPECT_FALSE(scaler->validateScaleValue(kOutside, row.refused));
        EXPECT_TRUE(scaler->validateScaleValue(kOutside, row.passed));
        EXPECT_EQ(S::ANTHRO_INVALID_VALUE, scaler->scaleMeasurement(kOutside, row.refused, true, nullptr));
        // Locking was asked for, but a refused target must not lock.
        EXPECT_FALSE(scaler->isMeasurementLocked(kOutside));
    }
    ASSERT_TRUE(scaler->setAnthroDistUnits(tnScene::m));
    // The largest float is finite as given but overflows to infinity once multiplied by 100 for
    // centimetres, so the check has to look at the converted value.
    for (float bad : {0.0f, -5.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                      std::numeric_limits<float>::max()})
        EXPECT_FALSE(scaler->validateScaleValue(kOutside, bad)) << bad;
    // Nor is one beyond the largest length the scaler works with, 1e5 cm.
    ASSERT_TRUE(scaler->setAnthroDistUnits(tnScene::mi));
    // A mile is 160934.4 cm. 1e34 overflows a float when converted, while 1e30 stays finite but
    // far too long. The limit of 1e5 cm lies between the last two: 0.63 miles is about 101389 cm
    // and is refused, 0.62 is about 99779 cm and passes.
    EXPECT_FALSE(scaler->validateScaleValue(kOutside, 1e34f));
    EXPECT_FALSE(scaler->validateScaleValue(kOutside, 1e30f));
    EXPECT_FALSE(scaler->validateScaleValue(kOutside, 0.63f));
    EXPECT_TRUE(scaler->validateScaleValue(kOutside, 0.62f));
}

// A target that is no number, not positive, or beyond the largest length the scaler works with is
// refused for every measurement, asked or scaled, and the body stays as it was.
TEST_F(tnAnthroScaleImpTest, TargetsThatMakeNoBodyAreRefusedForEveryMeasurementAndChangeNothing)
{
    const float inf = std::numeric_limits<float>::infinity();
    // Holds both infinities, and a finite 1e30 that a mere test for finite numbers would let
    // through.
    const float values[] = {std::numeric_limits<float>::quiet_NaN(), inf, -inf, 0.0f, -5.0f, 1e30f};
    // Taken once, before the loops, so a small change by any of the 156 combinations is compared
    // with the untouched body and cannot hide by building up slowly.
    const BodyState before(figure);
    for (int m = 0; m < 26; ++m)
        for (float v : values) {
            SCOPED_TRACE("measurement " + std::to_string(m) + " to " + std::to_string(v));
            EXPECT_FALSE(scaler->validateScaleValue(S::MEASUREMENT(m), v));
            // Asks for a lock and gives a real anchor site, so neither the lock nor a move to the
            // anchor may happen before the target is checked.
            EXPECT_EQ(S::ANTHRO_INVALID_VALUE,
                      scaler->scaleMeasurement(S::MEASUREMENT(m), v, true, site("right_foot.heel")));
            EXPECT_FALSE(scaler->isMeasurementLocked(S::MEASUREMENT(m)));
            before.expectSame(BodyState(figure));
        }
}
