// The timed move of a figure to a posture: joints step by equal increments from wherever they are,
// the location is interpolated between where the figure stood and where the posture puts it.
#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "gList.h"
#include "gMatrix.h"
#include "tnCallback.h"
#include "tnConstraintFunctions.h"
#include "tnDeferredDestruction.h"
#include "tnFigureImp.h"
#include "tnHandle.h"
#include "tnHuman.h"
#include "tnJoint.h"
#include "tnJointFunctions.h"
#include "tnMessages.h"
#include "tnPosture.h"
#include "tnRotation.h"
#include "tnScene.h"
#include "tnSite.h"

// Outside the anonymous namespace: PostureTransition, declared in the exported header, holds these.
struct JointAngles {
    std::string name;
    std::vector<float> values;
};

namespace {

using AngleSnapshot = std::vector<JointAngles>;

// Room for every value a joint hands out, at least the seven of a root joint's form.
std::vector<float> valueRoom(tnJoint* joint) { return std::vector<float>(std::max(joint->getNDOFs(), 7) + 1); }

AngleSnapshot takeAngles(tnFigure* figure)
{
    AngleSnapshot snapshot;
    for (tnJoint* joint : gList::snapshot<tnJoint>(figure->getJoints())) {
        std::vector<float> values = valueRoom(joint);
        int n = GetJointAngles(joint, values.data(), 0);
        values.resize(static_cast<size_t>(std::max(n, 0)));
        snapshot.push_back({joint->getName() ? joint->getName() : "", values});
    }
    return snapshot;
}

const JointAngles* entry(const AngleSnapshot& snapshot, const char* name)
{
    for (const JointAngles& e : snapshot)
        if (name && e.name == name)
            return &e;
    return nullptr;
}

tnJoint* jointNamed(tnFigure* figure, const std::string& name)
{
    for (tnJoint* joint : gList::snapshot<tnJoint>(figure->getJoints()))
        if (joint->getName() && name == joint->getName())
            return joint;
    return nullptr;
}

void putHumanBack(tnFigure* figure)
{
    if (!figure->getHuman() || !env)
        return;
    for (tnFigure* f : gList::snapshot<tnFigure>(env->getHumans()))
        if (f == figure)
            return;
    gList::append(&env->humans, figure);
}

}  // namespace

struct PostureTransition {
    tnFigure* figure = nullptr;
    int frames = 0;
    AngleSnapshot target;
    gMatrix start;
    gMatrix targetLocation;
    bool moves = false;  // start and target locations differ
    SimFunc* simFunc = nullptr;
    AngleSnapshot startAngles;
    tnPosture* posture = nullptr;
    int count = 0;
    // A constraint that goes meanwhile is not given back.
    std::vector<tnHandle<tnConstraint>> savedConstraints;
};

namespace {

// A figure that goes ends its transition first (EndPostureTransition in its destructor).
std::map<tnFigure*, PostureTransition*>& running()
{
    static std::map<tnFigure*, PostureTransition*> transitions;
    return transitions;
}

int step(void* data, int) { return PostureTransitionStep(static_cast<PostureTransition*>(data)); }

// The figure gets its constraints back and the tick function goes; the record is freed.
void finishRecord(PostureTransition* t)
{
    auto* figure = static_cast<tnFigureImp*>(t->figure);
    for (const tnHandle<tnConstraint>& saved : t->savedConstraints)
        if (tnConstraint* c = saved.get())
            figure->constraintList().append(c);
    figure->setPostureTransition(0);
    running().erase(t->figure);
    UnbindSimulationFunction(t->simFunc);
    delete t;
}

// Cut short: behaviours run again, a surviving human rejoins the scene's humans.
void abandon(PostureTransition* t, bool figureGoes)
{
    if (!figureGoes)
        putHumanBack(t->figure);
    doHumanBehaviors = 1;
    finishRecord(t);
}

void placeBetween(PostureTransition* t)
{
    float a[3], b[3];
    mattorot(a, "XYZ", t->start.m);
    mattorot(b, "XYZ", t->targetLocation.m);
    float f = static_cast<float>(t->count) / static_cast<float>(t->frames);
    float r[3], p[3];
    for (int i = 0; i < 3; ++i) {
        r[i] = a[i] + (b[i] - a[i]) * f;
        p[i] = t->start.m[3][i] + (t->targetLocation.m[3][i] - t->start.m[3][i]) * f;
    }
    gMatrix m;
    xyztomatrix(m.m, r[0], r[1], r[2]);
    for (int i = 0; i < 3; ++i)
        m.m[3][i] = p[i];
    SetFigureLocation(t->figure, &m);
}

}  // namespace

int BeginPostureTransition(tnFigure* figure, tnPosture* posture, int frames)
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    auto* imp = static_cast<tnFigureImp*>(figure);
    if (!imp || !posture || imp->getPostureTransition())
        return 0;
    imp->setPostureTransition(1);
    auto* t = new PostureTransition;
    t->figure = figure;
    t->posture = posture;
    t->frames = std::max(frames, 0);
    t->startAngles = takeAngles(figure);
    // Where the figure stood: the root site's global transform before the posture moves it.
    tnSite* root = figure->getRoot();
    bool rootKnown = root != nullptr;
    if (rootKnown)
        root->getGlobal(t->start);
    doHumanBehaviors = 0;
    // Null once a placement destroyed the figure: the posture's, before the transition runs, or
    // the one at its start, which ends the running transition as the figure goes.
    tnHandle<tnFigure> placed(figure);
    posture->apply();
    if (!tnDeferredDestruction::standing(placed.get())) {
        doHumanBehaviors = 1;
        delete t;
        return 0;
    }
    t->target = takeAngles(figure);
    GetFigureLocation(figure, &t->targetLocation);
    if (!rootKnown) {
        info("Finding original root site location turned up empty\n");
        t->start = t->targetLocation;
    }
    t->moves = std::memcmp(t->start.m, t->targetLocation.m, sizeof t->start.m) != 0;
    for (tnConstraint* c : gList::snapshot<tnConstraint>(imp->getConstraints()))
        t->savedConstraints.emplace_back(c);
    imp->constraintList().clear();
    for (const JointAngles& e : t->startAngles)
        if (tnJoint* joint = jointNamed(figure, e.name))
            SetJointAngles(joint, e.values.data(), 0);
    // Running before the placement: a figure that the placement destroys ends the transition as
    // it goes, taking its constraints back and freeing the record.
    running()[figure] = t;
    SetFigureLocation(figure, &t->start);
    if (!tnDeferredDestruction::standing(placed.get()))
        return 0;
    t->simFunc = BindSimulationFunction(step, t);
    return 1;
}

int PostureTransitionStep(PostureTransition* t)
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    if (!t)
        return 1;
    tnFigure* figure = t->figure;
    if (t->count >= t->frames) {
        putHumanBack(figure);
        tnPosture* posture = t->posture;
        finishRecord(t);
        // Null once the posture's placement destroyed the figure, and the posture with it.
        tnHandle<tnFigure> placed(figure);
        posture->apply();
        doHumanBehaviors = 1;
        if (!tnDeferredDestruction::standing(placed.get()))
            return 1;
        posture->apply();
        if (tnDeferredDestruction::standing(placed.get()))
            SetBehaviorHoldConstraints(static_cast<tnFigureImp*>(figure));
        return 1;
    }
    ++t->count;
    doHumanBehaviors = 0;
    if (figure->getHuman() && env)
        deletecirclistdata(&env->humans, figure, nullptr, nullptr);
    float frames = static_cast<float>(t->frames);
    for (tnJoint* joint : gList::snapshot<tnJoint>(figure->getJoints())) {
        const JointAngles* from = entry(t->startAngles, joint->getName());
        const JointAngles* to = entry(t->target, joint->getName());
        if (!from || !to)
            continue;
        std::vector<float> values = valueRoom(joint);
        GetJointAngles(joint, values.data(), 0);
        for (size_t i = 0; i < to->values.size() && i < from->values.size() && i < values.size(); ++i)
            values[i] += (to->values[i] - from->values[i]) / frames;
        SetJointAngles(joint, values.data(), 0);
    }
    if (t->moves)
        placeBetween(t);
    return 1;
}

int EndPostureTransition(tnFigure* figure)
{
    auto it = running().find(figure);
    if (it == running().end())
        return 0;
    abandon(it->second, true);
    return 1;
}

int EndPostureTransitionTo(tnPosture* posture)
{
    for (auto& [figure, t] : running())
        if (t->posture == posture) {
            abandon(t, false);
            return 1;
        }
    return 0;
}
