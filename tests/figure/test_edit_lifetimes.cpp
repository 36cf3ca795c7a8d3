// Joints and roots that edits leave behind: a joint off its figure's list goes with the figure or
// passes to the figure it merges into, and a figure whose root site is merged away is rooted again
// at a site of its own.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "FigureParts.h"
#include "gList.h"
#include "support/ChainFigure.h"
#include "support/PsurfBuilders.h"
#include "support/SceneRoundTrip.h"
#include "support/TamselText.h"
#include "tnFigureFunctions.h"
#include "tnFigureImp.h"
#include "tnJointImp.h"
#include "tnScene.h"
#include "tnSegmentImp.h"
#include "tnSiteImp.h"
#include "tnTree.h"

namespace {

const char* const kArm =
    "figure arm { segment s0 { } segment s1 { } site s0.tip { } site s1.base { }"
    " joint j { connect s0.tip to s1.base; type = R(z); } root = arm.s0.tip; }";
const char* const kLeg = "figure leg { segment s { } site s.base { } root = leg.s.base; }";

bool anyJointOf(const tnFigure* figure)
{
    for (tnJoint* joint : gList::snapshot<tnJoint>(env->getJoints()))
        if (joint->getFigure() == figure)
            return true;
    return false;
}

class EditLifetimes : public TamselTest {
protected:
    tnFigureImp* figure(const char* name) { return static_cast<tnFigureImp*>(env->findFigure(name)); }
    tnSegmentImp* segment(const char* figureName, const char* name)
    {
        return static_cast<tnSegmentImp*>(figure(figureName)->findSegment(name));
    }
    // Two box limbs, arm and leg, each with s1 hung from s0 on a hinge j1; leg's j1 deleted when
    // asked, so that leg keeps an s1 its tree does not reach.
    void loadLimbs(bool cutLeg)
    {
        std::string path = std::string(TARN_TEST_DATA) + "/blocks/limbs.env";
        ASSERT_EQ(1, env->load(path.c_str()));
        if (cutLeg) {
            ASSERT_EQ(1, deletejoint(static_cast<tnJointImp*>(figure("leg")->findJoint("j1"))));
        }
        messages.clear();  // the surface has more attributes than the file gives
    }
    tnSite* moved = nullptr;
};

// However a joint came off its figure's list, it goes when the figure does: no joint of the scene
// names the figure afterwards and the next read finds nothing malformed.
TEST_F(EditLifetimes, JointsOffTheirFiguresListGoWithTheFigure)
{
    const std::vector<std::pair<const char*, std::function<void(tnFigureImp*, tnJointImp*)>>> ways = {
        {"detached", [](tnFigureImp*, tnJointImp* j) { j->assignConnectivity(nullptr, nullptr); }},
        {"refused a site of the world",
         [](tnFigureImp* arm, tnJointImp* j) {
             EXPECT_EQ(0, j->assignConnectivity(arm->findSite("arm.s0.tip"), env->getRootSite()));
         }},
        {"taken off the list", [](tnFigureImp* arm, tnJointImp* j) { arm->delJoint(j); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.first);
        read(kArm);
        tnFigureImp* arm = figure("arm");
        ASSERT_NE(nullptr, arm);
        auto* joint = static_cast<tnJointImp*>(arm->findJoint("j"));
        ASSERT_NE(nullptr, joint);
        way.second(arm, joint);
        EXPECT_FALSE(listed(arm->getJoints(), joint));
        messages.clear();
        ASSERT_EQ(1, tnFigure::destroy(arm));
        EXPECT_FALSE(anyJointOf(arm));
        read(kLeg);
        ASSERT_NE(nullptr, figure("leg"));
        EXPECT_TRUE(errors().empty()) << errors()[0];
        tnFigure::destroy(figure("leg"));
    }
}

// A figure merged into another passes its detached joints on: they name the figure they joined,
// and go with it.
TEST_F(EditLifetimes, DetachedJointsPassToTheFigureMergedInto)
{
    const std::vector<std::pair<const char*, std::function<int(Chain&, Chain&)>>> merges = {
        {"joining sites", [](Chain& bob, Chain& ann) {
             return tnJoint::createBetweenSites(bob.out[1], ann.in[0]) != nullptr;
         }},
        {"merging segments", [](Chain& bob, Chain& ann) {
             return tnSegment::editMerge(bob.segments[1], ann.segments[0]);
         }},
    };
    for (const auto& merge : merges) {
        SCOPED_TRACE(merge.first);
        Chain bob("bob", 2);
        Chain ann("ann", 1);
        for (Chain* chain : {&bob, &ann})
            for (tnSegmentImp* s : chain->segments)
                s->takePsurf(unitCube().release());
        tnJointImp* spare = tnJointImp::create("spare", ann.figure);
        spare->assignConnectivity(ann.in[0], ann.out[0]);
        spare->assignConnectivity(nullptr, nullptr);
        tnFigureImp* annFigure = ann.figure;

        ASSERT_TRUE(merge.second(bob, ann));
        ASSERT_FALSE(listed(env->getFigures(), annFigure));
        EXPECT_EQ(bob.figure, spare->getFigure());
        EXPECT_STREQ("bob.spare", spare->getFullName());
        EXPECT_TRUE(listed(env->getJoints(), spare));
        tnFigure::destroy(bob.figure);
        EXPECT_FALSE(anyJointOf(bob.figure));
        EXPECT_FALSE(listed(env->getJoints(), spare));
    }
}

// Merged from its root segment, leg keeps the s1 its tree does not reach and is rooted there: the
// tree hangs nothing of arm from leg, later edits of either figure find what they reach for, and
// the scene reads back as written.
TEST_F(EditLifetimes, AFigureMergedFromItsRootIsRootedAtWhatItKeeps)
{
    const std::vector<std::pair<const char*, std::function<void()>>> afterwards = {
        {"nothing", [] {}},
        {"removing the kept segment, then the figure",
         [this] {
             tnSegment::editRemove(segment("arm", "s1"));
             DeleteFigure(figure("leg"));
         }},
        {"deleting the site that went over",
         [this] {
             DeleteSite(static_cast<tnSiteImp*>(moved));
             MkTamselTree();
         }},
    };
    for (const auto& after : afterwards) {
        SCOPED_TRACE(after.first);
        env->clear();
        loadLimbs(true);
        tnFigureImp* arm = figure("arm");
        tnFigureImp* leg = figure("leg");
        tnSegmentImp* kept = segment("leg", "s1");
        moved = leg->getRoot();

        ASSERT_EQ(1, tnSegment::editMerge(segment("arm", "s1"), segment("leg", "s0")));
        ASSERT_EQ(leg, figure("leg"));
        EXPECT_EQ(arm, moved->getFigure());
        ASSERT_NE(nullptr, leg->getRoot());
        EXPECT_EQ(kept, leg->getRoot()->getSegment());
        MkTamselTree();
        EXPECT_EQ(leg->getRootJoint(), leg->getRoot()->getRootJoint());
        for (tnSite* site : gList::snapshot<tnSite>(arm->getSites()))
            EXPECT_NE(leg->getRootJoint(), site->getRootJoint()) << site->getFullName();
        EXPECT_EQ(arm->getRootJoint(), arm->getRoot()->getRootJoint());
        after.second();
        SceneRoundTrip scene;
        scene.expectReadsBackAsWritten();
        EXPECT_TRUE(errors().empty()) << errors()[0];
    }
}

// A figure that would keep a segment with no site once its root went over cannot be rooted again:
// the merge is refused and both figures keep their parts.
TEST_F(EditLifetimes, AMergeLeavingAFigureNoSiteToRootAtIsRefused)
{
    loadLimbs(false);
    tnFigureImp* leg = figure("leg");
    tnSegment* bare = tnSegment::createInMemory(leg, "bare");
    ASSERT_NE(nullptr, bare);
    MkTamselTree();
    const int armSegments = figure("arm")->getNSegments();

    EXPECT_EQ(0, tnSegment::editMerge(segment("arm", "s1"), segment("leg", "s0")));
    ASSERT_EQ(1u, errors().size());
    EXPECT_EQ("can't merge leg.s0 into arm.s1: figure leg would keep no site to be rooted at\n",
              errors()[0]);
    EXPECT_EQ(leg, segment("leg", "s0")->getFigure());
    EXPECT_EQ(leg, leg->getRoot()->getFigure());
    EXPECT_EQ(3, leg->getNSegments());
    EXPECT_EQ(armSegments, figure("arm")->getNSegments());
}

}  // namespace
