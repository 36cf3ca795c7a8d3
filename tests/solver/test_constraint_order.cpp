// Ordering constraints into constraint sets: by priority, by meeting chains, with the limit springs
// of the joints they pass, the time shares, explicit evaluation, and the figure clean-up that ends
// constraints starting in a deleted figure.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "ConstraintSet.h"
#include "gList.h"
#include "support/BodyFigure.h"
#include "tnConstraint.h"
#include "tnConstraintFunctions.h"
#include "tnScene.h"

namespace {

// The vector holds the list's own pointers in list order, so made[0] is the first set of the list;
// the sets themselves are not copied.
std::vector<ConstraintSet*> sets(gList* list) { return gList::snapshot<ConstraintSet>(list); }

std::vector<tnConstraint*> members(const ConstraintSet* set)
{
    // The order inside the set is kept, so a comparison with an expected vector checks the
    // sequence of constraints as well as their presence. A set with a count of 0 gives an empty
    // vector.
    return std::vector<tnConstraint*>(set->constraints, set->constraints + set->count);
}

}  // namespace

TEST_F(BodyFigureTest, PrioritiesOnOneChainGiveOneSetEachLowestFirst)
{
    // The priority 1 constraint is made before the priority 0 one, so sets that simply followed
    // the order of creation would fail the checks below.
    tnConstraint* later = reach("later", tip, shoulder, 1);
    tnConstraint* first = reach("first", tip, shoulder, 0);
    OrderConstraints(30);
    auto made = sets(env->constraintSets);
    ASSERT_EQ(2u, made.size());
    EXPECT_EQ(0, made[0]->priority);
    EXPECT_EQ(std::vector<tnConstraint*>{first}, members(made[0]));
    EXPECT_EQ(1, made[1]->priority);
    EXPECT_EQ(std::vector<tnConstraint*>{later}, members(made[1]));
    // The time is split evenly over the sets, whatever their priority: 30 / 2 = 15 each.
    EXPECT_EQ(15, made[0]->timeShare);
    EXPECT_EQ(15, made[1]->timeShare);
}

TEST_F(BodyFigureTest, ChainsThatMeetShareASetAndSeparateLegsDoNot)
{
    // This site is on lower itself, so the forearm's chain from the elbow shares that joint with
    // the arm's longer chain from the shoulder.
    auto* lowerEnd = static_cast<tnSite*>(tnObject::find(lower->getSites(), "wrist"));
    tnConstraint* forearm = reach("forearm", lowerEnd, elbow);
    tnConstraint* arm = reach("arm", tip, shoulder);
    tnConstraint* left = reach("left", lknee, lhip);
    tnConstraint* right = reach("right", rknee, rhip);
    // The split is a whole-number division: 31 over three sets gives 10 each, and the odd 1 goes
    // to none of them.
    OrderConstraints(31);
    auto made = sets(env->constraintSets);
    ASSERT_EQ(3u, made.size());
    // An outer std::set makes the order of the three constraint sets irrelevant, while the order
    // within each one still counts.
    std::set<std::vector<tnConstraint*>> groups;
    for (ConstraintSet* set : made) {
        groups.insert(members(set));
        EXPECT_EQ(10, set->timeShare);
    }
    // The shallower arm chain anchors the group that the forearm joins.
    EXPECT_TRUE(groups.count({arm, forearm}));
    EXPECT_TRUE(groups.count({left}));
    EXPECT_TRUE(groups.count({right}));
}

TEST_F(BodyFigureTest, OnlyActiveRegisteredConstraintsWithChainsAndPrioritiesAreOrdered)
{
    tnConstraint* on = reach("on", tip, shoulder);
    reach("off", lknee, lhip)->setActive(0);
    reach("negative", rknee, rhip, -1);
    // Made directly and never given to addToList, so the scene's list does not hold it.
    auto* unregistered = new tnConstraint("unregistered");
    unregistered->setEndEffectorSite(tip);
    auto* lowerEnd = static_cast<tnSite*>(tnObject::find(lower->getSites(), "wrist"));
    tnConstraint* chainless = reach("chainless", lowerEnd, elbow);
    // The wrist joint lies beyond lower, not between it and the root, so restarting there leaves
    // no joints to solve with. The assertion below confirms the chain is empty before ordering.
    chainless->setStartJoint(wrist);
    ASSERT_EQ(nullptr, chainless->getJoints());
    OrderConstraints(30);
    auto made = sets(env->constraintSets);
    ASSERT_EQ(1u, made.size());
    EXPECT_EQ(std::vector<tnConstraint*>{on}, members(made[0]));
    // The four left out take no share of the time either: the one set gets all 30.
    EXPECT_EQ(30, made[0]->timeShare);
}

TEST_F(BodyFigureTest, LimitSpringsJoinTheSetsWhoseChainsPassTheirJoint)
{
    float widths[] = {0.1f};
    tnConstraint* spring = SetJointLimitSpring(elbow, widths, nullptr);
    SetJointLimitSpring(lhip, widths, nullptr);  // on a joint no chain passes
    tnConstraint* arm = reach("arm", tip, shoulder);
    OrderConstraints(30);
    auto made = sets(env->constraintSets);
    ASSERT_EQ(1u, made.size());
    // The elbow's spring comes ahead of the arm that brought it in. The lhip spring makes no set
    // of its own, which is why only one set exists.
    EXPECT_EQ((std::vector<tnConstraint*>{spring, arm}), members(made[0]));
    EXPECT_EQ(0, made[0]->priority);
}

TEST_F(BodyFigureTest, ExplicitSetsTakeSwitchedOffConstraints)
{
    tnConstraint* off = reach("off", tip, shoulder);
    off->setActive(0);
    tnConstraint* leg = reach("leg", lknee, lhip);
    gList* list = nullptr;
    gList::append(&list, off);
    gList::append(&list, leg);
    gList* made = nullptr;
    OrderSetOfConstraints(list, &made, 20);
    // Built outside an evaluation, a set leaves the switched-off constraint out.
    ASSERT_EQ(2u, sets(made).size());
    // The test does not fix which of the two sets comes first, so only their sizes are compared: 0
    // for the switched-off constraint, 1 for the leg.
    std::multiset<int> counts;
    for (ConstraintSet* set : sets(made))
        counts.insert(set->count);
    EXPECT_EQ((std::multiset<int>{0, 1}), counts);
    // The empty set still counts in the split: 20 / 2 = 10.
    EXPECT_EQ(10, sets(made).front()->timeShare);

    // Evaluating the same switched-off constraint explicitly does put it in its set, unlike the
    // plain ordering above.
    EXPECT_EQ(1, tnConstraint::evaluate(off, 30, 0.1f));
    ASSERT_EQ(1u, sets(explicitSets).size());
    EXPECT_EQ(std::vector<tnConstraint*>{off}, members(sets(explicitSets).front()));
    EXPECT_EQ(0, explicitEvaluation);
    EXPECT_EQ(nullptr, env->constraintSets) << "the scene's sets are not made";

    // An empty request replaces the earlier result with null, so no sets from the previous call
    // stay in made.
    OrderSetOfConstraints(nullptr, &made, 20);
    EXPECT_EQ(nullptr, made);
    gList::destroy(&list, nullptr);
}

TEST_F(BodyFigureTest, DeletingAFigureEndsTheConstraintsStartingInIt)
{
    auto* held = new tnFigureImp("held");
    auto* box = new tnSegmentImp("box", held);
    tnSiteImp* handle = site("handle", box);
    held->setRootSite(handle);
    held->setBeingRead(0);
    ASSERT_EQ(1, held->setRootJoint(tip));
    MkTamselTree();
    tnConstraint* carried = reach("carried", handle, shoulder);
    // The four joints are the shoulder, elbow and wrist of the body and the root joint of held.
    // The chain thus ends in one figure and starts in the other, which is the case under test.
    ASSERT_EQ(4u, gList::snapshot<tnJoint>(carried->getJoints()).size());
    tnConstraint* own = reach("own", handle, nullptr);
    tnFigureImp::destroy(body);
    // After the destroy, carried may only be compared as an address, never followed; the search of
    // the list does just that.
    EXPECT_EQ(nullptr, findcirclistnode(env->constraints, carried, nullptr));
    EXPECT_NE(nullptr, findcirclistnode(env->constraints, own, nullptr));
}
