// Structural edits at a segment: removing it, merging two segments, cutting a surface into pieces.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "FigureParts.h"
#include "gList.h"
#include "psurf.h"
#include "support/ChainFigure.h"
#include "support/MathAssertions.h"
#include "support/MessageCapture.h"
#include "support/SceneBuilders.h"
#include "support/ScratchDirectory.h"
#include "support/ScriptFileFinding.h"
#include "support/StartUp.h"
#include "support/SurfacedSegments.h"
#include "tnConstraint.h"
#include "tnFigureFunctions.h"
#include "tnNames.h"
#include "tnScene.h"
#include "tnSegmentImp.h"
#include "tnSiteImp.h"
#include "tnTree.h"

namespace {

// Keeps the list's order, so comparing the result checks the order of the parts as well as which
// ones are there. A part without a name comes out as "", since a std::string can't be built from a
// null pointer.
std::vector<std::string> names(gList* list)
{
    std::vector<std::string> out;
    for (tnObject* object : gList::snapshot<tnObject>(list))
        out.push_back(object->getName() ? object->getName() : "");
    return out;
}

// True for anything stat can reach, a folder as much as a file. Every failure of stat reads as
// false, whatever its reason.
bool exists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// A chain bob of four unit-cube segments, bent at every joint.
class SegmentEdit : public ::testing::Test {
protected:
    void SetUp() override
    {
        startUp();
        chain = new Chain("bob", 4);
        // Each segment gets a cube of its own: release() gives up the builder's hold on the
        // surface, which then belongs to the segment.
        for (tnSegmentImp* s : chain->segments)
            s->takePsurf(unitCube().release());
        // The angles differ from joint to joint, 0.3, 0.6 and 0.9, so each segment is turned
        // differently against its parent. A merge or split that dropped or swapped a transform
        // would then show up in the global matrices the tests compare. Each joint reads a single
        // angle here, as &angle points at one float.
        for (size_t i = 0; i < chain->joints.size(); i++) {
            float angle = 0.3f * static_cast<float>(i + 1);
            chain->joints[i]->setAngles(&angle, 0);
        }
    }
    void TearDown() override { delete chain; }

    tnFigureImp* bob() const { return chain->figure; }
    tnSegmentImp* seg(int i) const { return chain->segments[static_cast<size_t>(i)]; }

    Chain* chain = nullptr;
};

// ---- merging ----

TEST_F(SegmentEdit, MergeKeepsTheShallowerSegmentWithEverySiteInPlace)
{
    // The sites outlive the merge but their segment does not, so their places, the place of the
    // segment below and that of one node are all read before the call.
    std::vector<tnSite*> moved = {chain->in[2], chain->out[2]};
    std::vector<gMatrix> before = {globalOf(moved[0]), globalOf(moved[1])};
    gMatrix below = globalOf(seg(3));
    gMatrix mergedGlobal = globalOf(seg(2));
    float node0[3];
    vecmult(node0, seg(2)->getPsurf()->nodes[5], mergedGlobal.m);
    // Kept only to look its address up in the joint list afterwards; the joint between the two
    // segments goes with the merge.
    tnJointImp* j2 = chain->joints[1];

    // The survivor is passed second here, so depth decides and not the order of the arguments.
    ASSERT_EQ(1, tnSegment::editMerge(seg(2), seg(1)));  // seg1 is the shallower

    EXPECT_EQ((std::vector<std::string>{"seg0", "seg1", "seg3"}), names(bob()->getSegments()));
    EXPECT_FALSE(listed(bob()->getJoints(), j2));
    // The survivor's own sites come first. The moved ones follow and, because "in" and "out" are
    // taken, get a 0 added to their names.
    EXPECT_EQ((std::vector<std::string>{"in", "out", "in0", "out0"}), names(seg(1)->getSites()));
    for (size_t i = 0; i < moved.size(); i++) {
        EXPECT_EQ(seg(1), moved[i]->getSegment());
        EXPECT_TRUE(matricesNear(before[i], globalOf(moved[i]), TOL)) << i;
    }
    EXPECT_STREQ("bob.seg1.out0", moved[1]->getFullName());
    EXPECT_TRUE(matricesNear(below, globalOf(seg(3)), TOL));
    tnPsurf* joined = seg(1)->getPsurf();
    // Two cubes of 8 nodes and 6 faces give 16 nodes and 12 faces. The moved cube's nodes follow
    // the survivor's 8, so its node 5 is now node 13, and it must lie at the world position it had
    // before the merge.
    ASSERT_EQ(16, joined->nnodes);
    EXPECT_EQ(12, joined->nfaces);
    EXPECT_EQ(2, joined->ncsurfs);
    float node8[3];
    vecmult(node8, joined->nodes[8 + 5], globalOf(seg(1)).m);
    EXPECT_TRUE(componentsNear(node0, node8, 3, TOL));
    // Segment and surface share one array of materials; this compares the pointers, not the
    // contents.
    EXPECT_EQ(seg(1)->getMaterials(), joined->attributes);
    EXPECT_EQ(1, seg(1)->getModified());
}

TEST_F(SegmentEdit, MergeOfEqualDepthsKeepsTheFirstSegment)
{
    // The twin hangs from out[0], the same site that seg(1) hangs from, so both are one joint
    // below seg(0). With no shallower one to keep, the first argument stays.
    tnSegmentImp* twin = surfacedSegment(bob(), "twin", unitCube());
    tnJointImp* j = tnJointImp::create("jt", bob());
    j->assignConnectivity(chain->out[0], NewSite("in", twin));
    gMatrix below = globalOf(seg(2));
    ASSERT_EQ(1, tnSegment::editMerge(twin, seg(1)));
    EXPECT_TRUE(listed(bob()->getSegments(), twin));
    EXPECT_FALSE(listed(bob()->getSegments(), seg(1)));
    // The twin has only a site "in" of its own, so the moved "in" becomes "in0" while the moved
    // "out" can keep its name.
    EXPECT_EQ((std::vector<std::string>{"in", "in0", "out"}), names(twin->getSites()));
    EXPECT_EQ(twin, chain->out[1]->getSegment());
    EXPECT_TRUE(matricesNear(below, globalOf(seg(2)), TOL));
}

// Constraints aimed at the sites keep their sites, which live on; one aimed at the merged segment
// itself goes with it.
TEST_F(SegmentEdit, MergeDropsOnlyConstraintsAimedAtTheMergedSegment)
{
    tnConstraint* atSite = NewConstraint("atSite");
    atSite->setGoalSite(chain->out[2]);
    tnConstraint* atSegment = NewConstraint("atSegment");
    // The goal is node 3 of the surface and not a site, so no site moving to seg(1) can carry this
    // constraint along.
    atSegment->setGoalNode(seg(2), 3);
    ASSERT_EQ(1, tnSegment::editMerge(seg(1), seg(2)));
    EXPECT_TRUE(listed(env->getConstraints(), atSite));
    EXPECT_FALSE(listed(env->getConstraints(), atSegment));
    EXPECT_EQ(chain->out[2], atSite->getGoalSite());
}

TEST_F(SegmentEdit, MergeWithoutTwoSurfacesChangesNothing)
{
    tnSegmentImp* bare = new tnSegmentImp("bare", bob());
    EXPECT_EQ(0, tnSegment::editMerge(seg(1), bare));
    EXPECT_EQ(0, tnSegment::editMerge(bare, seg(1)));
    EXPECT_EQ(0, tnSegment::editMerge(seg(1), seg(1)));
    // The four segments of the chain and the bare one are all still there. The 8 nodes below show
    // that no refused call had already joined a surface: merging seg(1) with itself would have
    // made 16.
    EXPECT_EQ(5, bob()->getNSegments());
    EXPECT_EQ(8, seg(1)->getPsurf()->nnodes);
}

// The merged segment's whole subtree moves, a hidden part and the figures hanging from it
// included, and its figure, left empty, is deleted.
TEST_F(SegmentEdit, MergeAcrossFiguresMovesTheSubtreeAndDeletesTheEmptiedFigure)
{
    Chain ann("ann", 2);
    for (tnSegmentImp* s : ann.segments)
        s->takePsurf(unitCube().release());
    tnSegmentImp* hidden = ann.segments[1];
    // The segment below the merged one is made invisible, to show that the move reaches parts that
    // are not displayed.
    hidden->setDisplay(tnSegment::SEG_VISIBLE, 0, 0);
    gMatrix hiddenGlobal = globalOf(hidden);
    tnFigureImp* hanging = new tnFigureImp("hanging");
    hanging->setBeingRead(0);
    NewSite("base", new tnSegmentImp("body", hanging));
    // The third figure hangs from a site of the hidden segment, so it has to change over to bob's
    // attached figures together with that segment.
    ASSERT_EQ(1, hanging->setRootJoint(ann.out[1]));
    // Counted once the hanging figure exists, so the drop by one that follows can only be ann.
    int figures = circlistlength(env->getFigures());

    ASSERT_EQ(1, tnSegment::editMerge(seg(3), ann.segments[0]));

    EXPECT_EQ(figures - 1, circlistlength(env->getFigures()));
    EXPECT_EQ(nullptr, FindFigure(env->getFigures(), "ann"));
    EXPECT_EQ(bob(), hidden->getFigure());
    // Bob already has a seg1 and a j1, so the incoming segment and joint get "_0" added. A site
    // whose name is taken gets a plain "0" instead, as in out0 below.
    EXPECT_STREQ("bob.seg1_0", hidden->getFullName());
    EXPECT_STREQ("bob.j1_0", ann.joints[0]->getFullName());
    EXPECT_TRUE(listed(bob()->getJoints(), ann.joints[0]));
    EXPECT_TRUE(listed(bob()->getSites(), ann.in[1]));
    EXPECT_EQ(seg(3), ann.out[0]->getSegment());
    EXPECT_STREQ("bob.seg3.out0", ann.out[0]->getFullName());
    EXPECT_TRUE(matricesNear(hiddenGlobal, globalOf(hidden), TOL));
    EXPECT_TRUE(listed(bob()->getAttached(), hanging));
}

// A segment the tree does not reach has no root site to carry its parts from: the merge is
// refused with an error whichever side it is on, and both figures keep their parts.
TEST_F(SegmentEdit, MergeOfASegmentTheTreeDoesNotReachIsRefused)
{
    Chain ann("ann", 2);
    tnSegmentImp* loose = new tnSegmentImp("loose", ann.figure);
    loose->takePsurf(unitCube().release());
    tnSiteImp* tip = NewSite("tip", loose);
    // The root sites come from the tree, so it is built before the check that loose has none. The
    // segment does have a site, tip, but no joint leads to it from the rest of ann.
    MkTamselTree();
    ASSERT_EQ(nullptr, loose->getRootSite());
    const int segments = bob()->getNSegments();
    MessageCapture messages;
    EXPECT_EQ(0, tnSegment::editMerge(seg(3), loose));
    EXPECT_EQ(0, tnSegment::editMerge(loose, seg(3)));
    // One error for each refused call; the text is checked for the call that passes loose second.
    ASSERT_EQ(2u, messages.errors().size());
    EXPECT_EQ("can't merge ann.loose into bob.seg3: the tree does not reach ann.loose\n",
              messages.errors()[0]);
    EXPECT_EQ(ann.figure, loose->getFigure());
    EXPECT_EQ(loose, tip->getSegment());
    EXPECT_TRUE(listed(ann.figure->getSites(), tip));
    EXPECT_EQ(segments, bob()->getNSegments());
}

// ---- removing ----

TEST_F(SegmentEdit, RemovingALeafDeletesItsJointAndTheConstraintsAimedAtIt)
{
    tnConstraint* aimed = NewConstraint("aimed");
    aimed->setGoalSite(chain->out[3]);
    // Its goal is on the parent, seg(2), which stays, so this is the constraint that must survive.
    tnConstraint* other = NewConstraint("other");
    other->setGoalSite(chain->out[2]);
    tnConstraint* ending = NewConstraint("ending");  // its end effector goes with the segment
    ending->setEndEffectorSite(chain->in[3]);
    ending->setGoalSite(chain->out[0]);
    tnJointImp* j3 = chain->joints[2];
    EXPECT_EQ(1, DeleteSegment(seg(3)));
    EXPECT_EQ((std::vector<std::string>{"seg0", "seg1", "seg2"}), names(bob()->getSegments()));
    EXPECT_FALSE(listed(bob()->getJoints(), j3));
    // The joint has to leave the scene's own list as well as the figure's, and the parent's site
    // is left with no joint at all.
    EXPECT_FALSE(listed(env->getJoints(), j3));
    EXPECT_EQ(nullptr, chain->out[2]->getJoints());
    EXPECT_FALSE(listed(env->getConstraints(), aimed));
    EXPECT_FALSE(listed(env->getConstraints(), ending));
    EXPECT_TRUE(listed(env->getConstraints(), other));
}

// Every subtree hanging from the removed segment becomes a figure of its own, where it was.
TEST_F(SegmentEdit, RemovingAMiddleSegmentSplitsOffWhatHangsFromIt)
{
    gMatrix below = globalOf(seg(3));
    int figures = circlistlength(env->getFigures());
    tnSegment::editRemove(seg(2));
    // Bob keeps seg0 and seg1, and seg3 alone makes up the one new figure.
    EXPECT_EQ(figures + 1, circlistlength(env->getFigures()));
    EXPECT_EQ((std::vector<std::string>{"seg0", "seg1"}), names(bob()->getSegments()));
    tnFigure* split = seg(3)->getFigure();
    ASSERT_NE(bob(), split);
    EXPECT_EQ(1, split->getNSegments());
    EXPECT_TRUE(matricesNear(below, globalOf(seg(3)), TOL));
    EXPECT_EQ(nullptr, chain->out[1]->getJoints());
}

TEST_F(SegmentEdit, RemovingTheRootSegmentDeletesTheFigureAfterSplittingItsSubtrees)
{
    gMatrix below = globalOf(seg(1));
    int figures = circlistlength(env->getFigures());
    tnSegment::editRemove(seg(0));
    EXPECT_EQ(figures, circlistlength(env->getFigures()));  // bob went, the rest came
    EXPECT_EQ(nullptr, FindFigure(env->getFigures(), "bob"));
    tnFigure* rest = seg(1)->getFigure();
    ASSERT_NE(nullptr, rest);
    // Only one subtree hangs from the root segment, so seg1, seg2 and seg3 stay together in a
    // single figure and their joints are not cut.
    EXPECT_EQ(3, rest->getNSegments());
    EXPECT_TRUE(matricesNear(below, globalOf(seg(1)), TOL));
}

TEST_F(SegmentEdit, RemovingTheOnlySegmentDeletesTheFigure)
{
    tnFigureImp* solo = new tnFigureImp("solo");
    solo->setBeingRead(0);
    tnSegmentImp* s = surfacedSegment(solo, "body", unitCube());
    NewSite("base", s);
    int figures = circlistlength(env->getFigures());
    // Nothing hangs from this segment, so there is no new figure to make up for the deleted one
    // and the count drops by one.
    tnSegment::editRemove(s);
    EXPECT_EQ(figures - 1, circlistlength(env->getFigures()));
    EXPECT_EQ(nullptr, FindFigure(env->getFigures(), "solo"));
}

// ---- splitting ----

class SegmentSplit : public ::testing::Test {
protected:
    // As a member it is built before SetUp and destroyed after TearDown, so it is in force for the
    // whole test.
    ScriptFileFinding files;

    void SetUp() override
    {
        startUp();
        figure = new tnFigureImp("bob");
        figure->setBeingRead(0);
        cut = surfacedSegment(figure, "legs", twoCubes());
        NewSite("base", cut);
        cut->setFileName("some/where/legs.pss");
    }
    void TearDown() override { tnFigure::destroy(figure); }

    tnFigureImp* figure = nullptr;
    tnSegmentImp* cut = nullptr;
};

TEST_F(SegmentSplit, ConnectedSetsBecomeSegmentsHungFromTheRootSite)
{
    ScratchDirectory dir;
    dir.makeFolder("d");
    ASSERT_EQ(1, tnSegment::editSplit(cut, dir.path("d").c_str(), tnSegment::SPLIT_CONNECTED));
    EXPECT_TRUE(exists(dir.path("d/legs0.pss")));
    EXPECT_TRUE(exists(dir.path("d/legs1.pss")));
    // The cut segment stays in the figure, first in the list, but without its surface, file name
    // and materials. What it keeps is the root site, from which the pieces hang.
    EXPECT_EQ((std::vector<std::string>{"legs", "legs0", "legs1"}), names(figure->getSegments()));
    EXPECT_EQ(nullptr, cut->getPsurf());
    EXPECT_EQ(nullptr, cut->getFileName());
    EXPECT_EQ(nullptr, cut->getMaterials());
    for (const char* name : {"legs0", "legs1"}) {
        auto* piece = static_cast<tnSegmentImp*>(figure->findSegment(name));
        ASSERT_NE(nullptr, piece);
        ASSERT_NE(nullptr, piece->getPsurf());
        EXPECT_EQ(8, piece->getPsurf()->nnodes);
        EXPECT_EQ(6, piece->getPsurf()->nfaces);
        tnSite* base = static_cast<tnSite*>(piece->getSites()->data);
        EXPECT_STREQ("base", base->getName());
        auto* joint = static_cast<tnJointImp*>(base->getJoints()->data);
        EXPECT_STREQ(name, joint->getName());
        // The joint carries the piece's name and leads from the piece's base site straight to the
        // cut segment's root site, so the pieces hang side by side and not from one another.
        EXPECT_EQ(cut->getRootSite(), joint->getOtherSite(base));
    }
    auto* second = static_cast<tnSegmentImp*>(figure->findSegment("legs1"));
    // The second cube starts at x = 3 in the uncut surface. Its piece keeps those coordinates and
    // is not moved to an origin of its own.
    EXPECT_TRUE(componentsNear(second->getPsurf()->nodes[0], gVector(3, 0, 0).v, 3, TOL));
}

TEST_F(SegmentSplit, PartsBecomeSegments)
{
    ScratchDirectory dir;
    // Replaces the surface from SetUp by one that is divided into parts, which is what SPLIT_PARTS
    // goes by.
    cut->takePsurf(twoCubeParts().release());
    ASSERT_EQ(1, tnSegment::editSplit(cut, dir.path("").c_str(), tnSegment::SPLIT_PARTS));
    EXPECT_TRUE(exists(dir.path("legs0.pss")));
    EXPECT_TRUE(exists(dir.path("legs1.pss")));
    EXPECT_EQ(3, figure->getNSegments());
}

TEST_F(SegmentSplit, OnePieceOrABadNameChangesNothing)
{
    ScratchDirectory dir;
    tnSegmentImp* single = surfacedSegment(figure, "arm", unitCube());
    single->setFileName("arm.pss");
    NewSite("base", single);
    // A single cube is one connected set, so there is nothing to cut: the call answers 0 and
    // neither takes the surface away nor writes a file.
    EXPECT_EQ(0, tnSegment::editSplit(single, dir.path("").c_str(), tnSegment::SPLIT_CONNECTED));
    EXPECT_EQ(8, single->getPsurf()->nnodes);
    EXPECT_FALSE(exists(dir.path("arm0.pss")));

    cut->setFileName("legs.obj");
    // This refusal is printed to standard output, so a MessageCapture is not what picks it up
    // here.
    testing::internal::CaptureStdout();
    EXPECT_EQ(0, tnSegment::editSplit(cut, dir.path("").c_str(), tnSegment::SPLIT_CONNECTED));
    EXPECT_EQ("bad segment filename!\n", testing::internal::GetCapturedStdout());
    EXPECT_EQ(2, figure->getNSegments());
    EXPECT_NE(nullptr, cut->getPsurf());
}

// The file name gives the pieces their names only: whatever its directories, the pieces are
// written inside the given directory, and a name that could still reach outside is refused.
TEST_F(SegmentSplit, PieceFilesStayInsideTheGivenDirectory)
{
    ScratchDirectory dir;
    dir.makeFolder("d");
    cut->setFileName("../../escape.pss");
    ASSERT_EQ(1, tnSegment::editSplit(cut, dir.path("d").c_str(), tnSegment::SPLIT_CONNECTED));
    EXPECT_TRUE(exists(dir.path("d/escape0.pss")));
    EXPECT_FALSE(exists(dir.path("escape0.pss")));

    tnSegmentImp* other = surfacedSegment(figure, "other", twoCubes());
    NewSite("base", other);
    MessageCapture capture;
    // Each name still holds something unwanted once its directories and ending are gone: "a..b"
    // has two dots inside, "dir/...pss" comes down to "..", and the last has a backslash. Each is
    // refused with one error, and the surface stays.
    for (const char* name : {"a..b.pss", "dir/...pss", "back\\slash.pss"}) {
        other->setFileName(name);
        EXPECT_EQ(0, tnSegment::editSplit(other, dir.path("d").c_str(), tnSegment::SPLIT_CONNECTED))
            << name;
    }
    EXPECT_EQ(3u, capture.errors().size());
    EXPECT_NE(nullptr, other->getPsurf());
}

}  // namespace
