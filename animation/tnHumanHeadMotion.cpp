// Head and eye motions, and the head control motion.
#include "tnHumanHeadMotion.h"

#include <cstdio>
#include <string>
#include <vector>

#include "MotionValues.h"
#include "NamedType.h"
#include "tnConstraint.h"
#include "tnConstraintFunctions.h"
#include "tnEval.h"
#include "tnFigureConstraints.h"
#include "tnFinite.h"
#include "tnHuman.h"
#include "tnMatrix.h"
#include "tnMessages.h"
#include "tnMotionText.h"
#include "tnHumanMotionWatch.h"
#include "tnNames.h"
#include "tnSegment.h"
#include "tnSite.h"
#include "tnSpine.h"
#include "tnWriter.h"

namespace {

// The weight goes with one decimal in these two classes' text, more where one would not read
// back as the weight.
void writeWeight(char** cursor, float weight)
{
    char text[512];
    sprintexactly(text, weight, 1);
    RecordArgument(cursor, text);
}

// The point becomes the human's fixation point, in the frame of the head's sight site.
void storeFixation(tnHuman* human, const gMatrix& target)
{
    tnSite* sight = human->getHeadSightSite();
    if (!sight)
        return;
    gMatrix global, inverse;
    sight->getGlobal(global);
    inverthomomatrix(inverse.m, global.m);
    float local[3];
    vecmult(local, target.m[3], inverse.m);
    human->setFixationPoint(local);
}

// A view constraint of the motion on the site, chained from the joint.
void makeView(tnConstraint* c, tnJoint* start, int priority)
{
    c->setObjectiveTypes(tnConstraint::view, tnConstraint::none);
    c->setPOWeight(0.0f);
    c->setStartJoint(start);
    c->setPriority(priority);
}

}  // namespace

// ---- head ----

tnHumanHeadMotion::tnHumanHeadMotion(const char* name, tnHuman* human)
    : tnHumanMotion(name, human, HEAD)
{
}

int tnHumanHeadMotion::setParams(gMatrix goal)
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const HumanMotionWatch watch(this);
    if (!watch.standing())
        return 0;
    if (!finiteMotionValues(this, allFinite(goal)))
        return 0;
    tnHumanMotion::setParams();
    m_goal = goal;
    init();
    return watch.standing() ? 1 : 0;
}

int tnHumanHeadMotion::getGoal(gMatrix* goal) const
{
    if (!goal)
        return 0;
    *goal = m_goal;
    return 1;
}

int tnHumanHeadMotion::init()
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const HumanMotionWatch watch(this);
    if (!watch.standing())
        return 0;
    m_humanHead = m_human->getHeadConstraint();
    if (!m_constraint.get() && (m_constraint = makeOwnConstraint(m_human->getHeadSightSite(),
                                                           "head_motion")))
        makeView(m_constraint.get(), m_human->getNeckJoint(), 2);
    if (m_constraint.get())
        ConstraintJoints(m_constraint.get(), m_constraint.get()->getStartJoint());
    description("move head towards goal");
    return tnHumanMotion::init();
}

// The aim starts 100 units ahead of the sight site, whatever the head fixated before.
int tnHumanHeadMotion::preaction()
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const HumanMotionWatch watch(this);
    if (!watch.standing())
        return 0;
    UnbindSpineNeck(m_human->getSpine());
    m_human->setHeadControl(tnHuman::HEAD_RELEASE, nullptr, nullptr);
    if (!watch.standing())
        return 0;
    tnSite* sight = m_human->getHeadSightSite();
    if (!sight)
        return 1;
    const gMatrix global = globalOf(sight);
    m_start = gMatrix();
    const float ahead[3] = {0.0f, 0.0f, -100.0f};
    vecmult(m_start.m[3], ahead, global.m);
    return 1;
}

int tnHumanHeadMotion::apply(long frame)
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const HumanMotionWatch watch(this);
    if (!watch.standing())
        return 0;
    if (!ownConstraint(m_constraint))
        return watch.standing() ? 1 : 0;
    SetConstraintStatus(m_constraint.get(), 1);
    SetConstraintStatus(m_humanHead.get(), 0);
    const float v = velocitycontrol(getVelocityControl(), timeFraction(frame));
    gMatrix target = interpolate(m_start, m_goal, v);
    SetHoldConstraint(m_constraint.get(), &target);
    storeFixation(m_human, target);
    return 1;
}

int tnHumanHeadMotion::postaction()
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const HumanMotionWatch watch(this);
    if (!watch.standing())
        return 0;
    SetConstraintStatus(m_constraint.get(), 0);
    if (m_humanHead.get())
        SetHoldConstraint(m_humanHead.get(), nullptr);
    m_human->setHeadControl(tnHuman::HEAD_RELEASE, nullptr, nullptr);
    if (!watch.standing())
        return 0;
    return 1;
}

int tnHumanHeadMotion::sprint(char** cursor)
{
    writeWeight(cursor, m_weight);
    RecordArgumentTransform(cursor, &m_goal);
    return 1;
}

int tnHumanHeadMotion::scan(tnValue* list)
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const HumanMotionWatch watch(this);
    if (!watch.standing())
        return 0;
    readFloat(&list, &m_weight);
    readMatrix(&list, &m_goal);
    return init();
}

// ---- eyes ----

tnHumanEyeMotion::tnHumanEyeMotion(const char* name, tnHuman* human)
    : tnHumanMotion(name, human, EYE)
{
}

int tnHumanEyeMotion::setParams(gMatrix goal)
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const HumanMotionWatch watch(this);
    if (!watch.standing())
        return 0;
    if (!finiteMotionValues(this, allFinite(goal)))
        return 0;
    tnHumanMotion::setParams();
    m_goal = goal;
    init();
    return watch.standing() ? 1 : 0;
}

int tnHumanEyeMotion::getGoal(gMatrix* goal) const
{
    if (!goal)
        return 0;
    *goal = m_goal;
    return 1;
}

int tnHumanEyeMotion::init()
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const HumanMotionWatch watch(this);
    if (!watch.standing())
        return 0;
    for (int side = 0; side < 2; ++side) {
        m_humanEye[side] = m_human->getEyeConstraint(side);
        tnSite* eye = m_human->getEyeSite(side);
        if (!m_constraint[side].get() && eye && (m_constraint[side] = CreateHoldConstraint(eye, nullptr))) {
            tnConstraint* c = m_constraint[side].get();
            tnSite* root = eye->getSegment() ? eye->getSegment()->getRootSite() : nullptr;
            makeView(c, root ? root->getRootJoint() : nullptr, 3 + side);
            SetConstraintStatus(c, 0);
            c->setBehavior(1);
        }
        if (m_constraint[side].get())
            ConstraintJoints(m_constraint[side].get(), m_constraint[side].get()->getStartJoint());
    }
    description("look at goal");
    return tnHumanMotion::init();
}

int tnHumanEyeMotion::preaction()
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const HumanMotionWatch watch(this);
    if (!watch.standing())
        return 0;
    tnSite* sight = m_human->getHeadSightSite();
    if (!sight)
        return 1;
    const gMatrix global = globalOf(sight);
    m_start = gMatrix();
    vecmult(m_start.m[3], m_human->getFixationPoint(), global.m);
    return 1;
}

int tnHumanEyeMotion::apply(long frame)
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const HumanMotionWatch watch(this);
    if (!watch.standing())
        return 0;
    for (tnHandle<tnConstraint>& own : m_constraint)
        ownConstraint(own);
    const float v = velocitycontrol(getVelocityControl(), timeFraction(frame));
    gMatrix target = interpolate(m_start, m_goal, v);
    for (int side = 0; side < 2; ++side) {
        SetConstraintStatus(m_constraint[side].get(), 1);
        SetConstraintStatus(m_humanEye[side].get(), 0);
        if (m_constraint[side].get())
            SetHoldConstraint(m_constraint[side].get(), &target);
    }
    storeFixation(m_human, target);
    return 1;
}

// The human's eye constraints keep the off state that apply gave them.
int tnHumanEyeMotion::postaction()
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const HumanMotionWatch watch(this);
    if (!watch.standing())
        return 0;
    for (int side = 0; side < 2; ++side) {
        SetConstraintStatus(m_constraint[side].get(), 0);
        if (m_humanEye[side].get())
            SetHoldConstraint(m_humanEye[side].get(), nullptr);
    }
    return 1;
}

int tnHumanEyeMotion::sprint(char** cursor)
{
    writeWeight(cursor, m_weight);
    RecordArgumentTransform(cursor, &m_goal);
    return 1;
}

int tnHumanEyeMotion::scan(tnValue* list)
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const HumanMotionWatch watch(this);
    if (!watch.standing())
        return 0;
    readFloat(&list, &m_weight);
    readMatrix(&list, &m_goal);
    return init();
}

// ---- head control ----

namespace {

// The reference as the reader takes it back, however long its name.
std::string referenceText(tnValue& reference)
{
    if (reference.kind == tnValue::V_UNDEFINED)
        return "";
    const int length = snprintvalue(nullptr, 0, &reference);
    std::vector<char> text(static_cast<size_t>(length > 0 ? length : 0) + 1, '\0');
    snprintvalue(text.data(), text.size(), &reference);
    return text.data();
}

// The constraint's goal as a value, for putting it back later.
tnValue goalValue(tnConstraint* c)
{
    tnValue value;
    switch (c->getGoalType()) {
    case tnValue::V_SITE:
        value.set(c->getGoalSite());
        break;
    case tnValue::V_NODE:
        value.setItem(tnValue::V_NODE, c->getGoalSegment(), c->getGoalNode());
        break;
    case tnValue::V_FACE:
        value.setItem(tnValue::V_FACE, c->getGoalSegment(), c->getGoalFace());
        break;
    case tnValue::V_SEGMENT:
        value.set(c->getGoalSegment());
        break;
    default: {
        gMatrix m;
        c->getGoalTransform(&m);
        value.set(&m);
    }
    }
    return value;
}

// Makes the value the constraint's goal; a segment goal keeps the constraint's frame on it.
void setGoalValue(tnConstraint* c, tnValue& value)
{
    if (reportstale(&value))
        return;
    tnSite* site = nullptr;
    tnSegment* segment = nullptr;
    gMatrix m;
    if (value.kind == tnValue::V_SITE && value.get(site)) {
        c->setGoalSite(site);
    } else if (value.kind == tnValue::V_NODE) {
        c->setGoalNode(static_cast<tnSegment*>(value.ref.object), value.ref.index);
    } else if (value.kind == tnValue::V_FACE) {
        c->setGoalFace(static_cast<tnSegment*>(value.ref.object), value.ref.index);
    } else if (value.kind == tnValue::V_SEGMENT && value.get(segment)) {
        c->getGoalTransform(&m);
        c->setGoalRelativeSegment(segment, &m);
    } else if (value.kind == tnValue::V_MATRIX) {
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k)
                m.m[r][k] = value.matrix[r][k];
        c->setGoalTransform(&m);
    }
}

}  // namespace

tnHumanHeadControlMotion::tnHumanHeadControlMotion(const char* name, tnHuman* human)
    : tnHumanMotion(name, human, HEAD_CONTROL)
{
    setVelocityControl(VC_UNSHAPED);
}

int tnHumanHeadControlMotion::setParams(int type, tnSite* site, tnSegment* segment, int node)
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const HumanMotionWatch watch(this);
    if (!watch.standing())
        return 0;
    if (!knownMotionCode(this, "head control", type, head_controls))
        return 0;
    tnHumanMotion::setParams();
    m_type = type;
    if (type == tnHuman::HEAD_FIXATE) {
        if (site && !segment && node == 0)
            m_reference.set(site);
        else if (!site && segment)
            m_reference.setItem(tnValue::V_NODE, segment, node);
        else
            return 0;
    }
    return init();
}

tnSite* tnHumanHeadControlMotion::getRef() const
{
    return m_reference.kind == tnValue::V_SITE && !m_reference.isStale()
               ? static_cast<tnSite*>(m_reference.ref.object)
               : nullptr;
}

tnSegment* tnHumanHeadControlMotion::getNodeSeg() const
{
    return m_reference.kind == tnValue::V_NODE && !m_reference.isStale()
               ? static_cast<tnSegment*>(m_reference.ref.object)
               : nullptr;
}

int tnHumanHeadControlMotion::getNodeNum() const
{
    return m_reference.kind == tnValue::V_NODE ? m_reference.ref.index : 0;
}

int tnHumanHeadControlMotion::init()
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const HumanMotionWatch watch(this);
    if (!watch.standing())
        return 0;
    const char* name = TypeName(m_type, head_controls);
    description("%s:%s", name ? name : "", referenceText(m_reference).c_str());
    return tnHumanMotion::init();
}

// The head constraint is driven directly; the human's head control type stays as it is.
int tnHumanHeadControlMotion::preaction()
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const HumanMotionWatch watch(this);
    if (!watch.standing())
        return 0;
    tnConstraint* head = m_human->getHeadConstraint();
    if (!head)
        return 1;
    m_recordedOn = head->isActive();
    m_recordedGoal = goalValue(head);
    if (m_type == tnHuman::HEAD_FIXATE) {
        setGoalValue(head, m_reference);
        SetConstraintStatus(head, 1);
    } else {
        SetConstraintStatus(head, 0);
    }
    return 1;
}

int tnHumanHeadControlMotion::postaction()
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const HumanMotionWatch watch(this);
    if (!watch.standing())
        return 0;
    tnConstraint* head = m_human->getHeadConstraint();
    if (!head)
        return 1;
    if (m_recordedOn) {
        setGoalValue(head, m_recordedGoal);
        SetConstraintStatus(head, 1);
    } else {
        SetConstraintStatus(head, 0);
    }
    return 1;
}

int tnHumanHeadControlMotion::sprint(char** cursor)
{
    writeName(cursor, m_type, head_controls);
    // A reference never given writes nothing: the reader then leaves it unset, as it was.
    if (m_type == tnHuman::HEAD_FIXATE && m_reference.kind != tnValue::V_UNDEFINED)
        RecordArgument(cursor, referenceText(m_reference).c_str());
    return 1;
}

int tnHumanHeadControlMotion::scan(tnValue* list)
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const HumanMotionWatch watch(this);
    if (!watch.standing())
        return 0;
    readName(&list, &m_type, head_controls);
    if (m_type == tnHuman::HEAD_FIXATE && list) {
        tnValue value;
        evalval(&value, list);
        if (value.kind != tnValue::V_SITE && value.kind != tnValue::V_NODE)
            warning("bad goal type for head control, should be site or node!\n");
        // Vectors and long texts point into the list being read, which goes after the reading.
        if (value.kind == tnValue::V_VECTOR || value.kind == tnValue::V_LONGSTRING ||
            value.kind == tnValue::V_FUNCALL || value.kind == tnValue::V_OPERATOR)
            value.nil();
        m_reference = value;
        m_reference.next = nullptr;
    }
    return init();
}
