/*
 * Drives a set of joints from one shared parameter vector. SetGroupPara stores new parameters and
 * UpdateGroup reuses the stored ones; both run driveMembers, which has each member's angle
 * function turn the parameters into joint values and hands them to SetJointAngles. GF_BUSY is up
 * during that pass, so SetGroupValid calls made meanwhile change nothing, and GF_VALID is set at
 * its end. Limits are rows of n coefficients followed by one bound, and GetGroupLimits solves them
 * for a single parameter. Members refer to joints and joints point back to the group, so both
 * sides must be undone together.
 */
#include "tnGroupJoints.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "gList.h"
#include "tnChannel.h"
#include "tnFigureImp.h"
#include "tnFinite.h"
#include "tnFiniteValues.h"
#include "tnJointFunctions.h"
#include "tnJointImp.h"
#include "tnMessages.h"

namespace {

// A member function writes at most six values: one per DOF of its joint.
constexpr int kMemberValues = 6;

}  // namespace

tnGroupJoints::tnGroupJoints(const char* name, int n, tnFigureImp* figure) : m_figure(figure)
{
    // Naming comes before the append, so the list searched for a unique name does not yet hold
    // this group.
    setName(name);
    setFullName(m_figure ? m_figure->getName() : nullptr, getName());
    if (m_figure)
        gList::append(m_figure->groupsRef(), this);
    if (n > 0)
        m_parameters.assign(n, 0.0f);
}

// A group that goes leaves its figure's group list, so no walk over the groups reaches it.
tnGroupJoints::~tnGroupJoints()
{
    unlinkJoints();
    if (m_figure)
        deletecirclistdata(m_figure->groupsRef(), this, nullptr, nullptr);
}

// Joints left pointing at a deleted group would reach it from setAngles; members that moved to
// another figure (a split) are reached through the member list.
void tnGroupJoints::unlinkJoints()
{
    auto unlink = [this](tnJoint* joint) {
        auto* imp = static_cast<tnJointImp*>(joint);
        // A joint that has since been given to another group keeps that link.
        if (imp && imp->getGroup() == this)
            imp->setGroup(nullptr, 0);
    };
    for (const Member& member : m_members)
        unlink(static_cast<tnJointImp*>(member.joint.get()));
    if (m_figure)
        for (tnJoint* joint : gList::snapshot<tnJoint>(m_figure->getJoints()))
            unlink(joint);
}

int tnGroupJoints::setName(const char* name)
{
    std::string cut;
    if (!admitName(name, cut, "group"))
        return 0;
    // The channel is looked up under the old full name, so this must come before the name changes;
    // the rename below then carries it over.
    tnChannel* channel = FindChannel(tarnchannels, getFullName(), this);
    if (name) {
        const std::string unique = tnObject::uniqueNameFor(
            name, m_figure ? m_figure->getGroups() : nullptr, NAME_MAX_LENGTH + 1);
        tnObject::setName(unique.c_str());
    }
    setFullName(m_figure ? m_figure->getName() : nullptr, getName());
    if (channel)
        channel->rename(getFullName());
    return 1;
}

void tnGroupJoints::setParameterCount(int n)
{
    n = std::max(n, 0);
    const int old = getParameterCount();
    if (n == old)
        return;
    // Each row is rebuilt because its bound sits after the last coefficient and moves with n.
    // Going from 2 to 3 parameters, {a, b, r} becomes {a, b, 0, r}; going from 2 to 1 it becomes
    // {a, r}.
    std::vector<float> rows(static_cast<size_t>(m_rowCount) * (n + 1), 0.0f);
    for (int i = 0; i < m_rowCount; ++i) {
        const float* from = &m_limits[static_cast<size_t>(i) * (old + 1)];
        float* to = &rows[static_cast<size_t>(i) * (n + 1)];
        std::copy(from, from + std::min(old, n), to);
        to[n] = from[old];
    }
    m_limits.swap(rows);
    m_parameters.resize(n, 0.0f);
    // Empty weights mean none were set and stay empty; otherwise an added parameter gets weight 1.
    if (!m_weights.empty())
        m_weights.resize(n, 1.0f);
}

void tnGroupJoints::setLimitRows(int m, const float* rows)
{
    if (m <= 0 || !rows) {
        m_rowCount = 0;
        m_limits.clear();
        return;
    }
    // The array must hold m rows of parameter count + 1 floats. Values that fail the check leave
    // the former rows in place.
    if (!finiteValues(rows, m * (getParameterCount() + 1), "setLimitRows", getName()))
        return;
    m_rowCount = m;
    m_limits.assign(rows, rows + static_cast<size_t>(m) * (getParameterCount() + 1));
}

void tnGroupJoints::setParameterWeights(const float* weights)
{
    if (weights && !finiteValues(weights, getParameterCount(), "setParameterWeights", getName()))
        return;
    if (weights)
        m_weights.assign(weights, weights + getParameterCount());
    else
        m_weights.clear();
}

tnGroupJoints::Member* tnGroupJoints::getMember(int index)
{
    if (index < 0 || index >= getMemberCount())
        return nullptr;
    return &m_members[index];
}

int tnGroupJoints::addMember(tnJoint* joint, AngleFunction angles, DerivativeFunction derivative)
{
    m_members.push_back({joint, angles, derivative});
    // Every member array keeps three floats per member, the new ones 0. Growing may move the
    // storage, so pointers from getMemberArray must be fetched again afterwards.
    for (std::vector<float>& values : m_memberArrays)
        values.resize(m_members.size() * 3, 0.0f);
    return getMemberCount() - 1;
}

void tnGroupJoints::clearMembers()
{
    // Unlinking walks m_members, so it has to run before the list is emptied.
    unlinkJoints();
    m_members.clear();
    for (std::vector<float>& values : m_memberArrays)
        values.clear();
}

void tnGroupJoints::forgetJoint(tnJoint* joint)
{
    for (Member& member : m_members)
        if (member.joint.address() == joint)
            member.joint.reset();
}

float* tnGroupJoints::getMemberArray(MemberArray which)
{
    // The value indexes m_memberArrays directly, hence the range check. Null is also returned,
    // without a message, while the array is empty.
    if (which < BASE_ANGLES || which > LOWER_TARGETS) {
        error("group %s: no member array %d\n", getFullName() ? getFullName() : "",
              static_cast<int>(which));
        return nullptr;
    }
    std::vector<float>& values = m_memberArrays[which];
    return values.empty() ? nullptr : values.data();
}

void tnGroupJoints::setMemberRange(int16_t first, int16_t last)
{
    m_first = first;
    m_last = last;
}

int tnGroupJoints::driveMembers(const float* parameters)
{
    int sum = 0;
    for (const Member& member : m_members) {
        tnJoint* joint = member.joint.get();
        if (!joint || !member.angles)
            continue;
        // Zeroed afresh for each member, so an entry its function leaves unwritten reads 0 and not
        // the previous joint's value.
        float values[kMemberValues] = {};
        member.angles(this, values, parameters);
        sum += SetJointAngles(joint, values, 1);
    }
    return sum;
}

// A dry run of driveMembers: it computes the same values but sets no joint, and stops at the first
// member whose result is not finite.
bool tnGroupJoints::drivesFinite(const float* parameters)
{
    for (const Member& member : m_members) {
        if (!member.joint.get() || !member.angles)
            continue;
        float values[kMemberValues] = {};
        member.angles(this, values, parameters);
        if (!allFinite(values, kMemberValues))
            return false;
    }
    return true;
}

// ---- the flat functions ----

int GetGroupLimits(tnGroupJoints* group, float* low, float* high, int k)
{
    // A null group counts as having no parameters, so the range check below turns it away before
    // it is dereferenced.
    const int n = group ? group->getParameterCount() : 0;
    // A parameter the group does not have is bounded by nothing.
    if (k < 0 || k >= n) {
        error("unbounded shoulder limits\n");
        return 0;
    }
    const float* parameters = group->getParameters();
    const float* rows = group->getLimitRows();
    float lo = -1e30f;
    float hi = 1e30f;
    for (int i = 0; i < group->getLimitRowCount(); ++i) {
        // A row demands that the sum of row[j] * parameters[j] be at most row[n]. With the others
        // held fixed, row {2, 1, 10}, k = 0 and parameters[1] = 4 give s = 4 and an upper limit of
        // (10 - 4) / 2 = 3. A negative coefficient flips the inequality and yields a lower limit
        // instead.
        const float* row = rows + static_cast<size_t>(i) * (n + 1);
        float s = 0.0f;
        for (int j = 0; j < n; ++j)
            if (j != k)
                s += row[j] * parameters[j];
        const float c = row[k];
        // A coefficient this small bounds nothing.
        if (c < -1e-10f)
            lo = std::max(lo, (row[n] - s) / c);
        else if (c > 1e-10f)
            hi = std::min(hi, (row[n] - s) / c);
    }
    // Both sides must have been bounded by some row; otherwise the call fails and leaves *low and
    // *high untouched.
    if (lo < -1e20f || hi > 1e20f) {
        error("unbounded shoulder limits\n");
        return 0;
    }
    *low = lo;
    *high = hi;
    return 1;
}

int UpdateGroup(tnGroupJoints* group)
{
    if (!group)
        return 0;
    // Busy goes up before the joints are set and comes down only after the last one.
    group->m_flags |= tnGroupJoints::GF_BUSY;
    int sum = group->driveMembers(group->getParameters());
    group->m_flags &= ~tnGroupJoints::GF_BUSY;
    group->m_flags |= tnGroupJoints::GF_VALID;
    return sum;
}

void SetGroupValid(tnGroupJoints* group, int valid)
{
    if (!group || group->isBusy())
        return;
    if (valid & 1)
        group->m_flags |= tnGroupJoints::GF_VALID;
    else
        group->m_flags &= ~tnGroupJoints::GF_VALID;
}

int GetGroupValid(tnGroupJoints* group)
{
    return (group && (group->getGroupFlags() & tnGroupJoints::GF_VALID)) ? 1 : 0;
}

int GetGroupPara(tnGroupJoints* group, float* out)
{
    if (!group)
        return 0;
    // The count is returned even when out is null, so a caller can ask for the size first.
    const int n = group->getParameterCount();
    if (out && n)
        std::copy(group->getParameters(), group->getParameters() + n, out);
    return n;
}

int GetParaLimits(tnGroupJoints* group, float* out)
{
    if (!group)
        return 0;
    const int m = group->getLimitRowCount();
    if (out && m) {
        // The result is the number of rows, but out needs room for rows times (parameter count +
        // 1) floats.
        const size_t count = static_cast<size_t>(m) * (group->getParameterCount() + 1);
        std::copy(group->getLimitRows(), group->getLimitRows() + count, out);
    }
    return m;
}

int SetGroupPara(tnGroupJoints* group, const float* values)
{
    if (!group || !values)
        return 0;
    // Checked before any flag or parameter changes, so refused input leaves the group as it was.
    if (!finiteValues(values, group->getParameterCount(), "SetGroupPara", group->getName()))
        return 0;
    group->m_flags |= tnGroupJoints::GF_BUSY;
    group->m_flags &= ~tnGroupJoints::GF_VALID;
    // The members read the caller's values, which may be the parameter array itself.
    if (group->getParameters() != values)
        std::copy(values, values + group->getParameterCount(), group->getParameters());
    group->driveMembers(values);
    group->m_flags &= ~tnGroupJoints::GF_BUSY;
    group->m_flags |= tnGroupJoints::GF_VALID;
    return 1;
}

void DeleteGroup(tnGroupJoints* group) { delete group; }
