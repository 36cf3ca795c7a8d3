// The per-tick entry: the interactive step, the animation step and playback.
#include <cstdio>
#include <vector>

#include "ConstraintSet.h"
#include "Dstruct.h"
#include "gList.h"
#include "gMatrix.h"
#include "tnChannel.h"
#include "tnCollisionQueue.h"
#include "tnConstraint.h"
#include "tnDeferredDestruction.h"
#include "tnFigureImp.h"
#include "tnGlobal.h"
#include "tnHumanFunctions.h"
#include "tnHumanImp.h"
#include "tnMotion.h"
#include "tnScene.h"
#include "tnSim.h"
#include "tnSite.h"
#include "tnSmoothSkin.h"
#include "tnTimeline.h"

int recordChannels = 0;

namespace {

bool inTick = false;

void trace(const char* format, int value = 0)
{
    if (debugOn(dbg::ani))
        std::printf(format, value);
}

int activeConstraints()
{
    int count = 0;
    for (tnConstraint* c : gList::snapshot<tnConstraint>(env ? env->getConstraints() : nullptr))
        count += c->isActive();
    return count;
}

// The global position of the figure's centre-of-mass site, after it followed the figure.
gVector centreOfMass(tnFigureImp* figure)
{
    figure->setCOM();
    gMatrix m;
    if (tnSite* site = figure->getCOMSite())
        GetSiteGlobal(site, &m);
    return m.getTranslation();
}

// Records every human's centre of mass; true when none moved by more than the tolerance since the
// last record.
bool recordCentres(bool compare)
{
    bool settled = true;
    for (tnFigure* figure : gList::snapshot<tnFigure>(env ? env->humans : nullptr)) {
        auto* human = dynamic_cast<tnHumanImp*>(figure->getHuman());
        if (human == nullptr)
            continue;
        gVector now = centreOfMass(static_cast<tnFigureImp*>(figure));
        if (compare) {
            gVector moved = now;
            moved.sub(human->getRecordedCOM());
            if (moved.mag() > tnHuman::balance.tolerance)
                settled = false;
        }
        human->setRecordedCOM(now);
    }
    return settled;
}

// Solves, re-solving while a human's centre of mass still moves: at most balance iterations + 1
// passes, one while stepping or with limits during animation.
void balanceLoop()
{
    trace("eval constraints: ");
    for (int i = 0;; i++) {
        recordCentres(false);
        bool limited = tn.steppingActive || tnSim::getUseLimitsDuringAnim();
        if (limited)
            EvaluateConstraints(tn.timeLimit, tn.stepFactor, nullptr);
        else
            EvaluateConstraints(0, 0.0f, nullptr);
        bool settled = recordCentres(true);
        trace("%d ", i);
        if (tn.steppingActive || settled)
            break;
        if (i >= tnHuman::balance.iterations || tnSim::getUseLimitsDuringAnim())
            break;
    }
}

// One frame of animation; the current frame has already advanced. 1 while the motion system
// stays on.
int AdvanceMotionSystem()
{
    trace("*** AdvanceTime: %d\n", tn.currentTime);
    tnSim::execCallbacks("motion_pre_advance", nullptr);
    ApplyActiveMotions();
    tnSim::execCallbacks("lisp_motion", nullptr);
    tnSmoothSkinImpl::setOutOfDate();
    trace("behaviors\n");
    ExecuteBehaviorFunctions();
    balanceLoop();
    trace("\npost behaviors\n");
    ExecutePostBehaviorFunctions();
    if (Q.getActive())
        Q.update();
    ExecuteSimulationFunctions();
    if (recordChannels && tn.currentTime > 0)
        GrabChannels(tarnchannels, tn.currentTime, 1);
    int motionsLeft = UpdateMotions();
    tnSim::execCallbacks("motion_post_advance", nullptr);
    if (!motionsLeft)
        tnSim::execCallbacks("motion_post_generate", nullptr);
    return motionsLeft || keepOn ? 1 : 0;
}

}  // namespace

int tnSim::advance()
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    if (inTick)
        return 0;
    if (tn.simulationMode == 0)
        return 0;
    inTick = true;
    if (tn.motionSystemOn) {
        tn.currentTime++;
        tn.motionSystemOn = AdvanceMotionSystem();
        if (tn.motionSystemOn)
            tnGlobal::setTimestamp();
    } else if (tn.playbackOn) {
        execCallbacks("tn_simfunc", nullptr);
    } else {
        advanceSim();
    }
    inTick = false;
    return 1;
}

int tnSim::advanceSim()
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    execCallbacks("simulation_pre", nullptr);
    ExecuteBehaviorFunctions();
    EvaluateConstraints(tn.timeLimit, tn.stepFactor, nullptr);
    if (timePerIter != 0)
        tn.timeLimit = activeConstraints() * timePerIter;
    ExecutePostBehaviorFunctions();
    tnSmoothSkinImpl::setOutOfDate();
    if (Q.getActive())
        Q.update();
    ExecuteSimulationFunctions();
    execCallbacks("manip_post_eval_constr", nullptr);
    return 1;
}

void AdvanceSimulation()
{
    tnDeferredDestruction deferred;
    tnSim::advance();
}
