// The flat joint functions: limits and physical values, axes and weights, strengths and values.
#include "tnJointFunctions.h"

#include <cmath>
#include <vector>

#include "DofPhys.h"
#include "tnArguments.h"
#include "tnEval.h"
#include "tnFinite.h"
#include "tnGroupJoints.h"
#include "tnJointImp.h"
#include "tnMessages.h"
#include "tnNameText.h"
#include "tnScene.h"
#include "tnTransforms.h"
#include "tnValue.h"

namespace {

constexpr double DEGREES_PER_RADIAN = 57.29578049;
// The solver's scale of a translation against a rotation; not the degree factor above.
constexpr float TRANSLATION_WEIGHT = 57.29371f;
constexpr float STRENGTH_SCALE = 32.1522309711f;

tnDOF* lastDOF(tnDOF* dof)
{
    while (dof && dof->next)
        dof = dof->next;
    return dof;
}

// Tree order: from the root site outward, first to last with negated axes for a reversed joint.
std::vector<tnDOF*> treeOrder(tnJointImp* joint, bool& negate)
{
    std::vector<tnDOF*> dofs;
    negate = joint->isReverse() != 0;
    // A reversed joint's chain already runs outward from the root site; otherwise it is walked
    // back from its last record, so prev must mirror next throughout.
    if (negate) {
        for (tnDOF* dof = joint->getDOFs(); dof; dof = dof->next)
            dofs.push_back(dof);
    } else {
        for (tnDOF* dof = lastDOF(joint->getDOFs()); dof; dof = dof->prev)
            dofs.push_back(dof);
    }
    return dofs;
}

void ensureAxisCaches(tnJointImp* joint, int n)
{
    // Three floats and one char per DOF, 18 and 6 for a root joint. Reuse relies on clearDOFs and
    // appendDOF dropping the arrays when the chain changes, and the joint frees them with
    // delete[], so they must come from new[].
    if (joint->getAxisCache() == nullptr && n > 0)
        joint->setAxisCaches(new float[3 * n], new char[n]);
}

void rootAxes(tnJointImp* joint)
{
    float* axes = joint->getAxisCache();
    char* kinds = joint->getKindCache();
    for (int i = 0; i < 6; ++i) {
        // Three translations, then three rotations, along X, Y and Z: i = 4 gives kind 'r' and 4 %
        // 3 = 1, so the axis is (0, 1, 0).
        kinds[i] = i < 3 ? 't' : 'r';
        for (int j = 0; j < 3; ++j)
            axes[3 * i + j] = j == i % 3 ? 1.0f : 0.0f;
    }
}

// Stiffness 0.25 leaves a rotation 0.75 and a translation 0.75 x 57.29371, about 42.97; stiffness
// 1 gives 0. The flag is raised but not cleared here, so one telling DOF is enough and the caller
// must start it at false.
float weightOf(const tnDOF* dof, bool& informative)
{
    float weight = 1.0f;
    if (dof->phys && dof->phys->stiffness > 0.0f) {
        weight = 1.0f - dof->phys->stiffness;
        informative = true;
    }
    if (dof->kind == 't') {
        weight *= TRANSLATION_WEIGHT;
        informative = true;
    }
    return weight;
}

// Fills the axis and kind caches in tree order; the weights into weights; whether they say more
// than "all 1".
bool chainAxes(tnJointImp* joint, std::vector<float>& weights)
{
    float* axes = joint->getAxisCache();
    char* kinds = joint->getKindCache();
    bool negate = false;
    bool informative = false;
    std::vector<tnDOF*> dofs = treeOrder(joint, negate);
    for (size_t i = 0; i < dofs.size(); ++i) {
        kinds[i] = dofs[i]->kind;
        for (int j = 0; j < 3; ++j)
            axes[3 * i + j] = negate ? -dofs[i]->axis[j] : dofs[i]->axis[j];
        weights.push_back(weightOf(dofs[i], informative));
    }
    return informative;
}

void storeWeights(tnJointImp* joint, const std::vector<float>& weights)
{
    // An existing array is overwritten in place; its length still fits because a changed chain
    // sets the cache to null.
    if (joint->getWeightCache() == nullptr)
        joint->setWeightCache(new float[weights.size()]);
    float* cache = joint->getWeightCache();
    for (size_t i = 0; i < weights.size(); ++i)
        cache[i] = weights[i];
}

// The value expanded into out (at most n floats), each float written scaled; the element count.
int strengthInto(tnValue* value, float* out, int n)
{
    int count = valtovec(out, n, value);
    // Bounded by n as well as by the count, so that a longer value is not scaled past the caller's
    // buffer.
    for (int i = 0; i < count && i < n; ++i)
        out[i] *= STRENGTH_SCALE;
    return count;
}

bool ownsDOF(tnJointImp* joint, const tnDOF* wanted)
{
    for (tnDOF* dof = joint->getDOFs(); dof; dof = dof->next)
        if (dof == wanted)
            return true;
    return false;
}

// A changed value makes the cached displacement stale and what lies beyond it out of date.
void valuesChanged(tnJointImp* joint, bool always)
{
    joint->setNodeFlag(tnNode::NF_VALID, 0);
    if (always)
        outofdatefromjoint(joint);
    else
        jointmoved(joint);
}

}  // namespace

// ---- limits, tolerances and physical values ----

int SetJointLimits(tnJointImp* joint, const float* lower, const float* upper)
{
    if (!tnGiven(joint, "SetJointLimits", "joint"))
        return 0;
    // Neither side is taken when the other is refused.
    const int n = countdofs(joint->getDOFs());
    // The two setters each check their own side only, so without this test a bad upper array would
    // be refused after the lower limits had changed. A null side passes and leaves its limits
    // alone. The chain is counted because getNDOFs answers 6 for a root joint.
    if ((lower != nullptr && !allFinite(lower, n)) || (upper != nullptr && !allFinite(upper, n))) {
        error("SetJointLimits: joint %s: a limit that is not finite is refused\n",
              orEmpty(joint->getFullName()));
        return 0;
    }
    joint->setLowerLimits(lower);
    joint->setUpperLimits(upper);
    return 1;
}

int GetJointLimits(tnJointImp* joint, float* lower, float* upper, long order)
{
    if (!tnGiven(joint, "GetJointLimits", "joint"))
        return 0;
    int o = order != 0 ? 1 : 0;
    int lowerCount = joint->getLowerLimits(lower, o);
    int upperCount = joint->getUpperLimits(upper, o);
    return lowerCount == upperCount ? lowerCount : 0;
}

int SetJointTolerance(tnJointImp* joint, const float* values)
{
    if (!tnGiven(joint, "SetJointTolerance", "joint"))
        return 0;
    // Null values change nothing and still give 1; a value that is not finite gives 0 with no
    // tolerance changed. The rest, stiffness and damping setters below follow the same rule.
    return joint->setTolerance(values) != 0 ? 1 : 0;
}

int GetJointTolerance(tnJointImp* joint, float* values)
{
    if (!tnGiven(joint, "GetJointTolerance", "joint"))
        return 0;
    joint->getTolerance(values);
    return 1;
}

int SetJointRest(tnJointImp* joint, const float* values)
{
    if (!tnGiven(joint, "SetJointRest", "joint"))
        return 0;
    return joint->setRest(values) != 0 ? 1 : 0;
}

int GetJointRest(tnJointImp* joint, float* values)
{
    if (!tnGiven(joint, "GetJointRest", "joint"))
        return 0;
    joint->getRest(values);
    return 1;
}

int SetJointStiffness(tnJointImp* joint, const float* values)
{
    if (!tnGiven(joint, "SetJointStiffness", "joint"))
        return 0;
    // Values above 1 are stored as 1, which keeps 1 - stiffness in weightOf from going negative.
    return joint->setStiffness(values) != 0 ? 1 : 0;
}

int GetJointStiffness(tnJointImp* joint, float* values)
{
    if (!tnGiven(joint, "GetJointStiffness", "joint"))
        return 0;
    joint->getStiffness(values);
    return 1;
}

int SetJointDamp(tnJointImp* joint, const float* values)
{
    if (!tnGiven(joint, "SetJointDamp", "joint"))
        return 0;
    return joint->setDamp(values) != 0 ? 1 : 0;
}

int GetJointDamp(tnJointImp* joint, float* values)
{
    if (!tnGiven(joint, "GetJointDamp", "joint"))
        return 0;
    joint->getDamp(values);
    return 1;
}

int GetJointStrength(tnJointImp* joint, float* positive, float* negative)
{
    if (!tnGiven(joint, "GetJointStrength", "joint"))
        return 0;
    int n = joint->getNDOFs();
    int count = 0;
    if (positive) {
        if (joint->getPositiveStrength() == nullptr)
            return 0;
        count = strengthInto(joint->getPositiveStrength(), positive, n);
    }
    if (negative) {
        if (joint->getNegativeStrength() == nullptr)
            return 0;
        // With both sides asked for, the count returned is the negative one, and a missing
        // negative strength gives 0 after positive has already been filled.
        count = strengthInto(joint->getNegativeStrength(), negative, n);
    }
    return count;
}

// A joint without DOFs gets no caches: nothing is written and the count is 0.
int GetJointAxes(tnJointImp* joint)
{
    if (!tnGiven(joint, "GetJointAxes", "joint"))
        return 0;
    int n = joint->getNDOFs();
    ensureAxisCaches(joint, n);
    std::vector<float> weights;
    bool informative = false;
    if (joint->isRootJoint())
        rootAxes(joint);
    else if (joint->getAxisCache() != nullptr)
        informative = chainAxes(joint, weights);
    // A null weight cache stands for weights of 1, so old weights must be dropped when a root
    // joint or a chain of rotations without stiffness has nothing to add.
    if (informative)
        storeWeights(joint, weights);
    else
        joint->setWeightCache(nullptr);
    return n;
}

// ---- values ----

int GetJointAngles(tnJoint* joint, float* values, long order)
{
    if (!tnGiven(joint, "GetJointAngles", "joint"))
        return 0;
    // Any order other than 0 means tree order. A root joint gives 6 values, its translation and
    // then its XYZ rotations, taken from the displacement rather than from DOF records.
    return joint->getAngles(values, order != 0 ? 1 : 0);
}

int GetJointAnglesDeg(tnJointImp* joint, float* values)
{
    if (!tnGiven(joint, "GetJointAnglesDeg", "joint"))
        return 0;
    // Order 0 matches the walk below, so values[n] belongs to the DOF in hand. Rotations are
    // scaled, 1.5708 becoming about 90, and translations stay as they are.
    joint->getAngles(values, 0);
    if (joint->isRootJoint())
        return 0;
    int n = 0;
    for (tnDOF* dof = joint->getDOFs(); dof; dof = dof->next, ++n)
        if (dof->kind == 'r' && values)
            values[n] = static_cast<float>(values[n] * DEGREES_PER_RADIAN);
    return n;
}

int SetJointAngles(tnJoint* joint, const float* values, long order)
{
    if (!tnGiven(joint, "SetJointAngles", "joint"))
        return -1;
    // The result is -1 when nothing was taken, 0 when some new value lay outside limits in force,
    // and 1 otherwise. With one DOF and no group, a new value outside gives -1, not 0.
    return joint->setAngles(values, order != 0 ? 1 : 0);
}

int SetJointDOF(tnJointImp* joint, tnDOF* dof, float value)
{
    if (!tnGiven(joint, "SetJointDOF", "joint") || !tnGiven(dof, "SetJointDOF", "DOF"))
        return 0;
    if (!ownsDOF(joint, dof)) {
        error("SetJointDOF: joint %s has no such DOF\n", orEmpty(joint->getFullName()));
        return 0;
    }
    if (!std::isfinite(value)) {
        error("SetJointDOF: joint %s: a value that is not finite is refused\n",
              orEmpty(joint->getFullName()));
        return 0;
    }
    // This write goes past setAngles, so limits are not applied, and the displacement must be
    // marked stale and the change passed on by hand.
    dof->value = value;
    joint->setNodeFlag(tnNode::NF_VALID, 0);
    joint->setTimestamp();
    jointmoved(joint);
    return 1;
}

// Limit springs keep their neutral value in each DOF's tolerance.
int ResetJoint(tnJointImp* joint)
{
    if (!tnGiven(joint, "ResetJoint", "joint"))
        return 0;
    bool springs = *joint->getLimitSprings() != nullptr;
    for (tnDOF* dof = joint->getDOFs(); dof; dof = dof->next)
        dof->value = springs ? dof->tolerance : 0.0f;
    valuesChanged(joint, true);
    // The group's parameters go back to 0 with the joint; the values of its other members are not
    // written here.
    if (tnGroupJoints* group = joint->getGroup()) {
        float* parameters = group->getParameters();
        for (int i = 0; i < group->getParameterCount(); ++i)
            parameters[i] = 0.0f;
    }
    joint->setTimestamp();
    return 1;
}

int ResetJointToPrevious(tnJointImp* joint)
{
    if (!tnGiven(joint, "ResetJointToPrevious", "joint"))
        return 0;
    // Previous values are put back without a limit test, and a group's parameters are left alone.
    for (tnDOF* dof = joint->getDOFs(); dof; dof = dof->next)
        dof->value = dof->previousValue;
    valuesChanged(joint, false);
    return 1;
}
