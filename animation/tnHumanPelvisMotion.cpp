#include "tnHumanPelvisMotion.h"

#include "MotionValues.h"
#include "NamedType.h"
#include "tnConstraint.h"
#include "tnConstraintFunctions.h"
#include "tnFinite.h"
#include "tnHuman.h"
#include "tnMotionText.h"
#include "tnHumanMotionWatch.h"
#include "tnNames.h"
#include "tnTypeTable.h"

namespace {

constexpr float PELVIS_WEIGHT = 5.0f;

}  // namespace

// ---- pelvis motion ----

tnHumanPelvisMotion::tnHumanPelvisMotion(const char* name, tnHuman* human)
    : tnHumanMotion(name, human, PELVIS)
{
    m_weight = PELVIS_WEIGHT;
    setClassWeightFunction(WF_DECAY);
}

int tnHumanPelvisMotion::setParams(gMatrix goal)
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const HumanMotionWatch watch(this);
    if (!watch.standing())
        return 0;
    if (!finiteMotionValues(this, allFinite(goal)))
        return 0;
    tnHumanMotion::setParams();
    m_goal = goal;
    activate(1);
    init();
    return watch.standing() ? 1 : 0;
}

int tnHumanPelvisMotion::getGoal(gMatrix* out) const
{
    if (!out)
        return 0;
    *out = m_goal;
    return 1;
}

int tnHumanPelvisMotion::init()
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const HumanMotionWatch watch(this);
    if (!watch.standing())
        return 0;
    if (!m_constraint.get()) {
        m_constraint = makeOwnConstraint(m_human->getLowerTorsoSite(), "pelvis");
        if (m_constraint.get()) {
            m_constraint.get()->setObjectiveTypes(m_constraint.get()->getOrientationType(), tnConstraint::none);
            m_constraint.get()->setPOWeight(0.0f);
            m_constraint.get()->setWeight(PELVIS_WEIGHT);
        }
    }
    description("[%.1f]", m_weight);
    return tnHumanMotion::init();
}

int tnHumanPelvisMotion::preaction()
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const HumanMotionWatch watch(this);
    if (!watch.standing())
        return 0;
    SetConstraintStatus(m_human->getPelvisConstraint(), 0);
    m_start = globalOf(m_human->getLowerTorsoSite());
    return 1;
}

int tnHumanPelvisMotion::apply(long frame)
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const HumanMotionWatch watch(this);
    if (!watch.standing())
        return 0;
    if (!ownConstraint(m_constraint))
        return watch.standing() ? 1 : 0;
    SetConstraintStatus(m_constraint.get(), 1);
    SetConstraintStatus(m_human->getPelvisConstraint(), 0);
    const float f = timeFraction(frame);
    gMatrix target = interpolate(m_start, m_goal, velocitycontrol(getVelocityControl(), f));
    holdWeighted(m_constraint.get(), target, f);
    return 1;
}

int tnHumanPelvisMotion::postaction()
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const HumanMotionWatch watch(this);
    if (!watch.standing())
        return 0;
    SetConstraintStatus(m_constraint.get(), 0);
    m_human->setPelvisControl(tnHuman::PELVIS_HOLD_ORIENTATION);
    if (!watch.standing())
        return 0;
    tnConstraint* pelvis = m_human->getPelvisConstraint();
    SetConstraintStatus(pelvis, 1);
    if (pelvis)
        SetHoldConstraint(pelvis, nullptr);
    return 1;
}

int tnHumanPelvisMotion::sprint(char** cursor)
{
    RecordArgumentTransform(cursor, &m_goal);
    RecordArgumentFloat(cursor, m_weight);
    return 1;
}

int tnHumanPelvisMotion::scan(tnValue* list)
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const HumanMotionWatch watch(this);
    if (!watch.standing())
        return 0;
    readMatrix(&list, &m_goal);
    readFloat(&list, &m_weight);
    return init();
}

// ---- pelvis control motion ----

tnHumanPelvisControlMotion::tnHumanPelvisControlMotion(const char* name, tnHuman* human)
    : tnHumanMotion(name, human, PELVIS_CONTROL)
{
    setVelocityControl(VC_UNSHAPED);
}

int tnHumanPelvisControlMotion::setParams(int type)
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const HumanMotionWatch watch(this);
    if (!watch.standing())
        return 0;
    if (!knownMotionCode(this, "pelvis control", type, pelvis_controls, old_pelvis_controls))
        return 0;
    tnHumanMotion::setParams();
    m_type = type;
    return init();
}

tnTypeTable* tnHumanPelvisControlMotion::getBehaviorTypes()
{
    return tnTypeTable::findTable("pelvis_controls");
}

int tnHumanPelvisControlMotion::init()
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const HumanMotionWatch watch(this);
    if (!watch.standing())
        return 0;
    // Older values have no word in the current table: they take the older one's.
    description("pelvis: %s", nameOf(m_type, pelvis_controls, old_pelvis_controls));
    return tnHumanMotion::init();
}

int tnHumanPelvisControlMotion::preaction()
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const HumanMotionWatch watch(this);
    if (!watch.standing())
        return 0;
    m_recordedType = m_human->getPelvisControlType();
    m_human->setPelvisControl(static_cast<tnHuman::pelvisCtrlType>(m_type));
    if (!watch.standing())
        return 0;
    return 1;
}

int tnHumanPelvisControlMotion::postaction()
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const HumanMotionWatch watch(this);
    if (!watch.standing())
        return 0;
    m_human->setPelvisControl(static_cast<tnHuman::pelvisCtrlType>(m_recordedType));
    if (!watch.standing())
        return 0;
    return 1;
}

int tnHumanPelvisControlMotion::sprint(char** cursor)
{
    writeName(cursor, m_type, pelvis_controls, old_pelvis_controls);
    return 1;
}

int tnHumanPelvisControlMotion::scan(tnValue* list)
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const HumanMotionWatch watch(this);
    if (!watch.standing())
        return 0;
    readName(&list, &m_type, pelvis_controls, old_pelvis_controls);
    return init();
}
