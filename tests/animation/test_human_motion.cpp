// The human motions' shared base: the factory's rows of the family, the defaults of setParams, the
// motion-owned constraint and the life of a motion with its figure.
#include <string>

#include "support/HumanMotionScene.h"
#include "tnConstraint.h"
#include "tnFigureImp.h"
#include "tnMotionGroup.h"
#include "tnMotionText.h"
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

// Every weight function of every class reads back, "none" among them where the class makes its
// motions with another.
TEST_F(HumanMotionTest, EveryWeightFunctionReadsBack)
{
    // The fields alone: the data of a motion never set up need not read.
    auto withoutData = [](std::string text) {
        const size_t at = text.find("    data = (");
        return at == std::string::npos ? text : text.erase(at, text.find('\n', at) + 1 - at);
    };
    for (int code = tnHumanMotion::ARM; code <= tnHumanMotion::STEP; ++code) {
        for (int weight = tnMotion::WF_CONSTANT; weight <= tnMotion::WF_INCREASE; ++weight) {
            const std::string name = "w" + std::to_string(code) + "_" + std::to_string(weight);
            tnMotion* m = tnMotion::create(code, name.c_str(), figure);
            ASSERT_NE(nullptr, m);
            m->setWeightFunction(weight);
            std::string text;
            sprintmotion(text, m, 0, 0);
            delete m;
            read(withoutData(text));
            tnMotion* back = defaultms->findMotion(name.c_str());
            ASSERT_NE(nullptr, back) << text;
            EXPECT_EQ(code, back->getMotionType());
            EXPECT_EQ(weight, back->getWeightFunction()) << text;
        }
    }
    EXPECT_TRUE(errors().empty()) << errors().front();
}
