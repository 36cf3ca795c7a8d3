// Joint creation and connectivity: making, connecting, detaching and destroying joints, and joining
// two sites rigidly within a figure or by merging two figures.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "FigureParts.h"
#include "gList.h"
#include "support/ChainFigure.h"
#include "support/MathAssertions.h"
#include "support/MessageCapture.h"
#include "support/RandomPicks.h"
#include "support/RecordingFactory.h"
#include "support/SceneBuilders.h"
#include "support/SceneRoundTrip.h"
#include "support/StartUp.h"
#include "support/TestHuman.h"
#include "tnChannel.h"
#include "tnConstraint.h"
#include "tnFigureFunctions.h"
#include "tnFigureImp.h"
#include "tnJointImp.h"
#include "tnMatrix.h"
#include "tnRotation.h"
#include "tnScene.h"
#include "tnSegmentImp.h"
#include "tnSim.h"
#include "tnSiteImp.h"
#include "tnTree.h"

namespace {

// Checks that a joint's two sites, its figure's list and the scene's list stay in step as joints
// are made, connected, detached and destroyed, and then that sites can be joined rigidly. Most
// tests build a Chain, in which joints[i] connects out[i] to in[i + 1], change it and compare the
// lists. createBetweenSites is covered within one figure, where it reuses the parent joint of the
// second site's segment, and across two, where the second figure is merged into the first. The
// tests with a human add a write and read back of the scene.
int occurrences(gList* list, void* datum)
{
    int n = 0;
    for (gList* node = gList::iterator(list, nullptr); node; node = gList::iterator(list, node))
        if (node->data == datum)
            ++n;
    return n;
}

class ConnectTest : public ::testing::Test {
protected:
    void SetUp() override { startUp(); }
};

TEST_F(ConnectTest, CreateListsTheJointInFigureAndSceneUnconnected)
{
    Chain bob("bob", 1);
    // Set to 1 beforehand, so that the 0 read below must come from create.
    env->setCleanTree(1);
    tnJointImp* joint = tnJointImp::create("hip", bob.figure);
    EXPECT_TRUE(listed(bob.figure->getJoints(), joint));
    EXPECT_TRUE(listed(env->getJoints(), joint));
    EXPECT_EQ(nullptr, joint->site(1));
    EXPECT_EQ(nullptr, joint->site(2));
    EXPECT_EQ(nullptr, joint->getRootSite());
    EXPECT_EQ(0, env->isCleanTree());
    EXPECT_STREQ("bob.hip", joint->getFullName());
}

TEST_F(ConnectTest, CreateInMemoryListsNothingAndRefusesANullFigure)
{
    MessageCapture messages;
    EXPECT_EQ(nullptr, tnJoint::createInMemory(nullptr, "x"));
    // A null figure gives a null joint and exactly one message.
    ASSERT_EQ(1u, messages.errors().size());
    EXPECT_EQ("tnJoint::createInMemory: no figure\n", messages.errors()[0]);

    Chain bob("bob", 1);
    tnJoint* joint = tnJoint::createInMemory(bob.figure, "x");
    ASSERT_NE(nullptr, joint);
    EXPECT_EQ(bob.figure, joint->getFigure());
    EXPECT_FALSE(listed(bob.figure->getJoints(), joint));
    EXPECT_FALSE(listed(env->getJoints(), joint));
    // The joint stands in neither the figure's list nor the scene's, so the test has to destroy it
    // itself.
    tnJoint::destroy(joint);
}

TEST_F(ConnectTest, ConnectingTwiceLeavesOneEntryEach)
{
    Chain bob("bob", 2);
    tnJointImp* joint = bob.joints[0];
    EXPECT_EQ(1, joint->assignConnectivity(bob.out[0], bob.in[1]));
    // The chain has already connected these sites, so the method and then the flat function repeat
    // a connection that exists. Neither may add a second entry.
    EXPECT_EQ(1, AssignJointConnectivity(joint, bob.out[0], bob.in[1]));
    EXPECT_EQ(1, occurrences(*bob.out[0]->jointsRef(), joint));
    EXPECT_EQ(1, occurrences(*bob.in[1]->jointsRef(), joint));
    EXPECT_EQ(1, occurrences(bob.figure->getJoints(), joint));
    EXPECT_EQ(bob.out[0], joint->site(1));
    EXPECT_EQ(bob.in[1], joint->site(2));
    EXPECT_EQ(bob.in[1], joint->getOtherSite(bob.out[0]));
    // A site the joint does not touch has no other side, so the answer is null.
    EXPECT_EQ(nullptr, joint->getOtherSite(bob.in[0]));
}

// Joints connected, reconnected, detached and tied from a site to itself at random, within a
// figure whose hub site gathers many of them and across to a second figure, which fails: each
// site lists what a walk of its list before each addition would leave, in the same order.
TEST_F(ConnectTest, DifferentialSiteListsMatchASearchedAdditionOnRandomSteps)
{
    MessageCapture messages;
    tnFigureImp* figure = NewFigure("hubbed");
    tnSegmentImp* body = NewSegment("body", figure);
    figure->setRoot(site("base", body));
    std::vector<tnSiteImp*> sites = {site("hub", body), site("side", body)};
    // Four leaves with one site each, together with the hub, the side site and the far one, make
    // seven sites to pick from.
    for (int i = 0; i < 4; ++i)
        sites.push_back(site("in", NewSegment(("leaf" + std::to_string(i)).c_str(), figure)));
    tnFigureImp* other = NewFigure("other");
    sites.push_back(site("far", NewSegment("body", other)));
    std::vector<tnJointImp*> joints;
    // The expected joint list of each site, kept in order. Null is a possible key too, because a
    // joint may have no site on one side.
    std::map<tnSite*, std::vector<tnJoint*>> model;
    // A fixed seed repeats the same steps on each run, so a failing step number can be reached
    // again.
    RandomPicks random(104);
    // The hub most often; now and then none.
    auto anySite = [&]() -> tnSiteImp* {
        // Roll 0 gives no site, 1 to 4 give the hub and 5 to 9 give any of the seven, the hub
        // among them. The hub thus comes up in 4/10 + 5/10 * 1/7, about 47 of 100 picks.
        const int roll = random.below(10);
        if (roll == 0)
            return nullptr;
        const int any = random.below(static_cast<int>(sites.size()));
        return sites[static_cast<size_t>(roll < 5 ? 0 : any)];
    };
    // Takes the joint off a site's expected list. A fresh or detached joint has null sites, for
    // which nothing is erased.
    auto leave = [&](tnSite* s, tnJoint* j) {
        auto& listed = model[s];
        auto at = std::find(listed.begin(), listed.end(), j);
        if (s && at != listed.end())
            listed.erase(at);
    };
    // Appends the joint unless it is listed already, so a joint tied from a site to itself gets
    // one entry, not two.
    auto enter = [&](tnSite* s, tnJoint* j) {
        auto& listed = model[s];
        if (std::find(listed.begin(), listed.end(), j) == listed.end())
            listed.push_back(j);
    };
    for (int step = 0; step < 400; ++step) {
        // The first step has to make a joint; after that about one step in four adds another.
        if (joints.empty() || random.below(4) == 0)
            joints.push_back(tnJointImp::create(const_cast<char*>("j"), figure));
        tnJointImp* j = joints[static_cast<size_t>(random.below(static_cast<int>(joints.size())))];
        tnSiteImp* a = anySite();
        // One time in six both ends are the same site, which may also be null.
        tnSiteImp* b = random.below(6) == 0 ? a : anySite();
        // Both old sites are left before either new one is entered, and they are read before
        // assignConnectivity replaces them. Reconnecting a joint to the same site therefore moves
        // it to the end: with j1 and j2 listed, reconnecting j1 leaves j2, j1.
        leave(j->site(1), j);
        leave(j->site(2), j);
        // With a null end or ends in two figures the joint is entered nowhere, so the model
        // expects it to stay detached from its old sites as well.
        if (a && b && a->getFigure() == b->getFigure()) {
            enter(a, j);
            enter(b, j);
        }
        j->assignConnectivity(a, b);
        // All the sites are compared after each step, so a change to a site that took no part in
        // it is caught too.
        for (tnSiteImp* s : sites)
            ASSERT_EQ(model[s], gList::snapshot<tnJoint>(*s->jointsRef()))
                << "step " << step << ", site " << s->getFullName();
    }
}

TEST_F(ConnectTest, ConnectingAcrossFiguresFailsAndDetaches)
{
    MessageCapture messages;
    Chain bob("bob", 2);
    Chain ann("ann", 1);
    tnJointImp* joint = bob.joints[0];
    // The failure does not restore the former connection: the joint leaves out[0], in[1] and the
    // figure's list, and keeps only its entry in the scene.
    EXPECT_EQ(0, joint->assignConnectivity(bob.out[0], ann.in[0]));
    ASSERT_EQ(1u, messages.errors().size());
    EXPECT_EQ("connect: invalid internal joint 'bob.j1': bob.seg0.out -> ann.seg0.in\n",
              messages.errors()[0]);
    EXPECT_EQ(0, bob.out[0]->getNumJoints());
    EXPECT_EQ(0, bob.in[1]->getNumJoints());
    EXPECT_EQ(0, ann.in[0]->getNumJoints());
    EXPECT_FALSE(listed(bob.figure->getJoints(), joint));
    EXPECT_TRUE(listed(env->getJoints(), joint));

    // A world site belongs to no figure.
    messages.clear();
    EXPECT_EQ(0, joint->assignConnectivity(static_cast<tnSite*>(env->getRootSite()), bob.in[1]));
    EXPECT_EQ(1u, messages.errors().size());

    // The detached joint reconnects without reaching back to its former sites.
    messages.clear();
    // Success without a message shows that the failed attempts left no stale link that the joint
    // would try to undo again.
    EXPECT_EQ(1, joint->assignConnectivity(bob.out[0], bob.in[1]));
    EXPECT_TRUE(messages.errors().empty());
}

TEST_F(ConnectTest, DetachingWithANullSiteKeepsTheSceneEntry)
{
    Chain bob("bob", 2);
    tnJointImp* joint = bob.joints[0];
    // A null site is a valid way to detach, so the answer is 1 and not the 0 of a connection
    // across figures.
    EXPECT_EQ(1, joint->assignConnectivity(bob.out[0], nullptr));
    EXPECT_EQ(0, bob.out[0]->getNumJoints());
    EXPECT_EQ(0, bob.in[1]->getNumJoints());
    EXPECT_FALSE(listed(bob.figure->getJoints(), joint));
    EXPECT_TRUE(listed(env->getJoints(), joint));
    MessageCapture messages;
    EXPECT_EQ(1, tnJoint::destroy(joint));  // nothing left to unref
    EXPECT_TRUE(messages.errors().empty());
}

TEST_F(ConnectTest, UnrefReportsAJointMissingFromTheSite)
{
    MessageCapture messages;
    Chain bob("bob", 2);
    EXPECT_EQ(0, unrefjoint(nullptr, bob.joints[0]));
    // The joint links out[0] and in[1], so in[0] does not list it. That is reported, yet the call
    // still answers 1 and the joint is taken off the figure's list.
    EXPECT_EQ(1, unrefjoint(bob.in[0], bob.joints[0]));
    ASSERT_EQ(1u, messages.errors().size());
    EXPECT_EQ("unref: can't delete joint 'bob.j1' from site 'bob.seg0.in'\n", messages.errors()[0]);
    EXPECT_FALSE(listed(bob.figure->getJoints(), bob.joints[0]));
}

TEST_F(ConnectTest, DestroyRemovesTheJointEverywhere)
{
    RecordingFactory factory;
    Chain bob("bob", 2);
    tnJointImp* joint = bob.joints[0];
    // The node is looked up while the joint exists, since it could not be asked for after the
    // destroy.
    sg* node = RecordingFactory::nodeOf("joint", joint);
    // Two channels with the same name but different owners. Only the joint's may go, which leaves
    // a count of 1, so a removal by name alone would fail here.
    gList::append(&tarnchannels, new tnChannel(bob.figure, "bob.j1"));
    gList::append(&tarnchannels, new tnChannel(joint, "bob.j1"));
    EXPECT_EQ(1, tnJoint::destroy(joint));
    EXPECT_EQ(1, circlistlength(tarnchannels));
    EXPECT_EQ(nullptr, FindChannel(tarnchannels, "bob.j1", joint));
    EXPECT_EQ(0, bob.out[0]->getNumJoints());
    EXPECT_EQ(0, bob.in[1]->getNumJoints());
    EXPECT_FALSE(listed(bob.figure->getJoints(), joint));
    EXPECT_FALSE(listed(env->getJoints(), joint));
    // The drawing node must be deleted exactly once.
    EXPECT_EQ(1, RecordingFactory::countFor("delete", node));
}

// Whatever the set-root optimisation says, a joint that goes leaves no site reaching for it, and
// the figure it left is rooted again before the next read.
TEST_F(ConnectTest, DestroyedOrDetachedJointLeavesNoSitePointingAtIt)
{
    for (int optimise : {0, 1}) {
        for (bool destroy : {true, false}) {
            SCOPED_TRACE(std::string(destroy ? "destroy" : "detach") + " optimise " +
                         std::to_string(optimise));
            // A setting that outlasts the figures, so it is put back to 0 after the loops for the
            // tests that follow.
            tnSim::setOptimizeSetRoot(optimise);
            Chain bob("bob", 3);
            gMatrix before;
            // The read makes the figure work out its tree, which gives in[1] the root joint
            // asserted below. The matrix itself is not used.
            bob.out[2]->getGlobal(&before);
            tnJointImp* hinge = bob.joints[0];
            ASSERT_EQ(hinge, bob.in[1]->getRootJoint());
            if (destroy)
                tnJoint::destroy(hinge);
            else
                hinge->assignConnectivity(nullptr, nullptr);
            // Walks the sites of the whole scene, not just the two that were connected. In the
            // destroy case hinge no longer points to an object and is only compared as an address.
            for (gList* node = gList::iterator(env->getSites(), nullptr); node;
                 node = gList::iterator(env->getSites(), node))
                EXPECT_NE(static_cast<tnJoint*>(hinge),
                          static_cast<tnSite*>(node->data)->getRootJoint());
            EXPECT_EQ(0, bob.figure->isCleanTree());

            // A change on the far segment's sites and a read: seg1 is no longer reached.
            gMatrix moved = transform(0, 0, 0.2f, 0, 4, 0);
            bob.out[1]->setLocation(&moved);
            gMatrix after;
            bob.out[2]->getGlobal(&after);
            EXPECT_EQ(nullptr, bob.segments[1]->getRootSite());
            // seg1 is cut off from the root and has no root site, so there is nothing to join by
            // and the answer is null.
            EXPECT_EQ(nullptr, tnJoint::createBetweenSites(bob.out[0], bob.in[1]));
            // A detached joint is no longer in the figure's list, so it is destroyed on its own
            // before the figure. In the other case it has already gone.
            if (!destroy)
                tnJoint::destroy(hinge);
            tnFigure::destroy(bob.figure);
        }
    }
    tnSim::setOptimizeSetRoot(0);
}

// ---- rigid joining ----

TEST_F(ConnectTest, JoiningSitesOfOneSegmentOrOfTheWorldGivesNothing)
{
    Chain bob("bob", 2);
    // Both sites lie on seg1, and a segment cannot be joined to itself. The counts below stay as
    // the chain made them: one joint at in[1] and none at out[1].
    EXPECT_EQ(nullptr, tnJoint::createBetweenSites(bob.in[1], bob.out[1]));
    EXPECT_EQ(1, bob.in[1]->getNumJoints());
    EXPECT_EQ(0, bob.out[1]->getNumJoints());
    tnSite* base = env->getRootSite();
    EXPECT_EQ(nullptr, tnJoint::createBetweenSites(base, bob.out[1]));
    EXPECT_EQ(nullptr, tnJoint::createBetweenSites(bob.out[1], base));
    EXPECT_EQ(nullptr, tnJoint::createBetweenSites(nullptr, bob.out[1]));
}

TEST_F(ConnectTest, JoiningWithinAFigureReusesTheParentJointRigidly)
{
    Chain bob("bob", 3);
    const float angle[1] = {0.5f};
    // An angle other than zero, so that the frozen displacement can be told apart from an
    // identity.
    bob.joints[1]->setAngles(angle, 0);
    gMatrix before;
    bob.segments[2]->getGlobal(&before);

    // seg2's parent joint j2 is taken off seg1.out and hung from seg0.out, frozen where it was.
    tnJoint* joint = tnJoint::createBetweenSites(bob.out[0], bob.in[2]);
    EXPECT_EQ(bob.joints[1], joint);
    // The joint loses its freedom, and its angle lives on only in the displacement checked below.
    EXPECT_EQ(0, joint->getNDOFs());
    EXPECT_EQ(bob.out[0], joint->site(1));
    EXPECT_EQ(bob.in[2], joint->site(2));
    EXPECT_EQ(0, bob.out[1]->getNumJoints());
    // out[0] now carries j1, which was there from the start, and the moved j2.
    EXPECT_EQ(2, bob.out[0]->getNumJoints());
    EXPECT_EQ(0, env->isCleanTree());

    gMatrix displacement, expected;
    joint->getDisplacement(&displacement, nullptr);
    // The angle of 0.5 about z comes back as a fixed rotation, so the joint keeps its pose
    // although it has no angle left to set.
    axisangletomatrix(expected.m, gVector(0, 0, 1).v, 0.5f);
    EXPECT_TRUE(matricesNear(expected, displacement, 1e-6f));
}

TEST_F(ConnectTest, JoiningWithoutDOFsMakesTheSitesCoincide)
{
    Chain bob("bob", 3);
    // Without degrees of freedom there is no angle to freeze, unlike in the test before.
    bob.joints[1]->clearDOFs();
    gMatrix shifted;
    transtomatrix(shifted.m, 0.0f, 7.0f, 0.0f);
    // A shift of 7 along y that must not survive the joining: if it were kept, the two sites would
    // end up 7 apart.
    SetJointDisplacement(bob.joints[1], &shifted, nullptr, 0);

    tnJoint* joint = tnJoint::createBetweenSites(bob.out[0], bob.in[2]);
    ASSERT_EQ(bob.joints[1], joint);
    gMatrix a, b;
    bob.out[0]->getGlobal(&a);
    bob.in[2]->getGlobal(&b);
    EXPECT_TRUE(matricesNear(a, b, 1e-5f));
}

TEST_F(ConnectTest, JoiningToTheRootSegmentIsRefused)
{
    MessageCapture messages;
    Chain bob("bob", 2);
    // The second site's segment is the one that gets rehung. Here it is seg0, the root segment,
    // which hangs from no joint that could be reused.
    tnJoint* joint = tnJoint::createBetweenSites(bob.in[1], bob.out[0]);
    EXPECT_EQ(nullptr, joint);
    ASSERT_EQ(1u, messages.errors().size());
    EXPECT_EQ("ERROR: createBetweenSites: 'bob.seg0.out' is on the root segment",
              messages.errors()[0]);
    // The refusal comes before anything is changed, so j1 still has its one degree of freedom.
    EXPECT_EQ(1, bob.joints[0]->getNDOFs());
}

TEST_F(ConnectTest, JoiningTwoFiguresMergesTheSecondIntoTheFirst)
{
    RecordingFactory factory;
    Chain bob("bob", 2);
    Chain ann("ann", 2);  // the same part names as bob's
    tnFigureImp* annFigure = ann.figure;
    gMatrix annLocation;
    transtomatrix(annLocation.m, 0.0f, 50.0f, 0.0f);
    // Moves ann 50 along y first, so that the sites meeting at the end is the work of the join and
    // not of where the figures started.
    SetJointDisplacement(static_cast<tnJointImp*>(annFigure->getRootJoint()), &annLocation, nullptr,
                         0);
    // Taken after both figures exist, so the check below holds however many others the scene has.
    int figures = circlistlength(env->getFigures());

    tnJoint* joint = tnJoint::createBetweenSites(bob.out[1], ann.in[1]);
    ASSERT_NE(nullptr, joint);
    EXPECT_STREQ("bob", joint->getName());
    EXPECT_EQ(bob.figure, joint->getFigure());
    EXPECT_EQ(0, joint->getNDOFs());
    EXPECT_EQ(bob.out[1], joint->site(1));
    EXPECT_EQ(ann.in[1], joint->site(2));

    EXPECT_EQ(figures - 1, circlistlength(env->getFigures()));
    EXPECT_FALSE(listed(env->getFigures(), annFigure));
    // Two segments from each figure, an in and an out site on each of the four, and one joint from
    // each figure plus the new one.
    EXPECT_EQ(4, bob.figure->getNSegments());
    EXPECT_EQ(8, bob.figure->getNSites());
    EXPECT_EQ(3, bob.figure->getNJoints());

    EXPECT_EQ(bob.figure, ann.segments[0]->getFigure());
    // Names that clash with bob's get a suffix, so seg0 becomes seg0_0. The site in keeps its
    // name, because its segment already tells it apart.
    EXPECT_STREQ("bob.seg0_0", ann.segments[0]->getFullName());
    EXPECT_STREQ("bob.seg1_0", ann.segments[1]->getFullName());
    EXPECT_STREQ("bob.seg1_0.in", ann.in[1]->getFullName());
    EXPECT_STREQ("bob.j1_0", ann.joints[0]->getFullName());
    EXPECT_EQ(bob.figure, ann.joints[0]->getFigure());

    // Once the tree is rebuilt, ann's joined site lies on bob's.
    gMatrix a, b;
    // Reading the global locations brings the tree up to date, so they show the joint's effect
    // without a separate call to rebuild it.
    bob.out[1]->getGlobal(&a);
    ann.in[1]->getGlobal(&b);
    EXPECT_TRUE(matricesNear(a, b, 1e-4f));
}


// The test human joined to a plain figure: the plain figure gains every part of a human.
class HumanMergeTest : public TestHumanTest, public SceneRoundTrip {
protected:
    void SetUp() override
    {
        // Has to come first, because the lines below work on the figure it makes.
        TestHumanTest::SetUp();
        InitHumanParseTab();  // the human statements its file holds
        ASSERT_NE(nullptr, InitHumanFigureConstraints(figure));
        box = static_cast<tnFigureImp*>(CreateFigure(nullptr, "box"));
        ASSERT_NE(nullptr, box);
    }

    tnFigureImp* box = nullptr;
};

// Reading the file back makes the merged figure a human; the merge makes it one at once, so the
// scene in memory is the one its file gives.
TEST_F(HumanMergeTest, PlainFigureGainingAHumanBecomesOneAndReadsBackAsWritten)
{
    // The box's site is passed first, so the box is the figure that stays and the human's parts
    // move into it.
    tnSite* from = box->getRoot();
    ASSERT_NE(nullptr, tnJoint::createBetweenSites(from, site("lower_torso.proximal")));
    ASSERT_NE(nullptr, box->getHuman());
    // The human must point back at the box and not at the figure it came from.
    EXPECT_EQ(box, box->getHuman()->getFigure());
    expectReadsBackAsWritten();
}

// A human missing a part joins the box as plain parts and is split off again into a figure of its
// own; named again, its parts make a human, as its file read back would.
TEST_F(HumanMergeTest, PartsSplitOffAndNamedAgainMakeAHuman)
{
    tnJointImp* elbow = joint("left_elbow");
    // Taking away the name left_elbow leaves the figure short of a part that a human needs, so the
    // merge below must not make the box one.
    elbow->setName("elbow");
    tnJoint* joined = tnJoint::createBetweenSites(box->getRoot(), site("lower_torso.proximal"));
    ASSERT_NE(nullptr, joined);
    EXPECT_EQ(nullptr, box->getHuman());
    // Cuts at the very joint that joined the two, and gives back the figure formed by the parts
    // that came off.
    auto* split = static_cast<tnFigureImp*>(tnFigure::editSplit(joined));
    ASSERT_NE(nullptr, split);
    EXPECT_EQ(nullptr, split->getHuman());
    // Copied as a string because the figures are looked up by name again after the round trip;
    // pointers taken before it are not used beyond that point.
    const std::string name = split->getName();
    expectReadsBackAsWritten();
    split = static_cast<tnFigureImp*>(tnFigureImp::find(env->getFigures(), name.c_str()));
    ASSERT_NE(nullptr, split);
    split->findJoint("elbow")->setName("left_elbow");
    // Giving the joint its old name completes the set, and the figure is a human at once, without
    // another read.
    ASSERT_NE(nullptr, split->getHuman());
    EXPECT_EQ(nullptr, static_cast<tnFigureImp*>(tnFigureImp::find(env->getFigures(), "box"))->getHuman());
    expectReadsBackAsWritten();
}

}  // namespace

// Hanging a segment from one that hangs below it would cut both off the root in a loop, which the
// next tree built from inside it breaks at another joint: refused, and nothing changes.
TEST_F(ConnectTest, JoiningASegmentToOneBelowItIsRefused)
{
    struct Case {
        int from, to;  // a = seg<from>.out, b = seg<to>.in
    };
    // seg3 hangs below seg1 by way of seg2, while the other two cases join a segment to its direct
    // parent. Both the near and the far loop must be noticed.
    for (Case c : {Case{3, 1}, Case{2, 1}, Case{3, 2}}) {
        SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
        MessageCapture messages;
        Chain bob("bob", 4);
        // The joint that would have been reused: joints[to - 1] connects out[to - 1] to in[to], so
        // for seg1 it is joints[0].
        tnJointImp* parent = bob.joints[c.to - 1];
        EXPECT_EQ(nullptr, tnJoint::createBetweenSites(bob.out[c.from], bob.in[c.to]));
        ASSERT_EQ(1u, messages.errors().size());
        EXPECT_EQ("ERROR: createBetweenSites: 'bob.seg" + std::to_string(c.from) +
                      ".out' hangs from 'bob.seg" + std::to_string(c.to) +
                      ".in': joining them would close a loop\n",
                  messages.errors()[0]);
        // Neither the degree of freedom nor the two sites may differ from what the chain set up,
        // so the refusal has to come before the joint is detached.
        EXPECT_EQ(1, parent->getNDOFs());
        EXPECT_EQ(bob.out[c.to - 1], parent->site(1));
        EXPECT_EQ(bob.in[c.to], parent->site(2));
        EXPECT_EQ(1, VerifyTamTree());
        // Still the one message from the refusal, so verifying the tree reported nothing.
        EXPECT_EQ(1u, messages.errors().size());
        // The next pass builds a figure with the same name, and the expected messages spell out
        // bob, so the old one has to go first.
        tnFigure::destroy(bob.figure);
    }
}
