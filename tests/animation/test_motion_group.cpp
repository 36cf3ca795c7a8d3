// Motion groups: span, re-timing, naming, text and template files.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/MotionScene.h"
#include "support/ScratchDir.h"
#include "tnMotionText.h"

namespace {

std::string groupText(tnMotionGroup* group, int templateMode = 0)
{
    std::vector<char> buffer(65536, '\0');
    sprintmotiongroup(buffer.data(), group, 0, templateMode);
    return buffer.data();
}

std::string fileText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

TEST_F(MotionTest, GroupSpanFollowsItsMembers)
{
    auto* walk = new tnMotionGroup("walk");
    tnGroupMotion* own = walk->getGroupMotion();
    ASSERT_NE(nullptr, own);
    EXPECT_EQ(walk->getMotions().front(), own);
    EXPECT_STREQ("walk", own->getName());
    EXPECT_EQ(tnMotion::VC_UNSHAPED, own->getVelocityControl());

    tnMotion* a = motion("a", 10, 30, walk);
    tnMotion* b = motion("b", 20, 50, walk);
    tnMotion::create(22, "later", nullptr)->setGroup(walk);  // not initialised: not counted
    EXPECT_EQ(10, walk->startFrame(-1));
    EXPECT_EQ(60, walk->duration(-1));
    EXPECT_EQ(10, own->getStartTime());
    EXPECT_EQ(60, own->getDuration());
    EXPECT_STREQ("3 motions", own->getDescription());
    EXPECT_EQ(10, walk->startFrame(500));

    delete a;
    EXPECT_EQ(20, walk->startFrame(-1));
    walk->remove(b);
    EXPECT_EQ(nullptr, b->getMotionGroup());
    EXPECT_EQ(0, walk->startFrame(-1));
    EXPECT_EQ(0, walk->duration(-1));
    delete b;
}

TEST_F(MotionTest, RetimingTheGroupMotionMovesAndStretchesMembers)
{
    auto* walk = new tnMotionGroup("walk");
    motion("a", 10, 30, walk);
    tnMotion* b = motion("b", 40, 30, walk);
    tnMotion* c = motion("c", 20, 50, walk);
    ASSERT_EQ(10, walk->startFrame(-1));
    ASSERT_EQ(60, walk->duration(-1));

    tnGroupMotion* own = walk->getGroupMotion();
    own->setStartTime(100);
    own->setDuration(30);
    own->updatetime();
    EXPECT_EQ(115, b->getStartTime());
    EXPECT_EQ(15, b->getDuration());
    EXPECT_EQ(130, b->getEndTime());
    EXPECT_EQ(105, c->getStartTime());
    EXPECT_EQ(25, c->getDuration());
    EXPECT_EQ(100, walk->startFrame(-1));
    EXPECT_EQ(30, walk->duration(-1));
}

TEST_F(MotionTest, RetimingAGroupOfNoLengthOnlyMovesIt)
{
    auto* still = new tnMotionGroup("still");
    tnMotion* a = motion("a", 10, 0, still);
    tnMotion* b = motion("b", 10, 0, still);
    tnGroupMotion* own = still->getGroupMotion();
    own->setStartTime(40);
    own->setDuration(25);
    own->updatetime();
    for (tnMotion* m : {a, b}) {
        EXPECT_EQ(40, m->getStartTime());
        EXPECT_EQ(0, m->getDuration());
    }
    EXPECT_EQ(40, still->startFrame(-1));
}

TEST_F(MotionTest, GroupAndMemberNamesAreMadeUnique)
{
    auto* first = new tnMotionGroup("walk");
    auto* second = new tnMotionGroup("walk");
    auto* keyword = new tnMotionGroup("figure");
    EXPECT_STREQ("walk", first->getName());
    EXPECT_STREQ("walk0", second->getName());
    EXPECT_STREQ("figure_group", keyword->getName());

    tnMotion* walk = motion("walk", 0, 10, first);
    EXPECT_STREQ("walk0", walk->getName());  // the group motion bears "walk"
    tnMotion* step = motion("step2", 0, 10, first);
    tnMotion* other = motion("other", 0, 10, first);
    EXPECT_EQ(1, other->setName("step2"));
    EXPECT_STREQ("step2_0", other->getName());
    EXPECT_STREQ("walk.step2_0", other->getFullName());
    // Renaming to its own name counts the motion itself.
    step->setName("step2");
    EXPECT_STREQ("step2_1", step->getName());

    // Outside any group a name is kept as it is.
    tnMotion loose("loose", 22);
    loose.setName("free");
    EXPECT_STREQ("loose", loose.getName());
}

TEST_F(MotionTest, ADuplicateMemberIsRenamedAddedAndSaved)
{
    ScratchDir dir;
    auto* walk = new tnMotionGroup("walk");
    auto* run = new tnMotionGroup("run");
    tnFigureImp* bob = figure("bob");
    motion("step", 0, 30, walk, bob);
    tnMotion* moved = motion("step", 30, 30, run, bob);
    ASSERT_EQ(1, walk->add(moved));
    EXPECT_EQ(walk, moved->getMotionGroup());
    EXPECT_STREQ("step0", moved->getName());
    EXPECT_EQ(nullptr, run->findMotion("step"));
    EXPECT_EQ(1, run->size());
    EXPECT_EQ(3, walk->size());
    EXPECT_EQ(60, walk->duration(-1));

    const std::string path = dir.path() + "/walk.mot";
    ASSERT_EQ(1, walk->save(path.c_str()));
    const std::string saved = fileText(path);
    EXPECT_EQ(0u, saved.find("motiongroup (fig, start, durate) {\n    motion step {\n"));
    EXPECT_NE(std::string::npos, saved.find("    motion step0 {\n        figure = fig;\n"));
    EXPECT_NE(std::string::npos, saved.find("starttime = start + (0.5000 * durate);"));

    // Saved, the group is written as a reference to its file, over the figure its members drive.
    EXPECT_STREQ("((figure)bob, 0sec, 2sec)", walk->getArgumentText());
    EXPECT_EQ("motiongroup [\"" + std::string(walk->getFile()) + "\"] ((figure)bob, 0sec, 2sec) walk;\n",
              groupText(walk));
}

TEST_F(MotionTest, SavingWhereNoFileCanBeMadeFails)
{
    auto* walk = new tnMotionGroup("walk");
    motion("a", 0, 10, walk);
    EXPECT_EQ(0, walk->save("/nonexistent-dir/sub/walk.mot"));
    EXPECT_EQ(1u, errors().size());
    EXPECT_EQ(nullptr, walk->getFile());
    EXPECT_EQ(0u, groupText(walk).find("motiongroup walk {\n"));
}

TEST_F(MotionTest, GroupTextReadsBackIntoTheGroup)
{
    tnFigureImp* bob = figure("bob");
    auto* walk = new tnMotionGroup("walk");
    motion("left", 0, 15, walk, bob);
    motion("right", 15, 15, walk, bob);
    const std::string text = groupText(walk);
    EXPECT_EQ(0u, text.find("motiongroup walk {\n    motion left {\n        figure = (figure)bob;\n"));
    EXPECT_EQ("\n}\n", text.substr(text.size() - 3));

    DeleteMotionGroup(walk);
    EXPECT_EQ(nullptr, FindMotionGroup(motiongroups, "walk"));
    read(withoutEmptyData(text));
    tnMotionGroup* back = FindMotionGroup(motiongroups, "walk");
    ASSERT_NE(nullptr, back);
    ASSERT_EQ(3, back->size());
    EXPECT_EQ(15, back->findMotion("right")->getStartTime());
}

TEST_F(MotionTest, DeletingGroupsDeletesTheirMotions)
{
    auto* walk = new tnMotionGroup("walk");
    tnMotion* a = motion("a", 0, 10, walk);
    tn.timeline->add(a);
    tn.timeline->add(walk->getGroupMotion());
    DeleteMotionGroup(nullptr);
    DeleteMotionGroup(defaultms);
    EXPECT_NE(nullptr, defaultms);
    DeleteMotionGroups();
    EXPECT_EQ(0, tn.timeline->numMotions());
    EXPECT_EQ(nullptr, FindMotionGroup(motiongroups, "walk"));

    messages.clear();
    delete defaultms;
    EXPECT_EQ(std::vector<std::string>{"blowing away the default motion group!\n"}, errors());
    EXPECT_EQ(nullptr, defaultms);
}
