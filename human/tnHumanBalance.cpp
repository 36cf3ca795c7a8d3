// How a human stands: which foot or the pelvis roots it, and where between the feet the balance
// constraint holds the centre of mass.
#include <cmath>

#include "gList.h"
#include "tnConstraint.h"
#include "tnConstraintFunctions.h"
#include "tnDeferredDestruction.h"
#include "tnFigureConstraints.h"
#include "tnFigureImp.h"
#include "tnHumanFinite.h"
#include "tnHumanImp.h"
#include "tnJointImp.h"
#include "tnMatrix.h"
#include "tnScene.h"
#include "tnSite.h"

int tnHuman::setSupport(supportType support)
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    if (m_figure && !tnDeferredDestruction::standing(m_figure))
        return 0;  // going: nothing more is done on it
    if (!acceptCode(this, "take that support", support, support_types))
        return 0;
    if (support == m_support)
        return 1;
    tnSite* root = nullptr;
    if (support == SEATED)
        root = m_lowerTorso.get();
    else if (support == LEFT_FOOT)
        root = m_side[0].toes.get();
    else if (support == RIGHT_FOOT)
        root = m_side[1].toes.get();
    if (root && m_figure) {
        // Null once re-rooting placed a figure hanging from nothing, which took this human along.
        tnHandle<tnFigure> placed(m_figure);
        m_figure->setRoot(root);
        if (!tnDeferredDestruction::standing(placed.get()))
            return 0;
    }
    m_support = support;
    // A supporting foot places the figure through its goal before every solve, so a solve that
    // moved the root joint would be undone on the next tick and the posture would swing without
    // settling. While a foot supports, the root joint is left out of solving.
    excludeRootJoint(support == LEFT_FOOT || support == RIGHT_FOOT);
    return 1;
}

void tnHuman::putBackSupport(supportType support, tnSite* root)
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    if (!setSupport(support))
        return;
    if (root && m_figure && m_figure->getRoot() != root)
        m_figure->setRoot(root);
}

void tnHuman::excludeRootJoint(bool excluded)
{
    auto* figure = dynamic_cast<tnFigureImp*>(m_figure);
    auto* root = figure ? dynamic_cast<tnJointImp*>(figure->getRootJoint()) : nullptr;
    if (root)
        root->setExcluded(excluded ? 1 : 0);
}

int tnHuman::getBalanceGoal(gMatrix& goal)
{
    if (!m_balanceC.get())
        return 0;
    const int result = m_balanceC.get()->getGoal(&goal);
    gVector point;
    if (m_balanceC.get()->getGoalPoint(point))
        goal.setTranslation(point);
    return result;
}

void tnHumanImp::footPoint(int side, float out[3], bool standing)
{
    gMatrix frame;
    tnSite* toes = m_side[side].toes.get();
    if (standing && toes)
        toes->getGlobal(frame);
    else
        GetSiteGoal(toes, &frame);
    const float* p = m_side[side].balanceOffset;
    for (int c = 0; c < 3; ++c)
        out[c] = p[0] * frame.m[0][c] + p[1] * frame.m[1][c] + p[2] * frame.m[2][c] + frame.m[3][c];
}

int tnHumanImp::computeFootBalancePoint(float* point, float* left, float* right,
                                        float* direction)
{
    // A null result is skipped; the others come out all the same.
    float spare[4][3];
    point = point ? point : spare[0];
    left = left ? left : spare[1];
    right = right ? right : spare[2];
    direction = direction ? direction : spare[3];
    footPoint(0, left);
    footPoint(1, right);
    for (int c = 0; c < 3; ++c)
        point[c] = left[c] + m_interpX * (right[c] - left[c]);
    direction[0] = right[0] - left[0];
    direction[1] = 0.0f;
    direction[2] = right[2] - left[2];
    const float length = std::sqrt(direction[0] * direction[0] + direction[2] * direction[2]);
    if (length > 0.0f) {
        direction[0] /= length;
        direction[2] /= length;
    }
    point[0] += m_interpZ * direction[2];
    point[2] -= m_interpZ * direction[0];
    return 1;
}

int tnHuman::findFootBalanceInterp(float* interpX, float* interpZ)
{
    return static_cast<tnHumanImp*>(this)->balanceInterp(interpX, interpZ, false);
}

// The inverse of computeFootBalancePoint in the ground plane. The fraction along the feet's line
// and the side of the offset both use the line's horizontal part, so that the pair reproduces the
// centre of mass wherever it lies.
int tnHumanImp::balanceInterp(float* interpX, float* interpZ, bool standing)
{
    float spare[2];
    interpX = interpX ? interpX : &spare[0];
    interpZ = interpZ ? interpZ : &spare[1];
    float L[3], R[3];
    footPoint(0, L, standing);
    footPoint(1, R, standing);
    const float D[3] = {R[0] - L[0], R[1] - L[1], R[2] - L[2]};
    gVector M;
    if (auto* figure = dynamic_cast<tnFigureImp*>(m_figure))
        if (tnSite* com = figure->getCOMSite())
            com->getGlobalPosition(M);
    const float horizontal = D[0] * D[0] + D[2] * D[2];
    const float x =
        horizontal > 0.0f ? ((M[0] - L[0]) * D[0] + (M[2] - L[2]) * D[2]) / horizontal : 0.0f;
    const float P[2] = {L[0] + x * D[0], L[2] + x * D[2]};
    const float E[2] = {M[0] - P[0], M[2] - P[1]};  // x and z
    float z = std::sqrt(E[0] * E[0] + E[1] * E[1]);
    // (E x D).y = E.z D.x - E.x D.z; positive on the side opposite (D.z, 0, -D.x).
    if (E[1] * D[0] - E[0] * D[2] > 0.0f)
        z = -z;
    *interpX = x;
    *interpZ = z;
    return 1;
}

void tnHumanImp::noteBalanceRead(float interpX, float interpZ)
{
    // They would be written again as read.
    if (!acceptFinite(this, "note its balance", std::isfinite(interpX) && std::isfinite(interpZ)))
        return;
    m_balanceRead.state = BalanceRead::pending;
    m_balanceRead.read[0] = interpX;
    m_balanceRead.read[1] = interpZ;
}

void tnHumanImp::settleBalancesRead()
{
    if (!env)
        return;
    for (tnFigure* figure : gList::snapshot<tnFigure>(env->getFigures())) {
        auto* human = dynamic_cast<tnHumanImp*>(figure->getHuman());
        if (!human || human->m_balanceRead.state != BalanceRead::pending)
            continue;
        human->balanceInterp(&human->m_balanceRead.stands[0], &human->m_balanceRead.stands[1], true);
        human->m_balanceRead.state = BalanceRead::settled;
    }
}

void tnHumanImp::writtenBalanceInterp(float* interpX, float* interpZ)
{
    balanceInterp(interpX, interpZ, true);
    const BalanceRead& r = m_balanceRead;
    if (r.state == BalanceRead::settled && *interpX == r.stands[0] && *interpZ == r.stands[1]) {
        *interpX = r.read[0];
        *interpZ = r.read[1];
    }
}

int tnHumanImp::computeBodyTrans(gMatrix* out)
{
    gMatrix frames[2];
    for (int side = 0; side < 2; ++side) {
        GetSiteGoal(m_side[side].toes.get(), &frames[side]);
        float(*m)[4] = frames[side].m;
        m[0][1] = 0.0f;
        m[2][1] = 0.0f;
        homogenize(m[2], m[0], m[1]);
    }
    gMatrix mid;
    linterpmatrix(mid.m, frames[0].m, frames[1].m, 0.5f);
    const int order[3] = {2, 0, 1};
    gMatrix result;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            result.m[r][c] = c < 3 ? mid.m[order[r]][c] : 0.0f;
    result.m[3][0] = result.m[3][1] = result.m[3][2] = 0.0f;
    result.m[3][3] = 1.0f;
    if (out)
        *out = result;
    return 1;
}

namespace {

int refuseStepping(const tnHuman* human, const char* kind, int type)
{
    const tnFigure* figure = human->getFigure();
    error("figure %s cannot set its %s stepping: code %d is unknown.\n",
          figure && figure->getName() ? figure->getName() : "", kind, type);
    return 0;
}

}  // namespace

int tnHuman::setRootControl(rootCtrlType type)
{
    setField(m_body, 0, 1, static_cast<int>(type) & 1);
    return 1;
}

int tnHuman::setStepBalanceControl(stepBalanceCtrlType type)
{
    if (type != 0 && type != 1)
        return refuseStepping(this, "balance", type);
    m_stepping = (m_stepping & ~1u) | static_cast<unsigned>(type);
    return 1;
}

int tnHuman::setStepPelvisControl(stepPelvisCtrlType type)
{
    if (type != 0 && type != 1)
        return refuseStepping(this, "pelvis", type);
    m_stepping = (m_stepping & ~2u) | (static_cast<unsigned>(type) << 1);
    return 1;
}

namespace {

bool holdsElsewhere(int footType)
{
    return footType == tnHuman::FOOT_HOLD_REL_OBJECT || footType == tnHuman::FOOT_HOLD_REL_WORLD;
}

void standingSole(tnConstraint* sole)
{
    gVector down(0, 0, -1);
    sole->setObjectiveTypes(tnConstraint::none, tnConstraint::point_to_plane);
    sole->setPOWeight(1.0f);
    sole->setPlaneNormal(&down);
}

}  // namespace

// From seated to standing on the left foot, both feet held; a human whose left toes were cut off
// stays seated. False once the re-rooting destroyed the figure, and this human.
bool tnHumanImp::leaveSeated()
{
    auto* figure = static_cast<tnFigureImp*>(m_figure);
    for (Side& side : m_side) {
        standingSole(side.sole.get());
        SetConstraintStatus(side.foot.get(), 1);
        SetConstraintStatus(side.sole.get(), 1);
        SetHoldConstraint(side.foot.get(), nullptr);
    }
    for (Side& side : m_side) {
        gVector at;
        side.footDistal.get()->getGlobalPosition(at);
        gMatrix goal;
        goal.setTranslation(gVector(0, at[1], 0));
        SetHoldConstraint(side.sole.get(), &goal);
    }
    m_balanceC.get()->setEndEffectorSite(figure->getCOMSite());
    gMatrix held;
    m_balanceC.get()->getGoalTransform(&held);
    SetHoldConstraint(m_balanceC.get(), &held);
    const bool kept = !leftToesCarryBody() || setSupport(LEFT_FOOT);
    DeleteConstraintSets();
    return kept;
}

// False once seating destroyed the figure of a human hanging from nothing, and this human.
bool tnHumanImp::releaseBalance()
{
    if (!setSupport(SEATED))
        return false;
    for (Side& side : m_side) {
        SetConstraintStatus(side.foot.get(), 0);
        side.sole.get()->setObjectiveTypes(tnConstraint::align_frame, tnConstraint::point_to_point);
        side.sole.get()->setPOWeight(0.3f);
        SetHoldConstraint(side.sole.get(), nullptr);
    }
    m_balanceC.get()->setEndEffectorSite(m_lowerTorso.get());
    SetHoldConstraint(m_balanceC.get(), nullptr);
    return true;
}

int tnHuman::setBalanceInterp(float interpX, float interpZ)
{
    if (!acceptFinite(this, "balance there", std::isfinite(interpX) && std::isfinite(interpZ)))
        return 0;
    m_interpX = interpX;
    m_interpZ = interpZ;
    return 1;
}

int tnHuman::setBalancePoint(const float point[3])
{
    return storeFinitePoint(this, "balance there", m_balancePoint, point);
}

int tnHuman::setBalanceControl(balanceCtrlType type, float interpX, float interpZ)
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    auto* self = static_cast<tnHumanImp*>(this);
    const Side& L = m_side[0];
    const Side& R = m_side[1];
    if (!canRun("set its balance control",
                {&m_balanceC, &L.foot, &R.foot, &L.sole, &R.sole, &L.toes, &R.toes, &L.footDistal,
                 &R.footDistal, &m_lowerTorso}) ||
        !tnDeferredDestruction::standing(m_figure) ||
        !acceptFinite(this, "set its balance control",
                      std::isfinite(interpX) && std::isfinite(interpZ)) ||
        !acceptCode(this, "set its balance control", type, balance_controls, old_balance_controls))
        return 0;
    const int stored = getBalanceControlType();
    // Feet held relative to an object or the world keep that hold across the change.
    int remembered[2] = {-1, -1};
    tnSegment* references[2] = {nullptr, nullptr};
    auto rememberFeet = [&]() {
        for (int side = 0; side < 2; ++side)
            if (holdsElsewhere(getFootControlType(side))) {
                remembered[side] = getFootControlType(side);
                references[side] = self->workingFootConstraint(side)->getGoalSegment();
                setFootControl(static_cast<sides>(side), FOOT_HOLD_REL_HUMAN, nullptr);
            }
    };
    if (stored == RELEASE_BALANCE && (type == FOLLOW_FEET || type == HOLD_POSITION)) {
        rememberFeet();
        if (!self->leaveSeated())
            return 0;
    }
    const int position =
        type == HOLD_ELEVATION ? tnConstraint::point_to_point : tnConstraint::point_to_line;
    m_balanceC.get()->setObjectiveTypes(m_balanceC.get()->getOrientationType(), position);
    if (position == tnConstraint::point_to_line) {
        gVector up(0, 1, 0);
        m_balanceC.get()->setLineVector(&up);
    }
    switch (type) {
    case FOLLOW_FEET:
        m_interpX = interpX;
        m_interpZ = interpZ;
        if (stored != FOLLOW_FEET && getFootControlType(LEFT) == FOOT_RELEASE &&
            getFootControlType(RIGHT) == FOOT_RELEASE) {
            self->setFootType(LEFT, FOOT_HOLD_REL_HUMAN);
            self->setFootType(RIGHT, FOOT_HOLD_REL_HUMAN);
        }
        setField(m_body, kBalanceShift, 4, FOLLOW_FEET);
        break;
    case HOLD_POSITION:
        setField(m_body, kBalanceShift, 4, HOLD_POSITION);
        break;
    case RELEASE_BALANCE:
        rememberFeet();
        if (!self->releaseBalance())
            return 0;
        setField(m_body, kBalanceShift, 4, RELEASE_BALANCE);
        break;
    case USE_UPPER_BODY:
        setField(m_body, kUpperBodyShift, 1, 1);
        break;
    default:
        break;
    }
    for (int side = 0; side < 2; ++side)
        if (remembered[side] >= 0)
            setFootControl(static_cast<sides>(side), static_cast<footCtrlType>(remembered[side]),
                           references[side]);
    if (getPelvisControlType() == PELVIS_RELEASE && getBalanceControlType() == RELEASE_BALANCE)
        SetConstraintStatus(m_balanceC.get(), 0);
    else if (!m_balanceC.get()->isActive())
        SetConstraintStatus(m_balanceC.get(), 1);
    return 1;
}
