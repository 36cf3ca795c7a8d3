#pragma once
// Motions: timed changes of figures, kept in motion groups and placed on the timeline.

class tnMotion {
public:
    // Deletes every motion group but the default one, then every motion of the default group; 1.
    static int destroyAll();
    // Makes the motion factory "motion_types" and the default motion group; run once by the
    // start-up. 1.
    static int Init();
};

// Registers the "motion" and "motiongroup" keywords; run once by the start-up, after the channel-set
// keywords. 1.
int InitMotionParseTab();

// Every active motion of the global timeline that is not switched off applies itself at the current
// frame; 1.
int ApplyActiveMotions();
// Finishes the motions that end at the current frame and starts those that begin now; 1 while some
// motion ends after the current frame, else 0.
int UpdateMotions();
