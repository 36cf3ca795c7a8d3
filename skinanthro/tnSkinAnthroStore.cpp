// The rest of the skin scaler's frame: the anchor site held in place, the unscaled body recorded
// once and put back before every reshaping, and the seams closed after it.
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "gList.h"
#include "tnAnthroScaleImp.h"
#include "tnDeferredDestruction.h"
#include "tnFigure.h"
#include "tnLandmark.h"
#include "tnMeshGeometry.h"
#include "tnMeshInternals.h"
#include "tnPsurf.h"
#include "tnSegPhys.h"
#include "tnSegmentImp.h"
#include "tnSegment.h"
#include "tnSite.h"
#include "tnSmoothSkin.h"
#include "tnSmoothSkinAnthroImp.h"

const char* const tnSmoothSkinAnthroImp::headMeshNames[17] = {
    "head",           "lip_upper",         "lip_lower",          "eyebrows",
    "eye_sparkle_right", "pupil_right",    "iris_right",         "eye_white_right",
    "eyeball_fill_right", "eye_sparkle_left", "pupil_left",      "iris_left",
    "eye_white_left", "eyeball_fill_left", "mouth",              "hair",
    nullptr};

const char* const tnSmoothSkinAnthroImp::leftHandMeshNames[22] = {
    "thumb_metacarpale_left", "index_proximal_left", "middle_proximal_left", "ring_proximal_left",
    "pinky_proximal_left",    "thumb_proximal_left", "index_medial_left",    "middle_medial_left",
    "ring_medial_left",       "pinky_medial_left",   "thumb_distal_left",    "index_distal_left",
    "middle_distal_left",     "ring_distal_left",    "pinky_distal_left",    "thumbnail_left",
    "fingernail_index_left",  "fingernail_middle_left", "fingernail_ring_left", "fingernail_pinky_left",
    "palm_left",              nullptr};

const char* const tnSmoothSkinAnthroImp::rightHandMeshNames[22] = {
    "thumb_metacarpale_right", "index_proximal_right", "middle_proximal_right", "ring_proximal_right",
    "pinky_proximal_right",    "thumb_proximal_right", "index_medial_right",    "middle_medial_right",
    "ring_medial_right",       "pinky_medial_right",   "thumb_distal_right",    "index_distal_right",
    "middle_distal_right",     "ring_distal_right",    "pinky_distal_right",    "thumbnail_right",
    "fingernail_index_right",  "fingernail_middle_right", "fingernail_ring_right", "fingernail_pinky_right",
    "palm_right",              nullptr};

namespace skinStore {

bool inMeshTable(const char* name, const char* const* table)
{
    for (; *table; ++table)
        if (std::strcmp(name, *table) == 0)
            return true;
    return false;
}

// A mesh of the head or of a hand, whose seams synchronisation leaves alone.
bool keepsItsSeams(const char* name)
{
    using S = tnSmoothSkinAnthroImp;
    return inMeshTable(name, S::leftHandMeshNames) || inMeshTable(name, S::rightHandMeshNames) ||
           inMeshTable(name, S::headMeshNames);
}

void storeNodes(tnSmoothSkinImpl* skin, std::vector<gVector>& coords)
{
    for (int i = 0; skin && i < skin->getNumMeshes(); ++i) {
        tnMeshGeometry* mesh = skin->getMeshGeometry(i);
        for (int v = 0; mesh && v < mesh->getNumNodes(); ++v) {
            gVector p;
            mesh->getNodeCoords(v, p);
            coords.push_back(p);
        }
    }
}

// Keyed "segment.site"; a key already stored keeps its first location.
void storeSites(tnSegment* segment, std::map<std::string, gMatrix>& locations)
{
    for (tnSite* site : gList::snapshot<tnSite>(segment->getSites())) {
        if (!site->getName())
            continue;
        gMatrix location;
        site->getLocation(&location);
        locations.emplace(std::string(segment->getName()) + "." + site->getName(), location);
    }
}

// A missing landmark keeps its place (as the identity), so that restoring walks the list alike.
void storeLandmarks(tnSmoothSkinImpl* skin, std::vector<gMatrix>& tPoses)
{
    for (int i = 0; skin && i < skin->getNumLandmarks(); ++i) {
        gMatrix tPose;
        if (tnLandmark* landmark = skin->getLandmark(i))
            landmark->getTPoseMatrix(tPose);
        tPoses.push_back(tPose);
    }
}

// Vertex by vertex in the store's order, never past the store nor past a mesh.
void restoreStoredNodes(tnSmoothSkinImpl* skin, const std::vector<gVector>& coords)
{
    size_t next = 0;
    for (int i = 0; skin && i < skin->getNumMeshes(); ++i) {
        tnMeshGeometry* mesh = skin->getMeshGeometry(i);
        for (int v = 0; mesh && v < mesh->getNumNodes() && next < coords.size(); ++v) {
            gVector p = coords[next++];
            mesh->setNodeLocation(v, p);
        }
    }
}

// A stored site that went is skipped.
void restoreStoredSites(tnFigure* figure, const std::map<std::string, gMatrix>& locations)
{
    const std::string prefix = std::string(figure->getName()) + ".";
    for (const auto& [key, stored] : locations) {
        if (tnSite* site = figure->findSite((prefix + key).c_str())) {
            gMatrix location = stored;
            site->setLocation(&location);
        }
    }
}

tnPsurf* surfaceOf(tnSegment* segment)
{
    auto* imp = dynamic_cast<tnSegmentImp*>(segment);
    return imp ? imp->getPsurf() : nullptr;
}

void storeSurfaceScale(tnSegment* segment, std::map<std::string, gVector>& scales)
{
    if (tnPsurf* surface = surfaceOf(segment))
        scales.emplace(segment->getName(), gVector(surface->scale[0], surface->scale[1], surface->scale[2]));
}

// The surface alone is scaled back: the sites and joints are restored on their own.
void restoreSurfaceScale(tnSegment* segment, const std::map<std::string, gVector>& scales)
{
    const auto stored = scales.find(segment->getName());
    tnPsurf* surface = surfaceOf(segment);
    if (stored == scales.end() || !surface)
        return;
    gVector factor(1, 1, 1);
    for (int k = 0; k < 3; ++k)
        if (surface->scale[k] != 0.0f)
            factor.v[k] = stored->second.v[k] / surface->scale[k];
    if (factor.v[0] != 1.0f || factor.v[1] != 1.0f || factor.v[2] != 1.0f)
        segment->scaleGeometry(factor);
}

// A segment without a physics record, or one the store does not know, keeps what it has.
void restoreStoredSegments(tnFigure* figure, const std::map<std::string, gVector>& centres,
                           const std::map<std::string, float>& masses, const std::map<std::string, gVector>& scales)
{
    for (tnSegment* segment : gList::snapshot<tnSegment>(figure->getSegments())) {
        if (!segment->getName())
            continue;
        restoreSurfaceScale(segment, scales);
        const auto centre = centres.find(segment->getName());
        tnSegPhys* physics = segment->getPhysical();
        if (physics && centre != centres.end())
            physics->setCenterOfMass(centre->second.v);
        const auto mass = masses.find(segment->getName());
        if (mass != masses.end())
            segment->setMass(mass->second);
    }
}

void restoreStoredLandmarks(tnSmoothSkinImpl* skin, const std::vector<gMatrix>& tPoses)
{
    for (int i = 0; skin && i < skin->getNumLandmarks() && static_cast<size_t>(i) < tPoses.size(); ++i)
        if (auto* landmark = dynamic_cast<tnLandmarkImpl*>(skin->getLandmark(i)))
            landmark->setTPoseMatrix(tPoses[static_cast<size_t>(i)]);
}

}  // namespace skinStore

void tnSmoothSkinAnthroImp::_synchroniseSeams_()
{
    if (!smoothSkin)
        return;
    for (int i = 0; i < smoothSkin->getNumMeshes(); ++i) {
        tnMeshGeometry* mesh = smoothSkin->getMeshGeometry(i);
        if (!mesh || !mesh->getMeshInternals() || (mesh->getName() && skinStore::keepsItsSeams(mesh->getName())))
            continue;
        mesh->getMeshInternals()->synchroniseBoundaries();
    }
}

bool tnSmoothSkinAnthroImp::_storeAnchorSite_(tnSite* site)
{
    anchorSite = site;
    anchorSiteGlobal.id();
    if (!site)
        return false;
    site->getGlobal(anchorSiteGlobal);
    return true;
}

bool tnSmoothSkinAnthroImp::_restoreAnchorSite_()
{
    tnDeferredDestruction deferred;
    tnSite* anchor = anchorSite.get();
    if (!anchor || !human || !human->getFigure() || tnAnthroScaleImp::going(human))
        return false;
    gMatrix location, now;
    human->getFigure()->getLocation(location);
    anchor->getGlobal(now);
    now.orthoInverse();
    location.orthoMult(now);
    location.orthoMult(anchorSiteGlobal);
    human->setLocation(location);
    return true;
}

void tnSmoothSkinAnthroImp::_storeOriginalMeshData_()
{
    skinStore::storeNodes(smoothSkin, originalNodeCoords);
    if (tnFigure* figure = human ? human->getFigure() : nullptr) {
        for (tnSegment* segment : gList::snapshot<tnSegment>(figure->getSegments())) {
            if (!segment->getName())
                continue;
            skinStore::storeSites(segment, originalSiteLocations);
            if (tnSegPhys* physics = segment->getPhysical()) {
                gVector centre;
                physics->getCenterOfMass(centre);
                originalSegmentCOMs.emplace(segment->getName(), centre);
            }
            originalSegmentMasses.emplace(segment->getName(), segment->getMass());
            skinStore::storeSurfaceScale(segment, originalPsurfScales);
        }
    }
    skinStore::storeLandmarks(smoothSkin, originalLandmarkTPoses);
}

// The store counts as empty only when it holds nothing at all: a skin without vertices would
// otherwise be stored again, and its landmarks appended again, by every call. What was just stored
// is put back at once: that changes no value, but a segment whose mass is set keeps it while its
// geometry changes, so the first reshaping starts from the body exactly as every later one does.
void tnSmoothSkinAnthroImp::_restoreOriginalMeshData_()
{
    if (originalNodeCoords.empty() && originalSiteLocations.empty() && originalSegmentMasses.empty() &&
        originalLandmarkTPoses.empty())
        _storeOriginalMeshData_();
    skinStore::restoreStoredNodes(smoothSkin, originalNodeCoords);
    tnFigure* figure = human ? human->getFigure() : nullptr;
    if (figure && figure->getName()) {
        skinStore::restoreStoredSites(figure, originalSiteLocations);
        skinStore::restoreStoredSegments(figure, originalSegmentCOMs, originalSegmentMasses, originalPsurfScales);
    }
    skinStore::restoreStoredLandmarks(smoothSkin, originalLandmarkTPoses);
}
