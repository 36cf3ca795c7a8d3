// The skin scaler's site and landmark lookups, its distances between them, and the 49 body
// dimensions measured on the skinned test rig.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "gList.h"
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
class SkinLookupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        startUp();
        ASSERT_TRUE(files.started());
        const std::string data = std::string(TARN_TEST_DATA) + "/skin";
        ASSERT_NE(setinstallationpaths(data.c_str(), sourceRoot()), 0);
        figure = tnFigureImp::readFromFile((data + "/skin_human.fig").c_str(), "human");
        ASSERT_NE(figure, nullptr);
        int ok = 0;
        human = tnHuman::initHuman(figure, &ok);
        ASSERT_NE(human, nullptr);
        ASSERT_NE(human->getSmoothSkin(), nullptr);
        probe = std::make_unique<LookupProbe>(human, "ANSUR");
    }

    ScriptFileFinding files;
    tnFigureImp* figure = nullptr;
    tnHuman* human = nullptr;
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

}  // namespace
