#include "tnFigureFunctions.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gList.h"
#include "tnArguments.h"
#include "psurf.h"
#include "tnConstraint.h"
#include "tnDeferredDestruction.h"
#include "tnFigureConstraints.h"
#include "tnFigureImp.h"
#include "tnFindfile.h"
#include "tnHumanFunctions.h"
#include "tnGroupJoints.h"
#include "tnHandle.h"
#include "tnJointImp.h"
#include "tnMessages.h"
#include "tnNames.h"
#include "tnPsurf.h"
#include "tnScene.h"
#include "tnSegmentImp.h"
#include "tnSiteImp.h"
#include "tnTree.h"
#include "tnTreeLeaf.h"

// ---- one-segment figures ----

namespace {

// The file name after its last "/", cut at its first ".".
std::string baseName(const char* file)
{
    std::string name = file;
    size_t slash = name.find_last_of('/');
    if (slash != std::string::npos)
        name = name.substr(slash + 1);
    return name.substr(0, name.find('.'));
}

// The wanted name made a legal identifier, unique in the list when one is given.
std::string legalName(const std::string& wanted, gList* list)
{
    std::vector<char> buffer(wanted.size() + tnObject::UNIQUE_NAME_SIZE);
    std::strcpy(buffer.data(), wanted.c_str());
    tnObject::uniqueName(buffer.data(), list, buffer.size());
    return buffer.data();
}

// Display types 11 and 10 record patches and curves; a surface with both is drawn as wireframe.
void showSurface(tnSegmentImp* segment, tnPsurf* surface)
{
    int patches = surface->npatches > 0 ? 1 : 0;
    int curves = surface->ncurves > 0 ? 1 : 0;
    segment->setDisplay(tnSegment::SEG_HAS_PATCHES, patches, 0);
    segment->setDisplay(tnSegment::SEG_HAS_CURVES, curves, 0);
    if (patches && curves)
        segment->setDisplay(tnSegment::SEG_DISPLAY_MODE, 1, 0);
}

}  // namespace

// The figure is built directly, as the text "segment figure.segment { site base->location =
// trans(0,0,0); }" would build it.
tnFigure* CreateFigure(const char* psurfFile, const char* name)
{
    tnDeferredDestruction deferred;
    bool hasFile = psurfFile != nullptr && *psurfFile != '\0';
    bool hasName = name != nullptr && *name != '\0';
    tnPsurf* surface = nullptr;
    if (hasFile) {
        std::string file = psurfFile;
        if ((surface = readpsurf(&file[0], nullptr, nullptr, nullptr)) == nullptr)
            return nullptr;
    } else if (!hasName) {
        return nullptr;
    }
    std::string base = hasName ? name : baseName(psurfFile);
    // The scene's figure names answer without a walk of its figures.
    std::string figureName = env->uniqueFigureName(base, base.size() + tnObject::UNIQUE_NAME_SIZE);
    std::string segmentName = legalName(base, nullptr);
    tnFigureImp* figure = NewFigure(figureName.c_str());
    tnSegmentImp* segment = figure ? NewSegment(segmentName.c_str(), figure) : nullptr;
    if (segment == nullptr || NewSite("base", segment) == nullptr) {
        error("can't create figure!\n");
        delete surface;
        delete figure;
        return nullptr;
    }
    figure->setBeingRead(0);
    tnHandle<tnFigureImp> placed(figure);  // null once the placement at its root destroyed it
    figure->setRoot(static_cast<tnSite*>(figure->getSites()->data));
    if (!tnDeferredDestruction::standing(placed.get())) {
        error("can't create figure!\n");
        delete surface;
        return nullptr;
    }
    if (surface != nullptr) {
        segment->takePsurf(surface);
        segment->setFileName(psurfFile);
        showSurface(segment, surface);
        char* shortName = unpathify(psurfFile);
        if (shortName != nullptr)
            figure->setFileName(shortName);
        std::free(shortName);
    }
    return figure;
}

tnJoint* CreateJoint(tnSiteImp* from, tnSiteImp* to)
{
    return tnJointImp::createBetweenSites(from, to);
}

void SplitFigureAtJoint(tnJointImp* joint)
{
    tnDeferredDestruction deferred;
    tnFigureImp::editSplit(joint);
}

void MergeSegments(tnSegmentImp* a, tnSegmentImp* b, const char*)
{
    tnDeferredDestruction deferred;
    tnSegmentImp::editMerge(a, b);
}

// ---- moving parts between figures ----

namespace {

tnFigureImp* target(void** pair) { return static_cast<tnFigureImp*>(pair[0]); }
tnFigureImp* source(void** pair) { return static_cast<tnFigureImp*>(pair[1]); }

// The part and both figures of the pair are given.
bool movable(const void* part, void** pair, const char* call)
{
    return tnGiven(part, call, "part") && tnGiven(pair, call, "figure pair") &&
           tnGiven(pair[0], call, "target figure") && tnGiven(pair[1], call, "source figure");
}

// A group couples joints of one figure, which the file writes with that figure: a joint carried
// to another figure leaves its group and, no member any more, holds values its limits allow.
void leaveOtherFiguresGroup(tnJointImp* joint)
{
    tnGroupJoints* group = joint->getGroup();
    if (group == nullptr || group->getFigure() == joint->getFigure())
        return;
    group->forgetJoint(joint);
    joint->setGroup(nullptr, 0);
    joint->keepWithinLimitsInForce();
}

}  // namespace

// Renaming with its own name makes a taken name unique in the target; a null name only refreshes
// the full names, the display node and the tree marks.
int MoveSegmentToFigure(tnSegmentImp* segment, void** pair)
{
    if (!movable(segment, pair, "MoveSegmentToFigure"))
        return 0;
    tnFigureImp::MovingParts moving;
    bool taken = FindSegment(target(pair)->getSegments(), segment->getName()) != nullptr;
    source(pair)->delSegment(segment);
    target(pair)->addSegment(segment);
    segment->setFigureImp(target(pair));
    segment->setName(taken ? segment->getName() : nullptr);
    return 1;
}

int MoveSiteToFigure(tnSite* site, void** pair)
{
    if (!movable(site, pair, "MoveSiteToFigure"))
        return 0;
    source(pair)->delSite(site);
    target(pair)->addSite(site);
    RenameSite(site, nullptr);
    for (tnJoint* root : gList::snapshot<tnJoint>(static_cast<tnSiteImp*>(site)->getHangingJoints())) {
        auto* hung = static_cast<tnFigureImp*>(root->getFigure());
        if (gList::moveData(target(pair)->attachedRef(), source(pair)->attachedRef(), hung)) {
            source(pair)->setCOMStamp(0);
            target(pair)->setCOMStamp(0);
        }
    }
    return 1;
}

// A joint's setName renames its recording channel and display node along with it.
int MoveJointToFigure(tnJointImp* joint, void** pair)
{
    if (!movable(joint, pair, "MoveJointToFigure"))
        return 0;
    tnFigureImp::MovingParts moving;
    bool taken = FindJoint(target(pair)->getJoints(), joint->getName()) != nullptr;
    source(pair)->delJoint(joint);
    target(pair)->addJoint(joint);
    joint->setFigure(target(pair));
    joint->setName(taken ? joint->getName() : nullptr);
    leaveOtherFiguresGroup(joint);
    return 1;
}

// ---- deleting ----

// The constraints that start or end on the figure go with it, so that none is left reaching for
// its parts.
void DeleteFigure(tnFigureImp* figure)
{
    tnDeferredDestruction deferred;
    if (figure == nullptr)
        return;
    DeleteFigureConstraints(figure);
    delete figure;
}

int DeleteConstraint(tnConstraint* constraint)
{
    delete constraint;
    return 1;
}

// Nothing sets the keep mark that all = 0 would spare: every constraint goes either way.
void DeleteConstraints(long)
{
    DeleteConstraintSets();
    for (tnConstraint* constraint : gList::snapshot<tnConstraint>(env->getConstraints()))
        DeleteConstraint(constraint);
}

int DeleteSegment(tnSegmentImp* segment)
{
    tnDeferredDestruction deferred;
    tnSegmentImp::editRemove(segment);
    return 1;
}

// A behaviour owns its constraint: it is released and held where it is, never deleted here.
void DropAimedConstraint(tnConstraint* constraint)
{
    tnDeferredDestruction deferred;
    if (constraint == nullptr)
        return;
    if (constraint->isBehavior()) {
        tnHandle<tnConstraint> held(constraint);
        tnSite* end = constraint->getEndEffectorSite();
        ReleaseBehaviorConstraint(constraint);
        // The release may place its human; one that went keeps nothing to hold.
        if (!held.get() || (end && tnDeferredDestruction::isGoing(end->getFigure())))
            return;
        gMatrix hold;
        constraint->setGoalTransform(&hold);
    } else {
        DeleteConstraint(constraint);
    }
}

// Held by handle: a constraint an earlier drop deleted is skipped.
int DropConstraintsAmong(const std::vector<tnConstraint*>& constraints,
                         const std::function<bool(tnConstraint*)>& picks)
{
    tnDeferredDestruction deferred;
    const std::vector<tnHandle<tnConstraint>> held(constraints.begin(), constraints.end());
    int count = 0;
    for (const tnHandle<tnConstraint>& handle : held) {
        tnConstraint* constraint = handle.get();
        if (constraint != nullptr && env != nullptr && env->constraints.holds(constraint) &&
            picks(constraint)) {
            DropAimedConstraint(constraint);
            ++count;
        }
    }
    return count;
}

int DropConstraintsWhere(const std::function<bool(tnConstraint*)>& picks)
{
    tnDeferredDestruction deferred;
    return DropConstraintsAmong(
        gList::snapshot<tnConstraint>(env ? env->getConstraints() : nullptr), picks);
}

namespace {

void dropConstraintsAimedAt(tnSite* site)
{
    DropConstraintsAmong(ConstraintsNaming({site}), [site](tnConstraint* constraint) {
        return constraint->getGoalSite() == site || constraint->getEndEffectorSite() == site;
    });
}

}  // namespace

// A site that joints connect or figures hang from stays: deleting it would leave them reaching for
// it.
int DeleteSite(tnSiteImp* site)
{
    tnDeferredDestruction deferred;
    if (site == nullptr)
        return 1;
    if (site->getJoints() != nullptr || site->getHangingJoints() != nullptr) {
        error("can't delete site %s: joints are connected to it\n",
              site->getFullName() ? site->getFullName() : "");
        return 0;
    }
    // Held only across the delete; a human makes its own sites again at once.
    tnHandle<tnFigureImp> figure(static_cast<tnFigureImp*>(site->getFigure()));
    dropConstraintsAimedAt(site);
    // A release that placed the figure to its end leaves the site to go with it.
    if (figure.get() && !tnDeferredDestruction::standing(figure.get()))
        return 0;
    TreeLeafRemoval removal(site);
    delete site;
    removal.mend();
    if (figure.get() && figure.get()->getHuman())
        figure.get()->becomeHumanWhenComplete();
    return 1;
}

int deletejoint(tnJointImp* joint)
{
    tnJoint::destroy(joint);
    return 1;
}

// ---- mass properties ----

void FigureInertia(tnFigureImp* figure, int force)
{
    if (figure != nullptr)
        figure->setMass(figure->segmentMasses(force));
}

void FigureCoM(tnFigureImp* figure, float centre[3], long)
{
    if (figure != nullptr && centre != nullptr)
        figure->computeCOM(centre);
}

void FigureCenterOfMass(tnFigureImp* figure)
{
    if (figure != nullptr)
        figure->setCOM();
}

int COMOutOfDate(tnFigureImp* figure) { return figure ? figure->isCOMOutOfDate() : 0; }

void ScaleFigure(tnFigureImp* figure, float scale[3], long world)
{
    if (figure != nullptr && scale != nullptr)
        figure->applyScale(scale, world, 0);
}

void ResetFigure(tnFigureImp* figure)
{
    if (figure != nullptr)
        figure->reset();
}
