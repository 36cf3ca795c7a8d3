// Eye and head tracking: each tick the eyes (and, when they cannot reach alone, the head) are
// aimed at the tracked object by solving their two angles in closed form.
#include "tnEyeHeadTracking.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "gList.h"
#include "tnAngleUnits.h"
#include "tnArguments.h"
#include "tnCallback.h"
#include "tnFigureImp.h"
#include "tnFinite.h"
#include "tnGeometry.h"
#include "tnHumanImp.h"
#include "tnJointFunctions.h"
#include "tnJointImp.h"
#include "tnMatrix.h"
#include "tnMessages.h"
#include "tnNames.h"
#include "tnSegment.h"
#include "tnSiteImp.h"
#include "tnSite.h"

namespace {

constexpr float kMargin = 0.052359876f;  // joints are held three degrees inside their limits
constexpr double kFloatPi = 3.1415927410125732;  // single-precision pi, as the angles are floats

// The other angle with the same sine.
float supplementary(float angle)
{
    const double a = angle;
    return static_cast<float>(a > 0.0 ? kFloatPi - a : -kFloatPi - a);
}

// Both aims share one form: the direction is (cos t cos s) along the forward axis, sin t along the
// lifting axis and -(cos t sin s) along the turning axis, t the first angle, s the second.
struct AimAxes {
    int forward, lift, turn;
};
constexpr AimAxes kEyeAxes{1, 2, 0};   // eyes look along +y of their base frame
constexpr AimAxes kHeadAxes{0, 1, 2};  // the head looks along +x of the neck frame

bool fits(const AimAxes& ax, const float d[3], float t, float s)
{
    float m[3];
    m[ax.forward] = std::cos(s) * std::cos(t);
    m[ax.lift] = std::sin(t);
    m[ax.turn] = -std::sin(s) * std::cos(t);
    for (int k = 0; k < 3; ++k)
        if (std::fabs(m[k] - d[k]) > 0.001f)
            return false;
    return true;
}

float clampedAsin(float x) { return std::asin(std::fmax(-1.0f, std::fmin(1.0f, x))); }

bool solveAim(const AimAxes& ax, const float d[3], float& first, float& second)
{
    const float f = d[ax.forward], turn = d[ax.turn];
    const float t0 = clampedAsin(d[ax.lift]);
    const float candidates[2] = {t0, supplementary(t0)};
    if (std::fabs(f) <= 1e-10f && std::fabs(turn) <= 1e-10f) {
        first = t0;
        second = 0.0f;
        return true;
    }
    for (float t : candidates) {
        float s;
        float other;
        if (std::fabs(f) <= 1e-10f) {
            s = clampedAsin(-turn / std::cos(t));
            other = supplementary(s);
        } else {
            s = std::atan(-turn / f);
            other = s > 0.0f ? static_cast<float>(s - kFloatPi) : static_cast<float>(s + kFloatPi);
        }
        for (float tried : {s, other})
            if (fits(ax, d, t, tried)) {
                first = t;
                second = tried;
                return true;
            }
    }
    return false;
}

// The unit direction from the sight site to the point, in the base site's frame.
void aimIn(tnSite* sight, tnSite* base, const gVector& point, float out[3])
{
    gMatrix from, frame;
    GetSiteGlobal(sight, &from);
    GetSiteGlobal(base, &frame);
    float world[3];
    for (int c = 0; c < 3; ++c)
        world[c] = point[c] - from.m[3][c];
    for (int k = 0; k < 3; ++k)
        out[k] = world[0] * frame.m[k][0] + world[1] * frame.m[k][1] + world[2] * frame.m[k][2];
    unitize(out);
}

struct Limits {
    float lower[6] = {};
    float upper[6] = {};
};

Limits limitsOf(tnJoint* joint)
{
    Limits limits;
    GetJointLimits(static_cast<tnJointImp*>(joint), limits.lower, limits.upper, 0);
    return limits;
}

// Shortens the delta so that current + delta stays within [lower, upper].
void limitDelta(float& delta, float current, float lower, float upper)
{
    if (current + delta < lower)
        delta = lower - current;
    else if (current + delta > upper)
        delta = upper - current;
}

// Writes the values into the DOFs of the joint, held three degrees inside its limits; a joint that
// would change by no more than 0.0001 is not written.
void applyAngles(tnJoint* joint, const int* dofs, const float* values, int count)
{
    const Limits limits = limitsOf(joint);
    float present[6] = {};
    const int n = joint->getAngles(present, 0);
    float next[6];
    for (int k = 0; k < 6; ++k)
        next[k] = present[k];
    for (int i = 0; i < count; ++i) {
        const int k = dofs[i];
        if (k >= n)
            continue;
        float v = values[i];
        if (v > limits.upper[k] - kMargin)
            v = limits.upper[k] - kMargin;
        if (v < limits.lower[k] + kMargin)
            v = limits.lower[k] + kMargin;
        next[k] = v;
    }
    for (int k = 0; k < n; ++k)
        if (std::fabs(next[k] - present[k]) > 0.0001f) {
            SetJointAngles(joint, next, 0);
            return;
        }
}

// The world point of the tracked object; false for a kind the pass does not follow or an object
// that is gone.
bool targetOf(tnValue& object, gVector& point)
{
    if (object.isStale())
        return false;
    gMatrix m;
    switch (object.getType()) {
    case tnValue::V_MATRIX:
        point = gVector(object.matrix[3][0], object.matrix[3][1], object.matrix[3][2]);
        return true;
    case tnValue::V_SITE:
        GetSiteGlobal(static_cast<tnSite*>(object.ref.object), &m);
        break;
    case tnValue::V_SEGMENT:
    case tnValue::V_FACE:
        GetSegmentGlobal(static_cast<tnSegment*>(object.ref.object), &m);
        break;
    case tnValue::V_NODE: {
        auto* segment = static_cast<tnSegment*>(object.ref.object);
        tnGeometry* geometry = segment ? segment->getGeometry() : nullptr;
        if (!geometry || object.ref.index < 0 || object.ref.index >= geometry->getNumNodes())
            return false;
        gVector local;
        geometry->getNodeCoords(object.ref.index, local);
        GetSegmentGlobal(segment, &m);
        for (int c = 0; c < 3; ++c)
            point[c] = local[0] * m.m[0][c] + local[1] * m.m[1][c] + local[2] * m.m[2][c] +
                       m.m[3][c];
        return true;
    }
    default:
        return false;
    }
    point = m.getTranslation();
    return true;
}

void readAngles(EyeHeadState* s)
{
    float v[6] = {};
    GetJointAngles(s->rightEyeJoint.get(), v, 0);
    s->currentAngles[0] = v[0];
    s->currentAngles[1] = v[1];
    GetJointAngles(s->leftEyeJoint.get(), v, 0);
    s->currentAngles[2] = v[0];
    s->currentAngles[3] = v[1];
    GetJointAngles(s->headJoint.get(), v, 0);
    s->currentAngles[4] = v[0];
    s->currentAngles[5] = v[1];
    GetJointAngles(s->neckJoint.get(), v, 0);
    s->currentAngles[7] = v[0];
    s->currentAngles[6] = v[1];
    s->currentAngles[8] = v[2];
}

bool eyesReachAlone(const EyeHeadState* s, const float desired[9])
{
    for (int eye = 0; eye < 4; eye += 2)
        if (std::fabs(desired[eye]) > s->eyeRange1 || std::fabs(desired[eye + 1]) > s->eyeRange2)
            return false;
    return true;
}

// The new angles: the eyes alone while they can reach, else the head turns within its limits and
// the eyes make up the rest.
void combine(EyeHeadState* s, const float desired[9], float next[9])
{
    const float* current = s->currentAngles;
    float delta[9];
    for (int i = 0; i < 9; ++i)
        delta[i] = desired[i] - current[i];
    if (!s->headMoving && eyesReachAlone(s, desired)) {
        for (int i = 4; i < 9; ++i)
            delta[i] = 0.0f;
    } else {
        s->headMoving = 1;
        const Limits head = limitsOf(s->headJoint.get());
        limitDelta(delta[4], current[4], head.lower[0], head.upper[0]);
        limitDelta(delta[5], current[5], head.lower[1], head.upper[1]);
        delta[6] = delta[7] = delta[8] = 0.0f;
        delta[0] += delta[4];
        delta[2] += delta[4];
        delta[1] += delta[5];
        delta[3] += delta[5];
    }
    const Limits left = limitsOf(s->leftEyeJoint.get());
    const Limits right = limitsOf(s->rightEyeJoint.get());
    limitDelta(delta[2], current[2], left.lower[0], left.upper[0]);
    limitDelta(delta[3], current[3], left.lower[1], left.upper[1]);
    limitDelta(delta[0], current[0], right.lower[0], right.upper[0]);
    limitDelta(delta[1], current[1], right.lower[1], right.upper[1]);
    bool still = true;
    for (int i = 4; i < 9; ++i)
        if (std::fabs(delta[i]) > 1e-10f)
            still = false;
    if (still)
        s->headMoving = 0;
    for (int i = 0; i < 9; ++i)
        next[i] = current[i] + delta[i];
}

void trackOnce(EyeHeadState* s)
{
    if (!s->hasParts() || !targetOf(s->trackObject, s->targetPoint))
        return;
    float left[3], right[3], head[3];
    aimIn(s->leftEyeSight.get(), s->leftEyeBase.get(), s->targetPoint, left);
    aimIn(s->rightEyeSight.get(), s->rightEyeBase.get(), s->targetPoint, right);
    aimIn(s->headSight.get(), s->neckSite.get(), s->targetPoint, head);
    float desired[9] = {};
    if (!SolveEyeAim(left, desired[2], desired[3]) || !SolveEyeAim(right, desired[0], desired[1]) ||
        !SolveHeadAim(head, desired[4], desired[5]))
        return;
    readAngles(s);
    float next[9];
    combine(s, desired, next);
    const int eyeDofs[2] = {0, 1};
    applyAngles(s->leftEyeJoint.get(), eyeDofs, next + 2, 2);
    applyAngles(s->rightEyeJoint.get(), eyeDofs, next, 2);
    applyAngles(s->headJoint.get(), eyeDofs, next + 4, 2);
    const int neckDofs[3] = {1, 0, 2};
    applyAngles(s->neckJoint.get(), neckDofs, next + 6, 3);
}

int tracktwiceFunction(void* data, int) { return tracktwice(static_cast<EyeHeadState*>(data)); }

tnSite* findSite(tnFigure* figure, const char* name)
{
    std::string path = std::string(figure->getName()) + "." + name;
    std::vector<char> text(path.begin(), path.end());
    text.push_back('\0');
    char* cursor = text.data();
    return FindSiteByName(nullptr, &cursor);
}

tnJoint* findJoint(tnFigure* figure, const char* name)
{
    std::vector<char> text(name, name + std::strlen(name) + 1);
    char* cursor = text.data();
    return FindJointByName(static_cast<tnFigureImp*>(figure), &cursor);
}

}  // namespace

namespace {

// A direction to aim along: given, and finite, or the angles would carry a NaN into the joints.
bool aimable(const float d[3], const char* call)
{
    if (!tnGiven(d, call, "direction"))
        return false;
    if (!allFinite(d, 3))
        error("%s: a direction that is not finite is refused\n", call);
    return allFinite(d, 3);
}

}  // namespace

bool SolveEyeAim(const float d[3], float& a, float& b)
{
    return aimable(d, "SolveEyeAim") && solveAim(kEyeAxes, d, a, b);
}

bool SolveHeadAim(const float d[3], float& c, float& e)
{
    return aimable(d, "SolveHeadAim") && solveAim(kHeadAxes, d, c, e);
}

EyeHeadState::EyeHeadState(tnHumanImp* owner, tnSite* site) : tnRefObject(kKind), human(owner)
{
    set_detach_behavior(1);
    if (!tnGiven(owner, "EyeHeadState", "human") || !tnGiven(site, "EyeHeadState", "site"))
        return;
    gList** lists[2] = {owner->getFigure()->getAttachmentList(), site->getAttachmentList()};
    attach(lists, 2);
}

EyeHeadState::~EyeHeadState()
{
    unbindTracking();
    if (human)
        human->m_eyeHead = nullptr;
    human = nullptr;
    setKeep(1);
    detach(nullptr);
}

bool EyeHeadState::hasParts() const
{
    return leftEyeBase && leftEyeSight && rightEyeBase && rightEyeSight && neckSite && headSight &&
           leftEyeJoint && rightEyeJoint && headJoint && neckJoint;
}

tnSite* EyeHeadState::trackedSite()
{
    if (trackObject.getType() != tnValue::V_SITE || trackObject.isStale())
        return nullptr;
    return static_cast<tnSite*>(trackObject.ref.object);
}

bool EyeHeadState::bindTracking()
{
    if (!hasParts())
        return false;
    if (!simFunc)
        simFunc = BindSimulationFunction(tracktwiceFunction, this);
    return true;
}

void EyeHeadState::unbindTracking()
{
    if (simFunc)
        UnbindSimulationFunction(simFunc);
    simFunc = nullptr;
}

void EyeHeadState::retarget(tnSite* site)
{
    tnSite* old = trackedSite();
    if (old == site)
        return;
    // Leave only the old site's list: the state stays on its figure's list and must not die here.
    set_detach_behavior(0);
    setKeep(1);
    if (old)
        detach(old->getAttachmentList());
    gList** list[1] = {site->getAttachmentList()};
    attach(list, 1);
    setKeep(0);
    set_detach_behavior(1);
}

int EyeHeadState::setHeadEyeTrackObject(tnHuman* base, tnSite* site)
{
    auto* owner = dynamic_cast<tnHumanImp*>(base);
    if (!tnGiven(owner, "setHeadEyeTrackObject", "human") || !tnGiven(site, "setHeadEyeTrackObject", "site"))
        return 0;
    EyeHeadState* state = owner->m_eyeHead;
    if (!state)
        state = new EyeHeadState(owner, site);
    if (!state->simFunc && !init_State(state, owner->getFigure())) {
        // A state the human never took would outlive it holding a dangling owner.
        if (state != owner->m_eyeHead) {
            state->human = nullptr;
            state->detach(nullptr);
        }
        return 0;
    }
    if (owner->m_eyeHead)
        state->retarget(site);
    state->trackObject.set(site);
    state->eyeRange1 = 20.0f * kDegToRad;
    state->eyeRange2 = 10.0f * kDegToRad;
    state->unbindTracking();
    state->bindTracking();
    owner->m_eyeHead = state;
    return 1;
}

namespace {

template <class Part>
struct Lookup {
    tnHandle<Part>* out;
    const char* name;
    const char* fallback;
};

template <class Part, size_t N, class Find>
bool lookUp(const Lookup<Part> (&parts)[N], tnFigure* figure, Find find)
{
    for (const Lookup<Part>& part : parts) {
        *part.out = find(figure, part.name);
        if (!part.out->get() && part.fallback)
            *part.out = find(figure, part.fallback);
        if (!part.out->get())
            return false;
    }
    return true;
}

}  // namespace

int init_State(EyeHeadState* s, tnFigure* figure)
{
    if (!tnGiven(s, "init_State", "state") || !tnGiven(figure, "init_State", "figure"))
        return 0;
    const Lookup<tnSite> sites[] = {
        {&s->rightEyeBase, "bottom_head.right_eyeball", nullptr},
        {&s->leftEyeBase, "bottom_head.left_eyeball", nullptr},
        {&s->neckSite, "neck.distal", "c1.distal"},
        {&s->rightEyeSight, "right_eyeball.sight", nullptr},
        {&s->leftEyeSight, "left_eyeball.sight", nullptr},
        {&s->headSight, "bottom_head.sight", nullptr},
    };
    const Lookup<tnJoint> joints[] = {
        {&s->leftEyeJoint, "left_eyeball", nullptr},
        {&s->rightEyeJoint, "right_eyeball", nullptr},
        {&s->headJoint, "atlanto_occipital", nullptr},
        {&s->neckJoint, "base_of_neck", "cervical_7"},
    };
    if (!figure || !figure->getName() || !lookUp(sites, figure, findSite) ||
        !lookUp(joints, figure, findJoint)) {
        // A missing part leaves none set, so that the pass can never run on a partial lookup.
        for (tnHandle<tnSite>* h : {&s->leftEyeBase, &s->leftEyeSight, &s->rightEyeBase,
                                    &s->rightEyeSight, &s->neckSite, &s->headSight})
            h->reset();
        for (tnHandle<tnJoint>* h : {&s->leftEyeJoint, &s->rightEyeJoint, &s->headJoint, &s->neckJoint})
            h->reset();
        return 0;
    }
    s->headMoving = 0;
    s->eyeRange2 = 10.0f * kDegToRad;
    s->eyeRange1 = 20.0f * kDegToRad;
    s->unbindTracking();
    return 1;
}

int tracktwice(EyeHeadState* state)
{
    if (!tnGiven(state, "tracktwice", "state"))
        return 0;
    trackOnce(state);
    trackOnce(state);
    return 1;
}

// ---- the human's switches ----

int tnHumanImp::setHeadEyeTracking(int on)
{
    if (!m_eyeHead)
        return 0;
    if (!on)
        m_eyeHead->unbindTracking();
    else
        m_eyeHead->bindTracking();
    return 1;
}

int tnHumanImp::getHeadEyeTracking() const { return m_eyeHead && m_eyeHead->simFunc ? 1 : 0; }

int tnHumanImp::setHeadEyeTrackObject(tnSite* site)
{
    return EyeHeadState::setHeadEyeTrackObject(this, site);
}

tnSite* tnHumanImp::getHeadEyeTrackObject() const
{
    return m_eyeHead ? m_eyeHead->trackedSite() : nullptr;
}
