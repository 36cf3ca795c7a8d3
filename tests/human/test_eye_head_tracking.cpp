// Eye and head tracking of the test human: the eyes alone for a target near the line of sight, the
// head for one far to the side, and the state's lifetime with the objects it follows.
#include <cmath>
#include <random>

#include "support/TestHuman.h"
#include "TestAngles.h"
#include "tnCallback.h"
#include "tnEyeHeadTracking.h"
#include "tnFigureFunctions.h"
#include "tnHumanImp.h"
#include "tnScene.h"

namespace {

void eyeModel(float a, float b, float out[3])
{
    out[0] = -std::cos(a) * std::sin(b);
    out[1] = std::cos(a) * std::cos(b);
    out[2] = std::sin(a);
}

void headModel(float c, float e, float out[3])
{
    out[0] = std::cos(e) * std::cos(c);
    out[1] = std::sin(c);
    out[2] = -std::sin(e) * std::cos(c);
}

}  // namespace

TEST(EyeHeadAim, KnownDirections)
{
    struct Case {
        bool eye;
        float d[3];
        float first, second;
    };
    const float pi = 3.1415927f;
    const Case cases[] = {
        {true, {-0.5f, 0.8660254f, 0.0f}, 0.0f, 30 * kDeg},
        {false, {0.8660254f, 0.0f, -0.5f}, 0.0f, 30 * kDeg},
        {true, {0.0f, 0.0f, 1.0f}, pi / 2, 0.0f},      // along the base frame's z
        {true, {0.0f, -1.0f, 0.0f}, 0.0f, pi},         // straight behind
        {true, {0.0f, 0.0f, 0.0f}, 0.0f, 0.0f},        // the target at the sight site
        {false, {0.0f, 0.0f, 0.0f}, 0.0f, 0.0f},
        {true, {-1.0f, 0.0f, 0.0f}, 0.0f, pi / 2},     // no forward part: the arcsine branch
        {false, {0.0f, 0.0f, 1.0f}, 0.0f, -pi / 2},
    };
    for (const Case& c : cases) {
        float first = 99, second = 99;
        const bool ok = c.eye ? SolveEyeAim(c.d, first, second) : SolveHeadAim(c.d, first, second);
        ASSERT_TRUE(ok) << c.d[0] << "," << c.d[1] << "," << c.d[2];
        EXPECT_NEAR(c.first, first, 1e-5) << c.d[0] << "," << c.d[1] << "," << c.d[2];
        EXPECT_NEAR(c.second, second, 1e-5) << c.d[0] << "," << c.d[1] << "," << c.d[2];
    }
}

// Any direction made from angles is solved back to angles that reproduce it.
TEST(EyeHeadAim, RandomDirectionsAreReproduced)
{
    std::mt19937 rng(20240528);
    std::uniform_real_distribution<float> angle(-3.1f, 3.1f);
    for (int trial = 0; trial < 2000; ++trial) {
        const bool eye = trial % 2 == 0;
        float d[3], back[3], first, second;
        const float p = angle(rng) / 2, q = angle(rng);
        eye ? eyeModel(p, q, d) : headModel(p, q, d);
        ASSERT_TRUE(eye ? SolveEyeAim(d, first, second) : SolveHeadAim(d, first, second))
            << trial;
        eye ? eyeModel(first, second, back) : headModel(first, second, back);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(d[k], back[k], 1e-3) << trial;
    }
}

class EyeHeadTrackingTest : public TestHumanTest {
protected:
    void SetUp() override
    {
        TestHumanTest::SetUp();
        human = tnHumanImp::create(figure);
        ASSERT_NE(nullptr, human);
    }

    // A world site at the point.
    tnSite* target(const char* name, const gVector& at)
    {
        tnSite* site = tnSite::create(name, env->getWorld());
        gMatrix m;
        m.setTranslation(at);
        site->setGlobal(&m);
        return site;
    }

    // The point seen from between the eyes: forward (world x), up and to the figure's right.
    gVector fromEyes(float forward, float up, float right)
    {
        const gVector l = where("left_eyeball.base"), r = where("right_eyeball.base");
        return gVector(0.5f * (l[0] + r[0]) + forward, 0.5f * (l[1] + r[1]) + up,
                       0.5f * (l[2] + r[2]) + right);
    }

    std::vector<float> angles(const char* name)
    {
        float v[6] = {};
        const int n = GetJointAngles(joint(name), v, 0);
        return std::vector<float>(v, v + n);
    }

    // How far (radians) the eye's line of sight misses the point.
    float miss(const char* side, const gVector& point)
    {
        gMatrix eye;
        site(std::string(side) + "_eyeball.base")->getGlobal(eye);
        gVector to = point;
        to.sub(eye.getTranslation());
        const float cosine = (to[0] * eye.m[0][0] + to[1] * eye.m[0][1] + to[2] * eye.m[0][2]) /
                             to.mag();
        return std::acos(std::fmin(1.0f, cosine));
    }

    void ticks(int n)
    {
        for (int i = 0; i < n; ++i)
            ExecuteSimulationFunctions();
    }

    EyeHeadState* state() { return human->getEyeHeadState(); }

    tnHumanImp* human = nullptr;
};

TEST_F(EyeHeadTrackingTest, ATargetNearTheLineOfSightMovesOnlyTheEyes)
{
    const gVector point = fromEyes(100, 5, 10);
    ASSERT_EQ(1, EyeHeadState::setHeadEyeTrackObject(human, target("ahead", point)));
    const auto head = angles("atlanto_occipital"), neck = angles("base_of_neck");
    const auto eye = angles("left_eyeball");
    ticks(1);
    EXPECT_EQ(head, angles("atlanto_occipital"));
    EXPECT_EQ(neck, angles("base_of_neck"));
    EXPECT_NE(eye, angles("left_eyeball"));
    EXPECT_EQ(0, state()->headMoving);
    EXPECT_LT(miss("left", point), 0.2f * kDeg);
    EXPECT_LT(miss("right", point), 0.2f * kDeg);
}

TEST_F(EyeHeadTrackingTest, ATargetFarToTheSideTurnsTheHeadWithinItsLimits)
{
    const gVector point = fromEyes(50, 0, 87);  // 60 degrees to the right
    ASSERT_EQ(1, EyeHeadState::setHeadEyeTrackObject(human, target("aside", point)));
    const auto neck = angles("base_of_neck");
    ticks(6);
    EXPECT_EQ(1, state()->headMoving);
    // The head stops three degrees inside its 30-degree limit (its first angle turns it toward the
    // left); the eyes turn the rest of the way.
    const auto head = angles("atlanto_occipital");
    EXPECT_NEAR(-27 * kDeg, head[0], 1e-4);
    EXPECT_EQ(neck, angles("base_of_neck"));
    // The eyes are given the head's turn up to its limit, which it stops three degrees short of.
    EXPECT_GT(angles("left_eyeball")[0], 20 * kDeg);
    EXPECT_NEAR(3 * kDeg, miss("left", point), 0.3f * kDeg);
    EXPECT_NEAR(3 * kDeg, miss("right", point), 0.3f * kDeg);
}

TEST_F(EyeHeadTrackingTest, DeletingTheTrackedSiteEndsTracking)
{
    tnSite* ahead = target("ahead", fromEyes(100, 5, 10));
    ASSERT_EQ(1, EyeHeadState::setHeadEyeTrackObject(human, ahead));
    ticks(1);
    ASSERT_NE(nullptr, state());
    DeleteSite(static_cast<tnSiteImp*>(ahead));
    EXPECT_EQ(nullptr, state());
    EXPECT_EQ(nullptr, *figure->getAttachmentList());
    EXPECT_EQ(0, human->getHeadEyeTracking());
    EXPECT_EQ(0, human->setHeadEyeTracking(1));  // no state, nothing to track
    const auto eye = angles("left_eyeball");
    ticks(1);
    EXPECT_EQ(eye, angles("left_eyeball"));
}

TEST_F(EyeHeadTrackingTest, ASecondSiteTakesTheStateOverFromTheFirst)
{
    tnSite* first = target("first", fromEyes(100, 5, 10));
    const gVector later = fromEyes(100, -5, -10);
    tnSite* second = target("second", later);
    ASSERT_EQ(1, EyeHeadState::setHeadEyeTrackObject(human, first));
    EyeHeadState* made = state();
    ticks(1);
    ASSERT_EQ(1, EyeHeadState::setHeadEyeTrackObject(human, second));
    EXPECT_EQ(made, state());
    EXPECT_EQ(nullptr, *first->getAttachmentList());
    DeleteSite(static_cast<tnSiteImp*>(first));
    ASSERT_EQ(made, state());
    ticks(1);
    EXPECT_LT(miss("left", later), 0.2f * kDeg);
    DeleteSite(static_cast<tnSiteImp*>(second));
    EXPECT_EQ(nullptr, state());
}

// The state never outlives its human: deleting the figure with tracking off leaves nothing behind
// on the tracked site.
TEST_F(EyeHeadTrackingTest, DeletingTheFigureWithTrackingOffTakesTheState)
{
    tnSite* ahead = target("ahead", fromEyes(100, 0, 0));
    ASSERT_EQ(1, EyeHeadState::setHeadEyeTrackObject(human, ahead));
    state()->unbindTracking();
    tnFigure::destroy(figure);
    EXPECT_EQ(nullptr, *ahead->getAttachmentList());
    ticks(1);
}

// Deleting the figure while it tracks unbinds the per-tick function with the state: the next ticks
// read neither the human nor the site, and the site can still be deleted.
TEST_F(EyeHeadTrackingTest, DeletingTheFigureWhileTrackingStopsTheTicks)
{
    tnSite* ahead = target("ahead", fromEyes(100, 20, 30));
    ASSERT_EQ(1, EyeHeadState::setHeadEyeTrackObject(human, ahead));
    ticks(1);
    ASSERT_EQ(1, human->getHeadEyeTracking());
    tnFigure::destroy(figure);
    figure = nullptr;
    EXPECT_EQ(nullptr, *ahead->getAttachmentList());
    ticks(2);
    DeleteSite(static_cast<tnSiteImp*>(ahead));
    ticks(1);
}

TEST_F(EyeHeadTrackingTest, AFigureWithoutTheNeckFrameIsRefusedAndKeepsNoState)
{
    DeleteSite(site("neck.distal"));
    tnSite* ahead = target("ahead", fromEyes(100, 0, 0));
    EXPECT_EQ(0, EyeHeadState::setHeadEyeTrackObject(human, ahead));
    EXPECT_EQ(0, EyeHeadState::setHeadEyeTrackObject(human, nullptr));
    EXPECT_EQ(nullptr, state());
    EXPECT_EQ(nullptr, *ahead->getAttachmentList());
}

TEST_F(EyeHeadTrackingTest, JointsAreHeldThreeDegreesInsideTheirLimits)
{
    // The neck posed one degree inside its lower limit moves to three degrees inside.
    const float neck[3] = {-7 * kDeg, 0, 0};
    SetJointAngles(joint("base_of_neck"), neck, 0);
    ASSERT_EQ(1, EyeHeadState::setHeadEyeTrackObject(human, target("t", fromEyes(100, 0, 0))));
    ticks(1);
    EXPECT_NEAR(-5 * kDeg, angles("base_of_neck")[0], 1e-5);
}
