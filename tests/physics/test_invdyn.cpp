// Inverse-dynamics force trees: the numeric kit, the tree's set-up from a figure, static and
// dynamic torques, rates from recorded channels, loads, frames and reports.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "InvDynamics.h"
#include "gList.h"
#include "physics/InvDynamicsKit.h"
#include "support/MessageCapture.h"
#include "support/PointMassFigure.h"
#include "support/PsurfBuilders.h"
#include "support/SceneBuilders.h"
#include "support/StartUp.h"
#include "support/SurfaceSegment.h"
#include "tnChannel.h"
#include "tnChannelClasses.h"
#include "tnFigPhys.h"
#include "tnFigureImp.h"
#include "tnGlobal.h"
#include "tnJointFunctions.h"
#include "tnScene.h"
#include "tnSegPhys.h"
#include "tnTimeline.h"
#include "tnTree.h"

namespace {

// In m/s^2, about 9.8067: the pendulum's 1 kg at 0.5 m then needs 0.5 * kG = 4.90335 N m when it
// stands out level.
const double kG = kPointMassGravity;
const double kPi = 3.14159265358979323846;

// Holds a figure of one segment, base, whose site top is the figure's root. Tests hang further
// segments from it first and call tree() last, because a tree takes its tables from the figure as
// it stands at construction.
class InvDynTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        startUp();
        tnChannel::Init();
        figure = new tnFigureImp("fig");
        base = new tnSegmentImp("base", figure);
        top = site("top", base);
        figure->setRootSite(top);
        figure->setBeingRead(0);
    }

    tnJointImp* joint(const char* name, tnSite* first, tnSite* second, const std::string& dofs)
    {
        return pointMassJoint(figure, name, first, second, dofs);
    }

    tnSegmentImp* pointMass(const char* name, float grams, gVector com)
    {
        return pointMassSegment(figure, name, grams, com);
    }

    // A tree over every segment of the figure from the root site.
    InvDynamics* tree(tnSite* root)
    {
        // The scene tree is built before the marks go on: its builder uses the same flag.
        MkTamselTree();
        // The constructor takes in marked segments; without this step the tree would hold its root
        // segment alone, as UnmarkedRootHoldsItselfAlone shows.
        for (tnSegment* s : gList::snapshot<tnSegment>(figure->getSegments()))
            s->setNodeFlag(tnNode::NF_TREEWALK, 1);
        auto* t = new InvDynamics(figure, static_cast<tnSiteImp*>(root), 1);
        // The marks come off again at once, since the scene tree's builder shares the flag and a
        // test may call tree() several times.
        for (tnSegment* s : gList::snapshot<tnSegment>(figure->getSegments()))
            s->setNodeFlag(tnNode::NF_TREEWALK, 0);
        // The fixture owns the tree from here on, so a test must not delete what tree() returned.
        trees.emplace_back(t);
        return t;
    }

    // One value per DOF in chain order: radians for a rotation, centimetres for a translation.
    static void pose(tnJoint* j, std::vector<float> values) { SetJointAngles(j, values.data(), 0); }

    static std::vector<double> torques(InvDynamics* t, tnJoint* j)
    {
        // Sized by the DOFs the joint has now, which may exceed those the tree was set up with.
        // The vector starts at zero and has at least one element, so that data() is a usable
        // pointer and [0] can be read even for a joint without DOFs.
        std::vector<double> out(static_cast<size_t>(std::max(j->getNDOFs(), 1)));
        t->GetJointTorque(j, out.data());
        return out;
    }

    static void expectNear(const std::vector<double>& want, const std::vector<double>& got, double tol)
    {
        // A fatal assertion leaves only this helper, not the calling test; it is here to keep the
        // loop from indexing past the shorter vector.
        ASSERT_EQ(want.size(), got.size());
        for (size_t k = 0; k < want.size(); ++k)
            EXPECT_NEAR(want[k], got[k], tol) << "DOF " << k;
    }

    tnFigureImp* figure = nullptr;
    tnSegmentImp* base = nullptr;
    tnSiteImp* top = nullptr;
    std::vector<std::unique_ptr<InvDynamics>> trees;
};

// A 1 kg point 0.5 m below the hinge of a fixed base, turning about +z.
class PendulumTest : public InvDynTest {
protected:
    void SetUp() override
    {
        // The base set-up has to run first: the hinge site below needs the base segment it
        // creates.
        InvDynTest::SetUp();
        hinge = site("hinge", base);
        // Grams and centimetres go in, while torques come out in N m: 1000 g at 50 cm is 0.5 kg m,
        // so holding the bob at angle q takes 0.5 * kG * sin(q).
        bob = pointMass("bob", 1000, gVector(0, -50, 0));
        pivot = site("pivot", bob);
        // Lies at the bob's centre of mass, so a force attached here has a lever arm of 0.5 m
        // about the hinge.
        tip = site("tip", bob, translation(0, -50, 0));
        hingeJoint = joint("hinge", hinge, pivot, "rz");
    }

    tnSiteImp* hinge = nullptr;
    tnSegmentImp* bob = nullptr;
    tnSiteImp* pivot = nullptr;
    tnSiteImp* tip = nullptr;
    tnJointImp* hingeJoint = nullptr;
};

// A 2 cm cube of 1 kg centred 0.5 m out along x, turning about +y (gravity gives no torque).
class BoxPendulumTest : public InvDynTest {
protected:
    void SetUp() override
    {
        InvDynTest::SetUp();
        std::vector<Point> nodes = cubeNodes();
        for (Point& p : nodes)
            p = {p[0] * 2 + 49, p[1] * 2 - 1, p[2] * 2 - 1};
        box = new SurfaceSegment("box", figure, buildPsurf(nodes, cubeFaces()));
        // Grams per cubic centimetre: the cube's edge of 2 cm gives 8 cm^3, and 8 * 125 = 1000 g.
        box->getPhysical()->setDensity(125);
        pivot = site("pivot", box);
        swing = joint("swing", site("hinge", base), pivot, "ry");
    }

    // Joint values at frames 0, 1, 2 and a channel for the root site.
    void record(tnJoint* j, float q0, float q1, float q2)
    {
        auto* channel = new tnJointChannel(j, 0, 10);
        const float q[3] = {q0, q1, q2};
        // Only frames 0 to 2 get values; they are enough for one second difference, which is what
        // q'' needs.
        for (long f = 0; f < 3; ++f) {
            tnJointChannel::Data value{{q[f]}};
            channel->put(f, &value);
        }
        gList::append(&tarnchannels, channel);
        // The rates need the root site's channel as well as the joint's. The look-up keeps a test
        // that has already added one from getting a second under the same name.
        if (!FindChannel(tarnchannels, top->getFullName(), top))
            gList::append(&tarnchannels, new SiteChannel(top, 0, 10));
    }

    SurfaceSegment* box = nullptr;
    tnSiteImp* pivot = nullptr;
    tnJointImp* swing = nullptr;
};

}  // namespace

TEST(InvDynKit, DofTransformsAndSpatialAlgebra)
{
    using namespace idkit;
    const double zero[3] = {0, 0, 0}, at[3] = {0.1, -0.2, 0.3};
    const double minusZ[6] = {0, 0, -1, 0, 0, 0}, plusZ[6] = {0, 0, 1, 0, 0, 0};
    Transform a, b;
    // A turn of 0.3 about -z is the turn of -0.3 about +z, so both calls must give the same
    // rotation.
    dofTransform(a, minusZ, at, 0.3);
    dofTransform(b, plusZ, at, -0.3);
    for (int i = 0; i < 9; ++i)
        EXPECT_DOUBLE_EQ(a.R[i], b.R[i]);
    // An axis off the coordinate axes leaves the output as it was.
    const double slanted[6] = {0.6, 0.8, 0, 0, 0, 0};
    // The output starts as a copy of a, while the call gets another place and another angle, so a
    // partial write would show in the byte comparison.
    Transform kept = a;
    dofTransform(kept, slanted, zero, 0.5);
    EXPECT_EQ(0, std::memcmp(&kept, &a, sizeof a));

    Transform t, inv, id;
    fromAngles33(t.R, 0.4, -1.1, 2.0);
    set3(t.p, 1, -2, 0.5);
    inverseT(inv, t);
    composeT(id, t, inv);
    double X[36], Xinv[36], XXinv[36], rearranged[36];
    spatialTransform(X, t);
    spatialTransform(Xinv, inv);
    mul66(XXinv, X, Xinv);
    // The inverse of a spatial transform can be had by moving its 3x3 blocks about, with no
    // general 6x6 inversion; the loop holds that against the transform built from the inverted
    // pose.
    blockRearrange(rearranged, X);
    // In a 6x6 matrix stored by rows the diagonal is at 0, 7, 14 and so on to 35, hence i % 7; the
    // 3x3 check further down uses i % 4 likewise.
    for (int i = 0; i < 36; ++i) {
        EXPECT_NEAR(i % 7 == 0 ? 1 : 0, XXinv[i], 1e-12);
        EXPECT_NEAR(Xinv[i], rearranged[i], 1e-12);
    }
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(i % 4 == 0 ? 1 : 0, id.R[i], 1e-12);
    EXPECT_NEAR(0, length3(id.p), 1e-12);
    // applyX is the 6x6 product.
    const double v[6] = {0.3, -0.1, 0.7, 2, 1, -4};
    double viaMatrix[6], direct[6];
    mulv66(viaMatrix, X, v);
    applyX(direct, t, v);
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(viaMatrix[i], direct[i], 1e-12);

    double I[36];
    const double J[9] = {1, 0.1, 0.2, 0.1, 2, 0.3, 0.2, 0.3, 3};
    // With the centre of mass at the origin the coupling blocks vanish. Motion vectors have the
    // angular part first, so the mass fills the upper right block (a force from linear
    // acceleration) and J the lower left (a moment from angular acceleration).
    spatialInertia(I, 4, zero, J);
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 6; ++c) {
            // For example r = 1, c = 4 lies on the mass block's diagonal and wants 4, while r = 4,
            // c = 2 wants J[5] = 0.3.
            const double want = r < 3 && c >= 3 ? (r == c - 3 ? 4 : 0)
                                : r >= 3 && c < 3 ? J[3 * (r - 3) + c] : 0;
            EXPECT_DOUBLE_EQ(want, I[6 * r + c]);
        }

    double R[9], angles[3];
    fromAngles33(R, 0.1, 0.2, 0.3);
    toAngles33(angles, R);
    EXPECT_NEAR(0.1, angles[0], 1e-12);
    EXPECT_NEAR(0.2, angles[1], 1e-12);
    EXPECT_NEAR(0.3, angles[2], 1e-12);
    // The two values bracket the length at which a vector stops counting as zero.
    const double tiny[3] = {1e-13, 0, 0}, small[3] = {2e-13, 0, 0};
    EXPECT_EQ(1, isZero3(tiny));
    EXPECT_EQ(0, isZero3(small));
}

// A point mass (a segment without a surface) weighs at its centre of mass; the torque follows
// the joint value in double precision.
TEST_F(PendulumTest, PointMassHoldsItsWeight)
{
    InvDynamics* t = tree(top);
    // The first case has the loosest tolerance because its expected torque is a rounded decimal;
    // the others are computed from the very float that is posed.
    const struct {
        float q;
        double torque;
        double tol;
    } cases[] = {{static_cast<float>(kPi / 2), 4.90335, 1e-5},
                 {0.0f, 0.0, 1e-12},
                 {1.0f, 0.5 * kG * std::sin(1.0), 1e-10},
                 {-2.5f, 0.5 * kG * std::sin(static_cast<double>(-2.5f)), 1e-10}};
    for (const auto& c : cases) {
        pose(hingeJoint, {c.q});
        // Mode 1 is the static one. It has to run after each pose, since the torques read below
        // are its results.
        t->Compute(1);
        EXPECT_NEAR(c.torque, torques(t, hingeJoint)[0], c.tol) << "q " << c.q;
    }
    double force[3];
    // The joint still stands at -2.5 from the last case. The force comes in the bob's own axes, so
    // it must be turned to world axes before it can be compared with an upward weight of 1 kg *
    // kG.
    t->GetSegmentForce(bob, force);
    double world[3];
    ASSERT_EQ(1, t->LocalToInertial(bob, world, force));
    EXPECT_NEAR(kG, world[1], 1e-9);
}

TEST_F(InvDynTest, LegTreeIndicesMassesAndReports)
{
    tnSegmentImp* pelvis = base;
    pelvis->getPhysical()->storeMass(10000);
    tnSegmentImp* thigh = pointMass("thigh", 7000, gVector(0, -20, 0));
    tnSegmentImp* shank = pointMass("shank", 3000, gVector(0, -20, 0));
    tnSegmentImp* foot = pointMass("foot", 1000, gVector(0, 0, 5));
    tnSegmentImp* other = pointMass("right_thigh", 7000, gVector(0, -20, 0));
    joint("hip", site("left_hip", pelvis, translation(10, -10, 0)), site("in", thigh), "rx ry rz");
    joint("knee", site("knee", thigh, translation(0, -40, 0)), site("in", shank), "rz");
    joint("ankle", site("ankle", shank, translation(0, -40, 0)), site("in", foot), "rx rz");
    joint("right_hip", site("right_hip", pelvis, translation(-10, -10, 0)), site("in", other), "rz");

    tnFigPhys* phys = figure->getPhysical();
    ASSERT_EQ(1, phys->defineRootForForceTreeFID(top));
    // Naming the foot as a branch end takes in the segments on the way from the root to it. The
    // right thigh is not on that way and stays out of the tree, which the look-ups below rely on.
    ASSERT_EQ(1, phys->addBranchToForceTreeFID(foot));
    ASSERT_EQ(1, phys->createForceTreeFID());
    // This tree was made through the figure, so it is fetched from the scene's list and not handed
    // to the fixture's trees.
    InvDynamics* t = gList::snapshot<InvDynamics>(env->getForceTreesID()).at(0);

    // One link for the root and one per DOF: 1 + 3 (hip) + 1 (knee) + 2 (ankle) = 7.
    EXPECT_EQ(7, t->getNumDLinks());
    int count = 0;
    // Without arrays the call gives just the count; the second call fills arrays that need room
    // for that many entries.
    t->PrintTreeSegments(&count, nullptr, nullptr);
    EXPECT_EQ(4, count);
    tnSegment* segments[8];
    double masses[8];
    t->PrintTreeSegments(&count, segments, masses);
    ASSERT_EQ(4, count);
    const tnSegment* order[] = {pelvis, thigh, shank, foot};
    const double kg[] = {10, 7, 3, 1};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(order[i], segments[i]) << i;
        EXPECT_DOUBLE_EQ(kg[i], masses[i]) << i;
    }
    // The hip's links 2..4: link 2 carries the chain's last DOF (z), link 4 the first (x) and the
    // thigh's body.
    EXPECT_EQ(2, t->getSegmentEntry(2).firstLink);
    EXPECT_EQ(4, t->getSegmentEntry(2).bodyLink);
    // The first three screw components are the rotation axis, so index 2 is z and index 0 is x.
    EXPECT_EQ(1.0, t->getDLink(2).jointScrew[2]);
    EXPECT_EQ(1.0, t->getDLink(4).jointScrew[0]);
    EXPECT_EQ(2, t->FindIDSegment(thigh));
    // The root segment gets the same answer, 0, as a segment outside the tree; a caller cannot
    // tell the two apart by this value.
    EXPECT_EQ(0, t->FindIDSegment(pelvis));
    EXPECT_EQ(0, t->FindIDSegment(other));

    char thighName[] = "thigh", pelvisName[] = "pelvis", baseName[] = "base",
         otherName[] = "right_thigh", none[] = "nothing";
    EXPECT_EQ(1, t->sNodeInfo(thighName));
    // The root segment's name is "base"; "pelvis" is just the variable here. So one name finds the
    // root and the other finds nothing, and both give 0.
    EXPECT_EQ(0, t->sNodeInfo(baseName));
    EXPECT_EQ(0, t->sNodeInfo(pelvisName));
    EXPECT_EQ(0, t->sNodeInfo(otherName));
    EXPECT_EQ(0, t->sNodeInfo(none));

    MessageCapture capture;
    // The vectors are the places of the root and of each joint in metres: the hip 10 cm out and 10
    // cm down, then 40 cm further down for the knee and again for the ankle.
    t->PrintForces();
    EXPECT_EQ((std::vector<std::string>{" Vector is 0.000000 0.000000 0.000000\n",
                                        " Vector is 0.100000 -0.100000 0.000000\n",
                                        " Vector is 0.100000 -0.500000 0.000000\n",
                                        " Vector is 0.100000 -0.900000 0.000000\n"}),
              capture.texts('I'));
}

// Rates by finite differences over frames 0, 1, 2: q' = 3 rad/s and q'' = 90 rad/s^2 at 30
// frames per second. The torque is (I_com + m r^2) q''; the support carries gravity, the
// centripetal and the tangential force.
TEST_F(BoxPendulumTest, RatesFromChannelsDriveTheBox)
{
    // The expected rates rest on this: (0.1 - 0) * 30 = 3 and (0.2 * 30 - 3) * 30 = 90.
    EXPECT_EQ(30.0f, frameRate);
    record(swing, 0.0f, 0.1f, 0.3f);
    InvDynamics* t = tree(top);
    t->Compute(2);
    const InvDynamics::_dNode& link = t->getDLink(t->getSegmentEntry(2).bodyLink);
    EXPECT_NEAR(3, link.qd, 1e-5);
    EXPECT_NEAR(90, link.qdd, 1e-4);
    // A solid cube's moment about its centre is m s^2 / 6, here 6.7e-5 kg m^2. It is small beside
    // m r^2 = 0.25, yet far above the 1e-9 tolerance, so leaving it out would fail.
    const double iCom = 1.0 * 0.02 * 0.02 / 6;
    // Uses the link's own q'', so that float rounding in the channel values does not enter; the
    // next line checks the absolute number, 0.2500667 * 90.
    EXPECT_NEAR((iCom + 0.25) * link.qdd, torques(t, swing)[0], 1e-9);
    EXPECT_NEAR(22.506, torques(t, swing)[0], 1e-3);
    double force[3];
    t->GetSegmentForce(box, force);
    // In the box's axes: the pull towards the hinge is -0.5 * 3^2 = -4.5 N along x, and a turn
    // about +y speeds a point on +x towards -z, giving -0.5 * 90 = -45 N.
    EXPECT_NEAR(-0.5 * link.qd * link.qd, force[0], 1e-9);
    EXPECT_NEAR(kG, force[1], 1e-9);
    EXPECT_NEAR(-0.5 * link.qdd, force[2], 1e-9);
    // Static mode takes every joint at rest.
    t->Compute(1);
    EXPECT_NEAR(0, torques(t, swing)[0], 1e-12);
}

// Translational rates are in metres: channel values 0, 1, 3 cm give 0.3 m/s and 9 m/s^2.
TEST_F(InvDynTest, TranslationRatesAreInMetres)
{
    tnSegmentImp* slider = pointMass("slider", 1000, gVector(0, 0, 0));
    tnJointImp* rail = joint("rail", site("rail", base), site("carriage", slider), "tx");
    auto* channel = new tnJointChannel(rail, 0, 10);
    const float q[3] = {0, 1, 3};
    for (long f = 0; f < 3; ++f) {
        tnJointChannel::Data value{{q[f]}};
        channel->put(f, &value);
    }
    gList::append(&tarnchannels, channel);
    gList::append(&tarnchannels, new SiteChannel(top, 0, 10));
    InvDynamics* t = tree(top);
    t->Compute(2);
    // Link 1 is the root, so the rail's single DOF is link 2. The rates are (1 - 0) * 30 = 30 cm/s
    // and (60 - 30) * 30 = 900 cm/s^2 before the change to metres.
    EXPECT_NEAR(0.3, t->getDLink(2).qd, 1e-6);
    EXPECT_NEAR(9, t->getDLink(2).qdd, 1e-4);
    // For a translation the "torque" is a force in N: 1 kg * 9 m/s^2. Gravity adds nothing along
    // x.
    EXPECT_NEAR(9, torques(t, rail)[0], 1e-4);
}

// The root site's recording channel follows every rename that changes the site's full name, as
// the joint's does: the rates still come from the channels.
TEST_F(BoxPendulumTest, RatesFollowTheRootSiteThroughRenames)
{
    record(swing, 0.0f, 0.1f, 0.3f);
    MessageCapture capture;
    // The renames pile up: the last case runs with site, segment and figure all renamed.
    const struct {
        const char* renamed;
        std::function<void()> rename;
    } cases[] = {
        {"site", [&] { top->setName("peak"); }},
        {"segment", [&] { base->setName("stand"); }},
        {"figure", [&] { figure->setName("rig"); }},
    };
    for (const auto& c : cases) {
        c.rename();
        InvDynamics* t = tree(top);
        t->Compute(2);
        EXPECT_NEAR(22.506, torques(t, swing)[0], 1e-3) << c.renamed;
        EXPECT_NE(nullptr, FindChannel(tarnchannels, top->getFullName(), top)) << c.renamed;
    }
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(capture.errors().empty()) << capture.errors().front();
}

TEST_F(BoxPendulumTest, MissingChannelsKeepTheLastRates)
{
    InvDynamics* t = tree(top);
    MessageCapture capture;
    // Without the joint's channel the root site's is there.
    gList::append(&tarnchannels, new SiteChannel(top, 0, 10));
    // A return of 0 means that a channel was not found and no rates were taken over.
    EXPECT_EQ(0, t->ReadMotionChannels());
    EXPECT_EQ(std::vector<std::string>{"Error : Could not find channel for joint swing!\n"},
              capture.errors());

    // The site channel is already in the list, so this adds only the joint's.
    record(swing, 0.0f, 0.1f, 0.3f);
    t->Compute(2);
    const InvDynamics::_dNode& link = t->getDLink(2);
    EXPECT_NEAR(3, link.qd, 1e-5);
    capture.clear();
    // Channels are found by name, so a rename is enough to hide one without deleting it.
    FindChannel(tarnchannels, top->getFullName(), top)->rename("elsewhere");
    t->Compute(2);
    EXPECT_EQ(std::vector<std::string>{"Error : Could not find channel for site top!\n"},
              capture.errors());
    // link refers to the tree's own table, so this reads the state after the second Compute: a
    // failed look-up leaves the rates alone and does not zero them.
    EXPECT_NEAR(3, link.qd, 1e-5);
    EXPECT_NEAR(90, link.qdd, 1e-4);
}

// A channel found by name that holds no frames gives rates 0.
TEST_F(BoxPendulumTest, ChannelWithoutStorageGivesNoRates)
{
    record(swing, 0.0f, 0.1f, 0.3f);
    InvDynamics* t = tree(top);
    // Gives the link rates of 3 and 90 first, so that the zeros below must have been written by
    // the later read.
    t->Compute(2);
    FindChannel(tarnchannels, swing->getFullName(), swing)->rename("old");
    // A range from 0 to -1 holds no frames, which is why get() yields null.
    auto* empty = new tnChannel(tnChannel::PARAM, 0, -1, swing, sizeof(float) * 6, swing->getFullName());
    ASSERT_EQ(nullptr, empty->get(1, nullptr));
    gList::insert(&tarnchannels, empty);
    MessageCapture capture;
    // Unlike a missing channel, an empty one counts as read: the result is 1 and no error is
    // reported.
    EXPECT_EQ(1, t->ReadMotionChannels());
    EXPECT_EQ(0, t->getDLink(2).qd);
    EXPECT_EQ(0, t->getDLink(2).qdd);
    EXPECT_TRUE(capture.errors().empty());
}

// The rate probe moves the scene through frames 1, 2 and 0; a posture never recorded comes back.
TEST_F(BoxPendulumTest, RateProbeKeepsThePosture)
{
    tn.timeline = new tnTimeline;
    record(swing, 0.0f, 0.1f, 0.3f);
    InvDynamics* t = tree(top);
    // 0.7 differs from the recorded 0, 0.1 and 0.3, so a frame left behind by the probe would
    // show.
    pose(swing, {0.7f});
    t->Compute(2);
    float q = 0;
    GetJointAngles(swing, &q, 0);
    EXPECT_FLOAT_EQ(0.7f, q);
    EXPECT_NEAR(3, t->getDLink(2).qd, 1e-5);
    // The posture comes from the figure and just the rates from the channels, so q stays 0.7 while
    // q' is 3.
    EXPECT_NEAR(0.7, t->getDLink(2).q, 1e-6);
}

TEST_F(PendulumTest, AttachedForcesAddUpUntilCleared)
{
    InvDynamics* t = tree(top);
    pose(hingeJoint, {0.7f});
    t->Compute(1);
    const double gravityOnly = torques(t, hingeJoint)[0];
    // The force lies along the hinge axis, so the bob's turn of 0.7 leaves its components
    // unchanged and two attachments read as 20 along z.
    double f[3] = {0, 0, 10}, out[3];
    t->AttachForce(tip, f);
    t->AttachForce(tip, f);
    t->GetSegmentExternalForce(bob, out);
    EXPECT_NEAR(0, out[0], 1e-12);
    EXPECT_NEAR(0, out[1], 1e-12);
    EXPECT_NEAR(20, out[2], 1e-12);
    t->ClearSegmentForces(bob);
    t->GetSegmentExternalForce(bob, out);
    EXPECT_EQ(0, out[2]);
    t->Compute(1);
    EXPECT_NEAR(gravityOnly, torques(t, hingeJoint)[0], 1e-12);
    // A site of the root segment reaches no tree.
    double down[3] = {0, -100, 0};
    t->AttachForce(top, down);
    // The root segment has no entry of its own to carry a load, so the torque stays that of
    // gravity.
    EXPECT_EQ(0, t->FindIDSegment(base));
    t->Compute(1);
    EXPECT_NEAR(gravityOnly, torques(t, hingeJoint)[0], 1e-12);
}

// A force attached after the figure moved is turned with the segment's orientation now.
TEST_F(PendulumTest, ForceAttachedAfterAMoveFollowsThePosture)
{
    // Without mass gravity gives no torque, so the result is due to the attached force alone.
    bob->getPhysical()->storeMass(0);
    InvDynamics* t = tree(top);
    // Leaves the orientation at q = 0 in the tree's tables before the figure moves; AttachForce
    // must not rely on it.
    t->Compute(1);
    pose(hingeJoint, {static_cast<float>(kPi / 2)});
    double down[3] = {0, -10, 0};
    t->AttachForce(tip, down);
    t->Compute(1);
    // The tip is now 0.5 m out along +x, so 10 N downwards needs +5 N m at the hinge. Turned with
    // the old orientation, the force would point along the bob and give 0.
    EXPECT_NEAR(5, torques(t, hingeJoint)[0], 1e-6);
}

TEST_F(PendulumTest, FramesRoundTrip)
{
    InvDynamics* t = tree(top);
    pose(hingeJoint, {0.9f});
    t->Compute(1);
    double in[3] = {0.3, -1.2, 2.5}, world[3], back[3];
    ASSERT_EQ(1, t->LocalToInertial(bob, world, in));
    ASSERT_EQ(1, t->InertialToLocal(bob, back, world));
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(in[i], back[i], 1e-12);
    // The bob's turn about z written out; the tolerance is wider than for the round trip because
    // 0.9 passed through single precision.
    EXPECT_NEAR(in[0] * std::cos(0.9) - in[1] * std::sin(0.9), world[0], 1e-6);
    EXPECT_EQ(0, t->LocalToInertial(base, world, in));
    EXPECT_EQ(0, t->InertialToLocal(nullptr, world, in));
}

TEST_F(PendulumTest, DestructorReportsATreeTheSceneNoLongerHolds)
{
    // Not added to the fixture's trees, because the test deletes it itself.
    auto* t = new InvDynamics(figure, top, 1);
    // The constructor has entered the tree in the scene, so this succeeds; the destructor then
    // finds no entry to remove and reports that.
    ASSERT_EQ(1, env->delForceTreeID(t));
    MessageCapture capture;
    delete t;
    EXPECT_EQ(std::vector<std::string>{"can't delete the force tree for the figure fig from the scene\n"},
              capture.errors());
}

// Every DOF of a joint gets its torque about its own axis: the forces climb the joint's links.
TEST_F(InvDynTest, EveryDofOfAJointHoldsItsShareOfTheWeight)
{
    // The centre of mass lies off the coordinate axes and the sites are turned, so a mix-up of
    // axes or of DOF order changes the torques.
    tnSegmentImp* arm = pointMass("arm", 2000, gVector(10, -40, 5));
    tnJointImp* shoulder = joint("shoulder", site("socket", base, transform(0.2f, 0, 0.3f, 5, 0, 0)),
                                 site("ball", arm, transform(0.1f, -0.4f, 0.2f, 0, 3, 0)),
                                 "rz rx ry");
    InvDynamics* t = tree(top);
    pose(shoulder, {0.3f, -0.4f, 0.5f});
    t->Compute(1);
    expectNear(pointMassGradient(shoulder, {arm}), torques(t, shoulder), 1e-3);
}

// A joint met from its second site turns its DOFs the other way round, each about its negated axis.
TEST_F(InvDynTest, JointMetFromItsSecondSite)
{
    // With the root at the arm's handle it is the base that hangs from the joint, so the base
    // needs a mass and a centre.
    base->getPhysical()->storeMass(3000);
    float c[3] = {4, -6, 2};
    base->getPhysical()->storeCenterOfMass(c);
    tnSegmentImp* arm = pointMass("arm", 2000, gVector(10, -40, 5));
    tnSiteImp* handle = site("handle", arm, translation(0, -30, 0));
    tnJointImp* shoulder = joint("shoulder", site("socket", base, transform(0.2f, 0, 0.3f, 5, 0, 0)),
                                 site("ball", arm, transform(0.1f, -0.4f, 0.2f, 0, 3, 0)),
                                 "rz rx ty");
    // The figure's own root moves to the handle as well, so that figure and tree start from the
    // same site.
    ASSERT_EQ(1, SetFigureRoot(figure, handle));
    InvDynamics* t = tree(handle);
    ASSERT_EQ(2, t->FindIDSegment(base));
    pose(shoulder, {0.3f, -0.4f, 4.0f});
    t->Compute(1);
    expectNear(pointMassGradient(shoulder, {base}), torques(t, shoulder), 1e-3);
}

// Tables follow the figure: eight children on one segment, and DOFs added after set-up.
TEST_F(InvDynTest, TablesAreSizedAtSetUp)
{
    std::vector<tnJointImp*> joints;
    for (int k = 0; k < 8; ++k) {
        const std::string name = "leaf" + std::to_string(k);
        tnSegmentImp* leaf = pointMass(name.c_str(), 1000, gVector(0, -50, 0));
        joints.push_back(joint(name.c_str(), site(name.c_str(), base), site("in", leaf), "rz"));
        // Each leaf gets another angle, so a torque booked to the wrong child would not match.
        pose(joints.back(), {0.2f * static_cast<float>(k)});
    }
    InvDynamics* t = tree(top);
    EXPECT_EQ(9, t->getNumSegments());
    EXPECT_EQ(8, t->getDLink(1).nChildren);
    gVector x(1, 0, 0);
    // The joint now has two DOFs but the tree still holds one link for it. Compute has to keep to
    // its own tables, and the first DOF's torque must stay as it was.
    joints[3]->appendDOF(tnJoint::rotational, x);
    t->Compute(1);
    for (int k = 0; k < 8; ++k)
        EXPECT_NEAR(0.5 * kG * std::sin(static_cast<double>(0.2f * static_cast<float>(k))),
                    torques(t, joints[k])[0], 1e-10)
            << k;
}

// A root segment that was not marked makes a tree of itself that computes nothing.
TEST_F(PendulumTest, UnmarkedRootHoldsItselfAlone)
{
    // Built directly and not through tree(), which would have marked the segments.
    auto* t = new InvDynamics(figure, top, 1);
    trees.emplace_back(t);
    EXPECT_EQ(1, t->getNumSegments());
    EXPECT_EQ(1, t->getNumDLinks());
    t->Compute(1);
    t->Compute(2);
    EXPECT_EQ(0, t->FindIDSegment(bob));
    EXPECT_EQ(0, t->FindIDJoint(hingeJoint));
    char name[] = "bob";
    EXPECT_EQ(0, t->sNodeInfo(name));
}

// Segments and joints the tree holds may go: the tree skips them and keeps answering for the rest.
TEST_F(PendulumTest, SegmentsThatGoAreSkipped)
{
    tnSegmentImp* other = pointMass("other", 1000, gVector(0, -50, 0));
    tnJointImp* second = joint("second", site("hook", base), site("eye", other), "rz");
    InvDynamics* t = tree(top);
    pose(second, {1.0f});
    // The tree still has entries for the bob and its hinge when the segment goes; both modes must
    // pass over them.
    tnSegment::editRemove(bob);
    t->Compute(1);
    t->Compute(2);
    // Reads as "the second joint is still found": the conditional is 1 only when the index is 0.
    EXPECT_EQ(0, t->FindIDJoint(second) == 0 ? 1 : 0);
    EXPECT_NEAR(0.5 * kG * std::sin(1.0), torques(t, second)[0], 1e-10);
    double f[3] = {1, 0, 0};
    t->AttachForce(static_cast<tnSiteImp*>(second->site(2)), f);
    t->PrintForces();
    tnSegment::editRemove(base);
    // The start site belonged to the base, so it goes with it. From then on the tree answers 0
    // even for a segment that still exists.
    EXPECT_EQ(nullptr, t->StartSite());
    t->Compute(1);
    EXPECT_EQ(0, t->FindIDSegment(other));
}
