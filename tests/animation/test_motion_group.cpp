// Motion groups: span, re-timing, naming, text and template files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/MotionScene.h"
#include "support/ScratchDir.h"
#include "tnKeywords.h"
#include "tnMotionText.h"

namespace {

// sprintmotiongroup isn't told the size of the buffer, so it has to be large enough for any group
// written here. The text is copied out before the buffer goes.
std::string groupText(tnMotionGroup* group, int templateMode = 0)
{
    std::vector<char> buffer(65536, '\0');
    sprintmotiongroup(buffer.data(), group, 0, templateMode);
    return buffer.data();
}

// Returns an empty string when the file can't be opened, so a missing file shows up as a failed
// text comparison.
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
    // The group's own motion is made with the group and is its first member, so it counts in size
    // and in name checks.
    EXPECT_EQ(walk->getMotions().front(), own);
    EXPECT_STREQ("walk", own->getName());
    EXPECT_EQ(tnMotion::VC_UNSHAPED, own->getVelocityControl());

    tnMotion* a = motion("a", 10, 30, walk);
    tnMotion* b = motion("b", 20, 50, walk);
    tnMotion::create(22, "later", nullptr)->setGroup(walk);  // not initialised: not counted
    EXPECT_EQ(10, walk->startFrame(-1));
    // The members cover 10 to 40 and 20 to 70, so the span runs from 10 to 70.
    EXPECT_EQ(60, walk->duration(-1));
    EXPECT_EQ(10, own->getStartTime());
    EXPECT_EQ(60, own->getDuration());
    // The count leaves out the group's own motion but includes the one not initialised, which the
    // span ignores.
    EXPECT_STREQ("3 motions", own->getDescription());
    // The argument makes no difference here: the start is that of the members.
    EXPECT_EQ(10, walk->startFrame(500));

    delete a;
    EXPECT_EQ(20, walk->startFrame(-1));
    // remove only takes the motion out of the group. It still exists and has to be deleted at the
    // end of the test.
    walk->remove(b);
    EXPECT_EQ(nullptr, b->getMotionGroup());
    // The only member left besides the group's own motion isn't initialised, and a group with
    // nothing to measure answers 0 for both start and duration.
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
    // Carries the new span of the group motion over to the members. Each one keeps its relative
    // place: b began 30 frames into 60, so with 30 frames it begins 15 after 100, and its duration
    // halves too.
    own->updatetime();
    EXPECT_EQ(115, b->getStartTime());
    EXPECT_EQ(15, b->getDuration());
    EXPECT_EQ(130, b->getEndTime());
    // c began 10 frames into the group, which halves to 5, and its 50 frames become 25.
    EXPECT_EQ(105, c->getStartTime());
    EXPECT_EQ(25, c->getDuration());
    // The group's span, measured again from its members, must agree with what was asked for.
    EXPECT_EQ(100, walk->startFrame(-1));
    EXPECT_EQ(30, walk->duration(-1));
}

TEST_F(MotionTest, RetimingAGroupOfNoLengthOnlyMovesIt)
{
    auto* still = new tnMotionGroup("still");
    tnMotion* a = motion("a", 10, 0, still);
    tnMotion* b = motion("b", 10, 0, still);
    tnGroupMotion* own = still->getGroupMotion();
    // The old length is 0, so there is no ratio to stretch by. The members move from 10 to 40, and
    // the 25 frames asked for are not given to them.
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
    // A number is added to a name already in use. A name that is a word of the language gets a
    // suffix instead, because it could not be read back as a name.
    EXPECT_STREQ("walk0", second->getName());
    EXPECT_STREQ("figure_group", keyword->getName());

    tnMotion* walk = motion("walk", 0, 10, first);
    EXPECT_STREQ("walk0", walk->getName());  // the group motion bears "walk"
    tnMotion* step = motion("step2", 0, 10, first);
    tnMotion* other = motion("other", 0, 10, first);
    // Returns 1 although the name given differs from the one asked for, so callers must read the
    // name back.
    EXPECT_EQ(1, other->setName("step2"));
    // The wanted name ends in a digit, so an underscore comes before the number. "step20" would
    // read as another step.
    EXPECT_STREQ("step2_0", other->getName());
    EXPECT_STREQ("walk.step2_0", other->getFullName());
    // Renaming to its own name counts the motion itself.
    step->setName("step2");
    // "step2" is its own name and "step2_0" belongs to the other motion, so the first free number
    // is 1.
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
    // add moves the motion: it leaves run first and is then renamed against the members of walk.
    ASSERT_EQ(1, walk->add(moved));
    EXPECT_EQ(walk, moved->getMotionGroup());
    EXPECT_STREQ("step0", moved->getName());
    EXPECT_EQ(nullptr, run->findMotion("step"));
    // Only the group motion of run is left.
    EXPECT_EQ(1, run->size());
    EXPECT_EQ(3, walk->size());
    // The members run from 0 to 30 and from 30 to 60, one after the other.
    EXPECT_EQ(60, walk->duration(-1));

    const std::string path = dir.path() + "/walk.mot";
    ASSERT_EQ(1, walk->save(path.c_str()));
    const std::string saved = fileText(path);
    // The file is a template: the figure and the times are parameters, so the group can be used
    // for another figure or another span.
    EXPECT_EQ(0u, saved.find("motiongroup (fig, start, durate) {\n    motion step {\n"));
    EXPECT_NE(std::string::npos, saved.find("    motion step0 {\n        figure = fig;\n"));
    // step0 starts at frame 30 of 60, so its start is written as half of the group's duration.
    EXPECT_NE(std::string::npos, saved.find("starttime = start + (0.5000 * durate);"));

    // Saved, the group is written as a reference to its file, over the figure its members drive.
    EXPECT_STREQ("((figure)bob, 0sec, 2sec)", walk->getArgumentText());
    // Only the reference is written, without the members. The 60 frames appear as 2sec, at 30
    // frames a second.
    EXPECT_EQ("motiongroup [\"" + std::string(walk->getFile()) + "\"] ((figure)bob, 0sec, 2sec) walk;\n",
              groupText(walk));
}

TEST_F(MotionTest, SavingWhereNoFileCanBeMadeFails)
{
    auto* walk = new tnMotionGroup("walk");
    motion("a", 0, 10, walk);
    EXPECT_EQ(0, walk->save("/nonexistent-dir/sub/walk.mot"));
    EXPECT_EQ(1u, errors().size());
    // A failed save must not leave a file name behind. Otherwise the group would be written as a
    // reference to a file that was never made, not in full as checked below.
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

    // Frees the name first. With walk still there, the group found below could be the old one.
    DeleteMotionGroup(walk);
    EXPECT_EQ(nullptr, FindMotionGroup(motiongroups, "walk"));
    // The plain motions used here have an empty data text, which is taken out before reading.
    read(withoutEmptyData(text));
    tnMotionGroup* back = FindMotionGroup(motiongroups, "walk");
    ASSERT_NE(nullptr, back);
    // The two motions read and the group motion, which the reader doesn't take from the text but
    // gets with the new group.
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
    // DeleteMotionGroup leaves the default group alone, just as it accepts null.
    DeleteMotionGroup(defaultms);
    EXPECT_NE(nullptr, defaultms);
    DeleteMotionGroups();
    // Both the member and the group's own motion were on the timeline, and both must be gone from
    // it.
    EXPECT_EQ(0, tn.timeline->numMotions());
    EXPECT_EQ(nullptr, FindMotionGroup(motiongroups, "walk"));

    messages.clear();
    // A direct delete does remove the default group, unlike the functions above. It reports this
    // and clears the global pointer, so nothing is left pointing at freed memory.
    delete defaultms;
    EXPECT_EQ(std::vector<std::string>{"blowing away the default motion group!\n"}, errors());
    EXPECT_EQ(nullptr, defaultms);
}

namespace {

// The group as a walk over its members finds it: what groups answered before they kept indexes.
struct GroupModel {
    // The members of each group in the order they joined, with the group's own motion first.
    std::map<tnMotionGroup*, std::vector<tnMotion*>> members;

    // A motion may have no name. Building a string from a null pointer is not allowed, so that is
    // checked first.
    static bool named(const tnMotion* m, const std::string& name)
    {
        return m->getName() && name == m->getName();
    }
    // The first member in order wins. This matters because the test also gives members the same
    // name on purpose.
    tnMotion* find(tnMotionGroup* group, const std::string& name)
    {
        for (tnMotion* m : members[group])
            if (named(m, name))
                return m;
        return nullptr;
    }
    // Makes the name legal first and numbers it afterwards, so the check runs on the name that
    // would really be used. The 16 extra characters leave room for the suffix and the terminator.
    std::string unique(tnMotionGroup* group, const char* wanted)
    {
        std::vector<char> legal(std::strlen(wanted) + 16);
        LegalizeTamName(legal.data(), wanted, "_motion");
        // Asks about every member, including the motion being renamed, so a motion given its own
        // name again gets a numbered one.
        auto taken = [&](const std::string& candidate) { return find(group, candidate) != nullptr; };
        return tnObject::numberName(legal.data(), taken, tnObject::UNIQUE_NAME_SIZE);
    }
    // Takes the motion out of every list and not just its own group's. A motion in no list is left
    // as it is.
    void leave(tnMotion* m)
    {
        for (auto& [group, list] : members)
            list.erase(std::remove(list.begin(), list.end(), m), list.end());
    }
    // The old add: a member stays; otherwise it leaves its group and comes last, named uniquely.
    std::string join(tnMotionGroup* group, tnMotion* m)
    {
        std::vector<tnMotion*>& list = members[group];
        // A motion already listed is neither moved nor renamed, even if it shares its name with
        // another member.
        if (std::find(list.begin(), list.end(), m) != list.end())
            return m->getName();
        // Reads the real motion's group, so join has to be called before the real change. The
        // reference to the list stays valid, since leave only erases from the lists and adds or
        // removes no map entries.
        if (m->getMotionGroup() && m->getMotionGroup() != group)
            leave(m);
        // Chosen before the motion is listed, so that its own name doesn't count as taken. The
        // motion isn't renamed here: the caller compares the result with what the library did.
        const std::string name = unique(group, m->getName());
        list.push_back(m);
        return name;
    }
    // The span and the description a walk over the members gives.
    std::string span(tnMotionGroup* group)
    {
        // Serves as "no member seen". The test's motions start below 150, so no real start can be
        // taken for it.
        long start = 100000;
        // The end never falls below 0: a lone member from -40 for 10 frames ends at -30, but gives
        // start -40 and length 40.
        long end = 0;
        int others = 0;
        for (tnMotion* m : members[group]) {
            if (m->getMotionType() == tnGroupMotion::CODE)
                continue;
            // Counted before the check below, so a motion not yet initialised shows in the
            // description but not in the span.
            others++;
            if (!m->isInitialised())
                continue;
            start = std::min(start, m->getStartTime());
            end = std::max(end, m->getStartTime() + m->getDuration());
        }
        if (start == 100000)
            start = 0;
        return std::to_string(start) + "+" + std::to_string(std::max(0L, end - start)) + " " +
               std::to_string(others) + " motions";
    }
    // init's group for a motion without one: the marked group motion's when it is the only mark.
    static tnMotionGroup* chosen()
    {
        std::vector<tnMotion*> marked;
        for (tnMotion* m : tnMotion::all())
            if (m->getMark() != 0)
                marked.push_back(m);
        // A single marked motion that is an ordinary one doesn't choose its group, and two marks
        // cancel each other. In both cases the default group is used.
        if (marked.size() == 1 && marked[0]->getMotionType() == tnGroupMotion::CODE &&
            marked[0]->getMotionGroup())
            return marked[0]->getMotionGroup();
        return defaultms;
    }
};

}  // namespace

// Members come, go, move, are renamed to clashing names, re-timed, retyped and marked; after
// every step each group lists, finds, names and spans them as a walk over its members does, and
// the motion list keeps the order of making.
TEST_F(MotionTest, GroupsAnswerAsAWalkOverTheirMembersOnRandomChanges)
{
    // The fixed seed repeats the same changes on each run, so the step number in a failure message
    // leads back to the same place.
    std::mt19937 random(5);
    std::vector<tnMotionGroup*> groups = {defaultms, new tnMotionGroup("g"), new tnMotionGroup("h")};
    GroupModel model;
    for (tnMotionGroup* group : groups)
        model.members[group] = group->getMotions();
    std::vector<tnMotion*> made;
    std::vector<tnMotion*> all = tnMotion::all();
    // Chosen to clash with names that numbering makes: a second "a" wants "a0", which may be
    // taken, and "x2" ends in a digit and so is numbered "x2_0".
    const std::vector<const char*> names = {"a", "b", "a0", "a1", "b_1", "x2", "x2_0", "if", "c"};
    auto pick = [&](auto& from) { return from[random() % from.size()]; };
    for (int step = 0; step < 2500; step++) {
        // Actions 0 to 2 make a motion, so the number of motions tends to grow over the run. While
        // there is none to act on, any action makes one.
        const int action = static_cast<int>(random() % 11);
        tnMotion* some = made.empty() ? nullptr : pick(made);
        tnMotionGroup* group = pick(groups);
        if (action < 3 || !some) {
            tnMotion* m = tnMotion::create(22, pick(names), nullptr);
            m->setStartTime(static_cast<long>(random() % 200) - 50);
            m->setDuration(static_cast<long>(random() % 40));
            made.push_back(m);
            all.push_back(m);
            // One in three stays without a group, so that init, setGroup and renaming also meet
            // motions outside any group.
            if (random() % 3) {
                const std::string expected = model.join(group, m);
                m->setGroup(group);
                ASSERT_EQ(expected, m->getName()) << "step " << step;
            }
        } else if (action == 3) {
            some->setStartTime(static_cast<long>(random() % 200) - 50);
            some->setDuration(static_cast<long>(random() % 40));
        } else if (action == 4) {
            // The group init will choose has to be worked out beforehand, because init changes the
            // state this depends on.
            tnMotionGroup* joins = some->getMotionGroup() ? some->getMotionGroup() : model.chosen();
            const std::string expected = model.join(joins, some);
            some->init();
            ASSERT_EQ(joins, some->getMotionGroup()) << "step " << step;
            ASSERT_EQ(expected, some->getName()) << "step " << step;
        } else if (action == 5) {
            if (some->getMotionGroup())
                model.leave(some);
            if (tnMotionGroup* own = some->getMotionGroup())
                own->remove(some);
        } else if (action == 6) {
            model.leave(some);
            made.erase(std::find(made.begin(), made.end(), some));
            // Erased in place, which keeps the others in the order they were made, as the real
            // list must.
            all.erase(std::find(all.begin(), all.end(), some));
            delete some;
        } else if (action == 7) {
            const char* wanted = pick(names);
            // Outside a group the name stays as it is, since setName has no effect there.
            const std::string expected =
                some->getMotionGroup() ? model.unique(some->getMotionGroup(), wanted) : some->getName();
            some->setName(wanted);
            ASSERT_EQ(expected, some->getName()) << "step " << step;
        } else if (action == 8) {
            some->tnObject::setName(pick(names));  // no check: members may share a name
        } else if (action == 9) {
            // Skipped when the motion already has this group, so that each call is a real change
            // of group.
            if (some->getMotionGroup() != group) {
                model.join(group, some);
                some->setGroup(group);
            }
        } else if (random() % 2) {
            // Switches an ordinary motion to type 1 now and then, and the next time back to 22. A
            // group must notice the change, as motions with the group motion's code don't count in
            // its span or description.
            some->setMotionType(some->getMotionType() == 22 && random() % 4 == 0 ? 1 : 22);
        } else {
            (random() % 2 ? static_cast<tnMotion*>(group->getGroupMotion()) : some)
                ->setMark(static_cast<int>(random() % 3) == 0);
        }
        ASSERT_EQ(all, tnMotion::all()) << "step " << step;
        for (tnMotionGroup* g : groups) {
            ASSERT_EQ(model.members[g], g->getMotions()) << "step " << step;
            ASSERT_EQ(static_cast<int>(model.members[g].size()), g->size());
            // Brings the group's own motion up to date before its span and description are read.
            g->update();
            const std::string span = std::to_string(g->startFrame(-1)) + "+" +
                                     std::to_string(g->duration(-1)) + " " +
                                     g->getGroupMotion()->getDescription();
            ASSERT_EQ(model.span(g), span) << "step " << step;
            // Runs over all the names, not just those in use, so a name no longer borne must be
            // found missing as well.
            for (const char* name : names) {
                ASSERT_EQ(model.find(g, name), g->findMotion(name)) << "step " << step;
                ASSERT_EQ(model.unique(g, name), g->uniqueMemberName(name)) << "step " << step;
            }
        }
    }
}

// A motion given another group by setMotionGroup and added there is listed by both: when it goes,
// neither keeps it.
TEST_F(MotionTest, AMotionListedByTwoGroupsLeavesBothWhenItGoes)
{
    auto* walk = new tnMotionGroup("walk");
    auto* run = new tnMotionGroup("run");
    tnMotion* m = motion("m", 5, 10, walk);
    // Changes only the motion's own idea of its group. The old group still lists it.
    m->setMotionGroup(run);
    // The motion already names run as its group, so add doesn't take it out of walk first, and
    // both lists end up with it.
    run->add(m);
    ASSERT_EQ(2, walk->size());
    ASSERT_EQ(2, run->size());
    m->setStartTime(40);
    walk->update();
    EXPECT_EQ(40, walk->startFrame(-1));  // it hears of its members' changes all the same
    // It has to leave every group that lists it and not just the one it names, or walk would keep
    // a dangling pointer.
    delete m;
    for (tnMotionGroup* group : {walk, run}) {
        EXPECT_EQ(std::vector<tnMotion*>{group->getGroupMotion()}, group->getMotions());
        // A stale member would show here, since update reads the members again for the span and
        // the count.
        group->update();
        EXPECT_EQ(0, group->duration(-1));
        EXPECT_STREQ("0 motions", group->getGroupMotion()->getDescription());
    }
}
