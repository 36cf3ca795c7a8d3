// Channel-set motions: the take's frame and fraction played at each timeline frame (rate
// conversion, recorded times, reverse), the motion text, and saving the sets into an archive.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "support/ChannelTake.h"
#include "support/ScratchDir.h"
#include "tnChannelSetMotion.h"
#include "tnFigureFunctions.h"
#include "tnFileArchive.h"
#include "tnMotionText.h"
#include "tnScene.h"
#include "tnSim.h"

namespace {

class ChannelSetMotionTest : public ChannelTakeTest {
protected:
    // A motion playing a take of the "arm" prototype bound to the chain's figure.
    tnChannelSetMotion* play(Chain& chain, tnChannelSet* set, int direction, long start)
    {
        tnBoundChannelSet* bound = tnBoundChannelSet::create("play", set);
        bound->bindToPrototype("arm", chain.figure);
        auto* m = tnChannelSetMotion::create("cs", bound);
        m->setStartTime(start);
        EXPECT_EQ(1, m->setParams(direction));
        return m;
    }
};

}  // namespace

// Joint j1 holds 10 k at take frame k, so its angle tells the frame and fraction played.
TEST_F(ChannelSetMotionTest, TimingOfRatesRecordedTimesAndReverse)
{
    struct Case {
        int size, fps;
        float seconds;  // per take frame of a realtime channel; 0: none
        int direction;
        long start, duration;
        long t;
        float angle;  // j1 at t
    };
    const Case cases[] = {
        {60, 15, 0, 0, 10, 120, 13, 15},             // take frame 1, fraction 0.5
        {60, 30, 0, 1, 100, 60, 100, 600},           // reversed: frame 60 at the start
        {60, 30, 0, 1, 100, 60, 150, 100},           // ... frame 10 fifty frames later
        {10, 30, 0.25f, 0, 0, 75, 10, 40.0f / 3.0f}, // 1/3 s: frame 1 and a third
        {10, 30, 0.25f, 0, 0, 75, 75, 100},          // 2.5 s: the last frame
    };
    for (const Case& k : cases) {
        SCOPED_TRACE("size " + std::to_string(k.size) + " fps " + std::to_string(k.fps) + " t " +
                     std::to_string(k.t));
        Chain chain("a", 2);
        tnChannelSetMotion* m = play(chain, take("t", "arm", k.size, k.fps, 1, k.seconds), k.direction, k.start);
        EXPECT_EQ(k.duration, m->getDuration());
        m->preaction();
        m->apply(k.t);
        EXPECT_NEAR(k.angle, angle(chain.joints[0]), 1e-3);
        tnBoundChannelSet* bound = m->getBoundChannelSet();
        delete m;
        tnBoundChannelSet::destroy(bound, 1);
    }
}

// At every frame of the span, at any rate, the frame and fraction played are (t - start) * fps / 30
// of the take, forwards, and the same counted back from the end of the span in reverse.
TEST_F(ChannelSetMotionTest, EveryFrameOfTheSpanAtAnyRate)
{
    for (int fps : {12, 24, 25, 30, 48, 60})
        for (int direction : {0, 1}) {
            SCOPED_TRACE("fps " + std::to_string(fps) + " direction " + std::to_string(direction));
            Chain chain("a", 2);
            const int size = 40;
            tnChannelSetMotion* m = play(chain, take("t", "arm", size, fps, 1), direction, 7);
            EXPECT_EQ(size * 30 / fps, m->getDuration());
            m->preaction();
            for (long t = 7; t <= 7 + m->getDuration(); t++) {
                m->apply(t);
                const double u = direction ? m->getDuration() - (t - 7) : t - 7;
                const double f = fps == 30 ? u : u * fps / 30.0;
                ASSERT_NEAR(10 * std::min(f, double(size)), angle(chain.joints[0]), 1e-3) << t;
            }
            tnBoundChannelSet* bound = m->getBoundChannelSet();
            delete m;
            tnBoundChannelSet::destroy(bound, 1);
        }
}

TEST_F(ChannelSetMotionTest, FactoryDirectionsAndFailures)
{
    tnMotion* made = tnMotion::create(29, "m", nullptr);
    auto* m = dynamic_cast<tnChannelSetMotion*>(made);
    ASSERT_NE(nullptr, m);
    EXPECT_EQ(nullptr, m->getBoundChannelSet());
    EXPECT_EQ(1, tnChannelSetMotion::getDirectionsTable()->findToken("reverse"));
    EXPECT_EQ(0, m->init());
    EXPECT_EQ("channelset motion cannot start: no channelset!\n", errors().back());

    // A bound set whose set went cannot start either, and plays nothing.
    Chain chain("a", 2);
    tnChannelSetMotion* lost = play(chain, take("t", "arm", 4, 30, 1), 0, 0);
    tnChannelSet::destroy(lost->getBoundChannelSet()->getChannelSet());
    EXPECT_EQ(0, lost->init());
    EXPECT_EQ(1, lost->preaction());
    EXPECT_EQ(1, lost->apply(2));
    // A bound set that goes leaves the motion without one.
    tnBoundChannelSet::destroy(lost->getBoundChannelSet(), 0);
    EXPECT_EQ(nullptr, lost->getBoundChannelSet());

    messages.clear();
    tnValue name("nobody");
    EXPECT_EQ(0, m->scan(&name));
    EXPECT_EQ("channelset not found!\n", errors().front());
}

// The take and the bound set's block go ahead of the motion block; read back in that order, the
// motion plays the same bound set in the same direction.
TEST_F(ChannelSetMotionTest, TextWrittenAndReadBack)
{
    Chain chain("a", 2);
    tnChannelSetMotion* m = play(chain, take("t", "arm", 60, 15, 1), 1, 5);
    std::vector<char> buffer(64 * 1024, '\0');
    ASSERT_EQ(1, sprintmotion(buffer.data(), m, 0, 0));
    const std::string text = buffer.data();
    EXPECT_EQ(0u, text.find("channelset t {\n")) << text;
    const size_t block = text.find("}\nboundchannelset play {\n    channelset = \"t\";\n");
    EXPECT_NE(std::string::npos, block) << text;
    EXPECT_NE(std::string::npos, text.find("(figure)a, \"arm\");\n}\n\nmotion cs {\n")) << text;
    EXPECT_NE(std::string::npos, text.find("type = \"channelset\";")) << text;
    EXPECT_NE(std::string::npos, text.find("data = (\"play\",\"reverse\");")) << text;

    tnBoundChannelSet* bound = m->getBoundChannelSet();
    delete m;
    tnBoundChannelSet::destroy(bound, 0);
    read(text);
    EXPECT_TRUE(errors().empty()) << errors().front() << text;
    auto* back = dynamic_cast<tnChannelSetMotion*>(tnMotion::all().back());
    ASSERT_NE(nullptr, back);
    ASSERT_NE(nullptr, back->getBoundChannelSet());
    EXPECT_STREQ("play", back->getBoundChannelSet()->getName());
    EXPECT_EQ(1, back->getDirection());
    EXPECT_EQ(5, back->getStartTime());
    EXPECT_EQ(120, back->getDuration());
    EXPECT_STREQ("play (reverse)", back->getDescription());
    back->preaction();
    back->apply(5 + 3);
    EXPECT_NEAR(10 * 58.5, angle(chain.joints[0]), 1e-3);
}

// Saved with the scene's motions, a take goes into the file once, ahead of the first motion that
// plays it. Read where the take is gone, both motions play it as long as before (its recorded times
// kept to the float) and the file written again is the same.
TEST_F(ChannelSetMotionTest, SavedMotionsCarryTheTakeTheyPlay)
{
    Chain chain("a", 2);
    // Times of k / 30 s: at four decimals the last reads back early and the take ends a frame short.
    tnChannelSetMotion* m = play(chain, take("t", "arm", 10, 30, 1, 1.0f / 30), 1, 5);
    auto* again = tnChannelSetMotion::create("again", m->getBoundChannelSet());
    ASSERT_EQ(1, again->setParams(0));
    ASSERT_EQ(10, m->getDuration());
    ScratchDir dir;
    const std::string path = dir.path() + "/motions.env";
    auto saved = [&path] {
        EXPECT_EQ(1, env->saveMotions(path.c_str(), "w", 0, 0));
        std::stringstream text;
        text << std::ifstream(path).rdbuf();
        return text.str();
    };
    const std::string text = saved();
    const size_t take = text.find("channelset t {\n");
    EXPECT_EQ(take, text.rfind("channelset t {\n")) << text;
    EXPECT_LT(take, text.find("boundchannelset play {")) << text;
    tnBoundChannelSet* bound = m->getBoundChannelSet();
    tnChannelSet* set = bound->getChannelSet();
    delete m;
    delete again;
    tnBoundChannelSet::destroy(bound, 0);
    tnChannelSet::destroy(set);
    ASSERT_EQ(nullptr, FindChannelSet("t"));

    read(text);
    EXPECT_TRUE(errors().empty()) << errors().front() << text;
    std::vector<tnChannelSetMotion*> back;
    for (tnMotion* motion : tnMotion::all())
        if (auto* played = dynamic_cast<tnChannelSetMotion*>(motion))
            back.push_back(played);
    ASSERT_EQ(2u, back.size()) << text;
    for (tnChannelSetMotion* played : back)
        EXPECT_EQ(10, played->getDuration()) << played->getName() << "\n" << text;
    EXPECT_EQ(text, saved());
    back[0]->preaction();
    back[0]->apply(5 + 3);
    EXPECT_NEAR(10 * 7, angle(chain.joints[0]), 1e-3);
}

// Destroying the set, then the bound set, while the motion runs on the timeline leaves every
// later tick safe; deleting the bound figure takes the motion with it.
TEST_F(ChannelSetMotionTest, SetAndBoundSetGoWhileTicking)
{
    Chain chain("a", 2);
    tnChannelSetMotion* m = play(chain, take("t", "arm", 30, 30, 1), 0, 0);
    tn.timeline->add(m);
    tn.timeline->execute(0);
    for (int i = 0; i < 5; i++)
        tnSim::advance();
    EXPECT_NEAR(10 * tn.currentTime, angle(chain.joints[0]), 1e-3);
    tnBoundChannelSet* bound = m->getBoundChannelSet();
    tnChannelSet::destroy(bound->getChannelSet());
    for (int i = 0; i < 5; i++)
        tnSim::advance();
    tnBoundChannelSet::destroy(bound, 0);
    for (int i = 0; i < 5; i++)
        tnSim::advance();
    auto listed = [m] {
        const std::vector<tnMotion*> all = tnMotion::all();
        return static_cast<int>(std::count(all.begin(), all.end(), m));
    };
    EXPECT_EQ(1, listed());
    DeleteFigure(chain.figure);
    EXPECT_EQ(0, listed());
    for (int i = 0; i < 5; i++)
        tnSim::advance();
}

// Each channel-set motion on the timeline saves its set into the archive and writes a reference
// line; a motion whose bound set lost its set is reported.
TEST_F(ChannelSetMotionTest, ArchiveSavesTheSetsOfTheMotions)
{
    Chain chain("a", 2);
    tnChannelSet* set = take("take", "arm", 6, 15, 1);
    tnChannelSetMotion* first = play(chain, set, 0, 0);
    auto* second = tnChannelSetMotion::create("again", first->getBoundChannelSet());
    second->setParams(1);
    tnChannelSetMotion* lost = play(chain, take("gone", "arm", 2, 30, 1), 0, 0);
    tnChannelSetMotion::create("idle", first->getBoundChannelSet())->setParams(0);  // not on the timeline
    for (tnMotion* m : {static_cast<tnMotion*>(first), static_cast<tnMotion*>(second),
                        static_cast<tnMotion*>(lost)})
        tn.timeline->add(m);
    tnChannelSet::destroy(lost->getBoundChannelSet()->getChannelSet());

    ASSERT_EQ(1, tnFileArchive::start());
    std::FILE* file = std::tmpfile();
    EXPECT_EQ(2, ArchiveChannelSetMotions(file));
    std::rewind(file);
    std::string lines(4096, '\0');
    lines.resize(std::fread(lines.data(), 1, lines.size(), file));
    std::fclose(file);
    // One reference line per motion, each naming a saved copy of the set in the archive.
    const std::regex shape("\nchannelset \\[\"([^\"]+)\"\\] take;\nchannelset \\[\"([^\"]+)\"\\] take;\n\n");
    std::smatch found;
    ASSERT_TRUE(std::regex_match(lines, found, shape)) << lines;
    EXPECT_EQ("ChannelSetMotion " + std::string(lost->getName()) + " : cannot save channelset",
              errors().back());
    for (int i : {1, 2}) {
        std::ifstream in(std::string(tnFileArchive::getDirectory()) + "/" + found.str(i));
        std::stringstream saved;
        saved << in.rdbuf();
        EXPECT_EQ(0u, saved.str().find("channelset take {\n    size = 6;\n    fps = 15;\n")) << found.str(i);
    }
    EXPECT_EQ(2, ArchiveChannelSetMotions(nullptr));  // saved again, no lines
    EXPECT_EQ(1, tnFileArchive::stop());
}

// Figures made while the world has no "base" site hang from nothing: the take's first frame places
// them as the motion starts, which destroys them and the motion with them. Playing ends there.
TEST_F(ChannelSetMotionTest, PlayingEndsWhenThePlacementDestroysTheFigures)
{
    static_cast<tnNode*>(tnObject::find(env->getWorld()->getSites(), "base"))->setName("elsewhere");
    for (int figures : {1, 2}) {
        SCOPED_TRACE(std::to_string(figures) + " figures");
        const std::string first = "a" + std::to_string(figures), second = "b" + std::to_string(figures);
        Chain a(first.c_str(), 2), b(second.c_str(), 2);
        tnChannelSetMotion* m = play(a, take("t", "arm", 30, 30, 1), 0, 0);
        tnBoundChannelSet* bound = m->getBoundChannelSet();
        if (figures == 2) {
            ASSERT_EQ(tnBoundChannelSet::BIND_OK, bound->bindToPrototype("arm", b.figure));
            ASSERT_EQ(1, m->init());
        }
        // The figures' recording channels, made as the run starts, would place them first.
        InitChannels(&tarnchannels, 30);
        for (tnChannel* channel : gList::snapshot<tnChannel>(tarnchannels))
            channel->activate(0);
        tn.timeline->add(m);
        tn.timeline->execute(0);
        for (int i = 0; i < 3; i++)
            tnSim::advance();
        EXPECT_EQ(nullptr, env->findFigure(first.c_str()));
        EXPECT_EQ(figures == 1, env->findFigure(second.c_str()) != nullptr);
        EXPECT_EQ(0, tn.timeline->numMotions());
        EXPECT_EQ(0, bound->numBindings());
        tnBoundChannelSet::destroy(bound, 1);
    }
}
