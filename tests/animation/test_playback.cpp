// Playback of the recording channels over the simulation tick.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/ChannelScene.h"
#include "tnPlayback.h"
#include "tnSim.h"

namespace {

std::vector<long> shown;
int terminations = 0;

class PlaybackTest : public ChannelTest {
protected:
    void SetUp() override
    {
        ChannelTest::SetUp();
        tn.timeline->add(motion("m", 0, 60));
        tnSim::bindCallback("tnTimeline::setTime", "shown", [](void*, tnCallback*) {
            shown.push_back(tn.currentTime);
            return 1;
        }, nullptr);
        tnSim::bindCallback("tnPlayback::terminate", "count", [](void*, tnCallback*) {
            terminations++;
            return 1;
        }, nullptr);
        tn.timeline->setFrame(0);
    }

    // The frames shown by up to ticks ticks.
    static std::vector<long> play(int ticks)
    {
        shown.clear();
        for (int i = 0; i < ticks && tn.playbackOn; i++)
            tnSim::advance();
        return shown;
    }
    // Ticks until playback ends or the wall clock passes the limit: a real-time playback lasts
    // by the clock, however fast the ticks run.
    static std::vector<long> playUntilEnd(double seconds)
    {
        shown.clear();
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (tn.playbackOn && std::chrono::steady_clock::now() < end)
            tnSim::advance();
        return shown;
    }

    std::vector<std::string> log() const
    {
        std::vector<std::string> out;
        for (const CapturedMessage& m : messages.all())
            if (m.slot == 'F')
                out.push_back(m.text);
        return out;
    }
};

}  // namespace

TEST_F(PlaybackTest, ForwardShowsEveryFrameAndReportsItsEndOnce)
{
    tn.currentTime = 0;
    ASSERT_EQ(1, tn.timeline->playback(1, "forward", -1, -1));
    EXPECT_EQ(1, tn.playbackOn);
    std::vector<long> expected;
    for (long f = 1; f <= 60; f++)
        expected.push_back(f);
    EXPECT_EQ(expected, play(100));
    EXPECT_EQ(0, tn.playbackOn);
    EXPECT_EQ(1, terminations);
    EXPECT_EQ(60, tn.currentTime);
    std::vector<std::string> lines = log();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(0u, lines[lines.size() - 2].find("60 frames in "));
    EXPECT_EQ(0u, lines.back().find("that's "));
    // Stopping while stopped does nothing.
    messages.clear();
    EXPECT_EQ(1, tn.timeline->playback(0, "forward", -1, -1));
    EXPECT_TRUE(log().empty());
    EXPECT_EQ(1, terminations);
}

TEST_F(PlaybackTest, SequencesOfEachType)
{
    struct Case {
        const char* type;
        int from, first, last, ticks;
        std::vector<long> frames;
    };
    const std::vector<Case> cases = {
        {"backward", 60, 10, 60, 100, {}},
        {"loop forward", 0, 0, 3, 7, {1, 2, 3, 1, 2, 3, 1}},
        {"swing", 0, 0, 3, 10, {1, 2, 3, 2, 1, 0, 1, 2, 3, 2}},
        {"loop backward", 3, 0, 3, 7, {2, 1, 0, 2, 1, 0, 2}},
    };
    for (const Case& c : cases) {
        tn.currentTime = c.from;
        ASSERT_EQ(1, tn.timeline->playback(1, c.type, c.first, c.last)) << c.type;
        std::vector<long> frames = play(c.ticks);
        if (c.frames.empty()) {  // backward: 59 down to 10, then it ends
            EXPECT_EQ(50u, frames.size());
            EXPECT_EQ(59, frames.front());
            EXPECT_EQ(10, frames.back());
            EXPECT_EQ(0, tn.playbackOn);
        } else {
            EXPECT_EQ(c.frames, frames) << c.type;
            // A second start while looping changes nothing.
            EXPECT_EQ(1, tn.timeline->playback(1, "forward", -1, -1));
            EXPECT_EQ(1, tn.playbackOn);
            EXPECT_EQ(1, tn.timeline->playback(0, nullptr, 0, 0));
        }
        EXPECT_EQ(0, tn.playbackOn) << c.type;
    }
    EXPECT_EQ(4, terminations);
}

TEST_F(PlaybackTest, BadStartsAreRefused)
{
    EXPECT_EQ(0, tn.timeline->playback(1, "sideways", -1, -1));
    EXPECT_EQ(std::vector<std::string>{"unknown playback type: sideways\n"}, messages.errors());
    // Real time needs the recording's realtime channel.
    tnChannel* clock = tnChannel::findByType(tarnchannels, tnChannel::REALTIME);
    deletecirclistdata(&tarnchannels, clock, nullptr, nullptr);
    DeleteChannel(clock);
    tn.timeline->setPlaybackMode(1);
    EXPECT_EQ(0, tn.timeline->playback(1, "forward", -1, -1));
    EXPECT_EQ(2u, messages.errors().size());
    EXPECT_EQ(0, tn.playbackOn);
    EXPECT_EQ(0, terminations);
}

TEST_F(PlaybackTest, RealTimePlaysTheRecordingByItsTimes)
{
    for (int f = 1; f <= 60; f++)
        GrabChannels(tarnchannels, f, 1);  // frame f at f / 30 seconds
    tn.timeline->setPlaybackMode(1);
    tn.timeline->setRealtimeFactor(20.0f);
    tn.currentTime = 0;
    ASSERT_EQ(1, tn.timeline->playback(1, "forward", 0, 30));
    std::vector<long> frames = playUntilEnd(10.0);
    EXPECT_EQ(0, tn.playbackOn);
    ASSERT_FALSE(frames.empty());
    for (size_t i = 1; i < frames.size(); i++)
        EXPECT_LE(frames[i - 1], frames[i]);
    // The end is seen on the frame reached a step before, so the last shown may lie beyond it by
    // what the wall clock moved in one tick.
    EXPECT_GE(frames.back(), 30);
    EXPECT_EQ(1, terminations);
}

// The controller is made for the first timeline that plays; when that timeline goes, a playback
// running on it ends, and the next playback is the next timeline's.
TEST_F(PlaybackTest, ATimelineThatGoesLeavesTheControllerToTheNext)
{
    tn.currentTime = 0;
    {
        tnTimeline second;
        ASSERT_EQ(1, second.playback(1, "forward", -1, -1));
        EXPECT_EQ(1, tn.playbackOn);
    }
    EXPECT_EQ(0, tn.playbackOn);
    EXPECT_EQ(1, terminations);
    ASSERT_EQ(1, tn.timeline->playback(1, "forward", 0, 3));
    EXPECT_EQ((std::vector<long>{1, 2, 3}), play(10));
    EXPECT_EQ(2, terminations);
}

// A playback plays the timeline that started it over that timeline's span, whichever played
// before; another timeline cannot start one while it runs, and one that goes idle ends nothing.
TEST_F(PlaybackTest, APlaybackPlaysTheTimelineThatStartedIt)
{
    tnTimeline* a = new tnTimeline;
    a->add(motion("a", 0, 3));
    tnTimeline b;
    b.add(motion("b", 0, 9));
    tn.currentTime = 0;
    ASSERT_EQ(1, a->playback(1, "forward", -1, -1));
    EXPECT_EQ((std::vector<long>{1, 2, 3}), play(20));
    tn.currentTime = 0;
    ASSERT_EQ(1, b.playback(1, "forward", -1, -1));
    EXPECT_EQ((std::vector<long>{1, 2}), play(2));
    messages.clear();
    EXPECT_EQ(0, a->playback(1, "forward", -1, -1));
    EXPECT_EQ(std::vector<std::string>{"playback: another timeline is playing\n"},
              messages.errors());
    EXPECT_EQ(1, b.playback(1, "backward", -1, -1));
    delete a;
    EXPECT_EQ(1, tn.playbackOn);
    EXPECT_EQ((std::vector<long>{3, 4, 5, 6, 7, 8, 9}), play(20));
    EXPECT_EQ(0, tn.playbackOn);
    EXPECT_EQ(2, terminations);
}
