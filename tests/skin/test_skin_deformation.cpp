// The skin's deformation against a blend computed from scratch in double precision.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "gList.h"
#include "skin/SkinAccess.h"
#include "support/ReferenceAffine.h"
#include "support/TestHuman.h"
#include "tnMeshInternals.h"

namespace {

using refAffine::inverse;
using refAffine::Mat;
using refAffine::product;
using refAffine::toMat;

// Treats p as a row vector, so the translation sits in row 3 of m. Positions pass translate as
// true; normals pass false, since a direction must turn with the bone but not shift with it.
std::array<double, 3> apply(const std::array<double, 3>& p, const Mat& m, bool translate)
{
    std::array<double, 3> out{};
    for (int j = 0; j < 3; j++)
        out[j] = p[0] * m[0][j] + p[1] * m[1][j] + p[2] * m[2][j] + (translate ? m[3][j] : 0);
    return out;
}

// The test's own record of what setInfluence was given for one vertex. A slot holding -1 or an
// index of nBones or more adds nothing to the expected blend.
struct Binding {
    int bones[4];
    float weights[4];
};

// Holds the bone list and the rest reading from which the expected blend is computed. The test
// parameter is the skin frame, cast to its enum in the test body.
class SkinDeformation : public MadeHumanTest, public ::testing::WithParamInterface<int> {
protected:
    void TearDown() override
    {
        // These three switches are static, so a value set here outlives the test. They are put
        // back to fixed values whatever round the test stopped in.
        tnSmoothSkin::setSkinFrame(tnSmoothSkin::FIGURE_FRAME);
        tnSmoothSkin::computeBBoxes(1);
        tnSmoothSkin::disableRigidMeshSkinning(1);
        MadeHumanTest::TearDown();
    }

    // The bone's transform as the skin holds it: world, or relative to the figure.
    Mat boneInSkinFrame(int b)
    {
        gMatrix global;
        // A bone without a segment leaves the matrix as constructed. The figure's placement is not
        // taken out here; boneFrames does that.
        if (segments[static_cast<size_t>(b)])
            segments[static_cast<size_t>(b)]->getGlobal(global);
        return toMat(global);
    }
    Mat figureFrame()
    {
        gMatrix location;
        figure->getLocation(location);
        // In the world setting the default matrix stands in for the placement, so callers can
        // apply the inverse frame in both settings without a branch.
        return tnSmoothSkin::getSkinFrame() == tnSmoothSkin::FIGURE_FRAME ? toMat(location)
                                                                         : toMat(gMatrix());
    }
    // A bone without a segment never changes after its first reading: it keeps that matrix
    // whatever the figure's placement.
    std::vector<Mat> boneFrames()
    {
        // The frame follows the current skin frame switch and the figure's current placement, so a
        // result is only comparable with others read under the same switch.
        const Mat inverseFrame = inverse(figureFrame());
        std::vector<Mat> out;
        // While bound is empty, a bone without a segment is computed like the rest; afterwards its
        // entry in bound is returned. Recomputing it after the figure was placed anew would give a
        // different matrix in the figure frame, and the test would expect a move the skin does not
        // make.
        for (size_t b = 0; b < segments.size(); b++)
            out.push_back(segments[b] == nullptr && !bound.empty()
                              ? bound[b]
                              : product(boneInSkinFrame(static_cast<int>(b)), inverseFrame));
        return out;
    }

    // The index in this list is the bone number used in the influences; a null entry is a bone
    // with no segment.
    std::vector<tnSegment*> segments;
    // Empty until the rest reading is stored, which is how boneFrames tells its first call from
    // later ones.
    std::vector<Mat> bound;
};

// Random poses and placements: every vertex bound to a changed bone is the weighted blend of what
// each bone makes of its rest position and normal, the others are not touched; rigid meshes and
// stored boxes follow the switches.
TEST_P(SkinDeformation, RandomPosesMatchABlendFromScratch)
{
    // Must come before the first call of figureFrame or boneFrames and before the skin is built,
    // since the rest data is expressed in the chosen frame.
    tnSmoothSkin::setSkinFrame(static_cast<tnSmoothSkin::tnSkinFrame>(GetParam()));
    // A fixed seed repeats the same engine sequence on every run, so a failing round can be
    // reproduced.
    std::mt19937 random(20261215);
    std::uniform_real_distribution<float> unit(-1, 1);
    std::vector<tnSegment*> all = gList::snapshot<tnSegment>(figure->getSegments());
    std::shuffle(all.begin(), all.end(), random);
    // At most nine segments, ten bones with the null one. The rigid mesh below hangs on index 2,
    // so the figure needs at least three segments for that entry to be a real one.
    segments.assign(all.begin(), all.begin() + std::min<size_t>(9, all.size()));
    segments.push_back(nullptr);  // a bone that matched no segment
    const int nBones = static_cast<int>(segments.size());

    // Placed away from the origin before the rest reading, so that the figure frame and the world
    // frame give different numbers.
    gMatrix placed = gMatrix().setTranslation(gVector(30, 4, -12));
    human->setLocation(placed);

    // Mesh 0 blends, mesh 1 is rigid on bone 2.
    const int counts[2] = {300, 40};
    std::vector<tnMeshGeometry*> meshes;
    std::vector<std::vector<Binding>> bindings(2);
    std::vector<std::vector<std::array<double, 3>>> restPositions(2), restNormals(2);
    for (int m = 0; m < 2; m++) {
        auto* mesh = new tnMeshGeometry(counts[m], 0, figure);
        float* v = mesh->getVertices();
        float* n = mesh->getNormals();
        tnMeshInternals* rig = mesh->getMeshInternals();
        for (int i = 0; i < counts[m]; i++) {
            Binding binding{{-1, -1, -1, -1}, {0, 0, 0, 0}};
            rig->resetRigInfo(i);
            // Mesh 0 draws 0 to 4 influences. A vertex that draws none depends on no bone and has
            // to keep its mark in every round.
            const int slots = m == 1 ? 1 : static_cast<int>(random() % 5);
            for (int k = 0; k < slots; k++) {
                // The same bone can be drawn for two slots of a vertex; the expected blend then
                // adds both contributions.
                int bone = m == 1 ? 2 : static_cast<int>(random() % static_cast<unsigned>(nBones));
                if (m == 0 && random() % 20 == 0)
                    bone = nBones + 3;  // no bone of the skin: an empty slot
                // Weights that need not sum to 1.
                const float weight = 0.2f + 0.5f * (unit(random) + 1);
                // The weight runs from 0.2 to about 1.2: a draw of -1 gives 0.2, a draw of 0 gives
                // 0.7. The bone is passed on even when it is out of range.
                rig->setInfluence(i, k, bone, weight);
                binding.bones[k] = bone;
                binding.weights[k] = weight;
            }
            bindings[static_cast<size_t>(m)].push_back(binding);
            std::array<double, 3> p{}, q{};
            for (int j = 0; j < 3; j++) {
                v[3 * i + j] = 60 * unit(random);
                // Normals are not brought to unit length, here or in the expected result, so the
                // comparison covers their length as well as their direction.
                n[3 * i + j] = unit(random);
                // Read back from the float array, so the double precision reference starts from
                // exactly the value the skin sees.
                p[j] = v[3 * i + j];
                q[j] = n[3 * i + j];
            }
            restPositions[static_cast<size_t>(m)].push_back(p);
            restNormals[static_cast<size_t>(m)].push_back(q);
        }
        meshes.push_back(mesh);
    }
    // The rest data in the skin frame, and the bones at rest.
    const Mat restFrame = figureFrame();
    const Mat inverseRestFrame = inverse(restFrame);
    for (int m = 0; m < 2; m++)
        for (size_t i = 0; i < restPositions[static_cast<size_t>(m)].size(); i++) {
            restPositions[static_cast<size_t>(m)][i] =
                apply(restPositions[static_cast<size_t>(m)][i], inverseRestFrame, true);
            restNormals[static_cast<size_t>(m)][i] =
                apply(restNormals[static_cast<size_t>(m)][i], inverseRestFrame, false);
        }
    // Taken while bound is still empty, after the placement and before any joint is turned. It is
    // the rest pose for every round, and later calls of boneFrames read it without changing it.
    bound = boneFrames();
    const std::vector<Mat>& rest = bound;
    tnSmoothSkinImpl* skin = tnSmoothSkinTest::build(human, segments, meshes);
    // Every vertex of mesh 1 has one influence, on bone 2, so the built skin must report that
    // bone's segment as the mesh's rigid one.
    EXPECT_EQ(meshes[1]->getRigidSegment(), segments[2]);

    std::vector<tnJoint*> joints;
    for (tnJoint* joint : gList::snapshot<tnJoint>(figure->getJoints()))
        if (!static_cast<tnJointImp*>(joint)->isRootJoint() && joint->getNDOFs() > 0)
            joints.push_back(joint);

    // The switches run on periods 3, 4 and 5. Rigid skinning and boxes meet in all four
    // combinations within 12 rounds; round 10, for one, skins the rigid mesh with boxes off. The
    // placement changes in rounds 3, 8, 13, 18 and 23.
    for (int round = 0; round < 24; round++) {
        SCOPED_TRACE(round);
        const bool rigidSkinned = round % 3 == 1;
        const bool boxes = round % 4 != 2;
        // The switch disables, so its sense is reversed: 0 lets the rigid mesh deform.
        tnSmoothSkin::disableRigidMeshSkinning(rigidSkinned ? 0 : 1);
        tnSmoothSkin::computeBBoxes(boxes ? 1 : 0);

        // The arrays as they stand, each vertex then marked: a vertex the update leaves alone
        // keeps its mark.
        std::vector<std::vector<float>> before(2);
        std::array<std::array<float, 6>, 2> boxBefore{};
        for (int m = 0; m < 2; m++) {
            float* v = meshes[static_cast<size_t>(m)]->getVertices();
            before[static_cast<size_t>(m)].assign(v, v + 3 * counts[m]);
            // Only x is marked. Rest coordinates stay within 60, far below a million, and whole
            // numbers of this size are exact in a float, so the mark can be compared for equality
            // later.
            for (int i = 0; i < counts[m]; i++)
                v[3 * i] = 1e6f + static_cast<float>(i);
            std::copy_n(meshes[static_cast<size_t>(m)]->getStoredMin(), 3, boxBefore[static_cast<size_t>(m)].begin());
            std::copy_n(meshes[static_cast<size_t>(m)]->getStoredMax(), 3, boxBefore[static_cast<size_t>(m)].begin() + 3);
        }
        // Bones whose segment moves; a few joints, sometimes the placement.
        std::vector<Mat> previous = boneFrames();
        const size_t moves = 1 + random() % 3;
        for (size_t j = 0; j < moves; j++) {
            tnJoint* joint = joints[random() % joints.size()];
            float angles[6] = {};
            for (int d = 0; d < joint->getNDOFs() && d < 6; d++)
                angles[d] = 0.4f * unit(random);
            joint->setAngles(angles, 0);
        }
        if (round % 5 == 3) {
            gMatrix location;
            location.setRotation(gVector(0.3f * unit(random), 0.3f * unit(random), 0.3f * unit(random)));
            location.setTranslation(gVector(40 * unit(random), 5 * unit(random), 40 * unit(random)));
            human->setLocation(location);
        }
        const std::vector<Mat> now = boneFrames();
        // Cleared after the poses and just before the update, so that the flags read below belong
        // to this update.
        tnSmoothSkinTest::clearChanged(skin);
        skin->update();

        std::vector<bool> moved(static_cast<size_t>(nBones));
        for (int b = 0; b < nBones; b++) {
            for (int i = 0; i < 4; i++)
                for (int j = 0; j < 4; j++)
                    if (std::fabs(now[static_cast<size_t>(b)][i][j] - previous[static_cast<size_t>(b)][i][j]) > 1e-5)
                        moved[static_cast<size_t>(b)] = true;
            // Checked one way only: a bone that moved must be flagged, while a flagged bone that
            // did not move is accepted. The vertex checks below go by the skin's flags, not by
            // this list.
            if (moved[static_cast<size_t>(b)]) {
                EXPECT_EQ(tnSmoothSkinTest::changed(skin, b), 1) << "bone " << b;
            }
        }

        for (int m = 0; m < 2; m++) {
            tnMeshGeometry* mesh = meshes[static_cast<size_t>(m)];
            float* v = mesh->getVertices();
            float* n = mesh->getNormals();
            const bool deforms = m == 0 || rigidSkinned;
            // The box of the arrays as the update left them, marks included.
            std::array<float, 6> expectedBox{};
            // Has to be worked out before the vertex loop, which replaces the marks of untouched
            // vertices with their old coordinates.
            for (int j = 0; j < 3; j++) {
                expectedBox[static_cast<size_t>(j)] = v[j];
                expectedBox[static_cast<size_t>(j) + 3] = expectedBox[static_cast<size_t>(j)];
                for (int i = 1; i < counts[m]; i++) {
                    expectedBox[static_cast<size_t>(j)] = std::min(expectedBox[static_cast<size_t>(j)], v[3 * i + j]);
                    expectedBox[static_cast<size_t>(j) + 3] = std::max(expectedBox[static_cast<size_t>(j) + 3], v[3 * i + j]);
                }
            }
            bool anyRecomputed = false;
            for (int i = 0; i < counts[m]; i++) {
                const Binding& binding = bindings[static_cast<size_t>(m)][static_cast<size_t>(i)];
                bool depends = false;
                for (int b : binding.bones)
                    if (b >= 0 && b < nBones && tnSmoothSkinTest::changed(skin, b))
                        depends = true;
                if (!deforms || !depends) {
                    EXPECT_EQ(v[3 * i], 1e6f + static_cast<float>(i)) << "mesh " << m << " vertex " << i;
                    // Puts the real coordinates back over the mark, so the next round saves true
                    // positions and not marks.
                    std::copy_n(&before[static_cast<size_t>(m)][3 * static_cast<size_t>(i)], 3, v + 3 * i);
                    continue;
                }
                anyRecomputed = true;
                std::array<double, 3> p{}, q{};
                for (int k = 0; k < 4; k++) {
                    const int b = binding.bones[k];
                    if (b < 0 || b >= nBones)
                        continue;
                    const Mat& r = rest[static_cast<size_t>(b)];
                    // Takes a point from the skin frame at rest into the bone, then out again
                    // where the bone is now. A bone that only shifted from x = 10 to x = 13 gives
                    // a plain shift of 3.
                    const Mat toNow = product(inverse(r), now[static_cast<size_t>(b)]);
                    const auto pk = apply(restPositions[static_cast<size_t>(m)][static_cast<size_t>(i)], toNow, true);
                    const auto qk = apply(restNormals[static_cast<size_t>(m)][static_cast<size_t>(i)], toNow, false);
                    for (int j = 0; j < 3; j++) {
                        // The sum is not divided by the total weight: weights 0.5 and 0.7 on
                        // unmoved bones give 1.2 times the rest position.
                        p[j] += binding.weights[k] * pk[j];
                        q[j] += binding.weights[k] * qk[j];
                    }
                }
                for (int j = 0; j < 3; j++) {
                    // The tolerance grows with the value, as float rounding does: 0.002 near zero,
                    // 0.004 at 100.
                    EXPECT_NEAR(v[3 * i + j], p[j], 2e-3 * (1 + std::fabs(p[j]) / 100)) << "mesh " << m << " vertex " << i;
                    EXPECT_NEAR(n[3 * i + j], q[j], 1e-4 * (1 + std::fabs(q[j]))) << "mesh " << m << " vertex " << i;
                }
            }
            // A mesh with a vertex recomputed boxes its vertices; otherwise, or without boxes, the
            // box stays.
            std::array<float, 6> box{};
            std::copy_n(mesh->getStoredMin(), 3, box.begin());
            std::copy_n(mesh->getStoredMax(), 3, box.begin() + 3);
            if (anyRecomputed && boxes) {
                // Exact equality holds because both boxes are minima and maxima of the same
                // floats, with no arithmetic in between.
                EXPECT_EQ(box, expectedBox);
            } else {
                EXPECT_EQ(box, boxBefore[static_cast<size_t>(m)]);
            }
        }
    }
}

// Runs all rounds once for each of the two skin frame values.
INSTANTIATE_TEST_SUITE_P(SkinFrames, SkinDeformation, ::testing::Values(1, 0));

}  // namespace
