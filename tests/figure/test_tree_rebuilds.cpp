// Rebuilds that redo only the figures that changed, set beside a rebuild of the whole scene after
// random edits over several figures: the tree, every site's global transform and every
// constraint's chain must agree.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "gList.h"
#include "support/MessageCapture.h"
#include "support/RandomPicks.h"
#include "support/StartUp.h"
#include "support/TreeState.h"
#include "tnConstraint.h"
#include "tnFigureConstraints.h"
#include "tnFigureFunctions.h"
#include "tnFigureImp.h"
#include "tnJointImp.h"
#include "tnNames.h"
#include "tnScene.h"
#include "tnSegmentImp.h"
#include "tnSiteImp.h"
#include "tnTree.h"
#include "support/SceneBuilders.h"

namespace {

class RandomEdits : public RandomPicks {
public:
    explicit RandomEdits(unsigned seed) : RandomPicks(seed) {}

    tnFigureImp* figure() { return pick<tnFigureImp>(env->getFigures()); }
    std::string name(const char* base) { return base + std::to_string(++made); }

    // A figure of one segment, rooted, with a second site added after the root. Some are
    // cameras, which a clear keeps.
    void newFigure()
    {
        tnFigureImp* f = NewFigure(name(below(5) == 0 ? "camera" : "f").c_str());
        tnSegmentImp* s = NewSegment("s", f);
        f->setRoot(site("base", s, translation(1, 2, 3)));
        site("top", s, translation(0, 4, 0));
    }

    // One edit of the scene, chosen at random.
    void edit()
    {
        tnFigureImp* f = figure();
        if (!f || circlistlength(env->getFigures()) < 3) {
            newFigure();
            return;
        }
        switch (below(12)) {
        case 0:
            newFigure();
            break;
        case 1:
            grow(f);
            break;
        case 2:
            site(name("p").c_str(), pick<tnSegmentImp>(f->getSegments()), translation(2, 0, 1));
            break;
        case 3:
            SetFigureRoot(f, pick<tnSite>(f->getSites()));
            break;
        case 4:
            DeleteFigure(f);
            break;
        case 5: {
            tnFigureImp* other = figure();
            if (below(3) == 0 || other == f)
                f->setRootJoint();
            else if (f->setRootJoint(pick<tnSite>(other->getSites())))
                SceneTreeChangedIn(f);
            break;
        }
        case 6: {
            auto* s = pick<tnSiteImp>(f->getSites());
            if (s && !s->getJoints() && !s->getHangingJoints() && s != f->getRoot())
                DeleteSite(s);
            break;
        }
        case 7: {
            auto* s = pick<tnSegmentImp>(f->getSegments());
            if (s && f->getRoot() && s != f->getRoot()->getSegment())
                DeleteSegment(s);
            break;
        }
        case 8:
            // Figures hung from those that go are hung from the world.
            if (below(3) == 0)
                env->clear();
            break;
        case 9:
            // What hangs from the bent part moves with it.
            if (auto* j = pick<tnJointImp>(f->getJoints())) {
                const gMatrix bent = transform(0, 0.1f * below(10), 0.2f, 0, 1, 0);
                SetJointDisplacement(j, &bent, nullptr, 0);
            }
            break;
        case 10: case 11:
            constrain(f);
            break;
        default:
            break;
        }
    }

    // A segment more, jointed to a site of the figure.
    void grow(tnFigureImp* f)
    {
        auto* from = pick<tnSite>(f->getSites());
        tnSegmentImp* s = NewSegment(name("s").c_str(), f);
        tnSiteImp* in = site("in", s);
        site("out", s, transform(0.1f * below(10), 0, 0.2f, 0, 3, 0));
        joint(name("j").c_str(), f, from, in);
    }

    // A joint of the figure, or its root joint, given one DOF more or none: chains through it
    // take it or drop it at the next rebuild.
    void recount(tnFigureImp* f)
    {
        auto* j = below(5) == 0 ? f->getRootJointImp() : pick<tnJointImp>(f->getJoints());
        gVector axis(0, 0, 1);
        if (j && below(3) == 0)
            j->clearDOFs();
        else if (j)
            j->appendDOF(tnJoint::rotational, axis);
    }

    // A constraint moving a site of the figure, from a joint of its own, of another figure's or
    // from the scene's root.
    void constrain(tnFigureImp* f)
    {
        auto* end = pick<tnSite>(f->getSites());
        tnFigureImp* from = below(3) == 0 ? figure() : f;
        if (!end)
            return;
        tnConstraint* c = tnConstraint::create(name("c").c_str());
        c->setEndEffectorSite(end);
        gMatrix goal = translation(1, 1, 1);
        c->setGoalTransform(&goal);
        // Its chain is walked as it is made, as a rebuild would.
        if (below(4) != 0)
            c->setStartJoint(pick<tnJoint>(from->getJoints()));
        else
            ConstraintJoints(c, nullptr);
    }

    // As the reader takes a root named on another figure; undone by rootAtHome before anything
    // can delete that site.
    void rootAbroad()
    {
        tnFigureImp* f = figure();
        tnFigureImp* other = figure();
        if (f && other && other != f) {
            f->setRootSite(pick<tnSite>(other->getSites()));
            SceneTreeChangedIn(f);
            abroad = f;
        }
    }
    void rootAtHome()
    {
        if (abroad) {
            abroad->setRootSite(pick<tnSite>(abroad->getSites()));
            SceneTreeChangedIn(abroad);
            abroad = nullptr;
        }
    }

    int made = 0;
    tnFigureImp* abroad = nullptr;
};

// Every site's global transform, bit for bit, after the tree the last rebuild left.
std::vector<std::string> globals()
{
    std::vector<std::string> out;
    for (tnSite* s : gList::snapshot<tnSite>(env->getSites())) {
        gMatrix m;
        GetSiteGlobal(s, &m);
        out.emplace_back(reinterpret_cast<const char*>(&m.m[0][0]), sizeof m.m);
    }
    return out;
}

// Every constraint's chain, top joint first.
std::vector<std::vector<tnJoint*>> chains()
{
    std::vector<std::vector<tnJoint*>> out;
    for (tnConstraint* c : gList::snapshot<tnConstraint>(env->getConstraints()))
        out.push_back(gList::snapshot<tnJoint>(c->getJoints()));
    return out;
}

// What the reads rebuilt (they rebuild what changed) set beside a rebuild of the whole scene.
::testing::AssertionResult agreesWithAWholeRebuild()
{
    const std::vector<std::string> placed = globals();
    const std::vector<std::string> tree = treeState();
    const std::vector<std::vector<tnJoint*>> chained = chains();
    SceneTreeChangedAnywhere();
    env->setCleanTree(0);
    MkTamselTree();
    if (tree != treeState())
        return ::testing::AssertionFailure() << "the trees differ";
    if (placed != globals())
        return ::testing::AssertionFailure() << "the global transforms differ";
    if (chained != chains())
        return ::testing::AssertionFailure() << "the constraints' chains differ";
    return ::testing::AssertionSuccess();
}

}  // namespace

TEST(TreeRebuilds, DifferentialRedoneFiguresMatchAWholeRebuildOverRandomEdits)
{
    startUp();
    MessageCapture quiet;
    RandomEdits edits(94);
    for (int i = 0; i < 4; ++i)
        edits.newFigure();
    for (int round = 0; round < 150; ++round) {
        for (int n = 1 + edits.below(4); n > 0; --n)
            edits.edit();
        if (edits.below(6) == 0)
            edits.rootAbroad();
        ASSERT_TRUE(agreesWithAWholeRebuild()) << "round " << round;
        edits.rootAtHome();
    }
}

// Joints given DOFs or none while the trees of figures change, theirs or others': the rebuild that
// redoes the changed figures walks again the chains through the recounted joints, as a whole
// rebuild does. Two of the figures hang from sites of others.
TEST(TreeRebuilds, DifferentialRecountedJointsChainAsAWholeRebuildOverRandomSteps)
{
    startUp();
    MessageCapture quiet;
    RandomEdits edits(104);
    std::vector<tnFigureImp*> figures;
    for (int i = 0; i < 5; ++i) {
        edits.newFigure();
        figures.push_back(static_cast<tnFigureImp*>(env->getFigures()->data));
        for (int s = 0; s < 3; ++s)
            edits.grow(figures.back());
    }
    for (int i : {1, 3}) {
        ASSERT_TRUE(figures[i]->setRootJoint(edits.pick<tnSite>(figures[i - 1]->getSites())));
        SceneTreeChangedIn(figures[i]);
    }
    auto anyFigure = [&] { return figures[edits.below(static_cast<int>(figures.size()))]; };
    for (int round = 0; round < 150; ++round) {
        for (int n = 1 + edits.below(3); n > 0; --n) {
            const int kind = edits.below(5);
            if (kind < 3)
                edits.recount(anyFigure());
            else if (kind == 3)
                edits.grow(anyFigure());
            else
                edits.constrain(anyFigure());
        }
        TreeChanged(anyFigure());
        ASSERT_TRUE(agreesWithAWholeRebuild()) << "round " << round;
    }
}

namespace {

void emptyScene()
{
    for (tnConstraint* c : gList::snapshot<tnConstraint>(env->getConstraints()))
        DeleteConstraint(c);
    for (tnFigure* f : gList::snapshot<tnFigure>(env->getFigures()))
        DeleteFigure(static_cast<tnFigureImp*>(f));
    SceneTreeChangedAnywhere();
    env->setCleanTree(0);
    MkTamselTree();
}

// The figures the pending rebuild redoes: it resets their segments' flags, a mark put on every
// segment before it among them (each segment's own mark is given back after).
std::string redoneByTheRebuild()
{
    if (env->isCleanTree())
        return "";
    std::vector<std::pair<tnSegment*, bool>> marks;
    for (tnFigure* f : gList::snapshot<tnFigure>(env->getFigures()))
        for (tnSegment* s : gList::snapshot<tnSegment>(f->getSegments())) {
            marks.emplace_back(s, s->getNodeFlag(tnNode::NF_KEPT) != 0);
            s->setNodeFlag(tnNode::NF_KEPT, 1);
        }
    MkTamselTree();
    std::string redone;
    for (const auto& mark : marks) {
        if (!mark.first->getNodeFlag(tnNode::NF_KEPT))
            redone += std::string(" ") + mark.first->getFullName();
        mark.first->setNodeFlag(tnNode::NF_KEPT, mark.second ? 1 : 0);
    }
    return redone;
}

// What the rebuilder's pending figures decide, round by round over random edits: whether the
// edits left the tree clean (a mended one is), which figures stand as a rebuild would leave them
// and which the rebuild redoes. Each round ends with that rebuild set beside a whole one.
std::vector<std::string> decisionsOverRandomEdits(unsigned seed)
{
    std::vector<std::string> decisions;
    RandomEdits edits(seed);
    for (int i = 0; i < 4; ++i)
        edits.newFigure();
    for (int round = 0; round < 80; ++round) {
        for (int n = 1 + edits.below(4); n > 0; --n)
            edits.edit();
        std::string line = env->isCleanTree() ? "clean" : "unclean";
        for (tnFigure* f : gList::snapshot<tnFigure>(env->getFigures()))
            line += std::string(" ") + f->getName() + (SceneTreeAsRebuilt(f) ? "+" : "-");
        decisions.push_back(line + " redone" + redoneByTheRebuild());
        EXPECT_TRUE(agreesWithAWholeRebuild()) << "round " << round;
    }
    return decisions;
}

}  // namespace

// The pending sets a scene of many figures grew are emptied for less than their size (a fresh
// table): after such a scene is cleared, the same edits decide as in a scene that never grew.
TEST(TreeRebuilds, DifferentialAfterAClearOfManyFiguresEditsDecideAsInAFreshScene)
{
    startUp();
    MessageCapture quiet;
    emptyScene();
    const std::vector<std::string> fresh = decisionsOverRandomEdits(113);
    emptyScene();
    for (int i = 0; i < 500; ++i) {
        tnFigureImp* f = NewFigure(("many" + std::to_string(i)).c_str());
        f->setRoot(site("base", NewSegment("s", f)));
    }
    // Each listed as changed since a rebuild, and as gone while listed.
    MkTamselTree();
    for (tnFigure* f : gList::snapshot<tnFigure>(env->getFigures()))
        TreeChanged(f);
    env->clear();
    emptyScene();
    EXPECT_EQ(fresh, decisionsOverRandomEdits(113));
}
