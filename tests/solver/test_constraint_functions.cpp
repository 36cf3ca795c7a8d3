// The constraint function layer: working goals and their step limits, blended site goals, joint
// chains, the constraints the layer makes (hold, rest angle, limit spring), fixed goals taken
// again, and chain stiffness.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "solver/ConstraintFiles.h"
#include "ConstraintSet.h"
#include "gList.h"
#include "support/BodyFigure.h"
#include "support/MathAssertions.h"
#include "tnConstraint.h"
#include "tnConstraintFunctions.h"
#include "tnDOF.h"
#include "tnFigureFunctions.h"
#include "tnGlobal.h"
#include "tnJointFunctions.h"
#include "tnScene.h"

namespace {

using C = tnConstraint;

// Copies the constraint's joint list into a vector, so a whole chain, order included, can be
// compared with one EXPECT_EQ.
std::vector<tnJoint*> jointChain(tnConstraint* c) { return gList::snapshot<tnJoint>(c->getJoints()); }

gMatrix goalOf(tnConstraint* c)
{
    gMatrix m;
    c->getGoalTransform(&m);
    return m;
}

// Looks a site up by name on one segment. Both segments that meet at a joint can carry a site of
// the same name, as upper and lower do with "elbow", so the segment decides which one is found.
// The result is cast without a check, so the name has to be that of a site.
tnSite* siteOf(tnSegment* segment, const char* name)
{
    return static_cast<tnSite*>(tnObject::find(segment->getSites(), name));
}

}  // namespace

// ---- working goals ----

class WorkingGoalTest : public BodyFigureTest {
protected:
    // A constraint on the tip (at x = 50) with a fixed goal at m.
    tnConstraint* toward(const gMatrix& m)
    {
        // Allocated on the heap because the constraint has to outlive this call: several tests
        // drop the returned pointer and rely on GetSiteGoal finding the constraint through its
        // end-effector site.
        auto* c = new tnConstraint("c");
        c->setEndEffectorSite(tip);
        // The setter takes a pointer to a non-const matrix, so the const argument is copied to a
        // local first.
        gMatrix goal = m;
        c->setGoalTransform(&goal);
        return c;
    }
};

// The step limit is a distance along the line from the end effector to the goal. With the tip at
// 50, the goal at 90 and a step of 10, the working goal is 60. A goal cut short this way is marked
// by a timestamp of -1, while a goal used whole leaves the timestamp alone.
TEST_F(WorkingGoalTest, PointGoalMovesAtMostOneStepPerPass)
{
    tnConstraint* c = toward(translation(90, 0, 0));
    // A recognisable value, set again before each call, so that the checks can tell "overwritten
    // with -1" from "left as it was".
    c->setTimestamp(7);
    EXPECT_EQ(1, InitializeGoal(c, 10));
    EXPECT_TRUE(componentsNear(c->workingGoalPoint(), gVector(60, 0, 0), 3, 1e-4f));
    EXPECT_EQ(-1, c->getTimestamp());

    c->setTimestamp(7);
    // A step of 0 means no limit: the working goal is the real goal at 90 and the timestamp stays
    // 7.
    EXPECT_EQ(1, InitializeGoal(c, 0));
    EXPECT_TRUE(componentsNear(c->workingGoalPoint(), gVector(90, 0, 0), 3, 1e-4f));
    EXPECT_EQ(7, c->getTimestamp());

    // Within 1.0 the goal is used as it is, whatever the step.
    tnConstraint* near = toward(translation(50.5f, 0, 0));
    near->setTimestamp(7);
    // The goal is 0.5 away. A step of 0.1 would otherwise cut it to 50.1 and set the timestamp to
    // -1.
    EXPECT_EQ(1, InitializeGoal(near, 0.1f));
    EXPECT_TRUE(componentsNear(near->workingGoalPoint(), gVector(50.5f, 0, 0), 3, 1e-5f));
    EXPECT_EQ(7, near->getTimestamp());
}

// The turn from the end effector's frame to the goal's frame is limited to two degrees for each
// unit of step. A goal turned by 60 degrees with a step of 10 therefore gives a working frame
// turned by 20.
TEST_F(WorkingGoalTest, FrameGoalTurnsAtMostTwiceTheStepInDegrees)
{
    const float deg = PI / 180;
    tnConstraint* c = toward(transform(0, 0, 60 * deg, 50, 0, 0));
    // With no position objective the working goal is held as two directions: the aim direction
    // takes the frame's first axis and the goal direction its second.
    c->setObjectiveTypes(C::align_frame, C::none);
    c->setTimestamp(7);
    EXPECT_EQ(1, InitializeGoal(c, 10));
    gMatrix turned = transform(0, 0, 20 * deg, 0, 0, 0);
    EXPECT_TRUE(componentsNear(c->workingAimDirection(), turned.getAxis(0), 3, 1e-4f));
    EXPECT_TRUE(componentsNear(c->workingGoalDirection(), turned.getAxis(1), 3, 1e-4f));
    EXPECT_EQ(-1, c->getTimestamp());

    // A turn within twice the step is taken whole.
    tnConstraint* small = toward(transform(0, 0, 15 * deg, 50, 0, 0));
    small->setObjectiveTypes(C::align_frame, C::none);
    small->setTimestamp(7);
    // 15 degrees is below the limit of 2 * 10, so the goal's own axis is expected and the
    // timestamp is kept.
    InitializeGoal(small, 10);
    EXPECT_TRUE(componentsNear(small->workingAimDirection(), goalOf(small).getAxis(0), 3, 1e-5f));
    EXPECT_EQ(7, small->getTimestamp());
}

// InitializeGoal fills different working fields for different objective types, so a solver step
// may read just those its own objective prepared. The goal frame is both turned and moved, which
// makes a direction that wrongly picked up the translation, or missed the rotation, show up.
TEST_F(WorkingGoalTest, EachObjectivePreparesItsOwnFields)
{
    gMatrix g = transform(0.3f, -0.2f, 0.5f, 5, 6, 7);
    gVector x(1, 0, 0), y(0, 1, 0), rotatedX, rotatedY;
    // Directions are expected to turn with the goal frame but not to take its translation of (5,
    // 6, 7).
    vecmult0(rotatedX, x, g);
    vecmult0(rotatedY, y, g);

    tnConstraint* line = toward(g);
    line->setObjectiveTypes(C::align_direction, C::point_to_line);
    line->setLineVector(&x);
    // The first vector belongs to the end effector and the second to the goal. The second is the
    // one expected in world space below, turned by the goal frame.
    line->setDirectionVectors(&x, &y);
    EXPECT_EQ(1, InitializeGoal(line, 0));
    EXPECT_TRUE(componentsNear(line->workingLinePoint(), g.getTranslation(), 3, 1e-5f));
    EXPECT_TRUE(componentsNear(line->workingLineVector(), rotatedX, 3, 1e-5f));
    EXPECT_TRUE(componentsNear(line->workingWorldGoalDirection(), rotatedY, 3, 1e-5f));

    tnConstraint* view = toward(g);
    view->setObjectiveTypes(C::view, C::none);
    EXPECT_EQ(1, InitializeGoal(view, 0));
    // A view goal looks down the negative third axis of its frame, so the aim direction is that
    // axis negated, while the goal direction is the first axis as it stands.
    gVector minusZ = g.getAxis(2);
    minusZ.scale(-1);
    EXPECT_TRUE(componentsNear(view->workingGoalDirection(), g.getAxis(0), 3, 1e-6f));
    EXPECT_TRUE(componentsNear(view->workingAimDirection(), minusZ, 3, 1e-6f));

    tnConstraint* aim = toward(g);
    aim->setObjectiveTypes(C::aim, C::none);
    // For an aim objective the free function answers 0 although the constraint's own
    // initializeGoal answers 1, so the two results can't be swapped for each other.
    EXPECT_EQ(0, InitializeGoal(aim, 0));
    EXPECT_EQ(1, aim->initializeGoal());

    tnConstraint* rest = tnConstraint::setPreferredAngle(elbow);
    // A rest-angle constraint and a constraint without an end effector have no working goal to
    // prepare, and both are answered with 0.
    EXPECT_EQ(0, InitializeGoal(rest, 0));
    tnConstraint endless("endless");
    EXPECT_EQ(0, InitializeGoal(&endless, 0));
}

// ---- blended site goals ----

TEST_F(WorkingGoalTest, SiteGoalWithoutOrWithOneConstraint)
{
    gMatrix out;
    // The return value tells whether a constraint took part. With none the answer is 0, yet the
    // matrix is still filled, with the site's present global transform, so a caller can use it
    // either way.
    EXPECT_EQ(0, GetSiteGoal(tip, &out));
    EXPECT_EQ(globalOf(tip), out);
    gMatrix g = transform(0, 0, 0.4f, 1, 2, 3);
    toward(g);
    EXPECT_EQ(1, GetSiteGoal(tip, &out));
    EXPECT_TRUE(matricesNear(g, out, 1e-6f));
}

// Two constraints with equal weights each count for half, so goals at 0 and 10 blend to 5.
TEST_F(WorkingGoalTest, SiteGoalOfTwoEqualGoalsIsTheirMidpoint)
{
    toward(translation(0, 0, 0));
    toward(translation(10, 0, 0));
    gMatrix out;
    EXPECT_EQ(1, GetSiteGoal(tip, &out));
    EXPECT_TRUE(matricesNear(translation(5, 0, 0), out, 1e-5f));

}

// A running blend: the third goal enters with a third of the weight, so 0, 90 and 180 degrees give
// 90 and the translations their mean.
TEST_F(WorkingGoalTest, SiteGoalOfThreeTurnedGoals)
{
    toward(transform(0, 0, 0, 0, 0, 0));
    toward(transform(0, 0, PI / 2, 10, 0, 0));
    toward(transform(0, 0, PI, 20, 0, 0));
    gMatrix out;
    // Traced: the first two goals blend to 45 degrees at x = 5. The third then pulls that a third
    // of the way to itself: 45 + (180 - 45) / 3 = 90 degrees, and 5 + (20 - 5) / 3 = 10.
    GetSiteGoal(tip, &out);
    EXPECT_TRUE(matricesNear(transform(0, 0, PI / 2, 10, 0, 0), out, 1e-4f));
}

// The PO weight divides a constraint's influence between position and orientation: 1 gives it all
// to position, 0 all to orientation. The first goal therefore sets the translation (0) and the
// second the rotation (90 degrees), each without disturbing the other. The third is switched off
// and must not count until explicit evaluation is on.
TEST_F(WorkingGoalTest, SiteGoalSharesAndSwitchedOffConstraints)
{
    tnConstraint* where = toward(translation(0, 0, 0));
    where->setPOWeight(1);
    tnConstraint* how = toward(transform(0, 0, PI / 2, 10, 0, 0));
    how->setPOWeight(0);
    tnConstraint* off = toward(translation(100, 0, 0));
    off->setActive(0);
    gMatrix out;
    GetSiteGoal(tip, &out);
    EXPECT_TRUE(matricesNear(transform(0, 0, PI / 2, 0, 0, 0), out, 1e-5f));
    // This global makes the blend take in constraints that are switched off. It is set back right
    // after the call, since any later blend would otherwise count them too.
    explicitEvaluation = 1;
    GetSiteGoal(tip, &out);
    explicitEvaluation = 0;
    // Position shares 1, 0 and 0.5: a third of the way to the switched-off goal.
    EXPECT_TRUE(componentsNear(out.getTranslation(), gVector(100.0f / 3, 0, 0), 3, 1e-4f));
}

// The goals lie at 0 to 11, whose mean is 66 / 12 = 5.5. Twelve constraints on one site show that
// the running blend keeps equal weights however many goals come in.
TEST_F(WorkingGoalTest, SiteGoalBlendsAnyNumberOfConstraints)
{
    for (int i = 0; i < 12; i++)
        toward(translation(static_cast<float>(i), 0, 0));
    gMatrix out;
    GetSiteGoal(tip, &out);
    EXPECT_TRUE(componentsNear(out.getTranslation(), gVector(5.5f, 0, 0), 3, 1e-4f));
}

namespace {

// The constraints a walk of every scene constraint finds blending into the site's goal.
std::vector<tnConstraint*> walkedMovers(tnSite* site)
{
    // The plain reference for the random test: it visits the whole scene list and so gives the
    // expected members in the scene's own order.
    std::vector<tnConstraint*> movers;
    for (tnConstraint* c : gList::snapshot<tnConstraint>(env->getConstraints()))
        if (c->getEndEffectorSite() == site && (c->isActive() || explicitEvaluation))
            movers.push_back(c);
    return movers;
}

// Those the files of end-effector sites give, taken as the blend takes them.
std::vector<tnConstraint*> filedMovers(tnSite* site)
{
    // Applies the same filter as the walk, because being listed under a site doesn't say whether a
    // constraint is active. What is compared is thus which constraints the files list, and in
    // which order.
    std::vector<tnConstraint*> movers;
    for (tnConstraint* c : ConstraintFiles::ends().listedUnder({site}))
        if (c->getEndEffectorSite() == site && (c->isActive() || explicitEvaluation))
            movers.push_back(c);
    return movers;
}

}  // namespace

// Random constraints made, moved between end-effector sites, switched off and on, re-weighted and
// deleted, and sites deleted under them: the constraints blended into each site's goal are those a
// walk of every scene constraint finds, in the scene's order.
TEST_F(WorkingGoalTest, RandomSiteGoalsBlendWhatAWalkOfTheSceneFinds)
{
    // A fixed seed repeats the same sequence from run to run with the same standard library, so a
    // failing step number can be reached again.
    std::mt19937 random(94);
    // Gives 0 to n - 1, so n has to be at least 1; callers check for an empty list before they
    // pick from it.
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    auto number = [&](float low, float high) { return std::uniform_real_distribution<float>(low, high)(random); };
    // The order matters: the spot on the lower arm is entry 4, and the deletion branch below
    // reaches it by that index.
    std::vector<tnSite*> sites = {tip, lknee, rknee, siteOf(hand, "wrist"),
                                  site("spot", lower, translation(5, 0, 0))};
    // Mirrors the constraints alive in the scene. It must lose a pointer before that constraint is
    // deleted, or a later step would pick a dangling one.
    std::vector<tnConstraint*> made;
    for (int step = 0; step < 600; ++step) {
        SCOPED_TRACE(step);
        // With nothing made yet the step has to create. Otherwise three choices in eight create
        // and one deletes, so the number of constraints tends to grow over the 600 steps.
        const int what = made.empty() ? 0 : pick(8);
        tnConstraint* c = made.empty() ? nullptr : made[static_cast<size_t>(pick(static_cast<int>(made.size())))];
        if (what <= 2) {
            tnSite* end = sites[static_cast<size_t>(pick(static_cast<int>(sites.size())))];
            // A null entry is a site that has been deleted; the step is dropped, checks included.
            if (end == nullptr)
                continue;
            made.push_back(toward(transform(number(-2, 2), number(-2, 2), number(-2, 2), number(-50, 50),
                                            number(-50, 50), number(-50, 50))));
            // The helper first puts the constraint on the tip, so this also moves it from one
            // site's file to another's.
            made.back()->setEndEffectorSite(end);
        } else if (what == 3) {
            if (tnSite* end = sites[static_cast<size_t>(pick(static_cast<int>(sites.size())))])
                c->setEndEffectorSite(end);
        } else if (what == 4) {
            c->setActive(pick(2));
        } else if (what == 5) {
            // Weights of exactly 0 are mixed in on purpose, as are PO weights of exactly 0 and 1
            // on the next line: these are the ends of the ranges, where one share of the blend
            // vanishes.
            c->setWeight(pick(4) ? number(0, 2) : 0.0f);
            c->setPOWeight(pick(3) ? number(0, 1) : static_cast<float>(pick(2)));
        } else if (what == 6) {
            // Erased before the delete, while the pointer is still valid to look for.
            made.erase(std::find(made.begin(), made.end(), c));
            DeleteConstraint(c);
        } else if (pick(20) == 0) {
            // The spot on the lower arm goes, and with it the constraints that end there.
            tnSite*& going = sites[4];
            // A reference into the vector, so setting it to null below retires the entry for the
            // rest of the run.
            if (going != nullptr) {
                // Deleting the site deletes the constraints that end there, so their pointers
                // leave the mirror first. The scene is walked through a snapshot. Each match is
                // expected in the mirror, since erasing an entry that isn't found would be
                // undefined.
                for (tnConstraint* on : gList::snapshot<tnConstraint>(env->getConstraints()))
                    if (on->getEndEffectorSite() == going)
                        made.erase(std::find(made.begin(), made.end(), on));
                DeleteSite(static_cast<tnSiteImp*>(going));
                going = nullptr;
            }
        }
        // Chosen after the edits, so the flag affects the comparison alone; it goes back to 0 once
        // all sites are checked.
        explicitEvaluation = pick(4) == 0;
        for (tnSite* site : sites) {
            if (site == nullptr)
                continue;
            const std::vector<tnConstraint*> walked = walkedMovers(site);
            // Vectors compare element by element, so a right set in the wrong order fails as well.
            // Order matters because the blend is a running one.
            ASSERT_EQ(walked, filedMovers(site)) << site->getFullName();
            gMatrix out;
            // One blended constraint is enough for an answer of 1, even if its weight happens to
            // be 0.
            ASSERT_EQ(walked.empty() ? 0 : 1, GetSiteGoal(site, &out)) << site->getFullName();
        }
        explicitEvaluation = 0;
    }
}

// ---- chains ----

TEST_F(BodyFigureTest, ChainsRunFromTheStartJointDownToTheEndEffector)
{
    // Rows worth noting: a null start gives the chain from the root; the root named as start gives
    // the root alone; and the left hip, which isn't on the way to the tip, gives the full chain
    // from the root.
    tnJoint* root = body->getRootJoint();
    struct Row {
        tnJoint* start;
        std::vector<tnJoint*> want;
    } rows[] = {
        {nullptr, {root, spine, shoulder, elbow, wrist}},
        {shoulder, {shoulder, elbow, wrist}},
        {wrist, {wrist}},
        {root, {root}},
        {lhip, {root, spine, shoulder, elbow, wrist}},
    };
    for (const Row& row : rows) {
        tnConstraint c("c");
        c.setEndEffectorSite(tip);
        SCOPED_TRACE(row.start ? row.start->getName() : "null");
        EXPECT_NE(nullptr, ConstraintJoints(&c, row.start));
        EXPECT_EQ(row.want, jointChain(&c));
        // The start joint is kept as given, even for the left hip, whose chain doesn't contain it.
        if (row.start) {
            EXPECT_EQ(row.start, c.getStartJoint());
        }
    }
}

TEST_F(BodyFigureTest, ChainRefusedBelowTheEndEffectorAndSkipsJointsWithoutDOFs)
{
    tnConstraint c("c");
    // The end effector is on the lower arm, above the wrist joint, so the wrist can't move it. The
    // chain is refused with null and no joint list is left, but the start joint is recorded all
    // the same.
    c.setEndEffectorSite(siteOf(lower, "wrist"));
    EXPECT_EQ(nullptr, ConstraintJoints(&c, wrist));
    EXPECT_EQ(nullptr, c.getJoints());
    EXPECT_EQ(wrist, c.getStartJoint());

    // Without DOFs the elbow can't turn, so it drops out of the chain both as the start joint,
    // leaving the wrist, and in the middle, leaving shoulder and wrist.
    elbow->clearDOFs();
    tnConstraint d("d");
    d.setEndEffectorSite(tip);
    ConstraintJoints(&d, elbow);
    EXPECT_EQ(std::vector<tnJoint*>{wrist}, jointChain(&d));
    ConstraintJoints(&d, shoulder);
    EXPECT_EQ((std::vector<tnJoint*>{shoulder, wrist}), jointChain(&d));

    tnConstraint endless("endless");
    // Without an end effector there is nothing to run a chain to.
    EXPECT_EQ(nullptr, ConstraintJoints(&endless, nullptr));
}

// A limit spring acts on the joint it was made for. Asking for a chain from another joint changes
// neither its start joint nor its chain.
TEST_F(BodyFigureTest, JointObjectiveChainIsItsStartJointAlone)
{
    // The temporary vector lives until the end of this statement, long enough for the call to read
    // its value.
    tnConstraint* spring = tnConstraint::setJointLimitSpring(elbow, std::vector<float>{0}.data());
    EXPECT_EQ(std::vector<tnJoint*>{elbow}, jointChain(spring));
    EXPECT_EQ(std::vector<tnJoint*>{elbow}, jointChain(spring)) << "computed once";
    ConstraintJoints(spring, shoulder);
    EXPECT_EQ(elbow, spring->getStartJoint());
    EXPECT_EQ(std::vector<tnJoint*>{elbow}, jointChain(spring));
}

TEST_F(BodyFigureTest, TreeRebuildRecomputesEveryChain)
{
    tnConstraint* c = reach("c", tip, nullptr);
    ConstraintJoints(c, nullptr);
    ASSERT_EQ(5u, jointChain(c).size());
    // Builds the constraint sets, so that the null check at the end shows the rebuild discarding
    // them.
    OrderConstraints(30);
    ASSERT_NE(nullptr, env->constraintSets);
    // Rooted at the tip, the hand hangs from the root joint alone.
    body->setRootSite(tip);
    // The chain is read again below without another ConstraintJoints call, so the rebuild itself
    // must have renewed it; the five joints found earlier no longer lead to the tip.
    MkTamselTree();
    EXPECT_EQ(std::vector<tnJoint*>{body->getRootJoint()}, jointChain(c));
    EXPECT_EQ(nullptr, env->constraintSets);
}

// ---- constraints the layer makes ----

TEST_F(BodyFigureTest, PreferredAngleMakesARestAngleConstraint)
{
    float values[] = {0.3f};
    // Passing null asks the layer to make the constraint. The value is written to the DOF both as
    // its current angle and as its rest angle.
    tnConstraint* c = SetPreferredAngle(elbow, values, nullptr);
    ASSERT_NE(nullptr, c);
    EXPECT_STREQ("body.body.elbow_rest", c->getName());
    EXPECT_FLOAT_EQ(0.3f, elbow->getDOFs()->value);
    EXPECT_FLOAT_EQ(0.3f, elbow->getDOFs()->rest);
    // The constraint ties the two sites of the joint together: the goal is the one on the upper
    // segment, the end effector the one on the lower.
    EXPECT_EQ(siteOf(upper, "elbow"), c->getGoalSite());
    EXPECT_EQ(siteOf(lower, "elbow"), c->getEndEffectorSite());
    EXPECT_EQ(elbow, c->getStartJoint());
    EXPECT_EQ(std::vector<tnJoint*>{elbow}, jointChain(c));
    EXPECT_EQ(C::none, c->getOrientationType());
    EXPECT_EQ(C::rest_angle, c->getPositionType());
    EXPECT_EQ(0.0f, c->getPOWeight());
    EXPECT_EQ(0, c->hasFlag(C::CF_UNTOUCHED));
    EXPECT_EQ(0, c->hasFlag(C::CF_UNREGISTERED));
    EXPECT_NE(nullptr, findcirclistnode(body->getConstraints(), c, nullptr));
    EXPECT_EQ(1, c->useDisplacement());
    // The displacement makes up the difference between the two site frames, so the goal coincides
    // with the end effector when the constraint is made.
    EXPECT_TRUE(matricesNear(globalOf(c->getEndEffectorSite()), goalOf(c), 1e-4f));

    float angle = 0.2f;
    shoulder->setAngles(&angle, 0);
    // With no values given, the joint's present angle, 0.2, becomes the rest angle.
    tnConstraint* s = tnConstraint::setPreferredAngle(shoulder);
    EXPECT_STREQ("body.body.shoulder_rest", s->getName());
    EXPECT_FLOAT_EQ(0.2f, shoulder->getDOFs()->rest);

    // Given a constraint, the layer only sets the values and registers it.
    tnConstraint given("given");
    given.setEndEffectorSite(tip);
    given.setGoalSite(lknee);
    float again[] = {0.1f};
    // The caller's constraint comes back with its objective types unchanged: its position type is
    // still point_to_point, not rest_angle.
    EXPECT_EQ(&given, SetPreferredAngle(elbow, again, &given));
    EXPECT_FLOAT_EQ(0.1f, elbow->getDOFs()->rest);
    EXPECT_EQ(C::point_to_point, given.getPositionType());
    EXPECT_EQ(0, given.hasFlag(C::CF_UNREGISTERED));
}

// The one value given becomes the DOF's current value, tolerance and rest value. The joint keeps a
// list of its limit springs, and deleting the constraint has to take it off that list, or the
// joint would be left with a dangling pointer.
TEST_F(BodyFigureTest, LimitSpringConstraintJoinsItsJointUntilDeleted)
{
    float values[] = {0.25f};
    tnConstraint* c = tnConstraint::setJointLimitSpring(elbow, values);
    ASSERT_NE(nullptr, c);
    EXPECT_STREQ("body.elbow_limit", c->getName());
    EXPECT_EQ(-1, c->getPriority());
    EXPECT_EQ(C::limit_spring, c->getPositionType());
    EXPECT_EQ(C::none, c->getOrientationType());
    EXPECT_EQ(elbow, c->getStartJoint());
    tnDOF* dof = elbow->getDOFs();
    EXPECT_FLOAT_EQ(0.25f, dof->value);
    EXPECT_FLOAT_EQ(0.25f, dof->tolerance);
    EXPECT_FLOAT_EQ(0.25f, dof->rest);
    EXPECT_EQ(std::vector<tnConstraint*>{c},
              gList::snapshot<tnConstraint>(*elbow->getLimitSprings()));
    delete c;
    EXPECT_EQ(nullptr, *elbow->getLimitSprings());
}

TEST_F(BodyFigureTest, HoldConstraintKeepsTheSiteWhereItIs)
{
    // The goal is stored as a matrix taken from the site now, not as a link to the site, so it
    // stays put when the figure moves.
    tnConstraint* c = CreateHoldConstraint(tip, nullptr);
    ASSERT_NE(nullptr, c);
    EXPECT_STREQ("body.hand", c->getName());
    EXPECT_EQ(tnValue::V_MATRIX, c->getGoalType());
    EXPECT_EQ(globalOf(tip), goalOf(c));
    EXPECT_EQ(tip, c->getEndEffectorSite());
    EXPECT_EQ(C::align_frame, c->getOrientationType());
    EXPECT_EQ(C::point_to_point, c->getPositionType());
    EXPECT_FLOAT_EQ(0.3f, c->getPOWeight());
    EXPECT_EQ(0, c->hasFlag(C::CF_UNTOUCHED | C::CF_OFF | C::CF_UNREGISTERED));
    EXPECT_NE(nullptr, findcirclistnode(body->getConstraints(), c, nullptr));
    // The name comes from the site's segment when none is given. "body.hand" is taken by the first
    // constraint, so the second gets a number appended.
    EXPECT_STREQ("body.hand1", CreateHoldConstraint(tip, nullptr)->getName());
    EXPECT_STREQ("body.grip", CreateHoldConstraint(tip, "grip")->getName());
    EXPECT_EQ(nullptr, CreateHoldConstraint(nullptr, "grip"));
}

// Four cases after the arm has moved: an active frame hold takes the tip's whole new transform;
// one switched off keeps its old goal; one that doesn't align a frame takes the new position but
// keeps its old orientation; and one whose goal is a site goes on following that site.
TEST_F(BodyFigureTest, ActiveHoldConstraintsAreTakenAgainAtTheirEndEffectors)
{
    tnConstraint* held = CreateHoldConstraint(tip, "held");
    tnConstraint* off = CreateHoldConstraint(tip, "off");
    off->setActive(0);
    tnConstraint* moved = CreateHoldConstraint(tip, "moved");
    moved->setObjectiveTypes(C::align_direction, C::point_to_point);
    tnConstraint* site = reach("site", tip, nullptr);
    site->setGoalSite(lknee);
    gMatrix before = globalOf(tip);
    float angle = 0.5f;
    shoulder->setAngles(&angle, 0);
    gMatrix after = globalOf(tip);
    SetActiveHoldConstraints(body->getConstraints());
    EXPECT_EQ(after, goalOf(held));
    EXPECT_EQ(before, goalOf(off));
    // Works on a copy, as setTranslation would otherwise change the saved matrix.
    EXPECT_EQ(gMatrix(before).setTranslation(after.getTranslation()), goalOf(moved));
    EXPECT_EQ(globalOf(lknee), goalOf(site));
    EXPECT_EQ(0, held->getTimestamp());
}

TEST_F(BodyFigureTest, HoldUnderAimKeepsItsOwnGoalAndDropsTheDisplacement)
{
    tnConstraint* aimed = CreateHoldConstraint(tip, "aimed");
    aimed->setObjectiveTypes(C::aim, C::none);
    // Moves the shown goal 3 units off the stored one, so that dropping the displacement without
    // folding it in would show as a jump.
    gMatrix d = translation(0, 3, 0);
    SetConstraintDisplacement(aimed, &d);
    gMatrix shown = goalOf(aimed);
    // Without a matrix, most holds would be taken again at the end effector. Under an aim
    // objective the goal as shown, displacement included, becomes the new fixed goal instead.
    SetHoldConstraint(aimed, nullptr);
    EXPECT_EQ(0, aimed->useDisplacement());
    EXPECT_TRUE(componentsNear(goalOf(aimed).getTranslation(), shown.getTranslation(), 3, 1e-5f));
    gMatrix given = transform(0, 0, 1, 4, 5, 6);
    SetHoldConstraint(aimed, &given);
    EXPECT_TRUE(componentsNear(goalOf(aimed).getTranslation(), gVector(4, 5, 6), 3, 1e-6f));
}

// Only the hold marked as behaviour is taken again and stamped with the current global timestamp.
// The plain one keeps both its goal and its stamp of 3.
TEST_F(BodyFigureTest, BehaviourHoldConstraintsShareOneNewTimestamp)
{
    tnConstraint* behaviour = CreateHoldConstraint(tip, "behaviour");
    behaviour->setBehavior(1);
    tnConstraint* plain = CreateHoldConstraint(tip, "plain");
    gMatrix before = globalOf(tip);
    float angle = -0.4f;
    elbow->setAngles(&angle, 0);
    plain->setTimestamp(3);
    SetBehaviorHoldConstraints(body);
    EXPECT_EQ(globalOf(tip), goalOf(behaviour));
    EXPECT_EQ(tnGlobal::getTimestamp(), behaviour->getTimestamp());
    EXPECT_EQ(before, goalOf(plain));
    EXPECT_EQ(3, plain->getTimestamp());
}

// The stiffness isn't confined to the constraint's chain: this constraint has no end effector, and
// a null one works as well, yet leg joints change along with the arm.
TEST_F(BodyFigureTest, ChainStiffnessReachesEveryJointOfTheScene)
{
    tnConstraint c("c");
    SetChainStiffness(&c, 0.4f);
    for (tnJointImp* j : {spine, shoulder, elbow, wrist, lhip, rhip}) {
        // Cleared for each joint, so a getter that wrote nothing would fail instead of passing on
        // the last joint's value.
        float s = 0;
        GetJointStiffness(j, &s);
        EXPECT_FLOAT_EQ(0.4f, s) << j->getName();
    }
    // Values above 1 are held to 1, so 1.5 reads back as 1.
    SetChainStiffness(nullptr, 1.5f);
    float s = 0;
    GetJointStiffness(lhip, &s);
    EXPECT_FLOAT_EQ(1.0f, s);
}

TEST_F(BodyFigureTest, ForwardersAnswerLikeTheMethods)
{
    tnConstraint* c = reach("c", tip, nullptr);
    // A face goal gives a segment and a transform even where the segment has no surface, but a
    // goal point needs the surface. A site goal, set further down, gives all of them.
    c->setGoalFace(lthigh, 0);
    EXPECT_EQ(hand, EndEffectorSegment(c));
    EXPECT_EQ(lthigh, GoalSegment(c));
    EXPECT_EQ(nullptr, EndEffectorSegment(nullptr));
    gMatrix m;
    EXPECT_EQ(1, GetEndEffectorTransform(c, &m));
    EXPECT_EQ(globalOf(tip), m);
    EXPECT_EQ(1, GetGoalTransform(c, &m));
    float p[3];
    EXPECT_EQ(0, GetGoalPoint(c, p)) << "no surface on the thigh";
    c->setGoalSite(lknee);
    EXPECT_EQ(1, GetGoalPoint(c, p));
    EXPECT_TRUE(componentsNear(p, globalOf(lknee).getTranslation(), 3, 1e-5f));
    EXPECT_EQ(1, GetGoal(c, &m));
    EXPECT_EQ(globalOf(lknee), m);
    tnConstraint endless("endless");
    EXPECT_EQ(0, GetGoal(&endless, &m));
}
