#include "tnConstraint.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "gList.h"
#include "tnScene.h"
#include "tnSegment.h"
#include "tnType.h"

tnType* tnConstraint::s_classType = nullptr;

void tnConstraint::initClass()
{
    s_classType = new tnType(tnObject::getClassType(), "tnConstraint");
}

tnType* tnConstraint::getClassType()
{
    if (s_classType == nullptr)
        initClass();
    return s_classType;
}

// Bit 2 starts set, and the constraint starts unregistered (0x40) and untouched (0x100).
tnConstraint::tnConstraint(const char* name) : m_flags(0x4 | 0x40 | 0x100)
{
    setType(getClassType());
    setName(name);
    if (env != nullptr)
        gList::append(&env->constraints, this);
}

tnConstraint::~tnConstraint()
{
    if (env != nullptr)
        deletecirclistdata(&env->constraints, this, nullptr, nullptr);
}

tnConstraint* tnConstraint::resolve(gList* node)
{
    return node ? static_cast<tnConstraint*>(node->data) : nullptr;
}

int tnConstraint::setName(const char* name)
{
    const std::string base = name ? name : "C";
    std::string candidate = name ? name : "C0";
    if (getName() != nullptr && candidate == getName())
        return 1;
    gList* others = env ? env->constraints : nullptr;
    for (int n = 1; tnObject::find(others, candidate.c_str()) != nullptr; n++)
        candidate = base + std::to_string(n);
    tnObject::setName(candidate.c_str());
    setFullName(nullptr, candidate.c_str());
    return 1;
}

void tnConstraint::setGoalSite(tnSite* site) { m_goal.set(site); }

void tnConstraint::setGoalNode(tnSegment* segment, int node)
{
    m_goal.setItem(tnValue::V_NODE, segment, node);
}

void tnConstraint::setGoalFace(tnSegment* segment, int face)
{
    m_goal.setItem(tnValue::V_FACE, segment, face);
}

void tnConstraint::setGoalRelativeSegment(tnSegment* segment, gMatrix* m)
{
    m_goal.set(segment);
    if (segment == nullptr || m == nullptr)
        return;
    gMatrix inverse;
    segment->getGlobal(inverse);
    inverse.inverse();
    m_displacement = *m;
    m_displacement.mult(inverse);
    setTimestamp();
}

// The hold goal keeps the whole transform; the objective-dependent filling comes with the solver.
void tnConstraint::setGoalTransform(gMatrix* m) { m_goal.set(m); }

tnSite* tnConstraint::getGoalSite() const
{
    return m_goal.kind == tnValue::V_SITE ? static_cast<tnSite*>(m_goal.ref.object) : nullptr;
}

tnSegment* tnConstraint::getGoalSegment() const
{
    switch (m_goal.kind) {
    case tnValue::V_SEGMENT:
    case tnValue::V_NODE:
    case tnValue::V_FACE:
        return static_cast<tnSegment*>(m_goal.ref.object);
    default:
        return nullptr;
    }
}

void tnConstraint::setBehavior(int on)
{
    m_flags = on ? (m_flags | CF_BEHAVIOR) : (m_flags & ~CF_BEHAVIOR);
}
