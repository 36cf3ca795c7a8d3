#include "ConstraintRows.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "ConstraintSet.h"
#include "tnGroupJoints.h"
#include "tnJointFunctions.h"
#include "tnJointImp.h"
#include "tnMessages.h"

namespace {

// The single-precision value just below 2 pi: limits of 0 and this wrap over a full turn.
constexpr float WRAP_UPPER = 6.283185f;
constexpr float CHANGE = 1e-6f;

// Limits of 0 and 0 (or any lower not below upper) are not in force: the DOF moves freely.
bool inForce(float lower, float upper) { return lower < upper; }

// A joint's values and limits in tree order. The storage only grows, so that one record can be
// read again for each joint.
struct JointValues {
    std::vector<float> value, lower, upper;
    int count = 0;

    JointValues() = default;
    explicit JointValues(tnJointImp* joint) { read(joint); }
    void read(tnJointImp* joint)
    {
        count = joint->getNDOFs() > 0 ? joint->getNDOFs() : 0;
        size_t n = static_cast<size_t>(count);
        if (value.size() < n) {
            value.resize(n);
            lower.resize(n);
            upper.resize(n);
        }
        std::fill(value.begin(), value.begin() + count, 0.0f);
        std::fill(lower.begin(), lower.begin() + count, 0.0f);
        std::fill(upper.begin(), upper.begin() + count, 0.0f);
        GetJointAngles(joint, value.data(), 1);
        GetJointLimits(joint, lower.data(), upper.data(), 1);
    }
    int size() const { return count; }
    int rowsNeeded() const
    {
        int rows = 0;
        for (int i = 0; i < size(); i++)
            rows += inForce(lower[i], upper[i]) ? 2 : 0;
        return rows;
    }
};

// Brings values outside the limits back in; true when a value was clamped (a wrap is not).
bool clampStart(JointValues& j)
{
    bool changed = false;
    for (int i = 0; i < j.size(); i++) {
        float lo = j.lower[i], up = j.upper[i];
        float& a = j.value[i];
        if (!inForce(lo, up))
            continue;
        bool wraps = lo == 0.0f && up == WRAP_UPPER;
        if (a <= lo) {
            if (wraps) {
                a = up - (lo - a);
                wraps = false;
            } else {
                a = lo;
                changed = true;
            }
        }
        if (a >= up) {
            if (wraps) {
                a = lo + (a - up);
            } else {
                a = up;
                changed = true;
            }
        }
    }
    return changed;
}

void setRow(ConstraintSet* set, int r, int var, float coeff, float bound)
{
    LimitRow& row = set->rows[static_cast<size_t>(r)];
    row.assign(1, LimitTerm{var, coeff});
    set->bounds[static_cast<size_t>(r)] = bound;
}

// Two rows per DOF in force: -x <= -lower and x <= upper.
int jointRows(ConstraintSet* set, const VariableBlock& block, float* x, bool solving, int r,
              bool& full)
{
    JointValues j(block.joint.get());
    if (clampStart(j) && solving)
        SetJointAngles(block.joint.get(), j.value.data(), 1);
    for (int i = 0; i < j.size() && i < block.count; i++)
        x[block.first + i] = j.value[i];
    int needed = j.rowsNeeded();
    // The product is the stricter test the row layout has always used.
    if (full || (needed > 0 && (r + 2) * (needed / 2) > SET_MAX_ROWS)) {
        full = true;
        return r;
    }
    for (int i = 0; i < j.size() && i < block.count; i++) {
        if (!inForce(j.lower[i], j.upper[i]))
            continue;
        setRow(set, r++, block.first + i, -1.0f, -j.lower[i]);
        setRow(set, r++, block.first + i, 1.0f, j.upper[i]);
    }
    return r;
}

// The group's limit table: row j reads sum over i of L[j][i] x parameter i <= L[j][k].
int groupRows(ConstraintSet* set, const VariableBlock& block, float* x, int r, bool& full)
{
    tnGroupJoints* group = block.joints.get();
    int k = GetGroupPara(group, nullptr);
    std::vector<float> p(static_cast<size_t>(k) + 1);
    GetGroupPara(group, p.data());
    for (int i = 0; i < k && i < block.count; i++)
        x[block.first + i] = p[static_cast<size_t>(i)];
    int m = GetParaLimits(group, nullptr);
    if ((k + 1) * m > GROUP_MAX_LIMIT_VALUES) {
        error("Too many constraints in one joint(group)\n");
        return -1;
    }
    if (full || r + m > SET_MAX_ROWS) {
        full = true;
        return r;
    }
    std::vector<float> L(static_cast<size_t>((k + 1) * m) + 1);
    GetParaLimits(group, L.data());
    for (int j = 0; j < m; j++, r++) {
        LimitRow& row = set->rows[static_cast<size_t>(r)];
        row.clear();
        for (int i = 0; i < k; i++)
            row.push_back(LimitTerm{block.first + i, L[static_cast<size_t>(j * (k + 1) + i)]});
        set->bounds[static_cast<size_t>(r)] = L[static_cast<size_t>(j * (k + 1) + k)];
    }
    return r;
}

}  // namespace

bool BlocksGone(const ConstraintSet* set)
{
    for (const VariableBlock& block : set->blocks)
        if (block.group ? block.joints.gone() : block.joint.gone())
            return true;
    return false;
}

// Blocks past the first that does not fit get no rows, but every variable gets its start value.
int BuildLimitRows(ConstraintSet* set, float* x, bool solving)
{
    int r = 0;
    bool full = false;
    for (const VariableBlock& block : set->blocks) {
        if (block.group ? block.joints.gone() : block.joint.gone())
            continue;
        r = block.group ? groupRows(set, block, x, r, full)
                        : jointRows(set, block, x, solving, r, full);
        if (r < 0)
            return -1;
    }
    set->rowCount = r;
    return r;
}

// The write-back runs at every trial point of the minimiser: its scratch values are sized once
// for the largest joint or group met and reused.
void StoreGroupValues(tnGroupJoints* group, float* values)
{
    static std::vector<float> current;
    int k = GetGroupPara(group, nullptr);
    if (current.size() < static_cast<size_t>(k) + 1)
        current.resize(static_cast<size_t>(k) + 1);
    GetGroupPara(group, current.data());
    bool differs = false;
    for (int i = 0; i < k; i++)
        differs = differs || std::fabs(values[i] - current[static_cast<size_t>(i)]) > CHANGE;
    // Members moved on their own no longer follow the parameters: they are driven from them, so
    // that the objective the minimiser sees is a function of its variables from the first point.
    if (differs || !GetGroupValid(group))
        SetGroupPara(group, values);
}

void StoreJointValues(tnJointImp* joint, float* values)
{
    static JointValues j;
    j.read(joint);
    bool differs = false;
    for (int i = 0; i < j.size(); i++) {
        differs = differs || std::fabs(values[i] - j.value[i]) > CHANGE;
        if (inForce(j.lower[i], j.upper[i])) {
            if (j.lower[i] > values[i])
                values[i] = j.lower[i];
            else if (values[i] > j.upper[i])
                values[i] = j.upper[i];
        }
    }
    if (differs)
        SetJointAngles(joint, values, 1);
}
