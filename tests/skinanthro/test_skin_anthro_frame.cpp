// The skin scaler's frame on the skinned test human: the joint reset and the posture frame, the
// anchor site, the original mesh store, and the seams closed around every mesh but the head's and
// the hands'.
#include <algorithm>
#include <cmath>
#include <list>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "skinanthro/SkinScalerHuman.h"
#include "tnGlobal.h"
#include "tnJoint.h"
#include "tnLandmark.h"
#include "tnMeshInternals.h"
#include "tnSegPhys.h"
#include "tnSegmentImp.h"
#include "tnSiteImp.h"

namespace {

using S = tnSmoothSkinAnthroImp;

// Checks all 16 entries without stopping at the first mismatch, so one call reports each entry
// that is off. A tolerance of 0 demands equal values, which the checks against an identity matrix
// rely on.
void expectSameMatrix(const gMatrix& a, const gMatrix& b, float tolerance)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(a.m[r][c], b.m[r][c], tolerance) << "row " << r << " column " << c;
}

// A difference equal to the tolerance still counts as the same, so callers can pass 0 to ask for
// exact equality. It returns a bool rather than failing itself, so a test can also assert that two
// vectors differ.
bool sameVector(const gVector& a, const gVector& b, float tolerance)
{
    for (int k = 0; k < 3; ++k)
        if (std::fabs(a[k] - b[k]) > tolerance)
            return false;
    return true;
}

// One joint as the frame saves it: its values with their limits, or a fixed joint's matrices.
struct JointState {
    // Borrowed from the figure, so a state may be used only while the figure still has the joint.
    tnJoint* joint;
    // All three stay empty for a joint without degrees of freedom, and callers use the empty
    // values to recognise a fixed joint.
    std::vector<float> values, lower, upper;
    // Filled for fixed joints only. For a moving joint both keep their default value, so comparing
    // them between two states passes without testing anything.
    gMatrix displacement, inverse;
};

// The result follows the order of the figure's joint list, so two calls on a figure whose joints
// have not been added or removed can be compared index by index.
std::vector<JointState> jointStates(tnFigure* figure)
{
    std::vector<JointState> out;
    for (tnJoint* joint : gList::snapshot<tnJoint>(figure->getJoints())) {
        JointState s{joint, {}, {}, {}, gMatrix(), gMatrix()};
        const int n = joint->getNDOFs();
        if (n == 0) {
            joint->getDisplacement(&s.displacement, &s.inverse);
        } else {
            // Six floats hold the values of a joint with up to six degrees of freedom, the most a
            // rigid joint can have.
            float v[6] = {}, lo[6] = {}, hi[6] = {};
            // The call to getAngles sits in the argument list, so it has filled v and returned the
            // count before assign copies the range.
            s.values.assign(v, v + joint->getAngles(v, 0));
            joint->getLowerLimits(lo, 0);
            joint->getUpperLimits(hi, 0);
            s.lower.assign(lo, lo + n);
            s.upper.assign(hi, hi + n);
        }
        out.push_back(s);
    }
    return out;
}

// Every value 0 where the limits allow it; fixed joints at identity.
void expectJointsReset(tnFigure* figure)
{
    // Looks at the present scene, so it must run between the reset and the call that puts the
    // joints back.
    for (const JointState& s : jointStates(figure)) {
        SCOPED_TRACE(s.joint->getName());
        if (s.joint->getNDOFs() == 0) {
            expectSameMatrix(gMatrix(), s.displacement, 0);
            expectSameMatrix(gMatrix(), s.inverse, 0);
            continue;
        }
        for (size_t i = 0; i < s.values.size(); ++i) {
            // A value whose limits exclude 0 is not judged: with limits 0.1 to 1.5 the reset
            // cannot reach 0, while with -0.5 to 1.5 it must be exactly 0.
            if (s.lower[i] <= 0 && 0 <= s.upper[i]) {
                EXPECT_EQ(0.0f, s.values[i]) << "value " << i;
            }
        }
    }
}

// The controls the posture frame releases and gives back.
std::vector<float> controlsOf(tnHuman* h)
{
    // Enumerations, flags and interpolation values all become floats, so one vector comparison
    // covers them. There are 12 values for the whole body and three for each side, 18 in all.
    std::vector<float> c = {static_cast<float>(h->getHeadControlType()),
                            static_cast<float>(h->getEyesControlType()),
                            static_cast<float>(h->getNeckCentered()),
                            static_cast<float>(h->getTorsoControlType()),
                            static_cast<float>(h->getTorsoCentered()),
                            static_cast<float>(h->getRootControlType()),
                            static_cast<float>(h->getBalanceControlType()),
                            static_cast<float>(h->getStepBalanceControlType()),
                            static_cast<float>(h->getStepPelvisControlType()),
                            h->getBalanceControlInterpX(),
                            h->getBalanceControlInterpZ(),
                            static_cast<float>(h->getSupport())};
    for (int side = 0; side < 2; ++side) {
        c.push_back(static_cast<float>(h->getArmControlType(side)));
        c.push_back(static_cast<float>(h->getFootControlType(side)));
        c.push_back(static_cast<float>(h->getKneeControlType(side)));
    }
    return c;
}

// Everything the original mesh store keeps, read from the scene.
struct BodyState {
    // One flat list, mesh after mesh and node after node, so an index names the same vertex in two
    // states as long as no mesh changes its node count.
    std::vector<gVector> vertices;
    // Keyed by segment and site name joined with a dot, because the site name alone need not be
    // unique in the figure.
    std::map<std::string, gMatrix> sites;
    std::map<std::string, float> masses;
    std::map<std::string, gVector> centres;
    std::vector<gMatrix> tPoses;
};

// A segment that reports no physics record, as a segment of a figure built without physics does.
class SegmentWithoutPhysics : public tnSegmentImp {
public:
    using tnSegmentImp::tnSegmentImp;
    // Hides the record only from callers that go through the virtual method; the base class is
    // left as it is.
    tnSegPhys* getPhysical() override { return nullptr; }
    // The qualified call bypasses the override, so a test can set and read the centre of mass that
    // the scaler is told does not exist.
    tnSegPhys* ownRecord() { return tnSegmentImp::getPhysical(); }
};

class SkinAnthroFrameTest : public SkinScalerHuman {
protected:
    void SetUp() override
    {
        SkinScalerHuman::SetUp();
        // A fatal assertion in the base set-up only returns from that function, so without this
        // check the scaler would be built on a human that may not be there.
        if (HasFatalFailure())
            return;
        scaler = std::make_unique<SkinScalerUnderTest>(human, "ANSUR");
    }

    // Reads everything afresh and keeps copies, so a state taken earlier is not altered by later
    // changes to the scene.
    BodyState bodyState()
    {
        BodyState b;
        for (int i = 0; i < skin->getNumMeshes(); ++i)
            for (int v = 0; v < skin->getMeshGeometry(i)->getNumNodes(); ++v)
                b.vertices.push_back(vertex(skin->getMeshGeometry(i), v));
        for (tnSegment* segment : gList::snapshot<tnSegment>(figure->getSegments())) {
            for (tnSite* s : gList::snapshot<tnSite>(segment->getSites())) {
                gMatrix m;
                s->getLocation(&m);
                b.sites[std::string(segment->getName()) + "." + s->getName()] = m;
            }
            b.masses[segment->getName()] = segment->getMass();
            gVector c;
            segment->getCenterOfMass(c);
            b.centres[segment->getName()] = c;
        }
        for (int i = 0; i < skin->getNumLandmarks(); ++i) {
            gMatrix m;
            skin->getLandmark(i)->getTPoseMatrix(m);
            b.tPoses.push_back(m);
        }
        return b;
    }

    // Sizes are asserted before the indexed loops so that these stay in range. The vertex loop
    // stops at the first difference instead of printing one line for each moved vertex. A fatal
    // failure here leaves only this helper, and the calling test goes on.
    void expectSameBody(const BodyState& a, const BodyState& b)
    {
        ASSERT_EQ(a.vertices.size(), b.vertices.size());
        for (size_t i = 0; i < a.vertices.size(); ++i)
            ASSERT_TRUE(sameVector(a.vertices[i], b.vertices[i], 1e-5f)) << "vertex " << i;
        ASSERT_EQ(a.sites.size(), b.sites.size());
        for (const auto& [name, m] : a.sites) {
            SCOPED_TRACE(name);
            expectSameMatrix(m, b.sites.at(name), 1e-5f);
        }
        for (const auto& [name, mass] : a.masses) {
            EXPECT_FLOAT_EQ(mass, b.masses.at(name)) << name;
            EXPECT_TRUE(sameVector(a.centres.at(name), b.centres.at(name), 1e-5f)) << name;
        }
        ASSERT_EQ(a.tPoses.size(), b.tPoses.size());
        for (size_t i = 0; i < a.tPoses.size(); ++i)
            expectSameMatrix(a.tPoses[i], b.tPoses[i], 1e-5f);
    }

    std::unique_ptr<SkinScalerUnderTest> scaler;
};

// Builds the expected buffer from the joints' own state, then runs the reset in both directions: a
// count of 0 saves and zeroes, and the returned count passed back in restores.
TEST_F(SkinAnthroFrameTest, JointResetSavesAndZeroesEveryJointAndPutsItBack)
{
    // One joint made fixed and displaced; the others at random values within their limits.
    tnJoint* fixed = figure->findJoint("left_eyeball");
    ASSERT_NE(nullptr, fixed);
    // With its degrees of freedom cleared, the joint takes the fixed branch everywhere, where
    // matrices are saved instead of values.
    ASSERT_EQ(1, fixed->clearDOFs());
    gMatrix displaced;
    displaced.setRotation(gVector(0.3f, -0.2f, 0.1f));
    displaced.setTranslation(gVector(1, 2, -3));
    // The joint is given its displacement together with the inverse, so the inverse is worked out
    // on a copy and checked before both are handed over.
    gMatrix undone(displaced);
    ASSERT_EQ(1, undone.inverse());
    fixed->setDisplacement(&displaced, &undone);
    // A constant seed gives the same pose on each run, so a failure can be reproduced.
    std::mt19937 random(20517);
    for (JointState& s : jointStates(figure)) {
        if (s.values.empty())
            continue;
        std::vector<float> v(s.values.size());
        // Within the limits, and within 2 of 0 for a root that is free to go anywhere.
        for (size_t i = 0; i < v.size(); ++i) {
            // Limits of -0.5 and 3 give a range of -0.5 to 2. The distribution needs its lower end
            // no greater than its upper end, so the limits must overlap the span from -2 to 2.
            std::uniform_real_distribution<float> within(std::max(s.lower[i], -2.0f), std::min(s.upper[i], 2.0f));
            v[i] = within(random);
        }
        s.joint->setAngles(v.data(), 0);
    }
    // Read back from the joints rather than kept from the random numbers, so the reference is what
    // the joints really hold.
    const std::vector<JointState> before = jointStates(figure);

    int expected = 0, fixedJoints = 0, turned = 0;
    std::vector<float> layout;
    for (const JointState& s : before) {
        if (s.joint->getNDOFs() == 0) {
            ++fixedJoints;
            // A fixed joint takes 32 floats: the 16 of its displacement row by row, then the 16 of
            // the inverse. A moving joint takes just its values, and the joints follow one another
            // without gaps.
            for (const gMatrix* m : {&s.displacement, &s.inverse})
                for (int r = 0; r < 4; ++r)
                    layout.insert(layout.end(), m->m[r], m->m[r] + 4);
        } else {
            layout.insert(layout.end(), s.values.begin(), s.values.end());
            for (float v : s.values)
                turned += v != 0;
        }
        // For example, one joint with two degrees of freedom and one fixed joint add up to 2 + 32
        // = 34.
        expected += s.joint->getNDOFs() ? s.joint->getNDOFs() : 32;
    }
    // Without a fixed joint the matrix part of the layout would go untested.
    ASSERT_GE(fixedJoints, 1);
    ASSERT_GT(turned, 20) << "the random pose turned too few joints to show anything";

    const int size = S::s_jointBufferSize_(human);
    EXPECT_GE(size, 2048);
    EXPECT_GE(size, expected);
    // Filled with -7 as a marker, so that a float the reset did not write can be told from a saved
    // 0.
    std::vector<float> buffer(static_cast<size_t>(size), -7.0f);
    const int count = S::s_resetFigureJoints_(human, buffer.data(), 0);
    EXPECT_EQ(expected, count);
    // Exact equality, since saving is a plain copy; rounding is allowed for only after the values
    // have gone back through the joints.
    for (size_t i = 0; i < layout.size(); ++i)
        ASSERT_EQ(layout[i], buffer[i]) << "float " << i;
    EXPECT_EQ(-7.0f, buffer[static_cast<size_t>(count)]) << "written past the count";

    expectJointsReset(figure);

    // The count from the first call is what switches this one to restoring, and it must consume
    // exactly as many floats as were written.
    EXPECT_EQ(count, S::s_resetFigureJoints_(human, buffer.data(), count));
    const std::vector<JointState> after = jointStates(figure);
    ASSERT_EQ(before.size(), after.size());
    for (size_t j = 0; j < before.size(); ++j) {
        SCOPED_TRACE(before[j].joint->getName());
        ASSERT_EQ(before[j].values.size(), after[j].values.size());
        for (size_t i = 0; i < before[j].values.size(); ++i)
            EXPECT_NEAR(before[j].values[i], after[j].values[i], 1e-6f) << "value " << i;
        expectSameMatrix(before[j].displacement, after[j].displacement, 1e-6f);
        expectSameMatrix(before[j].inverse, after[j].inverse, 1e-6f);
    }
}

// Each control and mode is first moved to a setting that the frame has to change, so that both the
// release and the return can be seen. The two halves of the frame share the snapshot, mode,
// buffer, count and support, which must be passed on unaltered.
TEST_F(SkinAnthroFrameTest, PostureFrameFreezesTheHumanAndGivesItBack)
{
    ASSERT_EQ(1, human->setSupport(tnHuman::RIGHT_FOOT));
    human->bendTorso(tnHuman::BEND_FROM_WAIST, gVector(0.1f, -0.05f, 0.03f), 0, 0, 0, 0, 50, 0);
    // The call takes a bare pointer without a length, so the array has room for six values; those
    // not given are 0.
    const float elbow[6] = {0.2f, 1.0f};
    figure->findJoint("left_elbow")->setAngles(elbow, 0);
    human->setKneeControl(tnHuman::LEFT, tnHuman::KNEE_HOLD_CURRENT);
    human->setNeckCentered(1);
    human->setTorsoCentered(1);
    human->setBalanceControl(tnHuman::FOLLOW_FEET, 0.25f, 0.0f);
    human->setStepBalanceControl(tnHuman::STEP_BEFORE_LOSING_BALANCE);
    tn.simulationMode = 1;
    // Cleared here so that the nonzero flag found after the frame closes must have been set by the
    // frame.
    figure->setModified(0);
    // Both records are taken after the last change to the pose and controls, and before the frame
    // opens.
    const std::vector<JointState> joints = jointStates(figure);
    const std::vector<float> controls = controlsOf(human);

    humanBehaviors snapshot;
    // Starts at -5, a value the simulation mode does not have here, so finding 1 afterwards proves
    // that the frame wrote it.
    int mode = -5, count = 0;
    tnHuman::supportType support = tnHuman::SEATED;
    const int supported = human->getSupport();
    // The output variable starts as SEATED, so the human must be supported otherwise, or the later
    // comparison would pass even if nothing had been written.
    ASSERT_NE(tnHuman::SEATED, supported);
    std::vector<float> buffer(static_cast<size_t>(S::s_jointBufferSize_(human)));
    S::s_preScaling_(human, &snapshot, &mode, buffer.data(), &count, &support);
    EXPECT_EQ(1, mode);
    EXPECT_EQ(supported, support);
    EXPECT_EQ(0, tn.simulationMode);
    EXPECT_EQ(tnHuman::SEATED, human->getSupport());
    EXPECT_EQ(0, human->getKneeControlType(tnHuman::LEFT));
    expectJointsReset(figure);

    S::s_postScaling_(human, snapshot, mode, buffer.data(), count, support);
    EXPECT_EQ(1, tn.simulationMode);
    EXPECT_NE(0, figure->getModified());
    EXPECT_EQ(controls, controlsOf(human));
    const std::vector<JointState> after = jointStates(figure);
    // Fixed joints have no values and so drop out of this loop; their matrices are covered by the
    // joint reset test.
    for (size_t j = 0; j < joints.size(); ++j)
        for (size_t i = 0; i < joints[j].values.size(); ++i)
            EXPECT_NEAR(joints[j].values[i], after[j].values[i], 1e-6f) << joints[j].joint->getName();
}

TEST_F(SkinAnthroFrameTest, NoAnchorMovesNothing)
{
    tnSite* toes = site("left_toes.distal");
    ASSERT_NE(nullptr, toes);
    // A real anchor is stored first, so the null call that follows has something to clear: the
    // site must go and the stored transform must return to identity.
    ASSERT_TRUE(scaler->_storeAnchorSite_(toes));
    EXPECT_FALSE(scaler->_storeAnchorSite_(nullptr));
    EXPECT_EQ(nullptr, scaler->anchorSite.get());
    expectSameMatrix(gMatrix(), scaler->anchorSiteGlobal, 0);
    // Bending the knee takes the toes away from where they were stored. If the old anchor were
    // still in use, restoring would now shift the figure and the comparison would show it.
    const float knee[6] = {0.8f};
    figure->findJoint("left_knee")->setAngles(knee, 0);
    gMatrix location, after;
    figure->getLocation(location);
    EXPECT_FALSE(scaler->_restoreAnchorSite_());
    figure->getLocation(after);
    expectSameMatrix(location, after, 0);

    // A site that went is no anchor either.
    auto* extra = new tnSiteImp("extra", static_cast<tnSegmentImp*>(figure->findSegment("left_foot")));
    EXPECT_TRUE(scaler->_storeAnchorSite_(extra));
    // Nothing tells the scaler about the deletion, so its reference has to notice by itself that
    // the site is gone.
    delete extra;
    EXPECT_FALSE(scaler->_restoreAnchorSite_());
    figure->getLocation(after);
    expectSameMatrix(location, after, 0);
}

// The body changes inside the frame, rooted at the pelvis; afterwards the figure is moved so that
// the left toes' tip is where it was, the whole of its transform.
TEST_F(SkinAnthroFrameTest, AnchorKeepsTheToesWhereTheyStoodWhileTheLegGrows)
{
    // The order matters: the anchor is stored before the frame opens and restored after it closes,
    // so both positions of the toes belong to the same posture and differ only by the growth of
    // the leg.
    tnSite* toes = site("left_toes.distal");
    ASSERT_NE(nullptr, toes);
    ASSERT_EQ(1, human->setSupport(tnHuman::LEFT_FOOT));
    const float hip[6] = {0.2f, 0.1f, -0.1f};
    figure->findJoint("left_hip")->setAngles(hip, 0);
    const gMatrix stood = global(toes);
    ASSERT_TRUE(scaler->_storeAnchorSite_(toes));
    expectSameMatrix(stood, scaler->anchorSiteGlobal, 0);

    humanBehaviors snapshot;
    int mode = 0, count = 0;
    tnHuman::supportType support = tnHuman::SEATED;
    std::vector<float> buffer(static_cast<size_t>(S::s_jointBufferSize_(human)));
    S::s_preScaling_(human, &snapshot, &mode, buffer.data(), &count, &support);
    gVector longer(1.4f, 1.4f, 1.4f);
    // Scaled while the joints are reset and the human is seated, as a body change inside the frame
    // would be.
    figure->findSegment("left_lower_leg")->applyScale(longer, 0);
    S::s_postScaling_(human, snapshot, mode, buffer.data(), count, support);
    const gVector moved = global(toes).getTranslation();
    // At least one coordinate must have moved by more than 5, otherwise the restore below would
    // have nothing to correct.
    EXPECT_FALSE(sameVector(stood.getTranslation(), moved, 5.0f)) << "the leg did not grow";

    EXPECT_TRUE(scaler->_restoreAnchorSite_());
    expectSameMatrix(stood, global(toes), 1e-3f);
}

// The first call finds an empty store and records the body; later calls write that record back.
// Both uses go through the same method, so the first call must be made while the body is still
// unscaled.
TEST_F(SkinAnthroFrameTest, OriginalStoreRecordsOnceThenPutsTheBodyBack)
{
    // Stays at 1 while vertices are written by hand, and is set back to 0 at the end.
    skin->disableMeshUpdates(1);
    const BodyState unscaled = bodyState();
    scaler->_restoreOriginalMeshData_();
    // Recording must not itself disturb the body.
    expectSameBody(unscaled, bodyState());
    ASSERT_EQ(unscaled.vertices.size(), scaler->originalNodeCoords.size());
    EXPECT_EQ(unscaled.sites.size(), scaler->originalSiteLocations.size());
    EXPECT_EQ(unscaled.masses.size(), scaler->originalSegmentMasses.size());
    EXPECT_EQ(unscaled.masses.size(), scaler->originalSegmentCOMs.size());
    EXPECT_EQ(unscaled.tPoses.size(), scaler->originalLandmarkTPoses.size());
    // Guards against an empty landmark list, for which the T-pose comparisons would pass without
    // checking anything.
    ASSERT_GT(unscaled.tPoses.size(), 0u);

    // Vertices, sites, landmark T-poses, masses and centres moved at random, twice over: the
    // store is not written again.
    std::mt19937 random(7331);
    std::uniform_real_distribution<float> offset(-3.0f, 3.0f);
    // The second round fails if the first restore used up or overwrote the record.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // The same vertex may be drawn twice and then drifts further, which does no harm because
        // the comparison is with the unscaled body. The rig needs at least three meshes.
        for (int k = 0; k < 60; ++k) {
            tnMeshGeometry* mesh = skin->getMeshGeometry(static_cast<int>(random() % 3));
            const int v = static_cast<int>(random() % static_cast<unsigned>(mesh->getNumNodes()));
            gVector p = vertex(mesh, v);
            p.add(gVector(offset(random), offset(random), offset(random)));
            mesh->setNodeLocation(v, p);
        }
        for (tnSegment* segment : gList::snapshot<tnSegment>(figure->getSegments())) {
            for (tnSite* s : gList::snapshot<tnSite>(segment->getSites())) {
                gMatrix m;
                s->getLocation(&m);
                // Only the position is replaced; the site keeps its rotation.
                m.setTranslation(gVector(offset(random), offset(random), offset(random)));
                s->setLocation(&m);
            }
            // Doubling alone would leave a mass of 0 unchanged. With 10 added, 0 becomes 10 and 3
            // becomes 16.
            segment->setMass(segment->getMass() * 2 + 10);
            const float centre[3] = {offset(random), offset(random), offset(random)};
            segment->getPhysical()->setCenterOfMass(centre);
        }
        for (int i = 0; i < skin->getNumLandmarks(); ++i) {
            gMatrix m;
            m.setRotation(gVector(offset(random), offset(random), offset(random)));
            m.setTranslation(gVector(offset(random), offset(random), offset(random)));
            static_cast<tnLandmarkImpl*>(skin->getLandmark(i))->setTPoseMatrix(m);
        }
        scaler->_restoreOriginalMeshData_();
        expectSameBody(unscaled, bodyState());
        // Equal sizes show that the second and third calls did not append to the store.
        EXPECT_EQ(unscaled.vertices.size(), scaler->originalNodeCoords.size());
        EXPECT_EQ(unscaled.tPoses.size(), scaler->originalLandmarkTPoses.size());
    }
    skin->disableMeshUpdates(0);
}

// The segment without a record is placed before another one, so a restore loop that stopped at it,
// instead of passing over it, would leave the later segment displaced.
TEST_F(SkinAnthroFrameTest, SegmentWithoutPhysicsKeepsItsCentreAndLaterSegmentsGetTheirs)
{
    auto* bare = new SegmentWithoutPhysics("bare", figure);
    auto* later = new tnSegmentImp("later", figure);
    const std::vector<tnSegment*> segments = gList::snapshot<tnSegment>(figure->getSegments());
    // The test means something only in this order, so it is asserted rather than assumed.
    ASSERT_EQ(later, segments.back());
    ASSERT_EQ(bare, segments[segments.size() - 2]);
    const float laterCentre[3] = {1, 2, 3};
    later->getPhysical()->setCenterOfMass(laterCentre);

    skin->disableMeshUpdates(1);
    scaler->_restoreOriginalMeshData_();
    // The mass is stored although the centre is not: a missing record affects the centre only.
    EXPECT_EQ(0u, scaler->originalSegmentCOMs.count("bare"));
    EXPECT_EQ(1u, scaler->originalSegmentMasses.count("bare"));

    const float moved[3] = {-4, 5, 6};
    // Set behind the override. The restore has no stored centre for this segment, so the value
    // must still be there afterwards.
    bare->ownRecord()->setCenterOfMass(moved);
    const float laterMoved[3] = {7, 8, 9};
    later->getPhysical()->setCenterOfMass(laterMoved);
    gVector shoulderCentre;
    // A segment from the rig itself, ahead of the two added ones, shows that ordinary segments are
    // restored as well.
    figure->findSegment("left_upper_arm")->getCenterOfMass(shoulderCentre);
    const float armMoved[3] = {0.5f, 0.5f, 0.5f};
    figure->findSegment("left_upper_arm")->getPhysical()->setCenterOfMass(armMoved);

    scaler->_restoreOriginalMeshData_();
    skin->disableMeshUpdates(0);
    gVector c;
    bare->ownRecord()->getCenterOfMass(c);
    EXPECT_TRUE(sameVector(gVector(-4, 5, 6), c, 0)) << "the centre of a segment without a record was set";
    later->getCenterOfMass(c);
    EXPECT_TRUE(sameVector(gVector(1, 2, 3), c, 0));
    figure->findSegment("left_upper_arm")->getCenterOfMass(c);
    EXPECT_TRUE(sameVector(shoulderCentre, c, 0));
}

// The tables end with a null pointer, and the loops count up to it. The two hands must list their
// meshes in the same order, because the names are compared index by index.
TEST_F(SkinAnthroFrameTest, MeshNameTablesNameTheHeadAndBothHands)
{
    int head = 0, left = 0, right = 0;
    while (S::headMeshNames[head])
        ++head;
    while (S::leftHandMeshNames[left])
        ++left;
    while (S::rightHandMeshNames[right])
        ++right;
    EXPECT_EQ(16, head);
    EXPECT_EQ(21, left);
    EXPECT_EQ(21, right);
    EXPECT_STREQ("head", S::headMeshNames[0]);
    EXPECT_STREQ("hair", S::headMeshNames[15]);
    EXPECT_STREQ("thumb_metacarpale_left", S::leftHandMeshNames[0]);
    EXPECT_STREQ("palm_left", S::leftHandMeshNames[20]);
    for (int k = 0; k < left; ++k) {
        std::string mirrored = S::leftHandMeshNames[k];
        // Asserted before the replacement, which cuts the last five characters unseen: "palm_left"
        // becomes "palm_right".
        ASSERT_EQ("_left", mirrored.substr(mirrored.size() - 5));
        mirrored.replace(mirrored.size() - 5, 5, "_right");
        EXPECT_EQ(mirrored, S::rightHandMeshNames[k]);
    }
}

// The rig with a twist link has seams between its arm tube and its forearm, but no head or hand
// meshes: the arm tube, which comes first, is given each of their names in turn. A mesh so named
// pushes none of its seam vertices onto the forearm, and takes the forearm's; any other name
// pushes its own.
class SkinAnthroSeamTest : public SkinAnthroFrameTest {
protected:
    // Read by the base fixture while it sets up, so the whole body is built from this rig.
    const char* rigConfiguration() override { return "twist_rig.cfg"; }
};

TEST_F(SkinAnthroSeamTest, SeamsCloseAroundEveryMeshButTheHeadsAndTheHands)
{
    // The lookup takes a non-const string, hence the cast.
    tnMeshGeometry* first = skin->getMeshGeometry(const_cast<char*>("arms"));
    ASSERT_NE(nullptr, first);
    tnMeshInternals* internals = first->getMeshInternals();
    tnMeshGeometry* neighbour = nullptr;
    int own = -1, theirs = -1;
    // Stops at the first neighbour that shares a vertex. The two lists run in parallel, so their
    // front entries are the same seam point, numbered in each mesh's own indices.
    for (int k = 0; k < internals->getNNeighbors() && !neighbour; ++k) {
        std::list<int> a, b;
        internals->getSharedVertices(k, a, b);
        if (!a.empty()) {
            neighbour = internals->getNeighbor(k);
            own = a.front();
            theirs = b.front();
        }
    }
    ASSERT_NE(nullptr, neighbour) << "the arm tube shares no seam vertex";
    ASSERT_STREQ("forearm", neighbour->getName());
    // A copy is needed because the mesh is renamed for each case and must get its own name back.
    const std::string name = first->getName();

    skin->disableMeshUpdates(1);
    const gVector seam = vertex(first, own);
    std::vector<std::pair<std::string, bool>> cases;  // name, synchronised
    for (const char* const* table : {S::headMeshNames, S::leftHandMeshNames, S::rightHandMeshNames})
        for (int k = 0; table[k]; ++k)
            cases.emplace_back(table[k], false);
    // Near misses of the table names, differing in case, suffix or side, show that only a whole
    // name exempts a mesh. "palm_left_2", for instance, begins with a table name and must still
    // push its vertices.
    for (const char* other : {name.c_str(), "Head", "palm_left_2", "palm", "hand_left", "eyebrow"})
        cases.emplace_back(other, true);
    for (const auto& [meshName, synchronised] : cases) {
        SCOPED_TRACE(meshName);
        first->setName(meshName.c_str());
        // Both sides of the seam are placed anew for each case, the tube's vertex off by (4, -3,
        // 2) and the forearm's on the seam, so nothing carries over from the case before.
        gVector pulled = seam;
        pulled.add(gVector(4, -3, 2));
        first->setNodeLocation(own, pulled);
        gVector kept = seam;
        neighbour->setNodeLocation(theirs, kept);
        scaler->_synchroniseSeams_();
        // The seam has to close either way; the case decides which side wins. Both vertices end at
        // the pulled place for an ordinary name and at the old seam for an exempt one.
        EXPECT_TRUE(sameVector(synchronised ? pulled : seam, vertex(neighbour, theirs), 0));
        EXPECT_TRUE(sameVector(synchronised ? pulled : seam, vertex(first, own), 0));
    }
    first->setName(name.c_str());
    skin->disableMeshUpdates(0);
}

}  // namespace
