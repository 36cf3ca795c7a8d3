// Channels, channel sets, their bindings, files and playback called with what they cannot use.
// Each row runs in a child of its own.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "support/ChainFigure.h"
#include "support/ChannelScene.h"
#include "support/RefusalRows.h"
#include "tnBoundChannelSet.h"
#include "tnChannelFile.h"
#include "tnChannelSet.h"
#include "tnPlayback.h"

namespace {

using refusal::Says;

const float kInf = std::numeric_limits<float>::infinity();
// Both values matter, as a test for NaN alone lets infinity through, and infinity turns into NaN
// as soon as it is multiplied by zero.
const float kChannelBad[] = {std::nanf(""), kInf};

// Names a row after the call and the bad value, so that a failure tells which of the two was let
// through.
std::string channelRowName(const char* call, float bad)
{
    return call + std::string(std::isnan(bad) ? " NaN" : " inf");
}

// A joint's one angle now.
float angleNow(tnJoint* joint)
{
    // One float is room enough only for a joint with a single angle, so the helper must not be
    // used on a joint with more. Zero is what comes back if getAngles writes nothing, which the
    // rows expecting 30 would notice.
    float angle = 0;
    joint->getAngles(&angle, 0);
    return angle;
}

// Frames 0..3 recorded from the joint at angles 0, 10, 20, 30.
void recordTake(tnJointChannel& channel, tnJoint* joint)
{
    // The joint is left at 30, the angle of the last frame. The rows below rely on this: they
    // replay frame 1, which holds 10, so a joint still at 30 shows that nothing was played into
    // it. The frames must stay within the 0 to 3 the channels are made for.
    for (long f = 0; f <= 3; f++) {
        float angle = 10.0f * f;
        joint->setAngles(&angle, 0);
        channel.grab(f);
    }
}

// A clock with frames 0..3 at 0, 0.5, 1 and 1.5 seconds.
void putTimes(tnRealtimeChannel& clock)
{
    // The times are multiples of a half, which a float holds exactly, so rows can compare them
    // with == and need no tolerance.
    for (long f = 0; f <= 3; f++) {
        float t = 0.5f * f;
        clock.put(f, &t);
    }
}

// The rows of a test share these objects but run in separate children, so a row may resize, rename
// or fill them without the next one noticing. That is also why several rows can use the same set
// name.
class ChannelRefusals : public ChannelTest {
protected:
    void SetUp() override
    {
        // The base scene comes first, since the chain and the channels are made within it.
        ChannelTest::SetUp();
        // The name "fig" is also the prototype name that the bound channel set row binds by, so
        // the two must stay the same.
        chain = std::make_unique<Chain>("fig", 2);
        set = new tnChannelSet("cs");
        // The channel is made on the chain's first joint, so the chain has to exist by now, and it
        // covers frames 0 to 3, the same ones recordTake fills.
        joint = new tnJointChannel(chain->joints[0], 0, 3);
        set->addChannel(joint);
    }
    // The chain is freed with the fixture, after TearDown has run. The set and its channel are
    // plain pointers that the fixture does not delete.
    std::unique_ptr<Chain> chain;
    tnChannelSet* set = nullptr;
    tnJointChannel* joint = nullptr;  // the set's one channel
};

TEST_F(ChannelRefusals, Channel)
{
    // A row is a name, a call that returns true when the answer was right, and what the call may
    // say. Rows that leave out the last take the default of refusal::Row. Most channels here are
    // locals of their row, so the fixture's own channel is left alone.
    refusal::run({
        {"findChannel null name", [] { return tnChannel::findChannel(nullptr, nullptr) == nullptr; },
         Says::Nothing},
        {"FindChannel null list", [] { return FindChannel(nullptr, "c", nullptr) == nullptr; },
         Says::Nothing},
        {"findByType null list", [] { return tnChannel::findByType(nullptr, 10) == nullptr; },
         Says::Nothing},
        {"resolve null", [] { return tnChannel::resolve(nullptr) == nullptr; }, Says::Nothing},
        {"rowName unknown code", [] { const char* n = tnChannel::rowName(12345); return !n || !*n; },
         Says::Nothing},
        {"printChannel null name", [] { return tnChannel::printChannel(nullptr, 0) == 0; }},
        // The listing itself goes out as warnings.
        {"printList null list", [] { return tnChannel::printList(nullptr, nullptr, 0, 0) == 0; },
         Says::Warning},
        {"InitChannels null list", [] { return InitChannels(nullptr, 10) == 0; }},
        {"ResizeChannels null list", [] { return ResizeChannels(nullptr, 10) == 0; }},
        {"get frame outside",
         [&] { tnJointChannel c(chain->joints[0], 0, 3); return c.get(99, nullptr) != nullptr; },
         Says::Nothing},
        {"put null value",
         [&] { tnJointChannel c(chain->joints[0], 0, 3); return c.put(1, nullptr) != nullptr; },
         Says::Nothing},
        {"settime negative length",
         [&] { tnJointChannel c(chain->joints[0], 0, 3); c.settime(0, -8); return c.getLength() >= 0; },
         Says::Nothing},
        {"settime beyond the frames",
         [&] { tnJointChannel c(chain->joints[0], 0, 3); c.settime(0, tnChannel::MAX_FRAMES * 4);
               // A length four times the limit has to be cut down to MAX_FRAMES or less. The row
               // accepts whatever length results, as long as it is within the limit.
               return c.getLength() <= tnChannel::MAX_FRAMES; }},
        {"resize negative",
         [&] { tnJointChannel c(chain->joints[0], 0, 3); c.resize(-4); return c.getSize() >= 0; },
         Says::Nothing},
        {"writeToFile null file",
         [&] { tnJointChannel c(chain->joints[0], 0, 3); c.writeToFile(nullptr, 0, 2, 1, 0); return true; }},
        {"writeHeader null file",
         [&] { tnJointChannel c(chain->joints[0], 0, 3); c.writeHeader(nullptr, "", ""); return true; }},
        {"sprintdebug null buffer",
         [&] { tnJointChannel c(chain->joints[0], 0, 3); c.sprintdebug(nullptr); return true; }},
        {"sprintat null buffer",
         [&] { tnJointChannel c(chain->joints[0], 0, 3); c.sprintat(0, nullptr); return true; }},
        {"scan null value",
         [&] { tnJointChannel c(chain->joints[0], 0, 3); c.scan(0, nullptr); return true; },
         Says::Nothing},
        {"rename null", [&] { tnJointChannel c(chain->joints[0], 0, 3); c.rename(nullptr); return true; },
         Says::Nothing},
        {"bind null binding",
         [&] { tnJointChannel c(chain->joints[0], 0, 3); c.bind(nullptr, chain->figure); return true; }},
        {"grabbind null binding",
         [&] { tnJointChannel c(chain->joints[0], 0, 3); return c.grabbind(0, nullptr) == nullptr; }},
        {"stuffbind null binding",
         [&] { tnJointChannel c(chain->joints[0], 0, 3); return c.stuffbind(0, nullptr, 0) == nullptr; }},
    });
}

// The channel classes made without their object: recording and playing do nothing.
TEST_F(ChannelRefusals, ChannelClasses)
{
    // Most rows make a channel with a null object and ask it to record and to replay frame 0, and
    // both must answer null. The channel can be made without its object, so the check has to sit
    // in grab and stuff themselves. An angle index outside the joint's range, 17 or -1, reads as 0
    // instead of reaching past the frame's values.
    refusal::run({
        {"figure channel null figure",
         [] { tnFigureChannel c(nullptr, 0, 3); return c.grab(0) == nullptr && c.stuff(0, 0) == nullptr; },
         Says::Nothing},
        {"joint channel null joint",
         [] { tnJointChannel c(nullptr, 0, 3); return c.grab(0) == nullptr && c.stuff(0, 0) == nullptr; },
         Says::Nothing},
        {"joint channel angle out of range",
         [&] { tnJointChannel c(chain->joints[0], 0, 3); return c.getAngle(0, 17) == 0.0f; },
         Says::Nothing},
        {"joint channel negative angle",
         [&] { tnJointChannel c(chain->joints[0], 0, 3); return c.getAngle(0, -1) == 0.0f; },
         Says::Nothing},
        {"group joint channel null group",
         [] { tnGroupJointChannel c(nullptr, 0, 3); return c.grab(0) == nullptr && c.stuff(0, 0) == nullptr; },
         Says::Nothing},
        {"constraint channel null constraint",
         [] { ConstraintChannel c(nullptr, 0, 3); return c.grab(0) == nullptr && c.stuff(0, 0) == nullptr; },
         Says::Nothing},
        {"site channel null site",
         [] { SiteChannel c(nullptr, 0, 3); return c.grab(0) == nullptr && c.stuff(0, 0) == nullptr; },
         Says::Nothing},
        {"site global channel null site",
         [] { SiteGlobalChannel c(nullptr, 0, 3); return c.grab(0) == nullptr && c.stuff(0, 0) == nullptr; },
         Says::Nothing},
        {"colour channel null material",
         [] { ColorChannel c(nullptr, 0, 3); return c.grab(0) == nullptr && c.stuff(0, 0) == nullptr; },
         Says::Nothing},
        {"scale channel null figure",
         [] { ScaleChannel c(nullptr, 0, 3, "s"); return c.grab(0) == nullptr && c.stuff(0, 0) == nullptr; },
         Says::Nothing},
        {"segment scale channel null segment",
         [] { ScaleSegChannel c(nullptr, 0, 3, "s"); return c.grab(0) == nullptr && c.stuff(0, 0) == nullptr; },
         Says::Nothing},
        {"visibility channel null segment",
         [] { VisibilityChannel c(nullptr, 0, 3); return c.grab(0) == nullptr && c.stuff(0, 0) == nullptr; },
         Says::Nothing},
        {"VisibilityChannel::enable null", [] { VisibilityChannel::enable(nullptr); return true; },
         Says::Nothing},
        {"realtime getFrame null fraction",
         [] { tnRealtimeChannel c(0, 3); return c.getFrame(0.5f, nullptr) >= 0; }, Says::Nothing},
        {"conslist entries outside", [] { ConsListChannel c("l", 0, 3); return c.getEntries(99) == nullptr; },
         Says::Nothing},
    });

    // A fraction or a time that is not finite would make every value replayed NaN: refused, the
    // object keeps what it had.
    std::vector<refusal::Row> rows;
    // The rows are only collected here and run after the loop has ended, so each lambda takes bad
    // by value. A reference would point to a loop variable that is gone by then.
    for (float bad : kChannelBad) {
        rows.push_back({channelRowName("joint channel stuff", bad), [this, bad] {
            tnJoint* joint = chain->joints[0];
            tnJointChannel c(joint, 0, 3);
            recordTake(c, joint);
            // Both halves are needed: null shows that the call reported the refusal, and the angle
            // shows that it did so before touching the joint. Frame 1 played would have left 10 or
            // a value that is not finite.
            return c.stuff(1, bad) == nullptr && angleNow(joint) == 30.0f;
        }});
        rows.push_back({channelRowName("joint channel stuffbind", bad), [this, bad] {
            tnJoint* joint = chain->joints[0];
            tnJointChannel c(joint, 0, 3);
            recordTake(c, joint);
            // The binding leads from the channel to the chain's figure, so the call has a complete
            // target and the fraction is the one thing wrong with it.
            tnChannelBinding binding(&c, chain->figure, 0);
            return c.stuffbind(1, &binding, bad) == nullptr && angleNow(joint) == 30.0f;
        }});
        rows.push_back({channelRowName("figure channel stuff", bad), [this, bad] {
            tnFigureChannel c(chain->figure, 0, 3);
            // Two frames are recorded so that frame 0 has a next one to blend with. Both hold the
            // same location, and even so a bad fraction would show: the difference is 0, and
            // infinity times 0 is NaN.
            c.grab(0);
            c.grab(1);
            gMatrix before;
            chain->figure->getLocation(before);
            gMatrix after;
            const bool refused = c.stuff(0, bad) == nullptr;
            chain->figure->getLocation(after);
            // A NaN is equal to nothing, so one that got into the location would make this
            // comparison fail.
            return refused && after == before;
        }});
        rows.push_back({channelRowName("realtime getFrame", bad), [bad] {
            tnRealtimeChannel clock(0, 3);
            putTimes(clock);
            // Starts at -1 so that a 0 afterwards proves getFrame wrote it. On a refusal the
            // caller gets frame 0 and fraction 0, a pair it can go on with.
            float fraction = -1;
            return clock.getFrame(bad, &fraction) == 0 && fraction == 0;
        }});
        rows.push_back({channelRowName("realtime shift", bad), [bad] {
            tnRealtimeChannel clock(0, 3);
            putTimes(clock);
            clock.shift(bad);
            // The first and the last time are both checked, since a shift moves the whole clock:
            // one bad amount added would spoil 0 and 1.5 alike.
            return clock.getRealtime(0) == 0 && clock.getRealtime(3) == 1.5f;
        }});
        rows.push_back({channelRowName("channel set stuffRealtime", bad), [this, bad] {
            tnJoint* joint = chain->joints[0];
            // The channel and the clock are made on the heap because they are handed to a set. The
            // fixture's set will not do here, as it has no clock to turn a time into a frame.
            auto* c = new tnJointChannel(joint, 0, 3);
            recordTake(*c, joint);
            auto* clock = new tnRealtimeChannel(0, 3);
            putTimes(*clock);
            tnChannelSet* played = new tnChannelSet("rt");
            played->addChannel(clock);
            played->addChannel(c);
            played->stuffRealtime(bad, 1, 1);
            // The angle is the whole check, as the answer of stuffRealtime is not looked at. A
            // good time such as 0.5 falls on frame 1, which holds 10, so 30 means that nothing was
            // played.
            return angleNow(joint) == 30.0f;
        }});
        rows.push_back({channelRowName("bound channel set stuff", bad), [this, bad] {
            tnJoint* joint = chain->joints[0];
            // The local joint is the chain's joint and hides the fixture's member of the same
            // name, so the channel needs this->. The take goes into that channel because it is the
            // one in the set that is bound below.
            recordTake(*this->joint, joint);
            tnBoundChannelSet* bound = tnBoundChannelSet::create("b", set);
            // Without this binding the stuff would have no figure to reach, and the joint would
            // stay at 30 whatever the fraction was.
            bound->bindToPrototype("fig", chain->figure);
            bound->stuff(1, bad);
            return angleNow(joint) == 30.0f;
        }});
    }
    refusal::run(rows);
}

TEST_F(ChannelRefusals, ChannelFile)
{
    // Zero is the failure answer for writing and reading alike. A null path and a missing file are
    // refused without a word, so a caller that wants to tell the user has to look at the answer.
    // An empty path to write to is held to the default of refusal::Row instead.
    refusal::run({
        {"WriteChannels null path", [] { return WriteChannels(nullptr, tarnchannels) == 0; },
         Says::Nothing},
        {"WriteChannels empty path", [] { return WriteChannels("", tarnchannels) == 0; }},
        {"ReadChannels null path", [] { return ReadChannels(nullptr, tarnchannels) == 0; },
         Says::Nothing},
        {"ReadChannels missing file", [] { return ReadChannels("/nonexistent/c.chn", tarnchannels) == 0; },
         Says::Nothing},
    });
}

TEST_F(ChannelRefusals, ChannelSet)
{
    // A missing name is no failure when a set is made: the set still has a name that is not null.
    // Looking one up by null finds nothing. The setFPS rows expect the rate in force as the
    // answer, so a caller cannot take 0 as the sign of a refused rate.
    refusal::run({
        {"construct null name", [] { return (new tnChannelSet(nullptr))->getName() != nullptr; },
         Says::Nothing},
        {"destroy null", [] { return tnChannelSet::destroy(nullptr) == 0; },
         Says::Nothing},
        {"find null name", [] { return tnChannelSet::find(nullptr) == nullptr; }, Says::Nothing},
        {"find in null list", [] { return tnChannelSet::find(nullptr, "cs") == nullptr; }, Says::Nothing},
        {"FindChannelSet null", [] { return FindChannelSet(nullptr) == nullptr; }, Says::Nothing},
        {"resolve null", [] { return tnChannelSet::resolve(nullptr) == nullptr; }, Says::Nothing},
        {"setFPS zero", [&] { return set->setFPS(0) == set->getFPS(); }},
        {"setFPS negative", [&] { return set->setFPS(-30) == set->getFPS(); }},
        {"addChannel null", [&] { return set->addChannel(nullptr) == 0; }},
        {"removeChannel null", [&] { return set->removeChannel(nullptr) == 0; },
         Says::Nothing},
        {"hasChannel null", [&] { return set->hasChannel(nullptr) == 0; }, Says::Nothing},
        {"appendChannel null", [&] { set->appendChannel(nullptr); return set->hasChannel(nullptr) == 0; }},
        {"saveSubset null path", [&] { return set->saveSubset(nullptr, nullptr, "cs", 0, 2, 1, 30) == 0; }},
        {"save null path", [] { return tnChannelSet::save(nullptr, nullptr, "cs", 0, 2, 1, 30) == 0; }},
        {"save step zero", [&] {
             // The list holds a real figure and the path is usable, which leaves the step of 0 as
             // the only thing to refuse. Stepping by 0 would never get from frame 0 to frame 2.
             // The list is not freed here and goes with the child process.
             gList* figures = nullptr;
             gList::append(&figures, chain->figure);
             return tnChannelSet::save("/tmp/never.cs", figures, "cs", 0, 2, 0, 30) == 0; }},
        {"writeText null path",
         [] { return tnChannelSet::writeText(nullptr, "cs", 0, 2, 1, 30, {}) == 0; }},
        {"saveInternal null path", [] { return tnChannelSet::saveInternal(nullptr, "cs") == 0; },
         Says::Nothing},
        {"load null path", [] { return tnChannelSet::load(nullptr) == nullptr; },
         Says::Nothing},
        {"load empty path", [] { return tnChannelSet::load("") == nullptr; }},
        {"LoadChannelSet missing", [] { return LoadChannelSet("/nonexistent/x.cs") == nullptr; }},
        {"printCS null name", [] { return tnChannelSet::printCS(nullptr, 0) == 0; },
         Says::Nothing},
    });
}

TEST_F(ChannelRefusals, BoundChannelSet)
{
    // Most rows make their own bound set "b" over the fixture's set. A null name is accepted by
    // create and createEmpty, while find and resolve answer null for it. Binding gives the same
    // BIND_NO_PROTOTYPE whether the prototype or the figure is missing, so the code alone does not
    // tell which. A binding made without a channel still exists as an object, and isBound is how
    // to tell that it cannot be used.
    refusal::run({
        {"create null name", [&] { return tnBoundChannelSet::create(nullptr, set) != nullptr; },
         Says::Nothing},
        {"destroy null", [] { return tnBoundChannelSet::destroy(nullptr, 0) == 0; }, Says::Nothing},
        {"find null name", [] { return tnBoundChannelSet::find(nullptr) == nullptr; }, Says::Nothing},
        {"find null list", [] { return tnBoundChannelSet::find(nullptr, "b") == nullptr; }, Says::Nothing},
        {"resolve null", [] { return tnBoundChannelSet::resolve(nullptr) == nullptr; }, Says::Nothing},
        {"bindToPrototype null prototype",
         [&] { return tnBoundChannelSet::create("b", set)->bindToPrototype(nullptr, chain->figure) ==
                      tnBoundChannelSet::BIND_NO_PROTOTYPE; },
         Says::Nothing},
        {"bindToPrototype null figure",
         [&] { return tnBoundChannelSet::create("b", set)->bindToPrototype("fig", nullptr) ==
                      tnBoundChannelSet::BIND_NO_PROTOTYPE; },
         Says::Nothing},
        {"getFigureBinding null", [&] { return tnBoundChannelSet::create("b", set)->getFigureBinding(nullptr) == nullptr; },
         Says::Nothing},
        {"getBinding out of range",
         [&] { return tnBoundChannelSet::create("b", set)->getBinding(99) == nullptr; },
         Says::Nothing},
        {"getBinding negative",
         [&] { return tnBoundChannelSet::create("b", set)->getBinding(-1) == nullptr; },
         Says::Nothing},
        {"resize negative", [&] { return tnBoundChannelSet::create("b", set)->resize(-3) == 0; }, Says::Nothing},
        {"saveCS null path",
         [&] { return tnBoundChannelSet::create("b", set)->saveCS(nullptr, 0, 2, 1, 30, "x") == 0; },
         Says::Nothing},
        {"saveCS step zero",
         [&] { return tnBoundChannelSet::create("b", set)->saveCS("/tmp/never.cs", 0, 2, 0, 30, "x") == 0; },
         Says::Nothing},
        {"createEmpty null name", [] { return tnBoundChannelSet::createEmpty(nullptr, nullptr) != nullptr; },
         Says::Nothing},
        {"sprintboundchannelset null",
         [] { char b[64] = ""; return sprintboundchannelset(b, nullptr, 0) == 0; },
         Says::Nothing},
        {"sprintboundchannelset string null",
         [] { std::string s; return sprintboundchannelset(s, nullptr, 0) == 0; },
         Says::Nothing},
        {"binding null channel",
         [&] { tnChannelBinding b(nullptr, chain->figure, 0); return b.isBound() == 0; }},
    });
}

TEST_F(ChannelRefusals, Playback)
{
    // Each controller is new and has been given no timeline, so the second row fails for that
    // reason alone. Both starts must answer 0, the same failure value that a timeline's playback
    // gives.
    refusal::run({
        {"start unknown type", [] { tnPlaybackController p; return p.start(99, 0, 2) == 0; }},
        {"start no timeline", [] { tnPlaybackController p; return p.start(1, 0, 2) == 0; }},
    });
}

}  // namespace
