// Deleting segments and sites from a built tree, set beside a rebuild of the whole scene: a leaf's
// deletion mends the tree where the leaf hung, and what it leaves (ways in, depths, marks, constraint
// chains, transforms, messages) must be what the rebuild makes.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "gList.h"
#include "support/MessageCapture.h"
#include "support/RandomPicks.h"
#include "support/SceneBuilders.h"
#include "support/StartUp.h"
#include "support/TreeState.h"
#include "tnConstraint.h"
#include "tnFigureFunctions.h"
#include "tnFigureImp.h"
#include "tnJointImp.h"
#include "tnNames.h"
#include "tnScene.h"
#include "tnSegmentImp.h"
#include "tnSiteImp.h"
#include "tnTree.h"

namespace {

class RandomTree : public RandomPicks {
public:
    explicit RandomTree(unsigned seed) : RandomPicks(seed) {}

    std::string name(const char* base) { return base + std::to_string(++made); }

    tnFigureImp* newFigure()
    {
        loose.clear();  // the figures of a round go before the next round's are made
        tnFigureImp* f = NewFigure(name("f").c_str());
        tnSegmentImp* s = NewSegment("trunk", f);
        f->setRoot(site("base", s, translation(1, 2, 3)));
        return f;
    }

    // A segment hung from a site of the figure, now and then by no joint in rounds that loosen,
    // shown or not, with sites shown or not. Nothing hangs from a loose one: a rebuild would
    // report its joints.
    void grow(tnFigureImp* f)
    {
        tnSite* from = pick<tnSite>(f->getSites());
        while (loose.count(from->getSegment()))
            from = pick<tnSite>(f->getSites());
        tnSegmentImp* s = NewSegment(name("s").c_str(), f);
        tnSiteImp* in = site("in", s);
        for (int n = below(3); n > 0; --n)
            site(name("p").c_str(), s, transform(0.1f * below(10), 0, 0.2f, 0, 3, 0))
                ->setDisplay(below(4) == 0, 0);
        if (!loosen || below(6) != 0)
            joint(name("j").c_str(), f, from, in);
        else
            loose.insert(s);
        if (below(2) == 0)
            s->setDisplay(tnSegment::SEG_VISIBLE, 0, 0);
    }

    // A constraint ending on a site of the figure, started at one of its joints now and then.
    void constrain(tnFigureImp* f)
    {
        tnConstraint* c = NewConstraint(name("k").c_str());
        c->setEndEffectorSite(pick<tnSite>(f->getSites()));
        if (below(3) == 0)
            c->setGoalSite(pick<tnSite>(f->getSites()));
        if (below(3) == 0)
            c->setStartJoint(pick<tnJoint>(f->getJoints()));
    }

    // A segment other than the root one, a leaf three times in four when there is one.
    tnSegmentImp* doomed(tnFigureImp* f)
    {
        std::vector<tnSegmentImp*> leaves, others;
        for (tnSegmentImp* s : gList::snapshot<tnSegmentImp>(f->getSegments())) {
            if (f->getRoot() && s == f->getRoot()->getSegment())
                continue;
            bool leaf = true;
            for (tnSite* q : gList::snapshot<tnSite>(s->getSites()))
                leaf = leaf && (q->getJoints() == nullptr ||
                                (q == s->getRootSite() && circlistlength(q->getJoints()) == 1));
            (leaf ? leaves : others).push_back(s);
        }
        std::vector<tnSegmentImp*>& from = !leaves.empty() && (others.empty() || below(4) != 0)
                                                ? leaves
                                                : others;
        return from.empty() ? nullptr : from[static_cast<size_t>(below(static_cast<int>(from.size())))];
    }

    int made = 0;
    std::set<const tnSegment*> loose;
    bool loosen = false;
};

// Each constraint's chain, joint by joint.
std::vector<std::vector<tnJoint*>> chains()
{
    std::vector<std::vector<tnJoint*>> out;
    for (tnConstraint* c : gList::snapshot<tnConstraint>(env->getConstraints()))
        out.push_back(gList::snapshot<tnJoint>(c->getJoints()));
    return out;
}

std::vector<std::string> globals()
{
    std::vector<std::string> out;
    for (tnSite* s : gList::snapshot<tnSite>(env->getSites())) {
        gMatrix m = globalOf(s);
        out.emplace_back(reinterpret_cast<const char*>(&m.m[0][0]), sizeof m.m);
    }
    return out;
}

void rebuildWhole()
{
    SceneTreeChangedAnywhere();
    env->setCleanTree(0);
    MkTamselTree();
}

}  // namespace

TEST(LeafRemoval, DifferentialDeletionsMatchAWholeRebuildOverRandomTrees)
{
    startUp();
    MessageCapture messages;
    RandomTree tree(94);
    int mended = 0;
    int deleted = 0;
    for (int round = 0; round < 40; ++round) {
        tree.loosen = round % 2 == 1;
        std::vector<tnFigureImp*> figures{tree.newFigure(), tree.newFigure()};
        for (int n = 20 + tree.below(20); n > 0; --n)
            tree.grow(figures[static_cast<size_t>(tree.below(2))]);
        for (int n = tree.below(12); n > 0; --n)
            tree.constrain(figures[static_cast<size_t>(tree.below(2))]);
        rebuildWhole();
        for (int step = 0; step < 30; ++step) {
            tnFigureImp* f = figures[static_cast<size_t>(tree.below(2))];
            // Now and then something a rebuild reads changes first: it must not be passed over.
            if (tree.below(8) == 0)
                tree.pick<tnSiteImp>(f->getSites())->setDisplay(tree.below(2), 0);
            if (tree.below(8) == 0 && env->getConstraints())
                tree.pick<tnConstraint>(env->getConstraints())
                    ->setEndEffectorSite(tree.pick<tnSite>(f->getSites()));
            tnSegmentImp* s = tree.doomed(f);
            if (s == nullptr)
                break;
            messages.clear();
            auto* q = tree.pick<tnSiteImp>(f->getSites());
            if (tree.below(3) == 0 && !q->getJoints() && q != f->getRoot())
                DeleteSite(q);
            else
                DeleteSegment(s);
            ++deleted;
            if (env->isCleanTree())
                ++mended;
            else
                MkTamselTree();
            const std::vector<std::string> state = treeState();
            const std::vector<std::vector<tnJoint*>> chained = chains();
            const size_t said = messages.all().size();
            const std::vector<std::string> placed = globals();
            rebuildWhole();
            ASSERT_EQ(state, treeState()) << "round " << round << " step " << step;
            ASSERT_EQ(chained, chains()) << "round " << round << " step " << step;
            ASSERT_EQ(placed, globals()) << "round " << round << " step " << step;
            ASSERT_EQ(said, messages.all().size()) << "round " << round << " step " << step;
        }
        for (tnFigureImp* f : figures)
            DeleteFigure(f);
        for (tnConstraint* c : gList::snapshot<tnConstraint>(env->getConstraints()))
            DeleteConstraint(c);
    }
    // Most deletions took the mended way, and some could not.
    EXPECT_GT(mended, deleted / 3);
    EXPECT_LT(mended, deleted);
}

// A leaf hidden below a shown one: taking the shown one away leaves its site unmarked, and the
// walk that follows marks no longer reaches what it held.
TEST(LeafRemoval, MarksAboveALeafThatGoesAreTakenDown)
{
    startUp();
    tnFigureImp* f = NewFigure("marks");
    tnSegmentImp* trunk = NewSegment("trunk", f);
    f->setRoot(site("base", trunk));
    trunk->setDisplay(tnSegment::SEG_VISIBLE, 0, 0);
    tnSegmentImp* arm = NewSegment("arm", f);
    joint("j0", f, site("out", trunk), site("in", arm));
    arm->setDisplay(tnSegment::SEG_VISIBLE, 0, 0);
    tnSegmentImp* hand = NewSegment("hand", f);
    joint("j1", f, site("out", arm), site("in", hand));
    MkTamselTree();
    ASSERT_TRUE(trunk->getNodeFlag(tnNode::NF_TRAVERSAL));
    DeleteSegment(hand);
    ASSERT_TRUE(env->isCleanTree());
    EXPECT_FALSE(arm->getNodeFlag(tnNode::NF_TRAVERSAL));
    EXPECT_FALSE(trunk->getNodeFlag(tnNode::NF_TRAVERSAL));
    const std::vector<std::string> state = treeState();
    rebuildWhole();
    EXPECT_EQ(state, treeState());
}
