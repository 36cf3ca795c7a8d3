#include "tnFigureConstraints.h"

#include <algorithm>
#include <vector>

#include "ConstraintFiles.h"
#include "gList.h"
#include "tnConstraint.h"
#include "tnDeferredDestruction.h"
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

void gatherSites(std::vector<const void*>& goals, gList* sites)
{
    for (gList* node = gList::iterator(sites, nullptr); node; node = gList::iterator(sites, node))
        goals.push_back(static_cast<tnSite*>(node->data));
}

// Every constraint whose goal may lie on the figure, in the scene's order: those filed under its
// segments and sites, so that no other constraint of the scene is looked at. The lists are read
// in place: nothing here deletes.
std::vector<tnConstraint*> aimedAtFigure(tnFigureImp* figure)
{
    if (ConstraintFiles::goals().empty())
        return {};
    std::vector<const void*> goals;
    gList* segments = figure->getSegments();
    for (gList* node = gList::iterator(segments, nullptr); node;
         node = gList::iterator(segments, node)) {
        auto* segment = static_cast<tnSegment*>(node->data);
        goals.push_back(segment);
        if (segment)
            gatherSites(goals, segment->getSites());
    }
    gatherSites(goals, figure->getSites());
    return ConstraintFiles::goals().listedUnder(goals);
}

}  // namespace

namespace {

bool s_chainsCurrent = false;

}  // namespace

void RecomputeConstraintJoints()
{
    DeleteConstraintSets();
    for (tnConstraint* constraint : gList::snapshot<tnConstraint>(env ? env->getConstraints() : nullptr))
        ConstraintJoints(constraint, constraint->getStartJoint());
    s_chainsCurrent = env != nullptr;
}

bool ConstraintChainsCurrent() { return s_chainsCurrent; }

void ConstraintChainsChanged() { s_chainsCurrent = false; }

bool ConstraintsNameJoint(const tnJoint* joint)
{
    return !ConstraintFiles::joints().listedUnder({joint}).empty();
}

std::vector<tnConstraint*> ConstraintsNaming(const std::vector<const void*>& objects)
{
    std::vector<tnConstraint*> found = ConstraintFiles::goals().listedUnder(objects);
    const std::vector<tnConstraint*> ending = ConstraintFiles::ends().listedUnder(objects);
    if (ending.empty())
        return found;
    found.insert(found.end(), ending.begin(), ending.end());
    std::sort(found.begin(), found.end(), [](tnConstraint* a, tnConstraint* b) {
        return env->constraints.placeOf(a) < env->constraints.placeOf(b);
    });
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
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
    // Goes to the end even on a figure that is going: nothing may be left aimed at it.
    tnDeferredDestruction deferred;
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
