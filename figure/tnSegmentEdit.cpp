// Structural edits at one segment: removing it from its figure, fusing two segments, and cutting a
// segment's surface into pieces hung from its root site.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "gList.h"
#include "psurf.h"
#include "sgFactory.h"
#include "tnDeferredDestruction.h"
#include "tnFigureFunctions.h"
#include "tnFigureImp.h"
#include "tnFindfile.h"
#include "tnHandle.h"
#include "tnImpCasts.h"
#include "tnJointImp.h"
#include "tnMaterialImp.h"
#include "tnMatrix.h"
#include "tnMatrixStack.h"
#include "tnMessages.h"
#include "tnNames.h"
#include "tnNameText.h"
#include "tnPsurf.h"
#include "tnScene.h"
#include "tnSegmentImp.h"
#include "tnSiteImp.h"
#include "tnTree.h"
#include "tnTreeLeaf.h"

void tnSegment::editRemove(tnSegment* segment)
{
    tnDeferredDestruction deferred;
    tnSegmentImp::editRemove(segment);
}

int tnSegment::editMerge(tnSegment* a, tnSegment* b)
{
    tnDeferredDestruction deferred;
    return tnSegmentImp::editMerge(a, b);
}

int tnSegment::editSplit(tnSegment* segment, const char* dir, segSplitType type)
{
    return tnSegmentImp::editSplit(segment, dir, type);
}

namespace {

void rebuildTree()
{
    if (!env->isCleanTree())
        MkTamselTree();
}

// The joints at the site that lead away from the tree's root.
std::vector<tnJointImp*> childJoints(tnSite* site)
{
    std::vector<tnJointImp*> out;
    for (tnJointImp* joint : gList::snapshot<tnJointImp>(site->getJoints()))
        if (joint != site->getRootJoint())
            out.push_back(joint);
    return out;
}

// Figures hung from the segment's sites stay where they are, hung from the world instead.
void rehangFromSites(tnSegmentImp* segment)
{
    for (tnSite* site : gList::snapshot<tnSite>(segment->getSites())) {
        auto* s = static_cast<tnSiteImp*>(site);
        for (tnJointImp* root : gList::snapshot<tnJointImp>(s->getHangingJoints())) {
            auto* hanging = static_cast<tnFigureImp*>(root->getFigure());
            if (hanging == nullptr || !hanging->setRootJoint())
                s->removeHangingJoint(root);
        }
    }
}

}  // namespace

// Every subtree hanging from the segment becomes a figure of its own first. When one cannot be
// split off, the segment stays: deleting it would leave joints reaching for its sites.
void tnSegmentImp::editRemove(tnSegment* segment)
{
    tnDeferredDestruction deferred;
    tnSegmentImp* s = imp(segment);
    if (s == nullptr || s->m_figure == nullptr)
        return;
    // Releasing behaviours and splitting both place figures: one that went is left to go whole.
    tnHandle<tnFigureImp> owner(s->m_figure);
    s->removeConnectedConstraints();
    if (!tnDeferredDestruction::standing(owner.get()))
        return;
    rebuildTree();
    for (tnSite* site : gList::snapshot<tnSite>(s->m_sites))
        for (tnJointImp* joint : childJoints(site)) {
            SplitFigureAtJoint(joint);
            if (!tnDeferredDestruction::standing(owner.get()))
                return;
        }
    rebuildTree();
    for (tnSite* site : gList::snapshot<tnSite>(s->m_sites))
        if (!childJoints(site).empty()) {
            error("can't remove segment %s: the parts hanging from it could not be split off\n",
                  orEmpty(s->getFullName()));
            return;
        }
    tnFigureImp* figure = s->m_figure;
    tnJointImp* joint = parentJoint(s);
    if (joint != nullptr && joint == figure->getRootJointImp()) {
        DeleteFigure(figure);
        return;
    }
    rehangFromSites(s);
    TreeLeafRemoval removal(s, joint);
    tnJointImp::destroy(joint);
    delete s;
    removal.mend();
    figure->becomeHumanWhenComplete();
}

namespace {

// The display of the figure's parts is taken down (rebuilt by the next display rebuild); the
// figure itself is only invalidated when asked.
void takeDisplayDown(tnFigureImp* figure, bool invalidateFigure)
{
    if (invalidateFigure) {
        figure->releaseDisplay();
        return;
    }
    for (tnSegmentImp* segment : gList::snapshot<tnSegmentImp>(figure->getSegments()))
        invalidatesegmentvisitor(segment, nullptr);
    for (tnSite* site : gList::snapshot<tnSite>(figure->getSites()))
        invalidatesitevisitor(site, nullptr);
    for (tnJointImp* joint : gList::snapshot<tnJointImp>(figure->getJoints()))
        invalidatejointvisitor(joint, nullptr);
    if (sg* node = figure->getSG())
        node->unBuild();
}

int depthOf(tnSegment* segment)
{
    tnJointImp* joint = parentJoint(segment);
    return joint ? joint->getDepth() : 0;
}

// Moves the entry site, its segment and everything beyond them from source to target, following
// every joint, hidden parts included. The walk multiplies the transforms it passes onto the
// stack's top frame, so it gets a frame of its own.
void moveBeyond(tnSite* entry, tnFigureImp* target, tnFigureImp* source)
{
    void* pair[2] = {target, source};
    if (expushmatrix("merge")) {
        traverseenvfromroot(static_cast<tnSiteImp*>(entry), MoveSegmentToFigure, MoveSiteToFigure,
                            MoveJointToFigure, pair, WALK_EVERY_JOINT);
        expopmatrix("merge");
    }
    TreeChanged(source);
    TreeChanged(target);
}

// Merged from its root segment, a figure keeps only what its tree does not reach; it is rooted
// again at a site of its own, so it must keep one when it keeps anything.
bool keepsARoot(tnFigureImp* figure, tnSegmentImp* merged)
{
    tnSite* root = figure->getRoot();
    if (root == nullptr || root->getSegment() != merged)
        return true;
    bool keepsParts = false;
    for (tnSegmentImp* segment : gList::snapshot<tnSegmentImp>(figure->getSegments()))
        if (segment->getRootSite() == nullptr) {
            if (segment->getSites() != nullptr)
                return true;
            keepsParts = true;
        }
    return !keepsParts;
}

// The figures may not hang from each other's moved parts: the kept figure would hang from itself.
bool mergeable(tnSegmentImp* kept, tnSegmentImp* merged)
{
    auto* fk = static_cast<tnFigureImp*>(kept->getFigure());
    auto* fm = static_cast<tnFigureImp*>(merged->getFigure());
    if (kept == merged || fk == nullptr || fm == nullptr)
        return false;
    // The merged parts move by a walk from the merged segment's root site: a segment the tree does
    // not reach would leave its sites listed in a figure that no longer holds them.
    for (tnSegmentImp* segment : {kept, merged})
        if (segment->getRootSite() == nullptr) {
            error("can't merge %s into %s: the tree does not reach %s\n",
                  printable(merged->getFullName()), printable(kept->getFullName()),
                  printable(segment->getFullName()));
            return false;
        }
    if (fk != fm && fm->hangsBelow(kept->getRootSite())) {
        error("can't merge %s into %s: figure %s hangs from figure %s\n",
              orEmpty(merged->getFullName()), orEmpty(kept->getFullName()),
              orEmpty(fk->getName()), orEmpty(fm->getName()));
        return false;
    }
    if (fk != fm && !keepsARoot(fm, merged)) {
        error("can't merge %s into %s: figure %s would keep no site to be rooted at\n",
              orEmpty(merged->getFullName()), orEmpty(kept->getFullName()), orEmpty(fm->getName()));
        return false;
    }
    return true;
}

// Each site of the merged segment keeps its place in the world on the kept segment's frame.
void relocateSites(tnSegmentImp* merged, const gMatrix& keptGlobal)
{
    gMatrix inverse;
    inverthomomatrix(inverse.m, keptGlobal.m);
    std::vector<tnSite*> sites = gList::snapshot<tnSite>(merged->getSites());
    std::vector<gMatrix> globals(sites.size());
    for (size_t i = 0; i < sites.size(); i++)
        GetSiteGlobal(sites[i], &globals[i]);
    for (size_t i = 0; i < sites.size(); i++) {
        gMatrix location;
        hmatmult(location.m, globals[i].m, inverse.m);
        SetSiteLocation(sites[i], &location);
    }
}

}  // namespace

// The sites pass to the kept segment, under names unique there.
void tnSegmentImp::takeSites(tnSegmentImp* merged)
{
    tnFigureImp::MovingParts moving;
    for (tnSite* site : gList::snapshot<tnSite>(merged->m_sites)) {
        auto* s = static_cast<tnSiteImp*>(site);
        const char* wanted = orEmpty(s->getName());
        std::vector<char> name(std::strlen(wanted) + 64);
        UniqueSiteName(name.data(), wanted, m_sites);
        s->setSegment(this);
        s->setName(name.data());
        addSite(s);
    }
    merged->m_sites.clear();
}

// The surface of the merged segment, moved into this segment's frame, joins this one's; the
// materials array follows the joined surface.
void tnSegmentImp::takeSurface(tnSegmentImp* merged, const gMatrix& keptGlobal,
                               const gMatrix& mergedGlobal)
{
    gMatrix inverse;
    gMatrix into;
    inverthomomatrix(inverse.m, keptGlobal.m);
    hmatmult(into.m, mergedGlobal.m, inverse.m);
    transformpsurf(merged->m_psurf, into.m);
    m_figure->setModified(1);
    loadMaterials();
    merged->loadMaterials();
    mergepsurfs(m_psurf, merged->m_psurf);
    setModified(1);
    // The join may have moved the table: it is the segment's as it stands.
    m_materials = m_psurf->attributes;
    m_nmaterials = static_cast<short>(m_psurf->nattributes);
    noteMaterialHolders();
}

// The merged segment and its parent joint leave the figure and are deleted once their sites have
// moved; constraints aimed at the merged segment itself go with it.
int tnSegmentImp::editMerge(tnSegment* a, tnSegment* b)
{
    tnDeferredDestruction deferred;
    tnSegmentImp* kept = imp(a);
    tnSegmentImp* merged = imp(b);
    if (kept == nullptr || merged == nullptr || kept->m_psurf == nullptr ||
        merged->m_psurf == nullptr)
        return 0;
    rebuildTree();
    if (kept->m_figure == merged->m_figure && depthOf(merged) < depthOf(kept))
        std::swap(kept, merged);
    if (!mergeable(kept, merged))
        return 0;
    takeDisplayDown(imp(a)->m_figure, true);
    if (imp(b)->m_figure != imp(a)->m_figure)
        takeDisplayDown(imp(b)->m_figure, true);
    tnFigureImp* fk = kept->m_figure;
    tnFigureImp* fm = merged->m_figure;
    gMatrix keptGlobal;
    gMatrix mergedGlobal;
    kept->getGlobal(&keptGlobal);
    merged->getGlobal(&mergedGlobal);
    relocateSites(merged, keptGlobal);
    if (fm != fk)
        moveBeyond(merged->m_rootSite, fk, fm);
    tnJointImp* joint = parentJoint(merged);
    kept->takeSites(merged);
    kept->takeSurface(merged, keptGlobal, mergedGlobal);
    tnHandle<tnFigureImp> keptFigure(fk), mergedFigure(fm);
    merged->removeConnectedConstraints();
    // A release that placed either figure to its end leaves the parts to go with them.
    if (!tnDeferredDestruction::standing(keptFigure.get()) ||
        !tnDeferredDestruction::standing(mergedFigure.get()))
        return 0;
    if (joint != nullptr && !joint->isRootJoint())
        tnJointImp::destroy(joint);
    delete merged;
    tnMaterialImp::mergeSegment(fm, fk);
    TreeChanged(fk);
    TreeChanged(fm);
    // The root site may have gone over with the merged parts: the figure must not reach for it.
    if (fm->getRoot() != nullptr && fm->getRoot()->getFigure() != fm)
        fm->dropRootSite();
    if (fm->getSegments() == nullptr) {
        fm->passUnlistedJoints(fk);
        DeleteFigure(fm);
    } else if (fm != fk) {
        fm->becomeHumanWhenComplete();
    }
    fk->becomeHumanWhenComplete();
    return 1;
}

namespace {

bool endsWith(const std::string& text, const std::string& ending)
{
    return text.size() >= ending.size() &&
           text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

// The file's name without directory and ".pss", or "" (reported) when what is left could reach
// outside the directory the pieces go to.
std::string pieceStem(const char* file)
{
    char* shortName = unpathify(file);
    std::string name = shortName ? shortName : file;
    std::free(shortName);
    size_t slash = name.find_last_of('/');
    if (slash != std::string::npos)
        name = name.substr(slash + 1);
    if (endsWith(name, ".pss"))
        name.resize(name.size() - 4);
    if (name.empty() || name.find('\\') != std::string::npos ||
        name.find("..") != std::string::npos) {
        error("editSplit: can't name pieces after \"%s\"\n", file);
        return "";
    }
    return name;
}

}  // namespace

// One new segment for piece number i, read from its file and hung from the cut segment's root
// site.
void tnSegmentImp::addPiece(const std::string& base, int i)
{
    std::string piece = base + std::to_string(i);
    std::string file = piece + ".pss";
    std::string stem = piece.substr(piece.find_last_of('/') + 1);
    std::vector<char> name(stem.size() + 64);
    UniqueSegmentName(name.data(), stem.c_str(), m_figure->getSegments());
    tnSegmentImp* segment = NewSegment(name.data(), m_figure);
    segment->setModified(1);
    segment->setPsurf(file.c_str(), nullptr);
    // The piece's faces kept their attribute numbers: the cut segment's materials go with them.
    tnPsurf* surface = segment->getPsurf();
    if (surface != nullptr && m_materials != nullptr && surface->nattributes <= m_nmaterials)
        segment->setMaterials(m_materials, surface->nattributes);
    tnSiteImp* base0 = NewSite("base", segment);
    std::vector<char> jointName(std::strlen(segment->getName()) + 64);
    UniqueJointName(jointName.data(), segment->getName(), m_figure->getJoints());
    tnJointImp* joint = NewJoint(jointName.data(), m_figure);
    AssignJointConnectivity(joint, m_rootSite, base0);
}

int tnSegmentImp::editSplit(tnSegment* segment, const char* dir, segSplitType type)
{
    tnSegmentImp* s = imp(segment);
    if (s == nullptr || s->m_psurf == nullptr || s->m_figure == nullptr)
        return 0;
    const char* file = s->getFileName();
    if (file == nullptr || !endsWith(file, ".pss")) {
        std::printf("bad segment filename!\n");
        return 0;
    }
    if (dir == nullptr || *dir == '\0') {
        error("editSplit: no directory for the pieces of %s\n", orEmpty(s->getFullName()));
        return 0;
    }
    rebuildTree();
    std::string stem = pieceStem(file);
    if (stem.empty() || s->m_rootSite == nullptr)
        return 0;
    std::string base = std::string(dir) + "/" + stem;
    int n = type != SPLIT_CONNECTED ? splitAlongCsurfs(s->m_psurf, nullptr, base.c_str())
                                    : csurfize(s->m_psurf, nullptr, base.c_str());
    if (n == 0)
        return 0;
    takeDisplayDown(s->m_figure, false);
    s->loadMaterials();
    for (int i = 0; i < n; i++)
        s->addPiece(base, i);
    s->dropPsurf();
    s->m_figure->setModified(1);
    s->setModified(1);
    return 1;
}
