#include "tnFigureFunctions.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "gList.h"
#include "psurf.h"
#include "tnConstraint.h"
#include "tnFigureConstraints.h"
#include "tnFigureImp.h"
#include "tnFindfile.h"
#include "tnHumanFunctions.h"
#include "tnJointImp.h"
#include "tnMessages.h"
#include "tnNames.h"
#include "tnPsurf.h"
#include "tnScene.h"
#include "tnSegmentImp.h"
#include "tnSiteImp.h"
#include "tnTree.h"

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
    std::string figureName = legalName(base, env->getFigures());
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
    figure->setRoot(static_cast<tnSite*>(figure->getSites()->data));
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

void SplitFigureAtJoint(tnJointImp* joint) { tnFigureImp::editSplit(joint); }

void MergeSegments(tnSegmentImp* a, tnSegmentImp* b, const char*)
{
    tnSegmentImp::editMerge(a, b);
}

// ---- moving parts between figures ----

namespace {

tnFigureImp* targetOf(void** figures) { return static_cast<tnFigureImp*>(figures[0]); }
tnFigureImp* sourceOf(void** figures) { return static_cast<tnFigureImp*>(figures[1]); }

}  // namespace

// A name taken in the target makes the segment's setName number it; otherwise setName with no
// name refreshes the full names, the display node and the trees.
int MoveSegmentToFigure(tnSegmentImp* segment, void** figures)
{
    tnFigureImp* target = targetOf(figures);
    bool taken = FindSegment(target->getSegments(), segment->getName()) != nullptr;
    sourceOf(figures)->delSegment(segment);
    segment->setFigureImp(target);
    segment->setName(taken ? segment->getName() : nullptr);
    target->addSegment(segment);
    return 1;
}

// The figures hanging from the site hang from the target from now on.
int MoveSiteToFigure(tnSite* site, void** figures)
{
    tnFigureImp* target = targetOf(figures);
    tnFigureImp* source = sourceOf(figures);
    source->delSite(site);
    target->addSite(site);
    RenameSite(site, nullptr);
    auto* s = static_cast<tnSiteImp*>(site);
    for (tnJointImp* root : gList::snapshot<tnJointImp>(s->getHangingJoints())) {
        tnFigure* hanging = root->getFigure();
        if (deletecirclistdata(source->attachedRef(), hanging, nullptr, nullptr))
            appendcirclist(target->attachedRef(), hanging);
    }
    return 1;
}

int MoveJointToFigure(tnJointImp* joint, void** figures)
{
    tnFigureImp* target = targetOf(figures);
    bool taken = FindJoint(target->getJoints(), joint->getName()) != nullptr;
    sourceOf(figures)->delJoint(joint);
    joint->setFigure(target);
    joint->setName(taken ? joint->getName() : nullptr);
    target->addJoint(joint);
    return 1;
}

namespace {

// Walks the tree below an entry site along every joint, hidden parts included. It stays within the
// source figure, and segments met twice (a tree not rebuilt since a loop was made) are not walked
// again.
class SubtreeMover {
public:
    SubtreeMover(tnFigureImp* target, tnFigureImp* source) : m_figures{target, source} {}

    void fromRoot(tnSite* entry, int depth)
    {
        auto* segment = static_cast<tnSegmentImp*>(entry->getSegment());
        if (segment == nullptr || segment->getFigure() != sourceOf(m_figures) ||
            depth >= TREE_MAX_DEPTH || !m_seen.insert(segment).second)
            return;
        fromSite(entry, depth);
        MoveSegmentToFigure(segment, m_figures);
        for (tnSite* site : gList::snapshot<tnSite>(segment->getSites()))
            if (site != entry)
                fromSite(site, depth);
    }
    int moved() const { return static_cast<int>(m_seen.size()); }

private:
    void fromSite(tnSite* site, int depth)
    {
        MoveSiteToFigure(site, m_figures);
        for (tnJointImp* joint : gList::snapshot<tnJointImp>(site->getJoints())) {
            tnSite* other = joint->getOtherSite(site);
            if (joint == site->getRootJoint() || other == nullptr ||
                joint->getFigure() != sourceOf(m_figures) ||
                m_seen.count(static_cast<tnSegmentImp*>(other->getSegment())))
                continue;
            MoveJointToFigure(joint, m_figures);
            fromRoot(other, depth + 1);
        }
    }

    void* m_figures[2];
    std::unordered_set<tnSegmentImp*> m_seen;
};

}  // namespace

int MoveSubtreeToFigure(tnSite* entry, tnFigureImp* target, tnFigureImp* source)
{
    if (entry == nullptr || target == nullptr || source == nullptr || target == source)
        return 0;
    if (!env->isCleanTree())
        MkTamselTree();
    SubtreeMover mover(target, source);
    mover.fromRoot(entry, 0);
    TreeChanged(source);
    TreeChanged(target);
    return mover.moved();
}

// ---- deleting ----

// The constraints that start or end on the figure go with it, so that none is left reaching for
// its parts.
void DeleteFigure(tnFigureImp* figure)
{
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
    tnSegmentImp::editRemove(segment);
    return 1;
}

// A behaviour owns its constraint: it is released and held where it is, never deleted here.
void DropAimedConstraint(tnConstraint* constraint)
{
    if (constraint == nullptr)
        return;
    if (constraint->isBehavior()) {
        ReleaseBehaviorConstraint(constraint);
        gMatrix hold;
        constraint->setGoalTransform(&hold);
    } else {
        DeleteConstraint(constraint);
    }
}

namespace {

void dropConstraintsAimedAt(tnSite* site)
{
    for (tnConstraint* constraint : gList::snapshot<tnConstraint>(env->getConstraints()))
        if (findcirclistnode(env->getConstraints(), constraint, nullptr) != nullptr &&
            constraint->getGoalSite() == site)
            DropAimedConstraint(constraint);
}

}  // namespace

// A site that joints connect or figures hang from stays: deleting it would leave them reaching for
// it.
int DeleteSite(tnSiteImp* site)
{
    if (site == nullptr)
        return 1;
    if (site->getJoints() != nullptr || site->getHangingJoints() != nullptr) {
        error("can't delete site %s: joints are connected to it\n",
              site->getFullName() ? site->getFullName() : "");
        return 0;
    }
    dropConstraintsAimedAt(site);
    delete site;
    return 1;
}

int deletejoint(tnJointImp* joint)
{
    tnJointImp::destroy(joint);
    return 1;
}

// ---- mass properties ----

// The figure's own pass computes the segments; its total is stored here even when it is 0.
void FigureInertia(tnFigureImp* figure, int force)
{
    if (figure == nullptr)
        return;
    figure->inertia(force);
    float total = 0;
    for (tnSegment* segment : gList::snapshot<tnSegment>(figure->getSegments()))
        total += segment->getMass();
    figure->setMass(total);
}

void FigureCoM(tnFigureImp* figure, float centre[3], long)
{
    if (figure == nullptr || centre == nullptr)
        return;
    gVector c;
    figure->calcCOM(&c, 0);
    for (int k = 0; k < 3; k++)
        centre[k] = c.v[k];
}

void FigureCenterOfMass(tnFigureImp* figure)
{
    if (figure != nullptr)
        figure->setCOM();
}

int COMOutOfDate(tnFigureImp* figure)
{
    if (figure == nullptr)
        return 0;
    int computed = figure->getCOMStamp();
    if (figure->getTimestamp() > computed)
        return 1;
    for (tnJoint* joint : gList::snapshot<tnJoint>(figure->getJoints()))
        if (joint->getTimestamp() > computed)
            return 1;
    return 0;
}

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
