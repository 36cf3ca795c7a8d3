// Joints and their degrees of freedom: displacements of DOF chains, the closed forms, setAngles and
// limits, the root joint's six values, naming and the DOF records.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "support/ChainFigure.h"
#include "support/CountingObserver.h"
#include "support/DofChain.h"
#include "support/KneeFigure.h"
#include "DofPhys.h"
#include "support/MathAssertions.h"
#include "support/MessageCapture.h"
#include "support/RecordingFactory.h"
#include "support/ReferenceMatrix.h"
#include "support/SceneBuilders.h"
#include "support/StartUp.h"
#include "gList.h"
#include "tnChannel.h"
#include "tnDOF.h"
#include "tnFigureImp.h"
#include "tnGlobal.h"
#include "tnJointImp.h"
#include "tnMatrix.h"
#include "tnNames.h"
#include "tnRotation.h"
#include "tnScene.h"
#include "tnSegmentImp.h"
#include "tnSiteImp.h"

namespace {

// ---- expected matrices, built independently of the library ----

// The expected transform of one DOF.
M4 dofMatrix(const Dof& d)
{
    // The value scales the axis as given, so axis (0, 2, 0) with value 3 is a shift of 6 along y.
    if (d.kind == 't')
        return M4::translation(d.value * d.x, d.value * d.y, d.value * d.z);
    // A rotation takes only the index and sign of its axis; length plays no part. Axis (0, 0, -1)
    // with value 0.9 gives rotation(2, -0.9).
    int a = d.x != 0.0f ? 0 : d.y != 0.0f ? 1 : 2;
    // With a single non-zero component the sum has that component's sign, which holds for the axes
    // in these chains.
    float sign = (d.x + d.y + d.z) < 0.0f ? -1.0f : 1.0f;
    return M4::rotation(a, sign * d.value);
}

// Multiplies from the left in chain order, so the first DOF ends up leftmost; an empty chain gives
// the identity.
M4 chainProduct(const std::vector<Dof>& chain)
{
    M4 r = M4::identity();
    for (const Dof& d : chain)
        r = r * dofMatrix(d);
    return r;
}

// The knee figure; the tests call its joint "joint".
class JointTest : public KneeFigureTest {
protected:
    void SetUp() override
    {
        // The base set-up runs first, because joint is only a second pointer to the knee it
        // provides.
        KneeFigureTest::SetUp();
        joint = knee;
    }

    // Appends to whatever chain the joint already has, so a test that gives several chains in turn
    // must call clearDOFs() in between.
    void giveChain(const std::vector<Dof>& chain)
    {
        std::vector<float> values;
        for (const Dof& d : chain) {
            gVector axis(d.x, d.y, d.z);
            joint->appendDOF(d.kind == 't' ? tnJoint::translational : tnJoint::rotational, axis);
            values.push_back(d.value);
        }
        // The values go in together once every DOF exists; 0 asks for chain order, matching the
        // order in which they were collected.
        joint->setAngles(values.data(), 0);
    }

    // Goes through GetJointDisplacement rather than the cached matrix, so a test may call it
    // straight after setAngles without an updatejoint of its own.
    gMatrix displacement()
    {
        gMatrix m;
        GetJointDisplacement(joint, &m, nullptr);
        return m;
    }

    tnJointImp* joint = nullptr;
};

// ---- the root joint ----

TEST_F(JointTest, RootJointHasSixFreeValuesWithoutRecords)
{
    auto* root = static_cast<tnJointImp*>(fig->getRootJoint());
    EXPECT_EQ(6, root->getNDOFs());
    float lower[6], upper[6];
    EXPECT_EQ(6, root->getLowerLimits(lower, 0));
    // The lower limits are read with order flag 0 and the upper with 1, yet both are expected in
    // the same layout: translations first, then angles.
    EXPECT_EQ(6, root->getUpperLimits(upper, 1));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(-FLT_MAX, lower[i]);
        EXPECT_EQ(FLT_MAX, upper[i]);
        // The angles are bounded by one full turn either way, 2 pi as a float, while the
        // translations have the whole float range.
        EXPECT_EQ(-6.2831855f, lower[i + 3]);
        EXPECT_EQ(6.2831855f, upper[i + 3]);
    }
    gVector axis;
    // Runs one past each end of 0 to 5. Even the valid value indices give 0, because the six
    // values have no DOF records behind them.
    for (int n = -1; n <= 6; ++n) {
        EXPECT_EQ(0, root->getDOFAxis(n, axis)) << n;
        EXPECT_EQ(0, root->getDOFType(n)) << n;
    }
}

TEST_F(JointTest, RootJointValuesAreTranslationThenXYZAngles)
{
    auto* root = static_cast<tnJointImp*>(fig->getRootJoint());
    const float values[6] = {10.0f, -20.0f, 30.0f, 0.3f, -0.4f, 0.5f};
    EXPECT_EQ(1, root->setAngles(values, 0));
    // Unlike a joint with a DOF chain, whose flag is cleared by setAngles, the root joint is still
    // valid after it.
    EXPECT_EQ(1, root->getNodeFlag(tnNode::NF_VALID));

    float back[6];
    EXPECT_EQ(6, root->getAngles(back, 0));
    EXPECT_TRUE(componentsNear(values, back, 6, 1e-5f));

    gMatrix expected;
    xyztomatrix(expected.m, 0.3f, -0.4f, 0.5f);
    // The translation sits in the fourth row and is not turned by the angles, so the first three
    // values appear there unchanged.
    expected.m[3][0] = 10.0f;
    expected.m[3][1] = -20.0f;
    expected.m[3][2] = 30.0f;
    gMatrix m;
    root->getDisplacement(&m, nullptr);
    EXPECT_TRUE(matricesNear(expected, m, 1e-6f));
}

// ---- displacements of chains ----

TEST_F(JointTest, DisplacementIsTheProductOfTheChainInChainOrder)
{
    // The chains range from one DOF to six and mix both kinds, negative axes and an axis of length
    // 2. In the fourth, value 3 along (0, 2, 0) must move the joint by 6.
    const std::vector<std::vector<Dof>> chains = {
        {{'r', 0, 0, 1, 0.7f}},
        {{'r', 0, 0, 1, 0.7f}, {'r', 1, 0, 0, -1.1f}},
        {{'t', 1, 0, 0, 5.0f}, {'r', 0, 1, 0, 0.4f}},
        {{'r', 1, 0, 0, 0.2f}, {'t', 0, 2, 0, 3.0f}, {'r', 0, 0, -1, 0.9f}},
        {{'r', 0, 0, 1, 0.5f}, {'r', 0, 1, 0, -0.6f}, {'r', 1, 0, 0, 0.7f}, {'t', 0, 0, 1, 4.0f}},
        {{'t', 1, 0, 0, 1.0f},
         {'t', 0, 1, 0, 2.0f},
         {'t', 0, 0, -1, 3.0f},
         {'r', -1, 0, 0, 0.1f},
         {'r', 0, -1, 0, 0.2f},
         {'r', 0, 0, 1, 0.3f}},
    };
    for (size_t c = 0; c < chains.size(); ++c) {
        joint->clearDOFs();
        giveChain(chains[c]);
        M4 expected = chainProduct(chains[c]);
        EXPECT_TRUE(matricesNear(toLibrary(expected), displacement(), 1e-5f)) << "chain " << c;
        // Asks for the inverse alone, then checks it by multiplying: the displacement times its
        // inverse must be the identity, which is what a default gMatrix holds.
        gMatrix inverse;
        GetJointDisplacement(joint, nullptr, &inverse);
        gMatrix product;
        hmatmult(product.m, displacement().m, inverse.m);
        EXPECT_TRUE(matricesNear(gMatrix(), product, 1e-5f)) << "chain " << c;
    }
}

TEST_F(JointTest, TreeOrderFollowsTheRootSide)
{
    // The two angles differ, so a swapped order shows in both the matrix and the values read back.
    const float a1 = 0.3f, b1 = -0.8f;
    giveChain({{'r', 0, 0, 1, a1}, {'r', 1, 0, 0, b1}});
    M4 expected = M4::rotation(2, a1) * M4::rotation(0, b1);
    EXPECT_TRUE(matricesNear(toLibrary(expected), displacement(), 1e-6f));

    float values[2];
    joint->setRootSite(aS);  // entered at its first site: not reversed
    EXPECT_EQ(0, joint->isReverse());
    EXPECT_EQ(2, joint->getAngles(values, 1));
    // With the joint entered at its first site, tree order runs against the chain: the stored
    // (0.3, -0.8) reads back as (-0.8, 0.3).
    EXPECT_EQ(b1, values[0]);
    EXPECT_EQ(a1, values[1]);
    EXPECT_EQ(2, joint->getAngles(values, 0));
    EXPECT_EQ(a1, values[0]);
    EXPECT_EQ(b1, values[1]);
    // The "to" site is the one on the far side from the root, so it changes together with the root
    // site.
    EXPECT_EQ(bBase, joint->getToSite());

    joint->setRootSite(bBase);  // entered at its second site: reversed
    EXPECT_EQ(1, joint->isReverse());
    EXPECT_EQ(2, joint->getAngles(values, 1));
    // On a reversed joint, tree order and chain order coincide, so no swap is expected here.
    EXPECT_EQ(a1, values[0]);
    EXPECT_EQ(b1, values[1]);
    EXPECT_EQ(aS, joint->getToSite());

    // Tree order also governs the values setAngles takes.
    const float next[2] = {0.1f, 0.2f};
    // The joint is still reversed, so 0.1 goes to the first DOF and 0.2 to the second.
    EXPECT_EQ(1, joint->setAngles(next, 1));
    EXPECT_EQ(2, joint->getAngles(values, 0));
    EXPECT_EQ(0.1f, values[0]);
    EXPECT_EQ(0.2f, values[1]);
    joint->setRootSite(aS);
    // The same array now lands the other way round: entered at the first site, tree order starts
    // with the last DOF, so the first DOF gets 0.2.
    EXPECT_EQ(1, joint->setAngles(next, 1));
    EXPECT_EQ(2, joint->getAngles(values, 0));
    EXPECT_EQ(0.2f, values[0]);
    EXPECT_EQ(0.1f, values[1]);
}

// b's global transform follows the joint: D x (a.s global) when connected a.s -> b.base, and the
// inverse motion when the same joint connects b.base -> a.s with the tree still entering from a.
TEST_F(JointTest, ReversedJointAppliesTheInverseDisplacement)
{
    const std::vector<Dof> chain = {
        {'r', 0, 0, 1, 0.6f}, {'t', 1, 0, 0, 4.0f}, {'r', 0, 1, 0, 0.3f}};
    giveChain(chain);
    gMatrix location;
    // The offset on a's site makes the order of the factors matter; with an identity there, D x
    // global and global x D would be equal.
    transtomatrix(location.m, 1.0f, 2.0f, 3.0f);
    aS->setLocation(&location);

    gMatrix forward;
    bBase->getGlobal(&forward);
    gMatrix aGlobal;
    aS->getGlobal(&aGlobal);
    gMatrix expected;
    hmatmult(expected.m, toLibrary(chainProduct(chain)).m, aGlobal.m);
    EXPECT_TRUE(matricesNear(expected, forward, 1e-4f));
    EXPECT_EQ(aS, joint->getRootSite());

    // Swaps the two sites without touching the DOF values. Since the tree still enters from a, aS
    // is now the second site and the joint counts as reversed.
    ASSERT_EQ(1, joint->assignConnectivity(bBase, aS));
    gMatrix backward;
    bBase->getGlobal(&backward);
    EXPECT_EQ(aS, joint->getRootSite());
    EXPECT_EQ(1, joint->isReverse());
    gMatrix inverse;
    inverthomomatrix(inverse.m, toLibrary(chainProduct(chain)).m);
    // aGlobal can be used again because a lies on the root side, which the swapped connection does
    // not move.
    hmatmult(expected.m, inverse.m, aGlobal.m);
    EXPECT_TRUE(matricesNear(expected, backward, 1e-4f));
}

// ---- closed forms ----

struct ClosedCase {
    const char* name;
    // The number specialcasejoint() must give for the chain, and the one handed to
    // setSpecialKind() to select that closed form.
    int kind;
    std::vector<Dof> chain;
};

TEST_F(JointTest, EachClosedFormEqualsTheGeneralProduct)
{
    // The negative variants keep the kind of the plain chain: the sign of an axis changes the
    // angle used, not the form. The zero case has two angles that leave only the middle rotation.
    const std::vector<ClosedCase> cases = {
        {"xyz", 2, {{'r', 1, 0, 0, 0.4f}, {'r', 0, 1, 0, -1.2f}, {'r', 0, 0, 1, 2.1f}}},
        {"xyz negative", 2, {{'r', -1, 0, 0, 0.4f}, {'r', 0, -1, 0, -1.2f}, {'r', 0, 0, -1, 2.1f}}},
        {"xyz zero", 2, {{'r', 1, 0, 0, 0.0f}, {'r', 0, 1, 0, 0.9f}, {'r', 0, 0, 1, 0.0f}}},
        {"zy", 3, {{'r', 0, 0, 1, 0.8f}, {'r', 0, 1, 0, -0.5f}}},
        {"zy negative", 3, {{'r', 0, 0, -1, 0.8f}, {'r', 0, 1, 0, -0.5f}}},
        {"yzx", 4, {{'r', 0, 1, 0, 1.3f}, {'r', 0, 0, 1, 0.2f}, {'r', 1, 0, 0, -2.4f}}},
        {"yzx negative", 4, {{'r', 0, -1, 0, 1.3f}, {'r', 0, 0, 1, 0.2f}, {'r', -1, 0, 0, -2.4f}}},
        {"xy", 5, {{'r', 1, 0, 0, -0.7f}, {'r', 0, 1, 0, 1.9f}}},
        {"xy negative", 5, {{'r', 1, 0, 0, -0.7f}, {'r', 0, -1, 0, 1.9f}}},
        {"zxzx", 6,
         {{'r', 0, 0, 1, 0.3f}, {'r', 1, 0, 0, 1.1f}, {'r', 0, 0, 1, -0.9f}, {'r', 1, 0, 0, 2.5f}}},
        {"zxzx negative", 6,
         {{'r', 0, 0, -1, 0.3f},
          {'r', 1, 0, 0, 1.1f},
          {'r', 0, 0, 1, -0.9f},
          {'r', -1, 0, 0, 2.5f}}},
        {"zxy", 7, {{'r', 0, 0, 1, 2.8f}, {'r', 1, 0, 0, -0.1f}, {'r', 0, 1, 0, 0.6f}}},
        {"zxy negative", 7, {{'r', 0, 0, 1, 2.8f}, {'r', -1, 0, 0, -0.1f}, {'r', 0, -1, 0, 0.6f}}},
    };
    for (const ClosedCase& c : cases) {
        joint->clearDOFs();
        // Kind 0 drops the one left by the previous case; otherwise the first update might not
        // take the general product that serves as the yardstick.
        joint->setSpecialKind(0);
        giveChain(c.chain);
        ASSERT_EQ(c.kind, specialcasejoint(joint)) << c.name;
        // updatejoint() returns 1 when it multiplied the chain out and 0 when a closed form was
        // used, so the result shows which path ran.
        EXPECT_EQ(1, updatejoint(joint)) << c.name;
        // Copied by value, because the second update writes its result to the same cache.
        gMatrix general = joint->getCachedDisplacement();

        joint->setSpecialKind(c.kind);
        EXPECT_EQ(0, updatejoint(joint)) << c.name;
        // Checked twice: closely against the library's own general product, then against the
        // independent product, so an error shared by both library paths would still show.
        EXPECT_TRUE(matricesNear(general, joint->getCachedDisplacement(), 1e-6f)) << c.name;
        EXPECT_TRUE(matricesNear(toLibrary(chainProduct(c.chain)),
                                 joint->getCachedDisplacement(), 1e-5f))
            << c.name;
    }
}

TEST_F(JointTest, OnlySixAllRotationChainsHaveAClosedForm)
{
    const struct {
        // One letter per rotation, in chain order. "zyx" has the same axes as "xyz" but no closed
        // form, and "xyzx" has none although it starts with one that does.
        const char* letters;
        int kind;
    } cases[] = {{"xyz", 2}, {"zy", 3}, {"zxy", 7}, {"yzx", 4}, {"xy", 5}, {"zxzx", 6},
                 {"zyx", 0}, {"x", 0},  {"yx", 0},  {"xyzx", 0}, {"", 0}};
    for (const auto& c : cases) {
        joint->clearDOFs();
        for (const char* p = c.letters; *p; ++p) {
            // Each comparison gives 0 or 1, so the letter becomes a unit axis: 'y' yields (0, 1,
            // 0).
            gVector axis(*p == 'x', *p == 'y', *p == 'z');
            joint->appendDOF(tnJoint::rotational, axis);
        }
        EXPECT_EQ(c.kind, specialcasejoint(joint)) << c.letters;
    }
    // A translation anywhere rules the closed forms out.
    joint->clearDOFs();
    gVector x(1, 0, 0), y(0, 1, 0);
    joint->appendDOF(tnJoint::rotational, x);
    joint->appendDOF(tnJoint::translational, y);
    EXPECT_EQ(0, specialcasejoint(joint));
}

// A kind set for an earlier chain must never give the closed form of a chain that no longer
// matches.
TEST_F(JointTest, KindOfAChangedChainIsNotApplied)
{
    giveChain({{'r', 1, 0, 0, 0.4f}, {'r', 0, 1, 0, -1.2f}, {'r', 0, 0, 1, 2.1f}});
    // Stores kind 2 for the xyz chain; the DOF appended next makes it xyzx, which that form does
    // not describe.
    joint->setSpecialKind(specialcasejoint(joint));
    gVector x(1, 0, 0);
    joint->appendDOF(tnJoint::rotational, x);
    const float values[4] = {0.4f, -1.2f, 2.1f, 0.5f};
    joint->setAngles(values, 0);
    // A result of 1 shows the general product ran despite the stored kind. The closed form would
    // have left out the last turn of 0.5.
    EXPECT_EQ(1, updatejoint(joint));
    M4 expected = M4::rotation(0, 0.4f) * M4::rotation(1, -1.2f) * M4::rotation(2, 2.1f) *
                  M4::rotation(0, 0.5f);
    EXPECT_TRUE(matricesNear(toLibrary(expected), displacement(), 1e-5f));
}

// ---- setAngles and limits ----

TEST_F(JointTest, SetAnglesResultsWithLimits)
{
    giveChain({{'r', 1, 0, 0, 0.0f}, {'r', 0, 1, 0, 0.0f}});
    const float lower[2] = {-1.0f, -1.0f};
    const float upper[2] = {1.0f, 1.0f};
    SetJointDisplacement(joint, nullptr, nullptr, 1);  // valid, so that clearing shows

    const float inside[2] = {0.5f, -0.5f};
    EXPECT_EQ(1, joint->setAngles(inside, 0));  // no limits in force yet
    joint->setLowerLimits(lower);
    joint->setUpperLimits(upper);

    // One value outside: the other is stored, the result is 0 and the displacement is stale.
    updatejoint(joint);
    // 0.25 lies within [-1, 1] and 3.0 does not, so only the first DOF changes and the second
    // keeps -0.5 from the call before.
    const float oneOut[2] = {0.25f, 3.0f};
    EXPECT_EQ(0, joint->setAngles(oneOut, 0));
    float values[2];
    joint->getAngles(values, 0);
    EXPECT_EQ(0.25f, values[0]);
    EXPECT_EQ(-0.5f, values[1]);
    EXPECT_EQ(0, joint->getNodeFlag(tnNode::NF_VALID));

    // Nothing taken: -1 and the displacement left valid.
    updatejoint(joint);
    const float allOut[2] = {-2.0f, 2.0f};
    EXPECT_EQ(-1, joint->setAngles(allOut, 0));
    joint->getAngles(values, 0);
    EXPECT_EQ(0.25f, values[0]);
    EXPECT_EQ(-0.5f, values[1]);
    EXPECT_EQ(1, joint->getNodeFlag(tnNode::NF_VALID));

    // The current values: 1, and the joint is stamped.
    int before = joint->getTimestamp();
    // Equal values still count as taken: the result is 1 and the timestamp moves, although no
    // number changes.
    const float same[2] = {0.25f, -0.5f};
    EXPECT_EQ(1, joint->setAngles(same, 0));
    EXPECT_GT(joint->getTimestamp(), before);

    // A NaN would compare inside any limits: it is refused and nothing is taken.
    const float nan[2] = {std::numeric_limits<float>::quiet_NaN(), -0.5f};
    // The second value is in range and would be taken by itself, so this -1 shows that a NaN
    // refuses the whole call, where an out-of-range number only skips its own DOF.
    EXPECT_EQ(-1, joint->setAngles(nan, 0));
    joint->getAngles(values, 0);
    EXPECT_EQ(0.25f, values[0]);
}

TEST_F(JointTest, SetAnglesOnAJointWithoutDOFsTakesNothing)
{
    const float values[1] = {1.0f};
    int before = joint->getTimestamp();
    // With no DOF to take a value the result is the same -1 as when every value is refused, and no
    // stamp is taken.
    EXPECT_EQ(-1, joint->setAngles(values, 0));
    EXPECT_EQ(before, joint->getTimestamp());
}

TEST_F(JointTest, SetAnglesStampsTheFigureAndTheSegmentBeyond)
{
    giveChain({{'r', 0, 0, 1, 0.0f}});
    // Fixes the direction of the tree, so that b is the segment beyond the joint and a the one on
    // the root side, whose stamp must stay.
    joint->setRootSite(aS);
    int figureBefore = fig->getTimestamp();
    int bBefore = b->getTimestamp();
    int aBefore = a->getTimestamp();
    const float value[1] = {0.5f};
    EXPECT_EQ(1, joint->setAngles(value, 0));
    EXPECT_GT(fig->getTimestamp(), figureBefore);
    EXPECT_GT(b->getTimestamp(), bBefore);
    EXPECT_EQ(aBefore, a->getTimestamp());
}

// A lone DOF outside any group: an out-of-limits value takes nothing; the current value, or any
// value inside, is taken and clears the valid flag.
TEST_F(JointTest, SetAnglesOnALoneDOF)
{
    giveChain({{'r', 0, 0, 1, 0.25f}});
    const float lower[1] = {-1.0f}, upper[1] = {1.0f};
    joint->setLowerLimits(lower);
    joint->setUpperLimits(upper);
    // Each case starts from the value the previous one left. The third sets the current 0.25
    // again; the last sits exactly on the lower limit, which counts as inside.
    const struct {
        float value;
        int result;
        float after;
    } cases[] = {{2.0f, -1, 0.25f}, {-2.0f, -1, 0.25f}, {0.25f, 1, 0.25f}, {-1.0f, 1, -1.0f}};
    for (const auto& c : cases) {
        // Makes the displacement valid before each case, so a cleared flag can only come from the
        // setAngles call under test.
        updatejoint(joint);
        int before = joint->getTimestamp();
        // Tree order is asked for here and chain order when reading back; with one DOF the two are
        // the same.
        EXPECT_EQ(c.result, joint->setAngles(&c.value, 1)) << c.value;
        float value = 0.0f;
        joint->getAngles(&value, 0);
        EXPECT_EQ(c.after, value) << c.value;
        EXPECT_EQ(c.result == 1 ? 0 : 1, joint->getNodeFlag(tnNode::NF_VALID)) << c.value;
        EXPECT_EQ(c.result == 1, joint->getTimestamp() > before) << c.value;
    }
}

// A change takes three fresh stamps, one after the other: the joint's, the figure's, then the
// segment's beyond the joint, whichever side of the joint the root is on.
TEST_F(JointTest, SetAnglesStampsJointFigureAndSegmentBeyondInTurn)
{
    giveChain({{'r', 0, 0, 1, 0.0f}});
    // Pairs each root site with the segment that then lies beyond the joint and the one behind it:
    // entering at aS puts b beyond, entering at bBase puts a there.
    struct Case {
        tnSite* root;
        tnSegmentImp* beyond;
        tnSegmentImp* behind;
    } cases[] = {{aS, b, a}, {bBase, a, b}};
    float value = 0.0f;
    for (const Case& c : cases) {
        joint->setRootSite(c.root);
        int behindBefore = c.behind->getTimestamp();
        // Read after setRootSite(), so stamps taken by moving the root are not counted against
        // setAngles.
        int start = tnGlobal::getTimestamp();
        value += 0.5f;
        EXPECT_EQ(1, joint->setAngles(&value, 0));
        EXPECT_EQ(start + 1, joint->getTimestamp());
        EXPECT_EQ(start + 2, fig->getTimestamp());
        EXPECT_EQ(start + 3, c.beyond->getTimestamp());
        // The global counter ends at the segment's stamp, so exactly three stamps were taken and
        // nothing else was stamped in passing.
        EXPECT_EQ(start + 3, tnGlobal::getTimestamp());
        EXPECT_EQ(behindBefore, c.behind->getTimestamp());
    }
}

TEST_F(JointTest, ClampBringsValuesIntoTheStoredLimits)
{
    giveChain({{'r', 1, 0, 0, 0.5f}, {'r', 0, 1, 0, 2.0f}, {'r', 0, 0, 1, -2.0f}});
    const float lower[3] = {0.0f, -1.0f, -1.0f};
    const float upper[3] = {0.0f, 1.0f, 1.0f};  // the first DOF's limits are not in force
    joint->setLowerLimits(lower);
    joint->setUpperLimits(upper);
    // Equal limits of 0 and 0 do not restrict setAngles, while -1 and 1 on the next DOF do.
    EXPECT_EQ(0, joint->getDOFs()->limitsInForce());
    EXPECT_EQ(1, joint->getDOFs()->next->limitsInForce());

    // A DOF without limits in force takes any value, yet clamping brings it to 0.
    const float free[3] = {0.5f, 0.0f, 0.0f};
    EXPECT_EQ(1, joint->setAngles(free, 0));
    const float out[3] = {0.5f, 2.0f, -2.0f};
    // The first value is taken as it has no limits in force; 2 and -2 are refused. The mix gives 0
    // and leaves (0.5, 0, 0).
    EXPECT_EQ(0, joint->setAngles(out, 0));

    // Clamping uses the stored limits even when they are not in force, so 0.5 becomes 0. The
    // result is 0 when a value had to move and 1 when none did, as the second call shows.
    EXPECT_EQ(0, joint->clampToLimits());
    float values[3];
    joint->getAngles(values, 0);
    EXPECT_EQ(0.0f, values[0]);
    EXPECT_EQ(0.0f, values[1]);
    EXPECT_EQ(0.0f, values[2]);
    EXPECT_EQ(1, joint->clampToLimits());
    EXPECT_EQ(1, static_cast<tnJointImp*>(fig->getRootJoint())->clampToLimits());
}

// ---- setting the displacement ----

TEST_F(JointTest, SetDisplacementRefusesAJointWithDOFsUnlessForced)
{
    // Must be in place before the refused call, since the test reads the message from it.
    MessageCapture messages;
    giveChain({{'r', 0, 0, 1, 0.5f}, {'r', 1, 0, 0, 0.5f}});
    gMatrix moved;
    transtomatrix(moved.m, 1.0f, 2.0f, 3.0f);
    gMatrix before = displacement();

    EXPECT_EQ(0, joint->setDisplacement(&moved, nullptr));
    ASSERT_EQ(1u, messages.errors().size());
    EXPECT_EQ("Joint 'fig.knee' has 2 DOF's, can't set displacement\n", messages.errors()[0]);
    // Zero tolerance: a refused call must leave the matrix exactly as it was, not merely close.
    EXPECT_TRUE(matricesNear(before, displacement(), 0.0f));

    // Forced, it stands until a DOF value changes.
    EXPECT_EQ(1, SetJointDisplacement(joint, &moved, nullptr, 1));
    EXPECT_TRUE(matricesNear(moved, displacement(), 0.0f));
    const float values[2] = {0.1f, 0.1f};
    // New values make the displacement stale, so the next read builds it from the chain and the
    // forced matrix is gone.
    joint->setAngles(values, 0);
    M4 expected = M4::rotation(2, 0.1f) * M4::rotation(0, 0.1f);
    EXPECT_TRUE(matricesNear(toLibrary(expected), displacement(), 1e-6f));
}

TEST_F(JointTest, SetDisplacementFromAnInverseOrFromNothing)
{
    gMatrix turned;
    xyztomatrix(turned.m, 0.2f, 0.4f, -0.6f);
    turned.m[3][0] = 5.0f;
    gMatrix inverse;
    inverthomomatrix(inverse.m, turned.m);
    // The joint has no DOFs, so no forcing is needed. Given only the inverse, it must work out the
    // displacement by inverting it.
    EXPECT_EQ(1, joint->setDisplacement(nullptr, &inverse));
    EXPECT_TRUE(matricesNear(turned, displacement(), 1e-5f));

    // Clears the flag by hand, so that the call with two nulls can be seen to set it again and to
    // stamp the joint while keeping the matrix.
    joint->setNodeFlag(tnNode::NF_VALID, 0);
    int before = joint->getTimestamp();
    EXPECT_EQ(1, joint->setDisplacement(nullptr, nullptr));
    EXPECT_EQ(1, joint->getNodeFlag(tnNode::NF_VALID));
    EXPECT_GT(joint->getTimestamp(), before);
    EXPECT_TRUE(matricesNear(turned, displacement(), 1e-5f));
}

// ---- naming, lookup and the display node ----

TEST_F(JointTest, NamesAreUniqueWithinTheFigureAndFullNamesFollowIt)
{
    tnJointImp* second = tnJointImp::create("knee", fig);
    // "knee" is already used in the figure, so the first free number is added to it.
    EXPECT_STREQ("knee0", second->getName());
    EXPECT_STREQ("fig.knee0", second->getFullName());
    EXPECT_EQ(1, joint->setName("knee"));  // its own name is taken by itself
    // "knee" is held by this joint and "knee0" by the other, so the next free name is "knee1".
    EXPECT_STREQ("knee1", joint->getName());

    std::string longName(1023, 'k');
    EXPECT_EQ(1, joint->setName(longName.c_str()));
    EXPECT_EQ(longName, joint->getName());
    EXPECT_EQ("fig." + longName, joint->getFullName());

    char path[] = "fig.knee0";
    char* p = path;
    // find() moves the pointer along the path and leaves it null once the last part is used, hence
    // the separate p and the writable array.
    EXPECT_EQ(second, tnJoint::find(nullptr, &p));
    EXPECT_EQ(nullptr, p);
    char missing[] = "fig.nothing";
    p = missing;
    EXPECT_EQ(nullptr, tnJoint::find(nullptr, &p));
}

TEST_F(JointTest, RenamingCarriesTheRecordingChannelAlong)
{
    auto* mine = new tnChannel(joint, "fig.knee");
    auto* other = new tnChannel(fig, "fig.knee");  // same name, bound to something else
    // The unrelated channel goes in first, so a search that went by name alone would meet it
    // before the joint's own.
    gList::append(&tarnchannels, other);
    gList::append(&tarnchannels, mine);
    tnJointImp* second = tnJointImp::create("hip", fig);
    // The second joint asks for a name whose channel belongs to the first. It becomes "knee0" and
    // the first joint's channel must not be renamed with it.
    EXPECT_EQ(1, second->setName("knee"));
    EXPECT_STREQ("fig.knee0", second->getFullName());
    EXPECT_STREQ("fig.knee", mine->getName());

    EXPECT_EQ(1, joint->setName("ankle"));
    EXPECT_STREQ("fig.ankle", mine->getName());
    EXPECT_STREQ("param.fig.ankle", mine->getFullName());
    EXPECT_STREQ("fig.knee", other->getName());
}

TEST(JointDisplay, NodeIsMadeAndNamedWithTheFullName)
{
    startUp();
    // Set up before the figure and the joint, so that the node made for the joint is recorded.
    RecordingFactory factory;
    auto* fig = new tnFigureImp("fig");
    tnJointImp* joint = tnJointImp::create("elbow", fig);
    sg* node = RecordingFactory::nodeOf("joint", joint);
    ASSERT_NE(nullptr, node);
    EXPECT_EQ(node, joint->getSG());
    EXPECT_STREQ("fig.elbow", node->name());
    joint->setName("wrist");
    // Read through the pointer obtained earlier: renaming changes the name on the existing node.
    EXPECT_STREQ("fig.wrist", node->name());
    tnJoint::destroy(joint);
    // The joint is gone by now, so node serves only as a key into the records and must not be
    // dereferenced.
    EXPECT_EQ(1, RecordingFactory::countFor("delete", node));
}

TEST(JointPaths, PartsOfAnyLengthStopAtTheSeparators)
{
    char text[] = "bob.head top,x";
    // This form writes into the caller's buffer, which must hold the longest part and its
    // terminator; the string form below has no such bound.
    char part[32];
    char* rest = nextpathpart(text, part);
    EXPECT_STREQ("bob", part);
    rest = nextpathpart(rest, part);
    EXPECT_STREQ("head", part);
    rest = nextpathpart(rest, part);
    EXPECT_STREQ("top", part);
    // The last part comes back together with a null rest, so the loop of a caller must use the
    // part before testing the pointer.
    EXPECT_EQ(nullptr, nextpathpart(rest, part));
    EXPECT_STREQ("x", part);

    std::string longText(10000, 'a');
    longText += ".b";
    // p points into longText, which therefore must not be changed or destroyed while the path is
    // being read.
    char* p = &longText[0];
    std::string piece;
    nextpathpart(&p, piece);
    EXPECT_EQ(10000u, piece.size());
    nextpathpart(&p, piece);
    EXPECT_EQ("b", piece);
    EXPECT_EQ(nullptr, p);
    // Asking again once the path is used up is allowed: the pointer stays usable as null and the
    // piece comes back empty.
    nextpathpart(&p, piece);
    EXPECT_EQ("", piece);
}

// ---- DOF records ----

TEST(JointDOFs, NewDofRepairsAnAxisOffTheCoordinateAxes)
{
    MessageCapture messages;
    // No axis, two axes and three axes: each must be replaced by +z and reported once.
    const float bad[][3] = {{0, 0, 0}, {1, 1, 0}, {1, 1, 1}};
    for (const auto& axis : bad) {
        tnDOF* dof = NewDof('r', axis);
        EXPECT_EQ(0.0f, dof->axis[0]);
        EXPECT_EQ(0.0f, dof->axis[1]);
        EXPECT_EQ(1.0f, dof->axis[2]);
        DeleteDof(dof);
    }
    ASSERT_EQ(3u, messages.errors().size());
    EXPECT_EQ("invalid DOF axis: must be +/- x,y,z axis\n", messages.errors()[0]);

    // Only the direction is checked. An axis of length 2 along y is kept unscaled and adds no
    // message.
    const float scaled[3] = {0, 2, 0};
    tnDOF* dof = NewDof('t', scaled);
    EXPECT_EQ(2.0f, dof->axis[1]);
    EXPECT_EQ('t', dof->kind);
    EXPECT_EQ(0, dof->limitsInForce());
    EXPECT_EQ(nullptr, dof->phys);
    EXPECT_EQ(3u, messages.errors().size());
    DeleteDof(dof);
}

TEST_F(JointTest, DOFAccessorsWorkInChainOrder)
{
    giveChain({{'r', 0, 0, -1, 0.0f}, {'t', 0, 3, 0, 0.0f}});
    EXPECT_EQ(2, joint->getNDOFs());
    EXPECT_EQ(2, countdofs(joint->getDOFs()));
    EXPECT_EQ(tnJoint::rotational, joint->getDOFType(0));
    EXPECT_EQ(tnJoint::translational, joint->getDOFType(1));
    // The chain has indices 0 and 1, so 2 is out of range and gives 0, as does -1 for the axis
    // below.
    EXPECT_EQ(0, joint->getDOFType(2));
    gVector axis;
    EXPECT_EQ(1, joint->getDOFAxis(1, axis));
    EXPECT_EQ(gVector(0, 3, 0), axis);
    EXPECT_EQ(0, joint->getDOFAxis(-1, axis));

    const float tolerance[2] = {0.1f, 0.2f};
    // The second value is above the allowed maximum, to show that setStiffness() stores 1 instead
    // of refusing it.
    const float stiffness[2] = {0.5f, 7.0f};
    const float damp[2] = {3.0f, 4.0f};
    float out[2];
    EXPECT_EQ(1, joint->setTolerance(tolerance));
    EXPECT_EQ(1, joint->getTolerance(out));
    EXPECT_EQ(0.2f, out[1]);
    EXPECT_EQ(1, joint->setRest(damp));
    EXPECT_EQ(1, joint->getRest(out));
    EXPECT_EQ(4.0f, out[1]);
    EXPECT_EQ(1, joint->getStiffness(out));  // makes zeroed records
    EXPECT_EQ(0.0f, out[0]);
    ASSERT_NE(nullptr, joint->getDOFs()->phys);
    EXPECT_EQ(1, joint->setStiffness(stiffness));
    EXPECT_EQ(1, joint->getStiffness(out));
    EXPECT_EQ(0.5f, out[0]);
    EXPECT_EQ(1.0f, out[1]);  // at most 1
    EXPECT_EQ(1, joint->setDamp(damp));
    EXPECT_EQ(1, joint->getDamp(out));
    EXPECT_EQ(4.0f, out[1]);

    // Only the refusal is expected to show: 2 gives 0 and leaves the joint unfrozen.
    EXPECT_EQ(0, joint->setFrozen(2));
    EXPECT_EQ(0, joint->getFrozen());
    EXPECT_EQ(1, joint->setFrozen(1));
    EXPECT_EQ(1, joint->getFrozen());

    EXPECT_EQ(1, joint->clearDOFs());
    EXPECT_EQ(0, joint->getNDOFs());
    EXPECT_EQ(nullptr, joint->getDOFs());
    EXPECT_EQ(0, joint->getAngles(out, 0));
}

// Changing the chain moves nothing it should not: cleared DOFs leave the joint where the last
// values put it, even when no read has brought the displacement up to date since; a first DOF
// hands the displacement to the chain, and what lies beyond follows.
TEST_F(JointTest, ChainChangesKeepTheDisplacementInStepWithTheValues)
{
    gMatrix shifted;
    transtomatrix(shifted.m, 0.0f, 7.0f, 0.0f);
    // Allowed without forcing because the joint has no DOFs yet.
    SetJointDisplacement(joint, &shifted, nullptr, 0);
    gMatrix before;
    bBase->getGlobal(&before);
    gVector z(0, 0, 1);
    joint->appendDOF(tnJoint::rotational, z);
    // The new DOF starts at value 0, so the chain gives the identity and the earlier shift of 7 no
    // longer applies.
    EXPECT_TRUE(matricesNear(gMatrix(), displacement(), 0));
    gMatrix after;
    bBase->getGlobal(&after);
    // The old global was the shift times the rest of the path; multiplying by the shift's inverse
    // from the left leaves what b should have now.
    EXPECT_TRUE(matricesNear(product(inverse(shifted), before), after, 1e-5f));

    const float angle = 0.6f;
    joint->setAngles(&angle, 0);
    // No read comes between setAngles and this call, so clearDOFs() has to bring the displacement
    // up to date while the chain still exists.
    joint->clearDOFs();
    gMatrix turned;
    axisangletomatrix(turned.m, z.v, angle);
    EXPECT_TRUE(matricesNear(turned, displacement(), 1e-6f));
}

TEST_F(JointTest, AChainHoldsAtMostSixDOFs)
{
    MessageCapture messages;
    gVector z(0, 0, 1);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(1, joint->appendDOF(tnJoint::rotational, z));
    EXPECT_EQ(0, joint->appendDOF(tnJoint::rotational, z));
    EXPECT_EQ(6, joint->getNDOFs());
    EXPECT_EQ(1u, messages.errors().size());

    auto* root = static_cast<tnJointImp*>(fig->getRootJoint());
    // The root joint refuses every DOF, as its six values are held without a chain.
    EXPECT_EQ(0, root->appendDOF(tnJoint::rotational, z));
    EXPECT_EQ(6, root->getNDOFs());
    EXPECT_EQ(nullptr, root->getDOFs());
}

}  // namespace

// Repeated changes between reads take a shorter path than the first: every change must still stamp
// the joint, its figure and the segment beyond in turn, and every notification pass must tell each
// object stamped since the last pass exactly once.
TEST(JointStamps, RepeatedChangesStampInTurnAndEachPassTellsEveryChangedObjectOnce)
{
    startUp();
    Chain chain("chain", 8);
    gMatrix global;
    chain.out.back()->getGlobal(&global);  // roots the tree
    // Figure, segments and joints share one index k with the observers, counts and stamps below,
    // so all of them must be filled in this order.
    std::vector<tnObject*> objects{chain.figure};
    objects.insert(objects.end(), chain.segments.begin(), chain.segments.end());
    objects.insert(objects.end(), chain.joints.begin(), chain.joints.end());
    std::vector<CountingObserver*> heard;
    std::vector<int> stampAtPass;
    for (tnObject* object : objects) {
        heard.push_back(new CountingObserver(object, tnObserver::UP_HIFREQ, tnObserver::UP_CHANGE));
        stampAtPass.push_back(object->getTimestamp());
    }
    // This pass reports what building the chain stamped; the counts and stamps taken after it are
    // the baseline for the random steps.
    tnObject::notifySimFunc();
    std::vector<int> countAtPass(objects.size(), 0);
    for (size_t k = 0; k < objects.size(); ++k) {
        countAtPass[k] = heard[k]->count;
        stampAtPass[k] = objects[k]->getTimestamp();
    }
    // A fixed seed repeats the same sequence of steps on each run, so a reported step number can
    // be reproduced.
    std::mt19937 random(24);
    for (int step = 0; step < 400; ++step) {
        // Out of eight outcomes one is a notification pass, one a read and six are changes, so
        // runs of changes without a read between them are common.
        const int what = static_cast<int>(random() % 8);
        if (what == 0) {
            tnObject::notifySimFunc();
            for (size_t k = 0; k < objects.size(); ++k) {
                const bool stamped = objects[k]->getTimestamp() != stampAtPass[k];
                // However often an object was stamped since the last pass, its observer hears of
                // it once; an object with an unchanged stamp adds nothing.
                EXPECT_EQ(countAtPass[k] + (stamped ? 1 : 0), heard[k]->count) << "step " << step;
                countAtPass[k] = heard[k]->count;
                stampAtPass[k] = objects[k]->getTimestamp();
            }
        } else if (what == 1) {
            chain.in[random() % chain.in.size()]->getGlobal(&global);
        } else {
            const size_t j = random() % chain.joints.size();
            // Gives -1.00 to 0.99 in steps of 0.01. A repeat of the current angle is possible and
            // must still be stamped.
            const float angle = static_cast<float>(random() % 200) / 100.0f - 1.0f;
            const int start = tnGlobal::getTimestamp();
            ASSERT_EQ(1, chain.joints[j]->setAngles(&angle, 0));
            EXPECT_EQ(start + 1, chain.joints[j]->getTimestamp()) << "step " << step;
            EXPECT_EQ(start + 2, chain.figure->getTimestamp()) << "step " << step;
            // Joint j leads from segment j to segment j + 1, which lies beyond it because the tree
            // is rooted at the chain's start.
            EXPECT_EQ(start + 3, chain.segments[j + 1]->getTimestamp()) << "step " << step;
            EXPECT_EQ(start + 3, tnGlobal::getTimestamp()) << "step " << step;
        }
    }
}
