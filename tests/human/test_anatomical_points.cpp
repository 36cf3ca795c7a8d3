// Anatomical points, axes and directions read from the named sites of a posed test human, and the
// vector primitives whose degenerate cases the posture queries rely on.
#include <gtest/gtest.h>

#include <array>
#include <vector>
#include <algorithm>
#include <cmath>
#include <random>

#include "human/tnAnatomicalPoints.h"
#include "support/PostureHuman.h"
#include "TestAngles.h"
#include "tnFigureImp.h"
#include "tnLandmark.h"
#include "skin/SkinAccess.h"
#include "tnSmoothSkin.h"

namespace {

using A = tnAnatomicalPoints;

// A tolerance of 0 asks for exact equality. The checks do not stop at a failure, so one bad vector
// reports all its wrong components.
void expectVector(const gVector& expected, const gVector& actual, float tolerance, const char* what)
{
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(expected[c], actual[c], tolerance) << what << " component " << c;
}

}  // namespace

TEST(AnatomicalPrimitives, DegenerateCasesKeepTheirDefinedValues)
{
    const gVector zero, x(1, 0, 0), y(0, 1, 0);
    // The expected values fit an angle taken from the chord between the normalised vectors, 2 *
    // asin(chord / 2). A zero vector against a unit one has chord 1, which gives 2 * asin(0.5) =
    // pi/3, and two zero vectors have chord 0 and so angle 0. Lengths do not matter, as the 3 and
    // 0.5 long pair shows.
    struct Case {
        gVector a, b;
        float angle;
    } cases[] = {{zero, x, kPi / 3},
                 {x, zero, kPi / 3},
                 {zero, zero, 0},
                 {x, gVector(-1, 0, 0), kPi},
                 {x, y, kPi / 2},
                 {gVector(3, 0, 0), gVector(0, 0, -0.5f), kPi / 2},
                 {x, gVector(1, 1, 0), kPi / 4}};
    for (const Case& c : cases)
        EXPECT_NEAR(c.angle, A::angle(c.a, c.b), 1e-6f) << c.a[0] << c.a[1] << c.a[2];
    // Opposite directions whose chord rounds past 2 stay at pi, never NaN.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    for (int i = 0; i < 1000; ++i) {
        const gVector v(unit(random), unit(random), unit(random));
        const float opposite = A::angle(v, gVector(-v[0], -v[1], -v[2]));
        // A NaN ends the test at once, while a value merely off from pi is reported and the loop
        // goes on. The fixed seed gives the same vectors on each run, so the printed index is
        // enough to find the case again.
        ASSERT_FALSE(std::isnan(opposite)) << i;
        EXPECT_NEAR(kPi, opposite, 1e-6f) << i;
    }
    EXPECT_TRUE(A::equal(zero, A::normalise(zero)));
    // The cross product of parallel vectors is zero, so this reaches normalise with no length to
    // divide by, and the result must stay zero.
    EXPECT_TRUE(A::equal(zero, A::normalise(A::cross(x, gVector(2, 0, 0)))));
    const gVector p(1, 2, 3);
    // The line runs through the first argument along the second, and the result is its point
    // nearest the third. With no direction the line shrinks to p itself.
    EXPECT_TRUE(A::equal(p, A::nearestPoint(p, zero, gVector(7, 8, 9))));
    // From (1, 2, 3) along y, the point level with (4, 5, 6) is (1, 5, 3). The direction has
    // length 2, so it must be normalised or divided out, otherwise the step of 3 would come out
    // wrong.
    expectVector(gVector(1, 5, 3), A::nearestPoint(p, gVector(0, 2, 0), gVector(4, 5, 6)), 0,
                 "nearest");
    // Removes the part of p along the normal. Neither the length nor the sign of the normal (0,
    // -3, 0) affects the result.
    expectVector(gVector(1, 0, 3), A::project(p, gVector(0, -3, 0)), 0, "project");
    // Going from p to the last point is +4 in y, and the direction points down, so the signed
    // distance is -4. The direction's length of 5 does not scale it.
    EXPECT_FLOAT_EQ(-4.0f, A::offsetAlong(p, gVector(0, -5, 0), gVector(0, 6, 0)));
    // The first argument is taken from the second: (4, 3, 2) - (1, 1, 1) = (3, 2, 1).
    expectVector(gVector(3, 2, 1), A::difference(gVector(1, 1, 1), gVector(4, 3, 2)), 0,
                 "difference");
    expectVector(gVector(0, 0, 1), A::cross(x, y), 0, "cross");
}

TEST_F(PostureHumanTest, UprightAxesFaceForwardWithTheLeftAtPlusX)
{
    const A a(figure);
    const gVector x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
    const float e = 1e-5f;
    expectVector(y, A::up(), e, "up");
    expectVector(y, a.trunkDirection(), e, "trunk");
    expectVector(z, a.forward(), e, "forward");
    expectVector(x, a.lateral(), e, "lateral");
    expectVector(x, a.shoulderDirection(), e, "shoulders");
    expectVector(x, a.hipDirectionHorizontal(), e, "hips");
    expectVector(z, a.gaze(), e, "gaze");
    expectVector(x, a.headLeft(), e, "head left");
    expectVector(y, a.headUp(), e, "head up");
    expectVector(z, a.pelvisForward(), e, "pelvis forward");
    expectVector(gVector(0, -1, 0), a.pelvisDown(), e, "pelvis down");
    expectVector(y, a.soleNormal(tnHuman::RIGHT), e, "sole");
    // Outward points away from the midline, so its sign follows the side: +x for a left limb and
    // -x for a right one.
    expectVector(x, a.outward(A::ARM, tnHuman::LEFT), e, "left outward");
    expectVector(gVector(-1, 0, 0), a.outward(A::LEG, tnHuman::RIGHT), e, "right outward");
    expectVector(gVector(0, -1, 0), a.upperArm(tnHuman::RIGHT), e, "upper arm");
    // The midpoint of the two acromions. The right one stands at x = -18 and the left mirrors it,
    // so x cancels and the height of 150 remains.
    expectVector(gVector(0, 150, 0), a.midShoulder(), 1e-4f, "mid-shoulder");
    expectVector(gVector(-10, 100, 0), a.at(A::HIP_POINT, tnHuman::RIGHT), 1e-4f, "right hip");
}

TEST_F(PostureHumanTest, NoSideAndMissingSitesGiveZeroVectors)
{
    const A a(figure);
    const gVector zero;
    // Walks the enum by number, so it relies on the points from ACROMION to FOOT_NORMAL having
    // consecutive values. A point added outside that range would not be tested.
    for (int p = A::ACROMION; p <= A::FOOT_NORMAL; ++p)
        EXPECT_TRUE(A::equal(zero, a.at(static_cast<A::point>(p), tnHuman::NO_SIDE))) << p;
    EXPECT_TRUE(A::equal(zero, a.elbowReference(tnHuman::NO_SIDE)));
    // A number that is no side at all has to be handled like NO_SIDE.
    EXPECT_TRUE(A::equal(zero, a.soleNormal(7)));
    EXPECT_TRUE(A::equal(zero, a.upperArm(tnHuman::NO_SIDE)));

    // Without its sight site (a human makes that again at once, but not without its head) the
    // head's axes are zero and the queries stay finite.
    RenameSegment(segment("bottom_head"), "elsewhere");
    EXPECT_TRUE(A::equal(zero, a.gaze()));
    EXPECT_TRUE(A::equal(zero, a.headUp()));
    // With the head's axes zero there is no meaningful angle to compare, so these six queries are
    // checked for a finite result and nothing more.
    for (int offset : {0, 1})
        for (auto type : {tnHuman::headFlexion, tnHuman::headRotation, tnHuman::headLateralBend})
            EXPECT_TRUE(std::isfinite(query(type, tnHuman::NO_SIDE, offset)));
}

TEST_F(PostureHumanTest, UpFollowsTheWorldBaseWhileHorizontalKeepsWorldY)
{
    tnSite* base = env->findSite("world.base");
    ASSERT_NE(nullptr, base);
    // A turn of 0.5 radians about x takes the base's y axis to (0, cos 0.5, sin 0.5), about (0,
    // 0.878, 0.479), which is what up must return.
    gMatrix tilted = transform(0.5f, 0, 0, 0, 0, 0);
    base->setLocation(&tilted);
    expectVector(gVector(0, std::cos(0.5f), std::sin(0.5f)), A::up(), 1e-6f, "up");
    expectVector(gVector(0, -std::cos(0.5f), -std::sin(0.5f)), A::down(), 1e-6f, "down");
    // The base is still tilted here, yet the world y component is the one removed: (3, 4, 5)
    // becomes (3, 0, 5).
    expectVector(gVector(3, 0, 5), A::horizontal(gVector(3, 4, 5)), 0, "horizontal");
}

namespace {

// A landmark carried rigidly by one segment, standing at `at` in the current pose.
struct NamedLandmark {
    NamedLandmark(const char* name, const gVector& at, tnSegment* carrier)
    {
        gMatrix tPose;
        tPose.setTranslation(at);
        // The carrier has the whole weight of 1. The three unused slots pair a null segment with a
        // weight of -1.
        tnSegment* segments[4] = {carrier, nullptr, nullptr, nullptr};
        float weights[4] = {1, -1, -1, -1};
        landmark = tnLandmarkImpl::create(const_cast<char*>(name), tPose, segments, weights);
        landmark->initialize();
    }
    ~NamedLandmark() { tnLandmarkImpl::destroy(landmark); }
    // Each object destroys its landmark, so a copy would destroy the same one a second time.
    NamedLandmark(const NamedLandmark&) = delete;
    NamedLandmark& operator=(const NamedLandmark&) = delete;

    tnLandmarkImpl* landmark;
};

// A skin holding the given landmarks, which outlive it.
class LandmarkSkin : public tnSmoothSkinImpl {
public:
    // The vector is moved into the member before the skin is given a pointer to its elements. The
    // pointer therefore refers to storage this object keeps, and the array must not be resized
    // afterwards.
    explicit LandmarkSkin(std::vector<tnLandmarkImpl*> landmarks) : m_landmarkArray(std::move(landmarks))
    {
        tnSmoothSkinTest::setLandmarks(this, m_landmarkArray.data(), static_cast<int>(m_landmarkArray.size()));
    }

private:
    std::vector<tnLandmarkImpl*> m_landmarkArray;
};

// Reaches the human's skin slot, which only the human's own code sets.
struct SkinSlot : tnHumanImp {
    // Naming the member through a derived struct is what C++ asks for access to a protected
    // member. The resulting pointer belongs to the class that declares the member, so it can be
    // used on a plain tnHuman and no SkinSlot object is needed.
    static void set(tnHuman* human, tnSmoothSkin* skin)
    {
        human->*(&SkinSlot::m_smoothSkin) = skin;
    }
};

}  // namespace

TEST_F(PostureHumanTest, AcromionComesFromTheSkinOfAVersionSixHuman)
{
    const A a(figure);
    const gVector clavicle = a.at(A::ACROMION, tnHuman::RIGHT);
    expectVector(gVector(-18, 150, 0), clavicle, 1e-4f, "older human");

    // Version 6 without a skin still reads the clavicle sites.
    figure->setHumanVersion(6.0f);
    // Compared with tolerance 0, because the same sites are read again and should give the very
    // same numbers.
    expectVector(clavicle, a.at(A::ACROMION, tnHuman::RIGHT), 0, "no skin");

    tnSegment* carrier = gList::snapshot<tnSegment>(figure->getSegments()).front();
    NamedLandmark right("acromion_right", gVector(-17, 151, 2), carrier);
    // A second landmark placed first in the skin, so that taking the first entry without matching
    // its name would give the wrong point.
    NamedLandmark other("acromion_centre", gVector(0, 0, 0), carrier);
    auto* skin = new LandmarkSkin({other.landmark, right.landmark});
    SkinSlot::set(human, skin);
    expectVector(gVector(-17, 151, 2), a.at(A::ACROMION, tnHuman::RIGHT), 1e-4f, "landmark");
    // The skin has no left landmark. The answer is then zero, with no return to the clavicle site
    // that served before the skin was set.
    EXPECT_TRUE(A::equal(gVector(), a.at(A::ACROMION, tnHuman::LEFT)));
    EXPECT_TRUE(A::equal(gVector(), a.at(A::ACROMION, tnHuman::NO_SIDE)));
    // The midpoint still averages both sides, so the missing left one counts as zero: half of
    // (-17, 151, 2) is (-8.5, 75.5, 1).
    expectVector(gVector(-8.5f, 75.5f, 1), a.midShoulder(), 1e-4f, "mid-shoulder");

    // An older human ignores its skin's landmarks.
    figure->setHumanVersion(5.0f);
    expectVector(clavicle, a.at(A::ACROMION, tnHuman::RIGHT), 0, "version 5");
    // The slot is emptied before the skin is deleted, so the human does not keep a pointer to it.
    // The landmarks go last, when the test's locals are destroyed.
    SkinSlot::set(human, nullptr);
    delete skin;
}

// The axes of a body turned and moved at random agree with the body's own frame, and the palm's
// directions with their definitions computed in double precision.
TEST_F(PostureHumanTest, AxesMatchAnIndependentlyBuiltBodyFrame)
{
    std::mt19937 random(20261214);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::uniform_real_distribution<float> size(5.0f, 25.0f);
    using D3 = std::array<double, 3>;
    auto normal = [](D3 v) {
        const double l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        return D3{v[0] / l, v[1] / l, v[2] / l};
    };
    auto toVector = [](const D3& v) { return gVector(float(v[0]), float(v[1]), float(v[2])); };
    // One object serves all 100 trials while the sites move beneath it, so the axes must be read
    // from the sites at each query and not kept from construction.
    const A a(figure);
    for (int trial = 0; trial < 100; ++trial) {
        // A random rotation from a unit quaternion; its rows are the body's x (left), y (up) and z
        // (forward) in the world.
        D3 q3 = {unit(random), unit(random), unit(random)};
        double w = unit(random);
        const double l = std::sqrt(w * w + q3[0] * q3[0] + q3[1] * q3[1] + q3[2] * q3[2]);
        w /= l;
        const double x = q3[0] / l, y = q3[1] / l, z = q3[2] / l;
        // With w = 1 and the rest 0 the rows are the identity. A quarter turn about y has w = y =
        // 0.707 and gives rows (0, 0, -1), (0, 1, 0) and (1, 0, 0), so forward then points along
        // world x.
        const D3 rows[3] = {{1 - 2 * (y * y + z * z), 2 * (x * y + w * z), 2 * (x * z - w * y)},
                            {2 * (x * y - w * z), 1 - 2 * (x * x + z * z), 2 * (y * z + w * x)},
                            {2 * (x * z + w * y), 2 * (y * z - w * x), 1 - 2 * (x * x + y * y)}};
        const D3 origin = {unit(random) * 100, unit(random) * 100, unit(random) * 100};
        // A body point (left, up, forward) in the world.
        auto world = [&](double bx, double by, double bz) {
            return gVector(float(origin[0] + bx * rows[0][0] + by * rows[1][0] + bz * rows[2][0]),
                           float(origin[1] + bx * rows[0][1] + by * rows[1][1] + bz * rows[2][1]),
                           float(origin[2] + bx * rows[0][2] + by * rows[1][2] + bz * rows[2][2]));
        };
        // The two values are half-widths from 5 to 25, drawn separately, and depth lies between
        // -10 and 10. All four sites share the depth; otherwise the line from hips to shoulders
        // would lean and no longer match the body's y row.
        const float shoulders = size(random), hips = size(random), depth = size(random) - 15;
        place("left_clavicle.acromion", world(shoulders, 50, depth));
        place("right_clavicle.acromion", world(-shoulders, 50, depth));
        place("lower_torso.lhip_lateral", world(hips, 0, depth));
        place("lower_torso.rhip_lateral", world(-hips, 0, depth));
        // Looser than in the upright test, because world coordinates around 100 lose digits in
        // float before the shorter differences between sites are taken.
        const float e = 2e-4f;
        expectVector(toVector(rows[0]), a.lateral(), e, "lateral");
        expectVector(toVector(rows[1]), a.trunkDirection(), e, "trunk");
        expectVector(toVector(rows[2]), a.forward(), e, "forward");
        expectVector(toVector(rows[0]), a.shoulderDirection(), e, "shoulders");
        expectVector(toVector(rows[0]), a.hipDirection(), e, "hips");
        // Normalised again after its y is dropped, unlike the horizontal forward below, which is
        // just flattened: adding back the y of row 2 must restore that whole row.
        expectVector(toVector(normal({rows[0][0], 0, rows[0][2]})), a.shoulderDirectionHorizontal(),
                     e, "horizontal shoulders");
        expectVector(toVector(rows[2]), a.forwardHorizontal() + gVector(0, float(rows[2][1]), 0), e,
                     "horizontal forward");

        // Palm: the hand direction and the line across it at random.
        for (int s : {tnHuman::LEFT, tnHuman::RIGHT}) {
            const D3 hand = normal({unit(random), unit(random), unit(random)});
            D3 across;
            double crossing;  // the length of across perpendicular to the hand
            // Draws again until the line has at least 1 unit across the hand. A line almost
            // parallel to the hand would leave a tiny remainder whose direction is mostly rounding
            // error. The max keeps rounding from passing a negative number to the square root.
            do {
                across = {unit(random) * 4, unit(random) * 4, unit(random) * 4};
                const double d = across[0] * hand[0] + across[1] * hand[1] + across[2] * hand[2];
                crossing = std::sqrt(std::max(0.0, across[0] * across[0] + across[1] * across[1] +
                                                       across[2] * across[2] - d * d));
            } while (crossing < 1.0);
            // Both hands use the same wrist point. The f44 site lies on it, so the line from f44
            // to f11 is exactly across, and f22 lies 8 units away along the hand direction.
            const gVector wrist = world(30, -10, 5);
            placeSide(s, "%s_lower_arm.distal", wrist);
            placeSide(s, "%s_palm.f22", wrist + toVector({hand[0] * 8, hand[1] * 8, hand[2] * 8}));
            placeSide(s, "%s_palm.f11", wrist + toVector(across));
            placeSide(s, "%s_palm.f44", wrist);
            const double along = across[0] * hand[0] + across[1] * hand[1] + across[2] * hand[2];
            // Taking away the part along the hand leaves the sideways direction at right angles to
            // it. For a hand along x and across = (3, 2, 0), the remainder is (0, 2, 0), which
            // normalises to (0, 1, 0).
            const D3 lateral = normal({across[0] - along * hand[0], across[1] - along * hand[1],
                                       across[2] - along * hand[2]});
            // Both hands' normals are hand x across on the left, across x hand on the right.
            const double sign = s == tnHuman::LEFT ? 1 : -1;
            const D3 n = normal({sign * (hand[1] * across[2] - hand[2] * across[1]),
                                 sign * (hand[2] * across[0] - hand[0] * across[2]),
                                 sign * (hand[0] * across[1] - hand[1] * across[0])});
            // Ten times the tolerance of the body axes, since the sideways part can be as short as
            // 1 while the shoulder sites are at least 10 apart, and the same rounding turns a
            // short line further.
            expectVector(toVector(lateral), a.palmLateral(s), 2e-3f, "palm lateral");
            expectVector(toVector(n), a.palmNormal(s), 2e-3f, "palm normal");
        }
    }
}
