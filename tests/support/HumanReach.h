#pragma once
// Reaching with a whole human: a position goal on each palm centre and on each foot's distal site,
// the arms' chains given from the shoulders and the legs' from the hips. Targets come from random
// values within the limbs' limits (so each lies within reach and limits), set on the joints as a
// user sets them; every solve starts from the zero pose, reached by setting the joints to zero.
#include <random>
#include <string>
#include <vector>

#include "gList.h"
#include "gMatrix.h"
#include "tnConstraint.h"
#include "tnFigureImp.h"
#include "tnJointFunctions.h"
#include "tnJointImp.h"
#include "tnMatrix.h"
#include "tnSim.h"
#include "tnSiteImp.h"

struct HumanLimb {
    const char* end;                  // the end effector, "segment.site"
    const char* start;                // the start joint given to the constraint
    std::vector<const char*> joints;  // the limb's joints, from its top
};

inline const std::vector<HumanLimb>& humanLimbs()
{
    static const std::vector<HumanLimb> limbs = {
        {"left_palm.palmcenter", "left_shoulder", {"left_shoulder", "left_elbow", "left_wrist"}},
        {"right_palm.palmcenter", "right_shoulder",
         {"right_shoulder", "right_elbow", "right_wrist"}},
        {"left_foot.distal", "left_hip", {"left_hip", "left_knee", "left_ankle"}},
        {"right_foot.distal", "right_hip", {"right_hip", "right_knee", "right_ankle"}},
    };
    return limbs;
}

// A goal within this distance counts as reached.
constexpr float HUMAN_REACHED = 0.5f;

struct HumanReach {
    tnFigureImp* figure;
    std::vector<tnConstraint*> goals;  // one per limb
    std::vector<std::vector<gVector>> targets;

    explicit HumanReach(tnFigureImp* human) : figure(human)
    {
        for (const HumanLimb& limb : humanLimbs()) {
            auto* c = new tnConstraint((std::string("reach_") + limb.end).c_str());
            c->setEndEffectorSite(site(limb.end));
            c->setObjectiveTypes(tnConstraint::none, tnConstraint::point_to_point);
            c->setPOWeight(1.0f);
            gMatrix goal;
            c->setGoalTransform(&goal);
            c->addToList();
            c->setStartJoint(joint(limb.start));
            goals.push_back(c);
        }
    }

    tnJointImp* joint(const char* name)
    {
        return static_cast<tnJointImp*>(figure->findJoint(name));
    }
    tnSiteImp* site(const char* name)
    {
        return static_cast<tnSiteImp*>(
            figure->findSite((std::string(figure->getName()) + "." + name).c_str()));
    }
    gVector where(size_t limb)
    {
        gMatrix m;
        GetSiteGlobal(site(humanLimbs()[limb].end), &m);
        return m.getTranslation();
    }

    void zeroPose()
    {
        const float zeros[6] = {};
        gList* joints = figure->getJoints();
        for (gList* n = gList::iterator(joints, nullptr); n; n = gList::iterator(joints, n))
            static_cast<tnJoint*>(n->getData())->setAngles(zeros, 0);
    }

    // count sets of targets, one per limb in each, from a fixed seed.
    void drawTargets(unsigned seed, int count)
    {
        std::mt19937 random(seed);
        targets.clear();
        for (int t = 0; t < count; t++) {
            zeroPose();
            std::vector<gVector> set;
            for (size_t l = 0; l < humanLimbs().size(); l++) {
                for (const char* name : humanLimbs()[l].joints) {
                    float lower[6], upper[6], values[6];
                    const int k = GetJointLimits(joint(name), lower, upper, 0);
                    for (int d = 0; d < k; d++)
                        values[d] =
                            std::uniform_real_distribution<float>(lower[d], upper[d])(random);
                    SetJointAngles(joint(name), values, 0);
                }
                set.push_back(where(l));
            }
            targets.push_back(set);
        }
    }

    void aim(size_t t)
    {
        for (size_t l = 0; l < goals.size(); l++) {
            gMatrix m;
            m.setTranslation(targets[t][l]);
            goals[l]->setGoalTransform(&m);
        }
    }

    float miss(size_t t, size_t limb)
    {
        gVector d = where(limb);
        d.sub(targets[t][limb]);
        return d.mag();
    }

    // Target set t: the four goals solved together from the zero pose; each limb's distance left.
    std::vector<float> solveTogether(size_t t)
    {
        aim(t);
        zeroPose();
        gList* list = nullptr;
        for (tnConstraint* c : goals)
            gList::append(&list, c);
        tnConstraint::evaluateSet(list, 0, 0);
        gList::destroy(&list, nullptr);
        std::vector<float> out;
        for (size_t l = 0; l < goals.size(); l++)
            out.push_back(miss(t, l));
        return out;
    }

    // Target set t: the four goals from the zero pose, solved once a tick as a host runs the
    // simulation; each limb's distance left.
    std::vector<float> solveByTicks(size_t t, int ticks)
    {
        aim(t);
        zeroPose();
        for (int i = 0; i < ticks; i++)
            tnSim::advance();
        std::vector<float> out;
        for (size_t l = 0; l < goals.size(); l++)
            out.push_back(miss(t, l));
        return out;
    }

    // Target set t: each goal alone from the zero pose.
    std::vector<float> solveAlone(size_t t)
    {
        aim(t);
        std::vector<float> out;
        for (size_t l = 0; l < goals.size(); l++) {
            zeroPose();
            tnConstraint::evaluate(goals[l], 0, 0);
            out.push_back(miss(t, l));
        }
        return out;
    }
};
