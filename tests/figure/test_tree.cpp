/*
 * Checks how the scene is turned into a rooted tree and what is then done with it: display marks,
 * joint paths, visitor walks and the printed listing. Fixture tests start from a chain of three
 * segments, alter it, rebuild or let the tested call do so, and read back root sites, depths and
 * flags. Walk tests hand a record to the visitors through the first entry of the data array, then
 * compare what was seen, and measure the matrix stack before and after. Problems in the scene show
 * up as messages, which a capture collects and the tests match by text. The last tests use far
 * longer chains to reach the limits of the stack and of the tree builder.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gList.h"
#include "support/ChainFigure.h"
#include "support/MathAssertions.h"
#include "support/MessageCapture.h"
#include "support/StartUp.h"
#include "tnFigureImp.h"
#include "tnJointImp.h"
#include "tnMatrix.h"
#include "tnMatrixStack.h"
#include "tnNames.h"
#include "tnScene.h"
#include "tnSegmentImp.h"
#include "tnSim.h"
#include "tnSiteImp.h"
#include "tnTree.h"
#include "support/SceneBuilders.h"

namespace {

constexpr unsigned TRAVERSAL = tnNode::NF_TRAVERSAL;
constexpr unsigned BRANCH = tnNode::NF_BRANCH;

// How many transforms lie under the top: pops until the stack refuses, then pushes them back.
int stackDepth()
{
    // A capture of its own takes in whatever the refused pop reports, so that the probing stays
    // silent.
    MessageCapture quiet;
    int depth = 0;
    // The first refused pop ends the count. The popped matrices are not saved anywhere here, so
    // after a probe only the depth is to be relied on.
    while (expopmatrix("probe"))
        ++depth;
    for (int i = 0; i < depth; ++i)
        expushmatrix("probe");
    return depth;
}

// Matches by substring and keeps the order of the messages, so a test can count one kind of error
// while ignoring others raised by the same rebuild.
std::vector<std::string> errorsContaining(const MessageCapture& capture, const std::string& text)
{
    std::vector<std::string> out;
    for (const std::string& e : capture.errors())
        if (e.find(text) != std::string::npos)
            out.push_back(e);
    return out;
}

// bob: a -j1- b -j2- c, rooted at a.base; every segment shown, every site hidden.
class TreeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        startUp();
        bob = new tnFigureImp("bob");
        a = new tnSegmentImp("a", bob);
        b = new tnSegmentImp("b", bob);
        c = new tnSegmentImp("c", bob);
        // Creation order matters: cIn is the last site made, and the test without a root site
        // expects the figure to be rooted there.
        aBase = site("base", a);
        aOut = site("out", a, translation(10, 0, 0));
        bIn = site("in", b);
        bOut = site("out", b, translation(0, 5, 0));
        cIn = site("in", c);
        // The site nearer the root is given first here, so both joints are entered at their first
        // site; the test of a backward joint swaps the two.
        j1 = joint("j1", bob, aOut, bIn);
        j2 = joint("j2", bob, bOut, cIn);
        bob->setRootSite(aBase);
        // Walks pass over a figure that is still being read, so this must be cleared before the
        // tests traverse it.
        bob->setBeingRead(0);
    }

    tnFigureImp* bob = nullptr;
    tnSegmentImp *a = nullptr, *b = nullptr, *c = nullptr;
    tnSiteImp *aBase = nullptr, *aOut = nullptr, *bIn = nullptr, *bOut = nullptr, *cIn = nullptr;
    tnJointImp *j1 = nullptr, *j2 = nullptr;
};

}  // namespace

// Rooting

TEST_F(TreeTest, RebuildOrientsEveryJointAwayFromTheRoot)
{
    MkTamselTree();
    EXPECT_EQ(1, env->isCleanTree());
    tnJointImp* root = bob->getRootJointImp();
    // The figure's own root joint ties the scene's root site to aBase, with the figure on its
    // second side. It has depth 0, so j1 and j2 count 1 and 2 from there.
    EXPECT_EQ(aBase, root->site(2));
    EXPECT_EQ(env->getRootSite(), root->getRootSite());
    EXPECT_EQ(root, aBase->getRootJoint());
    EXPECT_EQ(0, root->getDepth());
    EXPECT_EQ(aBase, a->getRootSite());
    EXPECT_EQ(bIn, b->getRootSite());
    EXPECT_EQ(cIn, c->getRootSite());
    EXPECT_EQ(aOut, j1->getRootSite());
    EXPECT_EQ(bOut, j2->getRootSite());
    EXPECT_EQ(j1, bIn->getRootJoint());
    // Only the site through which a segment is entered has a root joint. aOut leads outward to j1,
    // so it has none.
    EXPECT_EQ(nullptr, aOut->getRootJoint());
    EXPECT_EQ(1, j1->getDepth());
    EXPECT_EQ(2, j2->getDepth());
}

TEST_F(TreeTest, JointConnectedBackwardsIsEnteredAtItsSecondSite)
{
    // The old joint goes first; with both in place b and c would be joined twice, which is a loop.
    tnJoint::destroy(j2);
    tnJointImp* back = joint("back", bob, cIn, bOut);
    MkTamselTree();
    // The root site of a joint is the one nearer the figure's root, whichever way round it was
    // connected: here bOut, the second site.
    EXPECT_EQ(bOut, back->getRootSite());
    EXPECT_EQ(1, back->isReverse());
    EXPECT_EQ(cIn, c->getRootSite());
    EXPECT_EQ(back, cIn->getRootJoint());
}

TEST_F(TreeTest, FigureWithoutRootSiteIsRootedAtItsNewestSite)
{
    // With no root chosen the tree runs the other way, c to b to a, so b is now entered at bOut
    // and a at aOut.
    bob->setRootSite(nullptr);
    MkTamselTree();
    EXPECT_EQ(cIn, bob->getRoot());
    EXPECT_EQ(cIn, bob->getRootJointImp()->site(2));
    EXPECT_EQ(bOut, b->getRootSite());
    EXPECT_EQ(cIn, j2->getRootSite());
    EXPECT_EQ(aOut, a->getRootSite());
}

TEST_F(TreeTest, TwoJointsBetweenTwoSegmentsAreReportedOnceAndOneIsDestroyed)
{
    MessageCapture capture;
    // This joins a and b a second time, beside j1. The loop could be met from either end, yet it
    // must be reported once, and the joint given up must be the new one.
    joint("extra", bob, aOut, bOut);
    MkTamselTree();
    EXPECT_EQ(1u, errorsContaining(capture, "is in a loop").size());
    EXPECT_EQ(2, bob->getNJoints());
    EXPECT_EQ(nullptr, bob->findJoint("extra"));
    EXPECT_EQ(1, j1->getDepth());
    EXPECT_EQ(2, j2->getDepth());
    EXPECT_EQ(j1, bIn->getRootJoint());
}

TEST_F(TreeTest, LoopMessageNamesTheJointAndTheSegmentItReaches)
{
    MessageCapture capture;
    joint("extra", bob, aOut, bOut);
    MkTamselTree();
    std::vector<std::string> loops = errorsContaining(capture, "is in a loop");
    ASSERT_EQ(1u, loops.size());
    // The segment named is the one already in the tree: j1 has led from a to b, and following the
    // extra joint from b comes back to a.
    EXPECT_EQ("tamsel: joint 'bob.extra' is in a loop (segment 'bob.a')\n", loops[0]);
}

TEST_F(TreeTest, JointBetweenTwoSitesOfOneSegmentIsReportedOnceAndDestroyed)
{
    MessageCapture capture;
    // Both ends lie on a, so the joint leads straight back to the segment it starts from.
    joint("self", bob, aBase, aOut);
    MkTamselTree();
    std::vector<std::string> loops = errorsContaining(capture, "is in a loop");
    ASSERT_EQ(1u, loops.size());
    EXPECT_EQ("tamsel: joint 'bob.self' is in a loop (segment 'bob.a')\n", loops[0]);
    EXPECT_EQ(nullptr, bob->findJoint("self"));
    EXPECT_EQ(2, bob->getNJoints());
}

TEST_F(TreeTest, FigureWithoutSitesIsReportedAndLeftUnconnected)
{
    MessageCapture capture;
    auto* empty = new tnFigureImp("empty");
    empty->setBeingRead(0);
    MkTamselTree();
    EXPECT_EQ(1u, errorsContaining(capture, "tamsel: error: figure 'empty' is not rooted!\n").size());
    EXPECT_EQ(nullptr, empty->getRoot());
    // The root joint exists even for a figure with nothing to root, but it stays without a root
    // site.
    EXPECT_EQ(nullptr, empty->getRootJointImp()->getRootSite());
    // One figure that cannot be rooted does not leave the whole scene marked stale.
    EXPECT_EQ(1, env->isCleanTree());
}

TEST_F(TreeTest, OneFigureIsRerootedAndMarkedClean)
{
    MkTamselTree();
    bob->setCleanTree(0);
    // A depth of 99 is impossible in this chain, so it serves as a marker: it survives unless the
    // figure is really rooted again, which writes 1.
    j1->setDepth(99);
    MkTamselTree(bob, 0);
    EXPECT_EQ(1, bob->isCleanTree());
    EXPECT_EQ(1, j1->getDepth());
    EXPECT_EQ(bIn, b->getRootSite());
}

TEST_F(TreeTest, SetRootOptimisationRerootsOnlyFiguresNotClean)
{
    tnSim::setOptimizeSetRoot(1);
    MkTamselTree();
    EXPECT_EQ(1, bob->isCleanTree());
    j1->setDepth(99);
    // Only the scene is marked stale and bob still counts as clean, so the rebuild must leave the
    // 99 alone. Once bob is marked too, the next rebuild replaces it.
    env->setCleanTree(0);
    MkTamselTree();
    EXPECT_EQ(99, j1->getDepth());
    bob->setCleanTree(0);
    env->setCleanTree(0);
    MkTamselTree();
    EXPECT_EQ(1, j1->getDepth());
    // The setting is global and outlives the fixture, so it is put back for the tests that follow.
    tnSim::setOptimizeSetRoot(0);
}

// Display marks

TEST_F(TreeTest, MarksFollowWhatIsDisplayed)
{
    // With b and c hidden, and every site hidden from the start, a is the only part left to
    // display.
    c->setDisplay(tnSegment::SEG_VISIBLE, 0, 0);
    b->setDisplay(tnSegment::SEG_VISIBLE, 0, 0);
    MkTamselTree();
    EXPECT_EQ(1, a->getNodeFlag(TRAVERSAL));
    EXPECT_EQ(0, b->getNodeFlag(TRAVERSAL));
    EXPECT_EQ(0, c->getNodeFlag(TRAVERSAL));
    // Showing one site at the far end marks everything on the way to it, including segments b and
    // c, which are themselves still hidden.
    cIn->setDisplay(1, 1);
    MkTamselTree();
    EXPECT_EQ(1, cIn->getNodeFlag(TRAVERSAL));
    EXPECT_EQ(1, c->getNodeFlag(TRAVERSAL));
    EXPECT_EQ(1, b->getNodeFlag(TRAVERSAL));
    EXPECT_EQ(1, bOut->getNodeFlag(TRAVERSAL));
    EXPECT_EQ(1, bIn->getNodeFlag(TRAVERSAL));
    EXPECT_EQ(1, aOut->getNodeFlag(TRAVERSAL));
}

TEST_F(TreeTest, SegmentWithTwoDisplayedBranchesGetsTheBranchMark)
{
    tnSegmentImp* d = new tnSegmentImp("d", bob);
    // A separate site on a carries the new branch, so a leads on to both b and d, while b still
    // leads only to c.
    tnSiteImp* aSide = site("side", a);
    tnSiteImp* dIn = site("in", d);
    joint("j3", bob, aSide, dIn);
    MkTamselTree();
    EXPECT_EQ(1, a->getNodeFlag(BRANCH));
    EXPECT_EQ(0, b->getNodeFlag(BRANCH));
    // The entry site of the branching segment is marked as well, although neither j1 nor j3 is
    // attached to it.
    EXPECT_EQ(1, aBase->getNodeFlag(BRANCH));
}

// Joint paths

TEST_F(TreeTest, JointPathRunsFromTheFirstSegment)
{
    tnJointImp* out[MAX_JOINT_PATH] = {};
    // No rebuild is requested first: the search brings the tree up to date itself, as the last
    // check of this test shows.
    ASSERT_EQ(2, JointPath(a, c, out));
    EXPECT_EQ(j1, out[0]);
    EXPECT_EQ(j2, out[1]);
    ASSERT_EQ(2, JointPath(c, a, out));
    EXPECT_EQ(j2, out[0]);
    EXPECT_EQ(j1, out[1]);
    // A segment has an empty path to itself. The result is the same 0 that an unreachable segment
    // gives, so a caller cannot tell the two apart by the count.
    EXPECT_EQ(0, JointPath(a, a, out));
    EXPECT_EQ(1, env->isCleanTree());
}

TEST_F(TreeTest, PathListAndReachable)
{
    MkTamselTree();
    gList* list = JointPathList(a, c);
    ASSERT_EQ(2, circlistlength(list));
    EXPECT_EQ(j1, circlistnth(list, 0)->data);
    EXPECT_EQ(j2, circlistnth(list, 1)->data);
    // The caller frees the list. The joints it pointed to stay in the figure, and the next check
    // still gets j2.
    killcirclist(&list, nullptr);
    // The path from c to a is j2, then j1; the answer is the joint at the end of the first
    // argument.
    EXPECT_EQ(j2, Reachable(c, a));
    // The searches must leave no walk mark behind on the segments they passed.
    EXPECT_EQ(0, a->getNodeFlag(tnNode::NF_TREEWALK));
}

TEST_F(TreeTest, NoPathToAnotherFigure)
{
    auto* other = new tnFigureImp("other");
    auto* lone = new tnSegmentImp("lone", other);
    site("base", lone);
    tnJointImp* out[4] = {};
    EXPECT_EQ(0, JointPath(a, lone, out));
    EXPECT_EQ(nullptr, JointPathList(a, lone));
    EXPECT_EQ(nullptr, Reachable(lone, a));
}

TEST_F(TreeTest, AffectedSegmentsAreTheOnesBeyondTheJoint)
{
    tnSegmentImp* out[8] = {};
    // The caller supplies the array, and the result says how many entries count. Segments come in
    // order outward from the joint, starting with the one just beyond it.
    ASSERT_EQ(2, AffectedSegments(j1, out));
    EXPECT_EQ(b, out[0]);
    EXPECT_EQ(c, out[1]);
    ASSERT_EQ(1, AffectedSegments(j2, out));
    EXPECT_EQ(c, out[0]);
}

TEST_F(TreeTest, AffectedSegmentsReportsAnUnrootedSegment)
{
    MessageCapture capture;
    // The rebuild has to come before the root site is removed, because a rebuild afterwards would
    // give c its root site back.
    MkTamselTree();
    c->setRootSite(nullptr);
    tnSegmentImp* out[8] = {};
    EXPECT_EQ(0, AffectedSegments(j2, out));
    EXPECT_EQ(1u, errorsContaining(capture, "tamsel: segment 'bob.c' is not rooted\n").size());
}

TEST_F(TreeTest, VerifyReportsEverySegmentTheTreeDoesNotReach)
{
    MessageCapture capture;
    EXPECT_EQ(1, VerifyTamTree());
    // The segment has no site, so no joint can connect it and the tree cannot reach it.
    new tnSegmentImp("loose", bob);
    env->setCleanTree(0);
    EXPECT_EQ(0, VerifyTamTree());
    EXPECT_EQ(1u, errorsContaining(capture, "tamsel: segment 'bob.loose' is not rooted!\n").size());
}

// Traversal

namespace {

struct Walk {
    std::vector<std::string> seen;
    // 1 goes on through the joint; -1 passes over it and the remaining joints of the same site,
    // and the walk still ends with 1; 0 ends the whole walk, which then returns 0.
    int stopAtJoint = 1;  // what the joint visitor answers
    bool checkTop = false;
    // Starts true and is only ever cleared, so a single mismatch anywhere in the walk is kept. It
    // says nothing unless checkTop was set.
    bool topsMatch = true;
};

// The cast is unchecked: the first entry of data must point to a Walk whenever these visitors are
// used.
Walk* walkOf(void** data) { return static_cast<Walk*>(data[0]); }

// Reads the top of the stack without popping it, and records a mismatch instead of asserting, so
// the walk runs to its end.
void compareTop(Walk* walk, const gMatrix& expected)
{
    gMatrix top;
    exgetmatrix(top.m);
    if (!matricesNear(top, expected, 1e-4f))
        walk->topsMatch = false;
}

int visitSegment(tnSegmentImp* segment, void** data)
{
    Walk* walk = walkOf(data);
    walk->seen.push_back(std::string("segment ") + segment->getFullName());
    // The world segment is left out of the comparison, while the site world.base still goes
    // through it in the site visitor.
    if (walk->checkTop && segment != env->getWorld()) {
        gMatrix global;
        segment->getGlobal(global);
        compareTop(walk, global);
    }
    return 1;
}

int visitSite(tnSite* site, void** data)
{
    Walk* walk = walkOf(data);
    walk->seen.push_back(std::string("site ") + site->getFullName());
    if (walk->checkTop) {
        gMatrix global;
        site->getGlobal(global);
        compareTop(walk, global);
    }
    return 1;
}

// The only one of the three visitors whose answer varies, and so the one that steers the walk.
int visitJoint(tnJointImp* joint, void** data)
{
    Walk* walk = walkOf(data);
    walk->seen.push_back(std::string("joint ") + joint->getFullName());
    return walk->stopAtJoint;
}

bool contains(const std::vector<std::string>& list, const std::string& item)
{
    for (const std::string& s : list)
        if (s == item)
            return true;
    return false;
}

}  // namespace

TEST_F(TreeTest, FullWalkVisitsEveryPartWithItsGlobalTransformOnTop)
{
    float angle = 0.5f;
    // Turning j1 gives b and c rotated transforms, so the comparison covers more than the
    // translations of the sites.
    j1->setAngles(&angle, 0);
    Walk walk;
    walk.checkTop = true;
    void* data[] = {&walk};
    int depth = stackDepth();
    EXPECT_EQ(1, TraverseEnvironment(visitSegment, visitSite, visitJoint, data, 1));
    EXPECT_EQ(depth, stackDepth());
    EXPECT_TRUE(walk.topsMatch);
    // Each segment follows the site it is entered by, and a joint's far side is finished before
    // the walk moves on. The figure comes before the world, and its root joint is not shown to the
    // joint visitor.
    std::vector<std::string> expected = {
        "site bob.a.base", "segment bob.a",  "site bob.a.out", "joint bob.j1",
        "site bob.b.in",   "segment bob.b",  "site bob.b.out", "joint bob.j2",
        "site bob.c.in",   "segment bob.c",  "site world.base", "segment world"};
    EXPECT_EQ(expected, walk.seen);
}

// A walk started on a tree that a new joint has closed into a loop, with no rebuild since, follows
// the rebuilt tree: it ends, and meets each part once.
TEST_F(TreeTest, WalkFromASiteOfAStaleLoopedTreeEndsAndMeetsEachPartOnce)
{
    // The tree is built while it is still a plain chain, so the joint added next closes a loop
    // that this tree knows nothing of.
    MkTamselTree();
    tnSiteImp* aSide = site("side", a);
    tnSiteImp* bSide = site("side", b);
    joint("extra", bob, aSide, bSide);
    MessageCapture capture;
    Walk walk;
    void* data[] = {&walk};
    // This entry point is given a starting site directly, so the test saves the top of the stack
    // around the call itself.
    ASSERT_TRUE(expushmatrix("walk"));
    EXPECT_EQ(1, traverseenvfromroot(aBase, visitSegment, visitSite, visitJoint, data, 1));
    expopmatrix("walk");
    std::vector<std::string> sorted = walk.seen;
    std::sort(sorted.begin(), sorted.end());
    // Sorting puts equal names side by side, so finding no equal neighbours means that no part was
    // met twice.
    EXPECT_EQ(sorted.end(), std::adjacent_find(sorted.begin(), sorted.end()));
    EXPECT_TRUE(contains(walk.seen, "segment bob.c"));
    // The loop is reported only when the tree is built again, so this one message shows that the
    // walk did the rebuild.
    EXPECT_EQ(1u, errorsContaining(capture, "is in a loop").size());
}

TEST_F(TreeTest, JointVisitorStopsOrSkipsAndTheStackStaysBalanced)
{
    Walk walk;
    void* data[] = {&walk};
    int depth = stackDepth();
    walk.stopAtJoint = 0;
    EXPECT_EQ(0, TraverseEnvironment(visitSegment, visitSite, visitJoint, data, 1));
    EXPECT_FALSE(contains(walk.seen, "segment bob.b"));
    EXPECT_EQ(depth, stackDepth());

    // Assigned in place: data still points to this object, and the names seen by the first walk
    // are gone.
    walk = Walk();
    walk.stopAtJoint = -1;
    EXPECT_EQ(1, TraverseEnvironment(visitSegment, visitSite, visitJoint, data, 1));
    EXPECT_FALSE(contains(walk.seen, "segment bob.b"));
    EXPECT_TRUE(contains(walk.seen, "segment world"));
    EXPECT_EQ(depth, stackDepth());
}

TEST_F(TreeTest, MinusOneSkipsTheOtherJointsOfThatSiteOnly)
{
    tnSegmentImp* d = new tnSegmentImp("d", bob);
    tnSiteImp* dIn = site("in", d);
    // j1 and j3 share the site aOut, so the -1 given for j1 must also keep j3 from being offered
    // to the visitor.
    joint("j3", bob, aOut, dIn);
    Walk walk;
    walk.stopAtJoint = -1;
    void* data[] = {&walk};
    EXPECT_EQ(1, TraverseEnvironment(visitSegment, visitSite, visitJoint, data, 1));
    EXPECT_TRUE(contains(walk.seen, "joint bob.j1"));
    EXPECT_FALSE(contains(walk.seen, "joint bob.j3"));
    EXPECT_TRUE(contains(walk.seen, "segment world"));
}

TEST_F(TreeTest, HiddenBranchIsEnteredOnlyByWalksOverEveryJoint)
{
    c->setDisplay(tnSegment::SEG_VISIBLE, 0, 0);
    Walk partial;
    void* data[] = {&partial};
    // The last argument chooses how far a walk goes. With 0, and also with 1 below, the hidden
    // branch is not entered; 1 does visit the site it hangs from, but does not offer its joint.
    TraverseEnvironment(visitSegment, visitSite, visitJoint, data, 0);
    EXPECT_TRUE(contains(partial.seen, "segment bob.b"));
    EXPECT_FALSE(contains(partial.seen, "segment bob.c"));
    Walk full;
    data[0] = &full;
    TraverseEnvironment(visitSegment, visitSite, visitJoint, data, 1);
    EXPECT_TRUE(contains(full.seen, "site bob.b.out"));
    EXPECT_FALSE(contains(full.seen, "joint bob.j2"));
    EXPECT_FALSE(contains(full.seen, "segment bob.c"));
    Walk every;
    data[0] = &every;
    int depth = stackDepth();
    // This mode follows joints whatever is displayed, so it alone reaches c.
    TraverseEnvironment(visitSegment, visitSite, visitJoint, data, WALK_EVERY_JOINT);
    EXPECT_TRUE(contains(every.seen, "joint bob.j2"));
    EXPECT_TRUE(contains(every.seen, "segment bob.c"));
    EXPECT_EQ(depth, stackDepth());
}

TEST_F(TreeTest, FiguresStillBeingReadAreNotWalked)
{
    bob->setBeingRead(1);
    Walk walk;
    void* data[] = {&walk};
    // Visitors may be null when a caller wants only some kinds of part.
    EXPECT_EQ(1, TraverseEnvironment(visitSegment, nullptr, nullptr, data, 1));
    EXPECT_EQ(std::vector<std::string>{"segment world"}, walk.seen);
}

TEST_F(TreeTest, WalkDeeperThanTheStackStopsWithoutUnbalancingIt)
{
    MessageCapture capture;
    tnSiteImp* out = bOut;
    // Each link hangs from the outer site of the one before, which makes a single branch 600
    // levels deep. That is within what the tree builder accepts but more than the matrix stack can
    // hold.
    for (int i = 0; i < 600; ++i) {
        auto* s = new tnSegmentImp("link", bob);
        tnSiteImp* in = site("in", s);
        joint("j", bob, out, in);
        out = site("out", s);
    }
    Walk walk;
    void* data[] = {&walk};
    int depth = stackDepth();
    EXPECT_EQ(0, TraverseEnvironment(visitSegment, nullptr, nullptr, data, 1));
    EXPECT_EQ(depth, stackDepth());
    EXPECT_FALSE(capture.errors().empty());
}

// Listing

TEST_F(TreeTest, ListingNamesRootsAndMarks)
{
    auto* empty = new tnFigureImp("empty");
    empty->setBeingRead(0);
    MkTamselTree();
    // The capture starts after the rebuild, so the complaint about the figure without sites is not
    // collected with the listing.
    MessageCapture capture;
    EXPECT_EQ(1, printtree());
    std::vector<std::string> lines = capture.texts('I');
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ("TREE:\n", lines.front());
    EXPECT_EQ("--- end of TREE:\n", lines.back());
    char expected[256];
    // The expected lines are built with padded formats because the names stand in fixed-width
    // columns; contains compares whole lines, spaces and newline included.
    std::snprintf(expected, sizeof expected, "figure %-25s root=%s.%s\n", "bob", "a", "base");
    EXPECT_TRUE(contains(lines, expected));
    std::snprintf(expected, sizeof expected, "figure %-25s root=%s.%s\n", "empty", "(nil)",
                  "(nil)");
    EXPECT_TRUE(contains(lines, expected));
    std::snprintf(expected, sizeof expected, "segment %-25s root=%s t=%-3s p=%-3s\n", "bob.b",
                  "in", "yes", "no");
    EXPECT_TRUE(contains(lines, expected));
    EXPECT_TRUE(contains(lines, " > out (1 joints) t=yes p=no\n"));
    std::snprintf(expected, sizeof expected, "site %-35s root=%-25s t=%-3s p=%-3s\n", "bob.b.in",
                  "j1", "yes", "yes");
    EXPECT_TRUE(contains(lines, expected));
    EXPECT_TRUE(contains(lines, " > j1\n"));
    std::snprintf(expected, sizeof expected, "joint %-25s root=%s.%s\n", "bob.j2", "b", "out");
    EXPECT_TRUE(contains(lines, expected));
}

TEST_F(TreeTest, SetFigureRootJointHangsTheFigure)
{
    auto* cup = new tnFigureImp("cup");
    auto* body = new tnSegmentImp("body", cup);
    tnSiteImp* handle = site("handle", body);
    cup->setRootSite(handle);
    cup->setBeingRead(0);
    MkTamselTree();
    EXPECT_EQ(1, SetFigureRootJoint(cup, cIn));
    EXPECT_EQ(cIn, cup->getAttachedTo());
    // A null figure is refused with 0.
    EXPECT_EQ(0, SetFigureRootJoint(nullptr, cIn));
}

// Depth limits count segments

namespace {

int countFigureSegment(tnSegmentImp* segment, void** data)
{
    // The world segment belongs to no figure and is not counted, so the total equals the number of
    // links in the chain.
    if (segment->getFigure())
        ++*static_cast<int*>(data[0]);
    return 1;
}

}  // namespace

TEST(TreeDepth, LongChainIsRootedReadAndTraversed)
{
    startUp();
    MessageCapture capture;
    Chain chain("long", 3000);
    gMatrix end;
    chain.out.back()->getGlobal(&end);
    // Each link adds 10 along x, so 3000 links end at 30000.
    EXPECT_NEAR(30000.0f, end.m[3][0], 0.01f);
    const float quarter = PI / 2;
    chain.joints.front()->setAngles(&quarter, 0);
    chain.out.back()->getGlobal(&end);
    // The first link still lies along x and gives 10. The quarter turn swings the other 2999 links
    // to y, which gives 29990.
    EXPECT_NEAR(10.0f, end.m[3][0], 0.01f);
    EXPECT_NEAR(29990.0f, end.m[3][1], 0.01f);

    int count = 0;
    void* data[1] = {&count};
    // A walk with 0 does not save the stack at every level of an unbranched chain, so 3000
    // segments pass without overflow.
    EXPECT_EQ(1, TraverseEnvironment(countFigureSegment, nullptr, nullptr, data, 0));
    EXPECT_EQ(3000, count);
    EXPECT_TRUE(capture.errors().empty());

    // A walk that saves the transform stack at every level stops at the stack's depth, with an
    // error, and leaves the stack as it found it.
    int depth = stackDepth();
    // A fresh capture, made after the stack was probed, so that only the walk's own errors are
    // counted. The segment count runs on from 3000 but is not checked again.
    MessageCapture overflow;
    EXPECT_EQ(0, TraverseEnvironment(countFigureSegment, nullptr, nullptr, data, 1));
    EXPECT_EQ(1u, errorsContaining(overflow, "stackoverflow!").size());
    EXPECT_EQ(depth, stackDepth());
}

TEST(TreeDepth, ChainDeeperThanTheLimitIsReportedWithTheLimit)
{
    startUp();
    MessageCapture capture;
    // One segment more than the limit of 4096, so index 4095 is the last one to be rooted and
    // index 4096 is left out.
    Chain chain("long", 4097);
    MkTamselTree();
    EXPECT_EQ(1u,
              errorsContaining(capture, "tamsel: the tree is deeper than 4096 segments\n").size());
    EXPECT_NE(nullptr, chain.segments[4095]->getRootSite());
    EXPECT_EQ(nullptr, chain.segments[4096]->getRootSite());

    // The deepest segment the builder accepts is read and traversed.
    capture.clear();
    gMatrix deepest;
    chain.out[4095]->getGlobal(&deepest);
    // The 4096 accepted links of length 10 end at 40960.
    EXPECT_NEAR(40960.0f, deepest.m[3][0], 0.01f);
    int count = 0;
    void* data[1] = {&count};
    EXPECT_EQ(1, TraverseEnvironment(countFigureSegment, nullptr, nullptr, data, 0));
    EXPECT_EQ(4096, count);
    // The limit is reported by the build alone; reading and walking the finished tree do not raise
    // it again.
    EXPECT_TRUE(capture.errors().empty());
}
