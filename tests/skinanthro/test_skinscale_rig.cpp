// The skin-scaling test human as data: its skin builds from the rig, every part that the smooth-skin
// scaler names is there, and the rig stands where its script designed it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "skinanthro/SkinScaleRig.h"
#include "tnEval.h"
#include "tnJoint.h"
#include "tnSegment.h"
#include "tnValue.h"

namespace {

// Meshes and most other sided names take the side as a suffix ("palm_right"), while limb segments
// take it as a prefix ("right_palm"). The list builders below therefore join these two words in
// different ways, and swapping the order gives names that the lookups are not meant to find.
const char* const kSides[] = {"right", "left"};

// The meshes the scaler names: the head's, each hand's and the body's.
std::vector<std::string> scaledMeshes()
{
    // Twelve meshes carry no side. Each side then adds 5 eye, 21 hand and 5 limb meshes, so the
    // list holds 12 + 2 * 31 = 74 names. That is the mesh count the first test expects of the
    // whole skin, so a mesh added to the rig needs both the list and the count changed.
    std::vector<std::string> names = {"head", "lip_upper", "lip_lower", "eyebrows", "mouth", "hair",
                                      "neck", "thorax_upper", "thorax_neck", "thorax_abdomen",
                                      "abdomen_pelvis", "pelvis_lower"};
    const char* eye[] = {"eye_sparkle", "pupil", "iris", "eye_white", "eyeball_fill"};
    const char* hand[] = {"thumb_metacarpale", "index_proximal", "middle_proximal", "ring_proximal",
                          "pinky_proximal", "thumb_proximal", "index_medial", "middle_medial",
                          "ring_medial", "pinky_medial", "thumb_distal", "index_distal",
                          "middle_distal", "ring_distal", "pinky_distal", "thumbnail",
                          "fingernail_index", "fingernail_middle", "fingernail_ring",
                          "fingernail_pinky", "palm"};
    const char* limb[] = {"bicep", "forearm", "thigh", "calf", "foot"};
    for (const char* side : kSides) {
        for (const char* e : eye)
            names.push_back(std::string(e) + "_" + side);
        for (const char* h : hand)
            names.push_back(std::string(h) + "_" + side);
        for (const char* l : limb)
            names.push_back(std::string(l) + "_" + side);
    }
    return names;
}

// Each hand's phalanges, the segments whose "tip" sites the hand scaler reads.
std::vector<std::string> phalanges()
{
    // A thumb name ends in the joint index alone, while a finger name ends in the finger index and
    // then the joint index: "right_thumb2", but "right_finger12" for finger 1, joint 2. With 2
    // sides, 3 joints and 1 + 4 digits the list has 30 names. Both the segment list and the site
    // list are extended from it, so a change here alters both checks.
    std::vector<std::string> names;
    for (const char* side : kSides) {
        for (int j = 0; j < 3; ++j) {
            names.push_back(std::string(side) + "_thumb" + std::to_string(j));
            for (int f = 0; f < 4; ++f)
                names.push_back(std::string(side) + "_finger" + std::to_string(f) + std::to_string(j));
        }
    }
    return names;
}

std::vector<std::string> scaledSegments()
{
    std::vector<std::string> names = {"lower_torso", "upper_torso", "neck", "bottom_head", "hair",
                                      "ear_left", "ear_right", "eyelid_lower_left",
                                      "eyelid_lower_right", "eyelid_upper_left",
                                      "eyelid_upper_right", "left_eyeball", "right_eyeball"};
    for (const char* v : {"l5", "l4", "l3", "l2", "l1", "t12", "t11", "t10", "t9", "t8", "t7", "t6",
                          "t5", "t4", "t3", "t2", "t1"})
        names.push_back(v);
    for (const char* side : kSides) {
        for (const char* part : {"_clavicle", "_upper_arm", "_lower_arm", "_palm", "_upper_leg",
                                 "_lower_leg", "_foot", "_toes"})
            names.push_back(side + std::string(part));
        // This is the one sided segment in the loop whose side comes last, so it cannot join the
        // list of parts above.
        names.push_back(std::string("thumb_axis_") + side);
    }
    for (const std::string& p : phalanges())
        names.push_back(p);
    return names;
}

std::vector<std::string> measuredSites()
{
    // Each entry is a segment name, a dot and the name of a site on that segment. The list is
    // deliberately uneven between the sides: most limb sites appear for the right side only, and a
    // left one stands here only where it is needed by name.
    std::vector<std::string> names = {
        "bottom_head.back", "bottom_head.front", "bottom_head.left", "bottom_head.right",
        "bottom_head.left_eyeball", "bottom_head.right_eyeball", "bottom_head.menton",
        "bottom_head.proximal", "bottom_head.top", "bottom_head.tragion_right", "neck.proximal",
        "neck.distal", "t1.distal", "t10.proximal", "t10.front", "t10.back", "l2.proximal",
        "l3.proximal", "l3.distal", "l4.proximal", "l5.proximal", "l5.front", "l5.back", "l5.left",
        "l5.right", "lower_torso.proximal", "lower_torso.h_point", "lower_torso.distal",
        "lower_torso.butt", "lower_torso.front", "lower_torso.left_side", "lower_torso.right_side",
        "right_clavicle.acromion", "left_clavicle.acromion", "right_eyeball.base",
        "right_eyeball.sight", "left_eyeball.sight", "right_upper_arm.acromion",
        "right_upper_arm.back", "right_upper_arm.front", "right_upper_arm.left",
        "right_upper_arm.right", "left_upper_arm.deltoid", "right_lower_arm.back",
        "right_lower_arm.elbow", "right_lower_arm.front", "right_lower_arm.left",
        "right_lower_arm.right", "right_palm.back", "right_palm.base", "right_palm.front",
        "right_palm.left", "right_palm.right", "right_upper_leg.back", "right_upper_leg.front",
        "right_upper_leg.knee", "right_upper_leg.left", "right_upper_leg.right",
        "right_lower_leg.back", "right_lower_leg.knee", "right_lower_leg.left",
        "right_lower_leg.right", "right_foot.heel", "right_foot.left", "right_foot.right",
        "right_foot.normal", "right_toes.toetip", "left_toes.distal"};
    // The two ends of the long limb segments are needed on both sides, but a foot contributes only
    // its proximal end. Each side therefore adds 4 * 2 + 1 = 9 names, 18 together.
    // "right_upper_leg.distal", which a later test reads for the thigh length, comes from this
    // loop.
    for (const char* side : kSides)
        for (const char* seg : {"_upper_arm", "_lower_arm", "_upper_leg", "_lower_leg", "_foot"})
            for (const char* end : {".proximal", ".distal"})
                if (std::string(seg) != "_foot" || std::string(end) == ".proximal")
                    names.push_back(side + std::string(seg) + end);
    names.push_back("right_upper_arm.deltoid");
    for (const std::string& p : phalanges())
        names.push_back(p + ".tip");
    return names;
}

std::vector<std::string> measuredLandmarks()
{
    // Arm and leg landmarks are listed for the right side only. The left-hand names belong to the
    // head, neck, chest, waist and buttocks, where a breadth is taken between two opposite points.
    return {"head_posterior", "glabella", "head_left", "head_right", "head_top", "menton",
            "neck_level_posterior", "infrathyroid", "neck_level_left", "neck_level_right",
            "chest_level_left", "chest_level_right", "chest_level_anterior_right",
            "chest_level_posterior_right", "omphalion", "waist_posterior", "waist_left",
            "waist_right", "buttock_level_anterior", "buttock_right", "buttock_lateral_left",
            "buttock_lateral_right", "crotch", "thigh_intersect_level_anterior_right",
            "thigh_intersect_level_posterior_right", "thigh_intersect_level_lateral_right",
            "gluteal_furrow_right", "thigh_level_anterior_right", "thigh_level_medial_right",
            "thigh_level_lateral_right", "midpatella_right", "midpatella_level_posterior_right",
            "midpatella_level_medial_right", "midpatella_level_lateral_right", "calf_right",
            "calf_level_anterior_right", "calf_level_medial_right", "calf_level_lateral_right",
            "ankle_minimum_posterior_right", "ankle_minimum_anterior_right",
            "ankle_minimum_medial_right", "ankle_minimum_lateral_right",
            "ankle_level_posterior_right", "ankle_level_anterior_right", "malleolus_medial_right",
            "malleolus_lateral_right", "calcaneous_posterior_right", "toetip_right",
            "metatarsal_1_right", "metatarsal_5_right", "axillary_arm_posterior_right",
            "axillary_arm_anterior_right", "axillary_arm_medial_right", "axillary_arm_lateral_right",
            "olecranon_right", "olecranon_level_anterior_right", "olecranon_level_medial_right",
            "olecranon_level_lateral_right", "styloid_ulnar_right", "styloid_radial_right",
            "wrist_level_medial_right", "wrist_level_lateral_right"};
}

// Matrices here act on row vectors, so the translation sits in the fourth row, not the fourth
// column.
gVector translationOf(const gMatrix& m) { return gVector(m.m[3][0], m.m[3][1], m.m[3][2]); }

// p expressed in the frame f (a rigid transform).
gVector inFrame(const gVector& p, gMatrix f)
{
    // The frame is taken by value because the inversion happens in place; the caller's matrix
    // keeps its value and can serve again. The shortcut holds only for a rotation plus translation
    // without scale. For an unrotated frame standing at (0, 10, 0), the inverse carries -10 in its
    // last row, so the point (0, 12, 0) comes out as (0, 2, 0).
    f.orthoInverse();
    gVector out;
    for (int j = 0; j < 3; ++j)
        out[j] = p[0] * f.m[0][j] + p[1] * f.m[1][j] + p[2] * f.m[2][j] + f.m[3][j];
    return out;
}

void expectNear(const gVector& expected, const gVector& actual, float tolerance)
{
    // The tolerance applies to each component separately, not to the distance between the points.
    // These are non-fatal checks, so one bad component still lets the other two be reported.
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(expected[i], actual[i], tolerance) << "component " << i;
}

}  // namespace

TEST_F(SkinScaleRig, EveryNamedPartIsThereUnderItsOwnName)
{
    // Together with the distinct names below, the exact count also catches a surplus mesh, which
    // looking names up one by one would miss.
    EXPECT_EQ(74, skin->getNumMeshes());
    for (const std::string& name : scaledMeshes()) {
        tnMeshGeometry* m = mesh(name);
        // A fatal check is needed here because the pointer is followed on the next lines.
        // Comparing the name afterwards matters as well: a non-null result alone does not prove
        // that the lookup returned the mesh that was asked for.
        ASSERT_NE(nullptr, m) << name;
        EXPECT_EQ(name, m->getName()) << "a longer mesh name answers for " << name;
        EXPECT_GT(m->getNumNodes(), 3) << name;
    }
    for (const std::string& name : measuredLandmarks()) {
        tnLandmark* l = landmark(name);
        ASSERT_NE(nullptr, l) << name;
        EXPECT_EQ(name, l->getName()) << "a longer landmark name answers for " << name;
    }
    for (const std::string& name : scaledSegments())
        EXPECT_NE(nullptr, figure->findSegment(name.c_str())) << name;
    for (const std::string& name : measuredSites())
        EXPECT_NE(nullptr, site(name)) << name;
    EXPECT_NE(nullptr, figure->findSite("world.base"));
    // These are the joints that the measurements test turns for its reach pose. It uses the
    // pointers without checking them, so a renamed joint shows up here as a plain failure.
    for (const char* name : {"right_shoulder", "right_elbow", "rthumb0"})
        EXPECT_NE(nullptr, figure->findJoint(name)) << name;

    // The face and eye meshes hang on one segment each; the head's skin follows the neck too.
    EXPECT_EQ(nullptr, mesh("head")->getRigidSegment());
    EXPECT_EQ(figure->findSegment("bottom_head"), mesh("hair")->getRigidSegment());
    EXPECT_EQ(figure->findSegment("right_eyeball"), mesh("pupil_right")->getRigidSegment());

    // A male, his weight as text.
    tnValue gender, weight;
    // Both properties must be found before their values are turned into text, hence the fatal
    // checks. The weight is compared as a string, so "72.50" would fail although the number is
    // equal.
    ASSERT_TRUE(figure->getProperty("gender", &gender));
    ASSERT_TRUE(figure->getProperty("weight", &weight));
    EXPECT_STREQ("male", valtostring(&gender));
    EXPECT_STREQ("72.5", valtostring(&weight));
}

TEST_F(SkinScaleRig, TheSkinBuildsWithoutAMessage)
{
    // The streamed text is evaluated only when the check fails, which means the list has at least
    // one entry by the time front() is called on it.
    EXPECT_TRUE(messages.texts('E').empty()) << messages.texts('E').front();
    EXPECT_TRUE(messages.texts('W').empty()) << messages.texts('W').front();
}

// In the mesh state the figure stands as the script laid it out, in its body coordinates.
TEST_F(SkinScaleRig, TheMeshStateStandsWhereItWasDesigned)
{
    // Every position below is read from the figure as this call leaves it, so it has to come
    // before the first query.
    skin->initializeToMeshState(1);
    const auto d = dims();
    // Later lines fetch dimensions with at(), which throws on a missing key. Checking the count
    // first stops the test early when the table is incomplete.
    ASSERT_EQ(49u, d.size());

    // These literals pin the layout itself: index 1 is height, and the right side lies at negative
    // index 0. The head top at 175 and the sole point at 0 give a stature of 175, which is what
    // the "HT" comparison below must then agree with.
    expectNear(gVector(0, 175, 0), globalPosition("bottom_head.top"), 1e-3f);
    expectNear(gVector(-8.6f, 0, 5), globalPosition("right_foot.normal"), 1e-3f);
    expectNear(gVector(0, 92.7f, 0), globalPosition("lower_torso.h_point"), 1e-3f);
    expectNear(gVector(-98.0f, 142, 0.8f), globalPosition("right_finger12.tip"), 1e-3f);
    EXPECT_NEAR(d.at("HT"), globalPosition("bottom_head.top")[1] - globalPosition("right_foot.normal")[1],
                1e-3f);

    // Landmarks carried by their bones stand at their rest places.
    for (const char* name : {"head_top", "menton", "calf_right", "olecranon_right", "toetip_right"}) {
        SCOPED_TRACE(name);
        gMatrix now, rest;
        // One matrix is the landmark's present global placement and the other its stored rest
        // placement. Only the translations are compared, so a difference in orientation alone
        // would pass.
        landmark(name)->getGlobal(now);
        landmark(name)->getTPoseMatrix(rest);
        expectNear(translationOf(rest), translationOf(now), 1e-3f);
    }

    // A few dimensions measured as the scaler measures them.
    gMatrix h, top, palmBase;
    site("lower_torso.h_point")->getGlobal(h);
    site("bottom_head.top")->getGlobal(top);
    site("right_palm.base")->getGlobal(palmBase);
    // Here the stature is read along component 2 of the head-top site's own frame, whereas the
    // check above read it along component 1 of the global position. Agreement of both shows that
    // the site's axes are oriented as the measurement needs. The absolute value drops the sign,
    // which depends only on the way the axis points.
    EXPECT_NEAR(d.at("HT"), std::fabs(inFrame(globalPosition("right_foot.normal"), top)[2]), 1e-3f);
    EXPECT_NEAR(d.at("HAND_L"), std::fabs(inFrame(globalPosition("right_finger12.tip"), palmBase)[2]),
                1e-3f);
    gMatrix left, right;
    landmark("head_left")->getGlobal(left);
    landmark("head_right")->getGlobal(right);
    // Both landmarks are expressed in the same hip frame before subtracting, so the frame's origin
    // cancels and only its orientation affects the breadth.
    EXPECT_NEAR(d.at("HEAD_B"),
                std::fabs(inFrame(translationOf(left), h)[0] - inFrame(translationOf(right), h)[0]),
                1e-3f);
    gVector knee;
    site("right_upper_leg.distal")->getPosition(knee);
    // No absolute value is taken here, so the knee end must lie on the positive side of axis 2 as
    // well as at the right distance.
    EXPECT_NEAR(d.at("THIGH_L"), knee[2], 1e-4f);
    // The seven stacked lengths have to add up to the stature. Changing one of them in the rig
    // therefore calls for an equal change in another or in "HT".
    EXPECT_NEAR(d.at("HT"), d.at("HEAD_TOP_H") + d.at("NECK_L") + d.at("TORSO_L") + d.at("PELVIS_H") +
                                d.at("THIGH_L") + d.at("CALF_L") + d.at("FOOT_H"),
                1e-3f);
}

// The 26 standard measurements at their fixed place, posed as the scaler poses them: the values
// the script's own kinematics wrote agree with the figure's.
TEST_F(SkinScaleRig, TheMeasurementsFileAgreesWithTheFiguresKinematics)
{
    // The poses build on one another: NEUTRAL stays in the T-pose, SEATED applies the seated pose
    // on top of it, and REACH adds three joint turns to the seated pose.
    enum Pose { NEUTRAL, SEATED, REACH };
    struct Row {
        Pose pose;
        const char* a;
        const char* b;
        int axis;
    };
    // A row's position is its key in the measurements file, so rows must not be reordered or
    // inserted in the middle. Each result is the separation of two sites along one global axis (0,
    // 1 or 2), not the straight distance between them. The array size is fixed at 26; dropping a
    // row would leave null site names at the end.
    static const Row rows[26] = {
        {NEUTRAL, "bottom_head.top", "right_foot.normal", 1},
        {SEATED, "l5.front", "l5.back", 2},
        {NEUTRAL, "right_foot.proximal", "right_foot.normal", 1},
        {NEUTRAL, "right_clavicle.acromion", "right_foot.normal", 1},
        {NEUTRAL, "right_clavicle.acromion", "right_finger12.tip", 1},
        {NEUTRAL, "right_clavicle.acromion", "left_clavicle.acromion", 0},
        {NEUTRAL, "right_upper_arm.deltoid", "left_upper_arm.deltoid", 0},
        {SEATED, "lower_torso.butt", "right_lower_leg.knee", 2},
        {SEATED, "lower_torso.proximal", "right_lower_arm.elbow", 1},
        {SEATED, "right_lower_arm.elbow", "right_finger12.tip", 2},
        {NEUTRAL, "right_foot.right", "right_foot.left", 0},
        {NEUTRAL, "right_foot.heel", "right_toes.toetip", 2},
        {NEUTRAL, "right_palm.right", "right_palm.left", 2},
        {NEUTRAL, "right_palm.base", "right_finger12.tip", 1},
        {NEUTRAL, "bottom_head.right", "bottom_head.left", 0},
        {NEUTRAL, "bottom_head.menton", "bottom_head.top", 1},
        {NEUTRAL, "bottom_head.back", "bottom_head.front", 2},
        {NEUTRAL, "lower_torso.distal", "right_upper_leg.right", 0},
        {NEUTRAL, "right_eyeball.sight", "left_eyeball.sight", 0},
        {SEATED, "right_upper_arm.acromion", "right_lower_arm.elbow", 1},
        {SEATED, "lower_torso.proximal", "right_clavicle.acromion", 1},
        {SEATED, "right_eyeball.sight", "lower_torso.proximal", 1},
        {SEATED, "bottom_head.top", "lower_torso.proximal", 1},
        {SEATED, "right_foot.normal", "right_upper_leg.knee", 1},
        {SEATED, "right_upper_leg.front", "right_upper_leg.back", 1},
        {REACH, "t10.back", "right_thumb2.tip", 2},
    };
    const auto expected = measurements();
    ASSERT_EQ(26u, expected.size());
    gMatrix place;
    // The results are differences between two points of the same figure, so a plain shift of the
    // figure cancels out. The rotation does not: it decides which direction of the body each
    // global axis measures.
    place.setRotation(gVector(-1.533358f, 0.008432f, -1.574677f));
    place.setTranslation(gVector(-7.88f, 85.39f, -7.65f));
    ASSERT_EQ(1, human->setSupport(tnHuman::SEATED));
    // The current angles are read first and all written back, so the joint's other angles keep the
    // values the seated pose gave them unless the first two are cleared on request. The clearing
    // comes before the assignment, so a requested value for one of those two would survive. The
    // buffer has room for six angles.
    auto turn = [this](const char* name, int dof, float value, bool zeroFirstTwo = false) {
        float v[6] = {};
        tnJoint* joint = figure->findJoint(name);
        joint->getAngles(v, 0);
        if (zeroFirstTwo)
            v[0] = v[1] = 0.0f;
        v[dof] = value;
        joint->setAngles(v, 0);
    };
    for (int m = 0; m < 26; ++m) {
        SCOPED_TRACE(m);
        const Row& row = rows[m];
        // Each row starts again from the T-pose and is placed anew, so no joint turn or seated
        // pose from an earlier row carries over into its measurement.
        ASSERT_EQ(1, human->poseBody("TPose"));
        figure->setLocation(place);
        if (row.pose != NEUTRAL) {
            ASSERT_EQ(1, human->poseBody("seated_erect"));
        }
        if (row.pose == REACH) {
            // The angles are in radians: the shoulder gets 90 degrees on its third angle with the
            // first two cleared, the elbow's first angle is set to zero, and the thumb base gets
            // 40 degrees.
            turn("right_shoulder", 2, 1.5707964f, true);
            turn("right_elbow", 0, 0.0f);
            turn("rthumb0", 0, 0.6981317f);
        }
        float d = std::fabs(globalPosition(row.a)[row.axis] - globalPosition(row.b)[row.axis]);
        // This depends on the row index, so it must move along with its row. Doubling assumes that
        // the hips are symmetric about the torso's centre: a half breadth of 17 would count as 34.
        // It also doubles any error before the tolerance is applied.
        if (m == 17)
            d *= 2;  // hip breadth: twice the centre's distance from the outer thigh
        // The keys are the row numbers as text, "0" to "25"; a missing key throws instead of
        // comparing against zero.
        EXPECT_NEAR(expected.at(std::to_string(m)), d, 2e-3f);
    }
}
