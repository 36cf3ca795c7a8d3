// Motions name their figure and joints by full name: long names read back whole.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/ChainFigure.h"
#include "support/MessageCapture.h"
#include "support/StartUp.h"
#include "tnGlobal.h"
#include "tnJointMotion.h"
#include "tnMotion.h"
#include "tnMotionGroup.h"
#include "tnMotionText.h"
#include "tnReaders.h"
#include "tnTimeline.h"

namespace {

// Takes two motions through text and back on one figure whose names are very long. Each motion is
// printed as a block, the two blocks are joined, and the originals are deleted before the text is
// read, so the lookups by name can only find motions made from it. The checks then compare joint,
// angle and figure with the live objects, which stay in place throughout.
std::string motionBlock(tnMotion* m)
{
    std::vector<char> buffer(16384, '\0');
    sprintmotion(buffer.data(), m, 0, 0);
    return buffer.data();
}

}  // namespace

// A figure of 300 characters, and a joint whose full name has 1,020: its argument "(joint)..." is
// longer than 1,023 characters.
TEST(MotionNames, LongFigureAndJointNamesReadBack)
{
    startUp();
    tn.timeline = new tnTimeline;
    InitMotionParseTab();
    tnMotion::Init();
    MessageCapture messages;
    const std::string figureName = 'f' + std::string(299, 'n');
    Chain bob(figureName.c_str(), 2);
    // The joint's own name has 719 characters; with the figure's 300 and the dot between them the
    // full name has 1,020, and the "(joint)" prefix brings it to 1,027.
    ASSERT_EQ(1, bob.joints[0]->setName(('j' + std::string(718, 'n')).c_str()));
    ASSERT_EQ(1020u, std::strlen(bob.joints[0]->getFullName()));

    auto* bend = dynamic_cast<tnJointMotion*>(tnMotion::create(19, "bend", bob.figure));
    ASSERT_NE(nullptr, bend);
    ASSERT_EQ(1, bend->addJoint(bob.joints[0]));
    // Only the first angle is set, to a quarter turn in radians; the other five are zero.
    const float quarter[6] = {1.5707964f};
    bend->setNthAngle(0, quarter);
    bend->setParams();
    tnMotion* wave = tnMotion::create(22, "wave", bob.figure);
    wave->init();
    const std::string text = motionBlock(bend) + motionBlock(wave);
    delete bend;
    delete wave;

    // Both blocks go through one read, so the wave block is reached only if the long bend block
    // was consumed exactly.
    ASSERT_NE(nullptr, ReadTamselString(text.c_str()));
    EXPECT_EQ(std::vector<std::string>{}, messages.errors());
    auto* bendBack = dynamic_cast<tnJointMotion*>(defaultms->findMotion("bend"));
    ASSERT_NE(nullptr, bendBack);
    ASSERT_EQ(1, bendBack->getNumberOfJoints());
    EXPECT_EQ(static_cast<tnJoint*>(bob.joints[0]), bendBack->getNthJoint(0));
    EXPECT_NEAR(1.5707964f, bendBack->getNthEndAngles(0, nullptr)[0], 1e-5);
    tnMotion* waveBack = defaultms->findMotion("wave");
    ASSERT_NE(nullptr, waveBack);
    EXPECT_EQ(static_cast<tnFigure*>(bob.figure), waveBack->getFigure());
}
