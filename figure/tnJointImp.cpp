#include "tnJointImp.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "DofPhys.h"
#include "gList.h"
#include "sgFactory.h"
#include "tnBoneStamps.h"
#include "tnChannel.h"
#include "tnDOF.h"
#include "tnFigureConstraints.h"
#include "tnFigureImp.h"
#include "tnFiniteValues.h"
#include "tnGroupJoints.h"
#include "tnJointPhys.h"
#include "tnMatrix.h"
#include "tnFinite.h"
#include "tnMessages.h"
#include "tnNameText.h"
#include "tnNames.h"
#include "tnRotation.h"
#include "tnScene.h"
#include "tnSegmentImp.h"
#include "tnSim.h"
#include "tnSiteImp.h"
#include "tnTransforms.h"
#include "tnType.h"
#include "tnValue.h"

tnType* tnJointImp::s_classType = nullptr;

namespace {

void deleteChannel(void* object, const char* name)
{
    if (name == nullptr)
        return;
    if (tnChannel* channel = FindChannel(tarnchannels, name, object)) {
        deletecirclistdata(&tarnchannels, channel, nullptr, nullptr);
        DeleteChannel(channel);
    }
}

void renameChannel(void* object, const char* oldName, const char* newName)
{
    if (tnChannel* channel = FindChannel(tarnchannels, oldName, object))
        channel->rename(newName);
}

// A NaN passes every limit test and an infinity every unlimited DOF: either would reach every
// transform beyond the joint.
bool finiteValues(tnJoint* joint, const float* values, int count, const char* routine)
{
    if (allFinite(values, count))
        return true;
    error("%s: joint %s: a value that is not finite is refused\n", routine,
          orEmpty(joint->getFullName()));
    return false;
}

}  // namespace

void tnJointImp::initClass() { s_classType = new tnType(tnNode::getClassType(), "tnJointImp"); }

tnType* tnJointImp::getClassType()
{
    if (s_classType == nullptr)
        initClass();
    return s_classType;
}

tnJointImp::tnJointImp(const char* name, tnFigureImp* figure)
    : m_figure(figure),
      m_first(nullptr),
      m_second(nullptr),
      m_rootSite(nullptr),
      m_jointFlags(0),
      m_dofs(nullptr),
      m_group(nullptr),
      m_pstrength(nullptr),
      m_nstrength(nullptr),
      m_ndofs(0),
      m_axisCache(nullptr),
      m_kindCache(nullptr),
      m_special(0),
      m_phys(nullptr),
      m_depth(0),
      m_weightCache(nullptr),
      m_memberIndex(0),
      m_limitSprings(nullptr),
      m_sg(nullptr)
{
    setType(getClassType());
    if (sg::factory)
        m_sg = sg::factory->sgMakeJoint(this);
    m_phys = new tnJointPhys(this);
    if (tnSim::isParserFigureOpt(figure)) {
        std::string cut;
        admitName(name, cut, "joint");
        tnObject::setName(name);
        setFullName(figure->getFullName(), name);
    } else {
        rename(name, false);
    }
}

tnJointImp::~tnJointImp()
{
    if (m_figure)
        m_figure->noteUnlisted(this, false);
    freeAxisCaches();
    delete[] m_weightCache;
    deleteChannel(this, getFullName());
    if (m_group) {
        deleteChannel(m_group, m_group->getFullName());
        // The group outlives its members when a joint is deleted on its own.
        m_group->forgetJoint(this);
    }
    delete m_sg;
    delete m_phys;
    freeChain();
    gList::destroy(&m_limitSprings, nullptr);
    m_bones.clear();
    freeval(m_pstrength);
    freeval(m_nstrength);
}

int tnJointImp::setName(const char* name) { return rename(name, true); }

int tnJointImp::rename(const char* name, bool follow)
{
    std::string cut;
    if (!admitName(name, cut, "joint"))
        return 0;
    tnFigureImp::PartRename renaming(m_figure, follow && name);
    std::string oldFullName = getFullName() ? getFullName() : "";
    bool hadFullName = getFullName() != nullptr;
    if (name) {
        const std::string unique = tnObject::uniqueNameFor(
            name, m_figure ? m_figure->getJoints() : nullptr, NAME_MAX_LENGTH + 1);
        const std::string oldName = getName() ? getName() : "";
        tnObject::setName(unique.c_str());
        if (m_figure)
            m_figure->partRenamed(this, oldName.c_str());
    }
    setFullName(m_figure ? m_figure->getName() : nullptr, getName());
    if (hadFullName)
        renameChannel(this, oldFullName.c_str(), getFullName());
    if (m_sg)
        m_sg->name(getFullName());
    return 1;
}

void tnJointImp::setTimestamp(long timestamp)
{
    tnObject::setTimestamp(timestamp);
    setMeshTimestamps();
}

void tnJointImp::setTimestamp()
{
    tnObject::setTimestamp();
    setMeshTimestamps();
}

void tnJointImp::definitionChanged()
{
    if (m_figure)
        m_figure->partChanged();
}

void tnJointImp::setMeshTimestamps()
{
    if (!m_bones.empty())
        stampBoneMeshes(m_figure, m_bones);
}

int tnJointImp::searchProperty(const char* name, tnValue* value)
{
    if (getProperty(name, value))
        return 1;
    return env ? env->searchProperty(name, value) : 0;
}

// ---- plain accessors ----

tnFigure* tnJointImp::getFigure() { return m_figure; }

tnSite* tnJointImp::getFromSite() { return m_rootSite; }

int tnJointImp::getFrozen() { return (m_jointFlags & JF_FROZEN) ? 1 : 0; }

int tnJointImp::getNDOFs() { return m_ndofs; }

int tnJointImp::isReverse() { return m_rootSite != m_first ? 1 : 0; }

tnSite* tnJointImp::getOtherSite(tnSite* site)
{
    if (site == m_first)
        return m_second;
    if (site == m_second)
        return m_first;
    return nullptr;
}

tnSite* tnJointImp::getToSite() { return isReverse() ? m_first : m_second; }

sgJoint* tnJointImp::getSG() { return m_sg; }

void tnJointImp::setSG(sgJoint* node)
{
    if (!m_sg)
        m_sg = node;
}

tnJointPhys* tnJointImp::getPhysical() { return m_phys; }

void tnJointImp::setRootJointFlag(int on)
{
    if (on) {
        m_jointFlags |= JF_ROOT;
        m_ndofs = 6;
        ConstraintChainsChanged(this);
    } else {
        m_jointFlags &= ~JF_ROOT;
        m_ndofs = countdofs(m_dofs);
        ConstraintChainsChanged(this);
    }
}

void tnJointImp::setWorkMark(int on)
{
    if (on)
        m_jointFlags |= JF_WORKMARK;
    else
        m_jointFlags &= ~JF_WORKMARK;
}

void tnJointImp::setExcluded(int on)
{
    if (getExcluded() == (on ? 1 : 0))
        return;
    m_jointFlags ^= JF_EXCLUDED;
    DropConstraintSetsOf({getFigure()});
}

void tnJointImp::setSite(int n, tnSite* site)
{
    if (n == 1)
        m_first = site;
    else
        m_second = site;
}

void tnJointImp::setAxisCaches(float* axes, char* kinds)
{
    freeAxisCaches();
    m_axisCache = axes;
    m_kindCache = kinds;
}

void tnJointImp::setWeightCache(float* weights)
{
    delete[] m_weightCache;
    m_weightCache = weights;
}

void tnJointImp::freeAxisCaches()
{
    delete[] m_axisCache;
    delete[] m_kindCache;
    m_axisCache = nullptr;
    m_kindCache = nullptr;
}

void tnJointImp::setGroup(tnGroupJoints* group, int memberIndex)
{
    m_group = group;
    m_memberIndex = memberIndex;
}

void tnJointImp::setPositiveStrength(tnValue* value)
{
    if (value != m_pstrength)
        freeval(m_pstrength);
    m_pstrength = value;
}

void tnJointImp::setNegativeStrength(tnValue* value)
{
    if (value != m_nstrength)
        freeval(m_nstrength);
    m_nstrength = value;
}

// ---- the DOF chain ----

void tnJointImp::freeChain()
{
    DeleteDof(m_dofs);
    m_dofs = nullptr;
}

template <class Visit>
void tnJointImp::forEachDOF(int order, Visit visit)
{
    // Tree order runs from the root site outward: last to first unless the joint is reversed.
    if (order && !isReverse()) {
        tnDOF* last = m_dofs;
        while (last && last->next)
            last = last->next;
        int i = 0;
        for (tnDOF* dof = last; dof; dof = dof->prev)
            visit(dof, i++);
        return;
    }
    int i = 0;
    for (tnDOF* dof = m_dofs; dof; dof = dof->next)
        visit(dof, i++);
}

// The caches GetJointAxes fills are sized for the chain; a changed chain drops them so that they
// are made again at the next use. The displacement kept is the one the values last set give, not
// an older one still cached: nothing moves.
int tnJointImp::clearDOFs()
{
    if (m_dofs && !getNodeFlag(NF_VALID))
        updatejoint(this);
    freeChain();
    m_ndofs = isRootJoint() ? 6 : 0;
    ConstraintChainsChanged(this);
    freeAxisCaches();
    setWeightCache(nullptr);
    setTimestamp();
    definitionChanged();
    return 1;
}

int tnJointImp::appendDOF(DOFType type, gVector& axis)
{
    // A root joint keeps its six values in its displacement, and buffers over a chain hold six.
    if (isRootJoint() || m_ndofs >= 6) {
        error("Joint '%s' has %d DOF's, can't append another\n",
              getFullName() ? getFullName() : "(nil)", m_ndofs);
        return 0;
    }
    if (!finiteValues(axis, "appendDOF", getFullName()))
        return 0;
    tnDOF* dof = NewDof(type == translational ? 't' : 'r', axis.v);
    // A DOF at 0 leaves a chain's product as it was, but a joint without DOFs held a displacement
    // of its own: from now on the chain decides it.
    bool firstDOF = m_dofs == nullptr;
    tnDOF* last = m_dofs;
    while (last && last->next)
        last = last->next;
    if (last) {
        last->next = dof;
        dof->prev = last;
    } else {
        m_dofs = dof;
    }
    ++m_ndofs;
    ConstraintChainsChanged(this);
    freeAxisCaches();
    setWeightCache(nullptr);
    setTimestamp();
    definitionChanged();
    if (firstDOF) {
        setNodeFlag(NF_VALID, 0);
        jointmoved(this);
    }
    return 1;
}

// A null buffer is skipped as the other value getters skip it: the count alone.
int tnJointImp::getAngles(float* values, int order)
{
    if (isRootJoint()) {
        if (values == nullptr)
            return 6;
        for (int i = 0; i < 3; ++i)
            values[i] = m_displacement.m[3][i];
        mattorot(values + 3, "XYZ", m_displacement.m);
        return 6;
    }
    if (m_dofs == nullptr)
        return 0;
    int n = 0;
    forEachDOF(order, [&](tnDOF* dof, int i) {
        if (values)
            values[i] = dof->value;
        ++n;
    });
    return n;
}

static tnDOF* nthDOF(tnDOF* dof, int n)
{
    for (int i = 0; dof && i < n; ++i)
        dof = dof->next;
    return n < 0 ? nullptr : dof;
}

int tnJointImp::getDOFAxis(int n, gVector& axis)
{
    tnDOF* dof = nthDOF(m_dofs, n);
    if (dof == nullptr)
        return 0;
    axis.set(dof->axis[0], dof->axis[1], dof->axis[2]);
    return 1;
}

tnJoint::DOFType tnJointImp::getDOFType(int n)
{
    tnDOF* dof = nthDOF(m_dofs, n);
    if (dof == nullptr)
        return static_cast<DOFType>(0);
    return dof->kind == 't' ? translational : rotational;
}

// The root joint's translations are unbounded; its rotations span a full turn either way.
static int rootLimits(float* values, float sign)
{
    if (values) {
        for (int i = 0; i < 3; ++i) {
            values[i] = sign * FLT_MAX;
            values[i + 3] = sign * 6.2831855f;
        }
    }
    return 6;
}

int tnJointImp::getLowerLimits(float* values, int order)
{
    if (isRootJoint())
        return rootLimits(values, -1.0f);
    int n = 0;
    forEachDOF(order, [&](tnDOF* dof, int i) {
        if (values)
            values[i] = dof->lower;
        ++n;
    });
    return n;
}

int tnJointImp::getUpperLimits(float* values, int order)
{
    if (isRootJoint())
        return rootLimits(values, 1.0f);
    int n = 0;
    forEachDOF(order, [&](tnDOF* dof, int i) {
        if (values)
            values[i] = dof->upper;
        ++n;
    });
    return n;
}

int tnJointImp::setLowerLimits(const float* values)
{
    if (values == nullptr)
        return 0;
    if (!finiteValues(this, values, countdofs(m_dofs), "setLowerLimits"))
        return 0;
    forEachDOF(0, [&](tnDOF* dof, int i) {
        dof->lower = values[i];
        dof->updateLimitFlag();
    });
    setTimestamp();
    definitionChanged();
    return 1;
}

int tnJointImp::setUpperLimits(const float* values)
{
    if (values == nullptr)
        return 0;
    if (!finiteValues(this, values, countdofs(m_dofs), "setUpperLimits"))
        return 0;
    forEachDOF(0, [&](tnDOF* dof, int i) {
        dof->upper = values[i];
        dof->updateLimitFlag();
    });
    setTimestamp();
    definitionChanged();
    return 1;
}

int tnJointImp::setTolerance(const float* values)
{
    if (values == nullptr)
        return 1;
    if (!finiteValues(this, values, countdofs(m_dofs), "setTolerance"))
        return 0;
    forEachDOF(0, [&](tnDOF* dof, int i) { dof->tolerance = values[i]; });
    definitionChanged();
    return 1;
}

int tnJointImp::getTolerance(float* values)
{
    if (values == nullptr)
        return 1;
    forEachDOF(0, [&](tnDOF* dof, int i) { values[i] = dof->tolerance; });
    return 1;
}

int tnJointImp::setRest(const float* values)
{
    if (values == nullptr)
        return 1;
    if (!finiteValues(this, values, countdofs(m_dofs), "setRest"))
        return 0;
    forEachDOF(0, [&](tnDOF* dof, int i) { dof->rest = values[i]; });
    definitionChanged();
    return 1;
}

int tnJointImp::getRest(float* values)
{
    if (values == nullptr)
        return 1;
    forEachDOF(0, [&](tnDOF* dof, int i) { values[i] = dof->rest; });
    return 1;
}

int tnJointImp::setStiffness(const float* values)
{
    if (values == nullptr)
        return 1;
    if (!finiteValues(this, values, countdofs(m_dofs), "setStiffness"))
        return 0;
    forEachDOF(0, [&](tnDOF* dof, int i) {
        GetDofPhys(dof)->stiffness = values[i] > 1.0f ? 1.0f : values[i];
    });
    definitionChanged();
    return 1;
}

int tnJointImp::getStiffness(float* values)
{
    if (values == nullptr)
        return 1;
    forEachDOF(0, [&](tnDOF* dof, int i) { values[i] = GetDofPhys(dof)->stiffness; });
    return 1;
}

int tnJointImp::setDamp(const float* values)
{
    if (values == nullptr)
        return 1;
    if (!finiteValues(this, values, countdofs(m_dofs), "setDamp"))
        return 0;
    forEachDOF(0, [&](tnDOF* dof, int i) { GetDofPhys(dof)->damping = values[i]; });
    return 1;
}

int tnJointImp::getDamp(float* values)
{
    if (values == nullptr)
        return 1;
    forEachDOF(0, [&](tnDOF* dof, int i) { values[i] = GetDofPhys(dof)->damping; });
    return 1;
}

int tnJointImp::setFrozen(int frozen)
{
    if (frozen != 0 && frozen != 1)
        return 0;
    if (frozen)
        m_jointFlags |= JF_FROZEN;
    else
        m_jointFlags &= ~JF_FROZEN;
    DeleteConstraintSets();
    return 1;
}

// ---- values ----

// The segment of the site away from the root site, null when there is none.
inline tnSegmentImp* tnJointImp::segmentBeyond() const
{
    tnSite* beyond = getFarSite();
    return beyond ? static_cast<tnSiteImp*>(beyond)->getSegmentImp() : nullptr;
}

// Stamps the joint, its figure and the segment beyond it, clears the group's valid flag when asked,
// and invalidates what lies beyond unless the next rebuild resets it.
void tnJointImp::announceChange(bool invalidateGroup)
{
    tnJointImp::setTimestamp();
    if (m_figure)
        m_figure->setTimestamp();
    tnSegmentImp* segment = segmentBeyond();
    if (segment)
        segment->setTimestamp();
    if (invalidateGroup)
        SetGroupValid(m_group, 0);
    // Beyond a segment already out of date and not used since, jointmoved would find nothing to do;
    // repeated changes between two reads end here.
    if (isRootJoint() || (segment && (segment->getNodeFlag(NF_VALID) || segment->getDerivedUse())))
        jointmoved(this);
}

// announceChange without a call, for repeated changes between two reads: the joint, its figure and
// the segment beyond already wait for notification, nothing beyond needs marking, and neither the
// joint nor the segment has bones whose skin meshes would take a stamp. The three take the stamps
// setTimestamp would give, in the same order, from one read of the counter. False, with nothing
// done, otherwise.
inline bool tnJointImp::announceRepeatedChange()
{
    tnSegmentImp* segment = segmentBeyond();
    if (segment == nullptr || m_figure == nullptr || !m_bones.empty() ||
        !segment->getBones().empty() || !isQueuedForNotification() ||
        !m_figure->isQueuedForNotification() || !segment->isQueuedForNotification() ||
        segment->getNodeFlag(NF_VALID) || segment->getDerivedUse())
        return false;
    const int stamp = tn.timestamp;
    tnObject::setTimestamp(static_cast<long>(stamp + 1));
    m_figure->tnObject::setTimestamp(static_cast<long>(stamp + 2));
    segment->tnObject::setTimestamp(static_cast<long>(stamp + 3));
    tn.timestamp = stamp + 3;
    return true;
}

int tnJointImp::setAngles(const float* values, int order)
{
    if (values == nullptr)
        return -1;  // nothing to take
    // The most common joint, one DOF and no group, with nothing to walk; kept free of calls on the
    // way through so that repeated changes cost a few loads and stores.
    if (m_group == nullptr && m_dofs != nullptr && m_dofs->next == nullptr && !isRootJoint()) {
        tnDOF* dof = m_dofs;
        const float value = values[0];
        if (!finiteValues(this, values, 1, "setAngles"))
            return -1;  // not taken
        if (!(dof->value == value)) {
            if (dof->limitsInForce() && (value < dof->lower || value > dof->upper))
                return -1;  // its only DOF is not taken
            dof->value = value;
        }
        setNodeFlag(NF_VALID, 0);
        if (!announceRepeatedChange())
            announceChange(false);
        return 1;
    }
    return setAnglesInTurn(values, order);
}

int tnJointImp::setAnglesInTurn(const float* values, int order)
{
    if (!finiteValues(this, values, isRootJoint() ? 6 : m_ndofs, "setAngles"))
        return -1;  // none taken
    if (isRootJoint()) {
        xyztomatrix(m_displacement.m, values[3], values[4], values[5]);
        for (int i = 0; i < 3; ++i)
            m_displacement.m[3][i] = values[i];
        setNodeFlag(NF_VALID, 1);
        announceChange(false);
        return 1;
    }
    int result = 1;
    bool taken = false;
    bool invalidateGroup = false;
    forEachDOF(order, [&](tnDOF* dof, int i) {
        float value = values[i];
        if (dof->value == value) {
            taken = true;
            return;
        }
        bool outside = dof->limitsInForce() && (value < dof->lower || value > dof->upper);
        if (outside)
            result = 0;
        if (m_group) {
            // Group members take any value; a real move spoils the group's parameters.
            if (GetGroupValid(m_group) && std::fabs(value - dof->value) > 0.005f)
                invalidateGroup = true;
        } else if (outside) {
            return;
        }
        dof->value = value;
        taken = true;
    });
    if (!taken)
        return -1;
    setNodeFlag(NF_VALID, 0);
    announceChange(invalidateGroup);
    return result;
}

int tnJointImp::clampToLimits()
{
    if (isRootJoint())
        return 1;
    std::vector<float> values;
    bool replaced = false;
    for (tnDOF* dof = m_dofs; dof; dof = dof->next) {
        float value = dof->value;
        if (value < dof->lower) {
            value = dof->lower;
            replaced = true;
        } else if (value > dof->upper) {
            value = dof->upper;
            replaced = true;
        }
        values.push_back(value);
    }
    if (!replaced)
        return 1;
    setAngles(values.data(), 0);
    return 0;
}

bool tnJointImp::clampIntoLimitsInForce(float* values)
{
    bool clamped = false;
    int i = 0;
    for (tnDOF* dof = m_dofs; dof; dof = dof->next, ++i) {
        const float kept = dof->withinLimits(values[i]);
        if (kept < values[i] || kept > values[i]) {  // a NaN is left as it is
            values[i] = kept;
            clamped = true;
        }
    }
    return clamped;
}

int tnJointImp::keepWithinLimitsInForce()
{
    if (isRootJoint() || m_group != nullptr || m_dofs == nullptr)
        return 0;
    std::vector<float> values(static_cast<size_t>(countdofs(m_dofs)));
    getAngles(values.data(), 0);
    if (!clampIntoLimitsInForce(values.data()))
        return 0;
    setAngles(values.data(), 0);
    return 1;
}

int tnJointImp::getDisplacement(gMatrix* displacement, gMatrix* inverse)
{
    return GetJointDisplacement(this, displacement, inverse);
}

int tnJointImp::setDisplacement(const gMatrix* displacement, const gMatrix* inverse)
{
    return SetJointDisplacement(this, displacement, inverse, 0);
}
