// When a watched joint goes, the constraints that named it follow: a rest-angle or limit-spring
// constraint on it goes too, one that started at it or whose chain passed through it is chained
// again from its end effector, and the constraint sets, which number its values, are dropped.
#include "ConstraintJointWatch.h"

#include <string>
#include <unordered_map>
#include <vector>

#include "ConstraintFiles.h"
#include "JointObjectives.h"
#include "gList.h"
#include "tnConstraint.h"
#include "tnConstraintFunctions.h"
#include "tnFigureConstraints.h"
#include "tnFigureFunctions.h"
#include "tnJoint.h"
#include "tnMessages.h"
#include "tnObserver.h"
#include "tnScene.h"

namespace {

class JointWatch;

// One watch per watched joint; a watch leaves the map, and goes, when its joint tells it UP_GONE.
// The map is never freed, so that joints deleted late in the process's exit still find it.
std::unordered_map<const tnJoint*, JointWatch*>& watches()
{
    static auto* map = new std::unordered_map<const tnJoint*, JointWatch*>;
    return *map;
}

bool chainHolds(const tnConstraint* c, const tnJoint* joint)
{
    for (tnJoint* j : gListItems<tnJoint>(c->getJoints()))
        if (j == joint)
            return true;
    return false;
}

const char* nameOf(const tnConstraint* c) { return c->getName() ? c->getName() : ""; }

// A start handle that reads null while it holds the address is the deleted joint's own.
bool startedAtDeleted(const tnConstraint* c, const tnJoint* joint)
{
    return c->startJointIs(joint) && c->getStartJoint() == nullptr;
}

// The constraints that may name the joint, in the scene's order, without walking the others.
std::vector<tnConstraint*> naming(const tnJoint* joint)
{
    return ConstraintFiles::joints().listedUnder({joint});
}

void jointDeleted(const tnJoint* joint)
{
    std::vector<tnConstraint*> doomed;
    for (tnConstraint* c : naming(joint)) {
        bool started = startedAtDeleted(c, joint);
        if (started && jointObjective(c)) {
            doomed.push_back(c);
        } else if (started || chainHolds(c, joint)) {
            warning("constraint %s: a joint of its chain was deleted; the chain is made again "
                    "from its end effector\n", nameOf(c));
            c->forgetJoint(joint);
        }
    }
    DeleteConstraintSets();
    for (tnConstraint* c : doomed)
        DeleteConstraint(c);
}

class JointWatch : public tnObserver {
public:
    JointWatch(tnJoint* joint, const std::string& name)
        : tnObserver(name.c_str(), "constraint joint watch", joint, UP_GONE), m_joint(joint)
    {
    }

    // The joint has let the watch go and the map forgets it, so nothing else names it: it is
    // freed at once rather than waiting for a purge that only a simulation step runs.
    void update(updateProtocol protocol) override
    {
        if (protocol != UP_GONE || m_joint == nullptr)
            return;
        const tnJoint* joint = m_joint;
        m_joint = nullptr;
        watches().erase(joint);
        forgetSubject();
        // The object registry has let a deleted joint go before its observers hear of it. A live
        // joint's observers were all sent away (its figure is merged or taken down): its figure
        // code has it watched again at once (KeepWatchingJoint).
        if (tnObject::liveSerial(joint) == 0)
            jointDeleted(joint);
        dispose();
    }

private:
    const tnJoint* m_joint;  // identity only: null once the joint told its watch it went
};

}  // namespace

void KeepWatchingJoint(tnJoint* joint)
{
    if (joint == nullptr || watches().count(joint) != 0)
        return;
    for (tnConstraint* c : naming(joint))
        if (c->getStartJoint() == joint || chainHolds(c, joint)) {
            WatchConstraintJoint(joint);
            return;
        }
}

void WatchConstraintJoint(tnJoint* joint)
{
    if (joint == nullptr)
        return;
    JointWatch*& watch = watches()[joint];
    // A name of its own from the start keeps the observer's uniqueness search to one pass.
    static unsigned long count = 0;
    if (watch == nullptr)
        watch = new JointWatch(joint, "constraint joint watch " + std::to_string(++count));
}
