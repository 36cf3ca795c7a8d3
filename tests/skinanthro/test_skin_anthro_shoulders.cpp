// The shoulder correction on the skin-scaling rig: the upper arm's extent in the shoulder joint's
// frame, the part of "thorax_upper" it reshapes (its bounds on y and z) and the graded factors of
// each side, against positions worked out again in double precision.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "skinanthro/TorsoScaleRig.h"

namespace skinShouldersTest {

using torsoRig::Frame;
using torsoRig::Vec;

struct Side {
    const char* joint;
    const char* arm;
    double aboveAxis;  // the grading factor where y > 0
};
const Side kRight = {"right_upper_arm.proximal", "bicep_right", 0.75};
const Side kLeft = {"left_upper_arm.proximal", "bicep_left", 1.0};

class ShoulderCorrectionTest : public TorsoScaleRig {
protected:
    // The six extents of a mesh's vertices in a site's frame, worked out again.
    std::array<double, 6> extent(const std::string& siteName, const std::string& meshName)
    {
        std::array<double, 6> out = {1000, -1000, 1000, -1000, 1000, -1000};
        const Frame f = frameOf(siteName);
        for (const Vec& w : verticesWorld(meshName)) {
            const Vec p = f.in(w);
            for (int k = 0; k < 3; ++k) {
                out[2 * k] = std::min(out[2 * k], p[k]);
                out[2 * k + 1] = std::max(out[2 * k + 1], p[k]);
            }
        }
        return out;
    }

    // A vertex of thorax_upper put at p in a site's frame.
    void place(int node, const std::string& siteName, const Vec& p)
    {
        setVertexWorld(mesh("thorax_upper"), node, frameOf(siteName).out(p));
    }

    // thorax_upper as the correction should leave it, right side first, each pass on the last one's
    // result; counts[side][0] the nodes changed above the arm's axis, [1] those on or below it.
    std::vector<Vec> corrected(std::vector<Vec> nodes, double rD, double rB, int counts[2][2])
    {
        int side = 0;
        for (const Side& s : {kRight, kLeft}) {
            const auto span = extent(s.joint, s.arm);
            const double sD = (rD - 1) / span[4], sB = (rB - 1) / span[4];
            const Frame f = frameOf(s.joint);
            for (Vec& w : nodes) {
                Vec p = f.in(w);
                if (!(p[2] >= 0 && p[1] >= span[2] + 3.5 && p[1] <= span[3]))
                    continue;
                const double g = p[1] > 0 ? s.aboveAxis : 0.8;
                ++counts[side][p[1] > 0 ? 0 : 1];
                p[0] *= 1 + sD * p[2] * g;
                p[1] *= 1 + sB * p[2] * g;
                w = f.out(p);
            }
            ++side;
        }
        return nodes;
    }

    void fix(float rD, float rB)
    {
        anthroDimensions current = designed(), target = current;
        target.BICEP_D = current.BICEP_D * rD;
        target.BICEP_B = current.BICEP_B * rB;
        scaler->_fixShoulders_(current, target);
    }
};

TEST_F(ShoulderCorrectionTest, TheSpanIsTheMeshsExtentInTheSitesFrame)
{
    for (const Side& s : {kRight, kLeft}) {
        SCOPED_TRACE(s.arm);
        float span[6];
        scaler->_getSpan_(site(s.joint), mesh(s.arm), span);
        const auto expected = extent(s.joint, s.arm);
        for (int k = 0; k < 6; ++k)
            EXPECT_NEAR(expected[k], span[k], 1e-4) << k;
        // The arm mesh starts 2 cm out from the joint and spans its breadth about the axis.
        EXPECT_NEAR(2.0, span[4], 1e-4);
        EXPECT_NEAR(-span[2], span[3], 1e-4);
    }
    // A mesh without vertices, or none at all, has the empty extent.
    std::unique_ptr<tnMeshGeometry> empty(new tnMeshGeometry(0, 0, figure));
    for (tnMeshGeometry* m : {empty.get(), static_cast<tnMeshGeometry*>(nullptr)}) {
        float span[6] = {};
        scaler->_getSpan_(site(kRight.joint), m, span);
        EXPECT_EQ(std::vector<float>({1000, -1000, 1000, -1000, 1000, -1000}), std::vector<float>(span, span + 6));
    }
}

TEST_F(ShoulderCorrectionTest, UnchangedArmsMoveNoNode)
{
    const torsoRig::BodyState before = state();
    fix(1, 1);
    expectKept(before, state(), 1e-4);
}

// Nodes put about the bounds of the right side, with both arm ratios 1.5: the largest y of the arm
// mesh and its smallest y plus 3.5 are inside, z of 0 and more is inside.
TEST_F(ShoulderCorrectionTest, TheCorrectedRegionIsBoundedByTheArmsBreadthAndTheJoint)
{
    const auto span = extent(kRight.joint, kRight.arm);
    // The arm vertex with the largest y, copied exactly so that its y equals the extent's.
    tnMeshGeometry* arm = mesh(kRight.arm);
    const Frame f = frameOf(kRight.joint);
    int highest = 0;
    for (int i = 0; i < arm->getNumNodes(); ++i)
        if (f.in(vertexWorld(arm, i))[1] > f.in(vertexWorld(arm, highest))[1])
            highest = i;
    gVector top;
    arm->getNodeCoords(highest, top);
    tnMeshGeometry* thorax = mesh("thorax_upper");
    thorax->setNodeLocation(0, top);
    const Vec topInFrame = f.in(vertexWorld(arm, highest));
    ASSERT_EQ(span[3], topInFrame[1]);
    struct Case {
        const char* name;
        Vec at;
        bool changed;
    };
    const double lowest = span[2] + 3.5;
    const std::vector<Case> cases = {
        {"just above the largest y", torsoRig::plus(topInFrame, {0, 1e-3, 0}), false},
        {"just above the smallest y plus 3.5", {1, lowest + 1e-3, 1}, true},
        {"just below the smallest y plus 3.5", {1, lowest - 1e-3, 1}, false},
        {"just outside the joint", {3, 1, 1e-2}, true},
        {"just inside the joint", {3, 1, -1e-2}, false},
    };
    for (size_t i = 0; i < cases.size(); ++i)
        place(static_cast<int>(i) + 1, kRight.joint, cases[i].at);
    const std::vector<Vec> before = verticesWorld("thorax_upper");
    fix(1.5f, 1.5f);
    const std::vector<Vec> after = verticesWorld("thorax_upper");
    EXPECT_GT(torsoRig::distance(before[0], after[0]), 1.0) << "at the largest y";
    for (size_t i = 0; i < cases.size(); ++i) {
        const double moved = torsoRig::distance(before[i + 1], after[i + 1]);
        if (cases[i].changed)
            EXPECT_GT(moved, 1e-3) << cases[i].name;
        else
            EXPECT_LT(moved, 1e-5) << cases[i].name;
    }
}

// The right side grades with 0.75 above the arm's axis, the left with 1.0, both with 0.8 on or
// below it; the left pass reads what the right one left.
TEST_F(ShoulderCorrectionTest, EachSideGradesTheTorsoTowardTheArmsRatios)
{
    place(0, kRight.joint, {1, -1.0, 1.5});  // right, below the axis
    place(1, kLeft.joint, {1, 2.0, 1.0});    // left, above the axis
    const std::vector<Vec> before = verticesWorld("thorax_upper");
    int counts[2][2] = {};
    const std::vector<Vec> expected = corrected(before, 1.4, 0.7, counts);
    for (int side = 0; side < 2; ++side)
        for (int below = 0; below < 2; ++below)
            EXPECT_GT(counts[side][below], 0) << "side " << side << (below ? " below" : " above");
    fix(1.4f, 0.7f);
    const std::vector<Vec> after = verticesWorld("thorax_upper");
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_LE(torsoRig::distance(expected[i], after[i]), 1e-4) << "node " << i;
    EXPECT_GT(torsoRig::distance(before[0], after[0]), 0.1);
    EXPECT_GT(torsoRig::distance(before[1], after[1]), 0.1);
}

// A current arm dimension without a value gives its ratio 1, so no node moves.
TEST_F(ShoulderCorrectionTest, ArmDimensionsWithoutValuesMoveNothing)
{
    const torsoRig::BodyState before = state();
    anthroDimensions current = designed(), target = current;
    current.BICEP_D = 0;
    current.BICEP_B = -1;
    target.BICEP_D = 14;
    target.BICEP_B = 12;
    scaler->_fixShoulders_(current, target);
    expectKept(before, state(), 1e-4);
}

}  // namespace skinShouldersTest
