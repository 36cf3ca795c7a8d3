#include "tnFigureConstraints.h"

#include <vector>

#include "ConstraintFiles.h"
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

// Every constraint whose goal may lie on the figure, in the scene's order: those filed under its
// segments and sites, so that no other constraint of the scene is looked at.
std::vector<tnConstraint*> aimedAtFigure(tnFigureImp* figure)
{
    std::vector<const void*> goals;
    for (tnSegment* segment : gList::snapshot<tnSegment>(figure->getSegments())) {
        goals.push_back(segment);
        for (tnSite* site : gList::snapshot<tnSite>(segment->getSites()))
            goals.push_back(site);
    }
    for (tnSite* site : gList::snapshot<tnSite>(figure->getSites()))
        goals.push_back(site);
    return ConstraintFiles::goals().listedUnder(goals);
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
    if (env)
        DropConstraintsAmong(aimedAtFigure(figure), [figure](tnConstraint* constraint) {
            return goalOnFigure(constraint, figure);
        });
    return 1;
}
