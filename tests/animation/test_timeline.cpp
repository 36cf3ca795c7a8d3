// The timeline: runs over the simulation tick, sorting, shifting time and stepping.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "support/MotionScene.h"
#include "tnSim.h"

namespace {

std::vector<std::string> events;

// Logs its actions as "name action@frame".
class RecordingMotion : public tnMotion {
public:
    RecordingMotion(const char* name, long start, long duration) : tnMotion(name, 22)
    {
        setStartTime(start);
        setDuration(duration);
        init();
    }
    int preaction() override { return log("pre", tn.currentTime); }
    int apply(long frame) override { return log("apply", frame); }
    int postaction() override { return log("post", tn.currentTime); }

private:
    int log(const char* action, long frame)
    {
        events.push_back(std::string(getName()) + " " + action + "@" + std::to_string(frame));
        return 1;
    }
};

// The timeline's order recomputed from each motion's keys: initialised first, then groups and
// figures by descending name, a group's own motion last in it, earlier start and shorter span.
bool before(tnMotion* a, tnMotion* b)
{
    auto key = [](tnMotion* m) {
        auto name = [](tnObject* o) { return std::string(o && o->getName() ? o->getName() : ""); };
        bool init = m->isInitialised();
        return std::make_tuple(!init, init ? name(m->getMotionGroup()) : "",
                               init && m->getMotionType() == 1, init ? name(m->getFigure()) : "",
                               init ? m->getStartTime() : 0, init ? m->getDuration() : 0);
    };
    auto ka = key(a);
    auto kb = key(b);
    if (std::get<0>(ka) != std::get<0>(kb))
        return std::get<0>(ka) < std::get<0>(kb);
    if (std::get<1>(ka) != std::get<1>(kb))
        return std::get<1>(ka) > std::get<1>(kb);
    if (std::get<2>(ka) != std::get<2>(kb))
        return std::get<2>(ka) < std::get<2>(kb);
    if (std::get<3>(ka) != std::get<3>(kb))
        return std::get<3>(ka) > std::get<3>(kb);
    return std::make_tuple(std::get<4>(ka), std::get<5>(ka)) <
           std::make_tuple(std::get<4>(kb), std::get<5>(kb));
}

int generated = 0;
int onGenerated(void*, tnCallback*) { return ++generated; }

class TimelineTest : public MotionTest {
protected:
    // Ticks until the motion system stops (at most limit ticks); the ticks run.
    int run(int limit = 200)
    {
        int ticks = 0;
        while (tn.motionSystemOn && ticks < limit) {
            tnSim::advance();
            ticks++;
        }
        return ticks;
    }
    tnTimeline& line() { return *tn.timeline; }
};

}  // namespace

TEST_F(TimelineTest, ARunStartsAppliesAndEndsMotionsOverTheTick)
{
    tnSim::bindCallback("motion_post_generate", "count", onGenerated, nullptr);
    line().add(new RecordingMotion("a", 2, 3));
    auto* off = new RecordingMotion("off", 0, 8);
    off->activate(0);
    line().add(off);

    line().execute(0);
    EXPECT_EQ(-1, tn.currentTime);
    EXPECT_EQ(1, tn.motionSystemOn);
    EXPECT_EQ(9, run());
    EXPECT_EQ(0, tn.motionSystemOn);
    EXPECT_EQ(8, tn.currentTime);  // the switched-off motion kept the run going to its end
    EXPECT_EQ(1, generated);
    const std::vector<std::string> expected = {"a pre@2",   "a apply@2", "a apply@3",
                                               "a apply@4", "a apply@5", "a post@5"};
    EXPECT_EQ(expected, events);
}

TEST_F(TimelineTest, EndActionsComeBeforeStartActionsInAFrame)
{
    line().add(new RecordingMotion("first", 0, 2));
    line().add(new RecordingMotion("second", 2, 1));
    line().add(new RecordingMotion("empty", 2, 0));
    line().execute(0);
    run();
    const std::vector<std::string> expected = {
        "first pre@0",  "first apply@0", "first apply@1", "first apply@2", "first post@2",
        "empty post@2", "empty pre@2",   "second pre@2",  "empty apply@2", "second apply@2",
        "empty apply@3", "second apply@3", "second post@3"};
    EXPECT_EQ(expected, events);
    // The empty motion ran its end actions before its start and stays active.
    EXPECT_TRUE(line().findMotion("empty")->hasFlag(tnMotion::MF_ACTIVE));
}

TEST_F(TimelineTest, ManyMotionsStartInOneFrameAndFinishedOnesAreDeleted)
{
    const int count = 150;
    for (int i = 0; i < count; i++) {
        auto* m = new RecordingMotion(("m" + std::to_string(i)).c_str(), 1, 2);
        m->setFlag(tnMotion::MF_DELETE, 1);
        line().add(m);
    }
    tnMotion* kept = new RecordingMotion("kept", 0, 4);
    line().add(kept);
    line().execute(0);
    run();
    int pre = 0;
    int post = 0;
    for (const std::string& e : events) {
        pre += e.find(" pre@1") != std::string::npos;
        post += e.find(" post@3") != std::string::npos;
    }
    EXPECT_EQ(count, pre);
    EXPECT_EQ(count, post);
    EXPECT_EQ(1, line().numMotions());
    EXPECT_EQ(kept, line().getMotions().front());
    EXPECT_EQ(2, defaultms->size());
}

namespace {

// Motions whose actions log themselves and now and then change the timeline under the walk that
// called them: retime, delete, add, switch off or flag another motion. What each does depends
// only on its name, the action and the frame, so that two runs of the same scene do the same.
class Meddler : public tnMotion {
public:
    static std::map<std::string, tnHandle<tnMotion>>& living()
    {
        static std::map<std::string, tnHandle<tnMotion>> motions;
        return motions;
    }
    Meddler(const std::string& name, long start, long duration) : tnMotion(name.c_str(), 22)
    {
        setStartTime(start);
        setDuration(duration);
        init();
        living()[getName()] = this;
    }
    ~Meddler() override { living().erase(getName()); }
    int preaction() override { return act("pre", tn.currentTime); }
    int apply(long frame) override { return act("apply", frame); }
    int postaction() override { return act("post", tn.currentTime); }

private:
    int act(const char* action, long frame)
    {
        const std::string self = getName();
        events.push_back(self + " " + action + "@" + std::to_string(frame));
        std::uint32_t h = 2166136261u;
        for (char c : self + action + std::to_string(frame))
            h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
        if (h % 100 >= 12)
            return 1;
        std::vector<tnMotion*> others;
        for (auto& [name, held] : living())
            if (held && name != self)
                others.push_back(held.get());
        if (others.empty())
            return 1;
        tnMotion* other = others[(h >> 8) % others.size()];
        switch ((h >> 16) % 6) {
        case 0:
            other->setStartTime(frame + static_cast<long>((h >> 20) % 4));
            break;
        case 1:
            other->setDuration(static_cast<long>((h >> 20) % 4));
            break;
        case 2:
            delete other;
            break;
        case 3:
            tn.timeline->add(new Meddler(self + "+" + std::to_string(frame), frame + (h >> 20) % 3,
                                         (h >> 24) % 3));
            break;
        case 4:
            other->activate(!other->isActive());
            break;
        default:
            other->setFlag(tnMotion::MF_ACTIVE, (h >> 20) & 1);
        }
        return 1;
    }
};

}  // namespace

// Runs of random scenes whose actions change the timeline under its walks give the same actions,
// in the same order, frame by frame, and the same end, as runs where every walk goes over the
// whole list (a motion listed twice, whose places no rank can tell, makes every walk a plain one).
TEST_F(TimelineTest, TicksVisitWhatAWalkOfTheWholeListVisitsOnRandomScenes)
{
    std::mt19937 random(9);
    for (int scene = 0; scene < 30; scene++) {
        struct Made {
            long start, duration;
            bool off, deleted;
        };
        std::vector<Made> made;
        const int count = 5 + static_cast<int>(random() % 40);
        for (int i = 0; i < count; i++)
            made.push_back({static_cast<long>(random() % 20), static_cast<long>(random() % 6),
                            random() % 6 == 0, random() % 4 == 0});
        std::vector<std::vector<std::string>> logs;
        std::vector<int> ticks;
        for (bool plain : {false, true}) {
            events.clear();
            for (int i = 0; i < count; i++) {
                auto* m = new Meddler("m" + std::to_string(i), made[i].start, made[i].duration);
                m->activate(!made[i].off);
                m->setFlag(tnMotion::MF_DELETE, made[i].deleted);
                line().add(m);
            }
            tnMotion* twice = nullptr;
            if (plain) {
                twice = new RecordingMotion("twice", 0, 0);
                twice->activate(0);
                line().add(twice);
                line().add(twice);
            }
            line().execute(0);
            ticks.push_back(run(100));
            logs.push_back(events);
            for (tnMotion* m : tnMotion::all())
                if (m->getMotionType() == 22)
                    delete m;
            ASSERT_EQ(0, line().numMotions());
        }
        ASSERT_EQ(logs[1], logs[0]) << "scene " << scene;
        ASSERT_EQ(ticks[1], ticks[0]) << "scene " << scene;
    }
}

TEST_F(TimelineTest, StopTimeRunsPendingPostActions)
{
    line().add(new RecordingMotion("a", 0, 10));
    line().execute(0);
    tnSim::advance();
    tnSim::advance();
    line().stopTime();
    EXPECT_EQ(0, tn.motionSystemOn);
    EXPECT_EQ("a post@1", events.back());

    // Starting again inside the span runs the pre-action at once.
    events.clear();
    line().setTime(4, 1);
    line().startTime(0);
    EXPECT_EQ(3, tn.currentTime);
    EXPECT_EQ(std::vector<std::string>{"a pre@4"}, events);
}

TEST_F(TimelineTest, SortOrdersGroupsFiguresAndSpans)
{
    tnFigureImp* anna = NewFigure("anna");
    tnFigureImp* bob = NewFigure("bob");
    auto* walk = new tnMotionGroup("walk");
    tnMotion* late = motion("late", 10, 5, walk, anna);
    tnMotion* early = motion("early", 5, 5, walk, anna);
    tnMotion* longer = motion("longer", 5, 9, walk, anna);
    tnMotion* ofBob = motion("ofBob", 20, 5, walk, bob);
    tnMotion* uninit = tnMotion::create(22, "uninit", anna);
    tnMotion* other = motion("other", 0, 5);  // the default group sorts after walk
    for (tnMotion* m : {uninit, late, other, early, longer, ofBob})
        line().add(m);
    line().add(walk->getGroupMotion());
    const std::vector<tnMotion*> expected = {ofBob, early, longer, late, walk->getGroupMotion(),
                                             other, uninit};
    EXPECT_EQ(expected, line().getMotions());
    for (int i = 0; i < line().numMotions(); i++)
        EXPECT_EQ(i, line().getMotions()[i]->getOrder());
}

// A motion driving another figure's segment still sorts by its own figure: when that figure goes
// its key becomes the empty name, and the next add must see it moved.
TEST_F(TimelineTest, AMotionOnAnotherFiguresSegmentMovesWhenItsFigureGoes)
{
    tnFigureImp* zed = figure("zed");
    Chain bob("bob", 1);
    tnMotion* kept = motion("kept", 0, 5, nullptr, zed);
    kept->setSegment(bob.segments[0]);
    tnMotion* b1 = motion("b1", 0, 5, nullptr, bob.figure);
    tnMotion* b2 = motion("b2", 1, 5, nullptr, bob.figure);
    for (tnMotion* m : {b1, kept, b2})
        line().add(m);
    ASSERT_EQ((std::vector<tnMotion*>{kept, b1, b2}), line().getMotions());
    DeleteFigure(zed);
    tnMotion* b3 = motion("b3", 2, 5, nullptr, bob.figure);
    line().add(b3);
    EXPECT_EQ((std::vector<tnMotion*>{b1, b2, b3, kept}), line().getMotions());
    // Moved back onto a figure of its own, it goes with that figure again.
    tnFigureImp* amy = figure("amy");
    kept->setFigure(amy);
    tnHandle<tnMotion> held(kept);
    DeleteFigure(amy);
    EXPECT_FALSE(held);
    DeleteFigure(bob.figure);
    EXPECT_EQ(0, line().numMotions());
}

// An order set by hand lasts until the next add, which numbers every motion by its place again.
TEST_F(TimelineTest, AnAddNumbersOrdersSetByHandByTheirPlaces)
{
    tnMotion* first = motion("first", 0, 5);
    tnMotion* second = motion("second", 5, 5);
    line().add(first);
    line().add(second);
    first->setOrder(7);
    EXPECT_EQ(7, first->getOrder());
    line().add(motion("third", 10, 5));
    for (int i = 0; i < line().numMotions(); i++)
        EXPECT_EQ(i, line().getMotions()[i]->getOrder());
}

// The sort against keys computed afresh: every neighbouring pair in order, equal keys in the order
// of adding.
TEST_F(TimelineTest, SortMatchesItsKeysOnRandomMotions)
{
    std::mt19937 random(29);
    std::vector<tnMotionGroup*> groups = {defaultms, new tnMotionGroup("g"), new tnMotionGroup("h")};
    std::vector<tnFigure*> figures = {nullptr, NewFigure("p"), NewFigure("q")};
    std::vector<tnMotion*> added;
    for (int i = 0; i < 120; i++) {
        tnMotionGroup* group = groups[random() % groups.size()];
        tnFigure* figure = figures[random() % figures.size()];
        tnMotion* m = tnMotion::create(22, ("m" + std::to_string(i)).c_str(), figure);
        m->setStartTime(random() % 6);
        m->setDuration(random() % 4);
        m->setGroup(group);
        if (random() % 5)
            m->init();
        line().add(m);
        added.push_back(m);
        if (random() % 10 == 0)
            line().add(group->getGroupMotion());
    }
    const std::vector<tnMotion*>& sorted = line().getMotions();
    for (size_t i = 1; i < sorted.size(); i++) {
        EXPECT_FALSE(before(sorted[i], sorted[i - 1])) << i;
        // Equal neighbours keep the order in which they were first added.
        if (!before(sorted[i - 1], sorted[i]) && sorted[i - 1]->getMotionType() != 1) {
            auto at = [&](tnMotion* m) { return std::find(added.begin(), added.end(), m); };
            EXPECT_LT(at(sorted[i - 1]), at(sorted[i])) << i;
        }
    }
}

// Motions change, go and come between adds, some driving another figure's segment, and figures go
// with their motions; after every add the list is what a stable sort of the whole list, appended
// to, gives, and every order its place; a motion going renumbers none.
TEST_F(TimelineTest, EachAddOrdersAsAWholeStableSortOnRandomChanges)
{
    std::mt19937 random(86);
    std::vector<tnMotionGroup*> groups = {defaultms, new tnMotionGroup("g"), new tnMotionGroup("h")};
    std::vector<tnFigureImp*> figures = {figure("p"), figure("q"), figure("r")};
    std::vector<tnMotion*> model;  // the list as a whole stable sort at every add keeps it
    std::vector<tnMotion*> made;
    // The orders the last add gave: a motion listed twice keeps its later place.
    std::map<tnMotion*, int> order;
    auto pick = [&](auto& from) { return from[random() % from.size()]; };
    // Drops the motions that went with a figure from the model.
    auto forgetGone = [&](const std::vector<tnHandle<tnMotion>>& before) {
        for (size_t i = 0; i < before.size(); i++) {
            if (before[i])
                continue;
            tnMotion* gone = made[i];
            model.erase(std::remove(model.begin(), model.end(), gone), model.end());
            order.erase(gone);
        }
        std::vector<tnMotion*> kept;
        for (size_t i = 0; i < before.size(); i++)
            if (before[i])
                kept.push_back(made[i]);
        made = kept;
    };
    for (int step = 0; step < 2000; step++) {
        const int action = static_cast<int>(random() % 14);
        tnMotion* some = made.empty() ? nullptr : pick(made);
        if (action < 4 || !some) {
            tnMotion* m = tnMotion::create(22, ("m" + std::to_string(step)).c_str(),
                                           random() % 4 ? pick(figures) : nullptr);
            m->setStartTime(random() % 6);
            m->setDuration(random() % 4);
            m->setGroup(pick(groups));
            if (random() % 5)
                m->init();
            made.push_back(m);
            some = m;
        } else if (action == 4) {
            some->setStartTime(random() % 6);
        } else if (action == 5) {
            some->setDuration(random() % 4);
        } else if (action == 6) {
            some->setGroup(pick(groups));
        } else if (action == 7) {
            some->setFigure(random() % 4 ? pick(figures) : nullptr);
        } else if (action == 8) {
            some->init();
        } else if (action == 9) {
            tnObject* renamed = random() % 2 ? static_cast<tnObject*>(pick(figures))
                                             : static_cast<tnObject*>(groups[1 + random() % 2]);
            renamed->setName(("n" + std::to_string(step)).c_str());
        } else if (action == 11) {
            some->setSegment(pick(figures)->findSegment("seg0"));
        } else if (action == 12) {
            const std::vector<tnHandle<tnMotion>> before(made.begin(), made.end());
            tnFigureImp*& going = figures[random() % figures.size()];
            DeleteFigure(going);
            going = figure(("f" + std::to_string(step)).c_str());
            forgetGone(before);
            for (const auto& [m, place] : order)
                ASSERT_EQ(place, m->getOrder()) << "step " << step;
            ASSERT_EQ(static_cast<int>(model.size()), line().numMotions()) << "step " << step;
            continue;
        } else if (action == 10) {
            model.erase(std::remove(model.begin(), model.end(), some), model.end());
            made.erase(std::remove(made.begin(), made.end(), some), made.end());
            order.erase(some);
            delete some;
            for (const auto& [m, place] : order)
                ASSERT_EQ(place, m->getOrder()) << "step " << step;
            ASSERT_EQ(static_cast<int>(model.size()), line().numMotions()) << "step " << step;
            if (random() % 2) {
                ASSERT_EQ(model, line().getMotions()) << "step " << step;
            }
            continue;
        } else if (random() % 2) {
            some = pick(groups)->getGroupMotion();  // listed again: the old list held it twice
        }
        if (random() % 3 == 0)
            continue;  // changed but not added: the next add sees it moved
        model.push_back(some);
        std::stable_sort(model.begin(), model.end(), before);
        line().add(some);
        ASSERT_EQ(model, line().getMotions()) << "step " << step;
        order.clear();
        for (size_t i = 0; i < model.size(); i++)
            order[model[i]] = static_cast<int>(i);
        for (const auto& [m, place] : order)
            ASSERT_EQ(place, m->getOrder()) << "step " << step;
    }
}

TEST_F(TimelineTest, FindMotionGivesTheFirstInSortOrder)
{
    auto* walk = new tnMotionGroup("walk");
    tnMotion* later = motion("step", 9, 5, walk);
    tnMotion* sooner = motion("step", 3, 5);
    line().add(sooner);
    line().add(later);
    EXPECT_EQ(later, line().findMotion("step"));  // "walk" sorts before "default"
    EXPECT_EQ(nullptr, line().findMotion("none"));
    gList* list = line().getMotionList();
    EXPECT_EQ(later, FindMotion(list, "step"));
}

TEST_F(TimelineTest, InsertAndDeleteTimeRefuseToCutAMotion)
{
    auto* walk = new tnMotionGroup("walk");
    tnMotion* spans = motion("spans", 10, 10, walk);
    line().add(spans);
    EXPECT_EQ(0, line().insertTime(15, 10));
    EXPECT_EQ(std::vector<std::string>{"Insert time is in the middle of a motion.\n"}, errors());
    EXPECT_EQ(10, spans->getStartTime());

    messages.clear();
    EXPECT_EQ(1, line().insertTime(10, 5));  // at its very start the motion moves
    EXPECT_EQ(15, spans->getStartTime());
    EXPECT_EQ(15, walk->startFrame(-1));
    EXPECT_EQ(15, walk->getGroupMotion()->getStartTime());

    tnMotion* after = motion("after", 40, 5, walk);
    line().add(after);
    EXPECT_EQ(0, line().deleteTime(30, 20));
    EXPECT_EQ(std::vector<std::string>{"Time to delete coincides with a motion.\n"}, errors());
    EXPECT_EQ(0, line().deleteTime(20, 5));
    EXPECT_EQ(40, after->getStartTime());
    EXPECT_TRUE(errors().size() == 2);

    EXPECT_EQ(1, line().deleteTime(30, 10));
    EXPECT_EQ(30, after->getStartTime());
    EXPECT_EQ(15, spans->getStartTime());
    EXPECT_EQ(20, walk->duration(-1));
}

TEST_F(TimelineTest, StepStaysWithinTheTotalDuration)
{
    line().add(motion("a", 20, 40));
    auto* off = motion("off", 0, 70);
    off->activate(0);
    line().add(off);
    EXPECT_EQ(70, line().getDuration(0));
    EXPECT_EQ(60, line().getDuration(1));
    EXPECT_EQ(60, GetTotalMotionTime(1));

    line().setTime(5, 1);
    EXPECT_EQ(5, line().step(-100));
    EXPECT_EQ(0, line().getTime());
    line().step(100);
    EXPECT_EQ(70, tn.currentTime);
    line().step(-3);
    EXPECT_EQ(67, tn.currentTime);
}

// Spans and shifts at the ends of a long's range would overflow the sums the timeline takes; they
// are refused, and nothing moves.
TEST_F(TimelineTest, SpansAndShiftsBeyondTheFramesAMotionReachesAreRefused)
{
    auto* walk = new tnMotionGroup("walk");
    tnMotion* spans = motion("spans", 10, 10, walk);
    line().add(spans);
    const long edge = tnMotion::MAX_FRAME;
    // Each value given alone, the other part of the span staying 10.
    for (long start : {LONG_MAX, LONG_MIN, edge - 5, -edge - 1}) {
        SCOPED_TRACE(start);
        messages.clear();
        EXPECT_EQ(0, spans->setStartTime(start));
        EXPECT_EQ(1u, errors().size());
    }
    for (long duration : {LONG_MAX, LONG_MIN, edge, -edge - 11}) {
        SCOPED_TRACE(duration);
        messages.clear();
        EXPECT_EQ(0, spans->setDuration(duration));
        EXPECT_EQ(1u, errors().size());
    }
    EXPECT_EQ(10, spans->getStartTime());
    EXPECT_EQ(10, spans->getDuration());
    EXPECT_EQ(1, spans->setStartTime(edge - 10));
    EXPECT_EQ(edge, line().getDuration(0));
    EXPECT_EQ(1, spans->setStartTime(10));

    for (long frames : {LONG_MAX, LONG_MIN, edge, -edge - 20}) {
        SCOPED_TRACE(frames);
        messages.clear();
        EXPECT_EQ(0, line().insertTime(5, frames));
        EXPECT_EQ(0, line().deleteTime(5, frames));
        EXPECT_EQ(2u, errors().size());
        EXPECT_EQ(10, spans->getStartTime());
        EXPECT_EQ(10, walk->startFrame(-1));
    }
    for (long at : {LONG_MAX, LONG_MIN}) {
        EXPECT_EQ(0, line().insertTime(at, 1));
        EXPECT_EQ(0, line().deleteTime(at, 1));
    }
    EXPECT_EQ(1, line().insertTime(5, edge - 20));
    EXPECT_EQ(edge - 10, spans->getStartTime());
    EXPECT_EQ(0.5f, spans->timeFraction(edge - 5));
    EXPECT_EQ(0.0f, spans->timeFraction(LONG_MIN));
    EXPECT_EQ(1.0f, spans->timeFraction(LONG_MAX));
}

// A motion has one timeline: joining another takes it off the first, so that when it goes no
// timeline keeps it.
TEST_F(TimelineTest, AMotionJoiningASecondTimelineLeavesTheFirst)
{
    tnMotion* walk = motion("walk", 0, 5);
    tnMotion* stay = motion("stay", 0, 5);
    line().add(walk);
    line().add(stay);
    {
        tnTimeline second;
        second.add(walk);
        EXPECT_EQ(&second, walk->getTimeline());
        EXPECT_EQ(1, second.numMotions());
        EXPECT_EQ(1, line().numMotions());
        EXPECT_EQ(nullptr, line().findMotion("walk"));
        EXPECT_EQ(stay, line().findMotion("stay"));
        line().add(walk);
        EXPECT_EQ(0, second.numMotions());
        EXPECT_EQ(&line(), walk->getTimeline());
        second.add(walk);
        tnMotion::destroy(walk);
        EXPECT_EQ(0, second.numMotions());
    }
    EXPECT_EQ(1, line().numMotions());
    line().execute(0);
    run();
    EXPECT_EQ(0, tn.motionSystemOn);
}
