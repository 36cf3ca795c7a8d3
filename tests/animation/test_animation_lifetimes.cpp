// A timeline, a playback or a motion group deleted by a callback or a motion's action during each
// public call that runs them: the call stops without touching what went, a playback ends once,
// and nothing else runs on the object's behalf (a motion whose span the timeline's going cuts
// ends that span, once). Each row runs in a child of its own, so that a
// sanitizer report fails that row alone.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/ChannelScene.h"
#include "tnPsurf.h"  // before SceneDigest.h, which reads surfaces
#include "support/SceneDigest.h"
#include "tnChannelClasses.h"
#include "tnSim.h"

namespace lifetimes_of_animation {

// The timeline the row deletes; null once deleted.
tnTimeline* doomed = nullptr;
// Actions a motion ran after its timeline went, and "tnPlayback::terminate" heard.
int actionsAfter = 0;
int terminations = 0;
// The callbacks delete the doomed timeline on a frame between these.
long deleteFrom = 0;
long deleteTo = 1000;

// Forgotten first: a motion whose span the deletion ends sees no timeline while it ends.
void deleteDoomed()
{
    tnTimeline* going = doomed;
    doomed = nullptr;
    delete going;
}

int deleteOnFrame(void*, tnCallback*)
{
    if (doomed && deleteFrom <= tn.currentTime && tn.currentTime <= deleteTo)
        deleteDoomed();
    return 1;
}

// The frame log's lines so far.
MessageCapture* capture = nullptr;
std::vector<std::string> frameLog()
{
    std::vector<std::string> lines;
    for (const CapturedMessage& m : capture->all())
        if (m.slot == 'F')
            lines.push_back(m.text);
    return lines;
}

// A motion that deletes its timeline in one of its actions and counts any action run once the
// timeline went: a script motion's actions can do as much.
class Deleting : public tnMotion {
public:
    Deleting(const char* name, long start, long duration, std::string when)
        : tnMotion(name, 22), m_when(std::move(when))
    {
        setStartTime(start);
        setDuration(duration);
        init();
    }
    int preaction() override { return act("pre"); }
    int apply(long) override { return act("apply"); }
    int postaction() override { return act("post"); }
    void updatetime() override
    {
        if (m_when == "group")
            delete getMotionGroup();
    }

private:
    int act(const char* action)
    {
        // A motion active when its timeline went ends there, once: that post-action is its own.
        if (!doomed && (std::string(action) != "post" || m_endedAfter++))
            actionsAfter++;
        else if (doomed && m_when == action)
            deleteDoomed();
        return 1;
    }
    std::string m_when;
    int m_endedAfter = 0;
};

struct Row {
    const char* call;
    // Makes the call on the doomed timeline; empty, or what went wrong.
    std::function<std::string()> run;
};

std::string answered(const char* call, long answer, long wanted)
{
    if (answer == wanted && actionsAfter == 0 && !doomed)
        return std::string();
    return std::string(call) + " answered " + std::to_string(answer) + " (wanted " +
           std::to_string(wanted) + "), " + std::to_string(actionsAfter) +
           " actions after the timeline went" + (doomed ? ", the timeline stayed" : "");
}

// What answered says, and whether the motion system was left on.
std::string answeredAndStopped(const char* call, long answer, long wanted)
{
    return answered(call, answer, wanted) +
           (tn.motionSystemOn ? " and the motion system runs" : "");
}

// A timeline holding two motions that delete it in the action named when, recorded over 10 frames.
void twoDeleting(const char* when, long start, long duration)
{
    doomed = new tnTimeline;
    doomed->add(new Deleting("first", start, duration, when));
    doomed->add(new Deleting("second", start, duration, when));
    doomed->setFrame(0);
}

// Both motions active, as a run leaves them between its start and end.
void activate()
{
    for (tnMotion* m : doomed->getMotions())
        m->setFlag(tnMotion::MF_ACTIVE, 1);
}

// A playback of the doomed timeline that the "tnTimeline::setTime" callbacks end by deleting the
// timeline on the first frame shown from at to until: it ends once, with one frame log, and the
// ticks after show nothing.
std::string playedUntilDeleted(const char* type, int from, int first, int last, long at, long until)
{
    deleteFrom = at;
    deleteTo = until;
    tn.currentTime = from;
    if (doomed->playback(1, type, first, last) != 1)
        return "the playback did not start";
    for (int i = 0; i < 20 && tn.playbackOn; i++)
        tnSim::advance();
    const size_t logs = frameLog().size();
    tnSim::advance();
    std::string problem;
    if (doomed)
        problem += " the timeline stayed;";
    if (tn.playbackOn)
        problem += " still playing;";
    if (terminations != 1)
        problem += " terminated " + std::to_string(terminations) + " times;";
    if (logs != 2 || frameLog().size() != 2)
        problem += " " + std::to_string(logs) + " lines of frame log;";
    return problem;
}

class AnimationLifetimes : public ChannelTest {
protected:
    void SetUp() override
    {
        ChannelTest::SetUp();
        tnSim::bindCallback("tnTimeline::setTime", "deleting", deleteOnFrame, nullptr);
        tnSim::bindCallback("tnPlayback::terminate", "count", [](void*, tnCallback*) {
            terminations++;
            return 1;
        }, nullptr);
    }
};

TEST_F(AnimationLifetimes, AnObjectDeletedDuringEachOfItsCallsStopsThatCall)
{
    capture = &messages;
    // Deleted by the "tnTimeline::setTime" callbacks, which run from frame 0 on unless a row says.
    auto byCallback = [] {
        doomed = new tnTimeline;
        doomed->add(new Deleting("kept", 0, 10, ""));
        doomed->setFrame(0);
    };
    const std::vector<Row> rows = {
        {"tnTimeline::execute(0)", [&] {
             byCallback();
             tnTimeline* timeline = doomed;
             return answered("execute", timeline->execute(0), 0);
         }},
        {"tnTimeline::execute(1)", [&] {
             byCallback();
             tnTimeline* timeline = doomed;
             return answered("execute", timeline->execute(1), 0);
         }},
        {"tnTimeline::setTime", [&] {
             byCallback();
             tn.currentTime = 4;
             return answered("setTime", doomed->setTime(2, 1), 4);
         }},
        {"tnTimeline::step", [&] {
             byCallback();
             tn.currentTime = 4;
             return answered("step", doomed->step(1), 4);
         }},
        {"tnTimeline::setRealtime", [&] {
             byCallback();
             GrabChannels(tarnchannels, 3, 1);
             tn.currentTime = 4;
             return answered("setRealtime", doomed->setRealtime(0.1f, 0, 1), 4);
         }},
        {"tnTimeline::startTime (a pre-action)", [] {
             twoDeleting("pre", 0, 10);
             tn.currentTime = 2;
             tnTimeline* timeline = doomed;
             return answeredAndStopped("startTime", timeline->startTime(1), 0);
         }},
        {"tnTimeline::executePreActions", [] {
             twoDeleting("pre", 0, 10);
             tn.currentTime = 2;
             return answered("executePreActions", doomed->executePreActions(), 1);
         }},
        {"tnTimeline::stopTime (a post-action)", [] {
             twoDeleting("post", 0, 10);
             activate();
             tn.motionSystemOn = 1;
             return answeredAndStopped("stopTime", doomed->stopTime(), 1);
         }},
        {"tnTimeline::executePostActions", [] {
             twoDeleting("post", 0, 10);
             activate();
             return answered("executePostActions", doomed->executePostActions(), 1);
         }},
        {"tnTimeline::updateMotions (an ending post-action)", [] {
             twoDeleting("post", 0, 3);
             activate();
             doomed->add(new Deleting("later", 0, 10, ""));
             tn.currentTime = 3;
             return answered("updateMotions", doomed->updateMotions(), 0);
         }},
        {"tnTimeline::updateMotions (a starting pre-action)", [] {
             twoDeleting("pre", 3, 5);
             tn.currentTime = 3;
             return answered("updateMotions", doomed->updateMotions(), 0);
         }},
        {"tnTimeline::updateMotions (a started motion's apply)", [] {
             twoDeleting("apply", 3, 5);
             tn.currentTime = 3;
             return answered("updateMotions", doomed->updateMotions(), 0);
         }},
        {"tnTimeline::applyActiveMotions", [] {
             twoDeleting("apply", 0, 10);
             tn.currentTime = 2;
             doomed->executePreActions();
             return answered("applyActiveMotions", doomed->applyActiveMotions(), 1);
         }},
        {"the tick running the scene's timeline (an apply)", [] {
             twoDeleting("apply", 0, 10);
             tn.timeline = doomed;
             doomed->execute(0);
             for (int i = 0; i < 3; i++)
                 tnSim::advance();
             // The flat functions then find no timeline.
             return answeredAndStopped("the tick", GetTotalMotionTime(0), 0);
         }},
        {"tnPlaybackController::step (forward, before the end)", [&] {
             byCallback();
             return playedUntilDeleted("forward", 0, 0, 5, 3, 3);
         }},
        {"tnPlaybackController::step (forward, at the last frame)", [&] {
             byCallback();
             return playedUntilDeleted("forward", 0, 0, 5, 5, 5);
         }},
        {"tnPlaybackController::step (backward, at the first frame)", [&] {
             byCallback();
             deleteFrom = 1000;
             doomed->setTime(5, 1);
             return playedUntilDeleted("backward", 5, 0, 5, 0, 0);
         }},
        {"tnPlaybackController::step (swing, in real time)", [&] {
             byCallback();
             for (int f = 1; f <= 10; f++)
                 GrabChannels(tarnchannels, f, 1);
             doomed->setPlaybackMode(1);
             return playedUntilDeleted("swing", 0, 0, 5, 0, 1000);  // the first frame shown
         }},
        {"tnTimeline::playback(0) (a terminate callback)", [&] {
             byCallback();
             deleteFrom = 1000;
             if (doomed->playback(1, "loop forward", 0, 3) != 1)
                 return std::string("the playback did not start");
             tnSim::advance();
             tnSim::bindCallback("tnPlayback::terminate", "deleting", [](void*, tnCallback*) {
                 if (doomed)
                     deleteDoomed();
                 return 1;
             }, nullptr);
             std::string problem = answered("playback(0)", doomed->playback(0, nullptr, 0, 0), 1);
             tnSim::advance();
             if (terminations != 1 || frameLog().size() != 2)
                 problem += " ended " + std::to_string(terminations) + " times";
             return problem;
         }},
        {"tnGroupMotion::updatetime (a member deletes the group)", [] {
             tnMotionGroup* group = new tnMotionGroup("doomed");
             tnMotion* member = new Deleting("member", 0, 10, "group");
             member->setGroup(group);
             const tnHandle<tnMotionGroup> held(group);
             group->getGroupMotion()->updatetime();
             return held ? std::string("the group stayed") : std::string();
         }},
    };
    for (const Row& row : rows)
        EXPECT_EQ("", scenedigest::inChild([&] { return row.run(); })) << row.call;
}

}  // namespace lifetimes_of_animation
