// Posture queries measured on poses built site by site: each case moves a few sites of the upright
// pose and expects the angle it was built with.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

#include "support/PostureHuman.h"
#include "TestAngles.h"

namespace {

constexpr float kTol = 1e-4f;

using Q = tnHuman;

// Where a limb of the given length from the joint points along (0, -cos a, sin a) rotated into the
// body: forward for the arm and thigh, backward for the shank.
gVector along(const gVector& from, float length, float x, float y, float z)
{
    return gVector(from[0] + length * x, from[1] + length * y, from[2] + length * z);
}

}  // namespace

TEST_F(PostureHumanTest, UprightPoseMeasuresZeroEverywhereItIsDefined)
{
    const Q::postureQueryType zeroes[] = {
        Q::headFlexion,       Q::headRotation,       Q::headLateralBend, Q::shoulderFlexion,
        Q::shoulderAbduction, Q::shoulderHorizontal, Q::elbowFlexion,    Q::trunkFlexion,
        Q::trunkTwist,        Q::trunkLateralBend,   Q::hipFlexion,      Q::hipAbduction,
        Q::hipHorizontal,     Q::kneeFlexion,        Q::ankleFlexion,    Q::footTilt};
    for (Q::postureQueryType type : zeroes)
        for (int side : {Q::LEFT, Q::RIGHT})
            for (int offset : {0, 1})
                EXPECT_NEAR(0.0f, query(type, side, offset), kTol)
                    << "type " << type << " side " << side << " offset " << offset;
    // A type outside the table measures nothing.
    EXPECT_EQ(0.0f, query(static_cast<Q::postureQueryType>(21), Q::LEFT));
    EXPECT_EQ(0.0f, query(static_cast<Q::postureQueryType>(-1), Q::LEFT));
}

TEST_F(PostureHumanTest, ElbowAndKneeFlexionFromStraightToFoldedBack)
{
    struct Case {
        float bend;  // radians
        float expect;
    } cases[] = {{0, 0}, {kPi / 4, kPi / 4}, {kPi / 2, kPi / 2}, {2.5f, 2.5f}, {kPi, -kPi}};
    for (const Case& c : cases) {
        for (int s : {Q::LEFT, Q::RIGHT}) {
            standUpright();
            const gVector elbow = side(s, 20, 118, 0), knee = side(s, 10, 55, 0);
            // Folded back exactly: the forearm runs straight back up the upper arm.
            const gVector wrist = c.bend == kPi
                                      ? along(elbow, 25, 0, 1, 0)
                                      : along(elbow, 25, 0, -std::cos(c.bend), std::sin(c.bend));
            const gVector ankle = c.bend == kPi
                                      ? along(knee, 45, 0, 1, 0)
                                      : along(knee, 45, 0, -std::cos(c.bend), -std::sin(c.bend));
            arm(s, elbow, wrist);
            leg(s, knee, ankle);
            EXPECT_NEAR(c.expect, query(Q::elbowFlexion, s), kTol) << c.bend << " side " << s;
            EXPECT_NEAR(c.expect, query(Q::kneeFlexion, s), kTol) << c.bend << " side " << s;
        }
    }
}

TEST_F(PostureHumanTest, SideTwoMeasuresNothingForSideQueriesOnly)
{
    arm(Q::LEFT, side(Q::LEFT, 20, 148, 30), side(Q::LEFT, 20, 148, 55));
    arm(Q::RIGHT, side(Q::RIGHT, 20, 148, 30), side(Q::RIGHT, 20, 148, 55));
    ASSERT_NEAR(kPi / 2, query(Q::shoulderFlexion, Q::LEFT), kTol);
    for (int type = Q::shoulderFlexion; type <= Q::footTilt; ++type) {
        if (type < Q::trunkFlexion || type > Q::trunkLateralBend) {
            EXPECT_EQ(0.0f, query(static_cast<Q::postureQueryType>(type), Q::NO_SIDE)) << type;
        }
    }

    // Twisted shoulders: the trunk queries ignore the side.
    const float twist = 0.4f;
    for (int s : {Q::LEFT, Q::RIGHT})
        placeSide(s, "%s_clavicle.acromion",
                  side(s, 18 * std::cos(twist), 150, (s == Q::LEFT ? -18 : 18) * std::sin(twist)));
    EXPECT_NEAR(twist, query(Q::trunkTwist, Q::NO_SIDE), kTol);
    EXPECT_NEAR(twist, query(Q::trunkTwist, Q::LEFT), kTol);
}

// The trunk leaning by an angle: sideways (to the left) or forward, shoulders 50 above the hips.
TEST_F(PostureHumanTest, TrunkLateralBendAndFlexion)
{
    auto leanShoulders = [&](float dx, float dy, float dz) {
        for (int s : {Q::LEFT, Q::RIGHT})
            placeSide(s, "%s_clavicle.acromion",
                      gVector((s == Q::LEFT ? 18.0f : -18.0f) + dx, 100 + dy, dz));
    };
    for (float bend : {0.0f, 0.3f, -0.3f, 1.2f, 2.0f, 3.0f}) {
        leanShoulders(50 * std::sin(bend), 50 * std::cos(bend), 0);
        EXPECT_NEAR(std::fabs(bend), query(Q::trunkLateralBend), kTol) << bend;
    }
    // Shoulders exactly at hip height.
    leanShoulders(50, 0, 0);
    EXPECT_EQ(kPi / 2, query(Q::trunkLateralBend));

    // Flexion stays continuous past the horizontal, just below pi forward and just above -pi
    // backward.
    for (float bend : {0.0f, 0.5f, -0.5f, 1.4f, 2.2f, 3.1f, -3.1f, -2.0f}) {
        leanShoulders(0, 50 * std::cos(bend), 50 * std::sin(bend));
        EXPECT_NEAR(bend, query(Q::trunkFlexion), kTol) << bend;
    }
}

TEST_F(PostureHumanTest, ShoulderAnglesFollowTheArmInEachPlane)
{
    for (int s : {Q::LEFT, Q::RIGHT}) {
        const gVector shoulder = side(s, 20, 148, 0);
        const float out = s == Q::LEFT ? 1.0f : -1.0f;  // outward along x
        for (float a : {0.5f, -0.5f, 1.5f, 2.5f}) {
            standUpright();
            arm(s, along(shoulder, 30, 0, -std::cos(a), std::sin(a)), side(s, 20, 0, 0));
            EXPECT_NEAR(a, query(Q::shoulderFlexion, s), kTol) << a << " side " << s;
            // Out to the side, or across the body for a negative angle.
            arm(s, along(shoulder, 30, out * std::sin(a), -std::cos(a), 0), side(s, 20, 0, 0));
            EXPECT_NEAR(a, query(Q::shoulderAbduction, s), kTol) << a << " side " << s;
            // Raised to the horizontal, turned outward from forward, or across for a negative
            // angle.
            arm(s, along(shoulder, 30, out * std::sin(a), 0, std::cos(a)), side(s, 20, 0, 0));
            EXPECT_NEAR(a, query(Q::shoulderHorizontal, s), kTol) << a << " side " << s;
        }
        // The elbow straight above or below the shoulder point has no horizontal direction.
        standUpright();
        EXPECT_EQ(0.0f, query(Q::shoulderHorizontal, s));
    }
}

TEST_F(PostureHumanTest, HipAnglesStayContinuousPastTheHorizontal)
{
    for (int s : {Q::LEFT, Q::RIGHT}) {
        const gVector hip = side(s, 10, 100, 0);
        const float out = s == Q::LEFT ? 1.0f : -1.0f;
        for (float a : {0.0f, 0.5f, -0.5f, 1.5f, 2.0f, -2.0f, 3.0f}) {
            standUpright();
            leg(s, along(hip, 45, out * std::sin(a), -std::cos(a), 0), side(s, 10, 0, 0));
            EXPECT_NEAR(a, query(Q::hipAbduction, s), kTol) << a << " side " << s;
            if (a >= 0) {
                leg(s, along(hip, 45, 0, -std::cos(a), std::sin(a)), side(s, 10, 0, 0));
                EXPECT_NEAR(a, query(Q::hipFlexion, s), kTol) << a << " side " << s;
            }
            // Level with the hip, turned from forward towards outward (across for a negative
            // angle).
            leg(s, along(hip, 45, out * std::sin(a), 0, std::cos(a)), side(s, 10, 0, 0));
            EXPECT_NEAR(a, query(Q::hipHorizontal, s), kTol) << a << " side " << s;
        }
        // A thigh bent straight back measures negative flexion.
        standUpright();
        leg(s, along(hip, 45, 0, -std::cos(0.4f), -std::sin(0.4f)), side(s, 10, 0, 0));
        EXPECT_NEAR(-0.4f, query(Q::hipFlexion, s), kTol);
    }
}

TEST_F(PostureHumanTest, HeadAnglesAgainstTheWorldAndAgainstTheTorso)
{
    for (float a : {0.3f, -0.3f, 1.0f}) {
        head(gVector(0, -std::sin(a), std::cos(a)), gVector(0, std::cos(a), std::sin(a)));
        for (int offset : {0, 1})
            EXPECT_NEAR(a, query(Q::headFlexion, Q::NO_SIDE, offset), kTol) << a << " " << offset;
        head(gVector(std::sin(a), 0, std::cos(a)), gVector(0, 1, 0));
        for (int offset : {0, 1})
            EXPECT_NEAR(std::fabs(a), query(Q::headRotation, Q::NO_SIDE, offset), kTol) << a;
        head(gVector(0, 0, 1), gVector(std::sin(a), std::cos(a), 0));
        for (int offset : {0, 1})
            EXPECT_NEAR(std::fabs(a), query(Q::headLateralBend, Q::NO_SIDE, offset), kTol) << a;
    }

    // With the trunk bent sideways and the head upright, only the torso-relative bend sees the
    // trunk's lean; any offset but 0 measures against the torso.
    head(gVector(0, 0, 1), gVector(0, 1, 0));
    const float lean = 0.3f;
    for (int s : {Q::LEFT, Q::RIGHT})
        placeSide(s, "%s_clavicle.acromion",
                  gVector((s == Q::LEFT ? 18.0f : -18.0f) + 50 * std::sin(lean),
                          100 + 50 * std::cos(lean), 0));
    EXPECT_NEAR(0.0f, query(Q::headLateralBend, Q::NO_SIDE, Q::queryAbsolute), kTol);
    EXPECT_NEAR(lean, query(Q::headLateralBend, Q::NO_SIDE, Q::queryRelative), kTol);
    EXPECT_EQ(query(Q::headLateralBend, Q::NO_SIDE, 1), query(Q::headLateralBend, Q::NO_SIDE, 7));
    EXPECT_EQ(query(Q::headFlexion, Q::NO_SIDE, 1), query(Q::headFlexion, Q::NO_SIDE, -2));
}

// The upper arm exactly along the outward axis leaves no plane of its own: the rotation is read
// against forward and the trunk direction.
TEST_F(PostureHumanTest, UpperArmRotationAlongTheOutwardAxisUsesTheTrunkReferences)
{
    for (float rho : {0.4f, -0.4f, 1.2f}) {
        const gVector elbow(50, 148, 0);  // straight out to the left of the shoulder point
        place("left_upper_arm.distal", frame(gVector(0, std::cos(rho), std::sin(rho)),
                                             gVector(0, -std::sin(rho), std::cos(rho)), elbow));
        EXPECT_NEAR(rho, query(Q::upperArmRotation, Q::LEFT), kTol) << rho;
    }
}

// On random limb directions elbow and knee flexion match the angle between the segments computed
// in double precision.
TEST_F(PostureHumanTest, HingeFlexionMatchesTheSegmentAngleOnRandomPoses)
{
    std::mt19937 random(4711);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    auto direction = [&]() {
        gVector v;
        do
            v = gVector(unit(random), unit(random), unit(random));
        while (v.mag() < 0.2f);
        v.normalize();
        return v;
    };
    auto bend = [](const gVector& first, const gVector& second) {
        const double dot = double(first[0]) * second[0] + double(first[1]) * second[1] +
                           double(first[2]) * second[2];
        return std::acos(std::max(-1.0, std::min(1.0, dot)));
    };
    for (int trial = 0; trial < 200; ++trial) {
        const int s = trial % 2 ? Q::RIGHT : Q::LEFT;
        const gVector u = direction(), f = direction(), t = direction(), k = direction();
        const gVector elbow = along(side(s, 20, 148, 0), 30, u[0], u[1], u[2]);
        const gVector knee = along(side(s, 10, 100, 0), 45, t[0], t[1], t[2]);
        arm(s, elbow, along(elbow, 25, f[0], f[1], f[2]));
        leg(s, knee, along(knee, 45, k[0], k[1], k[2]));
        EXPECT_NEAR(bend(u, f), query(Q::elbowFlexion, s), 2e-3) << trial;
        EXPECT_NEAR(bend(t, k), query(Q::kneeFlexion, s), 2e-3) << trial;
    }
}

// Turning a limb about its own axis, bending the wrist and tilting the foot, one site frame or
// point at a time on the upright pose; both sides mirror each other.
TEST_F(PostureHumanTest, LimbRotationsWristAndFoot)
{
    for (int s : {Q::LEFT, Q::RIGHT}) {
        const float out = s == Q::LEFT ? 1.0f : -1.0f;
        const gVector wrist = side(s, 20, 93, 0);
        for (float a : {0.3f, -0.3f, 0.9f}) {
            standUpright();
            // The elbow and knee reference axes turned from forward towards outward.
            place(sided(s, "%s_upper_arm.distal"), frame(gVector(out * std::sin(a), 0, std::cos(a)),
                                                         gVector(0, 1, 0), side(s, 20, 118, 0)));
            place(sided(s, "%s_upper_leg.distal"), frame(gVector(out * std::sin(a), 0, std::cos(a)),
                                                         gVector(0, 1, 0), side(s, 10, 55, 0)));
            EXPECT_NEAR(a, query(Q::upperArmRotation, s), kTol) << a << " side " << s;
            EXPECT_NEAR(a, query(Q::thighRotation, s), kTol) << a << " side " << s;

            // The hand bent towards the palm (inward), then sideways along the palm.
            placeSide(s, "%s_palm.f22", along(wrist, 8, -out * std::sin(a), -std::cos(a), 0));
            EXPECT_NEAR(a, query(Q::wristFlexion, s), kTol) << a << " side " << s;
            placeSide(s, "%s_palm.f22", along(wrist, 8, 0, -std::cos(a), std::sin(a)));
            EXPECT_NEAR(-a, query(Q::wristDeviation, s), kTol) << a << " side " << s;

            // The foot pointed down, then its sole tilted outward about the toe line.
            const gVector normal = side(s, 10, 2, 5);
            place(sided(s, "%s_foot.normal"),
                  frame(gVector(1, 0, 0), gVector(0, -std::sin(a), std::cos(a)), normal));
            placeSide(s, "%s_toes.toetip", along(normal, 13, 0, -std::sin(a), std::cos(a)));
            EXPECT_NEAR(a, query(Q::ankleFlexion, s), kTol) << a << " side " << s;
            standUpright();
            place(sided(s, "%s_foot.normal"),
                  frame(gVector(std::cos(a), -out * std::sin(a), 0), gVector(0, 0, 1), normal));
            EXPECT_NEAR(-a, query(Q::footTilt, s), kTol) << a << " side " << s;

            // The forearm held forward, the palm turned about it.
            standUpright();
            const gVector elbow = side(s, 20, 118, 0);
            const gVector front = along(elbow, 25, 0, 0, 1);
            arm(s, elbow, front);
            placeSide(s, "%s_palm.f22", along(front, 8, 0, 0, 1));
            placeSide(s, "%s_palm.f44", front);
            placeSide(s, "%s_palm.f11", along(front, 4, std::sin(a), std::cos(a), 0));
            EXPECT_NEAR(std::fabs(a), query(Q::forearmRotation, s), kTol) << a << " side " << s;
        }
    }
}
