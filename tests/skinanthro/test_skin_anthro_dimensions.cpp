// The skin scaler's site and landmark lookups, its distances between them, and the 49 body
// dimensions measured on the skinned test rig.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "gList.h"
#include "skinanthro/SkinScaleRig.h"
#include "skinanthro/SkinScalerHuman.h"
#include "support/MessageCapture.h"
#include "support/ScriptFileFinding.h"
#include "support/StartUp.h"
#include "tnFigureImp.h"
#include "tnFindfile.h"
#include "tnHuman.h"
#include "tnJoint.h"
#include "tnLandmark.h"
#include "tnSegment.h"
#include "tnSite.h"
#include "tnSmoothSkin.h"
#include "tnSmoothSkinAnthroImp.h"

namespace {

// The scaler's lookups and distances opened for the tests.
class LookupProbe : public tnSmoothSkinAnthroImp {
public:
    using tnSmoothSkinAnthroImp::tnSmoothSkinAnthroImp;
    using tnSmoothSkinAnthroImp::_distance_;
    using tnSmoothSkinAnthroImp::_getHumanSite_;
    using tnSmoothSkinAnthroImp::_getLandmark_;
    using tnSmoothSkinAnthroImp::_globalDistance_;
    tnSite* site(std::string name) { return _getHumanSite_(name.data()); }
    tnLandmark* landmark(std::string name) { return _getLandmark_(name.data()); }
};

// The small skinned human of the skin's own tests: a few landmarks on a full skeleton.
class SkinLookupTest : public SkinScalerHuman {
protected:
    void SetUp() override
    {
        SkinScalerHuman::SetUp();
        if (HasFatalFailure())
            return;
        probe = std::make_unique<LookupProbe>(human, "ANSUR");
    }
    const char* rigConfiguration() override { return nullptr; }

    std::unique_ptr<LookupProbe> probe;
};

gMatrix globalOf(tnSite* site)
{
    gMatrix m;
    site->getGlobal(m);
    return m;
}

gMatrix globalOf(tnLandmark* landmark)
{
    gMatrix m;
    landmark->getGlobal(m);
    return m;
}

// A global point in a rigid frame, worked out in double: (p - origin) against each axis row.
std::vector<double> inFrame(const gMatrix& frame, const gMatrix& point)
{
    std::vector<double> out(3);
    for (int i = 0; i < 3; ++i) {
        double sum = 0;
        for (int k = 0; k < 3; ++k)
            sum += (double(point.m[3][k]) - frame.m[3][k]) * frame.m[i][k];
        out[i] = sum;
    }
    return out;
}

void expectVector(const std::vector<double>& expected, const gVector& actual, const std::string& what)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(expected[i], actual[i], 2e-3) << what << " component " << i;
}

TEST_F(SkinLookupTest, SitesAndLandmarksAreFoundByTheirNames)
{
    EXPECT_EQ(figure->findSite("human.lower_torso.h_point"), probe->site("lower_torso.h_point"));
    EXPECT_NE(nullptr, probe->site("bottom_head.menton"));
    EXPECT_EQ(nullptr, probe->site("bottom_head.nowhere"));
    EXPECT_EQ(nullptr, probe->site("no_segment.proximal"));
    ASSERT_NE(nullptr, probe->landmark("knee_right"));
    EXPECT_STREQ("knee_right", probe->landmark("knee_right")->getName());
    // The skin's landmark lookup is by name prefix, the first in the skin's order.
    EXPECT_EQ(probe->landmark("knee_right"), probe->landmark("knee_r"));
    EXPECT_EQ(nullptr, probe->landmark("menton"));
}

// No fixed buffer: the full name of a long-named figure's site is composed whole.
TEST_F(SkinLookupTest, ALongFigureNameStillFindsItsSites)
{
    const std::string name(200, 'f');
    ASSERT_EQ(1, figure->setName(name.c_str()));
    tnSite* site = probe->site("lower_torso.h_point");
    ASSERT_NE(nullptr, site);
    EXPECT_EQ(figure->findSite((name + ".lower_torso.h_point").c_str()), site);
}

// Every distance form against the frame arithmetic done again in double, over random postures and
// placements of the figure and random frames, landmarks and sites.
TEST_F(SkinLookupTest, DistancesAgreeWithTheFramesWorkedOutAgain)
{
    std::vector<tnSite*> sites;
    for (tnSegment* segment : gList::snapshot<tnSegment>(figure->getSegments()))
        for (tnSite* site : gList::snapshot<tnSite>(segment->getSites()))
            sites.push_back(site);
    const std::vector<std::string> landmarkNames = {"acromion_left", "acromion_right", "knee_left", "knee_right"};
    std::vector<tnLandmark*> landmarks;
    for (const std::string& name : landmarkNames) {
        landmarks.push_back(probe->landmark(name));
        ASSERT_NE(nullptr, landmarks.back()) << name;
    }
    const std::vector<tnJoint*> joints = gList::snapshot<tnJoint>(figure->getJoints());

    std::mt19937 random(20240611);
    std::uniform_real_distribution<float> angle(-0.8f, 0.8f), offset(-300.0f, 300.0f);
    auto pick = [&random](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };
    for (int trial = 0; trial < 40; ++trial) {
        for (int k = 0; k < 6; ++k) {
            tnJoint* joint = joints[pick(joints.size())];
            float values[6];
            for (float& v : values)
                v = angle(random);
            if (joint->getNDOFs() > 0)
                joint->setAngles(values, 0);
        }
        gMatrix location;
        location.setRotation(gVector(3 * angle(random), 3 * angle(random), 3 * angle(random)));
        location.setTranslation(gVector(offset(random), offset(random), offset(random)));
        figure->setLocation(location);

        tnSite* frame = sites[pick(sites.size())];
        tnSite* other = sites[pick(sites.size())];
        tnLandmark* a = landmarks[pick(landmarks.size())];
        tnLandmark* b = landmarks[pick(landmarks.size())];
        const gMatrix f = globalOf(frame);
        const std::vector<double> pa = inFrame(f, globalOf(a)), pb = inFrame(f, globalOf(b));
        const std::vector<double> po = inFrame(f, globalOf(other));
        const std::string what = "trial " + std::to_string(trial) + " frame " + frame->getName();

        expectVector({pb[0] - pa[0], pb[1] - pa[1], pb[2] - pa[2]}, probe->_distance_(frame, a, b), what);
        expectVector({po[0] - pa[0], po[1] - pa[1], po[2] - pa[2]}, probe->_distance_(frame, a, other), what);
        expectVector({-pa[0], -pa[1], -pa[2]}, probe->_distance_(frame, a, frame), what);
        expectVector(po, probe->_distance_(frame, other), what);
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_NEAR(std::fabs(po[axis]), probe->_distance_(frame, other, axis), 2e-3) << what;

        const gMatrix gf = globalOf(frame), go = globalOf(other);
        const std::vector<double> world = {double(gf.m[3][0]) - go.m[3][0], double(gf.m[3][1]) - go.m[3][1],
                                           double(gf.m[3][2]) - go.m[3][2]};
        expectVector(world, probe->_globalDistance_(frame, other), what);
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_NEAR(std::fabs(world[axis]), probe->_globalDistance_(frame, other, axis), 2e-3) << what;
    }
}

// The measurement opened for the tests, taken as the scaling driver takes it: the human frozen by
// the scaling frame and the skin in its mesh state under an open edit.
class DimensionProbe : public tnSmoothSkinAnthroImp {
public:
    using tnSmoothSkinAnthroImp::tnSmoothSkinAnthroImp;
    anthroDimensions measure()
    {
        anthroDimensions d;
        for (int i = 0; i < anthroDimensions::count; ++i)
            d[i] = -2;
        _measureAnthroDimensions_(&d);
        return d;
    }
};

// The name of field i: the name table's for 0-45, then the three without an entry there.
std::string fieldName(int i)
{
    static const char* const last[] = {"HT", "WT", "HEAD_TOP_H"};
    return i < 46 ? anthroDimensionNames[i] : last[i - 46];
}

class SkinDimensionsTest : public SkinScaleRig {
protected:
    using S = tnSmoothSkinAnthroImp;
    void SetUp() override
    {
        SkinScaleRig::SetUp();
        if (HasFatalFailure())
            return;
        probe = std::make_unique<DimensionProbe>(human, "ANSUR");
        joints.assign(static_cast<size_t>(S::s_jointBufferSize_(human)), 0.0f);
        S::s_preScaling_(human, &behaviors, &mode, joints.data(), &count, &support);
        skin->notifyEditsOn();
        messages.clear();
    }
    void TearDown() override
    {
        if (probe) {
            skin->notifyEditsComplete();
            S::s_postScaling_(human, behaviors, mode, joints.data(), count, support);
        }
    }

    // Moves the figure from where the mesh state put it by a turn about world x and a shift.
    void moveFigure(float angle, const gVector& shift)
    {
        gMatrix location, move;
        figure->getLocation(location);
        move.setRotation(gVector(angle, 0, 0));
        move.setTranslation(shift);
        location.mult(move);
        figure->setLocation(location);
    }

    std::unique_ptr<DimensionProbe> probe;
    humanBehaviors behaviors;
    int mode = 0, count = 0;
    std::vector<float> joints;
    tnHuman::supportType support = tnHuman::SEATED;
};

TEST_F(SkinDimensionsTest, EveryFieldIsTheRigsDesignedDimension)
{
    const auto designed = dims();
    ASSERT_EQ(49u, designed.size());
    const anthroDimensions d = probe->measure();
    // The weight is the figure's, in the scaler's unit (kilograms).
    for (int i = 0; i < anthroDimensions::count; ++i)
        EXPECT_NEAR(designed.at(fieldName(i)), d[i], 1e-3f) << fieldName(i);
    EXPECT_TRUE(messages.errors().empty()) << messages.errors().front();
    // The chain the targets compare with the stature.
    EXPECT_NEAR(d.HT, d.HEAD_TOP_H + d.NECK_L + d.TORSO_L + d.PELVIS_H + d.THIGH_L + d.CALF_L + d.FOOT_H, 1e-3f);
}

TEST_F(SkinDimensionsTest, MeasuringTwiceGivesTheSameRecordAndMovesNothing)
{
    const std::vector<std::string> names = {"bottom_head.top", "right_finger12.tip", "right_toes.toetip"};
    std::vector<gVector> before;
    for (const std::string& name : names)
        before.push_back(globalPosition(name));
    const anthroDimensions first = probe->measure();
    const anthroDimensions second = probe->measure();
    for (int i = 0; i < anthroDimensions::count; ++i)
        EXPECT_EQ(first[i], second[i]) << fieldName(i);
    for (size_t k = 0; k < names.size(); ++k) {
        const gVector now = globalPosition(names[k]);
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(before[k][c], now[c]) << names[k];
    }
}

// Every field is taken in a frame of the body but the neck length, which is vertical in the world.
TEST_F(SkinDimensionsTest, MovingTheFigureChangesOnlyTheNeckLength)
{
    const anthroDimensions standing = probe->measure();
    moveFigure(0, gVector(123.0f, -45.0f, 67.0f));
    const anthroDimensions moved = probe->measure();
    const float angle = 0.5f;
    moveFigure(angle, gVector(0, 0, 0));
    const anthroDimensions turned = probe->measure();
    for (int i = 0; i < anthroDimensions::count; ++i) {
        EXPECT_NEAR(standing[i], moved[i], 1e-3f) << fieldName(i);
        if (fieldName(i) != "NECK_L") {
            EXPECT_NEAR(standing[i], turned[i], 1e-3f) << fieldName(i);
        }
    }
    EXPECT_NEAR(standing.NECK_L * std::cos(angle), turned.NECK_L, 1e-3f);
}

// A missing element leaves -1 in exactly the fields that need it and is reported once a call.
TEST_F(SkinDimensionsTest, AMissingLandmarkOrSiteLeavesOnlyItsFieldsUnmeasured)
{
    const anthroDimensions whole = probe->measure();
    tnLandmark* menton = landmark("menton");
    tnSite* hPoint = site("lower_torso.h_point");
    ASSERT_TRUE(menton && hPoint);
    struct Case {
        std::string what;
        std::function<void(const char*)> rename;
        const char* name;
        std::string error;
        std::set<std::string> fields;
    };
    const std::vector<Case> cases = {
        {"landmark", [menton](const char* n) { menton->setName(n); }, "menton",
         "ERROR: smooth-skin scaling: no landmark menton\n", {"HEAD_H"}},
        {"site", [hPoint](const char* n) { hPoint->setName(n); }, "h_point",
         "ERROR: smooth-skin scaling: no site lower_torso.h_point\n",
         {"HEAD_D", "HEAD_B", "HEAD_H", "NECK_D", "NECK_B", "CHEST_B", "CHEST_ANT_D", "CHEST_PST_D",
          "WAIST_ANT_D", "WAIST_PST_D", "WAIST_B", "FULL_TORSO_L", "PELVIS_H", "BUTT_ANT_D", "BUTT_PST_D",
          "BUTT_B", "THIGH_INT_D", "THIGH_INT_B", "THIGH_D", "THIGH_B", "KNEE_D", "KNEE_B", "CALF_D",
          "CALF_B", "ANK_MIN_D", "ANK_MIN_B", "ANKLE_D", "ANKLE_B", "FOOT_L", "FOOT_B"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.rename("renamed_away");
        messages.clear();
        const anthroDimensions d = probe->measure();
        EXPECT_EQ(std::vector<std::string>{c.error}, messages.errors());
        for (int i = 0; i < anthroDimensions::count; ++i) {
            if (c.fields.count(fieldName(i)))
                EXPECT_EQ(-1.0f, d[i]) << fieldName(i);
            else
                EXPECT_EQ(whole[i], d[i]) << fieldName(i);
        }
        c.rename(c.name);
        messages.clear();
        const anthroDimensions back = probe->measure();
        EXPECT_TRUE(messages.errors().empty());
        for (int i = 0; i < anthroDimensions::count; ++i)
            EXPECT_EQ(whole[i], back[i]) << fieldName(i);
    }
}

}  // namespace
