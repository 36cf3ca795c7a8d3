/*
 * Plays a timeline by stepping it from a simulation callback, one frame at a time or along the
 * recorded clock. tnTimeline::playback creates the one shared controller, gives it the timeline
 * and calls start, which binds the callback; step then runs until the end of the range, a stop
 * request or the timeline's end calls end. Callbacks run during a step may end or restart
 * playback, so step checks for that before it touches its state again.
 */
#include "tnPlayback.h"

#include <algorithm>
#include <cstring>

#include "NamedType.h"
#include "tnChannelClasses.h"
#include "tnArguments.h"
#include "tnCollisionQueue.h"
#include "tnDeferredDestruction.h"
#include "tnGlobal.h"
#include "tnMessages.h"
#include "tnPlatform.h"
#include "tnSim.h"
#include "tnSmoothSkin.h"
#include "tnTimeline.h"

// The null name ends the table. typeOf answers 0 for a name not found, so 0 cannot serve as a
// playback type.
const NamedType playback_types[] = {{"forward", tnPlaybackController::FORWARD},
                                    {"backward", tnPlaybackController::BACKWARD},
                                    {"loop forward", tnPlaybackController::LOOP_FORWARD},
                                    {"loop backward", tnPlaybackController::LOOP_BACKWARD},
                                    {"swing", tnPlaybackController::SWING},
                                    {nullptr, 0}};

namespace {

// Shared by all timelines, so only one of them can play at a time; created by the first call of
// tnTimeline::playback.
tnPlaybackController* controller = nullptr;

int typeOf(const char* name)
{
    for (const NamedType* row = playback_types; name && row->name; row++)
        if (std::strcmp(row->name, name) == 0)
            return row->value;
    return 0;
}

int stepCallback(void* data, tnCallback*)
{
    static_cast<tnPlaybackController*>(data)->step();
    return 1;
}

tnRealtimeChannel* recordingClock()
{
    return static_cast<tnRealtimeChannel*>(tnChannel::findByType(tarnchannels, tnChannel::REALTIME));
}

}  // namespace

int tnPlaybackController::start(int playbackType, int first, int last)
{
    tnDeferredDestruction deferred;
    if (!tnGiven(timeline, "tnPlaybackController::start", "timeline"))
        return 0;
    // Relies on FORWARD being the lowest type and SWING the highest.
    if (playbackType < FORWARD || playbackType > SWING) {
        error("unknown playback type: %d\n", playbackType);
        return 0;
    }
    mode = timeline->getPlaybackMode();
    tnRealtimeChannel* clock = recordingClock();
    if (mode != 0 && !clock) {
        error("playback: no realtime channel to play in real time\n");
        return 0;
    }
    type = playbackType;
    // -1 asks for the default: frame 0 here, the timeline's duration below.
    firstFrame = first == -1 ? 0 : first;
    lastFrame = last == -1 ? static_cast<int>(timeline->getDuration(0)) : last;
    direction = type == BACKWARD || type == LOOP_BACKWARD ? 1 : 0;
    // Play begins at the current frame, not at firstFrame.
    frame = tn.currentTime;
    count = 0;
    startTime = lastTime = tnPlatform::getTime();
    if (mode != 0) {
        // In real time the position is kept in seconds, so the limits are looked up on the
        // recorded clock for when a loop or swing wraps.
        factor = timeline->getRealtimeFactor();
        position = clock->getRealtime(frame);
        firstPosition = clock->getRealtime(firstFrame);
        lastPosition = clock->getRealtime(lastFrame);
        interpolate = timeline->getInterpolate();
    }
    callback = tnSim::bindCallback("tn_simfunc", "playback controller", stepCallback, this);
    runs++;
    tn.playbackOn = 1;
    return 1;
}

void tnPlaybackController::step()
{
    tnDeferredDestruction deferred;
    // The frame's callbacks may end this playback (deleting its timeline, say) and start another:
    // this step is then over.
    const unsigned run = runs;
    const tnCallback* bound = callback;
    // A new playback could be given a callback at the old one's address, so the run count is
    // compared as well.
    auto over = [this, run, bound] { return callback != bound || runs != run; };
    if (mode != 0) {
        const double now = tnPlatform::getTime();
        const float elapsed = static_cast<float>((now - lastTime) / 1000000.0);
        lastTime = now;
        // 40000 microseconds since the last step at factor 0.5 move the position by 0.02 seconds,
        // backwards when direction is 1.
        position += direction == 0 ? elapsed * factor : -elapsed * factor;
        const long reached = timeline->setRealtime(position, interpolate, 1);
        if (over())
            return;
        frame = static_cast<int>(reached);
    } else {
        // Held at the limit, so the tests below meet it exactly.
        frame = direction == 0 ? std::min(frame + 1, lastFrame) : std::max(frame - 1, firstFrame);
        timeline->setTime(frame, 1);
        if (over())
            return;
    }
    count++;
    tnSmoothSkinImpl::setOutOfDate();
    if (Q.getActive())
        Q.update();
    if (frame >= lastFrame) {
        if (type == FORWARD)
            return end();
        if (type == LOOP_FORWARD) {
            frame = firstFrame;
            position = firstPosition;
        } else if (type == SWING) {
            // Swinging turns round here and again at the first frame. Position is put back on the
            // limit because real time may have run past it.
            direction = 1;
            frame = lastFrame;
            position = lastPosition;
        }
    }
    if (frame <= firstFrame) {
        if (type == BACKWARD)
            return end();
        if (type == LOOP_BACKWARD) {
            frame = lastFrame;
            position = lastPosition;
        } else if (type == SWING) {
            direction = 0;
        }
    }
}

void tnPlaybackController::end()
{
    tnDeferredDestruction deferred;
    // Makes a second call harmless, as when a stop request follows a playback that has run out.
    if (!running())
        return;
    tnSim::unbindCallback(callback);
    // Cleared before the terminate callbacks run, so a step still in progress sees that its
    // playback is over.
    callback = nullptr;
    const double micros = tnPlatform::getTime() - startTime;
    tnLog("%d frames in %.1f seconds\n", count, micros / 1000000.0);
    // 60 frames in 2000000 microseconds give 30.0; no elapsed time gives 0 instead of a division
    // by zero.
    tnLog("that's %.1f frames/second\n", micros > 0 ? 1000000.0 * count / micros : 0.0);
    StuffChannels(tarnchannels, frame, 1);
    tn.playbackOn = 0;
    tnSim::execCallbacks("tnPlayback::terminate", nullptr);
}

int tnTimeline::playback(int start, const char* type, int first, int last)
{
    tnDeferredDestruction deferred;
    if (!controller)
        controller = new tnPlaybackController;
    if (!start) {
        controller->end();
        return 1;
    }
    if (controller->running()) {
        // Asking again for the timeline already playing succeeds, but the new type and range are
        // ignored.
        if (controller->timeline == this)
            return 1;
        error("playback: another timeline is playing\n");
        return 0;
    }
    const int playbackType = typeOf(type);
    if (!playbackType) {
        error("unknown playback type: %s\n", type ? type : "(null)");
        return 0;
    }
    // The controller plays the timeline that starts it, whichever played before.
    controller->timeline = this;
    return controller->start(playbackType, first, last);
}

void tnPlaybackController::timelineGone(const tnTimeline* timeline)
{
    if (!controller || controller->timeline != timeline)
        return;
    // Ended while the pointer is still set, then forgotten, so the controller keeps no pointer to
    // a timeline that is gone.
    if (controller->running())
        controller->end();
    controller->timeline = nullptr;
}
