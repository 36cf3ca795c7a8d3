// The flat joint layer: axes, kinds and weights, limits and physical values, strengths, degree
// conversions, the DOF-chain routines, the resets, and the figure and segment location functions.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "support/KneeFigure.h"
#include "DofPhys.h"
#include "support/MathAssertions.h"
#include "support/MessageCapture.h"
#include "support/SceneBuilders.h"
#include "support/StartUp.h"
#include "gList.h"
#include "tnDOF.h"
#include "tnFigureImp.h"
#include "tnGroupJoints.h"
#include "tnJointFunctions.h"
#include "tnJointImp.h"
#include "tnMatrix.h"
#include "tnNames.h"
#include "tnRotation.h"
#include "tnScene.h"
#include "tnSegmentImp.h"
#include "tnSiteImp.h"
#include "tnTree.h"
#include "tnValue.h"
#include "support/DofChain.h"

namespace {

// Adds to the knee figure the means to replace the knee's DOF chain and read its values back, so
// that each test states the chain it works on. Two orders run through the tests. Chain order,
// asked for with 0, is the order in which DOFs were appended. Tree order, asked for with a
// non-zero argument, depends on which site is the joint's root site, so the tests that read the
// knee's values in tree order call setRootSite first.
class JointFunctionsTest : public KneeFigureTest {
protected:
    // Replaces the whole chain: the old DOFs go first, then one DOF is appended per entry. The
    // values are collected on the way and set in a single call at the end, because setAngles takes
    // one array for the full chain. Any kind other than 't' becomes a rotation.
    void giveChain(const std::vector<Dof>& chain)
    {
        knee->clearDOFs();
        std::vector<float> values;
        for (const Dof& d : chain) {
            gVector axis(d.x, d.y, d.z);
            knee->appendDOF(d.kind == 't' ? tnJoint::translational : tnJoint::rotational, axis);
            values.push_back(d.value);
        }
        knee->setAngles(values.data(), 0);
    }

    // The values in chain order.
    std::vector<float> values()
    {
        // getAngles is not told the size of the buffer, so a chain read through here may have at
        // most six DOFs.
        float v[6];
        int n = knee->getAngles(v, 0);
        return std::vector<float>(v, v + n);
    }

    tnJointImp* rootJoint() { return static_cast<tnJointImp*>(fig->getRootJoint()); }

};

// Takes the length from the caller instead of looking for a terminator. GetJointAxes must have
// filled the kind cache before, and n must not exceed the count it returned.
std::string kindsOf(tnJointImp* joint, int n) { return std::string(joint->getKindCache(), n); }

// ---- GetJointAxes ----

TEST_F(JointFunctionsTest, RootJointAxesAreTheSixUnitAxesWithoutWeights)
{
    tnJointImp* root = rootJoint();
    EXPECT_EQ(6, GetJointAxes(root));
    EXPECT_EQ("tttrrr", kindsOf(root, 6));
    // Three components per axis: the x, y and z axes for the translations, then the same three
    // again for the rotations.
    const float expected[18] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 0, 1, 0, 0, 0, 1};
    EXPECT_TRUE(componentsNear(expected, root->getAxisCache(), 18, 0.0f));
    // The root joint has translations but still keeps no weights, whereas a translation in the
    // knee's chain does bring a weight cache.
    EXPECT_EQ(nullptr, root->getWeightCache());
}

// Tree order runs from the root site outward: a joint entered at its first site lists its chain
// last to first; entered at its second site, first to last with the axes turned round.
TEST_F(JointFunctionsTest, AxesFollowTreeOrderAndReversal)
{
    giveChain({{'r', 0, 0, 1, 0.1f}, {'r', 1, 0, 0, 0.2f}});

    knee->setRootSite(aS);
    EXPECT_EQ(2, GetJointAxes(knee));
    EXPECT_EQ("rr", kindsOf(knee, 2));
    // The chain is z, then x. Entered at aS it is listed from the end, so x comes first and both
    // axes keep their signs.
    const float forward[6] = {1, 0, 0, 0, 0, 1};
    EXPECT_TRUE(componentsNear(forward, knee->getAxisCache(), 6, 0.0f));
    EXPECT_EQ(nullptr, knee->getWeightCache());

    // Moving the root site to the knee's other side must change the next answer. The same chain
    // now reads z, then x, each negated: (0, 0, -1) and (-1, 0, 0).
    knee->setRootSite(bBase);
    EXPECT_EQ(2, GetJointAxes(knee));
    const float reversed[6] = {0, 0, -1, -1, 0, 0};
    EXPECT_TRUE(componentsNear(reversed, knee->getAxisCache(), 6, 0.0f));
}

TEST_F(JointFunctionsTest, WeightsComeFromStiffnessAndTranslations)
{
    struct Case {
        const char* name;
        std::vector<Dof> chain;
        std::vector<float> stiffness;  // chain order
        std::vector<float> weights;    // tree order (last to first); empty: no weight cache
    } cases[] = {
        {"rotations only", {{'r', 0, 0, 1, 0}, {'r', 1, 0, 0, 0}}, {0, 0}, {}},
        {"translation", {{'t', 1, 0, 0, 0}}, {0}, {57.29371f}},
        {"stiff translation", {{'t', 1, 0, 0, 0}}, {0.5f}, {28.646855f}},
        {"stiff rotation", {{'r', 0, 1, 0, 0}, {'r', 0, 0, 1, 0}}, {0.25f, 0}, {1.0f, 0.75f}},
        {"mixed", {{'t', 0, 1, 0, 0}, {'r', 1, 0, 0, 0}}, {0.5f, 0.5f}, {0.5f, 28.646855f}},
        {"no physics records", {{'r', 0, 0, 1, 0}}, {}, {}},
    };
    knee->setRootSite(aS);
    for (const Case& c : cases) {
        giveChain(c.chain);
        GetJointAxes(knee);  // a cache left from an earlier chain must not survive
        // An empty list skips the call, so the last case asks for axes without a stiffness ever
        // having been set on its chain.
        if (!c.stiffness.empty())
            SetJointStiffness(knee, c.stiffness.data());
        EXPECT_EQ(static_cast<int>(c.chain.size()), GetJointAxes(knee)) << c.name;
        if (c.weights.empty()) {
            EXPECT_EQ(nullptr, knee->getWeightCache()) << c.name;
            continue;
        }
        // Has to be an ASSERT, since the comparison below reads through the pointer.
        ASSERT_NE(nullptr, knee->getWeightCache()) << c.name;
        EXPECT_TRUE(componentsNear(c.weights.data(), knee->getWeightCache(),
                                   static_cast<int>(c.weights.size()), 1e-5f))
            << c.name;
    }
}

// Calls no giveChain: it relies on the fixture handing over a knee that has no DOFs yet.
TEST_F(JointFunctionsTest, AxesOfAJointWithoutDOFsAreNothing)
{
    EXPECT_EQ(0, GetJointAxes(knee));
    EXPECT_EQ(nullptr, knee->getAxisCache());
    EXPECT_EQ(nullptr, knee->getWeightCache());
}

// ---- limits and physical values ----

TEST_F(JointFunctionsTest, LimitsInEitherOrderAndTheRootJointsBounds)
{
    // A rotation and a translation with clearly different limits, so that a mix-up of the two
    // orders shows in the numbers.
    giveChain({{'r', 0, 0, 1, 0}, {'t', 1, 0, 0, 0}});
    knee->setRootSite(aS);
    const float lower[2] = {-1.0f, -5.0f}, upper[2] = {1.0f, 5.0f};
    EXPECT_EQ(1, SetJointLimits(knee, lower, upper));

    float lo[2], hi[2];
    EXPECT_EQ(2, GetJointLimits(knee, lo, hi, 0));
    EXPECT_TRUE(componentsNear(lower, lo, 2, 0.0f));
    EXPECT_TRUE(componentsNear(upper, hi, 2, 0.0f));
    // In tree order from aS the last DOF comes first, so the translation's -5 and 5 land in slot 0
    // and the rotation's -1 in slot 1.
    EXPECT_EQ(2, GetJointLimits(knee, lo, hi, 1));
    EXPECT_EQ(-5.0f, lo[0]);
    EXPECT_EQ(-1.0f, lo[1]);
    EXPECT_EQ(5.0f, hi[0]);

    // The root joint's bounds are not set by this test. Its translations are open, at plus and
    // minus FLT_MAX, and its rotations reach a full turn in radians either way. The checks sample
    // both ends of both groups.
    float rootLower[6], rootUpper[6];
    EXPECT_EQ(6, GetJointLimits(rootJoint(), rootLower, rootUpper, 1));
    EXPECT_EQ(-FLT_MAX, rootLower[0]);
    EXPECT_EQ(FLT_MAX, rootUpper[2]);
    EXPECT_EQ(-6.2831855f, rootLower[3]);
    EXPECT_EQ(6.2831855f, rootUpper[5]);
}

// A null side stays as it was, and the limits-in-force flag follows each change.
TEST_F(JointFunctionsTest, SettingOneSideOfTheLimits)
{
    giveChain({{'r', 0, 0, 1, 0}});
    tnDOF* dof = knee->getDOFs();
    // The lower limit is chosen above the upper one on purpose. Both numbers are stored as given,
    // but crossed limits do not count as in force: 0 to 2 is in force, 3 to 2 is not.
    const float upper = 2.0f, lower = 3.0f;
    SetJointLimits(knee, nullptr, &upper);
    EXPECT_EQ(0.0f, dof->lower);
    EXPECT_EQ(2.0f, dof->upper);
    EXPECT_EQ(1, dof->limitsInForce());
    SetJointLimits(knee, &lower, nullptr);
    EXPECT_EQ(3.0f, dof->lower);
    EXPECT_EQ(2.0f, dof->upper);
    EXPECT_EQ(0, dof->limitsInForce());
}

TEST_F(JointFunctionsTest, TolerancesRestsStiffnessAndDampingGoByChainOrder)
{
    giveChain({{'r', 0, 0, 1, 0}, {'r', 1, 0, 0, 0}});
    const float tolerance[2] = {0.1f, 0.2f}, rest[2] = {0.3f, 0.4f};
    // The second stiffness and the second damping both exceed 1. Only the stiffness is cut down to
    // 1; the damping of 7 comes back whole.
    const float stiffness[2] = {0.5f, 3.0f}, damping[2] = {2.0f, 7.0f};
    EXPECT_EQ(1, SetJointTolerance(knee, tolerance));
    EXPECT_EQ(1, SetJointRest(knee, rest));
    EXPECT_EQ(1, SetJointStiffness(knee, stiffness));
    EXPECT_EQ(1, SetJointDamp(knee, damping));

    float out[2];
    EXPECT_EQ(1, GetJointTolerance(knee, out));
    EXPECT_TRUE(componentsNear(tolerance, out, 2, 0.0f));
    EXPECT_EQ(1, GetJointRest(knee, out));
    EXPECT_TRUE(componentsNear(rest, out, 2, 0.0f));
    EXPECT_EQ(1, GetJointStiffness(knee, out));
    EXPECT_EQ(0.5f, out[0]);
    EXPECT_EQ(1.0f, out[1]);  // stiffness is at most 1
    EXPECT_EQ(1, GetJointDamp(knee, out));
    EXPECT_TRUE(componentsNear(damping, out, 2, 0.0f));
    // Looks at the records directly: tolerance and rest are fields of the DOF itself, in chain
    // order, so agreement between setter and getter alone is not enough.
    EXPECT_EQ(0.1f, knee->getDOFs()->tolerance);
    EXPECT_EQ(0.4f, knee->getDOFs()->next->rest);
}

// ---- strengths ----

// A vector of numbers as the joint keeps it: a dupval copy.
tnValue* numbers(std::initializer_list<float> list)
{
    tnValue vector;
    vector.kind = tnValue::V_VECTOR;
    // tail points at the slot that takes the next element: first the vector's own object field,
    // later the next field of the element just added. This keeps the list in order without a
    // special case for the first element.
    tnValue** tail = reinterpret_cast<tnValue**>(&vector.ref.object);
    for (float f : list) {
        *tail = new tnValue(f);
        tail = &(*tail)->next;
    }
    tnValue* copy = dupval(&vector);
    // The elements built here are destroyed once they are copied, so the result must not share
    // them with the local vector. The copy is then handed on to the joint.
    tnValue::destroy(static_cast<tnValue*>(vector.ref.object));
    return copy;
}

TEST_F(JointFunctionsTest, StrengthsAreScaledPerDOF)
{
    giveChain({{'r', 0, 0, 1, 0}, {'r', 1, 0, 0, 0}});
    knee->setPositiveStrength(numbers({1.0f, 2.0f}));
    float positive[2] = {0, 0}, negative[2] = {-1, -1};
    // Every strength is multiplied by 32.1522309711, so 1 and 2 give 32.15 and 64.30. A null
    // output array leaves that side out, and the result is the number of elements in the value
    // that was read.
    EXPECT_EQ(2, GetJointStrength(knee, positive, nullptr));
    EXPECT_FLOAT_EQ(32.1522309711f, positive[0]);
    EXPECT_FLOAT_EQ(64.3044619422f, positive[1]);

    // A missing negative value gives 0 at once, after the positive one was written.
    positive[0] = 0;
    EXPECT_EQ(0, GetJointStrength(knee, positive, negative));
    EXPECT_FLOAT_EQ(32.1522309711f, positive[0]);
    EXPECT_EQ(-1.0f, negative[0]);
    EXPECT_EQ(0, GetJointStrength(knee, nullptr, nullptr));

    tnValue three(3.0f);
    knee->setNegativeStrength(dupval(&three));
    // With both sides asked for, the count is that of the negative value: a single number, hence
    // 1, although two positive strengths were written. The lone 3 fills slot 0 only, and slot 1
    // keeps its -1.
    EXPECT_EQ(1, GetJointStrength(knee, positive, negative));
    EXPECT_FLOAT_EQ(96.4566929133f, negative[0]);
    EXPECT_EQ(-1.0f, negative[1]);
}

// A value with more elements than the joint has DOFs fills one per DOF and counts them all.
TEST_F(JointFunctionsTest, LongStrengthValueFillsOnlyTheDOFs)
{
    giveChain({{'r', 0, 0, 1, 0}, {'r', 1, 0, 0, 0}});
    knee->setPositiveStrength(numbers({1.0f, 1.0f, 1.0f, 1.0f}));
    float positive[4] = {0, 0, -7, -7};
    // The result may exceed the number of slots written. Here it is 4 while only two are filled,
    // so a caller must not use it as the bound for reading the array. The -7 marks the first slot
    // that has to stay untouched.
    EXPECT_EQ(4, GetJointStrength(knee, positive, nullptr));
    EXPECT_FLOAT_EQ(32.1522309711f, positive[1]);
    EXPECT_EQ(-7.0f, positive[2]);
}

// ---- values ----

TEST_F(JointFunctionsTest, AnglesThroughTheFlatLayerKeepTheirOrder)
{
    giveChain({{'r', 0, 0, 1, 0}, {'r', 1, 0, 0, 0}});
    knee->setRootSite(aS);
    const float next[2] = {0.1f, 0.2f};
    // Given in tree order from aS, 0.1 belongs to the last DOF and 0.2 to the first, which is why
    // chain order reads back 0.2, 0.1.
    EXPECT_EQ(1, SetJointAngles(knee, next, 1));
    float out[2];
    EXPECT_EQ(2, GetJointAngles(knee, out, 0));
    EXPECT_EQ(0.2f, out[0]);
    EXPECT_EQ(0.1f, out[1]);
    EXPECT_EQ(2, GetJointAngles(knee, out, 7));  // any non-zero order is tree order
    EXPECT_EQ(0.1f, out[0]);
    // A joint that has been given no DOFs answers -1 instead of 1.
    EXPECT_EQ(-1, SetJointAngles(tnJointImp::create("bare", fig), next, 0));
}

TEST_F(JointFunctionsTest, DegreesConvertOnlyRotations)
{
    giveChain({{'r', 1, 0, 0, 1.0f}, {'t', 0, 1, 0, 2.0f}});
    float out[2];
    EXPECT_EQ(2, GetJointAnglesDeg(knee, out));
    EXPECT_FLOAT_EQ(57.29578f, out[0]);
    EXPECT_EQ(2.0f, out[1]);

    float back[2] = {57.29578f, 2.0f};
    // Works in place and from degrees to radians, the opposite way to GetJointAnglesDeg. It walks
    // the array beside the DOF chain, which tells it which entries are rotations.
    EXPECT_EQ(1, convertangledegrees(knee->getDOFs(), back));
    EXPECT_NEAR(1.0f, back[0], 1e-6f);
    EXPECT_EQ(2.0f, back[1]);

    // The root joint's six values stay in radians and count as no DOF records.
    const float six[6] = {1, 2, 3, 0.1f, 0.2f, 0.3f};
    rootJoint()->setAngles(six, 0);
    float root[6];
    // A result of 0 does not mean that nothing was written: all six values are filled in.
    EXPECT_EQ(0, GetJointAnglesDeg(rootJoint(), root));
    EXPECT_TRUE(componentsNear(six, root, 6, 1e-5f));
}

TEST_F(JointFunctionsTest, SetJointDOFIgnoresLimitsAndMovesWhatLiesBeyond)
{
    giveChain({{'t', 1, 0, 0, 0}});
    const float lower = -1.0f, upper = 1.0f;
    SetJointLimits(knee, &lower, &upper);
    gMatrix before;
    // Taken before the change because the test measures the shift, not a position: the DOF runs
    // along x from 0 to 5, so the translation row's x must grow by 5.
    bBase->getGlobal(&before);
    int stamp = knee->getTimestamp();

    EXPECT_EQ(1, SetJointDOF(knee, knee->getDOFs(), 5.0f));
    EXPECT_EQ(5.0f, knee->getDOFs()->value);
    EXPECT_EQ(0, knee->getNodeFlag(tnNode::NF_VALID));
    EXPECT_NE(stamp, knee->getTimestamp());
    gMatrix after;
    bBase->getGlobal(&after);
    EXPECT_NEAR(before.m[3][0] + 5.0f, after.m[3][0], 1e-5f);
}

TEST_F(JointFunctionsTest, ResetWithoutSpringsZeroesTheValuesAndTheGroup)
{
    giveChain({{'r', 0, 0, 1, 0.5f}, {'t', 1, 0, 0, 2.0f}});
    // Non-zero tolerances make sure that the zeros expected below do not come from them. Without
    // limit springs they have to be ignored.
    const float tolerance[2] = {0.3f, 0.4f};
    SetJointTolerance(knee, tolerance);
    auto* group = new tnGroupJoints("spine", 2, fig);
    group->getParameters()[0] = 0.7f;
    group->getParameters()[1] = -0.2f;
    knee->setGroup(group, 0);
    // Evaluates the joint at its old values first. The displacement asked for after the reset must
    // then be the identity, not a matrix left from 0.5 and 2.0.
    GetJointDisplacement(knee, nullptr, nullptr);
    int stamp = knee->getTimestamp();

    EXPECT_EQ(1, ResetJoint(knee));
    EXPECT_EQ((std::vector<float>{0.0f, 0.0f}), values());
    EXPECT_EQ(0.0f, group->getParameters()[0]);
    EXPECT_EQ(0.0f, group->getParameters()[1]);
    EXPECT_EQ(0, knee->getNodeFlag(tnNode::NF_VALID));
    EXPECT_NE(stamp, knee->getTimestamp());
    gMatrix d;
    GetJointDisplacement(knee, &d, nullptr);
    EXPECT_TRUE(matricesNear(gMatrix(), d, 1e-6f));
}

// A joint with limit springs goes back to each spring's neutral value, kept in the tolerance.
TEST_F(JointFunctionsTest, ResetWithSpringsGoesToTheTolerances)
{
    giveChain({{'r', 0, 0, 1, 0.5f}, {'t', 1, 0, 0, 2.0f}});
    const float tolerance[2] = {0.3f, 0.4f};
    SetJointTolerance(knee, tolerance);
    // Only whether the list is empty decides between zero and the tolerances, so the address of an
    // int will do as an entry. A reset that looked inside the entries would break this test.
    int spring = 0;  // the list holds the constraints without owning them
    appendcirclist(knee->getLimitSprings(), &spring);

    EXPECT_EQ(1, ResetJoint(knee));
    EXPECT_EQ((std::vector<float>{0.3f, 0.4f}), values());
}

TEST_F(JointFunctionsTest, ResetToPreviousRestoresWithoutStamping)
{
    giveChain({{'r', 0, 0, 1, 0.5f}, {'r', 1, 0, 0, 0.6f}});
    // Written to the DOFs directly and after giveChain, so these numbers are the ones the reset
    // has to find.
    knee->getDOFs()->previousValue = 0.1f;
    knee->getDOFs()->next->previousValue = -0.2f;
    GetJointDisplacement(knee, nullptr, nullptr);
    int stamp = knee->getTimestamp();

    EXPECT_EQ(1, ResetJointToPrevious(knee));
    EXPECT_EQ((std::vector<float>{0.1f, -0.2f}), values());
    EXPECT_EQ(0, knee->getNodeFlag(tnNode::NF_VALID));
    // Unlike ResetJoint, which gives the joint a new stamp, this reset only clears the valid flag.
    EXPECT_EQ(stamp, knee->getTimestamp());
}

// ---- DOF chains ----

TEST(DofChains, CountsAndThreeRotations)
{
    // is3rotdof wants exactly three DOFs, all of them rotations: a translation among three fails,
    // and so does a fourth rotation.
    struct Case {
        std::vector<Dof> chain;
        int count;
        int threeRotations;
    } cases[] = {
        {{}, 0, 0},
        {{{'r', 1, 0, 0, 0}, {'r', 0, 1, 0, 0}}, 2, 0},
        {{{'r', 1, 0, 0, 0}, {'r', 0, 1, 0, 0}, {'r', 0, 0, 1, 0}}, 3, 1},
        {{{'r', 1, 0, 0, 0}, {'t', 0, 1, 0, 0}, {'r', 0, 0, 1, 0}}, 3, 0},
        {{{'r', 1, 0, 0, 0}, {'r', 0, 1, 0, 0}, {'r', 0, 0, 1, 0}, {'r', 1, 0, 0, 0}}, 4, 0},
    };
    for (const Case& c : cases) {
        DofChain chain(c.chain);
        EXPECT_EQ(c.count, countdofs(chain.first()));
        EXPECT_EQ(c.threeRotations, is3rotdof(chain.first())) << c.count;
    }
}

TEST(DofChains, ZeroTestsPerQuantity)
{
    DofChain chain({{'r', 1, 0, 0, 0}, {'t', 0, 1, 0, 0}});
    // Only the second DOF is changed below, so a test that stopped at the first one would still
    // report zero.
    tnDOF* second = chain.first()->next;
    for (char which : {'d', 'u', 'l', 't', 'r', 'p', 's'})
        EXPECT_EQ(1, zerodof(chain.first(), which)) << which;
    second->value = 1;
    second->upper = 1;
    second->lower = -1;
    second->tolerance = 0.1f;
    second->rest = 0.2f;
    // Stiffness and damping are made non-zero so that the answer of 1 for 'p' and 's' cannot come
    // from the values themselves.
    GetDofPhys(second)->stiffness = 0.5f;
    GetDofPhys(second)->damping = 0.5f;
    for (char which : {'d', 'u', 'l', 't', 'r'})
        EXPECT_EQ(0, zerodof(chain.first(), which)) << which;
    // Damping and stiffness always count as zero.
    EXPECT_EQ(1, zerodof(chain.first(), 'p'));
    EXPECT_EQ(1, zerodof(chain.first(), 's'));
    EXPECT_EQ(1, zerodof(nullptr, 'd'));
    // An unknown letter counts as not zero, while an empty chain counts as zero.
    EXPECT_EQ(0, zerodof(chain.first(), 'q'));
}

TEST_F(JointFunctionsTest, ChainMatrixIsTheJointDisplacement)
{
    // Mixes both kinds with a negative axis and one of length 2. Axis length scales a translation,
    // so 1.5 along (0, 0, 2) moves by 3.
    const std::vector<Dof> dofs = {
        {'r', 0, 0, 1, 0.5f}, {'t', 1, 0, 0, 3.0f}, {'r', 0, -1, 0, 0.7f}, {'t', 0, 0, 2, 1.5f}};
    giveChain(dofs);
    gMatrix displacement, m;
    GetJointDisplacement(knee, &displacement, nullptr);
    EXPECT_EQ(1, dofstomatrix(m.m, knee->getDOFs()));
    EXPECT_TRUE(matricesNear(displacement, m, 1e-5f));
    // An empty chain still succeeds and writes the identity over the product that m held before.
    EXPECT_EQ(1, dofstomatrix(m.m, nullptr));
    EXPECT_TRUE(matricesNear(gMatrix(), m, 0.0f));
}

// The axis goes to axisangletomatrix as it is; the callers here pass unit axes and put the sign in
// the angle.
gMatrix rotationAbout(float x, float y, float z, float angle)
{
    gMatrix m;
    const float axis[3] = {x, y, z};
    axisangletomatrix(m.m, axis, angle);
    return m;
}

TEST(DofChains, RotationFromAMatrixKeepsItsSignOrStays)
{
    struct Case {
        const char* name;
        // The old value of 9 matches no angle in the table, so a DOF that was left alone can be
        // told from one that was set.
        Dof dof;  // value: the value before
        gMatrix m;
        float expected;
    } cases[] = {
        {"same axis", {'r', 0, 0, 1, 9}, rotationAbout(0, 0, 1, 0.6f), 0.6f},
        {"same axis, negative angle", {'r', 0, 0, 1, 9}, rotationAbout(0, 0, 1, -0.6f), -0.6f},
        {"negative DOF axis", {'r', 0, 0, -1, 9}, rotationAbout(0, 0, 1, 0.6f), -0.6f},
        {"another axis", {'r', 1, 0, 0, 9}, rotationAbout(0, 1, 0, 0.6f), 9.0f},
        {"no rotation", {'r', 0, 1, 0, 9}, gMatrix(), 0.0f},
        {"longer DOF axis", {'r', 0, 2, 0, 9}, rotationAbout(0, 1, 0, 0.4f), 0.4f},
    };
    for (const Case& c : cases) {
        DofChain chain({c.dof});
        // The result is 1 even when the matrix turns about another axis and the value stays at 9,
        // so it does not say whether the DOF was changed. The angle is not divided by the axis
        // length: 0.4 about (0, 2, 0) reads as 0.4.
        EXPECT_EQ(1, matrixtodof(chain.first(), c.m.m));
        EXPECT_NEAR(c.expected, chain.first()->value, 1e-5f) << c.name;
    }
}

// A translation reads back as the signed distance along the DOF's axis, so that the DOF's own
// transform gives the same translation again.
TEST(DofChains, TranslationFromAMatrixKeepsItsSign)
{
    // The value counts axis lengths, not plain distance: a move of 5 along (0, 0, 2) reads as 2.5,
    // because 2.5 times 2 gives 5 again. Along -x, a move of -3 reads as +3.
    struct Case {
        const char* name;
        Dof dof;
        float x, y, z;
        float expected;
    } cases[] = {
        {"along -x, moved by -3", {'t', -1, 0, 0, 9}, -3, 0, 0, 3.0f},
        {"along -x, moved by 3", {'t', -1, 0, 0, 9}, 3, 0, 0, -3.0f},
        {"along y, moved back", {'t', 0, 1, 0, 9}, 0, -2.5f, 0, -2.5f},
        {"along 2z", {'t', 0, 0, 2, 9}, 0, 0, 5, 2.5f},
    };
    for (const Case& c : cases) {
        DofChain chain({c.dof});
        gMatrix m = translation(c.x, c.y, c.z);
        EXPECT_EQ(1, matrixtodof(chain.first(), m.m));
        EXPECT_FLOAT_EQ(c.expected, chain.first()->value) << c.name;
        gMatrix back;
        doftomatrix(back.m, chain.first());
        EXPECT_TRUE(matricesNear(m, back, 1e-6f)) << c.name;
    }
}

// ---- locations and segment transforms ----

TEST_F(JointFunctionsTest, FigureLocationIsTheRootSitesCachedGlobal)
{
    const float six[6] = {10, 20, 30, 0, 0, 0.5f};
    rootJoint()->setAngles(six, 0);
    gMatrix out;
    gMatrix* cached = GetFigureLocation(fig, &out);
    // The result is the site's own cache, not a copy, so the same pointer shows the new location
    // after the figure has moved. It is dereferenced below, hence the ASSERT.
    ASSERT_EQ(aRoot->getCachedGlobalPtr(), cached);
    gMatrix expected = transform(0, 0, 0.5f, 10, 20, 30);
    EXPECT_TRUE(matricesNear(expected, out, 1e-5f));
    EXPECT_TRUE(matricesNear(expected, *cached, 1e-5f));

    // Without a matrix it only brings the cache up to date.
    const float moved[6] = {1, 2, 3, 0, 0, 0};
    rootJoint()->setAngles(moved, 0);
    EXPECT_EQ(cached, GetFigureLocation(fig, nullptr));
    EXPECT_TRUE(matricesNear(translation(1, 2, 3), *cached, 1e-5f));

    // Neither a figure without a root nor a null figure has a location; both give null.
    tnFigureImp* empty = new tnFigureImp("empty");
    EXPECT_EQ(nullptr, GetFigureLocation(empty, &out));
    EXPECT_EQ(nullptr, GetFigureLocation(nullptr, &out));
}

TEST_F(JointFunctionsTest, SegmentGlobalsThroughTheFlatLayer)
{
    gMatrix location = translation(0, 4, 0);
    aRoot->setLocation(&location);
    const float six[6] = {10, 0, 0, 0, 0, 0};
    rootJoint()->setAngles(six, 0);
    gMatrix m;
    GetSegmentGlobal(a, &m);
    // The root site lies at (0, 4, 0) within the segment and is held at (10, 0, 0) by the root
    // joint. The segment's origin is therefore 4 below it, at (10, -4, 0).
    EXPECT_TRUE(matricesNear(translation(10, -4, 0), m, 1e-5f));
    // A null segment must be tolerated; returning from the call is all that is checked.
    GetSegmentGlobal(nullptr, &m);

    gMatrix placed = transform(0.2f, 0, 0, 1, 2, 3);
    SetSegmentGlobal(a, &placed);
    // Compared exactly, with tolerance 0: the matrix given is stored as it is and marked valid,
    // not worked out again from the joints.
    EXPECT_TRUE(matricesNear(placed, a->getCachedGlobal(), 0.0f));
    EXPECT_EQ(1, a->getNodeFlag(tnNode::NF_VALID));
}

// On the world segment (identity, root site "base") the base lands at inverse(F) x target, F the
// frame at the point.
TEST_F(JointFunctionsTest, CoordGlobalPlacesTheRootSite)
{
    auto* world = static_cast<tnSegmentImp*>(env->getWorld());
    const float point[3] = {1, 2, 3};
    gMatrix target = transform(0.5f, -0.2f, 0.8f, 10, -4, 7);
    SetCoordGlobal(world, point, &target);
    gMatrix placed;
    world->getRootSite()->getGlobal(&placed);
    // F here is just the move by (1, 2, 3), so its inverse moves by (-1, -2, -3). Putting F in
    // front of the result gives the target back, which means the frame at the point lands on it.
    EXPECT_TRUE(matricesNear(product(translation(-1, -2, -3), target), placed, 1e-5f));
}

// Only the segment itself changes: the display flag does not spread down the tree.
TEST_F(JointFunctionsTest, SegmentDisplayStaysOnTheSegment)
{
    // The tree is built first so that b hangs below a. The ASSERT then makes sure b starts out
    // visible; otherwise its staying visible would show nothing.
    MkTamselTree();
    ASSERT_EQ(1, b->getDisplay(tnSegment::SEG_VISIBLE));
    SetSegmentDisplay(a, 0);
    EXPECT_EQ(0, a->getDisplay(tnSegment::SEG_VISIBLE));
    EXPECT_EQ(1, b->getDisplay(tnSegment::SEG_VISIBLE));
    SetSegmentDisplay(a, 1);
    EXPECT_EQ(1, a->getDisplay(tnSegment::SEG_VISIBLE));
    // Spreading down would have reached b.
    a->setDisplay(tnSegment::SEG_VISIBLE, 0, 1);
    EXPECT_EQ(0, b->getDisplay(tnSegment::SEG_VISIBLE));
}

}  // namespace
