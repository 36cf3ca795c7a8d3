#include "tnFigureConstraints.h"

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
    for (tnConstraint* constraint : gList::snapshot<tnConstraint>(env ? env->getConstraints() : nullptr))
        ConstraintJoints(constraint, constraint->getStartJoint());
}

// Each deletion may end others (a figure's constraints go with it), so the scan starts again.
void DeleteStartingConstraints(tnFigureImp* figure)
{
    if (!figure || !env)
        return;
    for (bool again = true; again;) {
        again = false;
        for (tnConstraint* constraint : gList::snapshot<tnConstraint>(env->getConstraints())) {
            tnJoint* start = constraint->getStartJoint();
            if (start && start->getFigure() == figure) {
                DeleteConstraint(constraint);
                again = true;
                break;
            }
        }
    }
}

// Each list is read once before anything is deleted: constraints leave the lists as they go.
int DeleteFigureConstraints(tnFigureImp* figure)
{
    if (!figure)
        return 1;
    for (tnConstraint* constraint : gList::snapshot<tnConstraint>(figure->getConstraints()))
        DeleteConstraint(constraint);
    DropConstraintsWhere(
        [figure](tnConstraint* constraint) { return goalOnFigure(constraint, figure); });
    return 1;
}
