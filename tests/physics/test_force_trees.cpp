// The figure's force trees: their definition from a root site and branch ends, building, computing,
// queries through the joint, segment and figure records, deletion, and parts that go while a tree
// holds them or while it computes.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "InvDynamics.h"
#include "gList.h"
#include "support/MessageCapture.h"
#include "support/PointMassFigure.h"
#include "support/PsurfBuilders.h"
#include "support/SceneBuilders.h"
#include "support/StartUp.h"
#include "support/SurfaceSegment.h"
#include "tnChannel.h"
#include "tnChannelClasses.h"
#include "tnFigPhys.h"
#include "tnFigureFunctions.h"
#include "tnFigureImp.h"
#include "tnJointFunctions.h"
#include "tnJointPhys.h"
#include "tnScene.h"
#include "tnSegPhys.h"
#include "tnSim.h"
#include "tnTimeline.h"

namespace {

const double kGravity = kPointMassGravity;

// A figure "fig": the root segment "base" with the root site "top", a leg base -hip(rx)- thigh
// -knee(rx, -rz)- shank of point masses, and an arm base -shoulder(rz)- arm.
class ForceTreeTest : public ::testing::Test {
public:
    void SetUp() override
    {
        startUp();
        figure = new tnFigureImp("fig");
        base = new tnSegmentImp("base", figure);
        top = site("top", base);
        figure->setRootSite(top);
        figure->setBeingRead(0);
        base->getPhysical()->storeMass(10000);
        thigh = pointMass("thigh", 7000, gVector(0, -20, 0));
        shank = pointMass("shank", 3000, gVector(5, -20, 2));
        arm = pointMass("arm", 2000, gVector(10, 0, 0));
        hip = joint("hip", site("hip", base, translation(10, -10, 0)), site("in", thigh), "rx");
        knee = joint("knee", site("knee", thigh, translation(0, -40, 0)), site("in", shank),
                     "rx r-z");
        shoulder = joint("shoulder", site("shoulder", base, translation(0, 30, 0)),
                         site("in", arm), "rz");
        phys = figure->getPhysical();
    }

    tnSegmentImp* pointMass(const char* name, float grams, gVector com)
    {
        return pointMassSegment(figure, name, grams, com);
    }

    tnJointImp* joint(const char* name, tnSite* first, tnSite* second, const std::string& dofs)
    {
        return pointMassJoint(figure, name, first, second, dofs);
    }

    static std::vector<InvDynamics*> trees()
    {
        return gList::snapshot<InvDynamics>(env->getForceTreesID());
    }

    bool built(tnSite* root, std::vector<tnSegment*> ends)
    {
        if (!phys->defineRootForForceTreeFID(root))
            return false;
        for (tnSegment* end : ends)
            if (!phys->addBranchToForceTreeFID(end))
                return false;
        return phys->createForceTreeFID() == 1;
    }

    static void pose(tnJoint* j, std::vector<float> values) { SetJointAngles(j, values.data(), 0); }

    // Public: the table of definition cases reaches them.
    tnFigureImp* figure = nullptr;
    tnSegmentImp *base = nullptr, *thigh = nullptr, *shank = nullptr, *arm = nullptr;
    tnSiteImp* top = nullptr;
    tnJointImp *hip = nullptr, *knee = nullptr, *shoulder = nullptr;
    tnFigPhys* phys = nullptr;
};

// A leg tree base -hip- thigh -knee- shank recorded over frames 0 to 2, and a host callback on the
// scene's time that deletes one part the first time it runs: dynamic mode moves the time.
class TimeCallbackTest : public ForceTreeTest,
                         public ::testing::WithParamInterface<std::tuple<int, int>> {
public:
    void SetUp() override
    {
        ForceTreeTest::SetUp();
        tnChannel::Init();
        tn.timeline = new tnTimeline;
        for (tnJoint* j : {static_cast<tnJoint*>(hip), static_cast<tnJoint*>(knee)}) {
            auto* channel = new tnJointChannel(j, 0, 10);
            for (long f = 0; f < 3; ++f) {
                tnJointChannel::Data value{{0.1f * f, -0.2f * f}};
                channel->put(f, &value);
            }
            gList::append(&tarnchannels, channel);
        }
        gList::append(&tarnchannels, new SiteChannel(top, 0, 10));
        ASSERT_TRUE(built(top, {shank}));
        tnSim::bindCallback("tnTimeline::setTime", "deletes a part", &runOnce, nullptr);
    }

    static int runOnce(void*, tnCallback*)
    {
        if (std::function<void()> act = std::exchange(pending, nullptr))
            act();
        return 0;
    }

    static std::function<void()> pending;
};

std::function<void()> TimeCallbackTest::pending;

}  // namespace

// Whatever part the callback deletes, the computation stops with a message, the time comes back,
// and the tree, which named a part that went, is no longer listed.
TEST_P(TimeCallbackTest, DeletionWhileTheTimeMovesStopsTheComputation)
{
    const std::function<void()> deletions[] = {
        [this] { tnFigure::destroy(figure); },
        [this] { tnSegment::editRemove(shank); },
        [this] { tnJoint::destroy(knee); },
        [this] { figure->deleteForceTreeFID(); },
    };
    const std::function<int()> entries[] = {
        [this] { return figure->computeForceTreeInDynamicModeFID(); },
        [this] {
            char names[2][10];
            double out[2];
            return knee->getPhysical()->FIDGetDynamicJointTorques(names, out);
        },
        [this] {
            double a[3], b[3], c[3], d[3];
            return shank->getPhysical()->FIDGetDynamicSegmentForces(a, b, c, d);
        },
    };
    pending = deletions[std::get<0>(GetParam())];
    MessageCapture messages;
    EXPECT_EQ(0, entries[std::get<1>(GetParam())]());
    EXPECT_FALSE(pending);
    EXPECT_EQ(std::vector<std::string>{"ERROR: the force tree of the figure 'fig', or a part of it, "
                                       "went while the tree computed; the computation stops\n"},
              messages.errors());
    EXPECT_EQ(0, tnSim::getCurrentTime());
    EXPECT_EQ(nullptr, env->getForceTreesID());
}

// Deletions: the figure, a segment of the tree, a joint of the tree, the figure's force trees.
// Entries: the figure's computation, the joint's torques, the segment's forces.
INSTANTIATE_TEST_SUITE_P(ForceTrees, TimeCallbackTest,
                         ::testing::Combine(::testing::Range(0, 4), ::testing::Range(0, 3)));

// With nothing deleted the same computations answer.
TEST_F(TimeCallbackTest, UntouchedComputationsAnswer)
{
    MessageCapture messages;
    EXPECT_EQ(1, figure->computeForceTreeInDynamicModeFID());
    double out[2];
    EXPECT_EQ(1, knee->getPhysical()->FIDGetDynamicJointTorques(nullptr, out));
    EXPECT_TRUE(messages.errors().empty());
    EXPECT_EQ(1u, trees().size());
}

TEST_F(ForceTreeTest, DefinitionErrorsAreReportedWordForWord)
{
    auto* other = new tnFigureImp("other");
    auto* stranger = new tnSegmentImp("seg", other);
    tnSiteImp* far = site("s", stranger);
    tnSegment* ends[] = {shank};
    struct Case {
        const char* what;
        int (*call)(ForceTreeTest&, tnFigPhys*, tnSite*, tnSegment*, tnSegment**);
        int result;
        std::vector<std::string> errors;
    };
    const std::vector<Case> cases = {
        {"branch before any root",
         [](ForceTreeTest& t, tnFigPhys* p, tnSite*, tnSegment*, tnSegment**) {
             return p->addBranchToForceTreeFID(t.shank);
         },
         0, {"ERROR: the force tree root site is not defined\n"}},
        {"null root",
         [](ForceTreeTest&, tnFigPhys* p, tnSite*, tnSegment*, tnSegment**) {
             return p->defineRootForForceTreeFID(nullptr);
         },
         0, {"inverse dynamics: starting site is nul\n"}},
        {"root of another figure",
         [](ForceTreeTest&, tnFigPhys* p, tnSite* far, tnSegment*, tnSegment**) {
             return p->defineRootForForceTreeFID(far);
         },
         0, {"inverse dynamics: startng site 'other.seg.s' does not belong to the figure 'fig'\n"}},
        {"build without branches",
         [](ForceTreeTest& t, tnFigPhys* p, tnSite*, tnSegment*, tnSegment**) {
             p->defineRootForForceTreeFID(t.top);
             return p->createForceTreeFID();
         },
         0, {"ERROR: the number of the force tree branches is 0; it has to be possitive. \n"}},
        {"null branch end",
         [](ForceTreeTest& t, tnFigPhys* p, tnSite*, tnSegment*, tnSegment**) {
             p->defineRootForForceTreeFID(t.top);
             return p->addBranchToForceTreeFID(nullptr);
         },
         0, {"ERROR: the end segment is nul \n"}},
        {"branch end of another figure",
         [](ForceTreeTest& t, tnFigPhys* p, tnSite*, tnSegment* stranger, tnSegment**) {
             p->defineRootForForceTreeFID(t.top);
             return p->addBranchToForceTreeFID(stranger);
         },
         0,
         {"ERROR: the branch end segment 'other.seg' does not belong to the figure 'fig'\n"}},
        {"one-call build without a root",
         [](ForceTreeTest&, tnFigPhys* p, tnSite*, tnSegment*, tnSegment** ends) {
             return p->createFIDForceTree(1, nullptr, ends);
         },
         0, {"inverse dynamics: starting site is not defined\n"}},
        {"one-call build from another figure",
         [](ForceTreeTest&, tnFigPhys* p, tnSite* far, tnSegment*, tnSegment** ends) {
             return p->createFIDForceTree(1, far, ends);
         },
         0, {"inverse dynamics: startng site 'other.seg.s' does not belong to the figure 'fig'\n"}},
        {"one-call build without ends",
         [](ForceTreeTest& t, tnFigPhys* p, tnSite*, tnSegment*, tnSegment** ends) {
             return p->createFIDForceTree(0, t.top, ends);
         },
         0, {}},
    };
    for (const Case& c : cases) {
        phys->deleteFIDForceTree();
        MessageCapture messages;
        EXPECT_EQ(c.result, c.call(*this, phys, far, stranger, ends)) << c.what;
        EXPECT_EQ(c.errors, messages.errors()) << c.what;
        EXPECT_EQ(nullptr, env->getForceTreesID()) << c.what;
    }
}

// A definition holds 15 ends: the 16th, even of another figure, is dropped with two warnings.
TEST_F(ForceTreeTest, SixteenthBranchIsDroppedWithTwoWarnings)
{
    std::vector<tnSegment*> ends;
    for (int i = 0; i < 17; ++i) {
        const std::string name = "leaf" + std::to_string(i);
        tnSegmentImp* leaf = pointMass(name.c_str(), 100, gVector(1, 0, 0));
        joint(name.c_str(), site(name.c_str(), base), site("in", leaf), {"z"});
        ends.push_back(leaf);
    }
    auto* stranger = new tnSegmentImp("seg", new tnFigureImp("other"));
    ASSERT_EQ(1, phys->defineRootForForceTreeFID(top));
    MessageCapture messages;
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(1, phys->addBranchToForceTreeFID(ends[i])) << i;
    EXPECT_TRUE(messages.all().empty());
    const std::vector<std::string> warned = {
        "WARNING: Too many branches for the force tree. \n",
        "WARNING: The tree will be built with maximum limit of branches \n"};
    EXPECT_EQ(1, phys->addBranchToForceTreeFID(ends[15]));
    EXPECT_EQ(warned, messages.warnings());
    messages.clear();
    EXPECT_EQ(1, phys->addBranchToForceTreeFID(stranger));
    EXPECT_EQ(warned, messages.warnings());
    EXPECT_TRUE(messages.errors().empty());
    EXPECT_EQ(15, phys->getNumberOfBranches());
    ASSERT_EQ(1, phys->createForceTreeFID());
    EXPECT_EQ(1, phys->isSegmentInForceTreeFID(ends[14]));
    EXPECT_EQ(0, phys->isSegmentInForceTreeFID(ends[15]));
}

// The one-call build takes 1 to 4 ends for its own tree only: the definition keeps its branches (or
// has none), and more than 4 ends are refused, the root being kept all the same.
TEST_F(ForceTreeTest, OneCallBuildTakesFourEndsAndLeavesTheBranches)
{
    ASSERT_EQ(1, phys->defineRootForForceTreeFID(top));
    ASSERT_EQ(1, phys->addBranchToForceTreeFID(shank));
    tnSegment* one[] = {arm};
    ASSERT_EQ(1, phys->createFIDForceTree(1, top, one));
    EXPECT_EQ(1, phys->getNumberOfBranches());
    ASSERT_EQ(1, phys->createForceTreeFID());
    const std::vector<InvDynamics*> both = trees();
    ASSERT_EQ(2u, both.size());
    EXPECT_TRUE(both[0]->FindIDSegment(arm) && !both[0]->FindIDSegment(shank));
    EXPECT_TRUE(both[1]->FindIDSegment(shank) && !both[1]->FindIDSegment(arm));

    ASSERT_EQ(1, phys->deleteFIDForceTree());
    tnSegment* five[] = {thigh, shank, arm, thigh, shank};
    MessageCapture messages;
    ASSERT_EQ(1, phys->createFIDForceTree(4, top, five));
    EXPECT_TRUE(messages.all().empty());
    EXPECT_EQ(4, trees().at(0)->getNumSegments());
    EXPECT_EQ(0, phys->getNumberOfBranches());
    EXPECT_EQ(0, phys->createForceTreeFID());

    ASSERT_EQ(1, phys->deleteFIDForceTree());
    messages.clear();
    EXPECT_EQ(0, phys->createFIDForceTree(5, top, five));
    EXPECT_EQ(std::vector<std::string>{
                  "ERROR: the number of the force tree branches is 5; it can be at most 4. \n"},
              messages.errors());
    EXPECT_EQ(nullptr, env->getForceTreesID());
    ASSERT_EQ(1, phys->addBranchToForceTreeFID(arm));
    EXPECT_EQ(1, phys->createForceTreeFID());
}

// Two builds make two trees: a computation touches the first only, the joint query reads both and
// ends with the second's values, and deletion removes both.
TEST_F(ForceTreeTest, TwoTreesComputeTheFirstReadBothDeleteBoth)
{
    ASSERT_TRUE(built(top, {shank}));
    ASSERT_EQ(1, phys->createForceTreeFID());
    const std::vector<InvDynamics*> both = trees();
    ASSERT_EQ(2u, both.size());
    EXPECT_EQ(1, phys->getCreationFlagFID());
    pose(hip, {0.4f});
    ASSERT_EQ(1, phys->computeForceTreeInStaticModeFID());
    double first[1] = {0}, second[1] = {0}, read[1] = {0};
    both[0]->GetJointTorque(hip, first);
    both[1]->GetJointTorque(hip, second);
    EXPECT_NE(0.0, first[0]);
    EXPECT_EQ(0.0, second[0]);
    ASSERT_EQ(1, hip->getPhysical()->getJointTorquesFID(read));
    EXPECT_EQ(second[0], read[0]);
    both[1]->Compute(1);
    ASSERT_EQ(1, hip->getPhysical()->getJointTorquesFID(read));
    EXPECT_DOUBLE_EQ(first[0], read[0]);

    // The figure's query gives the record one value per DOF.
    float torques[1] = {0};
    ASSERT_EQ(1, figure->getJointTorquesFID(hip, torques));
    EXPECT_FLOAT_EQ(static_cast<float>(first[0]), torques[0]);

    ASSERT_EQ(1, phys->deleteFIDForceTree());
    EXPECT_EQ(nullptr, env->getForceTreesID());
    EXPECT_EQ(0, phys->getCreationFlagFID());
    EXPECT_EQ(0, phys->findFIDForceTree());
    EXPECT_EQ(0, phys->computeForceTreeInStaticModeFID());
    EXPECT_EQ(0, hip->getPhysical()->getJointTorquesFID(read));
    // The definition went with the trees.
    MessageCapture messages;
    EXPECT_EQ(0, phys->addBranchToForceTreeFID(shank));
}

// The tree hangs from a site of its root segment: the segment counts as in the tree, but no joint
// of the tree carries a force to it.
TEST_F(ForceTreeTest, RootSegmentIsInTheTreeButCarriesNoForce)
{
    tnSiteImp* side = site("side", base, translation(3, 0, 0));
    ASSERT_TRUE(built(top, {thigh}));
    phys->computeForceTreeInStaticModeFID();
    EXPECT_EQ(1, figure->isSiteInForceTreeFID(side));
    EXPECT_EQ(1, figure->isSegmentInForceTreeFID(base));
    EXPECT_EQ(1, figure->isSegmentInForceTreeFID(thigh));
    EXPECT_EQ(0, figure->isSegmentInForceTreeFID(arm));
    EXPECT_EQ(0, figure->isSegmentInForceTreeFID(shank));
    double local[3] = {7, 7, 7}, world[3] = {7, 7, 7};
    EXPECT_EQ(0, base->getPhysical()->getForceFID(local, world));
    EXPECT_EQ(7, local[0]);
}

// Statics name each DOF's axis and give the torques that balance gravity: the gradient of the
// potential energy of what hangs from the joint.
TEST_F(ForceTreeTest, StaticJointTorquesNameTheAxesAndBalanceGravity)
{
    ASSERT_TRUE(built(top, {shank, arm}));
    pose(hip, {0.3f});
    pose(knee, {-0.5f, 0.7f});
    char names[2][10];
    std::fill(&names[0][0], &names[0][0] + sizeof names, '#');
    double out[2] = {0, 0};
    ASSERT_EQ(1, knee->getPhysical()->FIDGetStaticJointTorques(names, out));
    EXPECT_STREQ("x", names[0]);
    EXPECT_STREQ("-z", names[1]);
    const std::vector<double> want = pointMassGradient(knee, {shank});
    EXPECT_NEAR(want[0], out[0], 1e-3);
    EXPECT_NEAR(want[1], out[1], 1e-3);
    ASSERT_EQ(1, hip->getPhysical()->FIDGetStaticJointTorques(names, out));
    EXPECT_STREQ("x", names[0]);
    EXPECT_NEAR(pointMassGradient(hip, {thigh, shank})[0], out[0], 1e-3);
    // The arm is off the leg but on the tree.
    pose(shoulder, {0.9f});
    ASSERT_EQ(1, shoulder->getPhysical()->FIDGetDynamicJointTorques(names, out));
    EXPECT_STREQ("z", names[0]);
    EXPECT_NEAR(pointMassGradient(shoulder, {arm})[0], out[0], 1e-3);
}

// With the flag set the tree takes a surface's centre of mass from the surface; cleared, the
// centre the segment record was given.
TEST_F(ForceTreeTest, RecalculateInertiaFlagChoosesTheSurfaceOrTheGivenCentre)
{
    auto* box = new SurfaceSegment("box", figure, buildPsurf(cubeNodes(), cubeFaces()));
    tnJointImp* pin = joint("pin", site("pin", base), site("in", box), "rz");
    box->getPhysical()->storeMass(1000);
    const float given[3] = {0.5f, 0.5f, 0.5f};
    const float moved[3] = {3, 0.5f, 0.5f};
    box->getPhysical()->setCenterOfMass(moved);
    double surface[1], stored[1];
    ASSERT_TRUE(built(top, {box}));
    ASSERT_EQ(1, pin->getPhysical()->FIDGetStaticJointTorques(nullptr, surface));
    phys->deleteFIDForceTree();
    phys->setNotRecalcInertiaParam();
    ASSERT_TRUE(built(top, {box}));
    ASSERT_EQ(1, pin->getPhysical()->FIDGetStaticJointTorques(nullptr, stored));
    // 1 kg about z at the given x offset: m g x.
    EXPECT_NEAR(kGravity * given[0] * 0.01, surface[0], 1e-6);
    EXPECT_NEAR(kGravity * moved[0] * 0.01, stored[0], 1e-6);
    phys->deleteFIDForceTree();
    phys->setRecalcInertiaParam();
    ASSERT_TRUE(built(top, {box}));
    ASSERT_EQ(1, pin->getPhysical()->FIDGetStaticJointTorques(nullptr, stored));
    EXPECT_NEAR(surface[0], stored[0], 1e-9);
}

// A build leaves every mark clear; ends it cannot reach, or its own root segment, add nothing, and
// with nothing reached the tree is the root segment alone.
TEST_F(ForceTreeTest, BuildsClearTheMarksAndMayReachNothing)
{
    auto* loose = pointMass("loose", 500, gVector());
    for (tnSegment* s : gList::snapshot<tnSegment>(figure->getSegments()))
        s->setNodeFlag(tnNode::NF_TREEWALK, 1);
    ASSERT_TRUE(built(top, {shank}));
    for (tnSegment* s : gList::snapshot<tnSegment>(figure->getSegments()))
        EXPECT_EQ(0, s->getNodeFlag(tnNode::NF_TREEWALK)) << s->getName();
    EXPECT_EQ(0, phys->isSegmentInForceTreeFID(arm));
    phys->deleteFIDForceTree();

    ASSERT_TRUE(built(top, {loose, base}));
    EXPECT_EQ(1, phys->getCreationFlagFID());
    ASSERT_EQ(1u, trees().size());
    EXPECT_EQ(1, trees()[0]->getNumSegments());
    EXPECT_EQ(0, phys->isSegmentInForceTreeFID(loose));
    EXPECT_EQ(1, phys->computeForceTreeInStaticModeFID());
    for (tnSegment* s : gList::snapshot<tnSegment>(figure->getSegments()))
        EXPECT_EQ(0, s->getNodeFlag(tnNode::NF_TREEWALK)) << s->getName();
}

// The masses query can be asked for the count first.
TEST_F(ForceTreeTest, MassesGiveTheCountFirstThenTheSegments)
{
    int count = -1;
    EXPECT_EQ(0, phys->getFIDForceTreeMasses(&count, nullptr, nullptr));
    ASSERT_TRUE(built(top, {shank}));
    ASSERT_EQ(1, phys->getFIDForceTreeMasses(&count, nullptr, nullptr));
    ASSERT_EQ(3, count);
    std::vector<tnSegment*> segments(static_cast<size_t>(count));
    std::vector<double> masses(static_cast<size_t>(count));
    ASSERT_EQ(1, phys->getFIDForceTreeMasses(&count, segments.data(), masses.data()));
    EXPECT_EQ((std::vector<tnSegment*>{base, thigh, shank}), segments);
    EXPECT_EQ((std::vector<double>{10, 7, 3}), masses);
}

// A segment, joint or site a tree holds that goes takes the figure's trees holding it along; a
// root or branch end that goes leaves the definition.
TEST_F(ForceTreeTest, PartsThatGoTakeTheirTreesAlong)
{
    ASSERT_TRUE(built(top, {shank}));
    ASSERT_TRUE(built(top, {arm}));
    ASSERT_EQ(2u, trees().size());
    tnJoint::destroy(knee);
    EXPECT_EQ(1u, trees().size());
    EXPECT_EQ(1, phys->getCreationFlagFID());
    tnSegment::editRemove(arm);
    EXPECT_EQ(nullptr, env->getForceTreesID());
    EXPECT_EQ(0, phys->getCreationFlagFID());
    EXPECT_EQ(0, phys->computeForceTreeInStaticModeFID());
    EXPECT_EQ(0, phys->findFIDForceTree());

    // The definition lost the end that went: one end is left.
    tnSiteImp* grip = site("grip", base);
    ASSERT_EQ(1, phys->defineRootForForceTreeFID(grip));
    ASSERT_EQ(1, phys->addBranchToForceTreeFID(thigh));
    ASSERT_EQ(1, phys->addBranchToForceTreeFID(shank));
    ASSERT_EQ(1, phys->createForceTreeFID());
    // The shank was cut off with the knee: the tree does not hold it and stays.
    tnSegment::editRemove(shank);
    EXPECT_EQ(1, phys->getNumberOfBranches());
    EXPECT_EQ(1u, trees().size());
    // The root site goes: so do the trees hanging from it, and the definition's root.
    ASSERT_EQ(1, DeleteSite(grip));
    EXPECT_EQ(nullptr, env->getForceTreesID());
    MessageCapture messages;
    EXPECT_EQ(0, phys->createForceTreeFID());
    EXPECT_EQ(std::vector<std::string>{"ERROR: Can't create the force tree for the figure 'fig': "
                                       "the tree root site is nul\n"},
              messages.errors());
    // The figure goes with a tree built: its record destroys the tree.
    ASSERT_TRUE(built(top, {thigh}));
    tnFigure::destroy(figure);
    EXPECT_EQ(nullptr, env->getForceTreesID());
}

namespace {

// The leg tree to the thigh, then an edit ending in the hip's deletion.
class TreeAfterEditTest : public ForceTreeTest, public ::testing::WithParamInterface<int> {};

}  // namespace

// Edits that take the figure's display down first tell every part it is gone while it lives; the
// tree still goes with the joint that is deleted after them.
TEST_P(TreeAfterEditTest, JointDeletedAfterAnEditTakesItsTreeAlong)
{
    const std::function<void()> edits[] = {
        [this] { tnJoint::destroy(hip); },
        [this] { tnJoint::editRemove(hip); },
        [this] {
            figure->releaseDisplay();
            tnJoint::destroy(hip);
        },
        [this] {
            arm->takePsurf(unitCube().release());
            shank->takePsurf(unitCube().release());
            ASSERT_EQ(1, tnSegment::editMerge(arm, shank));
            tnJoint::destroy(hip);
        },
    };
    ASSERT_TRUE(built(top, {thigh}));
    edits[GetParam()]();
    EXPECT_EQ(nullptr, env->getForceTreesID());
    EXPECT_EQ(0, phys->findFIDForceTree());
    int count = -1;
    EXPECT_EQ(0, phys->getFIDForceTreeMasses(&count, nullptr, nullptr));
    EXPECT_EQ(0, phys->getCreationFlagFID());
}

// Destroy alone, editRemove, releaseDisplay then destroy, editMerge of two other segments then
// destroy.
INSTANTIATE_TEST_SUITE_P(ForceTrees, TreeAfterEditTest, ::testing::Range(0, 4));

// A joint that lost DOFs after the build gets no more values than it has now, though the tree
// still computes the DOFs it was built with.
TEST_F(ForceTreeTest, JointThatLostDofsGetsOnlyItsOwnCount)
{
    ASSERT_TRUE(built(top, {shank}));
    knee->clearDOFs();
    gVector z(0, 0, 1);
    ASSERT_EQ(1, knee->appendDOF(tnJoint::rotational, z));
    char names[1][10];
    double out[1] = {0};
    ASSERT_EQ(1, knee->getPhysical()->FIDGetStaticJointTorques(names, out));
    EXPECT_STREQ("z", names[0]);
    float torques[1] = {0};
    EXPECT_EQ(1, figure->getJointTorquesFID(knee, torques));
}

// Destroying the scene's trees frees them: a handle on one reads null, and the figure record that
// built them neither finds them nor takes them along when a part goes.
TEST_F(ForceTreeTest, DestroyingAllTreesFreesThem)
{
    ASSERT_TRUE(built(top, {shank}));
    ASSERT_TRUE(built(top, {arm}));
    const std::vector<InvDynamics::Handle> held = InvDynamics::listed();
    ASSERT_EQ(2u, held.size());
    EXPECT_EQ(1, env->destroyAllForceTreesID());
    EXPECT_EQ(nullptr, env->getForceTreesID());
    for (const InvDynamics::Handle& tree : held)
        EXPECT_EQ(nullptr, tree.get());
    EXPECT_EQ(0, phys->findFIDForceTree());
    tnJoint::destroy(knee);
    ASSERT_TRUE(built(top, {arm}));
    tnSegment::editRemove(arm);
    EXPECT_EQ(nullptr, env->getForceTreesID());
}

// An inward-wound surface gives the tree no negative inertia: the segment counts as a point mass
// at its record's centre.
TEST_F(ForceTreeTest, InwardWoundSurfaceCountsAsAPointMass)
{
    std::vector<Point> nodes = cubeNodes();
    for (Point& p : nodes)
        p = {p[0] * 2 - 1, p[1] * 2 - 1, p[2] * 2 - 1};
    auto* box = new SurfaceSegment("box", figure, buildPsurf(nodes, reversed(cubeFaces())));
    joint("pin", site("pin", base), site("in", box), "rz");
    box->getPhysical()->storeMass(1000);
    ASSERT_TRUE(built(top, {box}));
    InvDynamics* tree = trees().at(0);
    const double* inertia = tree->getDLink(tree->getSegmentEntry(2).bodyLink).inertia;
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(0, inertia[18 + 7 * k]) << k;
}
