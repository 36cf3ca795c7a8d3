// The solver's objective: term values, the Jacobian and the set-level gradient against finite
// differences on a chain with multi-DOF, reversed, translating and root joints.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "ConstraintSet.h"
#include "gList.h"
#include "support/PointGoal.h"
#include "support/SceneBuilders.h"
#include "support/StartUp.h"
#include "tnConstraintFunctions.h"
#include "tnJointFunctions.h"
#include "tnObjective.h"
#include "tnSegmentImp.h"
#include "tnTree.h"

namespace {

// fig "mix": root joint, then ja (rz, rx) from seg0 to seg1, jb (rz, ry, tx) entered at its
// second site (reversed), jc (a rotation about -y) from seg2 to seg3, and the end site "tip".
class MixedChain : public ::testing::Test {
protected:
    void SetUp() override
    {
        startUp();
        fig = new tnFigureImp("mix");
        for (int i = 0; i < 4; i++)
            seg.push_back(new tnSegmentImp(("seg" + std::to_string(i)).c_str(), fig));
        fig->setRootSite(site("root", seg[0]));
        fig->setBeingRead(0);
        ja = joint("ja", fig, site("a", seg[0], translation(10, 0, 0)), site("in", seg[1]));
        addDOF(ja, tnJoint::rotational, 1, 0, 0);
        // The site on seg2 is given first and the one on seg1 second. Coming from the root, the
        // tree therefore enters jb at its second site, which is what makes it reversed.
        jb = joint("jb", fig, site("in", seg[2]), site("b", seg[1], translation(10, 2, 0)));
        addDOF(jb, tnJoint::rotational, 0, 1, 0);
        addDOF(jb, tnJoint::translational, 1, 0, 0);
        // Created without the joint helper, so the rotation added below is its only DOF; ja and jb
        // already have a z rotation from the helper.
        jc = tnJointImp::create("jc", fig);
        jc->assignConnectivity(site("c", seg[2], translation(8, 0, 1)), site("in", seg[3]));
        addDOF(jc, tnJoint::rotational, 0, -1, 0);
        // The tip is offset and turned against seg3, so that even the last joint's rotation moves
        // its position as well as its axes.
        tip = site("tip", seg[3], transform(0.3f, -0.2f, 0.5f, 7, 2, -1));
        MkTamselTree();
        root = static_cast<tnJointImp*>(fig->getRootJoint());
    }

    static void addDOF(tnJointImp* j, tnJoint::DOFType type, float x, float y, float z)
    {
        gVector axis(x, y, z);
        j->appendDOF(type, axis);
    }

    // Draws a value from -1.2 to 1.2 for each DOF, taken as radians for rotations and as a length
    // for translations. The joints are visited in a fixed order, so a generator with a fixed seed
    // gives the same poses on each run with the same standard library.
    void pose(std::mt19937& random)
    {
        std::uniform_real_distribution<float> angle(-1.2f, 1.2f);
        for (tnJointImp* j : {root, ja, jb, jc}) {
            std::vector<float> v(static_cast<size_t>(j->getNDOFs()));
            for (float& a : v)
                a = angle(random);
            SetJointAngles(j, v.data(), 1);
        }
    }

    tnFigureImp* fig = nullptr;
    std::vector<tnSegmentImp*> seg;
    tnJointImp *root = nullptr, *ja = nullptr, *jb = nullptr, *jc = nullptr;
    tnSiteImp* tip = nullptr;
};

// Position, x axis and y axis of the end site, nine numbers.
std::vector<float> task(tnSite* site)
{
    // Translation is in row 3 of the matrix and the axes are in rows 0 and 1. The z axis is left
    // out because it follows from the other two. This order matches the nine rows of the Jacobian.
    gMatrix m = globalOf(site);
    return {m.m[3][0], m.m[3][1], m.m[3][2], m.m[0][0], m.m[0][1],
            m.m[0][2], m.m[1][0], m.m[1][1], m.m[1][2]};
}

TEST_F(MixedChain, JacobianMatchesFiniteDifferences)
{
    ASSERT_NE(nullptr, root);
    ASSERT_TRUE(jb->isReverse());
    gList* chain = nullptr;
    for (tnJointImp* j : {root, ja, jb, jc})
        gList::append(&chain, j);
    std::mt19937 random(7);
    const float h = 2e-3f;
    for (int trial = 0; trial < 5; trial++) {
        pose(random);
        std::vector<float> at = task(tip);
        int L = num_dofs(chain);
        // Six for the root joint, two for ja, three for jb and one for jc: 12 columns.
        ASSERT_EQ(6 + 2 + 3 + 1, L);
        std::vector<float> J(9 * static_cast<size_t>(L));
        // The three pointers pick the position, x axis and y axis out of the task vector. J is
        // stored row by row, so row r of a column is at r * L + column.
        ASSERT_EQ(L, jacobi(J.data(), chain, &at[0], &at[3], &at[6]));
        // Runs on across the joints in chain order: the root has columns 0 to 5, ja 6 and 7, jb 8
        // to 10 and jc 11.
        int column = 0;
        for (tnJointImp* j : {root, ja, jb, jc}) {
            std::vector<float> v(static_cast<size_t>(j->getNDOFs()));
            // Reading and setting use the same last argument, so slot s means the same DOF when it
            // is read, nudged and put back.
            GetJointAngles(j, v.data(), 1);
            for (size_t s = 0; s < v.size(); s++, column++) {
                std::vector<float> moved = v;
                moved[s] = v[s] + h;
                SetJointAngles(j, moved.data(), 1);
                std::vector<float> plus = task(tip);
                moved[s] = v[s] - h;
                SetJointAngles(j, moved.data(), 1);
                std::vector<float> minus = task(tip);
                // The pose must be restored before the next DOF, since J was computed at this pose
                // and each difference has to be taken around it.
                SetJointAngles(j, v.data(), 1);
                // Columns carry the DOF weights (a translation counts 57.29371 per length).
                const float* weights = j->getWeightCache();
                float weight = weights ? weights[s] : 1.0f;
                // Positions get the wider tolerance because dividing by 2h = 0.004 magnifies float
                // rounding: an error of 2e-6 in a coordinate becomes 5e-4, and about 0.03 once a
                // translation's weight of 57 is applied.
                for (int r = 0; r < 9; r++)
                    EXPECT_NEAR(weight * (plus[r] - minus[r]) / (2 * h), J[r * L + column],
                                r < 3 ? 0.05f : 0.01f)
                        << "trial " << trial << " joint " << j->getName() << " DOF " << s
                        << " row " << r;
            }
        }
        // jb's translation (tree order: the chain's first DOF last) turns no direction.
        int translation = 6 + 2 + 2;
        for (int r = 3; r < 9; r++)
            EXPECT_EQ(0.0f, J[r * L + translation]);
    }
    gList::destroy(&chain, nullptr);
}

TEST_F(MixedChain, SetGradientMatchesFiniteDifferencesWithRestTermsOnBothJointDirections)
{
    std::mt19937 random(11);
    pose(random);
    // Three values for jb's three DOFs; ja has two DOFs and needs only the first two.
    float rest[] = {0.2f, -0.4f, 1.5f};
    tnConstraint* preferred = SetPreferredAngle(jb, rest, nullptr);
    tnConstraint* upright = SetPreferredAngle(ja, rest, nullptr);
    pose(random);
    gMatrix goal = globalOf(tip);
    // The target is 3 off in x and 2 off in y from where the tip stands, so the reach term cannot
    // be zero. The chain starts at ja, which keeps the root joint's six DOFs out of the set.
    tnConstraint* reach = pointGoal("reach", tip, ja, goal.m[3][0] + 3, goal.m[3][1] - 2, 1);
    // A weight other than 1 shows up as a mismatch if it enters the value but not the gradient, or
    // the reverse.
    reach->setWeight(0.7f);
    InitializeGoal(reach, 0);
    gList* list = nullptr;
    gList::append(&list, preferred);
    gList::append(&list, upright);
    gList::append(&list, reach);
    ConstraintSet* set = GenConstraintSet(list);
    ASSERT_NE(nullptr, set);
    // The rest-angle constraints add no variables of their own, as their joints are already in the
    // chain: 2 + 3 + 1 = 6.
    ASSERT_EQ(6, set->nvars);
    // The objective function takes no set as an argument; it works on this global, which must be
    // in place before the first call.
    currentSet = set;
    // The gradient is over the scaled variables: one factor per variable, 1 unless weighted.
    std::vector<float> x(6), grad(6), ignored(6), scale(6, 1.0f);
    // Each block is one joint's slice of the variable vector, starting at block.first.
    for (const VariableBlock& block : set->blocks)
        GetJointAngles(block.joint.get(), x.data() + block.first, 1);
    // Restoring a vector of ones leaves each variable's own factor in it. With x = scale * y, the
    // slope over y is scale times the slope over x, which is how expected is formed below.
    MultiRestoreScale(scale.data(), 6);
    float f = 0;
    ConstraintSetObjective(&f, grad.data(), x.data(), 6);
    EXPECT_GT(f, 0.0f);
    EXPECT_GT(preferred->getPotential(), 0.0f);
    const float h = 1e-3f;
    for (int i = 0; i < 6; i++) {
        std::vector<float> moved = x;
        float plus = 0, minus = 0;
        moved[static_cast<size_t>(i)] = x[static_cast<size_t>(i)] + h;
        // The gradients at the moved points go to a separate buffer, because grad must keep the
        // one computed at x for the comparison.
        ConstraintSetObjective(&plus, ignored.data(), moved.data(), 6);
        moved[static_cast<size_t>(i)] = x[static_cast<size_t>(i)] - h;
        ConstraintSetObjective(&minus, ignored.data(), moved.data(), 6);
        float expected = scale[static_cast<size_t>(i)] * (plus - minus) / (2 * h);
        EXPECT_NEAR(expected, grad[static_cast<size_t>(i)], 0.02f * std::fabs(expected) + 0.05f)
            << "variable " << i;
    }
    DeleteConstraintSet(set);
    gList::destroy(&list, nullptr);
}

TEST(ObjectiveTerms, ValuesOfSimpleCases)
{
    const float X[] = {1, 0, 0}, Y[] = {0, 1, 0}, opposite[] = {-1, 0, 0};
    float value = -1, gradient[6];
    frame_term(&value, gradient, X, Y, X, Y);
    EXPECT_EQ(0.0f, value);
    frame_term(&value, gradient, X, Y, opposite, Y);
    // An axis turned right round differs by 2 from its goal. The value and slope have the same
    // size there, as for a squared difference: k * 2 * 2 against 2 * k * 2. The y axis already
    // matches, so its part of the gradient, from index 3, is zero.
    EXPECT_NEAR(262.6265f, value, 1e-3f);
    EXPECT_NEAR(-262.6265f, gradient[0], 1e-3f);
    EXPECT_EQ(0.0f, gradient[3]);

    const float goal[] = {1, 2, 3};
    point_term(&value, gradient, goal, goal);
    EXPECT_EQ(0.0f, value);
    EXPECT_EQ(0.0f, gradient[0]);

    const float origin[] = {0, 0, 0}, up[] = {0, 0, 1}, p[] = {3, 4, 5};
    line_term(&value, gradient, origin, up, p);
    // Squared distance from the line along z: 3 * 3 + 4 * 4 = 25, with the height of 5 playing no
    // part.
    EXPECT_FLOAT_EQ(25.0f, value);
    plane_term(&value, gradient, origin, up, p);
    // Here only the height above the plane counts: 5 * 5 = 25, with the slope 2 * 5 = 10 along the
    // normal.
    EXPECT_FLOAT_EQ(25.0f, value);
    EXPECT_FLOAT_EQ(10.0f, gradient[2]);
}

class ObjectiveOnAChain : public ::testing::Test {
protected:
    void SetUp() override
    {
        startUp();
        fig = new tnFigureImp("arm");
        tnSegmentImp* a = new tnSegmentImp("a", fig);
        tnSegmentImp* b = new tnSegmentImp("b", fig);
        fig->setRootSite(site("root", a));
        fig->setBeingRead(0);
        // At zero angle the two links of 10 lie along x, which puts the tip at (20, 0, 0).
        elbow = joint("elbow", fig, site("e", a, translation(10, 0, 0)), site("in", b));
        tip = site("tip", b, translation(10, 0, 0));
        MkTamselTree();
    }

    tnFigureImp* fig = nullptr;
    tnJointImp* elbow = nullptr;
    tnSiteImp* tip = nullptr;
};

TEST_F(ObjectiveOnAChain, LimitSpringPullsOnlyInsideItsZoneAboveTheLowerLimit)
{
    float lower[] = {0.0f}, upper[] = {1.0f}, width[] = {0.2f};
    SetJointLimits(elbow, lower, upper);
    tnConstraint* spring = SetJointLimitSpring(elbow, width, nullptr);
    struct Case {
        // The zone runs from the lower limit 0 up to 0.2. With d = 0.2 - angle, the values follow
        // 125 * d * d and the slopes -250 * d: at 0.1 that is 1.25 and -25, and from 0.2 on both
        // are zero.
        float angle, value, gradient;
    } cases[] = {{0.0f, 5.0f, -50.0f}, {0.1f, 1.25f, -25.0f}, {0.2f, 0.0f, 0.0f}, {0.5f, 0, 0}};
    for (const Case& c : cases) {
        SetJointAngles(elbow, &c.angle, 0);
        // Starting from -1 shows that the call writes a zero itself when the angle is outside the
        // zone.
        float value = -1, g[12] = {};
        // A spring adds no Jacobian rows, so it returns 0 and is called without a matrix or column
        // count.
        EXPECT_EQ(0, objective(&value, g, nullptr, nullptr, spring->getJoints(), spring));
        EXPECT_NEAR(c.value, value, 1e-4f) << c.angle;
        EXPECT_NEAR(c.gradient, g[0], 1e-3f) << c.angle;
    }
}

TEST_F(ObjectiveOnAChain, PositionShareSplitsRowsAndGradient)
{
    tnConstraint* c = pointGoal("c", tip, elbow, 20, 5, 0);
    c->setObjectiveTypes(tnConstraint::align_frame, tnConstraint::point_to_point);
    // The goal stays at (20, 5, 0) but is turned by 0.5, so the position error is the same as
    // before and there is now an orientation error too.
    gMatrix goal = transform(0, 0, 0.5f, 20, 5, 0);
    c->setGoalTransform(&goal);
    struct Case {
        float share;
        int rows;
    } cases[] = {{1.0f, 3}, {0.0f, 6}, {0.5f, 9}};
    float full[12] = {};
    for (const Case& k : cases) {
        c->setPOWeight(k.share);
        // The goal is initialized again after each change of share, before the objective is
        // evaluated.
        InitializeGoal(c, 0);
        float value = 0, g[12] = {}, J[9 * 4];
        int columns = 0;
        EXPECT_EQ(k.rows, objective(&value, g, J, &columns, c->getJoints(), c)) << k.share;
        EXPECT_EQ(1, columns);
        if (k.share == 1.0f) {
            // The tip is 5 below the goal in y and level with it otherwise: 5 * 5 = 25.
            EXPECT_FLOAT_EQ(25.0f, value);
            std::copy(g, g + 3, full);
        }
        if (k.share == 0.5f) {
            // The y slope is 2 * (0 - 5) = -10 at full share and -5 at half.
            EXPECT_FLOAT_EQ(full[1] / 2, g[1]);
        }
    }
}

}  // namespace
