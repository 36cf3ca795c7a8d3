#include "tnFigureConstraints.h"

#include <vector>

#include "gList.h"
#include "tnConstraint.h"
#include "tnFigureFunctions.h"
#include "tnFigureImp.h"
#include "tnHumanFunctions.h"
#include "tnJoint.h"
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

void RecomputeConstraintJoints()
{
    DeleteConstraintSets();
    for (tnConstraint* constraint : listed(env ? env->getConstraints() : nullptr))
        ConstraintJoints(constraint, constraint->getStartJoint());
}

// Each deletion may end others (a figure's constraints go with it), so the scan starts again.
void DeleteStartingConstraints(tnFigureImp* figure)
{
    if (!figure || !env)
        return;
    for (bool again = true; again;) {
        again = false;
        for (tnConstraint* constraint : listed(env->getConstraints())) {
            tnJoint* start = constraint->getStartJoint();
            if (start && start->getFigure() == figure) {
                DeleteConstraint(constraint);
                again = true;
                break;
            }
        }
    }
}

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
    for (tnConstraint* constraint : aimed)
        DropAimedConstraint(constraint);
    return 1;
}
