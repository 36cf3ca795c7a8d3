// Whole-body operations on the test human: releasing every control, turning the figure, the
// landmarks, and the body weight shared between the feet through the force tree.
#include <cmath>
#include <string>
#include <vector>

#include "InvDynamics.h"
#include "gList.h"
#include "support/MathAssertions.h"
#include "support/TestHuman.h"
#include "tnConstraint.h"
#include "tnFigPhys.h"
#include "tnMatrix.h"
#include "tnRotation.h"
#include "tnSegPhys.h"
#include "tnSitePhys.h"

namespace {

// Checks operations on the human as a whole against geometry and loads worked out independently in
// the test. Points are row vectors, so a chain of transforms is applied from left to right and row
// 3 of a matrix is its translation. The body tests set controls or move the figure, then read the
// state back through the human's getters and foot constraint. The weight tests need an order:
// build the force tree, find it through the figure's physical record, place the centre of mass,
// then distribute the weight and read the forces at the toes.
gVector translationOf(const gMatrix& m) { return gVector(m.m[3][0], m.m[3][1], m.m[3][2]); }

// Computes p * m for a point: the rotation rows weighted by the coordinates, plus row 3. With no
// rotation and a translation of (50, 0, -20), the point (1, 0, 0) becomes (51, 0, -20).
gVector rowTimes(const gVector& p, const gMatrix& m)
{
    gVector out;
    for (int c = 0; c < 3; ++c)
        out.v[c] = p[0] * m.m[0][c] + p[1] * m.m[1][c] + p[2] * m.m[2][c] + m.m[3][c];
    return out;
}

::testing::AssertionResult near(const gVector& a, const gVector& b, float tolerance)
{
    // The tolerance applies to each axis separately, not to the distance, and a difference equal
    // to it still passes. The first axis beyond it ends the loop, but the message prints both
    // points in full.
    for (int i = 0; i < 3; ++i)
        if (std::fabs(a[i] - b[i]) > tolerance)
            return ::testing::AssertionFailure() << "(" << a[0] << ", " << a[1] << ", " << a[2]
                                                 << ") vs (" << b[0] << ", " << b[1] << ", " << b[2] << ")";
    return ::testing::AssertionSuccess();
}

}  // namespace

class WholeBodyTest : public MadeHumanTest {};

TEST_F(WholeBodyTest, BodyNeutralReleasesEveryControl)
{
    // The figure's own location serves as a ready-made world goal for the head and eyes.
    gMatrix goal;
    figure->getLocation(goal);
    human->setBalanceControl(tnHuman::FOLLOW_FEET, 0.3f, 0.4f);
    human->setFootControl(tnHuman::LEFT, tnHuman::FOOT_HOLD_REL_WORLD, nullptr);
    human->setFootControl(tnHuman::RIGHT, tnHuman::FOOT_HOLD_REL_HUMAN, nullptr);
    human->setArmControl(tnHuman::LEFT, tnHuman::ARM_HIPS, tnHuman::ARM_WAIST, nullptr, nullptr);
    human->setTorsoControl(tnHuman::TORSO_KEEP_VERTICAL);
    human->setPelvisControl(tnHuman::PELVIS_HOLD_ORIENTATION);
    human->setRootControl(tnHuman::ROOT_ENABLE);
    human->setKneeControl(tnHuman::RIGHT, tnHuman::KNEE_KEEP_VERTICAL);
    human->setHeadControl(tnHuman::HEAD_FIXATE, &goal, nullptr);
    human->setEyesControl(tnHuman::EYES_FIXATE, &goal, nullptr);
    human->setTorsoCentered(1);
    human->setNeckCentered(1);

    EXPECT_EQ(1, human->bodyNeutral());
    // The got values are read when the table is built, so the table has to come after bodyNeutral.
    struct Row {
        const char* what;
        int got, want;
    };
    // Two rows are not plain releases: the root control, enabled above, must end disabled, and the
    // left arm's base must return from the waist to the shoulder. Support is expected to be seated
    // although the test never set it.
    const Row rows[] = {
        {"balance", human->getBalanceControlType(), tnHuman::RELEASE_BALANCE},
        {"support", human->getSupport(), tnHuman::SEATED},
        {"left foot", human->getFootControlType(0), tnHuman::FOOT_RELEASE},
        {"right foot", human->getFootControlType(1), tnHuman::FOOT_RELEASE},
        {"left hand", human->getArmControlType(0), tnHuman::ARM_RELEASE},
        {"left hand base", human->getArmControlBase(0), tnHuman::ARM_SHOULDER},
        {"right hand", human->getArmControlType(1), tnHuman::ARM_RELEASE},
        {"torso", human->getTorsoControlType(), tnHuman::TORSO_RELEASE},
        {"pelvis", human->getPelvisControlType(), tnHuman::PELVIS_RELEASE},
        {"root", human->getRootControlType(), tnHuman::ROOT_DISABLE},
        {"head", human->getHeadControlType(), tnHuman::HEAD_RELEASE},
        {"eyes", human->getEyesControlType(), tnHuman::EYES_RELEASE},
        {"left knee", human->getKneeControlType(0), tnHuman::KNEE_RELEASE},
        {"right knee", human->getKneeControlType(1), tnHuman::KNEE_RELEASE},
        {"torso centring", human->getTorsoCentered(), 0},
        {"neck centring", human->getNeckCentered(), 0},
    };
    // EXPECT lets the loop go on, so one run lists every control that was left in the wrong state,
    // by its label.
    for (const Row& row : rows)
        EXPECT_EQ(row.want, row.got) << row.what;
}

// In the human's own frame the root stays and every point turns about the axis taken in that frame;
// about the world axis the root itself swings round the origin. A goal held in the world moves with the figure.
TEST_F(WholeBodyTest, RotateByTurnsInTheHumansFrameOrTheWorlds)
{
    gMatrix start;
    figure->getLocation(start);
    // The figure is shifted sideways because at the world origin a turn about its own root and one
    // about the world axis would put the root in the same place.
    start.m[3][0] += 50;
    start.m[3][2] -= 20;
    ASSERT_EQ(1, human->setLocation(start));
    // Holding the left foot in the world gives the foot constraint a goal whose movement can be
    // checked after the turn.
    human->setFootControl(tnHuman::LEFT, tnHuman::FOOT_HOLD_REL_WORLD, nullptr);

    gVector axis(0, 1, 0);
    const float angle = 0.7f;
    gMatrix turn;
    axisangletomatrix(turn.m, axis.v, angle);
    // Both positions are taken before the turn, since the expected results are computed from them.
    const gVector head = where("bottom_head.base");
    gVector rootBefore = translationOf(start);

    ASSERT_EQ(1, human->rotateBy(angle, axis, 0));
    gMatrix after;
    figure->getLocation(after);
    EXPECT_TRUE(near(rootBefore, translationOf(after), 1e-3f));
    gMatrix inverse;
    inverthomomatrix(inverse.m, start.m);
    // The head point goes into the starting frame by the inverse, is turned there, and returns to
    // the world by the start matrix. With row vectors that is head * inverse * turn * start, read
    // from left to right.
    EXPECT_TRUE(near(rowTimes(rowTimes(rowTimes(head, inverse), turn), start),
                     where("bottom_head.base"), 1e-3f));
    gMatrix footGoal, foot;
    // If the goal had stayed where it was, the turned foot would now be away from it and the
    // constraint would pull the leg back.
    ASSERT_NE(0, human->getFootConstraint(0)->getGoalTransform(&footGoal));
    ASSERT_NE(0, human->getFootConstraint(0)->getEndEffectorTransform(&foot));
    EXPECT_TRUE(near(translationOf(foot), translationOf(footGoal), 1e-3f));

    // The flag 1 selects the world axis. The position recorded before the first turn is still
    // valid as the starting point, because that turn was just shown to leave the root in place.
    ASSERT_EQ(1, human->rotateBy(angle, axis, 1));
    figure->getLocation(after);
    EXPECT_TRUE(near(rowTimes(rootBefore, turn), translationOf(after), 1e-3f));
}

TEST_F(WholeBodyTest, LandmarksNameTheHumansParts)
{
    // Landmarks must give the very same objects as the individual getters, where side 0 is left
    // and 1 is right.
    EXPECT_EQ(human->getToesSite(1), human->getLandmarkSite(tnHuman::LM_RIGHT_TOES));
    EXPECT_EQ(human->getPalmSite(0), human->getLandmarkSite(tnHuman::LM_LEFT_PALM));
    EXPECT_EQ(human->getHipHandleSite(1), human->getLandmarkSite(tnHuman::LM_RIGHT_HIP_HANDLE));
    EXPECT_EQ(figure->getCOMSite(), human->getLandmarkSite(tnHuman::LM_CENTER_OF_MASS));
    EXPECT_EQ(human->getHPointSite(), human->getLandmarkSite(tnHuman::LM_H_POINT));
    // A landmark value outside the known ones yields null, here 14 for sites and 6 for joints
    // below.
    EXPECT_EQ(nullptr, human->getLandmarkSite(static_cast<tnHuman::landmarkSite>(14)));
    EXPECT_EQ(human->getElbowJoint(1), human->getLandmarkJoint(tnHuman::LM_RIGHT_ELBOW));
    EXPECT_EQ(human->getKneeJoint(0), human->getLandmarkJoint(tnHuman::LM_LEFT_KNEE));
    EXPECT_EQ(nullptr, human->getLandmarkJoint(static_cast<tnHuman::landmarkJoint>(6)));
}

class WeightDistributionTest : public MadeHumanTest {
protected:
    // Segment masses are in grams; the sum is scaled to kilograms, so 70000 g gives 70. Callers
    // multiply by gravity to get a force.
    float bodyWeight()
    {
        float grams = 0;
        for (tnSegment* s : gList::snapshot<tnSegment>(figure->getSegments()))
            grams += s->getMass();
        return grams * 0.001f;
    }
    gVector force(const char* site)
    {
        float f[3];
        // The parameter hides the fixture's site method of the same name, so the lookup has to go
        // through this.
        this->site(site)->getPhysical()->getGlobalForce(f);
        return gVector(f[0], f[1], f[2]);
    }
};

TEST_F(WeightDistributionTest, WithoutAForceTreeItIsRefused)
{
    // No tree has been built, so the call returns 0 and reports exactly one error.
    EXPECT_EQ(0, human->computeWeightDistribFID());
    EXPECT_EQ(std::vector<std::string>{"ERROR: you have to define the force tree first\n"}, errors());
}

// With the centre of mass midway each foot carries half the weight; over one foot that foot
// carries it all. The tree collects both loads.
TEST_F(WeightDistributionTest, NearerFootCarriesMore)
{
    // Creating the tree and finding it from the figure's physical record are separate steps, and
    // both must succeed before weight can be distributed.
    ASSERT_EQ(1, human->createWholeBodyForceTreeFID());
    ASSERT_EQ(1, figure->getPhysical()->findFIDForceTree());
    const float weight = bodyWeight();
    ASSERT_GT(weight, 0.0f);
    const float g = env->getGravity();
    const gVector right = where("right_foot.toes"), left = where("left_foot.toes");
    // The centre of mass is put halfway between the toes in x and z. With 70 kg and a gravity of
    // 9.8, each foot should then get 343 along positive y and nothing sideways.
    comAt(gVector((right[0] + left[0]) / 2, 0, (right[2] + left[2]) / 2));
    ASSERT_EQ(1, human->computeWeightDistribFID());
    EXPECT_TRUE(near(gVector(0, g * weight / 2, 0), force("right_foot.toes"), 1e-3f));
    EXPECT_TRUE(near(gVector(0, g * weight / 2, 0), force("left_foot.toes"), 1e-3f));
    // The feet's segment records read the loads from the tree, in world axes.
    double local[3], rightFoot[3], leftFoot[3];
    ASSERT_EQ(1, segment("right_foot")->getPhysical()->getExternalForceFID(local, rightFoot));
    ASSERT_EQ(1, segment("left_foot")->getPhysical()->getExternalForceFID(local, leftFoot));
    // The two segment readings together must give the whole weight, 686 in the same example.
    EXPECT_NEAR(g * weight, rightFoot[1] + leftFoot[1], 1e-3f);
    EXPECT_TRUE(errors().empty());

    // Over the right toes the right foot takes the larger share.
    comAt(right);
    // Loads add up at the sites from one call to the next, so the second call's share is the
    // difference from these readings. Without the subtraction the two feet would total twice the
    // weight, 1372 instead of 686.
    const gVector rightBefore = force("right_foot.toes"), leftBefore = force("left_foot.toes");
    ASSERT_EQ(1, human->computeWeightDistribFID());
    const float rightShare = force("right_foot.toes")[1] - rightBefore[1];
    const float leftShare = force("left_foot.toes")[1] - leftBefore[1];
    EXPECT_GT(rightShare, leftShare);
    EXPECT_NEAR(g * weight, rightShare + leftShare, 1e-3f);
}

TEST_F(WeightDistributionTest, ForceTreeNeedsItsStartSite)
{
    ASSERT_EQ(1, human->createWholeBodyForceTreeFID());
    // Building a second time must replace the tree, not add another, so the environment still
    // lists one.
    ASSERT_EQ(1, human->createWholeBodyForceTreeFID());
    EXPECT_EQ(1u, gList::snapshot<InvDynamics>(env->getForceTreesID()).size());
    // The tree holds the segments between its start and its branch ends, not those beyond.
    EXPECT_EQ(1, figure->isSegmentInForceTreeFID(segment("right_foot")));
    EXPECT_EQ(1, figure->isSegmentInForceTreeFID(segment("left_palm")));
    EXPECT_EQ(0, figure->isSegmentInForceTreeFID(segment("left_finger00")));
    // The start site is looked up by name, so renaming it makes the next build fail. The earlier
    // tree must be gone as well: neither the figure nor the environment may still offer one.
    site("lower_torso.proximal")->setName("elsewhere");
    EXPECT_EQ(0, human->createWholeBodyForceTreeFID());
    EXPECT_EQ(std::vector<std::string>{"ERROR: The force tree start site is NULL\n"}, errors());
    EXPECT_EQ(0, figure->getPhysical()->findFIDForceTree());
    EXPECT_EQ(nullptr, env->getForceTreesID());
}

TEST_F(WeightDistributionTest, ForceTreeNeedsEveryBranchEnd)
{
    // Renaming one branch end breaks a single branch, yet the whole build is refused and no
    // partial tree can be found. The two errors come in this order, the second giving the name
    // that was looked for.
    segment("bottom_head")->setName("skull");
    EXPECT_EQ(0, human->createWholeBodyForceTreeFID());
    EXPECT_EQ((std::vector<std::string>{
                  "ERROR: the end segment is nul \n",
                  "ERROR: Can not add the branch with end segment human.bottom_head to the force tree\n"}),
              errors());
    EXPECT_EQ(0, figure->getPhysical()->findFIDForceTree());
    // Dropping the build errors leaves only the refusal from the next call to compare.
    messages.clear();
    EXPECT_EQ(0, human->computeWeightDistribFID());
    EXPECT_EQ(std::vector<std::string>{"ERROR: you have to define the force tree first\n"}, errors());
}
