// The human motions' shared base: the factory's rows of the family, the defaults of setParams, the
// motion-owned constraint and the life of a motion with its figure.
#include "support/HumanMotionScene.h"
#include "tnConstraint.h"
#include "tnFigureImp.h"
#include "tnNames.h"

TEST_F(HumanMotionTest, FactoryMakesTheFamilyOnlyForAHuman)
{
    for (int code = tnHumanMotion::ARM; code <= tnHumanMotion::STEP; ++code) {
        tnMotion* m = tnMotion::create(code, "m", figure);
        ASSERT_NE(nullptr, dynamic_cast<tnHumanMotion*>(m)) << code;
        EXPECT_EQ(code, m->getMotionType());
        EXPECT_EQ(figure, m->getFigure());
        EXPECT_EQ(human, static_cast<tnHumanMotion*>(m)->getHuman());
    }
    EXPECT_EQ(nullptr, tnMotion::create(tnHumanMotion::ARM, "m", nullptr));
    tnFigureImp* plain = NewFigure("plain");
    EXPECT_EQ(nullptr, tnMotion::create(tnHumanMotion::ARM, "m", plain));
    EXPECT_EQ(nullptr, tnMotion::create(tnHumanMotion::STEP + 1, "m", figure));
}

TEST_F(HumanMotionTest, SetParamsDefaults)
{
    auto* m = make<tnHumanMotion>(tnHumanMotion::HEAD);
    m->setStartTime(9);
    m->setVelocityControl(tnMotion::VC_EASE);
    m->activate(1);
    EXPECT_EQ(1, m->setParams());
    EXPECT_EQ(0, m->getStartTime());
    EXPECT_EQ(1, m->getDuration());
    EXPECT_EQ(tnMotion::VC_CONSTANT, m->getVelocityControl());
    EXPECT_EQ(tnMotion::WF_CONSTANT, m->getWeightFunction());
    EXPECT_EQ(0, m->isActive());
    EXPECT_FLOAT_EQ(1.0f, m->getWeight());
    EXPECT_EQ(0, m->isManip());
    m->setManip(1);
    EXPECT_EQ(1, m->isManip());
}

TEST_F(HumanMotionTest, DeletingTheFigureDeletesItsMotions)
{
    tnMotion* m = tnMotion::create(tnHumanMotion::TORSO, "m", figure);
    const size_t before = tnMotion::all().size();
    ASSERT_NE(nullptr, m);
    tnFigureImp::destroy(figure);
    figure = nullptr;
    EXPECT_EQ(before - 1, tnMotion::all().size());
}
