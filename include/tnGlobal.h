#pragma once
// The library's process-wide switches and counters, kept in one global record, tn.

class gList;
class tnScene;
class tnTimeline;

// The record keeps only the fields something reads; three words that nothing uses are left out.
class tnGlobal {
public:
    int motionSystemOn;    // the timeline's motion system runs
    int simulationMode;    // 0 suspends every tick
    int steppingActive;    // solve with time limit and step factor during animation
    int playbackOn;        // the timeline's playback controller runs
    int currentTime;       // the current frame (1/30 second)
    gList* simFuncs;       // SimFunc records of the per-tick functions
    int timeLimit;         // solver milliseconds per tick
    float stepFactor;
    float passTotal;       // sum of the constraint sets' results in the last solver pass
    int constraintSolver;  // 0 switches the posture solver off
    float goalScale;       // multiplies the step factor when goals are initialised
    gList* motions;        // every tnMotion in existence
    tnTimeline* timeline;
    int timestamp;         // the global change counter

    // Zeroes the record, then sets the start values; run once by the boot, before the timeline and
    // the scene are made.
    static void setStartValues();

    // Advances the global timestamp and returns the new value.
    static int setTimestamp();
    // The last value handed out by setTimestamp (0 before the first).
    static int getTimestamp();
    static tnTimeline* getTimeline();
    // The scene env; null before the start-up makes it.
    static tnScene* getScene();

    // The installation list of the file-finding script module; the module's answers.
    static int addInstalledFile(const char* path);
    // Fills paths[0] .. paths[n-1] with heap copies (freed with free) of the list's first entries;
    // returns n.
    static int getInstalledFiles(char** paths, int n);
    static int removeInstalledFile(const char* path);
    // Forgets the cached current directory so that it is asked for again when next needed.
    static void changeCWD();
};

extern tnGlobal tn;

// Inline: every change of every object takes one.
inline int tnGlobal::setTimestamp() { return ++tn.timestamp; }
