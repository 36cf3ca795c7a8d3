// Pelvis and pelvis-control motions on the test human.
#include "support/HumanMotionScene.h"
#include "tnConstraint.h"
#include "tnHumanPelvisMotion.h"
#include "tnTypeTable.h"

namespace {

// A goal with a turn and three different offsets, so that a transposed rotation or swapped
// coordinates cannot pass as right. The tests call it again for the expected values instead of
// sharing one matrix.
gMatrix turned()
{
    gMatrix goal = gMatrix().rotateAround(1, 0.6f);
    goal.m[3][0] = 3.0f;
    goal.m[3][1] = -4.0f;
    goal.m[3][2] = 5.0f;
    return goal;
}

}  // namespace

// The decaying weight falls from the motion's weight at the start frame to 0 at the end; the
// target reaches the goal's orientation, position left to the other constraints.
TEST_F(HumanMotionTest, PelvisMotionWithADecayingWeight)
{
    EXPECT_EQ(10039, tnMotion::getMotionTypeTable()->findToken("pelvis"));
    auto* m = make<tnHumanPelvisMotion>(10039);
    ASSERT_NE(nullptr, m);
    // The factory's motion starts with a decaying weight, but setParams replaces that choice, so
    // it is set once more below, before init.
    EXPECT_EQ(tnMotion::WF_DECAY, m->getWeightFunction());
    m->setParams(turned());
    EXPECT_EQ(1, m->isActive());
    m->setWeightFunction(tnMotion::WF_DECAY);
    m->setDuration(10);
    m->init();
    tnConstraint* c = m->getConstraint();
    ASSERT_NE(nullptr, c);
    EXPECT_TRUE(c->isMotion());
    // A position/orientation weight of 0 leaves the position out of the constraint, which is why
    // only the 3x3 rotation is compared further down.
    EXPECT_FLOAT_EQ(0.0f, c->getPOWeight());

    const float weight = m->getWeight();
    m->preaction();
    EXPECT_EQ(0, human->getPelvisConstraint()->isActive());
    // Pairs of a frame and the expected share of the motion's weight: over 10 frames, frame 5
    // gives 1 - 5/10 = 0.5. The constraint stays active even at weight 0 and is switched off only
    // by postaction.
    const float expected[][2] = {{0, 1.0f}, {5, 0.5f}, {10, 0.0f}};
    for (const auto& e : expected) {
        m->apply(static_cast<long>(e[0]));
        EXPECT_NEAR(weight * e[1], c->getWeight(), 1e-4f) << e[0];
        EXPECT_EQ(1, c->isActive());
    }
    gMatrix target;
    ASSERT_TRUE(c->getGoalTransform(&target));
    const gMatrix goal = turned();
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(goal.m[r][k], target.m[r][k], 1e-4f);

    // The control is changed while the motion runs to show that postaction goes back to the type
    // recorded in preaction, not to the one it finds. The pelvis constraint then holds the place
    // where the lower torso is now, so the pelvis does not jump back.
    human->setPelvisControl(tnHuman::PELVIS_RELEASE);
    m->postaction();
    EXPECT_EQ(0, c->isActive());
    EXPECT_EQ(tnHuman::PELVIS_HOLD_ORIENTATION, human->getPelvisControlType());
    EXPECT_EQ(1, human->getPelvisConstraint()->isActive());
    gMatrix held, now;
    human->getPelvisConstraint()->getGoalTransform(&held);
    human->getLowerTorsoSite()->getGlobal(now);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(now.m[3][k], held.m[3][k], 1e-3f);
}

TEST_F(HumanMotionTest, PelvisMotionWrittenAndReadBack)
{
    auto* m = make<tnHumanPelvisMotion>(tnHumanMotion::PELVIS);
    m->setParams(turned());
    auto* back = roundTrip(m);
    gMatrix goal;
    EXPECT_EQ(1, back->getGoal(&goal));
    // A null destination is refused with 0 instead of being written through.
    EXPECT_EQ(0, back->getGoal(nullptr));
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(turned().m[r][k], goal.m[r][k], 1e-3f);
    EXPECT_FLOAT_EQ(m->getWeight(), back->getWeight());
    EXPECT_STREQ("[1.0]", back->getDescription());
}

// Older values are written with the older table's word and read back.
TEST_F(HumanMotionTest, PelvisControlRestoresAndReadsBack)
{
    const struct {
        int type;
        const char* description;
    } cases[] = {{0, "pelvis: hold orientation"}, {1, "pelvis: follow feet"}, {2, "pelvis: release"}};
    for (const auto& c : cases) {
        auto* m = make<tnHumanPelvisControlMotion>(tnHumanMotion::PELVIS_CONTROL);
        m->setParams(c.type);
        EXPECT_EQ(0, m->isActive());
        EXPECT_STREQ(c.description, m->getDescription());
        EXPECT_EQ(c.type, roundTrip(m)->getType());

        // The earlier type must differ from the motion's own, or neither the change nor the
        // restoring could be seen: release starts from 0, the other two from 2.
        const int before = c.type == 2 ? 0 : 2;
        human->setPelvisControl(static_cast<tnHuman::pelvisCtrlType>(before));
        m->preaction();
        EXPECT_EQ(c.type, human->getPelvisControlType());
        m->postaction();
        EXPECT_EQ(before, human->getPelvisControlType());
    }
}
