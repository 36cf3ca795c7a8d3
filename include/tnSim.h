#pragma once
class tnFigure;
// The posture solver's and the simulation step's global settings, and the named callback lists.
#include <list>

#include "tnCallback.h"

// Keeps the motion system running when no motion is left; 0 at load.
extern int keepOn;
// The animation step records the channels; set by the timeline when it starts; 0 at load.
extern int recordChannels;

class tnSim {
public:
    // Name-lookup optimisation while the description-language parser reads (the names are ours).
    enum searchLevel : int {
        SEARCH_NONE = 0,
        SEARCH_COUNT_FIGURES = 1,  // the parser counts the figure blocks it opens and closes
        SEARCH_UNUSED = 2,         // has no effect
        SEARCH_FIGURES = 3,        // as 1, without the counting
    };

    // What tnSim::updateHost does for the host's display (names are ours); other values do nothing.
    enum updateHostTypes : int {
        UPDATE_HOST_CHANGED = 0,  // update the display nodes that changed
        UPDATE_HOST_ALL = 1,      // update every display node
        UPDATE_HOST_REBUILD = 3,  // rebuild the display database, then update the changed nodes
    };

    // 0 at load: no iteration limit, the time limit stays as set, no limits during animation.
    static int maxIters;
    static int timePerIter;
    static int useLimitsDuringAnim;

    static int getTimeLimit();
    static void setTimeLimit(int milliseconds);
    static float getStepFactor();
    // A factor that is not finite is refused with an error.
    static void setStepFactor(float factor);
    static int getMaxIters();
    static void setMaxIters(int iterations);
    static int getTimePerIter();
    static void setTimePerIter(int milliseconds);
    static int getUseLimitsDuringAnim();
    static void setUseLimitsDuringAnim(int on);
    static int getConstraintSolver();
    static void setConstraintSolver(int on);
    static int getHumanBehaviors();
    static void setHumanBehaviors(int on);
    static int getOptimizeSetRoot();
    static void setOptimizeSetRoot(int on);
    static searchLevel getOptimizeTamselSearch();
    static void setOptimizeTamselSearch(searchLevel level);
    // 1 while the parser reads the figure under the optimised name lookup (search level 1 or 3):
    // its parts then take their names without the uniqueness search.
    static int isParserFigureOpt(tnFigure* figure);
    static float getFigureCOMEpsilon();
    // Ignores values outside 0 to 1.
    static void setFigureCOMEpsilon(float epsilon);
    static int getSimulationMode();
    static void setSimulationMode(int mode);
    static int getCurrentTime();
    // The global timeline goes to the frame (tnTimeline::setTime with constraints); the second
    // argument is not used.
    static void SetCurrentTime(long time, int);
    static int keepMotionSysOn();
    static void keepMotionSysOn(int on);

    // Appends a callback to the list named where; the names are copied.
    static tnCallback* bindCallback(const char* where, const char* name, tnCallback::Func func,
                                    void* data);
    static tnCallback* bindCallback(const char* where, const char* name, tnCallback::Func2 func,
                                    void* data);
    // Takes the callback off its list and deletes it; returns 1. A firing under way restarts from
    // its first callback.
    static int unbindCallback(tnCallback* callback);
    // The first callback bound under both names with this datum, or null.
    static tnCallback* findCallback(const char* where, const char* name, void* data);
    // The first callback of the list calling func (the one-argument form) with this datum, or
    // null: for holders whose callbacks' names may have gone stale.
    static tnCallback* findCallbackByFunction(const char* where, tnCallback::Func func, void* data);
    // Calls the callbacks of the list in binding order: func(data) without an argument,
    // func2(data, arg) with one.
    static void execCallbacks(const char* where, void* arg);

    // One tick: an animation frame while the motion system runs, the per-tick callbacks alone
    // during playback, else the interactive step. 0 when refused (re-entered, or simulation mode
    // 0), else 1.
    static int advance();
    // Lists through tnLog every constraint (only the switched-on ones when onlyActive) with its
    // text, objective value and gradient, then the constraint sets with their members.
    static void debugConstraints(int onlyActive);
    // Lists through tnLog the text of every motion; the argument is not used.
    static void debugMotions(int);
    // The host's call after each tick: pushes the scene's changes to its display nodes; 1.
    static int updateHost(updateHostTypes type);

    tnSim& operator=(const tnSim&) { return *this; }

private:
    // The interactive step: behaviours, one solver pass and the follow-up around it; 1.
    static int advanceSim();

    static int s_optimizeSetRoot;
    static searchLevel s_optimizeTamselSearch;
    // Unbinds since the running firing last looked.
    static int simFuncDeleted;
    // Every bound callback in binding order; made by the first bind.
    static std::list<tnCallback*>* callbacks;

    static tnCallback* append(tnCallback* callback);
};

// tnSim::advance, without its result.
void AdvanceSimulation();
