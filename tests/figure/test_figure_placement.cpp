// A figure's placement, root site, resetting, scaling, box and centroid, the in-memory factory and
// splitting a figure at a joint.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "FigureParts.h"
#include "gList.h"
#include "support/ChainFigure.h"
#include "support/MathAssertions.h"
#include "support/MessageCapture.h"
#include "support/PsurfBuilders.h"
#include "support/SceneBuilders.h"
#include "support/StartUp.h"
#include "tnConstraint.h"
#include "tnConstraintFunctions.h"
#include "tnDOF.h"
#include "tnDeferredDestruction.h"
#include "tnFigureImp.h"
#include "tnHandle.h"
#include "tnJointFunctions.h"
#include "tnJointImp.h"
#include "tnMatrix.h"
#include "tnNames.h"
#include "tnScene.h"
#include "tnSegmentImp.h"
#include "tnSim.h"
#include "tnSiteImp.h"
#include "tnTree.h"

namespace {

// Returning the matrix by value lets a test keep one from before a change and compare it with one
// from after.
gMatrix global(tnSite* s)
{
    gMatrix m;
    GetSiteGlobal(s, &m);
    return m;
}

gMatrix global(tnSegment* s)
{
    gMatrix m;
    s->getGlobal(&m);
    return m;
}

// The names are copied into strings, so the result does not change when parts are renamed or
// destroyed later. A null name is replaced, since building a std::string from a null pointer is
// undefined.
std::vector<std::string> fullNames(gList* list)
{
    std::vector<std::string> out;
    for (tnObject* o : gList::snapshot<tnObject>(list))
        out.push_back(o->getFullName() ? o->getFullName() : "(nil)");
    return out;
}

// A chain bent at every joint, so that each segment stands somewhere of its own.
void bend(Chain& chain)
{
    // The joints get 0.4, 0.7, 1.0 and so on. Only one value is passed for each, so every joint of
    // the chain may have just one degree of freedom.
    float angle = 0.4f;
    for (tnJointImp* joint : chain.joints) {
        joint->setAngles(&angle, 0);
        angle += 0.3f;
    }
    gMatrix placement = transform(0.2f, 0.5f, -0.3f, 4, -2, 7);
    // The root joint carries the whole figure, so this moves and turns the chain as one after its
    // joints have been bent.
    SetJointDisplacement(chain.figure->getRootJointImp(), &placement, nullptr, 0);
}

// The segments come from the Chain's own list and not from the figure's, so the result still
// covers all of them, in the same order, after a split has moved some to another figure.
std::vector<gMatrix> segmentGlobals(const Chain& chain)
{
    std::vector<gMatrix> out;
    for (tnSegmentImp* segment : chain.segments)
        out.push_back(global(segment));
    return out;
}

class FigurePlacementTest : public ::testing::Test {
protected:
    void SetUp() override { startUp(); }
};

}  // namespace

// ---- location, position and orientation ----

TEST_F(FigurePlacementTest, SetLocationPutsTheRootSiteThereAndStampsWhatHangsFromIt)
{
    Chain bob("bob", 2);
    Chain cup("cup", 1);
    ASSERT_EQ(1, cup.figure->setRootJoint(bob.out[1]));
    gMatrix m = transform(0.3f, -0.2f, 1.1f, 5, 6, -7);
    int cupStamp = cup.figure->getTimestamp();
    gMatrix cupBefore = global(cup.in[0]);
    // A part's global transform is its relative one times that of what it hangs from. Multiplying
    // by the inverse of bob's site therefore leaves the offset of cup, which must hold after the
    // move as well.
    gMatrix relative = product(cupBefore, inverse(global(bob.out[1])));
    EXPECT_EQ(1, bob.figure->setLocation(&m));
    EXPECT_TRUE(matricesNear(global(bob.in[0]), m, 1e-5f));
    gMatrix location;
    bob.figure->getLocation(location);
    EXPECT_TRUE(matricesNear(location, m, 1e-5f));
    EXPECT_GT(cup.figure->getTimestamp(), cupStamp);
    // The figure hung from bob moved with it, and is placed relative to where it hangs.
    EXPECT_TRUE(matricesNear(global(cup.in[0]), product(relative, global(bob.out[1])), 1e-4f));
    // The argument is a transform in the world even for a hung figure: cup's root lands at m
    // itself, not at m taken from bob's site.
    EXPECT_EQ(1, cup.figure->setLocation(&m));
    EXPECT_TRUE(matricesNear(global(cup.in[0]), m, 1e-4f));
}

// The tree builder cannot root a figure without sites: placing it destroys it.
TEST_F(FigurePlacementTest, PlacingAFigureTheTreeCannotConnectDestroysIt)
{
    auto* empty = new tnFigureImp("empty");
    empty->setBeingRead(0);
    MessageCapture messages;
    gMatrix m = translation(1, 2, 3);
    // After this call `empty` points at nothing, so the checks that follow look only at the
    // environment's list and at the messages.
    EXPECT_EQ(0, empty->setLocation(&m));
    EXPECT_EQ(nullptr, env->getFigures());
    EXPECT_EQ(std::vector<std::string>{"tamsel: error: figure 'empty' is not rooted!\n"},
              messages.errors());
}

// Under a running call the figure a placement fails on is only marked: it answers 0, places no
// more, and goes when the outermost call returns; one destroyed meanwhile is not destroyed twice.
TEST_F(FigurePlacementTest, AFigureAPlacementDestroysUnderACallGoesWhenTheOutermostCallReturns)
{
    Chain bob("bob", 2);
    Chain cup("cup", 1);
    MessageCapture messages;
    gMatrix m = translation(1, 2, 3);
    // With neither end connected, the root joint ties the figure to nothing, so the tree builder
    // cannot root it and the next placement fails.
    bob.figure->getRootJoint()->assignConnectivity(nullptr, nullptr);
    cup.figure->getRootJoint()->assignConnectivity(nullptr, nullptr);
    // The handles turn null when their figure is destroyed, which makes it possible to ask whether
    // a figure still exists; the raw pointers in the chains cannot tell.
    tnHandle<tnFigureImp> kept(bob.figure), destroyed(cup.figure);
    {
        tnDeferredDestruction outer;
        {
            // The end of this inner scope must not destroy anything, because the outer one is
            // still open.
            tnDeferredDestruction inner;
            EXPECT_EQ(0, bob.figure->setLocation(&m));
            EXPECT_EQ(0, cup.figure->setLocation(&m));
        }
        ASSERT_TRUE(kept.get());
        EXPECT_TRUE(tnDeferredDestruction::isGoing(bob.figure));
        // For a marked figure standing answers null although the object still exists, so a caller
        // can use it to find out whether to go on with a figure.
        EXPECT_EQ(nullptr, tnDeferredDestruction::standing(bob.figure));
        EXPECT_EQ(0, bob.figure->setLocation(&m));
        // cup is already marked by its failed placement. When the outer scope ends it must be
        // passed over, while bob, who is only marked, is destroyed there.
        tnFigureImp::destroy(cup.figure);
    }
    EXPECT_FALSE(kept.get());
    EXPECT_FALSE(destroyed.get());
    EXPECT_EQ(nullptr, env->getFigures());
    // Without a call running the placement destroys at once.
    Chain ann("ann", 1);
    tnHandle<tnFigureImp> gone(ann.figure);
    ann.figure->getRootJoint()->assignConnectivity(nullptr, nullptr);
    EXPECT_EQ(0, ann.figure->setLocation(&m));
    EXPECT_FALSE(gone.get());
}

// A root joint cut loose leaves the site it hung from and its figure the owner's list, so that
// neither holds them once the figure goes.
TEST_F(FigurePlacementTest, ARootJointCutLooseLeavesTheSiteItHungFrom)
{
    Chain bob("bob", 2);
    Chain cup("cup", 1);
    ASSERT_EQ(1, cup.figure->setRootJoint(bob.out[1]));
    MessageCapture messages;
    // cup hangs from bob and bob from the world, so cutting both covers a site in another figure
    // as well as the world's own base.
    for (Chain* chain : {&cup, &bob})
        chain->figure->getRootJoint()->assignConnectivity(nullptr, nullptr);
    EXPECT_EQ(nullptr, bob.figure->getAttached());
    EXPECT_EQ(nullptr, bob.out[1]->getHangingJoints());
    auto* base = static_cast<tnSiteImp*>(env->getRootSite());
    EXPECT_EQ(nullptr, base->getHangingJoints());
    gMatrix m = translation(1, 2, 3);
    EXPECT_EQ(0, cup.figure->setLocation(&m));
    EXPECT_EQ(0, bob.figure->setLocation(&m));
    EXPECT_EQ(nullptr, env->getFigures());
    // If the base still listed a joint of one of the destroyed figures, this walk would run into
    // freed memory.
    base->setGlobal(&m);  // walks what hangs from the world
}

TEST_F(FigurePlacementTest, PositionAndOrientationReplaceTheirPartOfTheLocation)
{
    Chain bob("bob", 1);
    gVector p(1, -2, 3);
    // Each setter is followed by a reading of the position, so that setting the angles cannot
    // quietly move the figure. The last check compares the whole transform at once.
    bob.figure->setPosition(&p);
    gVector got;
    bob.figure->getPosition(&got);
    EXPECT_TRUE(componentsNear(got, p, 3, 1e-5f));
    gVector angles(0.3f, -0.4f, 0.5f);
    bob.figure->setOrientation(&angles);
    bob.figure->getPosition(&got);
    EXPECT_TRUE(componentsNear(got, p, 3, 1e-5f));
    gVector gotAngles;
    bob.figure->getOrientation(&gotAngles);
    EXPECT_TRUE(componentsNear(gotAngles, angles, 3, 1e-5f));
    gMatrix expected = transform(0.3f, -0.4f, 0.5f, 1, -2, 3);
    EXPECT_TRUE(matricesNear(global(bob.in[0]), expected, 1e-5f));
}

TEST_F(FigurePlacementTest, ScaleIsOnlyRecordedAndNullVectorsAreRefused)
{
    Chain bob("bob", 1);
    gVector s;
    EXPECT_EQ(1, bob.figure->getScale(&s));
    EXPECT_TRUE(componentsNear(s, gVector(1, 1, 1), 3, 0));
    gVector twice(2, 2, 2);
    EXPECT_EQ(1, bob.figure->setScale(&twice));
    bob.figure->getScale(&s);
    EXPECT_TRUE(componentsNear(s, twice, 3, 0));
    // The site is still at 10, where it was made, so a scale of 2 has changed no geometry;
    // applyScale is the call that does that.
    EXPECT_TRUE(componentsNear(bob.out[0]->getLocationRef().getTranslation(), gVector(10, 0, 0), 3,
                               0));
    EXPECT_EQ(0, bob.figure->getScale(nullptr));
    EXPECT_EQ(0, bob.figure->setScale(nullptr));
}

// ---- the root site ----

struct RootCase {
    // Chooses between the two ways in which setRoot can do its work; both have to give the same
    // result.
    bool optimise;
    int segment;  // the new root site is "in" of this segment, or "out" when negative
};

class SetRootKeepsTheWorld : public FigurePlacementTest, public ::testing::WithParamInterface<RootCase> {};

TEST_P(SetRootKeepsTheWorld, EverySegmentKeepsItsGlobalTransform)
{
    RootCase c = GetParam();
    tnSim::setOptimizeSetRoot(c.optimise ? 1 : 0);
    Chain bob("bob", 5);
    // A branch off the middle, so that re-rooting turns more than a straight line.
    tnSiteImp* side = site("side", bob.segments[2], translation(0, 5, 0));
    auto* branch = new tnSegmentImp("branch", bob.figure);
    tnJointImp* arm = joint("arm", bob.figure, side, site("in", branch));
    float angle = -0.7f;
    arm->setAngles(&angle, 0);
    bend(bob);
    std::vector<gMatrix> before = segmentGlobals(bob);
    gMatrix branchBefore = global(branch);
    // A negative number is turned round to give the index, so -4 means `out[4]`, the far end of
    // the chain. `out[0]` cannot be asked for this way, because 0 already means `in[0]`.
    tnSite* root = c.segment >= 0 ? bob.in[c.segment] : bob.out[-c.segment];
    EXPECT_EQ(1, bob.figure->setRoot(root));
    EXPECT_EQ(root, bob.figure->getRoot());
    // The second site of the root joint is the figure's own side of it, so it has to change
    // together with the root.
    EXPECT_EQ(root, bob.figure->getRootJoint()->site(2));
    std::vector<gMatrix> after = segmentGlobals(bob);
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_TRUE(matricesNear(before[i], after[i], 1e-4f)) << "segment " << i;
    EXPECT_TRUE(matricesNear(branchBefore, global(branch), 1e-4f));
    // Joints now lead away from the new root.
    EXPECT_EQ(root, root->getSegment()->getRootSite());
    // The setting belongs to tnSim and not to the figure, so it is put back before the test ends.
    tnSim::setOptimizeSetRoot(0);
}

// The sites `in[3]` and `out[4]` are tried both ways. The last two cases differ: `in[1]` is used
// only without the optimisation and `out[1]` only with it.
INSTANTIATE_TEST_SUITE_P(BothWays, SetRootKeepsTheWorld,
                         ::testing::Values(RootCase{false, 3}, RootCase{true, 3},
                                           RootCase{false, -4}, RootCase{true, -4},
                                           RootCase{false, 1}, RootCase{true, -1}));

TEST_F(FigurePlacementTest, SetRootRefusesAnotherFiguresSiteAndKeepsTheCurrentRoot)
{
    Chain bob("bob", 2);
    Chain cup("cup", 1);
    bend(bob);
    gMatrix before = global(bob.segments[1]);
    EXPECT_EQ(0, bob.figure->setRoot(cup.in[0]));
    EXPECT_EQ(0, bob.figure->setRoot(nullptr));
    // Asking for the root that is already in place succeeds, as does asking for none. Only a null
    // site or a foreign one gives 0.
    EXPECT_EQ(1, bob.figure->setRoot(bob.in[0]));
    EXPECT_EQ(1, bob.figure->setRoot());
    EXPECT_EQ(bob.in[0], bob.figure->getRoot());
    // A tolerance of 0 demands that the transform is exactly the same, so none of these calls may
    // have moved the segment even by a rounding error.
    EXPECT_TRUE(matricesNear(before, global(bob.segments[1]), 0));
}

// The optimised path roots a figure without root site at once, placing nothing.
TEST_F(FigurePlacementTest, OptimisedSetRootOfAFigureWithoutRootJustTakesTheSite)
{
    tnSim::setOptimizeSetRoot(1);
    auto* figure = new tnFigureImp("fresh");
    auto* segment = new tnSegmentImp("a", figure);
    tnSiteImp* base = site("base", segment);
    EXPECT_EQ(1, figure->setRoot(base));
    EXPECT_EQ(base, figure->getRoot());
    // Both the figure's tree and the environment's are left marked as not clean, so the connection
    // is still to be made by the next build.
    EXPECT_EQ(0, figure->isCleanTree());
    EXPECT_EQ(0, env->isCleanTree());
    tnSim::setOptimizeSetRoot(0);
}

// A chain of hanging figures: the first cannot hang from the last, however far up the loop closes.
TEST_F(FigurePlacementTest, HangingRefusesLoopsThroughOtherFiguresAndKeepsThePlace)
{
    Chain a("a", 1), b("b", 1), c("c", 1);
    bend(a);
    ASSERT_EQ(1, b.figure->setRootJoint(a.out[0]));
    ASSERT_EQ(1, c.figure->setRootJoint(b.out[0]));
    // b hangs from a and c from b, so hanging a from c would close a circle through three figures.
    // The next line tries the shortest circle, a hung from its own site.
    EXPECT_EQ(0, a.figure->setRootJoint(c.out[0]));
    EXPECT_EQ(0, a.figure->setRootJoint(a.out[0]));
    // Moving c from b to a: lists and centre-of-mass stamps follow, c stays where it is.
    a.figure->setCOMStamp(5);
    b.figure->setCOMStamp(5);
    gMatrix before = global(c.segments[0]);
    EXPECT_EQ(1, c.figure->setRootJoint(a.in[0]));
    EXPECT_TRUE(listed(a.figure->getAttached(), c.figure));
    EXPECT_FALSE(listed(b.figure->getAttached(), c.figure));
    EXPECT_EQ(0, a.figure->getCOMStamp());
    EXPECT_EQ(0, b.figure->getCOMStamp());
    EXPECT_TRUE(matricesNear(before, global(c.segments[0]), 1e-4f));
}

// ---- reset and scaling ----

TEST_F(FigurePlacementTest, ResetPutsEveryJointAtRestAndKeepsTheLocation)
{
    Chain bob("bob", 3);
    float rest = 0.25f;
    // Only the first joint gets a rest value of its own. Bending then sets the first two to 0.4
    // and 0.7, so neither is at rest when reset is called.
    bob.joints[0]->setRest(&rest);
    bend(bob);
    gMatrix location = global(bob.in[0]);
    bob.figure->reset();
    // There is room for six values, but each joint here has one, so only the first is read.
    float values[6];
    GetJointAngles(bob.joints[0], values, 0);
    EXPECT_FLOAT_EQ(0.25f, values[0]);
    GetJointAngles(bob.joints[1], values, 0);
    EXPECT_FLOAT_EQ(0.0f, values[0]);
    EXPECT_TRUE(matricesNear(location, global(bob.in[0]), 1e-5f));
}

TEST_F(FigurePlacementTest, ScalingAlongTheSegmentsDoublesTranslationsOfSitesAndRigidJoints)
{
    Chain bob("bob", 3);
    // The turn in this transform has to survive: scaling takes the translation from (1, 2, 3) to
    // (2, 4, 6) and leaves the rotation as it was.
    gMatrix tilted = transform(0.5f, 0, 0, 1, 2, 3);
    bob.in[1]->setLocation(&tilted);
    // j2 becomes rigid; j1 keeps its DOF.
    bob.joints[1]->clearDOFs();
    // A rigid joint holds a fixed offset, which is part of the figure's size and has to be scaled:
    // (4, -5, 6) becomes (8, -10, 12).
    gMatrix rigid = transform(0, 0.3f, 0, 4, -5, 6);
    SetJointDisplacement(bob.joints[1], &rigid, nullptr, 0);
    float angle = 0.6f;
    bob.joints[0]->setAngles(&angle, 0);
    gMatrix dofBefore;
    GetJointDisplacement(bob.joints[0], &dofBefore, nullptr);
    gMatrix rootBefore = global(bob.in[0]);
    float s[3] = {2, 2, 2};
    // With 0 as the second argument the factors apply along each segment's own axes; the next test
    // passes 1 for the world's axes.
    bob.figure->applyScale(s, 0, 0);
    gMatrix expected = transform(0.5f, 0, 0, 2, 4, 6);
    EXPECT_TRUE(matricesNear(bob.in[1]->getLocationRef(), expected, 1e-6f));
    EXPECT_TRUE(componentsNear(bob.out[0]->getLocationRef().getTranslation(), gVector(20, 0, 0), 3,
                               0));
    gMatrix d;
    GetJointDisplacement(bob.joints[1], &d, nullptr);
    EXPECT_TRUE(matricesNear(d, transform(0, 0.3f, 0, 8, -10, 12), 1e-5f));
    GetJointDisplacement(bob.joints[0], &d, nullptr);
    // The displacement of a joint that can move comes from its angle, so it must stay exactly as
    // it was, or scaling would change the pose.
    EXPECT_TRUE(matricesNear(d, dofBefore, 0));
    EXPECT_TRUE(matricesNear(rootBefore, global(bob.in[0]), 1e-6f));
    EXPECT_EQ(1, bob.figure->getModified());
}

// Along the world axes: a segment turned a quarter about z has its y axis along world -x, so
// doubling world x doubles what lies along its y axis only.
TEST_F(FigurePlacementTest, ScalingAlongTheWorldAxesScalesInEachSegmentsOwnFrame)
{
    Chain bob("bob", 2);
    float quarter = PI / 2;
    bob.joints[0]->setAngles(&quarter, 0);
    tnSiteImp* along = site("along", bob.segments[1], translation(3, 4, 5));
    // A rigid joint of the turned segment, in the frame of its first site.
    auto* tip = new tnSegmentImp("tip", bob.figure);
    tnJointImp* fixed = tnJointImp::create("fixed", bob.figure);
    // The joint's first site is "along", which is not turned in its segment, so the offset below
    // is given along the segment's own axes.
    fixed->assignConnectivity(along, site("in", tip));
    gMatrix offset = translation(1, 2, 0);
    SetJointDisplacement(fixed, &offset, nullptr, 0);
    float s[3] = {2, 1, 1};
    bob.figure->applyScale(s, 1, 0);
    // The segment's y axis lies along the world's x, so only y is doubled: (3, 4, 5) becomes (3,
    // 8, 5). The offset of the rigid joint goes from (1, 2, 0) to (1, 4, 0) in the same way.
    EXPECT_TRUE(componentsNear(along->getLocationRef().getTranslation(), gVector(3, 8, 5), 3,
                               1e-5f));
    // The first segment is not turned: its x is world x.
    EXPECT_TRUE(componentsNear(bob.out[0]->getLocationRef().getTranslation(), gVector(20, 0, 0), 3,
                               1e-5f));
    gMatrix d;
    GetJointDisplacement(fixed, &d, nullptr);
    EXPECT_TRUE(componentsNear(d.getTranslation(), gVector(1, 4, 0), 3, 1e-5f));
    EXPECT_EQ(1, bob.segments[1]->getModified());
}

// ---- box and centroid ----

namespace {

// A segment that answers a fixed box in its own frame, carried by the transform when given and by
// its global transform when asked for world coordinates, as segments measure their geometry.
class BoxSegment : public tnSegmentImp {
public:
    BoxSegment(const char* name, tnFigureImp* figure, gVector min, gVector max)
        : tnSegmentImp(name, figure), m_min(min), m_max(max)
    {
    }
    // All eight corners are carried over and measured again, since a turned box no longer has its
    // extremes at the two corners that define it. With `grow` set the caller's box is widened and
    // must hold valid values; otherwise they are overwritten.
    int getBoundingBox(gVector* min, gVector* max, int world, int grow, gMatrix* m) override
    {
        // Declared outside the branch because `m` may point at it until the loop has finished.
        // World coordinates take precedence over a transform passed in.
        gMatrix own;
        if (world) {
            getGlobal(&own);
            m = &own;
        }
        for (int corner = 0; corner < 8; ++corner) {
            float p[3];
            // The three bits of the corner number choose between minimum and maximum for x, y and
            // z: corner 5, binary 101, takes the largest x, the smallest y and the largest z.
            for (int i = 0; i < 3; ++i)
                p[i] = (corner >> i) & 1 ? m_max.v[i] : m_min.v[i];
            if (m != nullptr)
                vecmult(p, p, m->m);
            for (int i = 0; i < 3; ++i) {
                // The first corner starts the box, so `min` and `max` are written before they are
                // first read and may come in uninitialised.
                if (!grow && corner == 0) {
                    min->v[i] = max->v[i] = p[i];
                    continue;
                }
                min->v[i] = std::min(min->v[i], p[i]);
                max->v[i] = std::max(max->v[i], p[i]);
            }
        }
        return 1;
    }

private:
    gVector m_min, m_max;
};

}  // namespace

TEST_F(FigurePlacementTest, CentroidIsTheMiddleOfTheSegmentsBox)
{
    auto* figure = new tnFigureImp("box");
    auto* segment = new BoxSegment("only", figure, gVector(0, 0, 0), gVector(2, 4, 6));
    figure->setRoot(site("base", segment));
    figure->setBeingRead(0);
    gVector c;
    // The box runs from (0, 0, 0) to (2, 4, 6) and the figure has not been moved yet, so the
    // middle is the same in the world as in its own frame.
    EXPECT_EQ(1, figure->getCentroid(&c, 1));
    EXPECT_TRUE(componentsNear(c, gVector(1, 2, 3), 3, 1e-6f));
    // In the figure's own frame the box does not follow the figure's location.
    gVector p(10, 0, 0);
    // The root site is at the segment's origin, so this moves the box by 10 along x: the centroid
    // in the world goes to 11, and the one in the figure's frame stays at 1.
    figure->setPosition(&p);
    EXPECT_EQ(1, figure->getCentroid(&c, 0));
    EXPECT_TRUE(componentsNear(c, gVector(1, 2, 3), 3, 1e-5f));
    EXPECT_EQ(1, figure->getCentroid(&c, 1));
    EXPECT_TRUE(componentsNear(c, gVector(11, 2, 3), 3, 1e-5f));
}

TEST_F(FigurePlacementTest, BoxesOfSeveralSegmentsAccumulate)
{
    auto* figure = new tnFigureImp("two");
    auto* a = new BoxSegment("a", figure, gVector(0, 0, 0), gVector(1, 1, 1));
    auto* b = new BoxSegment("b", figure, gVector(0, 0, 0), gVector(1, 1, 1));
    tnSiteImp* base = site("base", a);
    // The joint hangs b at x = 5, so b covers 5 to 6 and a covers 0 to 1. Only a box widened over
    // both runs from 0 to 6.
    joint("j", figure, site("s", a, translation(5, 0, 0)), site("in", b));
    figure->setRoot(base);
    figure->setBeingRead(0);
    gVector min, max;
    EXPECT_EQ(1, figure->getBoundingBox(&min, &max, 0));
    EXPECT_TRUE(componentsNear(min, gVector(0, 0, 0), 3, 1e-5f));
    EXPECT_TRUE(componentsNear(max, gVector(6, 1, 1), 3, 1e-5f));
}

TEST_F(FigurePlacementTest, FiguresOwnGeometryGivesTheBoxFirst)
{
    auto* figure = new tnFigureImp("shape");
    auto* segment = new BoxSegment("only", figure, gVector(0, 0, 0), gVector(9, 9, 9));
    figure->setRoot(site("base", segment));
    figure->setBeingRead(0);
    // Two points without faces are enough for a box. Its middle is (1, 2, 3), while the segment's
    // box would give 4.5 on each axis, so the result tells which one was used.
    PsurfPtr cube = buildPsurf({{0, 0, 0}, {2, 4, 6}}, {});
    figure->setGeometry(cube.get());
    gVector c;
    EXPECT_EQ(1, figure->getCentroid(&c, 0));
    EXPECT_TRUE(componentsNear(c, gVector(1, 2, 3), 3, 1e-6f));
    // `cube` still owns the surface and frees it at the end of the test, so the figure has to let
    // go of it first.
    figure->setGeometry(nullptr);
}

TEST_F(FigurePlacementTest, FigureWithNothingToMeasureHasNoCentroid)
{
    Chain bob("bob", 1);
    // The vector is filled with 7 to show that a failed call writes nothing into it; the chain's
    // segment has no surface to measure.
    gVector c(7, 7, 7);
    EXPECT_EQ(0, bob.figure->getCentroid(&c, 1));
    EXPECT_TRUE(componentsNear(c, gVector(7, 7, 7), 3, 0));
}

// ---- the in-memory factory ----

TEST_F(FigurePlacementTest, InMemoryFigureHasOneSegmentRootedAtItsBase)
{
    tnFigure* figure = tnFigure::createInMemory("thing");
    ASSERT_NE(nullptr, figure);
    EXPECT_STREQ("thing", figure->getName());
    EXPECT_EQ(std::vector<std::string>{"thing.thing"}, fullNames(figure->getSegments()));
    ASSERT_NE(nullptr, figure->getRoot());
    EXPECT_STREQ("thing.thing.base", figure->getRoot()->getFullName());
    EXPECT_EQ(0, static_cast<tnFigureImp*>(figure)->isBeingRead());
    EXPECT_TRUE(matricesNear(global(figure->getRoot()), gMatrix(), 1e-6f));
    // The name is taken, so the second figure is numbered and not refused. A null or empty name is
    // refused, with one error message for each.
    tnFigure* second = tnFigure::createInMemory("thing");
    EXPECT_STREQ("thing0", second->getName());
    MessageCapture messages;
    EXPECT_EQ(nullptr, tnFigure::createInMemory(nullptr));
    EXPECT_EQ(nullptr, tnFigure::createInMemory(""));
    EXPECT_EQ(2u, messages.errors().size());
}

// ---- splitting ----

TEST_F(FigurePlacementTest, SplittingMakesANewFigureOfThePartBeyondTheJointWhereItStood)
{
    Chain bob("bob", 4);
    bend(bob);
    std::vector<gMatrix> before = segmentGlobals(bob);
    // The index is one less than the number in the name: this is "j2", which joins seg1 to seg2,
    // so two segments fall on either side of the cut.
    tnJointImp* cut = bob.joints[1];
    MessageCapture messages;
    tnFigure* split = tnFigure::editSplit(cut);
    ASSERT_NE(nullptr, split);
    EXPECT_TRUE(messages.errors().empty());
    EXPECT_STREQ("bob0", split->getName());
    // The joint that was cut belongs to neither figure afterwards: it is destroyed, and `cut`
    // serves only to look for it in the list.
    EXPECT_FALSE(listed(env->getJoints(), cut));
    EXPECT_EQ((std::vector<std::string>{"bob.seg0", "bob.seg1"}), fullNames(bob.figure->getSegments()));
    EXPECT_EQ(std::vector<std::string>{"bob.j1"}, fullNames(bob.figure->getJoints()));
    EXPECT_EQ((std::vector<std::string>{"bob0.seg2", "bob0.seg3"}), fullNames(split->getSegments()));
    EXPECT_EQ(std::vector<std::string>{"bob0.j3"}, fullNames(split->getJoints()));
    EXPECT_EQ((std::vector<std::string>{"bob0.seg2.in", "bob0.seg2.out", "bob0.seg3.in",
                                        "bob0.seg3.out"}),
              fullNames(split->getSites()));
    EXPECT_EQ(4, bob.figure->getNSites());
    // The new figure is rooted at the site on the far side of the cut, the one through which its
    // first segment used to hang.
    EXPECT_EQ(bob.in[2], split->getRoot());
    EXPECT_EQ(0, static_cast<tnFigureImp*>(split)->isBeingRead());
    // The parts are moved and not copied, so the chain's pointers stay valid and now lead to the
    // new figure.
    EXPECT_EQ(split, bob.segments[3]->getFigure());
    EXPECT_EQ(split, bob.joints[2]->getFigure());
    std::vector<gMatrix> after = segmentGlobals(bob);
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_TRUE(matricesNear(before[i], after[i], 1e-4f)) << "segment " << i;
    EXPECT_EQ(1, bob.figure->getModified());
    // The new figure moves on its own.
    gMatrix m = translation(0, 100, 0);
    split->setLocation(&m);
    // The comparison is with the state after the split: a link left between the two figures would
    // have dragged seg1 along.
    EXPECT_TRUE(matricesNear(global(bob.segments[1]), after[1], 1e-4f));
}

TEST_F(FigurePlacementTest, SplittingDeletesTheConstraintsWhoseEndEffectorWentAway)
{
    Chain bob("bob", 4);
    gMatrix goal = translation(0, 50, 0);
    tnConstraint* stays = tnConstraint::create("stays");
    // The two end effectors lie on either side of the cut at j2: `out[0]` stays with bob and
    // `out[3]` goes to the new figure.
    stays->setEndEffectorSite(bob.out[0]);
    stays->setGoalTransform(&goal);
    tnConstraint* leaves = tnConstraint::create("leaves");
    leaves->setEndEffectorSite(bob.out[3]);
    leaves->setGoalTransform(&goal);
    AddConstraintToGlobalList(stays);
    AddConstraintToGlobalList(leaves);
    ASSERT_TRUE(listed(bob.figure->getConstraints(), leaves));
    tnFigure* split = tnFigure::editSplit(bob.joints[1]);
    ASSERT_NE(nullptr, split);
    // The constraints are looked up by name, because `leaves` points at a destroyed object once
    // the split is done.
    EXPECT_EQ(stays, FindConstraint(env->getConstraints(), "stays"));
    EXPECT_EQ(nullptr, FindConstraint(env->getConstraints(), "leaves"));
    EXPECT_EQ(std::vector<std::string>{"stays"}, [&] {
        std::vector<std::string> out;
        for (tnConstraint* c : gList::snapshot<tnConstraint>(bob.figure->getConstraints()))
            out.push_back(c->getName());
        return out;
    }());
    EXPECT_EQ(nullptr, split->getConstraints());  // deleted, not moved
}

// The part beyond the cut is taken whole: a hidden segment, its sites and a figure hung from it
// go to the new figure too.
TEST_F(FigurePlacementTest, SplittingTakesHiddenPartsAndHungFiguresAlong)
{
    Chain bob("bob", 4);
    Chain cup("cup", 1);
    bend(bob);
    // Hiding seg2 hides seg3 as well, as the next line confirms, so two of the three segments
    // beyond the cut are invisible when the figure is split.
    bob.segments[2]->setDisplay(tnSegment::SEG_VISIBLE, 0, 1);
    ASSERT_EQ(0, bob.segments[3]->getDisplay(tnSegment::SEG_VISIBLE));
    // cup hangs from the far end, so the figure it is attached to must change from bob to the new
    // one without cup moving.
    ASSERT_EQ(1, cup.figure->setRootJoint(bob.out[3]));
    gMatrix cupBefore = global(cup.segments[0]);
    gMatrix lastBefore = global(bob.segments[3]);
    MessageCapture messages;
    tnFigure* split = tnFigure::editSplit(bob.joints[0]);
    ASSERT_NE(nullptr, split);
    EXPECT_TRUE(messages.errors().empty());
    EXPECT_EQ((std::vector<std::string>{"bob0.seg1", "bob0.seg2", "bob0.seg3"}),
              fullNames(split->getSegments()));
    EXPECT_EQ((std::vector<std::string>{"bob0.j2", "bob0.j3"}), fullNames(split->getJoints()));
    EXPECT_EQ(std::vector<std::string>{"bob.seg0"}, fullNames(bob.figure->getSegments()));
    // The first joint was the one cut and the others went along, so bob is left with seg0 and with
    // no joints at all.
    EXPECT_EQ(nullptr, bob.figure->getJoints());
    EXPECT_EQ(nullptr, bob.figure->getAttached());
    EXPECT_TRUE(listed(split->getAttached(), cup.figure));
    EXPECT_TRUE(matricesNear(lastBefore, global(bob.segments[3]), 1e-4f));
    EXPECT_TRUE(matricesNear(cupBefore, global(cup.segments[0]), 1e-4f));
    // Destroying the old figure leaves the new one and what hangs from it alone.
    tnFigure::destroy(bob.figure);
    EXPECT_EQ(bob.out[3], cup.figure->getAttachedTo());
    EXPECT_TRUE(matricesNear(cupBefore, global(cup.segments[0]), 1e-4f));
}

TEST_F(FigurePlacementTest, SplittingRefusesJointsThatCutNothing)
{
    Chain bob("bob", 2);
    EXPECT_EQ(nullptr, tnFigure::editSplit(nullptr));
    // The root joint ties the figure to the world and has no part of the figure on its near side,
    // so there is nothing to separate.
    EXPECT_EQ(nullptr, tnFigure::editSplit(bob.figure->getRootJoint()));
    // The joint belongs to the figure but has no sites, so it has no far side from which a new
    // figure could be made.
    tnJointImp* loose = tnJointImp::create("loose", bob.figure);
    MessageCapture messages;
    EXPECT_EQ(nullptr, tnFigure::editSplit(loose));
    EXPECT_EQ(std::vector<std::string>{
                  "can't split figure bob at joint bob.loose: the joint is not connected\n"},
              messages.errors());
    // Only bob may be listed: a refused split must not leave a half-made figure behind.
    EXPECT_EQ(1, circlistlength(env->getFigures()));
}
