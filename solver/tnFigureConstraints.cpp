#include "tnFigureConstraints.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "ConstraintFiles.h"
#include "gList.h"
#include "tnConstraint.h"
#include "tnDeferredDestruction.h"
#include "tnFigureFunctions.h"
#include "tnFigureImp.h"
#include "tnHandle.h"
#include "tnHumanFunctions.h"
#include "tnJoint.h"
#include "tnJointImp.h"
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

void gatherJoints(std::vector<const void*>& keys, gList* joints)
{
    for (gList* node = gList::iterator(joints, nullptr); node; node = gList::iterator(joints, node))
        keys.push_back(static_cast<tnJoint*>(node->data));
}

// The figure's segments and sites: the addresses goals and end effectors on it are filed under.
std::vector<const void*> partsOf(tnFigureImp* figure)
{
    std::vector<const void*> parts;
    gList* segments = figure->getSegments();
    for (gList* node = gList::iterator(segments, nullptr); node;
         node = gList::iterator(segments, node)) {
        auto* segment = static_cast<tnSegment*>(node->data);
        parts.push_back(segment);
        if (segment)
            gatherSites(parts, segment->getSites());
    }
    gatherSites(parts, figure->getSites());
    return parts;
}

// Every constraint whose goal may lie on the figure, in the scene's order: those filed under its
// segments and sites, so that no other constraint of the scene is looked at. The lists are read
// in place: nothing here deletes.
std::vector<tnConstraint*> aimedAtFigure(tnFigureImp* figure)
{
    if (ConstraintFiles::goals().empty())
        return {};
    return ConstraintFiles::goals().listedUnder(partsOf(figure));
}

// Both lists as one, in the scene's order, each constraint once.
std::vector<tnConstraint*> merged(std::vector<tnConstraint*> found,
                                  const std::vector<tnConstraint*>& more)
{
    if (more.empty())
        return found;
    found.insert(found.end(), more.begin(), more.end());
    std::sort(found.begin(), found.end(), [](tnConstraint* a, tnConstraint* b) {
        return env->constraints.placeOf(a) < env->constraints.placeOf(b);
    });
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

// Constraints made, or given another end effector, start joint or objective, since the last
// rebuild: their chains were never walked on the tree as it stands.
std::unordered_set<tnConstraint*>& unchained()
{
    static auto* constraints = new std::unordered_set<tnConstraint*>;
    return *constraints;
}

// Whether the last whole recompute stands for every chain but those wanted again: a change whose
// constraints are not known clears it until the next whole recompute.
bool s_chainsCurrent = false;

// Joints of a figure whose DOF count changed since the last rebuild.
std::unordered_map<const void*, tnHandle<tnJoint>>& recounted()
{
    static auto* joints = new std::unordered_map<const void*, tnHandle<tnJoint>>;
    return *joints;
}

// A chain passing a joint ends on its figure, starts at one of its joints or passes the figure's
// root joint, which always has DOFs: so the recounted joints' figures join the figures redone.
// False when that cannot stand for them: a joint or figure that went, or a root joint recounted
// on a figure that others hang from (a chain from those may pass it without naming it).
bool addRecountedFigures(std::vector<tnFigure*>& figures)
{
    std::unordered_set<const tnFigure*> known(figures.begin(), figures.end());
    for (const auto& entry : recounted()) {
        auto* joint = static_cast<tnJointImp*>(entry.second.get());
        tnFigure* figure = joint ? joint->getFigure() : nullptr;
        if (!figure || env->figurePlace(figure) == 0)
            return false;
        if (joint == static_cast<tnFigureImp*>(figure)->getRootJointImp() && figure->getAttached())
            return false;
        if (known.insert(figure).second)
            figures.push_back(figure);
    }
    return true;
}

}  // namespace

void ChainWanted(tnConstraint* constraint) { unchained().insert(constraint); }

void ChainUnwanted(tnConstraint* constraint) { unchained().erase(constraint); }

void RecomputeConstraintJoints()
{
    unchained().clear();
    recounted().clear();
    DeleteConstraintSets();
    for (tnConstraint* constraint : gList::snapshot<tnConstraint>(env ? env->getConstraints() : nullptr))
        ConstraintJoints(constraint, constraint->getStartJoint());
    s_chainsCurrent = env != nullptr;
}

bool ConstraintChainsCurrent()
{
    return s_chainsCurrent && unchained().empty() && recounted().empty();
}

void ConstraintChainsChanged(tnJoint* joint)
{
    if (!joint || !joint->getFigure())
        s_chainsCurrent = false;
    else
        recounted()[joint] = joint;
}

bool ConstraintsNameJoint(const tnJoint* joint)
{
    return !ConstraintFiles::joints().listedUnder({joint}).empty();
}

// A chain runs from its end effector up to its start joint: one that neither ends on the figures
// nor names a joint of theirs keeps to other figures, unless it was never walked.
void RecomputeConstraintJoints(const std::vector<tnFigure*>& redone)
{
    std::vector<tnFigure*> figures = redone;
    if (!s_chainsCurrent || !addRecountedFigures(figures)) {
        RecomputeConstraintJoints();
        return;
    }
    recounted().clear();
    DropConstraintSetsOf(figures);
    std::vector<const void*> parts, joints;
    for (tnFigure* figure : figures) {
        auto* imp = static_cast<tnFigureImp*>(figure);
        const std::vector<const void*> own = partsOf(imp);
        parts.insert(parts.end(), own.begin(), own.end());
        gatherJoints(joints, imp->getJoints());
        joints.push_back(static_cast<tnJoint*>(imp->getRootJointImp()));
    }
    std::vector<tnConstraint*> wanted;
    for (tnConstraint* constraint : unchained())
        if (env->constraints.placeOf(constraint) != 0)
            wanted.push_back(constraint);
    unchained().clear();
    wanted = merged(merged(ConstraintFiles::ends().listedUnder(parts),
                           ConstraintFiles::joints().listedUnder(joints)),
                    wanted);
    for (tnConstraint* constraint : wanted)
        ConstraintJoints(constraint, constraint->getStartJoint());
}

std::vector<tnConstraint*> ConstraintsNaming(const std::vector<const void*>& objects)
{
    return merged(ConstraintFiles::goals().listedUnder(objects),
                  ConstraintFiles::ends().listedUnder(objects));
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
