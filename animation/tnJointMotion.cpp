#include "tnJointMotion.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "MotionValues.h"
#include "gList.h"
#include "tnDOF.h"
#include "tnEval.h"
#include "tnFigure.h"
#include "tnFinite.h"
#include "tnJointFunctions.h"
#include "tnJointImp.h"
#include "tnMotionText.h"
#include "tnMotionWatch.h"
#include "tnValue.h"
#include "tnWriter.h"

namespace {

constexpr float TURN = 6.28318f;

// The DOF kinds of a joint in chain order, the order of its value rows. (The joint's kind cache is
// in tree order, the reverse of the chain for most joints.)
std::vector<char> kindsOf(tnJointImp* joint)
{
    if (joint->isRootJoint())
        return {'t', 't', 't', 'r', 'r', 'r'};
    std::vector<char> kinds;
    for (tnDOF* dof = joint->getDOFs(); dof && kinds.size() < tnJointMotion::ROW; dof = dof->next)
        kinds.push_back(dof->kind);
    return kinds;
}

// A stand-alone DOF chain of those kinds holding the row's values, for the language's writers and
// converters; the joint itself is not touched.
std::vector<tnDOF> rowChain(const std::vector<char>& kinds, const float* row)
{
    std::vector<tnDOF> chain(kinds.size());
    for (size_t i = 0; i < chain.size(); ++i) {
        std::memset(&chain[i], 0, sizeof(tnDOF));
        chain[i].kind = kinds[i];
        chain[i].value = row[i];
        chain[i].axis[i % 3] = 1.0f;
        chain[i].next = i + 1 < chain.size() ? &chain[i + 1] : nullptr;
        chain[i].prev = i > 0 ? &chain[i - 1] : nullptr;
    }
    return chain;
}

// The value at progress v from s to e, the short way round a full turn when the DOF has no upper
// limit to keep it from wrapping.
float between(float s, float e, float v, char kind, float upper)
{
    const float d0 = std::abs(e - s);
    const float d1 = std::abs(e - (s + TURN));
    const float d2 = std::abs((e + TURN) - s);
    if ((d1 > d0 && d2 > d0) || kind == 't' || upper != 0.0f)
        return s + (e - s) * v;
    if (d2 > d1)
        return (s + TURN) + (e - (s + TURN)) * v;
    return s + ((e + TURN) - s) * v;
}

}  // namespace

tnJointMotion::tnJointMotion(const char* name) : tnMotion(name, 19) {}

int tnJointMotion::addJoint(tnJoint* joint)
{
    if (!joint || m_count >= MAX_JOINTS)
        return 0;
    m_joints[m_count++] = static_cast<tnJointImp*>(joint);
    // A joint of another figure is watched as well as the first joint's figure.
    observeObject(joint);
    return 1;
}

int tnJointMotion::addFigureJoints(tnFigure* figure, int takeCurrent)
{
    if (!figure)
        return 0;
    for (tnJoint* joint : gList::snapshot<tnJoint>(figure->getJoints())) {
        if (joint->getNDOFs() < 1)
            continue;
        if (!addJoint(joint))
            return 0;
        if (takeCurrent)
            GetJointAngles(joint, m_end[m_count - 1], 0);
    }
    return 1;
}

int tnJointMotion::setNthAngle(int n, const float* angles)
{
    if (n < 0 || n > m_count || n >= MAX_JOINTS || !angles ||
        !finiteMotionValues(this, allFinite(angles, ROW)))
        return 0;
    std::copy(angles, angles + ROW, m_end[n]);
    return 1;
}

tnJoint* tnJointMotion::getNthJoint(int n) const
{
    return n >= 0 && n < m_count ? m_joints[n] : nullptr;
}

const float* tnJointMotion::row(const float (*rows)[ROW], int n, float* out) const
{
    if (n < 0 || n >= m_count)
        return nullptr;
    if (out)
        std::copy(rows[n], rows[n] + ROW, out);
    return rows[n];
}

const float* tnJointMotion::getNthStartAngles(int n, float* out) const { return row(m_start, n, out); }
const float* tnJointMotion::getNthEndAngles(int n, float* out) const { return row(m_end, n, out); }

int tnJointMotion::preaction()
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const MotionWatch watch(this);
    if (!watch.standing())
        return 0;
    for (int i = 0; i < m_count; ++i)
        GetJointAngles(m_joints[i], m_start[i], 0);
    return 1;
}

int tnJointMotion::apply(long frame)
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const MotionWatch watch(this);
    if (!watch.standing())
        return 0;
    const float v = velocitycontrol(getVelocityControl(), timeFraction(frame));
    for (int i = 0; i < m_count; ++i) {
        tnJointImp* joint = m_joints[i];
        float upper[ROW] = {};
        joint->getUpperLimits(upper, 0);
        const std::vector<char> kinds = kindsOf(joint);
        float values[ROW] = {};
        const int n = std::min(joint->getNDOFs(), ROW);
        for (int k = 0; k < n; ++k) {
            const char kind = k < static_cast<int>(kinds.size()) ? kinds[k] : 'r';
            values[k] = between(m_start[i][k], m_end[i][k], v, kind, upper[k]);
        }
        SetJointAngles(joint, values, 0);
    }
    return 1;
}

// The end rows are written as the language writes a joint's displacement, straight from the rows.
int tnJointMotion::sprint(char** cursor)
{
    RecordArgumentInt(cursor, m_count);
    RecordString(cursor, "\n\t");
    for (int i = 0; i < m_count; ++i) {
        tnJointImp* joint = m_joints[i];
        const std::string name = std::string("(joint)") + (joint->getFullName() ? joint->getFullName() : "");
        RecordArgument(cursor, name.c_str());
        RecordString(cursor, "\n\t");
        std::vector<tnDOF> chain = rowChain(kindsOf(joint), m_end[i]);
        std::string text(chain.size() * 64 + 8, '\0');
        sprintdisplacement(&text[0], chain.empty() ? nullptr : chain.data());
        RecordArgument(cursor, text.c_str());
        RecordString(cursor, "\n\t");
    }
    return 1;
}

int tnJointMotion::scan(tnValue* list)
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const MotionWatch watch(this);
    if (!watch.standing())
        return 0;
    float number = 0.0f;
    if (!GetValue(&list, tnValue::V_NUMBER, &number))
        return 0;
    // Checked as a float: a count beyond an int would not convert.
    if (!(number >= 0.0f && number < MAX_JOINTS + 1.0f))
        return 0;
    const int count = static_cast<int>(number);
    m_count = 0;
    for (int i = 0; i < count; ++i) {
        tnJointImp* joint = nullptr;
        if (!GetValue(&list, tnValue::V_JOINT, &joint) || !joint || !addJoint(joint))
            return 0;
        tnValue values;
        float row[ROW] = {};
        if (list && evalval(&values, list) != tnValue::V_UNDEFINED)
            valtovec(row, ROW, &values);
        list = list ? list->next : nullptr;
        std::vector<tnDOF> chain = rowChain(kindsOf(joint), row);
        if (!chain.empty())
            convertangledegrees(chain.data(), row);
        setNthAngle(i, row);
    }
    return init();
}

int tnJointMotion::init()
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const MotionWatch watch(this);
    if (!watch.standing())
        return 0;
    if (m_count > 0)
        setFigure(m_joints[0]->getFigure());
    description("%d joint(s)", m_count);
    return tnMotion::init();
}

tnMotion* CreateJointMotion(const char* name, tnFigure* figure)
{
    auto* motion = new tnJointMotion(name);
    motion->setFigure(figure);
    return motion;
}
