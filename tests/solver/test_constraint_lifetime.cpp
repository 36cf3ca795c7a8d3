// Constraints outlive none of the joints they name: a joint that goes takes its rest-angle and
// limit-spring constraints with it and has the constraints that started at or passed through it
// chained again from their end effectors, whichever way it goes; the constraint sets, explicit
// ones included, go with any constraint or joint they hold, even in the middle of a solve.
#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <string>
#include <vector>

#include "ConstraintSet.h"
#include "gList.h"
#include "support/ChainFigure.h"
#include "support/MessageCapture.h"
#include "support/PsurfBuilders.h"
#include "support/StartUp.h"
#include "support/TamselText.h"
#include "tnConstraint.h"
#include "tnConstraintFunctions.h"
#include "tnFigureConstraints.h"
#include "tnFigureFunctions.h"
#include "tnGroupJoints.h"
#include "tnNames.h"
#include "tnObserver.h"
#include "tnPath.h"
#include "tnScene.h"
#include "tnSegmentImp.h"
#include "tnTree.h"

namespace {

std::string dataFile(const char* name)
{
    return std::string(TARN_TEST_DATA) + "/solver/" + name;
}

tnConstraint* named(const char* name)
{
    return static_cast<tnConstraint*>(tnObject::find(env->getConstraints(), name));
}

// Every joint a constraint names is a live one.
void expectLiveReferences(tnConstraint* c)
{
    if (tnJoint* start = c->getStartJoint()) {
        EXPECT_NE(0u, tnObject::liveSerial(start)) << c->getName();
    }
    for (tnJoint* joint : gList::snapshot<tnJoint>(c->getJoints()))
        EXPECT_NE(0u, tnObject::liveSerial(joint)) << c->getName();
}

bool warned(const MessageCapture& messages, const std::string& constraint)
{
    for (const std::string& text : messages.warnings())
        if (text.find("constraint " + constraint + ":") != std::string::npos)
            return true;
    return false;
}

// The chain bob of five surfaced segments, bent at every joint; reach runs from j1 through j3
// to seg4's out site, fromJ3 starts at j3, and j3 has a rest-angle and a limit-spring
// constraint.
class JointLifetime : public ::testing::Test {
protected:
    void SetUp() override
    {
        startUp();
        chain = new Chain("bob", 5);
        for (tnSegmentImp* s : chain->segments)
            s->takePsurf(unitCube().release());
        for (size_t i = 0; i < chain->joints.size(); i++) {
            float angle = 0.3f * static_cast<float>(i + 1);
            chain->joints[i]->setAngles(&angle, 0);
        }
        MkTamselTree();
        reach = toward("reach", joint(1), 0);
        fromJ3 = toward("fromJ3", joint(3), 1);
        rest = tnConstraint::setPreferredAngle(joint(3));
        float width = 0.1f;
        spring = tnConstraint::setJointLimitSpring(joint(3), &width);
        restName = rest->getName();
        springName = spring->getName();
    }
    void TearDown() override { delete chain; }

    tnJointImp* joint(int i) const { return chain->joints[static_cast<size_t>(i - 1)]; }
    tnSegmentImp* seg(int i) const { return chain->segments[static_cast<size_t>(i)]; }

    // A constraint from seg4's out site toward a point far off, its chain from start.
    tnConstraint* toward(const char* name, tnJoint* start, int priority)
    {
        auto* c = new tnConstraint(name);
        c->setEndEffectorSite(chain->out[4]);
        gMatrix goal;
        goal.m[3][1] = 25.0f;
        c->setGoalTransform(&goal);
        c->setObjectiveTypes(tnConstraint::none, tnConstraint::point_to_point);
        c->setPriority(priority);
        c->addToList();
        EXPECT_EQ(1, c->setStartJoint(start));
        return c;
    }

    Chain* chain = nullptr;
    tnConstraint *reach = nullptr, *fromJ3 = nullptr, *rest = nullptr, *spring = nullptr;
    std::string restName, springName;
};

struct JointDeletion {
    const char* way;
    void (*remove)(Chain& chain);
    bool splits;  // seg4 is split off first, and the constraints crossing the cut go with it
};

const JointDeletion DELETIONS[] = {
    {"destroy", [](Chain& c) { tnJoint::destroy(c.joints[2]); }, false},
    {"deletejoint", [](Chain& c) { deletejoint(c.joints[2]); }, false},
    {"DeleteSegment", [](Chain& c) { DeleteSegment(c.segments[3]); }, true},
    {"editMerge", [](Chain& c) { EXPECT_EQ(1, tnSegment::editMerge(c.segments[2], c.segments[3])); },
     false},
};

void PrintTo(const JointDeletion& deletion, std::ostream* out) { *out << deletion.way; }

class JointDeletionWays : public JointLifetime,
                          public ::testing::WithParamInterface<JointDeletion> {};

}  // namespace

TEST_P(JointDeletionWays, ConstraintsOnTheJointGoAndThoseThroughItAreChainedAgain)
{
    EvaluateConstraints(0, 0.1f, nullptr);
    ASSERT_NE(nullptr, env->constraintSets);
    MessageCapture messages;
    GetParam().remove(*chain);
    EXPECT_EQ(nullptr, named(restName.c_str()));
    EXPECT_EQ(nullptr, named(springName.c_str()));
    EXPECT_EQ(nullptr, env->constraintSets);
    if (!GetParam().splits) {
        ASSERT_EQ(reach, named("reach"));
        ASSERT_EQ(fromJ3, named("fromJ3"));
        EXPECT_EQ(nullptr, fromJ3->getStartJoint());
        EXPECT_TRUE(warned(messages, "reach"));
        EXPECT_TRUE(warned(messages, "fromJ3"));
    }
    for (tnConstraint* c : gList::snapshot<tnConstraint>(env->getConstraints())) {
        expectLiveReferences(c);
        EXPECT_EQ(std::string::npos, c->tamtext(0).find("j3;"));
    }
    EvaluateConstraints(0, 0.1f, nullptr);
    for (tnConstraint* c : gList::snapshot<tnConstraint>(env->getConstraints()))
        expectLiveReferences(c);
}

INSTANTIATE_TEST_SUITE_P(Ways, JointDeletionWays, ::testing::ValuesIn(DELETIONS),
                         [](const ::testing::TestParamInfo<JointDeletion>& info) {
                             return std::string(info.param.way);
                         });

// The live observers that watch joints for constraints.
static int jointWatches()
{
    int count = 0;
    if (const std::list<tnObserver*>* live = tnObserver::getList())
        for (tnObserver* observer : *live)
            count += std::string(observer->getTypeName()) == "constraint joint watch";
    return count;
}

// A joint's watch goes with the joint: none is left waiting for a purge, which only a simulation
// step would run, so a program that makes and deletes figures without stepping does not grow.
TEST_F(JointLifetime, JointWatchesGoWithTheirJoints)
{
    ASSERT_LT(0, jointWatches());
    const int waiting = tnObserver::getNumberPurgeObservers();
    tnJoint::destroy(joint(2));
    EXPECT_EQ(waiting, tnObserver::getNumberPurgeObservers());
    DeleteFigure(chain->figure);
    chain->figure = nullptr;
    EXPECT_EQ(0, jointWatches());
    EXPECT_EQ(waiting, tnObserver::getNumberPurgeObservers());
}

class ConstraintLifetimeFile : public TamselTest {};

// The tree builder drops the joint that closes the loop after the reader named it as a start.
TEST_F(ConstraintLifetimeFile, LoopJointNamedAsStartJointIsDroppedWhileTheFileIsRead)
{
    env->load(dataFile("loop-startjoint.env").c_str());
    tnConstraint* reach = named("reach");
    ASSERT_NE(nullptr, reach);
    EXPECT_EQ(nullptr, reach->getStartJoint());
    EXPECT_TRUE(warned(messages, "reach"));
    expectLiveReferences(reach);
    EXPECT_EQ(std::string::npos, reach->tamtext(0).find("startjoint"));
    EvaluateConstraints(0, 0.1f, nullptr);
    expectLiveReferences(reach);
}

// A site that roots its segment goes, by a path's point deleted or by DeleteSite, before the tree is
// built again: a constraint chained from another site of the segment finds no way up through it.
TEST_F(ConstraintLifetimeFile, ChainFromASegmentWhoseRootSiteWentReadsNoFreedSite)
{
    const struct {
        const char* way;
        void (*remove)(tnSite* root);
    } ways[] = {
        {"path point",
         [](tnSite* root) {
             tnPath* path = static_cast<tnSegmentImp*>(root->getSegment())->getPath();
             ASSERT_NE(nullptr, path);
             EXPECT_EQ(1, path->deletePoint(root));
         }},
        {"DeleteSite", [](tnSite* root) { EXPECT_EQ(1, DeleteSite(static_cast<tnSiteImp*>(root))); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.way);
        read(R"(
figure walk {
    segment paths { }
    site paths.point { }
    site paths.pnt0 { }
    site paths.pnt1 { location = trans(10, 0, 0); }
    segment paths { path = ("spline", 31, (site)point, (site)pnt0, 0.00, 1, (site)pnt1, 1.00, 1); }
    root = walk.paths.pnt0;
}
figure arm {
    segment a { }
    segment b { }
    site a.in { }
    site a.out { location = trans(10, 0, 0); }
    site b.in { }
    joint elbow { connect a.out to b.in; type = R(z); }
    root = arm.a.in;
}
)");
        MkTamselTree();
        tnSegment* segment = env->findSegment("walk.paths");
        ASSERT_NE(nullptr, segment);
        tnSite* root = env->findSite("walk.paths.pnt0");
        ASSERT_EQ(root, segment->getRootSite());
        way.remove(root);
        EXPECT_EQ(nullptr, segment->getRootSite());
        auto* c = new tnConstraint("reach");
        c->setEndEffectorSite(env->findSite("walk.paths.point"));
        c->setObjectiveTypes(tnConstraint::none, tnConstraint::point_to_point);
        c->addToList();
        c->setStartJoint(env->findJoint("arm.elbow"));
        expectLiveReferences(c);
        DeleteConstraints(1);
        DeleteFigure(static_cast<tnFigureImp*>(env->findFigure("walk")));
        DeleteFigure(static_cast<tnFigureImp*>(env->findFigure("arm")));
    }
}

namespace {

// What the host's progress callback does on its first call.
void (*s_onProgress)() = nullptr;
int s_progressCalls = 0;

int hostProgress()
{
    if (s_progressCalls++ == 0 && s_onProgress)
        s_onProgress();
    return 1;
}

tnJointImp* s_doomedJoint = nullptr;
tnConstraint* s_doomedConstraint = nullptr;

}  // namespace

// The host deletes a joint of the set being solved: the set goes and the solve stops there.
TEST_F(JointLifetime, JointDeletedByTheHostCallbackStopsTheSolve)
{
    OrderConstraints(0);
    ConstraintSet* set = static_cast<ConstraintSet*>(env->constraintSets->next->data);
    ASSERT_NE(set->constraints + set->count,
              std::find(set->constraints, set->constraints + set->count, reach));
    s_doomedJoint = joint(2);
    s_onProgress = [] { tnJoint::destroy(s_doomedJoint); };
    MessageCapture messages;
    EXPECT_EQ(-1.0f, SolveConstraints(set, hostProgress, nullptr));
    EXPECT_GT(s_progressCalls, 0);
    EXPECT_EQ(nullptr, env->constraintSets);
    EXPECT_EQ(nullptr, currentSet);
    EXPECT_TRUE(warned(messages, "reach"));
    EvaluateConstraints(0, 0.1f, hostProgress);
    for (tnConstraint* c : gList::snapshot<tnConstraint>(env->getConstraints()))
        expectLiveReferences(c);
}

// The explicit sets number the same joints and hold the same constraints: a constraint or a joint
// that goes while they are solved takes them too.
TEST_F(JointLifetime, ExplicitEvaluationStopsWhenTheHostDeletesWhatItSolves)
{
    gList* list = nullptr;
    gList::append(&list, reach);
    s_doomedConstraint = reach;
    s_onProgress = [] { DeleteConstraint(s_doomedConstraint); };
    EvaluateSetOfConstraints(list, 0, 0.1f, hostProgress);
    EXPECT_GT(s_progressCalls, 0);
    EXPECT_EQ(nullptr, explicitSets);
    EXPECT_EQ(nullptr, named("reach"));
    gList::destroy(&list, nullptr);

    gList::append(&list, fromJ3);
    s_progressCalls = 0;
    s_doomedJoint = joint(4);
    s_onProgress = [] { tnJoint::destroy(s_doomedJoint); };
    EvaluateSetOfConstraints(list, 0, 0.1f, hostProgress);
    EXPECT_GT(s_progressCalls, 0);
    EXPECT_EQ(nullptr, explicitSets);
    expectLiveReferences(fromJ3);
    gList::destroy(&list, nullptr);
}

namespace {

// j1 and j2 turn together by the group's one parameter.
void sameTurn(tnGroupJoints*, float* out, const float* parameters) { out[0] = parameters[0]; }
void unitTurn(tnGroupJoints*, float* out, const float*) { out[0] = 1.0f; }

}  // namespace

// A set numbers a joint group's parameters; the group deleted on its own leaves the set to be
// found stale, not read.
TEST_F(JointLifetime, GroupDeletedAfterTheSetWasMadeIsNotReadBySolving)
{
    auto* group = new tnGroupJoints("pair", 1, chain->figure);
    for (int i = 1; i <= 2; i++)
        joint(i)->setGroup(group, group->addMember(joint(i), sameTurn, unitTurn));
    MkTamselTree();
    RecomputeConstraintJoints();
    EvaluateConstraints(0, 0.1f, nullptr);
    ASSERT_NE(nullptr, env->constraintSets);
    DeleteGroup(group);
    gMatrix further;
    further.m[3][1] = -25.0f;
    reach->updateGoalTransform(&further);
    EvaluateConstraints(0, 0.1f, nullptr);
    EvaluateConstraints(0, 0.1f, nullptr);
    for (tnConstraint* c : gList::snapshot<tnConstraint>(env->getConstraints()))
        expectLiveReferences(c);
}
