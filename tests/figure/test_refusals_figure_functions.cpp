// The flat figure layer, the segment, site and figure methods and the scene and tree calls with
// null objects, buffers and names, indices and enumeration values out of range. Each row runs
// in a child.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "gMatrix.h"
#include "gVector.h"
#include "support/KneeFigure.h"
#include "support/RefusalRows.h"
#include "tnFigureFunctions.h"
#include "tnFinite.h"
#include "tnScene.h"
#include "tnSite.h"
#include "tnTree.h"

namespace {

// Calls the figure, segment, site, scene and tree code with bad arguments and checks that each
// call returns a harmless result. The fixture supplies a small valid figure, so a row can pair one
// bad argument with good ones. Three tests are tables of null, out-of-range or unknown arguments,
// and the last one feeds in NaN and infinity and then reads the site matrices back. A row's lambda
// makes the call and returns whether the outcome was right, and an optional third field states
// what the call is expected to say.
class FigureFunctionRefusals : public KneeFigureTest {
protected:
    // Stands in as a valid centre, scale or torque buffer where another argument is the null one.
    // The ones are finite and non-zero, so the vector itself gives a callee no reason to refuse.
    float v[3] = {1, 1, 1};
    // Serves as the good matrix argument when the site is null or the segment has no surface,
    // which leaves the other argument as the reason for the refusal.
    gMatrix m;
    gVector p;
};

// Two kinds of row are mixed here. "return call, true" uses the comma operator to drop the result,
// so the row passes if the call merely returns. The others pin the value: the Move calls give 0
// for a null or empty argument, whereas DeleteConstraint, DeleteSegment, DeleteSite and
// deletejoint give 1 for null. A caller can therefore treat deleting nothing as done, and changing
// either convention breaks these rows.
TEST_F(FigureFunctionRefusals, TheFlatFigureLayer)
{
    const auto quiet = refusal::Says::Nothing;
    // Both entries are null, so passing this array tests a pair that exists but holds nothing,
    // which is a different case from passing a null pair. A callee that checks only the outer
    // pointer would get past its check and meet the null entries.
    void* pair[2] = {nullptr, nullptr};
    refusal::run({
        {"CreateFigure null file and name",
         [] { return CreateFigure(nullptr, nullptr) == nullptr; }, quiet},
        {"CreateJoint null sites", [] { return CreateJoint(nullptr, nullptr) == nullptr; }, quiet},
        {"CreateJoint null to", [&] { return CreateJoint(aS, nullptr) == nullptr; }, quiet},
        {"SplitFigureAtJoint null", [] { return SplitFigureAtJoint(nullptr), true; }, quiet},
        {"MergeSegments null a", [&] { return MergeSegments(nullptr, b, nullptr), true; }, quiet},
        {"MergeSegments null b", [&] { return MergeSegments(a, nullptr, nullptr), true; }, quiet},
        {"MoveSegmentToFigure null segment",
         [&] { return MoveSegmentToFigure(nullptr, pair) == 0; }},
        {"MoveSegmentToFigure null pair", [&] { return MoveSegmentToFigure(b, nullptr) == 0; }},
        {"MoveSegmentToFigure empty pair", [&] { return MoveSegmentToFigure(b, pair) == 0; }},
        {"MoveSiteToFigure null pair", [&] { return MoveSiteToFigure(bBase, nullptr) == 0; }},
        {"MoveJointToFigure null pair", [&] { return MoveJointToFigure(knee, nullptr) == 0; }},
        {"MoveJointToFigure null joint", [&] { return MoveJointToFigure(nullptr, pair) == 0; }},
        {"DeleteFigure null", [] { return DeleteFigure(nullptr), true; }, quiet},
        {"DeleteConstraint null", [] { return DeleteConstraint(nullptr) == 1; }, quiet},
        {"DropAimedConstraint null", [] { return DropAimedConstraint(nullptr), true; }, quiet},
        {"DropConstraintsWhere empty", [] { return DropConstraintsWhere({}) == 0; }, quiet},
        {"DropConstraintsAmong empty", [] { return DropConstraintsAmong({nullptr}, {}) == 0; },
         quiet},
        {"DeleteSegment null", [] { return DeleteSegment(nullptr) == 1; }, quiet},
        {"DeleteSite null", [] { return DeleteSite(nullptr) == 1; }, quiet},
        {"deletejoint null", [] { return deletejoint(nullptr) == 1; }, quiet},
        {"FigureInertia null", [] { return FigureInertia(nullptr, 1), true; }, quiet},
        {"FigureCoM null figure", [&] { return FigureCoM(nullptr, v, 0), true; }, quiet},
        {"FigureCoM null centre", [&] { return FigureCoM(fig, nullptr, 0), true; }, quiet},
        {"FigureCenterOfMass null", [] { return FigureCenterOfMass(nullptr), true; }, quiet},
        {"COMOutOfDate null", [] { return COMOutOfDate(nullptr) == 0; }, quiet},
        {"ScaleFigure null figure", [&] { return ScaleFigure(nullptr, v, 0), true; }, quiet},
        {"ScaleFigure null scale", [&] { return ScaleFigure(fig, nullptr, 0), true; }, quiet},
        {"ResetFigure null", [] { return ResetFigure(nullptr), true; }, quiet},
    });
}

// Method calls go through the live objects b, bBase, fig and knee, so the receiver is valid and
// the argument is what is wrong. Static calls such as createInMemory, find and editSplit take the
// null as their object instead. The static_cast on some nulls gives them a definite pointer type,
// which overload resolution needs where a method accepts more than one kind of argument.
TEST_F(FigureFunctionRefusals, SegmentSiteAndFigureMethods)
{
    const auto quiet = refusal::Says::Nothing;
    // find takes the address of a path pointer. Passing &noPath gives it a non-null address that
    // holds a null string, so the null figure has to be caught before the path is followed. The
    // "null path" row passes a null address instead.
    char* noPath = nullptr;
    // Enumeration rows cast integers such as 99, -1, 5 and 9 to the enum type, because the
    // compiler would reject them otherwise. They cover a value from outside the list reaching a
    // switch or an array index. Trying both -1 and 99 on the display calls covers both ends, since
    // a check for the upper bound alone would let -1 through.
    refusal::run({
        {"segment setDisplay type 99",
         [&] { return b->setDisplay(static_cast<tnSegment::segDisplayType>(99), 1, 0), true; },
         quiet},
        {"segment getDisplay type -1",
         [&] { return b->getDisplay(static_cast<tnSegment::segDisplayType>(-1)) == 0; }, quiet},
        {"segment getGlobal null",
         [&] { return b->getGlobal(static_cast<gMatrix*>(nullptr)), true; }, quiet},
        {"segment setFaceMaterial face -1", [&] { return b->setFaceMaterial(-1, nullptr) == 0; },
         quiet},
        {"segment addSite null", [&] { return b->addSite(nullptr), true; }, quiet},
        {"segment delSite null", [&] { return b->delSite(nullptr) == 0; }, quiet},
        {"segment getClosestNode null",
         [&] { return b->getClosestNode(static_cast<gVector*>(nullptr)) == -1; }, quiet},
        {"segment getNodeGlobal no surface", [&] { return b->getNodeGlobal(3, &m) == 0; }},
        {"segment getMinDistance null",
         [&] {
             // Left unset because the row passes only its address and never reads it. The verdict
             // rests on the zero return, and the null first argument is the one under test.
             float d;
             return b->getMinDistance(nullptr, &d, v, 0.1f) == 0;
         }},
        {"segment getBoundingBox null",
         [&] { return b->getBoundingBox(nullptr, nullptr, 0, 0, nullptr) == 0; }, quiet},
        {"segment getCentroid null", [&] { return b->getCentroid(nullptr, 0) == 0; }, quiet},
        {"segment saveGeometryToFile null", [&] { return b->saveGeometryToFile(nullptr, 0) == 0; },
         quiet},
        {"segment createInMemory null figure",
         [] { return tnSegment::createInMemory(nullptr, "s") == nullptr; }},
        {"segment find null path", [&] { return tnSegment::find(fig, nullptr) == nullptr; }, quiet},
        {"segment find null figure", [&] { return tnSegment::find(nullptr, &noPath) == nullptr; },
         quiet},
        {"segment editRemove null", [] { return tnSegment::editRemove(nullptr), true; }, quiet},
        {"segment editMerge null", [&] { return tnSegment::editMerge(a, nullptr) == 0; }, quiet},
        {"segment editSplit null",
         [] { return tnSegment::editSplit(nullptr, "/tmp", tnSegment::SPLIT_PARTS) == 0; }, quiet},
        {"segment editSplit type 5",
         [&] {
             // The segment and directory are given and only the split type is out of range, so a
             // zero return has to come from the handling of the type and not from a null check.
             return tnSegment::editSplit(b, "/tmp", static_cast<tnSegment::segSplitType>(5)) == 0;
         },
         quiet},
        {"site getGlobal null",
         [&] { return bBase->getGlobal(static_cast<gMatrix*>(nullptr)), true; }, quiet},
        {"site getLocation null",
         [&] { return bBase->getLocation(static_cast<gMatrix*>(nullptr)), true; }, quiet},
        {"site create null segment", [] { return tnSite::create("s", nullptr) == nullptr; }, quiet},
        {"site find null path", [&] { return tnSite::find(b, nullptr) == nullptr; }, quiet},
        {"GetSiteGlobal null", [&] { return GetSiteGlobal(nullptr, &m), true; }, quiet},
        {"SetSiteLocation null", [&] { return SetSiteLocation(nullptr, &m), true; }, quiet},
        {"figure setRoot null", [&] { return fig->setRoot(nullptr) == 0; }, quiet},
        {"figure setRoot foreign site",
         [&] {
             // Builds a second figure with its own segment and site, so that the site passed to
             // setRoot is valid but belongs to another figure. A null check is not enough here:
             // setRoot has to compare owners and return 0. The objects are created inside the
             // lambda, so they exist only in the child that runs this row and the other rows still
             // see the plain knee figure.
             tnFigureImp* other = new tnFigureImp("other");
             tnSegmentImp* s = new tnSegmentImp("s", other);
             return fig->setRoot(new tnSiteImp("x", s)) == 0;
         },
         quiet},
        {"figure setRootJoint null", [&] { return fig->setRootJoint(nullptr) == 0; }, quiet},
        {"figure findJoint null", [&] { return fig->findJoint(nullptr) == nullptr; }, quiet},
        {"figure findSegment null", [&] { return fig->findSegment(nullptr) == nullptr; }, quiet},
        {"figure findSite null", [&] { return fig->findSite(nullptr) == nullptr; }, quiet},
        {"figure pose null posture",
         [&] { return fig->pose(static_cast<tnPosture*>(nullptr)) == 0; }, quiet},
        {"figure pose null name", [&] { return fig->pose(static_cast<const char*>(nullptr)) == 0; },
         quiet},
        {"figure poseFromFile null", [&] { return fig->poseFromFile(nullptr, nullptr) == 0; },
         quiet},
        {"figure setPosition null", [&] { return fig->setPosition(nullptr), true; }, quiet},
        {"figure getPosition null", [&] { return fig->getPosition(nullptr), true; }, quiet},
        {"figure setOrientation null", [&] { return fig->setOrientation(nullptr), true; }, quiet},
        {"figure getOrientation null", [&] { return fig->getOrientation(nullptr), true; }, quiet},
        {"figure getScale null", [&] { return fig->getScale(nullptr) == 0; }, quiet},
        {"figure setScale null", [&] { return fig->setScale(nullptr) == 0; }, quiet},
        {"figure applyScale null", [&] { return fig->applyScale(nullptr, 0, 0), true; }, quiet},
        {"figure calcCOM null", [&] { return fig->calcCOM(nullptr, 0), true; }, quiet},
        {"figure getCentroid null", [&] { return fig->getCentroid(nullptr, 0) == 0; }, quiet},
        {"figure getBoundingBox null",
         [&] { return fig->getBoundingBox(nullptr, nullptr, 0) == 0; }, quiet},
        {"figure setVisibility 9",
         [&] { return fig->setVisibility(static_cast<tnFigure::visibilityState>(9)), true; },
         quiet},
        {"figure saveToFile null", [&] { return fig->saveToFile(nullptr, 0, 0) == 0; }},
        {"figure savePositions null", [&] { return fig->savePositions(nullptr, 0) == 0; }},
        {"figure saveGlobalPositions null", [&] { return fig->saveGlobalPositions(nullptr) == 0; }},
        {"figure addJoint null", [&] { return fig->addJoint(nullptr), true; }, quiet},
        {"figure addSegment null", [&] { return fig->addSegment(nullptr), true; }, quiet},
        {"figure addSite null", [&] { return fig->addSite(nullptr), true; }, quiet},
        {"figure delJoint null", [&] { return fig->delJoint(nullptr) == 0; }, quiet},
        {"figure getJointTorquesFID null joint",
         [&] { return fig->getJointTorquesFID(nullptr, v) == 0; }},
        {"figure getJointTorquesFID null torques",
         [&] { return fig->getJointTorquesFID(knee, nullptr) == 0; }, quiet},
        {"figure attachWeightToSiteFID null",
         [&] { return fig->attachWeightToSiteFID(nullptr, 1.0f) == 0; }},
        {"figure defineRootForForceTreeFID null",
         [&] { return fig->defineRootForForceTreeFID(nullptr) == 0; }},
        {"figure addBranchToForceTreeFID null",
         [&] { return fig->addBranchToForceTreeFID(nullptr) == 0; }},
        {"figure editSplit null", [] { return tnFigure::editSplit(nullptr) == nullptr; }, quiet},
        {"figure readFromFile null",
         [] { return tnFigure::readFromFile(nullptr, nullptr) == nullptr; }},
        {"figure createInMemory null", [] { return tnFigure::createInMemory(nullptr) == nullptr; }},
    });
}

// The lambdas that touch only env or static functions capture nothing, while those that use
// fixture members or the local arrays need [&]. Null visitors are legal for TraverseEnvironment,
// so that row accepts a result of 0 or more, whereas the two traversals with a null starting point
// must return exactly 0.
TEST_F(FigureFunctionRefusals, SceneAndTreeCalls)
{
    const auto quiet = refusal::Says::Nothing;
    // Real buffers for AffectedSegments and JointPath, so the null figure or segment is the only
    // thing wrong. The rows check just the returned count of 0 and never read the entries, which
    // is why they are left unset.
    tnSegmentImp* out[4];
    tnJointImp* path[4];
    refusal::run({
        {"addFigure null", [] { return env->addFigure(nullptr), true; }, quiet},
        {"addSegment null", [] { return env->addSegment(nullptr), true; }, quiet},
        {"addSite null", [] { return env->addSite(nullptr), true; }, quiet},
        {"addJoint null", [] { return env->addJoint(nullptr), true; }, quiet},
        {"delFigure null", [] { return env->delFigure(nullptr) == 0; }, quiet},
        {"delJoint null", [] { return env->delJoint(nullptr) == 0; }, quiet},
        {"figureRenamed null", [] { return env->figureRenamed(nullptr), true; }, quiet},
        {"findFigure null", [] { return env->findFigure(nullptr) == nullptr; }, quiet},
        {"findJoint empty", [] { return env->findJoint("") == nullptr; }, quiet},
        {"setDistanceUnits null", [] { return env->setDistanceUnits(nullptr), true; }, quiet},
        {"setAngleUnits unknown", [] { return env->setAngleUnits("furlongs"), true; }, quiet},
        {"setMassUnits null", [] { return env->setMassUnits(nullptr), true; }, quiet},
        {"load null", [] { return env->load(nullptr) == 0; }, quiet},
        {"save null", [] { return env->save(nullptr, 0) == 0; }, quiet},
        {"saveFigureState null figure",
         [] { return env->saveFigureState("/tmp/x.env", nullptr) == 0; }, quiet},
        {"saveToPsurf null", [] { return env->saveToPsurf(nullptr) == 0; }, quiet},
        {"savePositions null", [] { return env->savePositions(nullptr, 0, 0) == 0; }},
        {"saveMotions null", [] { return env->saveMotions(nullptr, nullptr, 0, 0) == 0; }},
        {"saveToArchive null", [] { return env->saveToArchive(nullptr, 0) == 0; }},
        {"setDirectory null", [] { return tnScene::setDirectory(nullptr), true; }, quiet},
        {"archiveCollects null", [] { return tnScene::archiveCollects(nullptr) == 0; }, quiet},
        {"TreeChanged null", [] { return TreeChanged(nullptr), true; }, quiet},
        {"SceneTreeChangedIn null", [] { return SceneTreeChangedIn(nullptr), true; }, quiet},
        {"TreeRebuildResets null", [] { return TreeRebuildResets(nullptr), true; }, quiet},
        {"MkTamselTree null", [] { return MkTamselTree(nullptr, 1), true; }, quiet},
        {"SetFigureRoot null", [&] { return SetFigureRoot(nullptr, aRoot) == 0; }, quiet},
        {"SetFigureRoot null site", [&] { return SetFigureRoot(fig, nullptr) == 0; }, quiet},
        {"SetFigureRootJoint null site", [&] { return SetFigureRootJoint(fig, nullptr) == 0; },
         quiet},
        {"AffectedSegments null", [&] { return AffectedSegments(nullptr, out) == 0; }, quiet},
        {"JointPath null", [&] { return JointPath(nullptr, b, path) == 0; }, quiet},
        {"JointPathList null", [&] { return JointPathList(a, nullptr) == nullptr; }, quiet},
        {"Reachable null", [&] { return Reachable(nullptr, nullptr) == nullptr; }, quiet},
        {"TraverseEnvironment no visitors",
         [] { return TraverseEnvironment(nullptr, nullptr, nullptr, nullptr, 1) >= 0; }, quiet},
        {"traverseenvfromroot null",
         [] { return traverseenvfromroot(nullptr, nullptr, nullptr, nullptr, nullptr, 1) == 0; },
         quiet},
        {"traverseenvfromsite null",
         [] { return traverseenvfromsite(nullptr, nullptr, nullptr, nullptr, nullptr, 1) == 0; },
         quiet},
    });
}

// A placement or scale that is not finite would make every site of the figure read NaN.
TEST_F(FigureFunctionRefusals, PlacementsThatAreNotFiniteAreRefused)
{
    // NaN and infinity need separate rows because they slip past different checks. NaN compares
    // false with everything, so a range test written as "reject if x > limit" lets it through,
    // while infinity passes a test of x == x.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The figure is moved off the origin before the rows run, so a call that reset the placement
    // instead of refusing it would also be caught. 1, 2 and 3 are exact as floats, which allows
    // the later comparison with ==.
    gVector start(1, 2, 3);
    fig->setPosition(&start);
    // Shared verdict for the rows below, and it must be called after the bad call. It first
    // requires finite global matrices for three sites on both segments, since a bad value can
    // spread from one site to others, and then requires the root site to be where it was placed.
    auto sitesKept = [&] {
        gMatrix g;
        for (tnSite* site : {static_cast<tnSite*>(aRoot), static_cast<tnSite*>(aS),
                             static_cast<tnSite*>(bBase)}) {
            GetSiteGlobal(site, &g);
            // Checks the whole matrix, because a bad angle or scale can spoil the rotation part
            // while the translation still looks right.
            if (!allFinite(g))
                return false;
        }
        // Reads the root again because g now holds the last site of the loop. Row 3 of the matrix
        // carries the translation, so (1, 2, 3) must come back in m[3][0] to m[3][2].
        GetSiteGlobal(aRoot, &g);
        return g.m[3][0] == 1.0f && g.m[3][1] == 2.0f && g.m[3][2] == 3.0f;
    };
    // Makes a matrix with a single bad element, the y translation. One bad number among otherwise
    // default ones catches a check that looks at only the first element.
    auto with = [](float x) {
        gMatrix t;
        t.m[3][1] = x;
        return t;
    };
    // Every row ends in sitesKept(), so a zero return alone is not enough and the figure itself
    // must be unharmed. The bad component moves between x, y and z from row to row, so a check of
    // one component cannot pass them all.
    refusal::run({
        {"setPosition NaN",
         [&] {
             // If this were accepted, the root's m[3][0] would turn into NaN and sitesKept() would
             // fail at its first site.
             gVector q(nan, 0, 0);
             fig->setPosition(&q);
             return sitesKept();
         }},
        {"setOrientation inf",
         [&] {
             gVector q(0, inf, 0);
             fig->setOrientation(&q);
             return sitesKept();
         }},
        {"setLocation NaN",
         [&] {
             // The pointer overload needs a named matrix to point at, while the next row passes
             // the temporary straight to the by-value overload. Both must refuse, and && reads the
             // sites only after the call has returned 0.
             gMatrix t = with(nan);
             return fig->setLocation(&t) == 0 && sitesKept();
         }},
        {"setLocation by value inf",
         [&] { return fig->setLocation(with(inf)) == 0 && sitesKept(); }},
        {"ScaleFigure NaN",
         [&] {
             float s[3] = {nan, 1, 1};
             ScaleFigure(fig, s, 0);
             return sitesKept();
         }},
        {"ScaleFigure inf world",
         [&] {
             // Differs from the previous row in three ways: infinity instead of NaN, the last
             // factor instead of the first, and a flag of 1 instead of 0, so the other branch of
             // the call is held to the same rule.
             float s[3] = {1, 1, inf};
             ScaleFigure(fig, s, 1);
             return sitesKept();
         }},
        {"SetSiteLocation NaN",
         [&] {
             gMatrix t = with(nan);
             SetSiteLocation(aS, &t);
             return sitesKept();
         }},
        {"SetSiteGlobal inf",
         [&] {
             // Uses negative infinity, which a check against an upper limit alone would miss.
             gMatrix t = with(-inf);
             SetSiteGlobal(bBase, &t);
             return sitesKept();
         }},
        {"SetSiteGlobal root NaN",
         [&] {
             // Repeats the call on the root site, whose position sitesKept() compares exactly, so
             // here even a finite shift of the root would fail the row.
             gMatrix t = with(nan);
             SetSiteGlobal(aRoot, &t);
             return sitesKept();
         }},
        {"site setPosition NaN", [&] { return aS->setPosition(gVector(0, nan, 0)), sitesKept(); }},
        {"site setOrientation inf",
         [&] { return aS->setOrientation(gVector(inf, 0, 0)), sitesKept(); }},
    });
}

} // namespace
