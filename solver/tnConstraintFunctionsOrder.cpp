// Joint chains and the ordering of constraints into constraint sets.
#include <algorithm>
#include <unordered_map>
#include <vector>

#include "ConstraintJointWatch.h"
#include "ConstraintSet.h"
#include "ConstraintSetRelease.h"
#include "ConstraintTree.h"
#include "JointObjectives.h"
#include "gList.h"
#include "tnConstraint.h"
#include "tnConstraintFunctions.h"
#include "tnFigureImp.h"
#include "tnJointImp.h"
#include "tnMessages.h"
#include "tnScene.h"
#include "tnTree.h"

using constrtree::parentJoint;
using constrtree::walkUp;

namespace {

// True when the segment lies on the path from the joint up to the root.
bool above(tnJointImp* joint, tnSegment* segment)
{
    return walkUp(joint, [&](tnJointImp* j) { return constrtree::entrySegment(j) == segment; });
}

}  // namespace

// Every joint the chain holds is watched, so that the chain goes before any of them does; the
// constraint is filed again under its joints at every end.
gList* ConstraintJoints(tnConstraint* c, tnJoint* start)
{
    if (c == nullptr)
        return nullptr;
    if (jointObjective(c->m_positionType)) {
        if (c->m_joints == nullptr && c->getStartJoint() != nullptr) {
            gList::append(&c->m_joints, c->getStartJoint());
            WatchConstraintJoint(c->getStartJoint());
        }
        c->fileJoints();
        return c->m_joints;
    }
    if (start != nullptr)
        c->takeStartJoint(start);
    gList::destroy(&c->m_joints, nullptr);
    auto* top = static_cast<tnJointImp*>(start);
    if (top != nullptr && top->isRootJoint()) {
        gList::append(&c->m_joints, top);
        c->fileJoints();
        return c->m_joints;
    }
    tnSegment* segment = c->getEndEffectorSegment();
    if (segment == nullptr) {
        c->fileJoints();
        return nullptr;
    }
    bool met = walkUp(parentJoint(segment), [&](tnJointImp* joint) {
        if (joint->getNDOFs() > 0) {
            gList::insert(&c->m_joints, joint);
            WatchConstraintJoint(joint);
        }
        return joint == top;
    });
    if (top != nullptr && !met && above(top, segment))
        gList::destroy(&c->m_joints, nullptr);
    c->fileJoints();
    return c->m_joints;
}

// ---- Ordering ----

namespace {

using Group = std::vector<tnConstraint*>;

tnJointImp* firstJoint(tnConstraint* c)
{
    gList* chain = c->getJoints();
    return chain ? static_cast<tnJointImp*>(chain->next->data) : nullptr;
}

// Priority first; then the chain that starts nearer the root.
int CompareConstraintOrder(tnConstraint* a, tnConstraint* b)
{
    if (a->getPriority() != b->getPriority())
        return a->getPriority() < b->getPriority() ? -1 : 1;
    int da = firstJoint(a)->getDepth(), db = firstJoint(b)->getDepth();
    return da < db ? -1 : (da > db ? 1 : 0);
}

// The limit-spring constraints of the joints the group's chains pass, ahead of the group's own.
Group AddJointConstraints(const Group& group)
{
    Group springs;
    auto known = [&](tnConstraint* c) {
        return std::find(springs.begin(), springs.end(), c) != springs.end() ||
               std::find(group.begin(), group.end(), c) != group.end();
    };
    for (tnConstraint* c : group)
        for (tnJointImp* joint : gList::snapshot<tnJointImp>(c->getJoints()))
            for (tnConstraint* spring : gList::snapshot<tnConstraint>(*joint->getLimitSprings()))
                if (!known(spring))
                    springs.push_back(spring);
    springs.insert(springs.end(), group.begin(), group.end());
    return springs;
}

// The scene's ordering takes back the sets kept over a drop that the same list would make.
ConstraintSet* makeSet(const Group& group, bool scene)
{
    gList* list = nullptr;
    for (tnConstraint* c : AddJointConstraints(group))
        gList::append(&list, c);
    ConstraintSet* set = scene ? RemakeConstraintSet(list) : GenConstraintSet(list);
    gList::destroy(&list, nullptr);
    return set;
}

// Groups constraints level by level: a constraint joins the group anchored at the first joint on
// its way to the root that anchors one, or anchors a new group at its chain's top joint. Every
// pending group becomes a set at the end of its level, wherever it is anchored.
class Ordering {
public:
    explicit Ordering(bool scene) : m_scene(scene) {}

    void place(tnConstraint* c)
    {
        tnJointImp* top = firstJoint(c);
        tnJointImp* anchor = nullptr;
        walkUp(top, [&](tnJointImp* joint) {
            auto pending = m_pending.find(joint);
            if (pending == m_pending.end() || pending->second.empty())
                return false;
            anchor = joint;
            return true;
        });
        if (anchor == nullptr) {
            anchor = top;
            m_groups++;
        }
        m_pending[anchor].push_back(c);
    }

    void endLevel()
    {
        for (tnJointImp* joint : gList::snapshot<tnJointImp>(env->joints))
            makeSetAt(joint);
        for (tnFigure* figure : gList::snapshot<tnFigure>(env->figures))
            makeSetAt(static_cast<tnFigureImp*>(figure)->getRootJointImp());
        for (auto& pending : m_pending)
            makeSetFrom(pending.second);
        m_pending.clear();
    }

    // The sets in priority order, each with its share of the time limit, appended to the list.
    void hand(gList** sets, int timeLimit)
    {
        std::stable_sort(m_sets.begin(), m_sets.end(), [](ConstraintSet* a, ConstraintSet* b) {
            return CompareSetPriority(&a, &b) < 0;
        });
        int share = m_groups > 0 ? static_cast<int>(static_cast<float>(timeLimit) / m_groups) : 0;
        for (ConstraintSet* set : m_sets) {
            set->timeShare = share;
            gList::append(sets, set);
        }
    }

private:
    void makeSetAt(tnJointImp* joint)
    {
        auto pending = m_pending.find(joint);
        if (pending != m_pending.end())
            makeSetFrom(pending->second);
    }

    void makeSetFrom(Group& group)
    {
        if (group.empty())
            return;
        if (ConstraintSet* set = makeSet(group, m_scene))
            m_sets.push_back(set);
        group.clear();
    }

    std::unordered_map<tnJointImp*, Group> m_pending;
    std::vector<ConstraintSet*> m_sets;
    int m_groups = 0;
    bool m_scene;
};

// Candidates in list order, sorted for grouping; each has a chain.
Group candidates(gList* list, bool takeOff)
{
    Group out;
    for (tnConstraint* c : gList::snapshot<tnConstraint>(list)) {
        if ((!takeOff && !c->isActive()) || c->hasFlag(tnConstraint::CF_UNREGISTERED))
            continue;
        if (c->getJoints() == nullptr)
            ConstraintJoints(c, c->getStartJoint());
        if (c->getJoints() != nullptr)
            out.push_back(c);
    }
    std::stable_sort(out.begin(), out.end(), [](tnConstraint* a, tnConstraint* b) {
        return CompareConstraintOrder(a, b) < 0;
    });
    return out;
}

void order(const Group& sorted, gList** sets, int timeLimit, bool scene)
{
    Ordering ordering(scene);
    for (size_t i = 0; i < sorted.size(); i++) {
        if (sorted[i]->getPriority() >= 0)
            ordering.place(sorted[i]);
        if (i + 1 == sorted.size() || sorted[i + 1]->getPriority() != sorted[i]->getPriority())
            ordering.endLevel();
    }
    ordering.hand(sets, timeLimit);
}

}  // namespace

int CompareSetPriority(const void* a, const void* b)
{
    const auto* sa = static_cast<ConstraintSet* const*>(a);
    const auto* sb = static_cast<ConstraintSet* const*>(b);
    if (!sa || !sb || !*sa || !*sb) {
        error("CompareSetPriority: no set\n");
        return 0;
    }
    int pa = (*sa)->priority;
    int pb = (*sb)->priority;
    return pa < pb ? -1 : (pa > pb ? 1 : 0);
}

void OrderConstraints(int timeLimit)
{
    if (env == nullptr)
        return;
    if (!env->isCleanTree())
        MkTamselTree();
    gList::destroy(&env->constraintSets, releaseSet);
    gList::destroy(&explicitSets, releaseSet);
    order(candidates(env->constraints, false), &env->constraintSets, timeLimit, true);
    ForgetKeptConstraintSets();
}

void OrderSetOfConstraints(gList* constraints, gList** sets, int timeLimit)
{
    if (sets == nullptr || env == nullptr)
        return;
    gList::destroy(sets, releaseSet);
    order(candidates(constraints, true), sets, timeLimit, false);
}
