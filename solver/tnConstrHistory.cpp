/*
 * Detects when a constraint has stopped making progress. checkHistory pushes the owner's current
 * potential into a short history, sets the throttled flag if neighbouring samples nearly agree,
 * and snapshots the goal, end effector and timestamp. checkThrottled then keeps that flag only
 * while the owner still matches the snapshot. The window length and threshold are static, so a
 * change affects every constraint.
 */
#include "tnConstrHistory.h"

#include <cmath>

#include "SolverValues.h"
#include "tnConstraint.h"
#include "tnJointImp.h"

unsigned short tnConstrHistory::s_minHistorySize = 2;
unsigned short tnConstrHistory::s_maxHistorySize = 10;
unsigned short tnConstrHistory::s_historySize = 5;
unsigned short tnConstrHistory::s_throttleOn = 1;
float tnConstrHistory::s_historyDelta = 0.01f;

// The ring's capacity is fixed here, so later size changes never reach past it.
tnConstrHistory::tnConstrHistory(tnConstraint* owner)
    : m_owner(owner), m_ring(new float[s_maxHistorySize]()), m_stamp(0), m_throttled(0)
{
}

tnConstrHistory::~tnConstrHistory() { delete[] m_ring; }

namespace {

bool startsAtFigureRoot(tnConstraint* constraint)
{
    auto* start = static_cast<tnJointImp*>(constraint->getStartJoint());
    return start != nullptr && start->isRootJoint();
}

bool tracksEndEffector(tnConstraint* constraint)
{
    int kind = constraint->getEndEffectorType();
    return kind == tnValue::V_SITE || kind == tnValue::V_NODE;
}

}  // namespace

// A chain that moves the whole figure never counts as settled.
int tnConstrHistory::checkHistory()
{
    // Returns before the shift, leaving the samples and snapshots as they were.
    if (startsAtFigureRoot(m_owner)) {
        m_throttled = 0;
        return 0;
    }
    m_throttled = 1;
    // Shifts from the oldest end, so each sample is copied before it is overwritten.
    for (int i = s_historySize - 1; i > 0; i--)
        m_ring[i] = m_ring[i - 1];
    m_ring[0] = m_owner->getPotential();
    for (int i = 1; i < s_historySize; i++) {
        // The negated comparison also clears the flag on a NaN. With a delta of 0.01, samples
        // 0.500 and 0.495 agree, 0.50 and 0.48 do not.
        if (!(std::fabs(m_ring[i] - m_ring[i - 1]) < s_historyDelta)) {
            m_throttled = 0;
            break;
        }
    }
    // The potential of a goal cut short is measured against a point on the way: the constraint
    // is still walking, however alike its potentials.
    if (m_owner->isGoalCutShort())
        m_throttled = 0;
    m_owner->getGoalTransform(&m_goalAtCheck);
    m_owner->getEndEffectorTransform(&m_endAtCheck);
    m_stamp = m_owner->getTimestamp();
    return m_throttled;
}

int tnConstrHistory::checkThrottled()
{
    if (!m_throttled)
        return 0;
    gMatrix goal = m_goalAtCheck;
    m_owner->getGoalTransform(&goal);
    bool same = m_owner->getTimestamp() == m_stamp && goal == m_goalAtCheck;
    if (same && tracksEndEffector(m_owner)) {
        gMatrix end = m_endAtCheck;
        m_owner->getEndEffectorTransform(&end);
        same = end == m_endAtCheck;
    }
    if (same)
        return 1;
    // Once cleared, the flag stays down until checkHistory sets it again.
    m_throttled = 0;
    return 0;
}

int tnConstrHistory::setHistorySize(int size)
{
    // An out-of-range size is ignored, though 1 is still returned. A window of one sample would
    // compare nothing and always count as settled.
    if (size >= s_minHistorySize && size <= s_maxHistorySize)
        s_historySize = static_cast<unsigned short>(size);
    return 1;
}

int tnConstrHistory::setHistoryDelta(float delta)
{
    // A zero delta could never be undercut by the strict comparison in checkHistory.
    if (!finiteOrRefused(std::isfinite(delta), "setHistoryDelta", "delta") || !(delta > 0.0f))
        return 0;
    s_historyDelta = delta;
    return 1;
}

int tnConstrHistory::setThrottleOn(int on)
{
    s_throttleOn = static_cast<unsigned short>(on);
    return s_throttleOn;
}
