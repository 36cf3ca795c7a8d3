// Body parts, their scaling along the segments' own axes, the links and link measurements, on the
// anthropometric test human.
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "anthro/AnthroHuman.h"

namespace {

// Every site's local location by "segment.site", for the segments given (all when empty).
std::map<std::string, gMatrix> locals(tnFigure* figure)
{
    std::map<std::string, gMatrix> out;
    for (tnSegment* segment : gList::snapshot<tnSegment>(figure->getSegments()))
        for (tnSite* site : gList::snapshot<tnSite>(segment->getSites())) {
            // These are the sites' own locations within their segments, so a new pose or a moved
            // figure does not show here. Site names can repeat between segments, which is why the
            // key carries the segment too, as in "right_foot.heel".
            gMatrix m;
            site->getLocation(&m);
            out[std::string(segment->getName()) + "." + site->getName()] = m;
        }
    return out;
}

std::set<std::string> names(const std::vector<tnSegment*>& segments)
{
    // A set drops order and duplicates, so a segment collected twice goes unseen here. The hand
    // part is checked by the size of its vector, where a duplicate would count.
    std::set<std::string> out;
    for (tnSegment* s : segments)
        out.insert(s->getName());
    return out;
}

}  // namespace

TEST_F(tnAnthroScaleImpTest, BodyPartDimensions)
{
    using D = S::BODY_PART_DIM;
    const D L = S::DIM_LENGTH, W = S::DIM_WIDTH, H = S::DIM_HEIGHT, T = S::DIM_THICKNESS;
    // Rows follow the part numbers 0 to 9 and columns the components 1 to 3. Components count from
    // 1, so component c is read at c - 1.
    const D table[10][3] = {{L, W, H}, {T, W, L}, {W, L, T}, {T, W, L}, {T, W, L},
                            {W, L, T}, {T, W, H}, {T, W, L}, {T, W, L}, {L, W, H}};
    for (int part = 0; part < 10; ++part)
        for (int c = 1; c <= 3; ++c)
            EXPECT_EQ(table[part][c - 1], scaler->getBodyPartDim(S::BODY_PART(part), c)) << part << " " << c;
    EXPECT_EQ(S::DIM_THICKNESS, scaler->getBodyPartDim(S::PART_PELVIS, 1));
    EXPECT_EQ(S::DIM_LENGTH, scaler->getBodyPartDim(S::PART_NECK, 3));
    // Components 0 and 4 lie just outside 1 to 3, and parts 10 and -1 just outside 0 to 9. Each
    // must give 0 instead of reading past the mapping.
    EXPECT_EQ(D(0), scaler->getBodyPartDim(S::PART_HEAD, 0));
    EXPECT_EQ(D(0), scaler->getBodyPartDim(S::PART_HEAD, 4));
    EXPECT_EQ(D(0), scaler->getBodyPartDim(S::BODY_PART(10), 1));
    EXPECT_EQ(D(0), scaler->getBodyPartDim(S::BODY_PART(-1), 1));
}

TEST_F(tnAnthroScaleImpTest, BodyPartsCollectTheirSegments)
{
    using Set = std::set<std::string>;
    // Left and right belong to one part. The lower torso is missing here because it makes up the
    // pelvis part on its own.
    EXPECT_EQ((Set{"l5", "l3", "l1", "t10", "t6", "t1", "upper_torso", "left_clavicle", "right_clavicle"}),
              names(partSegments(S::PART_TORSO)));
    EXPECT_EQ((Set{"bottom_head", "left_eyeball", "right_eyeball"}), names(partSegments(S::PART_HEAD)));
    EXPECT_EQ((Set{"left_foot", "left_toes", "right_foot", "right_toes"}), names(partSegments(S::PART_FOOT)));
    EXPECT_EQ(32u, partSegments(S::PART_HAND).size());  // two palms, 24 finger and 6 thumb segments
    EXPECT_EQ((Set{"lower_torso"}), names(partSegments(S::PART_PELVIS)));
    EXPECT_EQ((Set{"left_upper_leg", "right_upper_leg"}), names(partSegments(S::PART_UPPER_LEG)));
    EXPECT_TRUE(partSegments(S::BODY_PART(10)).empty());
}

// Each segment of the torso scales along its own axes: the spine's length is its y, the upper
// torso's its z and each clavicle's y.
TEST_F(tnAnthroScaleImpTest, TorsoScalesSpineUpperTorsoAndClaviclesAlongTheirOwnAxes)
{
    const auto before = locals(figure);
    // One vector for the whole part lands on a different axis in each segment. A site at (3, 4, 5)
    // must end at (3, 8, 5) in l5, but at (3, 4, 10) in upper_torso.
    ASSERT_EQ(S::ANTHRO_OK, partScale(S::PART_TORSO, gVector(1, 2, 1)));
    const auto after = locals(figure);
    auto factors = [](const std::string& segment) -> gVector {
        if (segment == "upper_torso")
            return gVector(1, 1, 2);
        if (segment == "left_clavicle" || segment == "right_clavicle")
            return gVector(1, 2, 1);
        if (segment == "l5" || segment == "l3" || segment == "l1" || segment == "t10" || segment == "t6" ||
            segment == "t1")
            return gVector(1, 2, 1);
        // Segments outside the torso get factor 1, so the loop below also proves that their sites
        // kept their places.
        return gVector(1, 1, 1);
    };
    int moved = 0;
    for (const auto& [name, m] : before) {
        // Cutting the key at its first dot gives back the segment name that locals() put there.
        const gVector f = factors(name.substr(0, name.find('.')));
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(m.m[3][k] * f[k], after.at(name).m[3][k], 1e-4f) << name << " axis " << k;
        // A site at zero along the scaled axis meets the expectation above without moving, so
        // sites that really moved are counted apart.
        moved += m.m[3][0] != after.at(name).m[3][0] || m.m[3][1] != after.at(name).m[3][1] ||
                 m.m[3][2] != after.at(name).m[3][2];
    }
    EXPECT_GT(moved, 10);
}

TEST_F(tnAnthroScaleImpTest, BodyPartScaleKeepsTheRootSiteAndRefusesBadFactors)
{
    ASSERT_EQ(1, human->setSupport(tnHuman::RIGHT_FOOT));
    const gMatrix root = global("right_toes.distal");
    const gVector heel = global("right_foot.heel").getTranslation();
    ASSERT_EQ(S::ANTHRO_OK, partScale(S::PART_FOOT, gVector(2, 1.5f, 1.2f)));
    const gMatrix now = global("right_toes.distal");
    // Row 3 holds the translation and rows 0 to 2 the axes, so three columns of four rows cover
    // both place and orientation.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(root.m[r][c], now.m[r][c], 1e-3f);
    // The heel has to move by more than 1, or a scaling that did nothing would pass the check on
    // the root site.
    EXPECT_GT(std::fabs(heel[0] - global("right_foot.heel").getTranslation()[0]), 1.0f);
    const auto before = locals(figure);
    for (const gVector& bad : {gVector(1, 0, 1), gVector(-1, 1, 1), gVector(1, 1, std::nanf(""))})
        EXPECT_EQ(S::ANTHRO_BAD_SCALE_FACTOR, partScale(S::PART_FOOT, bad));
    EXPECT_EQ(S::ANTHRO_BAD_SCALE_FACTOR, scaler->scaleBodyPart(S::PART_FOOT, gVector(1, 0, 1), nullptr));
    const auto after = locals(figure);
    // The comparison is exact, so a refused factor that was first applied and then scaled back
    // would fail on the smallest rounding difference.
    for (const auto& [name, m] : before)
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(m.m[3][k], after.at(name).m[3][k]) << name;
}

// A human standing on a foot hangs from it: the public operation still scales only the feet, and
// the supporting foot stays where it stood.
TEST_F(tnAnthroScaleImpTest, ScalingTheFeetOfAHumanStandingOnOneScalesOnlyTheFeet)
{
    ASSERT_EQ(1, human->setSupport(tnHuman::LEFT_FOOT));
    const gMatrix root = global("left_toes.distal");
    const auto before = locals(figure);
    // No anchor site is passed, so it is the support foot itself that has to hold its place.
    ASSERT_EQ(S::ANTHRO_OK, scaler->scaleBodyPart(S::PART_FOOT, gVector(1.5f, 1, 1), nullptr));
    EXPECT_EQ(tnHuman::LEFT_FOOT, human->getSupport());
    const gMatrix now = global("left_toes.distal");
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(root.m[r][c], now.m[r][c], 1e-3f);
    const auto after = locals(figure);
    int scaled = 0;
    for (const auto& [name, m] : before) {
        // The underscore and the dot tie the match to the end of a segment name and take in both
        // sides, as in "left_foot." and "right_foot.".
        const bool foot = name.find("_foot.") != std::string::npos || name.find("_toes.") != std::string::npos;
        bool same = true;
        for (int k = 0; k < 3; ++k)
            same = same && std::fabs(m.m[3][k] - after.at(name).m[3][k]) < 1e-5f;
        if (!foot) {
            EXPECT_TRUE(same) << name;
        }
        // Foot sites are counted but not each required to move, since a site at zero along the
        // stretched axis stays put.
        scaled += !same;
    }
    EXPECT_GT(scaled, 0);
}

TEST_F(tnAnthroScaleImpTest, LinksMeasureTheirSitesInTheScalingPose)
{
    Saved saved;
    // open() brings the human into the scaling pose and keeps in saved what close() needs to put
    // it back, so links that depend on the pose are read between the two.
    open(saved);
    EXPECT_NEAR(175.0f, link(S::LINK_STATURE), 1e-3f);
    // Hip breadth is taken from one side: the distance along x from the middle to the right hip,
    // doubled. A half of 17 gives 34.
    EXPECT_NEAR(2 * distance(full("lower_torso.distal"), full("right_upper_leg.right"), 0), link(S::LINK_HIP_BREADTH),
                1e-5f);
    EXPECT_NEAR(distance(full("right_foot.heel"), full("right_toes.toetip")), link(S::LINK_FOOT_LENGTH), 1e-5f);
    // The links are walked as consecutive integers, so a gap in the numbering would give -1 and
    // fail here, as would a link whose sites are missing.
    for (int l = S::LINK_STATURE; l <= S::LINK_ACROMION_ELBOW_LENGTH; ++l)
        EXPECT_GT(link(l), 0.5f) << "link " << l;
    EXPECT_EQ(-1.0f, link(4999));
    EXPECT_EQ(-1.0f, link(5037));
    close(saved);
    // Without one of its end sites a link has no length, and the answer is -1, the same as for an
    // unknown link.
    delete site("right_toes.toetip");
    EXPECT_EQ(-1.0f, link(S::LINK_FOOT_LENGTH));
}

TEST_F(tnAnthroScaleImpTest, DrivableLinksReachTheirTargets)
{
    struct Row {
        S::LINK link;
        float target;
    };
    const Row rows[] = {
        {S::LINK_FOOT_LENGTH, 28},      {S::LINK_FOOT_BREADTH, 9.5f},      {S::LINK_HAND_LENGTH, 18},
        {S::LINK_HEAD_BREADTH, 16},     {S::LINK_HEAD_HEIGHT, 24},         {S::LINK_HEAD_LENGTH, 21},
        {S::LINK_UPPER_ARM_LENGTH, 32}, {S::LINK_ACROMION_ELBOW_LENGTH, 36}, {S::LINK_LOWER_ARM_LENGTH, 27},
        {S::LINK_UPPER_LEG_LENGTH, 46}, {S::LINK_LOWER_LEG_LENGTH, 43},    {S::LINK_EYE_TO_HEAD_TOP, 11},
        {S::LINK_ANKLE_HEIGHT, 9},      {S::LINK_NECK_LENGTH, 10},
    };
    Saved saved;
    open(saved);
    // The rows run on one body without a reset, so each starts from the shape the rows before it
    // left. A target is checked right after its own scaling because a later row may change that
    // length again.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.link);
        // The present length is measured anew for each row, as the scaling starts from it: going
        // from 25 to 28 means a factor of 1.12.
        scaleLink(row.link, link(row.link), row.target);
        EXPECT_NEAR(row.target, link(row.link), 0.01f);
    }
    close(saved);
}

TEST_F(tnAnthroScaleImpTest, HeadLengthScalesTheNeckAlongWithTheHead)
{
    Saved saved;
    open(saved);
    // The neck is not among the segments of the head part, so its depth along z follows only if
    // the head length link scales it as well.
    const float neckDepth = distance(full("neck.back"), full("neck.front"), 2);
    scaleLink(S::LINK_HEAD_LENGTH, link(S::LINK_HEAD_LENGTH), 2 * link(S::LINK_HEAD_LENGTH));
    EXPECT_NEAR(2 * neckDepth, distance(full("neck.back"), full("neck.front"), 2), 1e-3f);
    close(saved);
}

TEST_F(tnAnthroScaleImpTest, LinksThatCannotBeDrivenChangeNothingAndEnd)
{
    const auto before = locals(figure);
    Saved saved;
    open(saved);
    scaleLink(S::LINK_STATURE, link(S::LINK_STATURE), 190);
    scaleLink(S::LINK_FOOT_LENGTH, link(S::LINK_FOOT_LENGTH), 0);
    scaleLink(S::LINK_FOOT_LENGTH, link(S::LINK_FOOT_LENGTH), -5);
    // A present length of -1 is what link() gives for a missing measurement, so no ratio may be
    // made from it.
    scaleLink(S::LINK_FOOT_LENGTH, -1, 30);
    close(saved);
    const auto after = locals(figure);
    for (const auto& [name, m] : before)
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(m.m[3][k], after.at(name).m[3][k]) << name;
    // A missing site ends the loop at once.
    delete site("right_toes.toetip");
    open(saved);
    // The present length of 25 is made up, so the call gets past the check on its arguments and
    // meets the missing site while scaling.
    scaleLink(S::LINK_FOOT_LENGTH, 25, 30);
    EXPECT_EQ(-1.0f, link(S::LINK_FOOT_LENGTH));
    close(saved);
}

TEST_F(tnAnthroScaleImpTest, MeasurementsTakeLinksInTheScalingPoseInAnyUnit)
{
    gMatrix location;
    figure->getLocation(location);
    Saved saved;
    open(saved);
    const float stature = link(S::LINK_STATURE);
    const float foot = link(S::LINK_FOOT_LENGTH);
    EXPECT_EQ(foot, measureCM(S::MEAS_FOOT_LENGTH));
    EXPECT_EQ(-1.0f, measureCM(S::MEASUREMENT(99)));
    // The frame is closed first because getMeasurement() enters the scaling pose by itself. The
    // figure's location is compared at the end to show that it also leaves it again.
    close(saved);
    EXPECT_NEAR(stature, scaler->getMeasurement(S::MEAS_STATURE, tnScene::cm), 1e-4f);
    // The tolerance grows with the unit: 175 cm is 1750 in millimetres, where a float is coarser.
    EXPECT_NEAR(stature * 10, scaler->getMeasurement(S::MEAS_STATURE, tnScene::mm), 1e-2f);
    EXPECT_NEAR(stature / 100, scaler->getMeasurement(S::MEAS_STATURE, tnScene::m), 1e-5f);
    EXPECT_NEAR(stature / 30.48f, scaler->getMeasurement(S::MEAS_STATURE, tnScene::ft), 1e-5f);
    EXPECT_NEAR(foot / 2.54f, scaler->getMeasurement(S::MEAS_FOOT_LENGTH, tnScene::in), 1e-5f);
    // A unit outside the enumeration gives 0, unlike an unknown measurement, which gives -1.
    for (int bad : {-1, 7})
        EXPECT_EQ(0.0f, scaler->getMeasurement(S::MEAS_STATURE, tnScene::distUnits(bad)));
    EXPECT_EQ(tnScene::cm, scaler->getAnthroDistUnits());
    ASSERT_TRUE(scaler->setAnthroDistUnits(tnScene::mm));
    // Without a unit argument the scaler's own unit applies, now millimetres. The -1 for no
    // measurement must not be converted with it, or it would come back as -10.
    EXPECT_NEAR(stature * 10, scaler->getMeasurement(S::MEAS_STATURE), 1e-2f);
    // No measurement: -1 in any unit.
    EXPECT_EQ(-1.0f, scaler->getMeasurement(S::MEASUREMENT(99)));
    EXPECT_EQ(tnScene::mm, scaler->getAnthroDistUnits());
    gMatrix after;
    figure->getLocation(after);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(location.m[r][c], after.m[r][c], 1e-4f);
}

TEST_F(tnAnthroScaleImpTest, ScalingMeasurementsFillTheFortyNineValues)
{
    // The array starts unset, so the function has to write each slot. The 14 slots without a
    // value, the two repeated ones and the 33 rows below cover all 49.
    float out[49];
    scaler->getScalingMeasurements(out);
    for (int i : {10, 11, 20, 21, 22, 23, 29, 30, 33, 34, 37, 38, 39, 40})
        EXPECT_EQ(-1.0f, out[i]) << i;
    EXPECT_EQ(out[18], out[19]);
    EXPECT_EQ(out[27], out[28]);
    // Each row is an index and its value in centimetres where it is a length. Index 46 repeats the
    // stature of 175 that the link test finds.
    const float expected[][2] = {{0, 15},  {1, 19}, {2, 23},  {3, 12},  {4, 10},  {5, 8},   {6, 8},
                                 {7, 9},   {8, 6},  {9, 5},   {12, 30}, {13, 26}, {14, 8},  {15, 3},
                                 {16, 14}, {17, 36}, {18, 20}, {24, 39}, {25, 7},  {26, 34}, {27, 22},
                                 {31, 14}, {32, 16}, {35, 10}, {36, 10}, {41, 42}, {42, 40}, {43, 10},
                                 {44, 25}, {45, 8}, {46, 175}, {47, 0}, {48, 15}};
    for (const auto& e : expected)
        EXPECT_NEAR(e[1], out[int(e[0])], 1e-3f) << "index " << e[0];
}

TEST_F(tnAnthroScaleImpTest, InfiniteFactorsAreRefusedAndChangeNoSite)
{
    const auto before = locals(figure);
    const float inf = std::numeric_limits<float>::infinity();
    // The first component is valid by itself, so the whole vector must be checked before any
    // component is applied.
    EXPECT_EQ(S::ANTHRO_BAD_SCALE_FACTOR, partScale(S::PART_UPPER_LEG, gVector(1.01f, inf, 30)));
    EXPECT_EQ(S::ANTHRO_BAD_SCALE_FACTOR, scaler->scaleBodyPart(S::PART_UPPER_LEG, gVector(1.01f, inf, 30), nullptr));
    EXPECT_EQ(S::ANTHRO_BAD_SCALE_FACTOR, scaler->scaleBodyPart(S::PART_HEAD, gVector(inf, inf, inf), nullptr));
    const auto after = locals(figure);
    for (const auto& [name, m] : before)
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(m.m[3][k], after.at(name).m[3][k]) << name;
}

// Factors that are no number, not positive, or would carry a part's sites or surface out of the
// floats are refused for every part, standing or seated, and the body stays as it was.
TEST_F(tnAnthroScaleImpTest, FactorsThatMakeNoBodyAreRefusedForEveryPartAndChangeNothing)
{
    const float inf = std::numeric_limits<float>::infinity();
    // NaN fails every ordered comparison, so a check for "zero or less" lets it through. 1e20 is
    // finite, but its square, 1e40, is beyond the largest float of about 3.4e38.
    const float factors[] = {std::numeric_limits<float>::quiet_NaN(), inf, -inf, 0.0f, -1.0f, 1e20f, 1e30f};
    for (tnHuman::supportType support : {tnHuman::SEATED, tnHuman::RIGHT_FOOT}) {
        ASSERT_EQ(1, human->setSupport(support));
        // The state is taken once for each support and not renewed, so small changes from many
        // refused calls would add up and show.
        const BodyState before(figure);
        for (int part = S::PART_HEAD; part <= S::PART_FOOT; ++part)
            for (float f : factors)
                for (int k = 0; k < 3; ++k) {
                    // The other two components stay at a valid 1.5, so a refusal can be due only
                    // to the component under test.
                    gVector v(1.5f, 1.5f, 1.5f);
                    v[k] = f;
                    SCOPED_TRACE("support " + std::to_string(support) + " part " + std::to_string(part) +
                                 " component " + std::to_string(k) + " = " + std::to_string(f));
                    EXPECT_EQ(S::ANTHRO_BAD_SCALE_FACTOR,
                              scaler->scaleBodyPart(S::BODY_PART(part), v, site("right_foot.heel")));
                    before.expectSame(BodyState(figure));
                }
    }
}

// A factor that is fine alone is refused once the part it scales would leave the floats.
TEST_F(tnAnthroScaleImpTest, RepeatedScalingStopsBeforeTheBodyLeavesTheFloats)
{
    int accepted = 0;
    // Forty accepted rounds would multiply sizes by 1e40, more than a float can hold, so a refusal
    // has to come before the end.
    for (int i = 0; i < 40; ++i) {
        const BodyState before(figure);
        const S::ANTHRO_MSG r = scaler->scaleBodyPart(S::PART_HEAD, gVector(10, 10, 10), nullptr);
        if (r == S::ANTHRO_OK) {
            ++accepted;
            continue;
        }
        EXPECT_EQ(S::ANTHRO_BAD_SCALE_FACTOR, r);
        before.expectSame(BodyState(figure));
    }
    // At least two accepted rounds show that 10 is a valid factor in itself. Fewer than 40 shows
    // that the refusal branch was reached at all.
    EXPECT_GE(accepted, 2);
    EXPECT_LT(accepted, 40);
    for (const auto& [name, m] : locals(figure))
        for (int k = 0; k < 3; ++k)
            ASSERT_TRUE(std::isfinite(m.m[3][k])) << name;
}
