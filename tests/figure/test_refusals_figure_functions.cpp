// The flat figure layer, the segment, site and figure methods and the scene and tree calls with
// null objects, buffers and names, indices and enumeration values out of range. Each row runs
// in a child.
#include <gtest/gtest.h>

#include <string>

#include "gMatrix.h"
#include "gVector.h"
#include "support/KneeFigure.h"
#include "support/RefusalRows.h"
#include "tnFigureFunctions.h"
#include "tnScene.h"
#include "tnTree.h"

namespace {

class FigureFunctionRefusals : public KneeFigureTest {
protected:
    float v[3] = {1, 1, 1};
    gMatrix m;
    gVector p;
};

TEST_F(FigureFunctionRefusals, TheFlatFigureLayer)
{
    void* pair[2] = {nullptr, nullptr};
    refusal::run({
        {"CreateFigure null file and name", [] { return CreateFigure(nullptr, nullptr) == nullptr; }, refusal::Says::Nothing},
        {"CreateJoint null sites", [] { return CreateJoint(nullptr, nullptr) == nullptr; }, refusal::Says::Nothing},
        {"CreateJoint null to", [&] { return CreateJoint(aS, nullptr) == nullptr; }, refusal::Says::Nothing},
        {"SplitFigureAtJoint null", [] { SplitFigureAtJoint(nullptr); return true; }, refusal::Says::Nothing},
        {"MergeSegments null a", [&] { MergeSegments(nullptr, b, nullptr); return true; }, refusal::Says::Nothing},
        {"MergeSegments null b", [&] { MergeSegments(a, nullptr, nullptr); return true; }, refusal::Says::Nothing},
        {"MoveSegmentToFigure null segment", [&] { return MoveSegmentToFigure(nullptr, pair) == 0; }},
        {"MoveSegmentToFigure null pair", [&] { return MoveSegmentToFigure(b, nullptr) == 0; }},
        {"MoveSegmentToFigure empty pair", [&] { return MoveSegmentToFigure(b, pair) == 0; }},
        {"MoveSiteToFigure null pair", [&] { return MoveSiteToFigure(bBase, nullptr) == 0; }},
        {"MoveJointToFigure null pair", [&] { return MoveJointToFigure(knee, nullptr) == 0; }},
        {"MoveJointToFigure null joint", [&] { return MoveJointToFigure(nullptr, pair) == 0; }},
        {"DeleteFigure null", [] { DeleteFigure(nullptr); return true; }, refusal::Says::Nothing},
        {"DeleteConstraint null", [] { return DeleteConstraint(nullptr) == 1; }, refusal::Says::Nothing},
        {"DropAimedConstraint null", [] { DropAimedConstraint(nullptr); return true; }, refusal::Says::Nothing},
        {"DropConstraintsWhere empty", [] { return DropConstraintsWhere({}) == 0; }, refusal::Says::Nothing},
        {"DropConstraintsAmong empty", [] { return DropConstraintsAmong({nullptr}, {}) == 0; }, refusal::Says::Nothing},
        {"DeleteSegment null", [] { return DeleteSegment(nullptr) == 1; }, refusal::Says::Nothing},
        {"DeleteSite null", [] { return DeleteSite(nullptr) == 1; }, refusal::Says::Nothing},
        {"deletejoint null", [] { return deletejoint(nullptr) == 1; }, refusal::Says::Nothing},
        {"FigureInertia null", [] { FigureInertia(nullptr, 1); return true; }, refusal::Says::Nothing},
        {"FigureCoM null figure", [&] { FigureCoM(nullptr, v, 0); return true; }, refusal::Says::Nothing},
        {"FigureCoM null centre", [&] { FigureCoM(fig, nullptr, 0); return true; }, refusal::Says::Nothing},
        {"FigureCenterOfMass null", [] { FigureCenterOfMass(nullptr); return true; }, refusal::Says::Nothing},
        {"COMOutOfDate null", [] { return COMOutOfDate(nullptr) == 0; }, refusal::Says::Nothing},
        {"ScaleFigure null figure", [&] { ScaleFigure(nullptr, v, 0); return true; }, refusal::Says::Nothing},
        {"ScaleFigure null scale", [&] { ScaleFigure(fig, nullptr, 0); return true; }, refusal::Says::Nothing},
        {"ResetFigure null", [] { ResetFigure(nullptr); return true; }, refusal::Says::Nothing},
    });
}

TEST_F(FigureFunctionRefusals, SegmentSiteAndFigureMethods)
{
    char* noPath = nullptr;
    refusal::run({
        {"segment setDisplay type 99", [&] { b->setDisplay(static_cast<tnSegment::segDisplayType>(99), 1, 0); return true; }, refusal::Says::Nothing},
        {"segment getDisplay type -1", [&] { return b->getDisplay(static_cast<tnSegment::segDisplayType>(-1)) == 0; }, refusal::Says::Nothing},
        {"segment getGlobal null", [&] { b->getGlobal(static_cast<gMatrix*>(nullptr)); return true; }, refusal::Says::Nothing},
        {"segment setFaceMaterial face -1", [&] { return b->setFaceMaterial(-1, nullptr) == 0; }, refusal::Says::Nothing},
        {"segment addSite null", [&] { b->addSite(nullptr); return true; }, refusal::Says::Nothing},
        {"segment delSite null", [&] { return b->delSite(nullptr) == 0; }, refusal::Says::Nothing},
        {"segment getClosestNode null", [&] { return b->getClosestNode(static_cast<gVector*>(nullptr)) == -1; }, refusal::Says::Nothing},
        {"segment getNodeGlobal no surface", [&] { return b->getNodeGlobal(3, &m) == 0; }},
        {"segment getMinDistance null", [&] { float d; return b->getMinDistance(nullptr, &d, v, 0.1f) == 0; }},
        {"segment getBoundingBox null", [&] { return b->getBoundingBox(nullptr, nullptr, 0, 0, nullptr) == 0; }, refusal::Says::Nothing},
        {"segment getCentroid null", [&] { return b->getCentroid(nullptr, 0) == 0; }, refusal::Says::Nothing},
        {"segment saveGeometryToFile null", [&] { return b->saveGeometryToFile(nullptr, 0) == 0; }, refusal::Says::Nothing},
        {"segment createInMemory null figure", [] { return tnSegment::createInMemory(nullptr, "s") == nullptr; }},
        {"segment find null path", [&] { return tnSegment::find(fig, nullptr) == nullptr; }, refusal::Says::Nothing},
        {"segment find null figure", [&] { return tnSegment::find(nullptr, &noPath) == nullptr; }, refusal::Says::Nothing},
        {"segment editRemove null", [] { tnSegment::editRemove(nullptr); return true; }, refusal::Says::Nothing},
        {"segment editMerge null", [&] { return tnSegment::editMerge(a, nullptr) == 0; }, refusal::Says::Nothing},
        {"segment editSplit null", [] { return tnSegment::editSplit(nullptr, "/tmp", tnSegment::SPLIT_PARTS) == 0; }, refusal::Says::Nothing},
        {"segment editSplit type 5", [&] { return tnSegment::editSplit(b, "/tmp", static_cast<tnSegment::segSplitType>(5)) == 0; }, refusal::Says::Nothing},
        {"site getGlobal null", [&] { bBase->getGlobal(static_cast<gMatrix*>(nullptr)); return true; }, refusal::Says::Nothing},
        {"site getLocation null", [&] { bBase->getLocation(static_cast<gMatrix*>(nullptr)); return true; }, refusal::Says::Nothing},
        {"site create null segment", [] { return tnSite::create("s", nullptr) == nullptr; }, refusal::Says::Nothing},
        {"site find null path", [&] { return tnSite::find(b, nullptr) == nullptr; }, refusal::Says::Nothing},
        {"GetSiteGlobal null", [&] { GetSiteGlobal(nullptr, &m); return true; }, refusal::Says::Nothing},
        {"SetSiteLocation null", [&] { SetSiteLocation(nullptr, &m); return true; }, refusal::Says::Nothing},
        {"figure setRoot null", [&] { return fig->setRoot(nullptr) == 0; }, refusal::Says::Nothing},
        {"figure setRoot foreign site", [&] { tnFigureImp* other = new tnFigureImp("other"); tnSegmentImp* s = new tnSegmentImp("s", other); return fig->setRoot(new tnSiteImp("x", s)) == 0; }, refusal::Says::Nothing},
        {"figure setRootJoint null", [&] { return fig->setRootJoint(nullptr) == 0; }, refusal::Says::Nothing},
        {"figure findJoint null", [&] { return fig->findJoint(nullptr) == nullptr; }, refusal::Says::Nothing},
        {"figure findSegment null", [&] { return fig->findSegment(nullptr) == nullptr; }, refusal::Says::Nothing},
        {"figure findSite null", [&] { return fig->findSite(nullptr) == nullptr; }, refusal::Says::Nothing},
        {"figure pose null posture", [&] { return fig->pose(static_cast<tnPosture*>(nullptr)) == 0; }, refusal::Says::Nothing},
        {"figure pose null name", [&] { return fig->pose(static_cast<const char*>(nullptr)) == 0; }, refusal::Says::Nothing},
        {"figure poseFromFile null", [&] { return fig->poseFromFile(nullptr, nullptr) == 0; }, refusal::Says::Nothing},
        {"figure setPosition null", [&] { fig->setPosition(nullptr); return true; }, refusal::Says::Nothing},
        {"figure getPosition null", [&] { fig->getPosition(nullptr); return true; }, refusal::Says::Nothing},
        {"figure setOrientation null", [&] { fig->setOrientation(nullptr); return true; }, refusal::Says::Nothing},
        {"figure getOrientation null", [&] { fig->getOrientation(nullptr); return true; }, refusal::Says::Nothing},
        {"figure getScale null", [&] { return fig->getScale(nullptr) == 0; }, refusal::Says::Nothing},
        {"figure setScale null", [&] { return fig->setScale(nullptr) == 0; }, refusal::Says::Nothing},
        {"figure applyScale null", [&] { fig->applyScale(nullptr, 0, 0); return true; }, refusal::Says::Nothing},
        {"figure calcCOM null", [&] { fig->calcCOM(nullptr, 0); return true; }, refusal::Says::Nothing},
        {"figure getCentroid null", [&] { return fig->getCentroid(nullptr, 0) == 0; }, refusal::Says::Nothing},
        {"figure getBoundingBox null", [&] { return fig->getBoundingBox(nullptr, nullptr, 0) == 0; }, refusal::Says::Nothing},
        {"figure setVisibility 9", [&] { fig->setVisibility(static_cast<tnFigure::visibilityState>(9)); return true; }, refusal::Says::Nothing},
        {"figure saveToFile null", [&] { return fig->saveToFile(nullptr, 0, 0) == 0; }},
        {"figure savePositions null", [&] { return fig->savePositions(nullptr, 0) == 0; }},
        {"figure saveGlobalPositions null", [&] { return fig->saveGlobalPositions(nullptr) == 0; }},
        {"figure addJoint null", [&] { fig->addJoint(nullptr); return true; }, refusal::Says::Nothing},
        {"figure addSegment null", [&] { fig->addSegment(nullptr); return true; }, refusal::Says::Nothing},
        {"figure addSite null", [&] { fig->addSite(nullptr); return true; }, refusal::Says::Nothing},
        {"figure delJoint null", [&] { return fig->delJoint(nullptr) == 0; }, refusal::Says::Nothing},
        {"figure getJointTorquesFID null joint", [&] { return fig->getJointTorquesFID(nullptr, v) == 0; }},
        {"figure getJointTorquesFID null torques", [&] { return fig->getJointTorquesFID(knee, nullptr) == 0; }, refusal::Says::Nothing},
        {"figure attachWeightToSiteFID null", [&] { return fig->attachWeightToSiteFID(nullptr, 1.0f) == 0; }},
        {"figure defineRootForForceTreeFID null", [&] { return fig->defineRootForForceTreeFID(nullptr) == 0; }},
        {"figure addBranchToForceTreeFID null", [&] { return fig->addBranchToForceTreeFID(nullptr) == 0; }},
        {"figure editSplit null", [] { return tnFigure::editSplit(nullptr) == nullptr; }, refusal::Says::Nothing},
        {"figure readFromFile null", [] { return tnFigure::readFromFile(nullptr, nullptr) == nullptr; }},
        {"figure createInMemory null", [] { return tnFigure::createInMemory(nullptr) == nullptr; }},
    });
}

TEST_F(FigureFunctionRefusals, SceneAndTreeCalls)
{
    tnSegmentImp* out[4];
    tnJointImp* path[4];
    refusal::run({
        {"addFigure null", [] { env->addFigure(nullptr); return true; }, refusal::Says::Nothing},
        {"addSegment null", [] { env->addSegment(nullptr); return true; }, refusal::Says::Nothing},
        {"addSite null", [] { env->addSite(nullptr); return true; }, refusal::Says::Nothing},
        {"addJoint null", [] { env->addJoint(nullptr); return true; }, refusal::Says::Nothing},
        {"delFigure null", [] { return env->delFigure(nullptr) == 0; }, refusal::Says::Nothing},
        {"delJoint null", [] { return env->delJoint(nullptr) == 0; }, refusal::Says::Nothing},
        {"figureRenamed null", [] { env->figureRenamed(nullptr); return true; }, refusal::Says::Nothing},
        {"findFigure null", [] { return env->findFigure(nullptr) == nullptr; }, refusal::Says::Nothing},
        {"findJoint empty", [] { return env->findJoint("") == nullptr; }, refusal::Says::Nothing},
        {"setDistanceUnits null", [] { env->setDistanceUnits(nullptr); return true; }, refusal::Says::Nothing},
        {"setAngleUnits unknown", [] { env->setAngleUnits("furlongs"); return true; }, refusal::Says::Nothing},
        {"setMassUnits null", [] { env->setMassUnits(nullptr); return true; }, refusal::Says::Nothing},
        {"load null", [] { return env->load(nullptr) == 0; }, refusal::Says::Nothing},
        {"save null", [] { return env->save(nullptr, 0) == 0; }, refusal::Says::Nothing},
        {"saveFigureState null figure", [] { return env->saveFigureState("/tmp/x.env", nullptr) == 0; }, refusal::Says::Nothing},
        {"saveToPsurf null", [] { return env->saveToPsurf(nullptr) == 0; }, refusal::Says::Nothing},
        {"savePositions null", [] { return env->savePositions(nullptr, 0, 0) == 0; }},
        {"saveMotions null", [] { return env->saveMotions(nullptr, nullptr, 0, 0) == 0; }},
        {"saveToArchive null", [] { return env->saveToArchive(nullptr, 0) == 0; }},
        {"setDirectory null", [] { tnScene::setDirectory(nullptr); return true; }, refusal::Says::Nothing},
        {"archiveCollects null", [] { return tnScene::archiveCollects(nullptr) == 0; }, refusal::Says::Nothing},
        {"TreeChanged null", [] { TreeChanged(nullptr); return true; }, refusal::Says::Nothing},
        {"SceneTreeChangedIn null", [] { SceneTreeChangedIn(nullptr); return true; }, refusal::Says::Nothing},
        {"TreeRebuildResets null", [] { TreeRebuildResets(nullptr); return true; }, refusal::Says::Nothing},
        {"MkTamselTree null", [] { MkTamselTree(nullptr, 1); return true; }, refusal::Says::Nothing},
        {"SetFigureRoot null", [&] { return SetFigureRoot(nullptr, aRoot) == 0; }, refusal::Says::Nothing},
        {"SetFigureRoot null site", [&] { return SetFigureRoot(fig, nullptr) == 0; }, refusal::Says::Nothing},
        {"SetFigureRootJoint null site", [&] { return SetFigureRootJoint(fig, nullptr) == 0; }, refusal::Says::Nothing},
        {"AffectedSegments null", [&] { return AffectedSegments(nullptr, out) == 0; }, refusal::Says::Nothing},
        {"JointPath null", [&] { return JointPath(nullptr, b, path) == 0; }, refusal::Says::Nothing},
        {"JointPathList null", [&] { return JointPathList(a, nullptr) == nullptr; }, refusal::Says::Nothing},
        {"Reachable null", [&] { return Reachable(nullptr, nullptr) == nullptr; }, refusal::Says::Nothing},
        {"TraverseEnvironment no visitors", [] { return TraverseEnvironment(nullptr, nullptr, nullptr, nullptr, 1) >= 0; }, refusal::Says::Nothing},
        {"traverseenvfromroot null", [] { return traverseenvfromroot(nullptr, nullptr, nullptr, nullptr, nullptr, 1) == 0; }, refusal::Says::Nothing},
        {"traverseenvfromsite null", [] { return traverseenvfromsite(nullptr, nullptr, nullptr, nullptr, nullptr, 1) == 0; }, refusal::Says::Nothing},
    });
}

}  // namespace
