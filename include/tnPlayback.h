#pragma once
// Playback of the recording channels: the one controller that the timeline makes on its first
// playback and binds on "tn_simfunc" while it plays the timeline that started it. The tick then
// runs only those callbacks, so the controller moves the frame and nothing else moves the scene.
struct NamedType;
class tnCallback;
class tnTimeline;

// "forward" 1, "backward" 2, "loop forward" 3, "loop backward" 4, "swing" 5; null-named last row.
extern const NamedType playback_types[];

struct tnPlaybackController {
    enum Type : int { FORWARD = 1, BACKWARD = 2, LOOP_FORWARD = 3, LOOP_BACKWARD = 4, SWING = 5 };

    int type = FORWARD;
    int firstFrame = 0;
    int lastFrame = 0;
    int direction = 0;  // 0 forward, 1 backward
    int frame = 0;
    int count = 0;
    double startTime = 0;  // microseconds
    tnCallback* callback = nullptr;  // bound while playing
    tnTimeline* timeline = nullptr;  // the one that started the playback, while it lives
    double lastTime = 0;
    int mode = 0;  // 0 frame by frame, else real time
    float position = 0;  // seconds on the recording
    float firstPosition = 0;
    float lastPosition = 0;
    float factor = 1;
    int interpolate = 0;
    unsigned runs = 0;  // starts so far: a step whose callbacks ended or restarted its run stops

    // 1 when started; 0 with an error for real time without a realtime channel.
    int start(int playbackType, int first, int last);
    // One tick's move; ends a non-looping playback at its end.
    void step();
    // Nothing while stopped.
    void end();
    bool running() const { return callback != nullptr; }
    // A timeline that goes: a playback running on it ends; another timeline's goes on.
    static void timelineGone(const tnTimeline* timeline);
};
