// The posture frame of the smooth-skin scaler: the human frozen before a reshaping or a
// measurement and put back afterwards.
#include <algorithm>

#include "humanBehaviors.h"
#include "tnAnthroScaleImp.h"
#include "tnDeferredDestruction.h"
#include "tnFigure.h"
#include "tnGlobal.h"
#include "tnSmoothSkinAnthroImp.h"

namespace skinFrame {

// Every caller's joint buffer holds at least this many floats.
constexpr int kJointBufferFloor = 2048;

}  // namespace skinFrame

int tnSmoothSkinAnthroImp::s_resetFigureJoints_(tnHuman* human, float* values, int count)
{
    return values ? resetHumanJoints(human, values, count) : 0;
}

// Sized from the figure, so that no figure outgrows its buffer.
int tnSmoothSkinAnthroImp::s_jointBufferSize_(tnHuman* human)
{
    return std::max(skinFrame::kJointBufferFloor, humanJointValueCount(human));
}

void tnSmoothSkinAnthroImp::s_storeBehaviors_(tnHuman* human, humanBehaviors* snapshot)
{
    storeHumanBehaviors(human, snapshot);
}

void tnSmoothSkinAnthroImp::s_restoreBehaviors_(tnHuman* human, humanBehaviors snapshot)
{
    tnDeferredDestruction deferred;
    restoreHumanBehaviors(human, snapshot);
}

void tnSmoothSkinAnthroImp::s_preScaling_(tnHuman* human, humanBehaviors* snapshot, int* simulationMode,
                                          float* jointValues, int* jointCount, tnHuman::supportType* support)
{
    tnDeferredDestruction deferred;
    *jointCount = s_resetFigureJoints_(human, jointValues, 0);
    s_storeBehaviors_(human, snapshot);
    *simulationMode = tn.simulationMode;
    *support = static_cast<tnHuman::supportType>(human->getSupport());
    human->bodyNeutral();
    if (tnAnthroScaleImp::going(human))
        return;
    human->setSupport(tnHuman::SEATED);
    if (tnAnthroScaleImp::going(human))
        return;
    tn.simulationMode = 0;
}

void tnSmoothSkinAnthroImp::s_postScaling_(tnHuman* human, humanBehaviors snapshot, int simulationMode,
                                           float* jointValues, int jointCount, tnHuman::supportType support)
{
    tnDeferredDestruction deferred;
    // A human that went is left as it is; the simulation mode comes back either way.
    if (!tnAnthroScaleImp::going(human)) {
        human->getFigure()->setModified(1);
        s_resetFigureJoints_(human, jointValues, jointCount);
        s_restoreBehaviors_(human, snapshot);
        if (!tnAnthroScaleImp::going(human))
            human->setSupport(support);
    }
    tn.simulationMode = simulationMode;
}
