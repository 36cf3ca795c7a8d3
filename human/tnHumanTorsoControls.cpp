// The trunk of a human bent through its spine model and held by the spine constraint, and the
// pelvis control.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "gList.h"
#include "tnAngleUnits.h"
#include "tnConstraint.h"
#include "tnConstraintFunctions.h"
#include "tnFigureImp.h"
#include "tnGroupJoints.h"
#include "tnHumanFinite.h"
#include "tnHumanImp.h"
#include "tnHumanSymmetry.h"
#include "tnJointImp.h"
#include "tnMessages.h"
#include "tnScene.h"
#include "tnSim.h"
#include "tnSpine.h"

namespace {

// Bends a trunk by writing clamped target angles into the spine model, solving it with do_spine,
// passing the result to the joints and then copying the angles into the joint group.
// synchTorsoGroup carries angles from model to group, and synchTorsoAngles carries them back.
// torsoAngles is in radians, while summedDegrees holds the current value, upper limit and lower
// limit in degrees, in that column order. The bending and query methods dereference m_spine
// directly, so the model must exist before they are called. Torso and pelvis control types are
// recorded in m_body, with constraints switched to match.
tnGroupJoints* spineGroupOf(tnFigure* figure)
{
    auto* imp = dynamic_cast<tnFigureImp*>(figure);
    if (!imp)
        return nullptr;
    for (tnGroupJoints* group : gList::snapshot<tnGroupJoints>(imp->getGroups()))
        if (group->getName() && std::strcmp(group->getName(), "spine") == 0)
            return group;
    return nullptr;
}

}  // namespace

int tnHuman::setTorsoControl(torsoCtrlType type)
{
    if (!acceptCode(this, "set its torso control", type, torso_controls, old_torso_controls))
        return 0;
    setField(m_body, kTorsoShift, 4, type);
    // Every type except holding the orientation needs no constraint, so it is switched off and the
    // call succeeds without consulting canRun.
    if (type != TORSO_HOLD_ORIENTATION) {
        SetConstraintStatus(m_spineC.get(), 0);
        return 1;
    }
    if (!canRun("hold its torso orientation", {&m_spineC}))
        return 0;
    SetConstraintStatus(m_spineC.get(), 1);
    tnGroupJoints* group = spineGroupOf(m_figure);
    if (!group)
        return 0;
    InitializeSpineGroup(group);
    SetHoldConstraint(m_spineC.get(), nullptr);
    return 1;
}

int tnHuman::setTorsoSpineParams(int low, int high, int initiator, int resistor, float resistance,
                                 int interp)
{
    if (!acceptFinite(this, "take that torso resistance", std::isfinite(resistance)))
        return 0;
    SetSpineParameters(m_spine, low, high, initiator, resistor);
    // Callers give a percentage and the model keeps a fraction: 25 is stored as 0.25, and
    // getTorsoResistance returns 25 again.
    m_spine->resistance = resistance / 100.0f;
    m_spine->interp = interp;
    return 1;
}

int tnHuman::bendTorso(torsoParams mode, const gVector& angles, int low, int high, int initiator,
                       int resistor, float resistance, int interp)
{
    // Resistance is checked just for INPUT_PARAMETERS, because the other modes ignore the caller's
    // value and use full resistance.
    if (!acceptFinite(this, "bend its torso so", allFinite(angles) &&
                      (mode != INPUT_PARAMETERS || std::isfinite(resistance))))
        return 0;
    if (mode < CURL_FROM_NECK || mode > INPUT_PARAMETERS) {
        error("figure %s cannot bend its torso so: mode %d is unknown.\n",
              m_figure && m_figure->getName() ? m_figure->getName() : "", static_cast<int>(mode));
        return 0;
    }
    // Stored after both checks, so a rejected call leaves the previous mode in place.
    m_torsoParamMode = mode;
    // The fixed modes name joint 17 as the top; a shorter trunk uses its own top joint.
    const int top = std::max(0, std::min(17, m_spine->jointCount - 1));
    // Bottom is joint 1 unless the trunk has a single joint. With jointCount 5, top is 4 and
    // bottom 1; with jointCount 1, both are 0.
    const int bottom = std::min(1, top);
    if (mode == INPUT_PARAMETERS) {
        // Releasing the control switches the spine constraint off before the new bend is solved.
        setTorsoControl(TORSO_RELEASE);
        setTorsoSpineParams(low, high, initiator, resistor, resistance, interp);
    } else {
        // The two fixed modes cover the same joints and differ in which end initiates: the bottom
        // one for CURL_FROM_NECK, the top one for BEND_FROM_WAIST. Any other mode reaching this
        // branch keeps the joint range and control type already set.
        if (mode == CURL_FROM_NECK) {
            setTorsoControl(TORSO_RELEASE);
            setTorsoSpineParams(bottom, top, bottom, top, 100.0f, 1);
        } else if (mode == BEND_FROM_WAIST) {
            setTorsoControl(TORSO_RELEASE);
            setTorsoSpineParams(bottom, top, top, bottom, 100.0f, 1);
        }
        m_spine->resistance = 1.0f;
        m_spine->interp = 1;
    }
    InitSpineAngles(m_spine);
    // Each axis is clamped separately. With an upper limit of 30 degrees, about 0.524 radians, a
    // request of 0.8 is stored as 0.524 and the call carries on rather than failing.
    for (int k = 0; k < 3; ++k) {
        const float upper = m_spine->summedDegrees[k][1] * kDegToRad;
        const float lower = m_spine->summedDegrees[k][2] * kDegToRad;
        float target = angles[k];
        if (target < lower)
            target = lower;
        else if (target > upper)
            target = upper;
        m_spine->torsoAngles[k] = target;
    }
    const int result = do_spine(m_spine);
    // The figure's flag is cleared only under the optimised set-root option, the scene's whenever
    // a scene exists.
    if (auto* figure = dynamic_cast<tnFigureImp*>(m_figure))
        if (tnSim::getOptimizeSetRoot())
            figure->setCleanTree(0);
    if (env)
        env->setCleanTree(0);
    // Joints are clamped one by one here, whereas the group is then filled from torsoAngles, so it
    // does not reflect a joint that was cut back to its limit.
    SetSpineJointAngles(m_spine, [](tnJointImp* joint) { joint->clampToLimits(); });
    synchTorsoGroup();
    return result;
}

void tnHuman::synchTorsoGroup()
{
    tnGroupJoints* group = m_spine->group.get();
    if (!group)
        return;
    float* q = group->getParameters();
    // Parameters beyond the third are left alone, and a null q copies nothing.
    for (int k = 0; q && k < std::min(3, group->getParameterCount()); ++k)
        q[k] = m_spine->torsoAngles[k];
    SetGroupValid(group, 1);
}

int tnHuman::getTorsoAngles(gVector& angles) const
{
    // Returns the stored angles as they are, without the InitSpineAngles call that the limit
    // getters make.
    angles = gVector(m_spine->torsoAngles[0], m_spine->torsoAngles[1], m_spine->torsoAngles[2]);
    return 1;
}

int tnHuman::synchTorsoAngles()
{
    tnGroupJoints* group = m_spine->group.get();
    const float* q = group ? group->getParameters() : nullptr;
    if (!q)
        return 0;
    for (int k = 0; k < std::min(3, group->getParameterCount()); ++k) {
        m_spine->torsoAngles[k] = q[k];
        // Degrees are updated together with radians so the two records agree: 0.5 radians gives
        // about 28.65.
        m_spine->summedDegrees[k][0] = q[k] * 57.29578049f;
    }
    SetGroupValid(group, 1);
    return 1;
}

int tnHuman::updateTorso() { return InitSpineAngles(m_spine); }

int tnHuman::getTorsoUpperLimits(gVector& limits)
{
    // Called before the limits are read from summedDegrees; 45 degrees comes back as about 0.785
    // radians.
    InitSpineAngles(m_spine);
    for (int k = 0; k < 3; ++k)
        limits[k] = m_spine->summedDegrees[k][1] * kDegToRad;
    return 1;
}

int tnHuman::getTorsoLowerLimits(gVector& limits)
{
    InitSpineAngles(m_spine);
    for (int k = 0; k < 3; ++k)
        limits[k] = m_spine->summedDegrees[k][2] * kDegToRad;
    return 1;
}

int tnHuman::getTorsoLow() const { return m_spine->low; }
int tnHuman::getTorsoHigh() const { return m_spine->high; }
int tnHuman::getTorsoInitiator() const { return m_spine->initiator; }
int tnHuman::getTorsoResistor() const { return m_spine->resistor; }
int tnHuman::getTorsoInterp() const { return m_spine->interp; }
float tnHuman::getTorsoResistance() const { return m_spine->resistance * 100.0f; }

int tnHuman::setTorsoCentered(int on)
{
    // Centring concerns no side, so NO_SIDE is passed. Switching it on also releases the torso
    // control, and gives 0 if centring was already running.
    return on ? tnHumanSymmetry::start(this, tnHumanSymmetry::torso, NO_SIDE)
              : tnHumanSymmetry::stop(this, tnHumanSymmetry::torso);
}

int tnHuman::getTorsoCentered() { return tnHumanSymmetry::getState(this, tnHumanSymmetry::torso); }

int tnHuman::setPelvisControl(pelvisCtrlType type)
{
    if (!acceptCode(this, "set its pelvis control", type, pelvis_controls, old_pelvis_controls))
        return 0;
    // Despite its name, this is true when the balance control is released. It is read up front and
    // decides whether this method may switch the balance constraint.
    const bool seated = getBalanceControlType() == RELEASE_BALANCE;
    // Checked before anything changes, so a refusal leaves the pelvis as it was; a release needs
    // no such check.
    if (type != PELVIS_RELEASE && !canRun("set its pelvis control", {&m_pelvisC}))
        return 0;
    // Constraints are switched on when leaving PELVIS_RELEASE, not when moving between two active
    // types. The test must come before setField records the new type.
    if (getPelvisControlType() == PELVIS_RELEASE && type != PELVIS_RELEASE) {
        SetConstraintStatus(m_pelvisC.get(), 1);
        if (seated)
            SetConstraintStatus(m_balanceC.get(), 1);
    }
    setField(m_body, kPelvisShift, 2, type);
    if (type == PELVIS_RELEASE) {
        // The balance constraint goes off with the pelvis one only if balance is released; a
        // balance control in force keeps it.
        SetConstraintStatus(m_pelvisC.get(), 0);
        if (seated)
            SetConstraintStatus(m_balanceC.get(), 0);
    }
    return 1;
}
