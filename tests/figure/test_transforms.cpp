/*
 * Exercises global transforms that are computed on request, cached under the VALID flag and put
 * out of date when a joint, a site or a root moves. Most tests build a chain of three segments,
 * move something and compare the outcome with a matrix product written out by hand. Requests climb
 * from a node towards the root, while changes run down from the moved joint or site and stop at a
 * segment that is both out of date and unused. The scene, the matrix stack and the tnSim switch
 * outlive a single test, so frames pushed are popped and the switch is put back.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FigureParts.h"
#include "gList.h"
#include "support/MathAssertions.h"
#include "support/MessageCapture.h"
#include "support/StartUp.h"
#include "tnFigureImp.h"
#include "tnJointImp.h"
#include "tnMatrix.h"
#include "tnMatrixStack.h"
#include "tnNames.h"
#include "tnRotation.h"
#include "tnScene.h"
#include "tnSegmentImp.h"
#include "tnSim.h"
#include "tnSiteImp.h"
#include "tnTransforms.h"
#include "tnTree.h"
#include "support/SceneBuilders.h"

namespace {

// The angle is in radians, as the quarter turn of PI / 2 below shows.
gMatrix rotation(float x, float y, float z, float angle)
{
    gMatrix m;
    const float axis[3] = {x, y, z};
    axisangletomatrix(m, axis, angle);
    return m;
}

// The order of the two sites sets the joint's direction: first becomes site(1), which the reversed
// chain relies on.
tnJointImp* connectRotating(const char* name, tnFigureImp* figure, tnSite* first, tnSite* second,
                    gVector axis)
{
    tnJointImp* joint = tnJointImp::create(name, figure);
    joint->assignConnectivity(first, second);
    joint->appendDOF(tnJoint::rotational, axis);
    return joint;
}

// Passes the address of a single float, so it suits only joints with one degree of freedom, such
// as those from connectRotating.
void setAngle(tnJointImp* joint, float angle) { EXPECT_NE(joint->setAngles(&angle, 0), -1); }

// A chain root -J1(z)- a -J2(x)- b, rooted at root.base; J1 may be connected backwards (from a's
// site to root's) with the root still on root's side.
class ChainTest : public ::testing::Test {
protected:
    void SetUp() override { startUp(); }

    // Overwrites the fixture's pointers, so a test that builds more than once must destroy the
    // previous figure first. The sites have differing, non-identity locations, so a factor left
    // out of a product or put in the wrong place shows up in the comparison.
    void build(const char* name, bool reversed)
    {
        figure = new tnFigureImp(name);
        root = new tnSegmentImp("root", figure);
        a = new tnSegmentImp("a", figure);
        b = new tnSegmentImp("b", figure);
        rootBase = placedSite("base", root, transform(0, 0, 0.3f, 0, -1, 0));
        rootOut = placedSite("out", root, transform(0.1f, 0, 0, 0, 2, 0));
        aIn = placedSite("in", a, transform(0, 0.2f, 0, 0, -1.5f, 0.5f));
        aOut = placedSite("out", a, transform(0, 0, 0, 0, 3, 0));
        bIn = placedSite("in", b, transform(0.4f, 0, 0, 1, 0, 0));
        // Only the joint's two ends are swapped. The root site stays on root, so a is still below
        // the joint but is reached against the joint's own direction.
        j1 = reversed ? connectRotating("j1", figure, aIn, rootOut, gVector(0, 0, 1))
                      : connectRotating("j1", figure, rootOut, aIn, gVector(0, 0, 1));
        j2 = connectRotating("j2", figure, aOut, bIn, gVector(1, 0, 0));
        figure->setRootSite(rootBase);
        figure->setBeingRead(0);
    }

    void TearDown() override
    {
        // Tests that destroy the figure themselves set the pointer to null, which keeps it from
        // being destroyed twice.
        if (figure != nullptr)
            tnFigure::destroy(figure);
    }

    // Brings the segment up to date if needed, along with what it depends on above. Some tests
    // call it for that effect alone and drop the matrix.
    gMatrix global(tnSegment* segment)
    {
        gMatrix m;
        segment->getGlobal(m);
        return m;
    }
    gMatrix global(tnSite* site)
    {
        gMatrix m;
        site->getGlobal(m);
        return m;
    }
    // The site's placement relative to its segment; unlike global, it asks for no update.
    gMatrix location(tnSiteImp* site) { return site->getLocationRef(); }

    tnFigureImp* figure = nullptr;
    tnSegmentImp *root = nullptr, *a = nullptr, *b = nullptr;
    tnSiteImp *rootBase = nullptr, *rootOut = nullptr, *aIn = nullptr, *aOut = nullptr,
              *bIn = nullptr;
    tnJointImp *j1 = nullptr, *j2 = nullptr;
};

TEST_F(ChainTest, SegmentFollowsTheJointAndIsComputedOncePerChange)
{
    build("bob", false);
    const float quarter = PI / 2;
    setAngle(j1, quarter);
    gMatrix first = global(a);
    // In these products the node's own factor comes first and the parent's global last. From a,
    // the inverse of aIn's location leads to the joint, the rotation crosses it, and rootOut's
    // global leads on to the world.
    gMatrix expected =
        product(inverse(location(aIn)), product(rotation(0, 0, 1, quarter), global(rootOut)));
    EXPECT_TRUE(matricesNear(first, expected, 1e-5f));
    EXPECT_EQ(a->getNodeFlag(VALID), 1);

    // A second request without a change reuses the cache: the segment is not stamped again.
    int stamp = a->getTimestamp();
    // A tolerance of 0 asks for the identical matrix, which together with the unchanged timestamp
    // shows that nothing was computed anew.
    EXPECT_TRUE(matricesNear(global(a), first, 0));
    EXPECT_EQ(a->getTimestamp(), stamp);

    setAngle(j1, 0);
    // The move itself only clears the flag; the new matrix is worked out when global(a) asks for
    // it.
    EXPECT_EQ(a->getNodeFlag(VALID), 0);
    gMatrix zero = global(a);
    EXPECT_GT(a->getTimestamp(), stamp);
    EXPECT_TRUE(matricesNear(zero, product(inverse(location(aIn)), global(rootOut)), 1e-5f));
}

TEST_F(ChainTest, SitesAndSegmentsDownTheChainAgree)
{
    build("bob", false);
    setAngle(j1, 0.4f);
    setAngle(j2, -0.9f);
    // Both joints have moved before this first request, so asking for b must bring a up to date on
    // the way.
    gMatrix bGlobal = global(b);
    gMatrix aOutGlobal = product(location(aOut), global(a));
    gMatrix expected =
        product(inverse(location(bIn)), product(rotation(1, 0, 0, -0.9f), aOutGlobal));
    EXPECT_TRUE(matricesNear(bGlobal, expected, 1e-5f));
    EXPECT_TRUE(matricesNear(global(bIn), product(location(bIn), bGlobal), 1e-5f));
    // The root site, not the root segment, stands at the world's origin. The root segment's global
    // is therefore the inverse of rootBase's location.
    EXPECT_TRUE(matricesNear(global(rootBase), gMatrix(), 1e-6f));
}

TEST_F(ChainTest, ReversedJointAppliesTheInverseDisplacement)
{
    build("bob", true);
    ASSERT_EQ(j1->site(1), aIn);
    setAngle(j1, 0.6f);
    // The joint measures its angle from aIn to rootOut, whereas a is found by going from rootOut
    // to aIn. A joint angle of 0.6 thus enters the product as -0.6.
    gMatrix expected =
        product(inverse(location(aIn)), product(rotation(0, 0, 1, -0.6f), global(rootOut)));
    EXPECT_TRUE(matricesNear(global(a), expected, 1e-5f));
    EXPECT_EQ(j1->isReverse(), 1);
}

TEST_F(ChainTest, InvalidationStopsAtSegmentsAlreadyOutOfDate)
{
    build("bob", false);
    // Computing b climbs through a and root, which marks root as used.
    global(b);
    ASSERT_EQ(root->getDerivedUse(), 1);
    // Mark a out of date and unused without touching b: the next invalidation from j1 must stop
    // at a and leave b as it is.
    a->setNodeFlag(VALID, 0);
    // Both conditions are needed for the stop: a segment that is out of date but has been used
    // since is still passed through.
    a->setDerivedUse(0);
    ASSERT_EQ(b->getNodeFlag(VALID), 1);
    // The call returns 1 even though it stops at a, so b's flag is what tells the two cases apart.
    EXPECT_EQ(outofdatefromjoint(j1), 1);
    EXPECT_EQ(b->getNodeFlag(VALID), 1);

    // A used segment passes the test and everything below goes out of date.
    global(a);
    EXPECT_EQ(outofdatefromjoint(j1), 1);
    EXPECT_EQ(a->getNodeFlag(VALID), 0);
    EXPECT_EQ(aIn->getNodeFlag(VALID), 0);
    EXPECT_EQ(aOut->getNodeFlag(VALID), 0);
    EXPECT_EQ(b->getNodeFlag(VALID), 0);
    EXPECT_EQ(bIn->getNodeFlag(VALID), 0);
    // Nothing above the joint is touched.
    EXPECT_EQ(root->getDerivedUse(), 1);
}

TEST_F(ChainTest, RootJointInvalidatesTheWholeFigure)
{
    build("bob", false);
    global(b);
    global(rootOut);
    root->setNodeFlag(VALID, 0);
    // Root is now out of date and unused, the state that stops a walk from an inner joint. From
    // the root joint the walk has to go on regardless, or b would keep a stale matrix.
    root->setDerivedUse(0);
    ASSERT_EQ(b->getNodeFlag(VALID), 1);
    EXPECT_EQ(outofdatefromjoint(figure->getRootJointImp()), 1);
    // Root is left out of the list because its flag was cleared by hand above.
    for (tnNode* node : std::vector<tnNode*>{rootBase, rootOut, a, aIn, aOut, b, bIn})
        EXPECT_EQ(node->getNodeFlag(VALID), 0) << node->getFullName();
}

TEST_F(ChainTest, SiteNeverAskedForIsComputedOnTheStackEachTime)
{
    build("bob", false);
    global(a);
    // Nobody has called getGlobal on bIn, so it isn't marked as kept and updatesite has no reason
    // to store its result.
    ASSERT_EQ(bIn->getNodeFlag(tnNode::NF_KEPT), 0);
    // Gives updatesite a frame of its own to write to; the matrix must be read before the pop
    // below discards it.
    ASSERT_TRUE(expushmatrix("test"));
    EXPECT_EQ(updatesite(bIn, 0), 1);
    gMatrix top;
    exgetmatrix(top);
    expopmatrix("test");
    // The result was on the stack only.
    EXPECT_EQ(bIn->getNodeFlag(VALID), 0);
    // The climb went through b, which counts as a use even though bIn itself stored nothing.
    EXPECT_EQ(b->getDerivedUse(), 1);
    // The location of bIn and its inverse cancel out and the angle is 0, so bIn must coincide with
    // aOut.
    gMatrix expected = product(location(bIn), product(inverse(location(bIn)), product(
                           rotation(1, 0, 0, 0), product(location(aOut), global(a)))));
    EXPECT_TRUE(matricesNear(top, expected, 1e-5f));

    // Because b was used, the next change of j2 reaches it again.
    b->setNodeFlag(VALID, 0);
    setAngle(j2, 0.5f);
    // Here b was out of date but used, so the walk entered it and reset the use mark.
    EXPECT_EQ(b->getDerivedUse(), 0);
    // Now out of date and unused: a second change stops at once.
    bIn->setNodeFlag(VALID, 1);
    setAngle(j2, 0.7f);
    // The flag set by hand serves as a marker: it survives only if the walk stops at b before
    // reaching its sites.
    EXPECT_EQ(bIn->getNodeFlag(VALID), 1);
}

TEST_F(ChainTest, SetLocationInvalidatesBelowButNotAbove)
{
    build("bob", false);
    global(b);
    global(rootOut);
    ASSERT_EQ(rootOut->getNodeFlag(VALID), 1);
    gMatrix moved = transform(0, 0, 0, 0, 4, 0);
    // Joint j2 hangs from aOut, so b moves with it. rootOut lies above and keeps its cached
    // matrix.
    aOut->setLocation(&moved);
    EXPECT_EQ(rootOut->getNodeFlag(VALID), 1);
    EXPECT_EQ(b->getNodeFlag(VALID), 0);
    gMatrix expected = product(inverse(location(bIn)), product(moved, global(a)));
    EXPECT_TRUE(matricesNear(global(b), expected, 1e-5f));
}

TEST_F(ChainTest, AttachedFigureFollowsTheSiteItHangsFrom)
{
    build("bob", false);
    auto* cup = new tnFigureImp("cup");
    auto* body = new tnSegmentImp("body", cup);
    tnSiteImp* handle = placedSite("handle", body, transform(0, 0, 0, 0.5f, 0, 0));
    cup->setRootSite(handle);
    cup->setBeingRead(0);
    global(handle);
    ASSERT_EQ(cup->setRootJoint(aOut), 1);
    env->setCleanTree(0);
    gMatrix before = global(handle);
    // The offset from aOut to handle, taken while both are current. It stays fixed as long as the
    // cup hangs there, so multiplying it by aOut's new global predicts handle after the move.
    gMatrix relative = product(before, inverse(global(aOut)));

    // The moved joint belongs to the other figure, two levels above the cup, so the invalidation
    // has to cross from one figure into the next.
    setAngle(j1, 1.0f);
    EXPECT_EQ(handle->getNodeFlag(VALID), 0);
    EXPECT_TRUE(matricesNear(global(handle), product(relative, global(aOut)), 1e-4f));
    // The cup goes before the figure it hangs from, which TearDown destroys.
    tnFigure::destroy(cup);
}

// A figure hung from a site follows every move of that site: its own location, position or
// orientation, a move of the root site of the segment it is on, or of a world site.
TEST_F(ChainTest, HangingFigureFollowsEveryMoveOfTheSiteItHangsFrom)
{
    enum Move { LOCATION, POSITION, ORIENTATION, SEGMENT_ROOT, WORLD_SITE };
    for (Move move : {LOCATION, POSITION, ORIENTATION, SEGMENT_ROOT, WORLD_SITE}) {
        SCOPED_TRACE(move);
        build("bob", false);
        auto* cup = new tnFigureImp("cup");
        auto* body = new tnSegmentImp("body", cup);
        tnSiteImp* handle = placedSite("handle", body, transform(0, 0, 0, 0.5f, 0, 0));
        tnSiteImp* rim = placedSite("rim", body, transform(0.3f, 0, 0, 0, 2, 1));
        cup->setRootSite(handle);
        cup->setBeingRead(0);
        auto* world = static_cast<tnSegmentImp*>(env->getWorld());
        // SEGMENT_ROOT hangs the cup from rootOut because that site shares its segment with
        // rootBase, the site being moved. WORLD_SITE needs a site on the world segment, and the
        // other cases use the far end of a.
        tnSiteImp* from = move == WORLD_SITE     ? placedSite("shelf", world, translation(0, 0, 9))
                          : move == SEGMENT_ROOT ? rootOut
                                                 : aOut;
        setAngle(j1, 0.3f);
        ASSERT_EQ(cup->setRootJoint(from), 1);
        // Uses rim, not the cup's root site, so the check also covers a node further down in the
        // hanging figure.
        gMatrix relative = product(global(rim), inverse(global(from)));
        // Makes handle current before the move, so there is a cached matrix that the move has to
        // invalidate.
        global(handle);

        switch (move) {
        case LOCATION: {
            gMatrix moved = transform(0.2f, 0, 0.1f, 1, 4, 0);
            from->setLocation(&moved);
            break;
        }
        case POSITION:
            from->setPosition(gVector(3, 3, 3));
            break;
        case ORIENTATION:
            from->setOrientation(gVector(0, 0.5f, 0));
            break;
        case SEGMENT_ROOT: {
            gMatrix moved = transform(0, 0, 0.4f, 0, -3, 0);
            // rootBase is pinned in the world, so a new location for it shifts the whole root
            // segment instead, and rootOut along with it.
            rootBase->setLocation(&moved);
            break;
        }
        case WORLD_SITE: {
            gMatrix moved = transform(0.1f, 0, 0, 5, 0, 0);
            from->setLocation(&moved);
            break;
        }
        }
        EXPECT_TRUE(matricesNear(global(rim), product(relative, global(from)), 1e-4f));
        tnFigure::destroy(cup);
        tnFigure::destroy(figure);
        // The next round builds a new figure, and after the last one TearDown must find nothing to
        // destroy.
        figure = nullptr;
    }
}

// The optimised rebuild keeps a figure whose tree did not change, so a joint move on it must not
// wait for the rebuild, even while another figure's change has left the scene's tree stale, and
// whether the switch was on at the move or only turned on afterwards.
TEST_F(ChainTest, JointMoveOnAFigureTheRebuildKeepsIsNotLost)
{
    for (int onAtTheMove : {1, 0}) {
        SCOPED_TRACE(onAtTheMove);
        // The switch is on while the tree is built and b is computed; only its value during the
        // joint move differs between the rounds.
        tnSim::setOptimizeSetRoot(1);
        build("bob", false);
        global(b);
        ASSERT_EQ(1, figure->isCleanTree());
        tnSim::setOptimizeSetRoot(onAtTheMove);
        // A new figure makes the scene's tree stale while bob's own tree stays clean, the mix in
        // which a move on bob could get lost.
        auto* ann = new tnFigureImp("ann");
        ASSERT_EQ(0, env->isCleanTree());
        setAngle(j1, 1.0f);
        // On in both rounds by the time of the first request, so the rebuild it brings about keeps
        // bob's tree as it is.
        tnSim::setOptimizeSetRoot(1);
        gMatrix expected = product(inverse(location(bIn)),
                                   product(rotation(1, 0, 0, 0),
                                           product(location(aOut), global(a))));
        EXPECT_TRUE(matricesNear(global(b), expected, 1e-5f));
        gMatrix aExpected = product(inverse(location(aIn)),
                                    product(rotation(0, 0, 1, 1.0f), global(rootOut)));
        EXPECT_TRUE(matricesNear(global(a), aExpected, 1e-5f));
        tnFigure::destroy(ann);
        tnFigure::destroy(figure);
        figure = nullptr;
    }
    // The switch is shared by the whole program, so it is put back for the tests that follow.
    tnSim::setOptimizeSetRoot(0);
}

TEST_F(ChainTest, SegmentWithoutRootSiteKeepsItsCachedTransform)
{
    build("bob", false);
    // No joint connects this segment to the rest, so rooting the figure at rootBase gives it no
    // root site.
    auto* loose = new tnSegmentImp("loose", figure);
    tnSiteImp* pin = placedSite("pin", loose, transform(0, 0, 0.2f, 1, 1, 1));
    figure->setRootSite(rootBase);
    MkTamselTree();
    ASSERT_EQ(loose->getRootSite(), nullptr);
    // An arbitrary matrix that couldn't come from the chain, so finding it again shows that the
    // cached value was kept.
    gMatrix cached = transform(0.3f, 0, 0, 0, 0, 9);
    loose->setCachedGlobal(cached);
    loose->setNodeFlag(VALID, 0);
    ASSERT_TRUE(expushmatrix("test"));
    // The return value is 0 although the segment ends up valid: there is nothing to climb to, and
    // the cached matrix is accepted as it stands.
    EXPECT_EQ(updatesegment(loose, 0), 0);
    expopmatrix("test");
    EXPECT_EQ(loose->getNodeFlag(VALID), 1);
    EXPECT_TRUE(matricesNear(loose->getCachedGlobal(), cached, 0));
    // Its sites stand on that transform.
    loose->setNodeFlag(VALID, 0);
    EXPECT_TRUE(matricesNear(global(pin), product(location(pin), cached), 1e-5f));
}

TEST_F(ChainTest, WorldSegmentIsTheIdentity)
{
    build("bob", false);
    auto* world = static_cast<tnSegmentImp*>(env->getWorld());
    world->setNodeFlag(VALID, 0);
    ASSERT_TRUE(expushmatrix("test"));
    // Puts something other than the identity on the stack, so the identity found afterwards must
    // have come from updatesegment.
    exloadmatrix(transform(1, 2, 3, 4, 5, 6));
    EXPECT_EQ(updatesegment(world, 0), 0);
    gMatrix top;
    exgetmatrix(top);
    expopmatrix("test");
    EXPECT_TRUE(matricesNear(top, gMatrix(), 0));
    EXPECT_EQ(world->getNodeFlag(VALID), 1);
}

TEST_F(ChainTest, ClimbEndsOnABrokenTree)
{
    build("bob", false);
    MkTamselTree();
    // A site whose root joint leads back to itself.
    aIn->setRootJoint(j1);
    // aIn now leads to j1 and j1 back to aIn. A climb without a check for loops would never reach
    // the world.
    j1->setRootSite(aIn);
    aIn->setNodeFlag(VALID, 0);
    MessageCapture messages;
    ASSERT_TRUE(expushmatrix("test"));
    EXPECT_EQ(updatesite(aIn, 0), 0);
    // The failed climb must leave the test's own frame on the stack, so this pop succeeds.
    EXPECT_EQ(expopmatrix("test"), 1);
    std::vector<std::string> errors = messages.texts('E');
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "lazy transforms: the tree loops back at 'bob.a.in'\n");
    // After a failure the site stays out of date, so a matrix that was never worked out isn't
    // taken for a cached one.
    EXPECT_EQ(aIn->getNodeFlag(VALID), 0);
}

TEST_F(ChainTest, FullStackStopsGetGlobalWithoutPopping)
{
    build("bob", false);
    MkTamselTree();
    MessageCapture messages;
    int pushed = 0;
    // Pushes until the stack refuses, counting the frames so that they can be taken off again one
    // by one.
    while (expushmatrix("fill"))
        ++pushed;
    // Drops what the refused push reported, leaving only the messages from getGlobal to be
    // counted.
    messages.clear();
    gMatrix out;
    // With no room for its own frame, getGlobal has to give up without a pop, since that pop would
    // remove a frame belonging to its caller.
    bIn->getGlobal(out);
    std::vector<std::string> errors = messages.texts('E');
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0], "stackoverflow!");
    EXPECT_EQ(errors[1], "something's wrong in getGlobal\n");
    // Every frame pushed here is still there.
    for (int i = 0; i < pushed; ++i)
        ASSERT_EQ(expopmatrix("fill"), 1) << i;
    messages.clear();
    // One pop more than was pushed must fail. This shows that the stack is empty again and that
    // getGlobal left no frame behind.
    EXPECT_EQ(expopmatrix("fill"), 0);
}

}  // namespace
