// Scaling while objects the human's controls point at have gone, and the scaled human deleted.
#include "anthro/AnthroHuman.h"
#include "tnFigureFunctions.h"
#include "tnNames.h"
#include "tnValue.h"

namespace {

using A = tnAnthroScale;

TEST_F(tnAnthroScaleImpTest, ScalingAfterAControlsReferenceWentAndThenDeletingTheHuman)
{
    // A second figure whose site the head and an arm follow, deleted before the scaling.
    tnFigureImp* other = NewFigure("other");
    tnSegmentImp* block = NewSegment("block", other);
    tnSiteImp* target = NewSite("target", block);
    other->setRootSite(target);
    other->setBeingRead(0);
    gMatrix goal;
    goal.setTranslation(gVector(0, 150, 40));
    ASSERT_EQ(1, human->setHeadControl(tnHuman::HEAD_FIXATE, &goal, target));
    human->setArmControl(tnHuman::RIGHT, static_cast<tnHuman::armCtrlType>(1), tnHuman::ARM_SHOULDER, block,
                         target);
    human->setFootControl(tnHuman::LEFT, static_cast<tnHuman::footCtrlType>(1), block);
    DeleteFigure(other);

    figure->setProperty("gender", tnValue("male"));
    tnAnthroScale* s = human->initAnthroscale("Nowhere");
    EXPECT_EQ(A::ANTHRO_OK, s->scaleHeightNweight(180, 80, site("right_foot.heel")));
    EXPECT_NEAR(180, s->getMeasurement(A::MEAS_STATURE), 0.01);
    float values[49];
    static_cast<tnAnthroScaleImp*>(s)->getScalingMeasurements(values);
    EXPECT_NEAR(180, values[46], 0.01);
    EXPECT_EQ(A::ANTHRO_OK, s->scaleBodyPart(A::PART_FOOT, gVector(1.1f, 1, 1), site("left_toes.distal")));
    // The scaler goes with its human.
    DeleteFigure(figure);
    figure = nullptr;
}

}  // namespace

namespace {

// Balancing on the centre of mass keeps the root of the foot it stood on; scaling seats the human
// for the work and must not put the pelvis where that foot was.
TEST_F(tnAnthroScaleImpTest, AHumanBalancingOnItsCentreOfMassStaysWhereItStood)
{
    ASSERT_EQ(1, human->setSupport(tnHuman::LEFT_FOOT));
    ASSERT_EQ(1, human->setSupport(tnHuman::CENTER_OF_MASS));
    const gMatrix toes = global("left_toes.distal");
    const gMatrix pelvis = global("lower_torso.proximal");
    auto expectStill = [&](const char* what) {
        const gMatrix t = global("left_toes.distal"), p = global("lower_torso.proximal");
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 3; ++c) {
                EXPECT_NEAR(toes.m[r][c], t.m[r][c], 1e-3f) << what;
                EXPECT_NEAR(pelvis.m[r][c], p.m[r][c], 1e-3f) << what;
            }
    };
    scaler->getMeasurement(tnAnthroScale::MEAS_STATURE);
    expectStill("measured");
    gVector dims;
    human->getAnthroScale(tnHuman::ANTHRO_HEAD, dims);
    expectStill("part measured");
    ASSERT_EQ(1, human->setAnthroScale(tnHuman::ANTHRO_HEAD, dims));
    expectStill("part set as it was");
    ASSERT_EQ(tnAnthroScale::ANTHRO_OK, scaler->scaleBodyPart(tnAnthroScale::PART_HAND, gVector(1, 1, 1), nullptr));
    expectStill("hand scaled by 1");
    EXPECT_EQ(tnHuman::CENTER_OF_MASS, human->getSupport());
}

}  // namespace
