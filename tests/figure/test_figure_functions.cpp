// The flat figure functions: one-segment figures from surface files, moving parts between figures,
// deleting figures, sites and constraints, and the centre-of-mass age.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FigureParts.h"
#include "gList.h"
#include "psurf.h"
#include "support/ChainFigure.h"
#include "support/MessageCapture.h"
#include "support/ScriptFileFinding.h"
#include "support/StartUp.h"
#include "support/SurfacedSegments.h"
#include "tnCallback.h"
#include "tnConstraint.h"
#include "tnFigureFunctions.h"
#include "tnNames.h"
#include "tnPosture.h"
#include "tnPsurf.h"
#include "tnScene.h"
#include "tnSegmentImp.h"
#include "tnSiteImp.h"
#include "tnTree.h"

namespace {

// The string is returned by value, so a `c_str()` taken from the call inside an argument list
// stays valid until that whole call has finished, but must not be stored for later.
std::string boxFile() { return std::string(TARN_TEST_DATA) + "/parts/box.cube.pss"; }

class FigureFunctions : public ::testing::Test {
protected:
    // As a member it is built before SetUp calls startUp and lasts until after the test body.
    ScriptFileFinding files;
    void SetUp() override { startUp(); }
};

TEST_F(FigureFunctions, CreateFigureNamesFigureAndSegmentAfterTheFile)
{
    tnFigure* first = CreateFigure(boxFile().c_str(), nullptr);
    ASSERT_NE(nullptr, first);
    EXPECT_STREQ("box", first->getName());
    // The cast checks nothing, and a missing segment comes through it as null, so the assertion
    // must come before any use of the segment.
    auto* segment = static_cast<tnSegmentImp*>(first->findSegment("box"));
    ASSERT_NE(nullptr, segment);
    ASSERT_NE(nullptr, segment->getPsurf());
    EXPECT_EQ(8, segment->getPsurf()->nnodes);
    EXPECT_EQ(boxFile(), segment->getFileName());
    EXPECT_EQ(0, segment->getDisplay(tnSegment::SEG_HAS_CURVES));
    EXPECT_EQ(2, segment->getDisplay(tnSegment::SEG_DISPLAY_MODE));

    // An empty name counts as none, just like null. The figure name "box" is already taken and
    // gets a number, while the segment keeps the plain "box" because it lives in a different
    // figure.
    tnFigure* second = CreateFigure(boxFile().c_str(), "");
    ASSERT_NE(nullptr, second);
    EXPECT_STREQ("box0", second->getName());
    EXPECT_NE(nullptr, second->findSegment("box"));

    // The surface class reads a figure the same way.
    std::string file = boxFile();
    // The function wants a writable char buffer, so the path is held in a named string rather than
    // passed from a temporary's `c_str()`.
    tnFigure* third = tnPsurf::readFromFile(&file[0], nullptr);
    ASSERT_NE(nullptr, third);
    EXPECT_STREQ("box1", third->getName());
}

TEST_F(FigureFunctions, CreateFigureWithoutAFileNeedsAName)
{
    // With no file there is nothing to derive a name from, so a null or empty name is refused. A
    // name does not rescue a file that cannot be found either.
    EXPECT_EQ(nullptr, CreateFigure(nullptr, nullptr));
    EXPECT_EQ(nullptr, CreateFigure(nullptr, ""));
    EXPECT_EQ(nullptr, CreateFigure("no/such/file.pss", "thing"));
    tnFigure* thing = CreateFigure(nullptr, "thing");
    ASSERT_NE(nullptr, thing);
    EXPECT_EQ(1, thing->getNSegments());
    auto* segment = static_cast<tnSegmentImp*>(thing->findSegment("thing"));
    ASSERT_NE(nullptr, segment);
    EXPECT_EQ(nullptr, segment->getPsurf());
    EXPECT_EQ(nullptr, segment->getFileName());
    // The tree is built before the root is asked for, since the checks below need the figure
    // connected to the world.
    MkTamselTree();
    tnSite* root = thing->getRoot();
    ASSERT_NE(nullptr, root);
    EXPECT_STREQ("thing.thing.base", root->getFullName());
    gMatrix location;
    root->getLocation(&location);
    // Row 3 of a gMatrix holds the translation, so these three zeros say that the figure stands at
    // the world's origin.
    EXPECT_EQ(0, location.m[3][0]);
    EXPECT_EQ(0, location.m[3][1]);
    EXPECT_EQ(0, location.m[3][2]);
}

// A figure made while the world has no "base" site hangs from nothing and cannot be placed:
// placing it destroys it, and the callers that place a figure stop there.
TEST_F(FigureFunctions, CallersStopWhenPlacingDestroysTheFigure)
{
    // Renaming the site is enough to make the later lookup by the name "base" fail; the site
    // itself stays in the world.
    static_cast<tnNode*>(tnObject::find(env->getWorld()->getSites(), "base"))->setName("elsewhere");
    MessageCapture messages;
    EXPECT_EQ(nullptr, CreateFigure(boxFile().c_str(), nullptr));
    EXPECT_EQ(std::vector<std::string>{"can't create figure!\n"}, messages.errors());
    // bob is also made after the renaming, so he too has no "base" to hang from, and starting the
    // transition is what first places him.
    Chain bob("bob", 2);
    tnPosture* pose = tnPosture::create(bob.figure, "pose");
    EXPECT_EQ(0, BeginPostureTransition(bob.figure, pose, 3));
    // From here `bob.figure` points at a destroyed figure, so nothing further down may follow it.
    EXPECT_EQ(nullptr, env->getFigures());
    ExecuteSimulationFunctions();  // no step is left for the figure that went
}

TEST_F(FigureFunctions, DeletingAFigureTakesTheConstraintsAimedAtIt)
{
    Chain bob("bob", 2);
    Chain ann("ann", 1);
    tnConstraint* atBob = NewConstraint("atBob");
    atBob->setGoalSite(bob.out[1]);
    tnConstraint* atAnn = NewConstraint("atAnn");
    atAnn->setGoalSite(ann.out[0]);
    // Only the constraint whose goal site lies on bob goes with him; the one aimed at ann must
    // survive. The null call after it has to be accepted without effect.
    DeleteFigure(bob.figure);
    DeleteFigure(nullptr);
    EXPECT_FALSE(listed(env->getConstraints(), atBob));
    EXPECT_TRUE(listed(env->getConstraints(), atAnn));
    EXPECT_EQ(nullptr, FindFigure(env->getFigures(), "bob"));
    DeleteConstraints(0);
    EXPECT_EQ(nullptr, env->getConstraints());
}

TEST_F(FigureFunctions, DeleteSiteRefusesASiteThatJointsUse)
{
    Chain bob("bob", 2);
    // No joint uses this site, only a constraint aims at it, which is the case that DeleteSite
    // allows. `bob.out[0]` is the opposite: the first joint connects it to the next segment.
    tnSiteImp* spare = NewSite("spare", bob.segments[1]);
    tnConstraint* aimed = NewConstraint("aimed");
    aimed->setGoalSite(spare);
    MessageCapture capture;
    EXPECT_EQ(0, DeleteSite(bob.out[0]));
    EXPECT_EQ("can't delete site bob.seg0.out: joints are connected to it\n",
              capture.errors().at(0));
    EXPECT_TRUE(listed(bob.segments[0]->getSites(), bob.out[0]));
    EXPECT_EQ(1, DeleteSite(spare));
    EXPECT_FALSE(listed(env->getConstraints(), aimed));
    // Null counts as success, because there is nothing to delete; 0 is kept for a refusal.
    EXPECT_EQ(1, DeleteSite(nullptr));
    EXPECT_EQ(1, deletejoint(bob.joints[0]));
    EXPECT_EQ(nullptr, bob.out[0]->getJoints());
}

// The figure's root site can go: the tree builder roots the figure at another of its sites.
TEST_F(FigureFunctions, DeletingTheRootSiteLeavesTheFigureRootedElsewhere)
{
    // A chain of one segment has no joints between segments, so its "in" site can be deleted
    // although it is the root.
    Chain bob("bob", 1);
    MkTamselTree();
    ASSERT_EQ(bob.in[0], bob.figure->getRoot());
    EXPECT_EQ(1, DeleteSite(bob.in[0]));
    // The deletion alone does not choose a new root. The tree has to be built again before getRoot
    // gives the remaining site.
    MkTamselTree();
    EXPECT_EQ(bob.out[0], bob.figure->getRoot());
    gMatrix global;
    // The result is not compared: the call has only to get through now that the segment is reached
    // from another root.
    bob.segments[0]->getGlobal(&global);
}

TEST_F(FigureFunctions, CentreOfMassIsStaleAfterTheFigureOrAJointChanges)
{
    Chain bob("bob", 3);
    // The stamp is raised to the latest of the figure's and its joints' timestamps. Were one joint
    // newer than the stamp, the centre would count as stale before anything had been changed.
    bob.figure->setCOMStamp(bob.figure->getTimestamp());
    for (tnJoint* joint : gList::snapshot<tnJoint>(bob.figure->getJoints()))
        if (joint->getTimestamp() > bob.figure->getCOMStamp())
            bob.figure->setCOMStamp(joint->getTimestamp());
    EXPECT_EQ(0, COMOutOfDate(bob.figure));
    float angle = 0.5f;
    bob.joints[1]->setAngles(&angle, 0);
    // This makes one joint newer than the stamp set above, which is enough to make the whole
    // figure's centre stale.
    bob.joints[1]->setTimestamp();
    EXPECT_EQ(1, COMOutOfDate(bob.figure));
    EXPECT_EQ(0, COMOutOfDate(nullptr));
}

}  // namespace
