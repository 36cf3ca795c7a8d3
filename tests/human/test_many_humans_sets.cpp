// Humans ticked side by side while one of them at a time changes its own constraints: the sets of
// the others are taken back instead of made again, and every pose comes out as when every change
// that drops sets drops them all.
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "gList.h"
#include "tnPsurf.h"  // before SceneDigest.h, which reads surfaces
#include "support/SceneDigest.h"
#include "support/TestHuman.h"
#include "tnConstraint.h"
#include "tnConstraintFunctions.h"
#include "tnFigureConstraints.h"
#include "tnScene.h"
#include "tnSim.h"
#include "tnTree.h"

namespace {

constexpr int HUMANS = 4;
constexpr int TICKS = 24;

class ManyHumansSetsTest : public TamselTest {
protected:
    // Reads the humans, ticks them with random changes of one human between ticks, and gives
    // every joint value of every human, one a line, exactly. In a child of its own: what the ticks
    // leave behind in the process (histories, stamps) must not reach the other run.
    static std::string run(bool remakeAll)
    {
        return scenedigest::inChild([remakeAll] {
            int dropped = 0;
            const std::vector<float> all = values(remakeAll, dropped);
            std::string text = "ticks after a drop " + std::to_string(dropped) + "\n";
            char line[64];
            for (float value : all) {
                std::snprintf(line, sizeof line, "%a\n", static_cast<double>(value));
                text += line;
            }
            return text;
        });
    }

    // dropped counts the ticks that began with the scene's sets dropped: those that took sets back.
    static std::vector<float> values(bool remakeAll, int& dropped)
    {
        std::vector<tnHumanImp*> humans;
        const std::string file = std::string(TARN_TEST_DATA) + "/human/human.fig";
        for (int h = 0; h < HUMANS; ++h) {
            tnFigureImp* figure = tnFigureImp::readFromFile(file.c_str(), "human");
            if (figure == nullptr)
                return {};
            figure->setName(("human" + std::to_string(h)).c_str());
            gMatrix place;
            place.setTranslation(gVector(200.0f * static_cast<float>(h), 0, 0));
            figure->setLocation(&place);
            humans.push_back(static_cast<tnHumanImp*>(InitHumanFigureConstraints(figure)));
            humans.back()->setBalanceControl(tnHuman::FOLLOW_FEET, 0.5f, 0.0f);
        }
        tn.simulationMode = 1;
        tnSim::setTimeLimit(0);
        std::mt19937 random(113);
        for (int tick = 0; tick < TICKS; ++tick) {
            tnHumanImp* human = humans[random() % HUMANS];
            change(human, static_cast<int>(random() % 7), random);
            // A change that dropped sets drops them all, the kept ones too; the tree is made
            // again first, as re-rooting drops them then.
            if (!env->isCleanTree())
                MkTamselTree();
            if (tick > 0 && env->constraintSets == nullptr)
                ++dropped;
            if (remakeAll && env->constraintSets == nullptr)
                DeleteConstraintSets();
            tnSim::advance();
        }
        tn.simulationMode = 0;
        std::vector<float> values;
        size_t perHuman = 0;
        for (tnHumanImp* human : humans) {
            const size_t before = values.size();
            auto* figure = static_cast<tnFigureImp*>(human->getFigure());
            for (tnJointImp* joint : gList::snapshot<tnJointImp>(figure->getJoints())) {
                float v[6] = {};
                const int n = GetJointAngles(joint, v, 0);
                values.insert(values.end(), v, v + n);
            }
            // Every human gives all its values: a human that gave fewer would compare as fewer.
            if (perHuman != 0 && values.size() - before != perHuman)
                return {};
            perHuman = values.size() - before;
        }
        return values;
    }

    // One change of the human's own: a hand reach switched, the other foot made the support, a
    // foot's goal moved, a joint stiffened (which drops no set: a set made again reads it), a
    // priority changed, a joint left out of solving or taken back, or nothing.
    static void change(tnHumanImp* human, int kind, std::mt19937& random)
    {
        const int side = static_cast<int>(random() % 2);
        const float amount = static_cast<float>(random() % 1000) / 1000.0f;
        switch (kind) {
        case 0: {
            tnConstraint* hand = human->getHandConstraint(side);
            if (hand != nullptr)
                SetConstraintStatus(hand, hand->isActive() ? 0 : 1);
            break;
        }
        case 1:
            human->setSupport(side == 0 ? tnHuman::LEFT_FOOT : tnHuman::RIGHT_FOOT);
            break;
        case 2: {
            gMatrix goal;
            human->getFootConstraint(side)->getGoalTransform(&goal);
            goal.m[3][0] += 8.0f * amount - 4.0f;
            SetHoldConstraint(human->getFootConstraint(side), &goal);
            break;
        }
        case 3: {
            auto* figure = static_cast<tnFigureImp*>(human->getFigure());
            std::vector<tnJointImp*> joints = gList::snapshot<tnJointImp>(figure->getJoints());
            const float stiffness[6] = {amount, amount, amount, amount, amount, amount};
            SetJointStiffness(joints[random() % joints.size()], stiffness);
            break;
        }
        case 4:
            human->getPelvisConstraint()->setPriority(side);
            break;
        case 5: {
            auto* figure = static_cast<tnFigureImp*>(human->getFigure());
            std::vector<tnJointImp*> joints = gList::snapshot<tnJointImp>(figure->getJoints());
            tnJointImp* joint = joints[random() % joints.size()];
            joint->setExcluded(joint->getExcluded() ? 0 : 1);
            break;
        }
        default:
            break;
        }
    }
};

TEST_F(ManyHumansSetsTest, TakingBackOtherHumansSetsPosesAsMakingAllAgain)
{
    const std::string takenBack = run(false);
    EXPECT_GT(takenBack.size(), 500u) << takenBack;
    // Sets were dropped between ticks, so that the run took some back rather than make them all.
    EXPECT_EQ(takenBack.rfind("ticks after a drop ", 0), 0u);
    EXPECT_NE(takenBack.rfind("ticks after a drop 0\n", 0), 0u) << takenBack.substr(0, 40);
    EXPECT_EQ(run(true), takenBack);
}

}  // namespace
