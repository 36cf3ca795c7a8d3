// The skin scaler's scaled-node register, which lets one scaling pass move a vertex at most once per
// side, and the extents of named landmarks along an axis of a site's frame.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "skin/SkinAccess.h"
#include "support/TestHuman.h"
#include "tnLandmark.h"
#include "tnMeshGeometry.h"
#include "tnMeshInternals.h"
#include "tnScene.h"
#include "tnSmoothSkinAnthroImp.h"

namespace skinRegisterTest {

// Republishes inherited members with using-declarations, so the tests call the scaler's own steps
// and set its own fields instead of copies. The tests drive the register through three fields:
// scaledNodeCheck turns it on, scalingSide picks the set, and the two sets hold vertex indices.
class RegisterScaler : public tnSmoothSkinAnthroImp {
public:
    explicit RegisterScaler(tnHuman* human) : tnSmoothSkinAnthroImp(human, "ANSUR") {}

    using tnSmoothSkinAnthroImp::_addScaledNode_;
    using tnSmoothSkinAnthroImp::_disableScaledNodeCheck_;
    using tnSmoothSkinAnthroImp::_displaceNodes_;
    using tnSmoothSkinAnthroImp::_enableScaledNodeCheck_;
    using tnSmoothSkinAnthroImp::_getFarVal_;
    using tnSmoothSkinAnthroImp::_getNearVal_;
    using tnSmoothSkinAnthroImp::_isNodeScaled_;
    using tnSmoothSkinAnthroImp::_scaleNodes_;
    using tnSmoothSkinAnthroImp::_scaleRigidMeshNodes_;
    using tnSmoothSkinAnthroImp::scaledNodeCheck;
    using tnSmoothSkinAnthroImp::scaledNodesLeft;
    using tnSmoothSkinAnthroImp::scaledNodesRight;
    using tnSmoothSkinAnthroImp::scalingSide;
};

// With the placement below, x runs from -12 to 11 in steps of 1, so half the vertices (12 to 23)
// have x at or above 0 and a narrow band on x can pick out a single index.
constexpr int kVertices = 24;

// Builds the expected triple through a call because the preprocessor would split a braced list at
// its commas inside a gtest macro, whereas commas within a call's parentheses are left alone.
std::array<float, 3> xyz(float x, float y, float z) { return {x, y, z}; }

// Vertex i of either mesh at x = i - 12, y = i % 5, z = 1 in the world, which is also the skin
// frame inside the edit (the figure stands at the rig root, here the origin).
std::array<float, 3> placeOf(int i) { return {float(i - 12), float(i % 5), 1}; }

// Two meshes of a pair, "calf_right" and "calf_left", with equal vertex indices, in an open mesh
// edit of a hand-built skin; landmarks on the lower torso and the right forearm.
class ScaledNodeRegisterTest : public MadeHumanTest {
protected:
    // The steps depend on each other: the meshes must exist before the skin is built from them,
    // the landmarks before they are handed to the skin, and the edit must be open before vertices
    // are placed. The edit then stays open for the whole test body.
    void SetUp() override
    {
        MadeHumanTest::SetUp();
        torso = segment("lower_torso");
        forearm = segment("right_forearm");
        // A failed ASSERT leaves SetUp at once and gtest skips the test body, but TearDown still
        // runs. That is why TearDown tests skin for null before using it.
        ASSERT_TRUE(torso && forearm);
        for (const char* name : {"calf_right", "calf_left"}) {
            auto* mesh = new tnMeshGeometry(kVertices, 0, figure);
            mesh->setName(name);
            for (int i = 0; i < kVertices; i++)
                mesh->getMeshInternals()->resetRigInfo(i);
            meshes.push_back(mesh);
        }
        skin = tnSmoothSkinTest::build(human, {torso, forearm}, meshes);
        for (const char* name : {"lm_a", "lm_b", "lm_c", "lm_d", "lm_e", "arm_a", "arm_b"}) {
            // The first letter of the name picks the carrier: "arm_a" and "arm_b" ride on the
            // forearm, the "lm_" names on the torso. One segment carries the full weight of 1; the
            // three unused slots hold a null segment and a weight of -1.
            tnSegment* carriers[4] = {name[0] == 'a' ? forearm : torso, nullptr, nullptr, nullptr};
            float weights[4] = {1, -1, -1, -1};
            // Copies the name into a string because create is given a pointer to writable
            // characters, which a literal may not supply.
            std::string text = name;
            landmarks.push_back(tnLandmarkImpl::create(&text[0], gMatrix(), carriers, weights));
        }
        tnSmoothSkinTest::setLandmarks(skin, landmarks.data(), static_cast<int>(landmarks.size()));
        scaler.reset(new RegisterScaler(human));
        world = env->findSite("world.base");
        ASSERT_NE(nullptr, world);

        skin->notifyEditsOn();
        for (tnMeshGeometry* mesh : meshes)
            for (int i = 0; i < kVertices; i++) {
                const std::array<float, 3> p = placeOf(i);
                gVector v(p[0], p[1], p[2]);
                mesh->setNodeLocation(i, v);
            }
        // One row per landmark, in the order of the names above, so rows 5 and 6 belong to the
        // forearm. lm_e repeats the y of lm_a (2) and the z of lm_b (0.5), which gives the extent
        // tests their ties.
        const std::vector<std::array<float, 3>> at = {{1, 2, 3},  {-4, 5, 0.5f}, {7, -1, 2}, {0, 9, -6},
                                                      {3, 2, 0.5f}, {20, 10, 30}, {22, 8, 25}};
        for (size_t j = 0; j < landmarks.size(); j++) {
            gMatrix t;
            // Every landmark is turned as well as moved. The expected extents are worked out from
            // translations alone, so a landmark's own orientation must not enter the result.
            t.setRotation(gVector(0.2f, 0.4f, -0.3f));
            t.setTranslation(gVector(at[j][0], at[j][1], at[j][2]));
            landmarks[j]->setTPoseMatrix(t);
        }
        // Drops whatever the set-up reported, so the error counts in the tests cover their own
        // calls alone.
        messages.clear();
    }
    // Undoes the set-up in reverse: the edit is closed first, then the skin's landmark list is
    // emptied before the landmarks are destroyed, so the skin is not left with pointers to them
    // when the base class tears down the rest.
    void TearDown() override
    {
        if (skin && tnSmoothSkinTest::editsOpen(skin))
            skin->notifyEditsComplete();
        if (skin)
            tnSmoothSkinTest::setLandmarks(skin, nullptr, 0);
        for (tnLandmarkImpl* landmark : landmarks)
            tnLandmarkImpl::destroy(landmark);
        MadeHumanTest::TearDown();
    }

    tnMeshGeometry* right() { return meshes[0]; }
    tnMeshGeometry* left() { return meshes[1]; }
    std::array<float, 3> at(tnMeshGeometry* mesh, int i)
    {
        gVector v;
        mesh->getNodeCoords(i, v);
        return {v[0], v[1], v[2]};
    }
    // The indices whose vertex is no longer where it was placed.
    std::set<int> movedIn(tnMeshGeometry* mesh)
    {
        // Compares floats exactly, which works because the starting coordinates are small whole
        // numbers. A vertex that was selected but landed on its old place counts as unmoved, so
        // the factors have to change at least one coordinate.
        std::set<int> out;
        for (int i = 0; i < kVertices; i++)
            if (at(mesh, i) != placeOf(i))
                out.insert(i);
        return out;
    }
    std::set<int> all() const
    {
        std::set<int> out;
        for (int i = 0; i < kVertices; i++)
            out.insert(i);
        return out;
    }
    // Every vertex with x at or above 0 (indices 12 and up).
    void scaleNonNegativeX(tnMeshGeometry* mesh, float factor)
    {
        scaler->_scaleNodes_(world, mesh, gVector(factor, factor, factor), false, 0);
    }
    // Casts away const because the extent methods take char* names. Writing to a string literal is
    // undefined, so this suits callees that just read the name.
    static char* text(const char* name) { return const_cast<char*>(name); }

    tnSegmentImp* torso = nullptr;
    tnSegmentImp* forearm = nullptr;
    std::vector<tnMeshGeometry*> meshes;
    tnSmoothSkinImpl* skin = nullptr;
    std::vector<tnLandmarkImpl*> landmarks;
    std::unique_ptr<RegisterScaler> scaler;
    tnSite* world = nullptr;
};

// Half-open: from is included and to is not, so range(12, kVertices) holds 12 to 23, the indices
// with x at or above 0.
std::set<int> range(int from, int to)
{
    std::set<int> out;
    for (int i = from; i < to; i++)
        out.insert(i);
    return out;
}

TEST_F(ScaledNodeRegisterTest, StartsOffAndRecordsNothingWhileOff)
{
    // Vertex 14 starts at (2, 4, 1) and doubles twice, through (4, 8, 2) to (8, 16, 4). With the
    // check on, the second call would have left it at the middle value.
    EXPECT_FALSE(scaler->scaledNodeCheck);
    scaleNonNegativeX(right(), 2);
    scaleNonNegativeX(right(), 2);
    EXPECT_EQ(range(12, kVertices), movedIn(right()));
    EXPECT_EQ(xyz(8, 16, 4), at(right(), 14)) << "moved by both calls";
    EXPECT_TRUE(scaler->scaledNodesLeft.empty() && scaler->scaledNodesRight.empty());
}

TEST_F(ScaledNodeRegisterTest, TheSameSideSkipsWhatItMovedUntilEnabledAgain)
{
    // The state builds up through the whole test. Vertex 14 goes from (2, 4, 1) to (4, 8, 2) here,
    // and the displacement below raises z to 3. The scalings after that must leave it there until
    // the register is emptied.
    scaler->_enableScaledNodeCheck_();
    scaler->scalingSide = tnHuman::RIGHT;
    scaleNonNegativeX(right(), 2);
    // Read but left alone on the negative side: not recorded.
    EXPECT_EQ(range(12, kVertices), scaler->scaledNodesRight);
    EXPECT_TRUE(scaler->scaledNodesLeft.empty());

    // Displacing and rigid scaling move recorded vertices too and record nothing.
    scaler->_displaceNodes_(world, right(), gVector(0, 0, 1));
    // Factors of 1 leave the coordinates as they are, so the z of 3 expected below comes from the
    // displacement.
    scaler->_scaleRigidMeshNodes_(world, right(), gVector(1, 1, 1));
    EXPECT_EQ(all(), movedIn(right()));
    EXPECT_EQ(range(12, kVertices), scaler->scaledNodesRight);
    EXPECT_EQ(xyz(4, 8, 3), at(right(), 14));

    // A later pass whose factors and band would select them leaves them alone.
    scaler->_scaleNodes_(world, right(), gVector(3, 3, 3));
    // By now the scaling by 3 has recorded the negative side too. Vertex 1 went from (-11, 1, 1)
    // to z = 2 by the displacement and then to (-33, 3, 6), and this band and the next call find
    // every index taken.
    scaler->_scaleNodes_(world, right(), 0, 1, 2, 5, 5, 5, 5, -100, 100);
    scaler->_scaleNodes_(world, right(), 2, 10, 0, 100);
    EXPECT_EQ(xyz(4, 8, 3), at(right(), 14));
    EXPECT_EQ(xyz(-33, 3, 6), at(right(), 1)) << "moved by the first scaling only";
    EXPECT_EQ(all(), scaler->scaledNodesRight);

    // A fresh register lets them move again.
    scaler->_enableScaledNodeCheck_();
    // The side is still RIGHT, since enabling empties the sets without a new side being chosen.
    // Half of (4, 8, 3) is (2, 4, 1.5).
    scaler->_scaleNodes_(world, right(), gVector(0.5f, 0.5f, 0.5f));
    EXPECT_EQ(xyz(2, 4, 1.5f), at(right(), 14));
}

TEST_F(ScaledNodeRegisterTest, TheLeftSideIsIndependentOfTheRight)
{
    // The sets hold bare indices without a mesh, and the two meshes number their vertices alike.
    // With one set for both sides, moving vertex 17 of the right mesh would freeze vertex 17 of
    // the left.
    scaler->_enableScaledNodeCheck_();
    scaler->scalingSide = tnHuman::RIGHT;
    scaler->_scaleNodes_(world, right(), 0, 1, 1, 2, 2, 2, 2, 4.5f, 5.5f);  // only index 17 (x = 5)
    EXPECT_EQ(std::set<int>({17}), scaler->scaledNodesRight);
    scaler->scalingSide = tnHuman::LEFT;
    EXPECT_FALSE(scaler->_isNodeScaled_(17));
    // The z factor is 1, yet each vertex still moves: x is 0 at index 12 alone, and there y is 2
    // and becomes 4.
    scaler->_scaleNodes_(world, left(), gVector(2, 2, 1));
    EXPECT_EQ(all(), movedIn(left())) << "vertex 17 of the left mesh too";
    EXPECT_EQ(all(), scaler->scaledNodesLeft);
    EXPECT_EQ(std::set<int>({17}), scaler->scaledNodesRight);
}

TEST_F(ScaledNodeRegisterTest, NoSideSharesTheLeftSet)
{
    // Index 5 is entered by hand under LEFT and found under NO_SIDE, so both read one set. The
    // scaling then skips 5 and adds the other 23 indices to that same set, which leaves it full
    // while the right set stays empty.
    scaler->_enableScaledNodeCheck_();
    scaler->scalingSide = tnHuman::LEFT;
    scaler->_addScaledNode_(5);
    scaler->scalingSide = tnHuman::NO_SIDE;
    EXPECT_TRUE(scaler->_isNodeScaled_(5));
    scaler->_scaleNodes_(world, left(), gVector(2, 2, 2));
    EXPECT_EQ(placeOf(5), at(left(), 5));
    EXPECT_EQ(all(), scaler->scaledNodesLeft);
    scaler->scalingSide = tnHuman::RIGHT;
    EXPECT_FALSE(scaler->_isNodeScaled_(5));
    EXPECT_TRUE(scaler->scaledNodesRight.empty());
}

TEST_F(ScaledNodeRegisterTest, DisablingKeepsTheSetsAndRecordsNothingMore)
{
    scaler->_enableScaledNodeCheck_();
    scaler->scalingSide = tnHuman::RIGHT;
    scaleNonNegativeX(right(), 2);
    scaler->_disableScaledNodeCheck_();
    EXPECT_FALSE(scaler->scaledNodeCheck);
    EXPECT_TRUE(scaler->_isNodeScaled_(14)) << "answers whatever the check";

    // Halving undoes the earlier doubling without rounding, so vertex 14 returns exactly to (2, 4,
    // 1) and can be compared with its starting place.
    scaler->_scaleNodes_(world, right(), gVector(0.5f, 0.5f, 0.5f));
    EXPECT_EQ(placeOf(14), at(right(), 14)) << "moved again";
    EXPECT_EQ(range(12, kVertices), scaler->scaledNodesRight) << "the negative side is not recorded now";
}

TEST_F(ScaledNodeRegisterTest, EnablingTwiceEmptiesAndAddingTwiceKeepsOne)
{
    // Puts an entry in each set before enabling, so the empty sets at the end show that both sides
    // were cleared. The index -7 fits no vertex, which shows that adding and asking do not check
    // the range.
    scaler->scalingSide = tnHuman::RIGHT;
    scaler->_addScaledNode_(3);  // whatever the check
    scaler->_addScaledNode_(3);
    EXPECT_EQ(std::set<int>({3}), scaler->scaledNodesRight);
    scaler->scalingSide = tnHuman::LEFT;
    scaler->_addScaledNode_(-7);
    EXPECT_TRUE(scaler->_isNodeScaled_(-7));

    scaler->_enableScaledNodeCheck_();
    scaler->_enableScaledNodeCheck_();
    EXPECT_TRUE(scaler->scaledNodeCheck);
    EXPECT_TRUE(scaler->scaledNodesLeft.empty());
    EXPECT_TRUE(scaler->scaledNodesRight.empty());
}

// ---- landmark extents ----

TEST_F(ScaledNodeRegisterTest, ExtentsOnTheWorldFrameAreGlobalCoordinates)
{
    // Near and far are the smallest and largest signed coordinates, not distances from the origin:
    // on x, lm_a at 1 and lm_b at -4 give near -4 and far 1. With four names, y holds 2, 5, -1 and
    // 9, hence -1 and 9.
    RegisterScaler& s = *scaler;
    EXPECT_FLOAT_EQ(-4, s._getNearVal_(world, 0, text("lm_a"), text("lm_b"), nullptr, nullptr));
    EXPECT_FLOAT_EQ(1, s._getFarVal_(world, 0, text("lm_a"), text("lm_b"), nullptr, nullptr));
    EXPECT_FLOAT_EQ(-1, s._getNearVal_(world, 1, text("lm_a"), text("lm_b"), text("lm_c"), text("lm_d")));
    EXPECT_FLOAT_EQ(9, s._getFarVal_(world, 1, text("lm_a"), text("lm_b"), text("lm_c"), text("lm_d")));
    EXPECT_FLOAT_EQ(-6, s._getNearVal_(world, 2, text("lm_a"), text("lm_b"), text("lm_c"), text("lm_d")));
    // name3 without name4 (and the other way round) counts for nothing.
    EXPECT_FLOAT_EQ(2, s._getNearVal_(world, 1, text("lm_a"), text("lm_b"), text("lm_c"), nullptr));
    EXPECT_FLOAT_EQ(5, s._getFarVal_(world, 1, text("lm_a"), text("lm_b"), nullptr, text("lm_d")));
    // Two landmarks at one coordinate.
    EXPECT_FLOAT_EQ(0.5f, s._getNearVal_(world, 2, text("lm_b"), text("lm_e"), nullptr, nullptr));
    EXPECT_FLOAT_EQ(0.5f, s._getFarVal_(world, 2, text("lm_b"), text("lm_e"), nullptr, nullptr));
    EXPECT_FLOAT_EQ(2, s._getFarVal_(world, 1, text("lm_a"), text("lm_e"), nullptr, nullptr));
    // A name that matches no landmark is passed over; none found answers 0.
    EXPECT_FLOAT_EQ(7, s._getFarVal_(world, 0, text("nothing"), text("lm_c"), nullptr, nullptr));
    EXPECT_FLOAT_EQ(-6, s._getNearVal_(world, 2, text("lm_a"), text("lm_b"), text("lm_d"), text("nothing")));
    EXPECT_FLOAT_EQ(0, s._getNearVal_(world, 0, text("nothing"), nullptr, nullptr, nullptr));
    EXPECT_FLOAT_EQ(0, s._getFarVal_(nullptr, 0, text("lm_a"), text("lm_b"), nullptr, nullptr));
    // Unknown names, half a second pair and a null site are answered quietly, so this has to stand
    // before the bad axis, which does report an error.
    EXPECT_TRUE(messages.errors().empty());
    EXPECT_FLOAT_EQ(0, s._getFarVal_(world, 3, text("lm_a"), text("lm_b"), nullptr, nullptr));
    EXPECT_EQ(1u, messages.errors().size()) << "an axis that is not 0, 1 or 2";
}

// The present position counts, not the T pose: the forearm's landmarks follow the elbow.
TEST_F(ScaledNodeRegisterTest, ExtentsInATurnedSiteFollowTheSkeleton)
{
    // The first two angles are given and the other four elements are zero by the rules of
    // aggregate initialization.
    float bent[6] = {0.4f, 0.9f};
    joint("right_elbow")->setAngles(bent, 0);
    tnSite* site = tnSite::create("frame", torso);
    gMatrix location;
    location.setRotation(gVector(0.5f, -1.1f, 2.0f));
    location.setTranslation(gVector(3, -8, 12));
    site->setLocation(location);

    gMatrix g;
    site->getGlobal(g);
    std::array<double, 2> along[3];
    for (int axis = 0; axis < 3; axis++) {
        std::vector<double> coordinates;
        // Entries 5 and 6 are arm_a and arm_b, by the order in which SetUp created them.
        for (int j = 5; j < 7; j++) {
            gMatrix now, tPose;
            landmarks[size_t(j)]->getGlobal(now);
            landmarks[size_t(j)]->getTPoseMatrix(tPose);
            // Requires each landmark to have travelled more than 1 in summed coordinates. Without
            // that, extents taken from the T pose could match as well and the test would prove
            // nothing.
            ASSERT_GT(std::fabs(now.m[3][0] - tPose.m[3][0]) + std::fabs(now.m[3][1] - tPose.m[3][1]) +
                          std::fabs(now.m[3][2] - tPose.m[3][2]),
                      1.0f);
            // The offset from the site's origin in its axes, which are orthonormal.
            double c = 0;
            // Rows 0 to 2 of the matrix are the site's axes and row 3 its origin, so the dot
            // product of the offset with one row gives the coordinate on that axis. It is summed
            // in double to keep rounding below the tolerance.
            for (int k = 0; k < 3; k++)
                c += (double(now.m[3][k]) - g.m[3][k]) * g.m[axis][k];
            coordinates.push_back(c);
        }
        along[axis] = {std::min(coordinates[0], coordinates[1]), std::max(coordinates[0], coordinates[1])};
        EXPECT_NEAR(along[axis][0], scaler->_getNearVal_(site, axis, text("arm_a"), text("arm_b"), nullptr, nullptr),
                    1e-4);
        EXPECT_NEAR(along[axis][1], scaler->_getFarVal_(site, axis, text("arm_a"), text("arm_b"), nullptr, nullptr),
                    1e-4);
    }
}

}  // namespace skinRegisterTest
