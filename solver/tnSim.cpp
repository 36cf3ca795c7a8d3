/*
 * Holds the solver's settings behind static accessors and answers two requests beside them: moving
 * the timeline to a frame, and telling whether a figure is in the middle of a parser read. Some
 * settings live in the shared tn globals and others in static or global variables; the tick reads
 * several of them afresh as it solves, so a change needs no further call to take effect.
 */
#include "tnSim.h"

#include <cmath>

#include "SolverValues.h"
#include "tnDeferredDestruction.h"
#include "tnFigure.h"
#include "tnFigureImp.h"
#include "tnGlobal.h"
#include "tnScene.h"
#include "tnHuman.h"
#include "tnMessages.h"
#include "tnTimeline.h"

// Nonzero makes an animation frame report the motion system as on even when no motion is left, so
// advance() goes on counting frames.
int keepOn = 0;

int tnSim::maxIters = 0;
// When nonzero, advanceSim() replaces tn.timeLimit after its solve with this times the active
// constraints: 3 constraints at 20 ms give the next solve 60 ms.
int tnSim::timePerIter = 0;
// Nonzero gives animation solves the time limit and step factor, and holds balanceLoop() to one
// pass per frame.
int tnSim::useLimitsDuringAnim = 0;
int tnSim::s_optimizeSetRoot = 0;
tnSim::searchLevel tnSim::s_optimizeTamselSearch = tnSim::SEARCH_NONE;

int tnSim::getTimeLimit() { return tn.timeLimit; }
void tnSim::setTimeLimit(int milliseconds) { tn.timeLimit = milliseconds; }

float tnSim::getStepFactor() { return tn.stepFactor; }
void tnSim::setStepFactor(float factor)
{
    if (finiteOrRefused(std::isfinite(factor), "setStepFactor", "step factor"))
        tn.stepFactor = factor;
}

int tnSim::getMaxIters() { return maxIters; }
void tnSim::setMaxIters(int iterations) { maxIters = iterations; }

int tnSim::getTimePerIter() { return timePerIter; }
void tnSim::setTimePerIter(int milliseconds) { timePerIter = milliseconds; }

int tnSim::getUseLimitsDuringAnim() { return useLimitsDuringAnim; }
void tnSim::setUseLimitsDuringAnim(int on) { useLimitsDuringAnim = on; }

int tnSim::getConstraintSolver() { return tn.constraintSolver; }
void tnSim::setConstraintSolver(int on) { tn.constraintSolver = on; }

int tnSim::getHumanBehaviors() { return doHumanBehaviors; }
void tnSim::setHumanBehaviors(int on) { doHumanBehaviors = on; }

int tnSim::getOptimizeSetRoot() { return s_optimizeSetRoot; }
void tnSim::setOptimizeSetRoot(int on) { s_optimizeSetRoot = on; }

tnSim::searchLevel tnSim::getOptimizeTamselSearch() { return s_optimizeTamselSearch; }
void tnSim::setOptimizeTamselSearch(searchLevel level) { s_optimizeTamselSearch = level; }

float tnSim::getFigureCOMEpsilon() { return COMEpsilon; }

// Written so that a NaN is refused too.
void tnSim::setFigureCOMEpsilon(float epsilon)
{
    // Both bounds are allowed; a value outside, such as 1.5, leaves the earlier epsilon in force.
    if (epsilon >= 0.0f && epsilon <= 1.0f)
        COMEpsilon = epsilon;
}

int tnSim::getSimulationMode() { return tn.simulationMode; }
void tnSim::setSimulationMode(int mode) { tn.simulationMode = mode; }

int tnSim::getCurrentTime() { return tn.currentTime; }

// Before start-up there is no timeline and so no frame to go to.
void tnSim::SetCurrentTime(long time, int)
{
    tnDeferredDestruction deferred;
    if (tn.timeline)
        tn.timeline->setTime(time, 1);
}

int tnSim::keepMotionSysOn() { return keepOn; }
void tnSim::keepMotionSysOn(int on) { keepOn = on; }

int tnSim::isParserFigureOpt(tnFigure* figure)
{
    searchLevel level = s_optimizeTamselSearch;
    // At other search levels the answer is 0 before the figure is looked at.
    if (level != SEARCH_COUNT_FIGURES && level != SEARCH_FIGURES)
        return 0;
    // tnFigureImp is the one implementation of tnFigure.
    auto* imp = static_cast<tnFigureImp*>(figure);
    // A null figure stays null through the cast, so it gives 0, as does a missing scene.
    return env != nullptr && env->getInParser() && imp != nullptr && imp->isBeingRead();
}
