// Landmarks carried by segments, and the landmark file that makes them with their lines, cross
// sections, submesh lists and body sections.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <list>
#include <string>
#include <vector>

#include "ParseMeshAccess.h"
#include "support/MessageCapture.h"
#include "support/RecordingFactory.h"
#include "support/ScratchDir.h"
#include "support/TestHuman.h"
#include "tnBodySection.h"
#include "tnCrossSection.h"
#include "tnLandmark.h"
#include "tnMatrix.h"
#include "tnMeshGeometry.h"
#include "tnMeshInternals.h"

namespace {

gVector half(gVector v)
{
    v.scale(0.5f);
    return v;
}

gVector position(const gMatrix& m) { return gVector(m.m[3][0], m.m[3][1], m.m[3][2]); }

void expectNear(const gVector& expected, const gVector& actual, float tolerance, const char* what)
{
    for (int k = 0; k < 3; k++)
        EXPECT_NEAR(expected[k], actual[k], tolerance) << what << " component " << k;
}

class LandmarkTest : public TestHumanTest {
protected:
    void TearDown() override
    {
        for (tnLandmarkImpl* landmark : made)
            tnLandmarkImpl::destroy(landmark);
        TestHumanTest::TearDown();
    }

    tnLandmarkImpl* make(const char* name, const gMatrix& tPose, std::vector<tnSegment*> segments,
                         std::vector<float> weights)
    {
        segments.resize(4, nullptr);
        weights.resize(4, -1);
        std::string text = name;
        made.push_back(tnLandmarkImpl::create(&text[0], tPose, segments.data(), weights.data()));
        return made.back();
    }

    // Where the segment's present frame takes the point the segment held at rest, through the
    // whole rest transform's inverse.
    static gVector carried(const gMatrix& rest, tnSegment* segment, const gVector& point)
    {
        gMatrix inverse = rest;
        inverse.inverse();
        gMatrix now;
        segment->getGlobal(now);
        float local[3], p[3] = {point[0], point[1], point[2]};
        vecmult(local, p, inverse.m);
        vecmult(p, local, now.m);
        return gVector(p[0], p[1], p[2]);
    }
    void bend(const char* jointName, float angle)
    {
        float angles[6] = {angle, angle / 2, -angle / 3};
        joint(jointName)->setAngles(angles, 0);
    }
    static gMatrix restFrame(const gVector& at)
    {
        gMatrix m;
        m.setRotation(gVector(0.3f, -0.2f, 0.7f));
        m.setTranslation(at);
        return m;
    }

    std::vector<tnLandmarkImpl*> made;
};

TEST_F(LandmarkTest, OneInfluenceCarriesThePointRigidlyButKeepsTheRestOrientation)
{
    tnSegment* forearm = segment("right_forearm");
    gMatrix rest;
    forearm->getGlobal(rest);
    const gMatrix tPose = restFrame(gVector(12, -4, 30));
    tnLandmarkImpl* landmark = make("wrist", tPose, {forearm}, {1});
    landmark->initialize();

    bend("right_elbow", 0.6f);
    bend("right_shoulder", -0.4f);
    gMatrix now;
    landmark->getGlobal(now);
    expectNear(carried(rest, forearm, position(tPose)), position(now), 1e-3f, "position");
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++)
            EXPECT_EQ(tPose.m[r][c], now.m[r][c]) << "rotation " << r << c;
}

TEST_F(LandmarkTest, WeightsBlendTheCarriedPointsAndAnEmptySlotEndsTheBlend)
{
    tnSegment* forearm = segment("right_forearm");
    tnSegment* shank = segment("left_shank");
    gMatrix forearmRest, shankRest;
    forearm->getGlobal(forearmRest);
    shank->getGlobal(shankRest);
    const gMatrix tPose = restFrame(gVector(3, 40, -8));
    tnLandmarkImpl* halves = make("halves", tPose, {forearm, shank}, {0.5f, 0.5f});
    // Slot 1 empty: slot 2 gets its offset but the blend stops before it.
    tnLandmarkImpl* gap = make("gap", tPose, {forearm, nullptr, shank}, {1, 0.5f, 1});
    halves->initialize();
    gap->initialize();
    gMatrix offset;
    gap->getInfluenceOffset(2, offset);
    EXPECT_GT(std::fabs(offset.m[3][0]) + std::fabs(offset.m[3][1]) + std::fabs(offset.m[3][2]), 1.0f);

    bend("right_elbow", 0.8f);
    bend("left_knee", 0.5f);
    const gVector a = carried(forearmRest, forearm, position(tPose));
    const gVector b = carried(shankRest, shank, position(tPose));
    gMatrix m;
    halves->getGlobal(m);
    expectNear(half(a + b), position(m), 1e-3f, "halfway");
    gap->getGlobal(m);
    expectNear(a, position(m), 1e-3f, "slot 0 alone");

    // A slot whose segment went reads as empty, and the blend stops there.
    tnSegment::editRemove(shank);
    EXPECT_EQ(nullptr, halves->getInfluenceSegment(1));
    halves->getGlobal(m);
    expectNear(half(a), position(m), 1e-3f, "after the segment went");
}

TEST_F(LandmarkTest, RestFrameAndInfluencesResetTheOffsetsFromThePresentPose)
{
    tnSegment* forearm = segment("right_forearm");
    tnSegment* palm = segment("right_palm");
    tnLandmarkImpl* landmark = make("hand", restFrame(gVector(1, 2, 3)), {forearm, palm}, {0.3f, 0.7f});
    landmark->initialize();
    // In the rest pose a new rest frame comes straight back.
    const gMatrix moved = restFrame(gVector(-20, 90, 14));
    landmark->setTPoseMatrix(moved);
    gMatrix m;
    landmark->getTPoseMatrix(m);
    EXPECT_EQ(0, std::memcmp(moved.m, m.m, sizeof m.m));
    landmark->getGlobal(m);
    expectNear(position(moved), position(m), 1e-3f, "rest pose");

    // Away from the rest pose, a new influence takes the rest position as where it stands now.
    bend("right_elbow", 0.7f);
    landmark->setInfluence(0, forearm, 1);
    landmark->setInfluence(1, nullptr, 0);
    EXPECT_EQ(1, landmark->getInfluenceWeight(0));
    landmark->getGlobal(m);
    expectNear(position(moved), position(m), 1e-3f, "set while bent");
    gMatrix bent;
    forearm->getGlobal(bent);
    bend("right_elbow", 0);
    landmark->getGlobal(m);
    expectNear(carried(bent, forearm, position(moved)), position(m), 1e-3f, "straightened");

    // Slots outside 0..3 read as empty and are not set.
    landmark->setInfluence(4, palm, 1);
    landmark->setInfluence(-1, palm, 1);
    EXPECT_EQ(nullptr, landmark->getInfluenceSegment(4));
    EXPECT_EQ(nullptr, landmark->getInfluenceSegment(-1));
    EXPECT_EQ(0, landmark->getInfluenceWeight(4));
    EXPECT_EQ(nullptr, landmark->getInfluenceSegment(1));
}

TEST_F(LandmarkTest, NamesPeersAndVisibility)
{
    RecordingFactory factory;
    tnLandmarkImpl* first = make("knee", gMatrix(), {segment("left_shank")}, {1});
    // An unmatched first bone leaves slot 0 empty: the next slot with a segment names the figure.
    tnLandmarkImpl* later = make("hip", gMatrix(), {nullptr, segment("left_thigh")}, {1, 1});
    tnLandmarkImpl* none = make("loose", gMatrix(), {}, {});
    EXPECT_STREQ("human.knee", first->getFullName());
    EXPECT_STREQ("human.hip", later->getFullName());
    EXPECT_STREQ("loose", none->getFullName());
    EXPECT_STREQ("knee", first->getName());

    EXPECT_EQ(3, factory.count("make", "landmark"));
    EXPECT_EQ(3, factory.count("build", "landmark"));
    EXPECT_EQ(first->getSG(), RecordingFactory::nodeOf("landmark", first));
    const int stamp = first->getTimestamp();
    first->setVisibility(1);
    EXPECT_EQ(1, first->getVisibility());
    EXPECT_NE(stamp, first->getTimestamp());

    tnLandmarkImpl::destroy(first);
    made.erase(made.begin());
    EXPECT_EQ(1, factory.count("unBuild", "landmark"));
    EXPECT_EQ(1, factory.count("delete", "landmark"));
    tnLandmarkImpl::destroy(nullptr);
    EXPECT_EQ(1, factory.count("unBuild", "landmark"));
}

}  // namespace
