// Bones: plain bones, segment bones and what they answer about change.
#include <gtest/gtest.h>

#include <cstring>

#include "support/TestHuman.h"
#include "tnBone.h"

namespace {

TEST(Bones, APlainBoneIsAlwaysUpToDateAndLeavesMatricesAlone)
{
    tnBone bone;
    EXPECT_EQ(-1, bone.upToDate());
    EXPECT_EQ(-1, bone.upToDate());
    gMatrix m;
    m.m[3][1] = 7;
    bone.getGlobal(m);
    EXPECT_EQ(7, m.m[3][1]);
    EXPECT_EQ(nullptr, bone.getMesh(-1));
    EXPECT_EQ(nullptr, bone.getMesh(0));
    EXPECT_EQ(nullptr, bone.getLandmark(-1));
    EXPECT_EQ(nullptr, bone.getLandmark(bone.getNLandmarks()));
}

TEST(Bones, ABoneWithoutASegmentStandsAtTheIdentity)
{
    tnSegmentBone bone(nullptr);
    gMatrix m;
    m.m[0][0] = 3;
    bone.getGlobal(m);
    EXPECT_EQ(1, m.m[0][0]);
    EXPECT_EQ(0, bone.upToDate());
    EXPECT_EQ(1, bone.upToDate());
    EXPECT_EQ(1, bone.upToDate());
}

TEST_F(TestHumanTest, ASegmentBoneAnswersAChangeOnceThenFromTheValidFlag)
{
    tnSegmentImp* forearm = segment("right_forearm");
    tnSegmentBone bone(forearm);
    EXPECT_EQ(forearm, bone.getSegment());
    gMatrix global, expected;
    bone.getGlobal(global);
    forearm->getGlobal(expected);
    EXPECT_EQ(0, std::memcmp(global.m, expected.m, sizeof global.m));
    EXPECT_EQ(0, bone.upToDate()) << "first asking";
    EXPECT_EQ(1, bone.upToDate()) << "global computed, nothing moved";

    float angles[6] = {0.4f};
    joint("right_elbow")->setAngles(angles, 0);
    EXPECT_EQ(0, bone.upToDate()) << "the segment moved";
    EXPECT_EQ(0, bone.upToDate()) << "its global is not computed yet";
    // Computing the global may announce the segment once more; then it stands.
    forearm->getGlobal(expected);
    bone.upToDate();
    EXPECT_EQ(1, bone.upToDate());

    // Once the segment goes the bone stands at the identity: one change, then still.
    tnSegment::editRemove(forearm);
    EXPECT_EQ(nullptr, bone.getSegment());
    EXPECT_EQ(0, bone.upToDate());
    EXPECT_EQ(1, bone.upToDate());
    bone.getGlobal(global);
    EXPECT_EQ(0, std::memcmp(global.m, gMatrix().m, sizeof global.m));
}

}  // namespace
