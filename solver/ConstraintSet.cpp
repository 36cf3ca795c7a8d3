#include "ConstraintSet.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <unordered_map>

#include "ConstraintRows.h"
#include "ConstraintSetRelease.h"
#include "JointObjectives.h"
#include "gList.h"
#include "tnConstraint.h"
#include "tnConstraintFunctions.h"
#include "tnFigureConstraints.h"
#include "tnGroupJoints.h"
#include "tnJointFunctions.h"
#include "tnJointImp.h"
#include "tnMessages.h"
#include "tnScene.h"
#include "tnSegmentImp.h"
#include "tnSite.h"
#include "tnTree.h"

int reachreturn = -1;
const char* reachreasons[5] = {"DON", "EPS", "MIN", "TIM", "FUN"};
int explicitEvaluation = 0;
gList* explicitSets = nullptr;
ConstraintSet* currentSet = nullptr;

namespace {

// Joints without values, frozen ones and those the figure model excludes take no part.
bool solvable(tnJointImp* joint)
{
    return joint->getNDOFs() > 0 && !joint->getFrozen() &&
           (joint->getJointFlags() & tnJointImp::JF_EXCLUDED) == 0;
}

void freeChains(ConstraintSet* set)
{
    for (ConstraintChain& chain : set->chains)
        gList::destroy(&chain.joints, nullptr);
    set->chains.clear();
}

// The block that holds the joint's variables: its group's when it belongs to one; -1 if none.
int FindVariableBlock(const ConstraintSet* set, tnJointImp* joint)
{
    tnGroupJoints* group = joint->getGroup();
    for (size_t b = 0; b < set->blocks.size(); b++) {
        const VariableBlock& block = set->blocks[b];
        if (group ? block.joints.holds(group) : (block.group == 0 && block.joint.holds(joint)))
            return static_cast<int>(b);
    }
    return -1;
}

int AddVariableBlock(ConstraintSet* set, tnJointImp* joint, tnGroupJoints* group, int first)
{
    VariableBlock block{group ? 1 : 0, group ? nullptr : joint, group, 0, first};
    block.count = group ? group->getParameterCount() : joint->getNDOFs();
    set->blocks.push_back(block);
    return static_cast<int>(set->blocks.size()) - 1;
}

// The distinct solvable joints of all the chains, in order of first appearance.
std::vector<tnJointImp*> collectjoints(const ConstraintSet* set)
{
    std::vector<tnJointImp*> joints;
    for (int i = 0; i < set->count; i++)
        for (tnJointImp* joint : gList::snapshot<tnJointImp>(set->constraints[i]->getJoints()))
            if (solvable(joint) && !joint->getWorkMark()) {
                joint->setWorkMark(1);
                joints.push_back(joint);
            }
    for (tnJointImp* joint : joints)
        joint->setWorkMark(0);
    return joints;
}

// Marks joints and remembers them so that every mark can be cleared again.
class Marks {
public:
    ~Marks() { clear(); }
    void mark(tnJointImp* joint)
    {
        if (joint != nullptr && !joint->getWorkMark()) {
            joint->setWorkMark(1);
            m_marked.push_back(joint);
        }
    }
    void clear()
    {
        for (tnJointImp* joint : m_marked)
            joint->setWorkMark(0);
        m_marked.clear();
    }

private:
    std::vector<tnJointImp*> m_marked;
};

void markGroup(Marks& marks, tnGroupJoints* group)
{
    for (int k = 0; k < group->getMemberCount(); k++)
        marks.mark(static_cast<tnJointImp*>(group->getMember(k)->joint.get()));
}

// Numbers the variables: one block per joint or group in order of first use.
bool numberChains(ConstraintSet* set, int& v)
{
    Marks marks;
    for (int i = 0; i < set->count; i++) {
        ConstraintChain& chain = set->chains[static_cast<size_t>(i)];
        for (tnJointImp* joint : gList::snapshot<tnJointImp>(set->constraints[i]->getJoints())) {
            if (!solvable(joint))
                continue;
            int b;
            if (joint->getWorkMark()) {
                b = FindVariableBlock(set, joint);
                if (b < 0) {
                    error("joint should have been found \n");
                    return false;
                }
            } else {
                tnGroupJoints* group = joint->getGroup();
                if (group)
                    markGroup(marks, group);
                marks.mark(joint);
                b = AddVariableBlock(set, joint, group, v);
                v += set->blocks.back().count;
            }
            gList::append(&chain.joints, joint);
            chain.blocks.push_back(b);
        }
    }
    return true;
}

// Every other joint of the set that moves a constraint's end effector joins its chain.
bool extendChains(ConstraintSet* set, const std::vector<tnJointImp*>& gathered)
{
    for (int i = 0; i < set->count; i++) {
        tnConstraint* c = set->constraints[i];
        if (jointObjective(c))
            continue;
        tnSegmentImp* end = EndEffectorSegment(c);
        ConstraintChain& chain = set->chains[static_cast<size_t>(i)];
        Marks own;
        for (tnJointImp* joint : gList::snapshot<tnJointImp>(chain.joints))
            own.mark(joint);
        for (tnJointImp* joint : gathered) {
            if (joint->getWorkMark() || end == nullptr || joint->getRootSite() == nullptr)
                continue;
            auto* entry = static_cast<tnSegmentImp*>(joint->getRootSite()->getSegment());
            if (Reachable(entry, end) != joint)
                continue;
            int b = FindVariableBlock(set, joint);
            if (b < 0) {
                error("Something Wrong with global chain organization. \n");
                return false;
            }
            gList::append(&chain.joints, joint);
            chain.blocks.push_back(b);
        }
    }
    return true;
}

// Numbers the set's variables and fills each constraint's chain; the variable count, or 0 (with
// no blocks and empty chains) after an error.
int GenConstraintChains(ConstraintSet* set)
{
    set->blocks.clear();
    freeChains(set);
    set->chains.resize(static_cast<size_t>(set->count));
    std::vector<tnJointImp*> gathered = collectjoints(set);
    int v = 0;
    bool ok = numberChains(set, v);
    if (ok && v > SET_MAX_VARS) {
        error("Too many dofs --- more than %d\n", SET_MAX_VARS);
        ok = false;
    }
    ok = ok && extendChains(set, gathered);
    if (!ok) {
        set->blocks.clear();
        freeChains(set);
        set->chains.resize(static_cast<size_t>(set->count));
        return 0;
    }
    for (tnJointImp* joint : gathered)
        GetJointAxes(joint);
    return v;
}

void recordScaledBlocks(ConstraintSet* set)
{
    set->scaled.clear();
    for (size_t b = 0; b < set->blocks.size(); b++) {
        const VariableBlock& block = set->blocks[b];
        if (block.group ? block.joints.get()->getParameterWeights() != nullptr
                        : block.joint.get()->getWeightCache() != nullptr)
            set->scaled.push_back(static_cast<int>(b));
    }
}

}  // namespace

namespace {

// What GenConstraintSet reads to number the listed constraints' joints, once their chains are
// walked: which constraints take part, their priorities, objectives and end effectors, and each
// chain joint with its group, size, solvability and place in the tree.
std::vector<const void*> shapeOf(const std::vector<tnConstraint*>& listed)
{
    std::vector<const void*> shape;
    auto number = [&shape](long value) {
        shape.push_back(reinterpret_cast<const void*>(static_cast<intptr_t>(value)));
    };
    std::vector<tnGroupJoints*> groups;
    number(explicitEvaluation);
    for (tnConstraint* c : listed) {
        shape.push_back(c);
        number(c->isActive());
        number(c->getPriority());
        number(jointObjective(c));
        shape.push_back(EndEffectorSegment(c));
        shape.push_back(c->getJoints());
        for (tnJointImp* joint : gListItems<tnJointImp>(c->getJoints())) {
            tnGroupJoints* group = joint->getGroup();
            shape.insert(shape.end(), {joint, group, joint->getRootSite()});
            number(solvable(joint));
            number(group ? group->getParameterCount() : joint->getNDOFs());
            if (group == nullptr || std::find(groups.begin(), groups.end(), group) != groups.end())
                continue;
            groups.push_back(group);
            for (int k = 0; k < group->getMemberCount(); k++)
                shape.push_back(group->getMember(k)->joint.get());
            shape.push_back(nullptr);
        }
        shape.push_back(nullptr);
    }
    return shape;
}

// The parts of a new set that read the joints' current axes, weights and limits.
ConstraintSet* finishSet(ConstraintSet* set)
{
    set->rows.resize(SET_MAX_ROWS);
    set->bounds.resize(SET_MAX_ROWS);
    std::vector<float> start(static_cast<size_t>(set->nvars) + 1);
    if (BuildLimitRows(set, start.data(), false) < 0) {
        DeleteConstraintSet(set);
        return nullptr;
    }
    recordScaledBlocks(set);
    return set;
}

// Sets that DropConstraintSetsOf kept, under the first constraint of the list each was made from.
std::unordered_multimap<const tnConstraint*, ConstraintSet*>& kept()
{
    static std::unordered_multimap<const tnConstraint*, ConstraintSet*> sets;
    return sets;
}

// Whether the set reaches one of the figures: through a constraint's end effector or goal, or a
// joint it numbers (a group through its first member).
bool reaches(ConstraintSet* set, const std::vector<tnFigure*>& figures)
{
    auto listed = [&figures](tnFigure* figure) {
        return figure != nullptr &&
               std::find(figures.begin(), figures.end(), figure) != figures.end();
    };
    for (int i = 0; i < set->count; i++) {
        tnConstraint* c = set->constraints[i];
        tnSegmentImp* goal = GoalSegment(c);
        if (listed(c->getEndEffectorFigure()) || (goal && listed(goal->getFigure())))
            return true;
    }
    for (const VariableBlock& block : set->blocks) {
        tnGroupJoints* group = block.joints.get();
        tnJoint* joint = block.joint.get();
        if (group != nullptr && group->getMemberCount() > 0)
            joint = group->getMember(0)->joint.get();
        if (joint != nullptr && listed(joint->getFigure()))
            return true;
    }
    return false;
}

}  // namespace

ConstraintSet* GenConstraintSet(gList* constraints)
{
    std::vector<tnConstraint*> listed = gList::snapshot<tnConstraint>(constraints);
    std::vector<tnConstraint*> members;
    for (tnConstraint* c : listed)
        if (c->isActive() || explicitEvaluation)
            members.push_back(c);
    auto* set = new (std::nothrow) ConstraintSet{};
    if (set == nullptr)
        return nullptr;
    set->constraints = new (std::nothrow) tnConstraint*[members.size() + 1];
    if (set->constraints == nullptr) {
        delete set;
        return nullptr;
    }
    set->count = static_cast<int>(members.size());
    set->reason = -1;
    for (int i = 0; i < set->count; i++) {
        tnConstraint* c = members[static_cast<size_t>(i)];
        set->constraints[i] = c;
        if (c->getJoints() == nullptr)
            ConstraintJoints(c, c->getStartJoint());
    }
    for (int i = 0; i < set->count; i++) {
        set->priority = set->constraints[i]->getPriority();
        if (set->priority >= 0)
            break;
    }
    set->nvars = GenConstraintChains(set);
    set->shape = shapeOf(listed);
    return finishSet(set);
}

// A member without a chain would have one walked by a new set: such a list is made anew.
ConstraintSet* RemakeConstraintSet(gList* constraints)
{
    std::vector<tnConstraint*> listed = gList::snapshot<tnConstraint>(constraints);
    auto& sets = kept();
    auto range = listed.empty() ? std::make_pair(sets.end(), sets.end()) : sets.equal_range(listed[0]);
    const std::vector<const void*> shape = shapeOf(listed);
    auto found = std::find_if(range.first, range.second, [&](const auto& entry) {
        return entry.second->shape == shape && !BlocksGone(entry.second);
    });
    if (found == range.second ||
        std::any_of(listed.begin(), listed.end(), [](tnConstraint* c) {
            return (c->isActive() || explicitEvaluation) && c->getJoints() == nullptr;
        }))
        return GenConstraintSet(constraints);
    ConstraintSet* set = found->second;
    sets.erase(found);
    set->reason = -1;
    if (!set->blocks.empty())
        for (tnJointImp* joint : collectjoints(set))
            GetJointAxes(joint);
    return finishSet(set);
}

void ForgetKeptConstraintSets()
{
    auto& sets = kept();
    for (auto& entry : sets)
        DeleteConstraintSet(entry.second);
    sets.clear();
}

int DeleteConstraintSet(ConstraintSet* set)
{
    if (set == nullptr)
        return 1;
    if (currentSet == set)
        currentSet = nullptr;
    freeChains(set);
    delete[] set->constraints;
    delete set;
    return 1;
}

namespace {

// The segment a goal hangs on: a site goal's segment included, so that a moving goal site wakes
// its set.
tnSegmentImp* goalSegmentOf(tnConstraint* c)
{
    if (tnSegmentImp* segment = GoalSegment(c))
        return segment;
    tnSite* site = c->getGoalSite();
    return site ? static_cast<tnSegmentImp*>(site->getSegment()) : nullptr;
}

bool movedSince(tnSegmentImp* segment, const tnConstraint* c)
{
    return !segment->getNodeFlag(tnNode::NF_VALID) || segment->getTimestamp() > c->getTimestamp();
}

}  // namespace

// The explicit sets go too: they number the same joints and hold the same constraints, and a
// constraint or joint that goes must leave no set behind.
void DeleteConstraintSets()
{
    if (env != nullptr)
        gList::destroy(&env->constraintSets, releaseSet);
    gList::destroy(&explicitSets, releaseSet);
    ForgetKeptConstraintSets();
}

// A set kept here is no longer the one being solved, as if it had been freed: a solve under way
// stops.
void DropConstraintSetsOf(const std::vector<tnFigure*>& figures)
{
    if (env == nullptr || figures.empty() ||
        std::find(figures.begin(), figures.end(), nullptr) != figures.end()) {
        DeleteConstraintSets();
        return;
    }
    gList::destroy(&explicitSets, releaseSet);
    // Sets an earlier drop kept may reach these figures too: the shape does not tell a tree
    // changed under them.
    for (auto at = kept().begin(); at != kept().end();) {
        if (reaches(at->second, figures)) {
            DeleteConstraintSet(at->second);
            at = kept().erase(at);
        } else {
            ++at;
        }
    }
    for (ConstraintSet* set : gList::snapshot<ConstraintSet>(env->constraintSets)) {
        if (currentSet == set)
            currentSet = nullptr;
        if (reaches(set, figures) || set->shape.size() < 2)
            DeleteConstraintSet(set);
        else
            kept().emplace(static_cast<const tnConstraint*>(set->shape[1]), set);
    }
    gList::destroy(&env->constraintSets, nullptr);
}

int ConstraintSetOutOfDate(ConstraintSet* set)
{
    if (set == nullptr)
        return 0;
    if (set->reason == 3)
        return 1;
    for (int i = 0; i < set->count; i++) {
        tnConstraint* c = set->constraints[i];
        if (jointObjective(c)) {
            gList* chain = c->getJoints();
            auto* joint = chain ? static_cast<tnJointImp*>(chain->next->data) : nullptr;
            if (joint != nullptr && joint->getTimestamp() > c->getTimestamp())
                return 1;
            continue;
        }
        if (tnSegmentImp* end = EndEffectorSegment(c)) {
            if (movedSince(end, c)) {
                GetSegmentGlobal(end, nullptr);
                return 1;
            }
        }
        tnSegmentImp* goal = goalSegmentOf(c);
        if (goal != nullptr && movedSince(goal, c))
            return 1;
    }
    return 0;
}

int StoreVariables(float* x, int n)
{
    ConstraintSet* set = currentSet;
    if (set == nullptr)
        return 0;
    int i = 0;
    bool solving = set->solvingJoints.size() == set->blocks.size();
    for (size_t b = 0; b < set->blocks.size(); b++) {
        const VariableBlock& block = set->blocks[b];
        if (i + block.count > n) {
            error(block.group ? "# of joint parameter doesn't match\n"
                              : "# of joint parameter does not match \n");
            return 0;
        }
        tnGroupJoints* group = solving ? set->solvingGroups[b] : block.joints.get();
        tnJointImp* joint = solving ? set->solvingJoints[b] : block.joint.get();
        if (group)
            StoreGroupValues(group, x + i);
        else if (joint)
            StoreJointValues(joint, x + i);
        i += block.count;
    }
    return 1;
}

void MultiRestoreScale(float* v, int n)
{
    ConstraintSet* set = currentSet;
    if (set == nullptr || v == nullptr)
        return;
    bool solving = set->solvingJoints.size() == set->blocks.size();
    for (int b : set->scaled) {
        size_t k = static_cast<size_t>(b);
        const VariableBlock& block = set->blocks[k];
        tnGroupJoints* group = solving ? set->solvingGroups[k] : block.joints.get();
        tnJointImp* joint = solving ? set->solvingJoints[k] : block.joint.get();
        const float* weights = group ? group->getParameterWeights()
                                     : (joint ? joint->getWeightCache() : nullptr);
        if (weights == nullptr)
            continue;
        for (int j = 0; j < block.count && block.first + j < n; j++)
            v[block.first + j] *= weights[j];
    }
}
