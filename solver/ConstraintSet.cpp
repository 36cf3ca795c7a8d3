#include "ConstraintSet.h"

#include <new>
#include <vector>

#include "gList.h"
#include "tnConstraint.h"
#include "tnConstraintFunctions.h"
#include "tnScene.h"
#include "tnTree.h"

int explicitEvaluation = 0;
gList* explicitSets = nullptr;

ConstraintSet* GenConstraintSet(gList* constraints)
{
    std::vector<tnConstraint*> members;
    for (tnConstraint* c : gList::snapshot<tnConstraint>(constraints))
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
    return set;
}

int DeleteConstraintSet(ConstraintSet* set)
{
    if (set != nullptr)
        delete[] set->constraints;
    delete set;
    return 1;
}

namespace {

int releaseSet(void* set)
{
    return DeleteConstraintSet(static_cast<ConstraintSet*>(set));
}

}  // namespace

void DeleteConstraintSets()
{
    if (env != nullptr)
        gList::destroy(&env->constraintSets, releaseSet);
}

void EvaluateSetOfConstraints(gList* constraints, int timeLimit, float, int (*)())
{
    if (env != nullptr && !env->isCleanTree())
        MkTamselTree();
    OrderSetOfConstraints(constraints, &explicitSets, timeLimit);
}
