#include "tnFigureConstraints.h"

#include <vector>

#include "gList.h"
#include "gMatrix.h"
#include "tnConstraint.h"
#include "tnFigureFunctions.h"
#include "tnFigureImp.h"
#include "tnHumanFunctions.h"
#include "tnScene.h"
#include "tnSegment.h"
#include "tnSite.h"

namespace {

std::vector<tnConstraint*> listed(gList* list)
{
    std::vector<tnConstraint*> out;
    for (gList* node = circlistiterator(list, nullptr); node; node = circlistiterator(list, node))
        out.push_back(static_cast<tnConstraint*>(node->data));
    return out;
}

bool goalOnFigure(tnConstraint* constraint, tnFigure* figure)
{
    if (tnSite* site = constraint->getGoalSite())
        return site->getFigure() == figure;
    tnSegment* segment = constraint->getGoalSegment();
    return segment && segment->getFigure() == figure;
}

}  // namespace

// The solver builds no sets yet, so there are none to drop.
void DeleteConstraintSets() {}

// Chains come with the constraint function layer; until then no constraint has one.
gList* ConstraintJoints(tnConstraint*, tnJoint*) { return nullptr; }

// Both collections are taken before anything is deleted: constraints leave the lists as they go.
int DeleteFigureConstraints(tnFigureImp* figure)
{
    if (!figure)
        return 1;
    for (tnConstraint* constraint : listed(figure->getConstraints()))
        DeleteConstraint(constraint);
    std::vector<tnConstraint*> aimed;
    for (tnConstraint* constraint : listed(env ? env->getConstraints() : nullptr))
        if (goalOnFigure(constraint, figure))
            aimed.push_back(constraint);
    for (tnConstraint* constraint : aimed) {
        if (constraint->isBehavior()) {
            ReleaseBehaviorConstraint(constraint);
            gMatrix identity;
            constraint->setGoalTransform(&identity);
        } else {
            DeleteConstraint(constraint);
        }
    }
    return 1;
}
