/*
 * Holds one solver constraint: an end effector, given as a site or a surface node, that is to meet
 * a goal given as a site, node, face, segment or fixed matrix. Setters store the two ends, refile
 * the constraint under the objects it names and call ChainWanted where the joint chain depends on
 * the change. Frames are worked out from the scene at each request: goalFrame gives the raw frame,
 * getGoalTransform adds the displacement, getGoalPoint finds the target point and getGoal joins
 * the two. Both ends must be set before addToList can register the constraint. Evaluation hands
 * lists to the solver with explicitEvaluation raised.
 */
#include "tnConstraint.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "ConstraintFiles.h"
#include "ConstraintJointWatch.h"
#include "ConstraintSet.h"
#include "ConstraintSurface.h"
#include "ConstraintTree.h"
#include "SolverValues.h"
#include "gList.h"
#include "tnChannel.h"
#include "tnConstrHistory.h"
#include "tnConstraintFunctions.h"
#include "tnDeferredDestruction.h"
#include "tnFigureConstraints.h"
#include "tnFigureImp.h"
#include "tnJointFunctions.h"
#include "tnJointImp.h"
#include "tnMatrix.h"
#include "tnNamedList.h"
#include "tnScene.h"
#include "tnSegmentImp.h"
#include "tnSite.h"
#include "tnType.h"
#include "tnTypeTable.h"

tnType* tnConstraint::s_classType = nullptr;

void tnConstraint::initClass()
{
    s_classType = new tnType(tnObject::getClassType(), "tnConstraint");
}

// The type is made on first request, so the constructor can ask for it without initClass having
// been called before.
tnType* tnConstraint::getClassType()
{
    if (s_classType == nullptr)
        initClass();
    return s_classType;
}

// A new constraint has neither end set and splits its effort evenly between position and
// orientation (m_poWeight 0.5). CF_UNREGISTERED stays until AddConstraintToGlobalList accepts the
// constraint; the code that makes hold and joint constraints clears CF_UNTOUCHED.
tnConstraint::tnConstraint(const char* name)
    : m_positionType(point_to_point),
      m_orientationType(align_frame),
      m_poWeight(0.5f),
      m_weight(1.0f),
      m_joints(nullptr),
      m_potential(0.0f),
      m_startJoint(nullptr),
      m_flags(CF_BIT2 | CF_UNREGISTERED | CF_UNTOUCHED),
      m_priority(0),
      m_history(nullptr),
      m_goalClosest(0),
      m_endClosest(0),
      m_resetOffset(0),
      m_beingMoved(0),
      m_goalCut(0)
{
    setType(getClassType());
    // Named before it joins the scene's list, so the constraint's own entry cannot make the wanted
    // name look taken.
    setName(name);
    if (env != nullptr)
        env->constraints.append(this);
    ChainWanted(this);
    m_history = new tnConstrHistory(this);
}

// Unhooks the constraint from the sets, lists and files that refer to it before its members go.
// The site displays are put back while m_goal and m_endEffector can still be read.
tnConstraint::~tnConstraint()
{
    ChainUnwanted(this);
    DeleteConstraintSets();
    leaveFigureLists();
    ResetConstraintDisplay(this);
    gList::destroy(&m_joints, nullptr);
    if (env != nullptr)
        env->constraints.remove(this);
    // An empty key list takes the constraint out of the file; the m_...Filed members remember
    // which keys it stood under.
    ConstraintFiles::goals().refile(this, m_goalFiled, {});
    ConstraintFiles::ends().refile(this, m_endFiled, {});
    ConstraintFiles::joints().refile(this, m_jointsFiled, {});
    // The joint's spring list would otherwise keep a pointer to a deleted constraint.
    if (auto* start = static_cast<tnJointImp*>(m_startJoint.get()))
        deletecirclistdata(start->getLimitSprings(), this, nullptr, nullptr);
    delete m_history;
    if (m_goal.kind == tnValue::V_MATRIX)
        if (tnChannel* channel = FindChannel(tarnchannels, "conslist", nullptr))
            channel->clear();
}

tnJoint* tnConstraint::getStartJoint() const { return m_startJoint.get(); }

// The whole chain is dropped, not just the one joint, since a chain with a joint missing no longer
// links start and end. The start joint is cleared only if it is the joint being forgotten.
void tnConstraint::forgetJoint(const tnJoint* joint)
{
    if (joint != nullptr && startJointIs(joint))
        m_startJoint.reset();
    gList::destroy(&m_joints, nullptr);
    fileJoints();
    ChainWanted(this);
}

// Changes the start joint and keeps what depends on it in step: the filing by joint, the joint
// watch and, for a limit spring, the joint's spring list.
void tnConstraint::takeStartJoint(tnJoint* joint)
{
    auto* old = static_cast<tnJointImp*>(m_startJoint.get());
    if (old != joint)
        ChainWanted(this);
    m_startJoint = joint;
    fileJoints();
    WatchConstraintJoint(joint);
    // The deletion doubles as a test: a non-zero result means this constraint stood in the old
    // joint's spring list, and only then does it move to the new joint's list. With a null new
    // joint it just leaves the old list.
    if (old == nullptr || old == joint || !deletecirclistdata(old->getLimitSprings(), this, nullptr, nullptr))
        return;
    if (joint != nullptr)
        gList::append(static_cast<tnJointImp*>(joint)->getLimitSprings(), this);
}

// A null name is refused here, although the constructor would accept one and number the constraint
// from C0.
tnConstraint* tnConstraint::create(const char* name)
{
    return name ? new tnConstraint(name) : nullptr;
}

int tnConstraint::destroy(tnConstraint* constraint)
{
    if (constraint == nullptr)
        return 0;
    delete constraint;
    return 1;
}

tnConstraint* tnConstraint::resolve(gList* node)
{
    return node ? static_cast<tnConstraint*>(node->data) : nullptr;
}

tnTypeTable* tnConstraint::getGoalTypeTable() { return tnTypeTable::findTable("goal_types"); }

tnTypeTable* tnConstraint::getEndEffectorTypeTable()
{
    return tnTypeTable::findTable("end_effector_types");
}

tnTypeTable* tnConstraint::getOrientationTypeTable()
{
    return tnTypeTable::findTable("orient_objective_types");
}

tnTypeTable* tnConstraint::getPositionTypeTable()
{
    return tnTypeTable::findTable("pos_objective_types");
}

// The scene's name index answers each candidate: naming a constraint does not walk the others.
int tnConstraint::setName(const char* name)
{
    std::string cut;
    if (!admitName(name, cut, "constraint"))
        return 0;
    const std::string base = name ? name : "C";
    const std::string first = name ? name : "C0";
    // Keeping the current name must return early: the constraint's own entry in the list would
    // otherwise count as taken, and \"arm\" would become \"arm1\".
    if (getName() != nullptr && first == getName())
        return 1;
    tnNamedList* names = env ? &env->constraints : nullptr;
    auto taken = [names](const std::string& candidate) { return names && names->taken(candidate); };
    std::string candidate = first;
    // For example, if \"arm\" is taken the numbers start at \"arm1\"; a null name tries \"C0\"
    // first and then goes on from \"C1\".
    if (taken(first)) {
        // Numbers beyond one more than the listed constraints need no look: one below is free.
        const size_t listed = names->size();
        // A base near the longest name gives way to the number.
        auto numbered = [&base](size_t n) {
            const std::string digits = std::to_string(n);
            return base.substr(0, NAME_MAX_LENGTH - digits.size()) + digits;
        };
        // Two spellings are checked. The plain base plus number is looked up as far as one past
        // the list's size, because N entries cannot occupy N + 1 numbers. The shortened spelling
        // is looked up for any number, since different long bases can shrink to the same text.
        auto numberTaken = [&](size_t n) {
            const std::string digits = std::to_string(n);
            if (n <= listed + 1 && taken(base + digits))
                return true;
            return base.size() + digits.size() > NAME_MAX_LENGTH && taken(numbered(n));
        };
        // Without a cut, the list's hints know where the numbers of the base were last found free.
        const bool hinted = base.size() + tnNumberHints::DIGITS <= NAME_MAX_LENGTH;
        size_t n = hinted ? static_cast<size_t>(names->hints().firstFree(base, 1)) : 1;
        while (numberTaken(n))
            n++;
        // The hint is stored for the uncut base only, the same condition under which it was read;
        // a cut base has no single series of numbers.
        if (hinted)
            names->hints().numberedFrom(base, static_cast<int>(n), 1);
        candidate = numbered(n);
    }
    tnObject::setName(candidate.c_str());
    setFullName(nullptr, candidate.c_str());
    return 1;
}

// Besides the scene's list, only figures' lists hold constraints; the constraint's own listings
// name them, so its end-effector site need not live and no figure is walked.
void tnConstraint::leaveFigureLists()
{
    // The scene's list is passed over here because the destructor removes the constraint from it
    // separately.
    for (tnNamedList* list : tnNamedList::holding(this))
        if (env == nullptr || list != &env->constraints)
            list->remove(this);
}

namespace {

// The object a reference names, or null once it has been deleted: a site or segment can go while a
// constraint still names it.
template <class T>
T* referred(const tnValue& value)
{
    return value.isStale() ? nullptr : static_cast<T*>(value.ref.object);
}

tnSegment* itemSegment(const tnValue& value) { return referred<tnSegment>(value); }

tnPsurf* surfaceOf(tnSegment* segment)
{
    return segment ? static_cast<tnSegmentImp*>(segment)->getPsurf() : nullptr;
}

// The segment's axes placed at the node; false without the node.
bool nodeFrame(tnSegment* segment, int node, gMatrix* m)
{
    tnPsurf* surface = surfaceOf(segment);
    if (!surface)
        return false;
    gMatrix global;
    GetSegmentGlobal(segment, &global);
    return constrsurface::nodeFrame(surface, node, global, m);
}

}  // namespace

// ---- End effector ----

void tnConstraint::setEndEffectorSite(tnSite* site)
{
    // A null site is ignored and the old end effector stays, unlike setGoalSite, which passes null
    // on to the goal.
    if (site == nullptr)
        return;
    // The old figure must be read before m_endEffector changes, because it is derived from that
    // value; leaveFigure then compares it with the new one.
    tnFigure* old = getEndEffectorFigure();
    m_endEffector.set(site);
    fileEnd();
    // Remembers whether the site was displayed, so that ResetConstraintDisplay can put that state
    // back later.
    setFlag(CF_END_SITE_SHOWN, site->getDisplay());
    leaveFigure(old);
}

void tnConstraint::setEndEffectorNode(tnSegment* segment, int node)
{
    tnFigure* old = getEndEffectorFigure();
    m_endEffector.setItem(tnValue::V_NODE, segment, node);
    fileEnd();
    leaveFigure(old);
}

// Moves the constraint between figures' lists when its end effector has changed figure. Without an
// old figure nothing happens, so setting the first end effector does not register the constraint;
// that takes addToList.
void tnConstraint::leaveFigure(tnFigure* old)
{
    if (old == nullptr || getEndEffectorFigure() == old)
        return;
    // Removal comes first; the registration that follows finds the new figure through the end
    // effector already stored.
    static_cast<tnFigureImp*>(old)->constraintList().remove(this);
    AddConstraintToGlobalList(this);
}

// Null both when the end effector is of another kind and when the site it names has been deleted.
tnSite* tnConstraint::getEndEffectorSite() const
{
    return m_endEffector.kind == tnValue::V_SITE ? referred<tnSite>(m_endEffector) : nullptr;
}

int tnConstraint::getEndEffectorNode() const
{
    return m_endEffector.kind == tnValue::V_NODE ? m_endEffector.ref.index : -1;
}

// A site answers with the segment it sits on and a node with the segment that was stored with it,
// so the figure lookup works the same for both kinds.
tnSegment* tnConstraint::getEndEffectorSegment() const
{
    if (tnSite* site = getEndEffectorSite())
        return site->getSegment();
    return m_endEffector.kind == tnValue::V_NODE ? itemSegment(m_endEffector) : nullptr;
}

tnFigure* tnConstraint::getEndEffectorFigure() const
{
    tnSegment* segment = getEndEffectorSegment();
    return segment ? segment->getFigure() : nullptr;
}

// Writes the end effector's current global frame and returns 1. Returns 0 for a null matrix, an
// unset end effector, a deleted site or segment, or a node whose segment has no surface.
int tnConstraint::getEndEffectorTransform(gMatrix* m)
{
    if (m == nullptr)
        return 0;
    if (tnSite* site = getEndEffectorSite()) {
        GetSiteGlobal(site, m);
        return 1;
    }
    if (m_endEffector.kind == tnValue::V_NODE)
        return nodeFrame(itemSegment(m_endEffector), m_endEffector.ref.index, m) ? 1 : 0;
    return 0;
}

// ---- Goal ----

void tnConstraint::setGoalSite(tnSite* site)
{
    m_goal.set(site);
    fileGoal();
    setFlag(CF_GOAL_SITE_SHOWN, site ? site->getDisplay() : 0);
}

void tnConstraint::setGoalNode(tnSegment* segment, int node)
{
    m_goal.setItem(tnValue::V_NODE, segment, node);
    fileGoal();
}

void tnConstraint::setGoalFace(tnSegment* segment, int face)
{
    m_goal.setItem(tnValue::V_FACE, segment, face);
    fileGoal();
}

void tnConstraint::setGoalRelativeSegment(tnSegment* segment, gMatrix* m)
{
    // A matrix that is not finite is refused before the goal changes, so a failed call leaves the
    // old goal whole.
    if (m && !finiteOrRefused(allFinite(*m), "setGoalRelativeSegment", "goal"))
        return;
    m_goal.set(segment);
    fileGoal();
    if (segment == nullptr || m == nullptr)
        return;
    gMatrix global;
    GetSegmentGlobal(segment, &global);
    // The displacement is m times the inverse of the segment's frame, and getGoalTransform
    // multiplies it by that frame again. The goal therefore equals m now and follows the segment
    // afterwards: with the segment at x = 10 and m at x = 12 the displacement is 2, and moving the
    // segment to 15 puts the goal at 17.
    gMatrix displacement;
    inverthomomatrix(displacement, global);
    hmatmult(displacement, *m, displacement);
    SetConstraintDisplacement(this, &displacement);
}

// A goal that was not a transform before starts from the identity, not from the bytes its old
// kind left in the value.
void tnConstraint::setGoalTransform(gMatrix* m)
{
    if (m && !finiteOrRefused(allFinite(*m), "setGoalTransform", "goal"))
        return;
    // SetHoldConstraint ignores goals of any other kind, so the kind has to be switched first.
    if (m_goal.kind != tnValue::V_MATRIX) {
        gMatrix identity;
        m_goal.set(&identity);
    }
    // With a null m, SetHoldConstraint picks the source itself, normally the end effector's
    // present frame.
    SetHoldConstraint(this, m);
}

// Replaces a fixed goal and prepares the working goal at once, with a step limit of 1. A goal of
// another kind, or a null m, leaves the stored goal alone but still runs the preparation.
void tnConstraint::updateGoalTransform(gMatrix* m)
{
    if (m && !finiteOrRefused(allFinite(*m), "updateGoalTransform", "goal"))
        return;
    if (m_goal.kind == tnValue::V_MATRIX && m != nullptr) {
        gMatrix goal = *m;
        setTimestamp(0);
        gMatrix end;
        // With orientation alone to meet, the goal takes the end effector's position, so it shows
        // no offset that nothing is meant to close.
        if (m_orientationType == align_frame && m_positionType == none &&
            getEndEffectorTransform(&end))
            goal.setTranslation(end.getTranslation());
        m_goal.set(&goal);
    }
    InitializeGoal(this, 1.0f);
}

tnSite* tnConstraint::getGoalSite() const
{
    return m_goal.kind == tnValue::V_SITE ? referred<tnSite>(m_goal) : nullptr;
}

int tnConstraint::getGoalNode() const
{
    return m_goal.kind == tnValue::V_NODE ? m_goal.ref.index : -1;
}

int tnConstraint::getGoalFace() const
{
    return m_goal.kind == tnValue::V_FACE ? m_goal.ref.index : -1;
}

tnSegment* tnConstraint::getGoalSegment() const
{
    switch (m_goal.kind) {
    case tnValue::V_SEGMENT:
    case tnValue::V_NODE:
    case tnValue::V_FACE:
        return itemSegment(m_goal);
    default:
        return nullptr;
    }
}

// Must follow each change of a goal's object, or lookups by site or segment would go on finding
// the constraint under the old one. The key that does not apply is null.
void tnConstraint::fileGoal()
{
    ConstraintFiles::goals().refile(this, m_goalFiled, {getGoalSite(), getGoalSegment()});
}

// Besides refiling, a new end effector calls for a new chain, because the chain runs from the
// start joint to this end.
void tnConstraint::fileEnd()
{
    ConstraintFiles::ends().refile(this, m_endFiled, {getEndEffectorSite(), getEndEffectorSegment()});
    ChainWanted(this);
}

void tnConstraint::fileJoints()
{
    // Chains are filed again at every end: the keys' room is kept from one to the next.
    static thread_local std::vector<const void*> keys;
    // assign drops the keys left by the constraint filed before and puts the start joint first;
    // the chain's joints follow.
    keys.assign(1, m_startJoint.address());
    for (tnJoint* joint : gListItems<tnJoint>(m_joints))
        keys.push_back(joint);
    ConstraintFiles::joints().refileFrom(this, m_jointsFiled, keys);
}

// The goal's frame without the displacement. Nodes and faces give their segment's frame here; the
// exact point on the surface is left to getGoalPoint.
int tnConstraint::goalFrame(gMatrix* m)
{
    switch (m_goal.kind) {
    case tnValue::V_SITE:
        if (getGoalSite() == nullptr)
            return 0;
        GetSiteGlobal(getGoalSite(), m);
        return 1;
    case tnValue::V_NODE:
    case tnValue::V_FACE:
    case tnValue::V_SEGMENT:
        if (getGoalSegment() == nullptr)
            return 0;
        GetSegmentGlobal(getGoalSegment(), m);
        return 1;
    case tnValue::V_MATRIX:
        *m = gMatrix(m_goal.matrix);
        return 1;
    default:
        return 0;
    }
}

int tnConstraint::getGoalTransform(gMatrix* m)
{
    if (m == nullptr || !goalFrame(m))
        return 0;
    // The displacement stands on the left, so it is expressed in the goal's own frame. The call
    // relies on hmatmult accepting its destination as an operand.
    if (useDisplacement())
        hmatmult(*m, m_displacement, *m);
    return 1;
}

// Finds the point the end effector should reach, which for nodes and faces differs from the origin
// of the segment's frame.
int tnConstraint::getGoalPoint(gVector& point)
{
    gMatrix frame;
    // A node has a frame of its own on the surface, so the displacement is applied to that frame
    // instead of the segment's.
    if (m_goal.kind == tnValue::V_NODE) {
        if (!nodeFrame(getGoalSegment(), m_goal.ref.index, &frame))
            return 0;
        if (useDisplacement())
            hmatmult(frame, m_displacement, frame);
        point = frame.getTranslation();
        return 1;
    }
    // The point on a face depends on where the end effector is, so this branch needs both ends and
    // the result can shift as the end effector moves.
    if (m_goal.kind == tnValue::V_FACE) {
        gMatrix end;
        if (!getEndEffectorTransform(&end) || !getGoalTransform(&frame))
            return 0;
        return constrsurface::facePoint(surfaceOf(getGoalSegment()), m_goal.ref.index, frame,
                                        end.getTranslation(), *this, point)
                   ? 1
                   : 0;
    }
    if (!getGoalTransform(&frame))
        return 0;
    point = frame.getTranslation();
    return 1;
}

// Joins the goal's orientation with the point to reach. If no point can be found, the transform's
// own translation stays.
int tnConstraint::getGoal(gMatrix* m)
{
    if (!getGoalTransform(m))
        return 0;
    gVector point;
    if (getGoalPoint(point))
        m->setTranslation(point);
    return 1;
}

int tnConstraint::getGoalDisplacement(gMatrix* m)
{
    if (m == nullptr)
        return 0;
    *m = m_displacement;
    return 1;
}

// The offset is taken against the goal's own frame, so that taking it again keeps the goal where
// the end effector is.
void tnConstraint::useOffset(int orientation, int position)
{
    if (m_goal.kind != tnValue::V_SITE && m_goal.kind != tnValue::V_NODE)
        return;
    if (!orientation && !position) {
        SetConstraintDisplacement(this, nullptr);
        return;
    }
    // For a site goal at x = 10 and an end effector at x = 13 the offset is 3; once the site moves
    // to 20, the goal lies at 23.
    gMatrix end, goal;
    if (!getEndEffectorTransform(&end) || !goalFrame(&goal))
        return;
    gMatrix inverse, offset;
    inverthomomatrix(inverse, goal);
    hmatmult(offset, end, inverse);
    gMatrix kept;
    // Parts of the offset are kept just where the weight gives them a say: orientation below 1,
    // position above 0. An orientation-only request with a positive weight has its translation set
    // back to zero.
    if (m_poWeight < 1.0f && orientation)
        kept = offset;
    if (m_poWeight > 0.0f)
        kept.setTranslation(position ? offset.getTranslation() : gVector());
    SetConstraintDisplacement(this, &kept);
}

// ---- Objectives and parameters ----

namespace {

bool knownOrientation(int type)
{
    switch (type) {
    case tnConstraint::none:
    case tnConstraint::align_frame:
    case tnConstraint::aim:
    case tnConstraint::align_direction:
    case tnConstraint::view:
    case tnConstraint::planar_direction:
        return true;
    default:
        return false;
    }
}

bool knownPosition(int type)
{
    switch (type) {
    case tnConstraint::none:
    case tnConstraint::point_to_point:
    case tnConstraint::point_to_line:
    case tnConstraint::point_to_plane:
    case tnConstraint::rest_angle:
    case tnConstraint::limit_spring:
        return true;
    default:
        return false;
    }
}

bool aimsOrViews(int orientation)
{
    return orientation == tnConstraint::aim || orientation == tnConstraint::view;
}

// Checks the vector before writing, so a null or non-finite one leaves the field as it was. What
// is stored is the result of normal(), and that is what the getters return.
int storeUnit(gVector& field, gVector* v)
{
    if (v == nullptr || !finiteOrRefused(allFinite(*v), "constraint", "vector"))
        return 0;
    field = v->normal();
    return 1;
}

int copyOut(const gVector& field, gVector* v)
{
    if (v == nullptr)
        return 0;
    *v = field;
    return 1;
}

}  // namespace

// Stores the objectives in the form the solver reads, where a missing one is expressed by the
// weight. Both arguments are checked first, so an unknown type changes nothing.
int tnConstraint::setObjectiveTypes(int orientation, int position)
{
    if (!knownOrientation(orientation) || !knownPosition(position))
        return 0;
    ChainWanted(this);
    m_orientationType = orientation;
    // Aiming and viewing are orientation alone, so the position asked for is dropped and the
    // weight goes to 0.
    if (aimsOrViews(orientation)) {
        m_positionType = none;
        m_poWeight = 0.0f;
        return 1;
    }
    m_positionType = position;
    if (position == none) {
        m_poWeight = 0.0f;
        // The absent position objective is stored as point_to_point with weight 0, so a later
        // setPOWeight has an objective to bring in. The branch below does the same with
        // align_frame and weight 1. When both are given, the weight stays as it was.
        m_positionType = point_to_point;
    } else if (orientation == none) {
        m_poWeight = 1.0f;
        m_orientationType = align_frame;
    }
    return 1;
}

// The weight is the position's share: 0.3 leaves 0.7 for orientation. For aim and view the
// argument is not used; the share is held at 0 and the call still succeeds.
int tnConstraint::setPOWeight(float weight)
{
    if (aimsOrViews(m_orientationType)) {
        if (m_positionType != none)
            ChainWanted(this);
        m_positionType = none;
        m_poWeight = 0.0f;
        return 1;
    }
    if (!finiteOrRefused(std::isfinite(weight), "setPOWeight", "weight") ||
        !(weight >= 0.0f && weight <= 1.0f))
        return 0;
    m_poWeight = weight;
    return 1;
}

void tnConstraint::setWeight(float weight)
{
    if (finiteOrRefused(std::isfinite(weight), "setWeight", "weight"))
        m_weight = weight;
}

int tnConstraint::setLineVector(gVector* v) { return storeUnit(m_lineVector, v); }
int tnConstraint::getLineVector(gVector* v) { return copyOut(m_lineVector, v); }
// A line's direction and a plane's normal share m_lineVector, so setting one replaces the other.
int tnConstraint::setPlaneNormal(gVector* v) { return storeUnit(m_lineVector, v); }
int tnConstraint::getPlaneNormal(gVector* v) { return copyOut(m_lineVector, v); }
int tnConstraint::setAimDirection(gVector* v) { return storeUnit(m_aimDirection, v); }
int tnConstraint::getAimDirection(gVector* v) { return copyOut(m_aimDirection, v); }

int tnConstraint::setDirectionVectors(gVector* aim, gVector* goal)
{
    // Both vectors are checked before either is stored, so a bad second one cannot leave a mixed
    // pair. If either pointer is null nothing is stored and the result is still 1.
    if (aim && goal &&
        !finiteOrRefused(allFinite(*aim) && allFinite(*goal), "setDirectionVectors", "vector"))
        return 0;
    if (aim && goal) {
        storeUnit(m_aimDirection, aim);
        storeUnit(m_goalDirection, goal);
    }
    return 1;
}

int tnConstraint::getDirectionVectors(gVector* aim, gVector* goal)
{
    if (aim && goal) {
        *aim = m_aimDirection;
        *goal = m_goalDirection;
    }
    return 1;
}

bool tnConstraint::usesTwoDirections(int orientationType)
{
    return orientationType == align_direction || orientationType == planar_direction;
}

int tnConstraint::setPlaneNormalVectors(gVector* direction, gVector* normal)
{
    return setDirectionVectors(direction, normal);
}

int tnConstraint::getPlaneNormalVectors(gVector* direction, gVector* normal)
{
    return getDirectionVectors(direction, normal);
}

// The constraint sets of the figure are dropped because they were made under the old priority.
void tnConstraint::setPriority(int priority)
{
    m_priority = priority;
    DropConstraintSetsOf({getEndEffectorFigure()});
}

// ---- Chain and state ----

int tnConstraint::setStartJoint(tnJoint* joint)
{
    // No joint given means the root joint of the end effector's figure, so the end effector has to
    // be set first.
    if (joint == nullptr) {
        tnFigure* figure = getEndEffectorFigure();
        if (figure == nullptr)
            return 0;
        joint = figure->getRootJoint();
    }
    auto* start = static_cast<tnJointImp*>(joint);
    // A start inside a joint group moves up to grouped parents, so that the chain does not begin
    // partway through the group. The root joint and ungrouped parents are not taken as the start.
    if (start != nullptr && start->getGroup() != nullptr)
        constrtree::walkUp(constrtree::parentJoint(start), [&](tnJointImp* parent) {
            if (parent->isRootJoint() || parent->getGroup() == nullptr)
                return true;
            start = parent;
            return false;
        });
    return ConstraintJoints(this, start) ? 1 : 0;
}

int tnConstraint::setActive(int active)
{
    // The flag stores the opposite of the argument. Sets are dropped on a real change only, so
    // repeated calls with the same state cost little.
    int off = active ? 0 : 1;
    if (hasFlag(CF_OFF) != off) {
        setFlag(CF_OFF, off);
        DropConstraintSetsOf({getEndEffectorFigure()});
    }
    return 1;
}

// ---- Solving ----

int tnConstraint::initializeGoal()
{
    int result = InitializeGoal(this, 0.0f);
    // InitializeGoal has no case for aim and returns 0 there, which must not be read as a failure.
    // The step of 0 above means the goal is not cut short.
    return m_orientationType == aim ? 1 : result;
}

int tnConstraint::addToList() { return AddConstraintToGlobalList(this); }

namespace {

// A time limit is taken in whole milliseconds: one that is not finite or passes an int is refused.
bool usableEvaluation(float timeLimit, float stepFactor)
{
    // The bound of 2.0e9 lies below the largest 32-bit int, 2147483647, so the cast in evaluateSet
    // cannot overflow. That cast drops fractions: 12.7 becomes 12.
    const bool fits = std::isfinite(timeLimit) && std::fabs(timeLimit) < 2.0e9f;
    return finiteOrRefused(fits, "evaluate", "time limit") &&
           finiteOrRefused(std::isfinite(stepFactor), "evaluate", "step factor");
}

}  // namespace

int tnConstraint::evaluateSet(gList* constraints, float timeLimit, float stepFactor)
{
    // Declared first and so destroyed last, after the solver has returned and the flag is down
    // again.
    tnDeferredDestruction deferred;
    if (!usableEvaluation(timeLimit, stepFactor))
        return 0;
    // While this is raised, GetSiteGoal also counts constraints that are switched off, so an
    // explicit request can evaluate an inactive one. It must be lowered again before ordinary
    // solving resumes.
    explicitEvaluation = 1;
    EvaluateSetOfConstraints(constraints, static_cast<int>(timeLimit), stepFactor, nullptr);
    explicitEvaluation = 0;
    return 1;
}

int tnConstraint::evaluate(tnConstraint* constraint, float timeLimit, float stepFactor)
{
    tnDeferredDestruction deferred;
    if (constraint == nullptr || !usableEvaluation(timeLimit, stepFactor))
        return 0;
    // evaluateSet works on lists, so the constraint is wrapped in a temporary list that is freed
    // right after the call.
    gList* one = nullptr;
    gList::append(&one, constraint);
    evaluateSet(one, timeLimit, stepFactor);
    gList::destroy(&one, nullptr);
    return 1;
}

// Makes the joint's present angles its rest angles: they are read out and handed back, so the pose
// is kept.
tnConstraint* tnConstraint::setPreferredAngle(tnJoint* joint)
{
    if (joint == nullptr)
        return nullptr;
    // The extra entry keeps the buffer non-empty for a joint without DOFs, where the pointer could
    // otherwise be null and mean that no values were given.
    std::vector<float> values(static_cast<size_t>(joint->getNDOFs()) + 1, 0.0f);
    GetJointAngles(joint, values.data(), 0);
    return SetPreferredAngle(joint, values.data(), nullptr);
}

tnConstraint* tnConstraint::setJointLimitSpring(tnJoint* joint, float* values)
{
    if (joint == nullptr || values == nullptr ||
        !finiteOrRefused(allFinite(values, joint->getNDOFs()), "setJointLimitSpring", "value"))
        return nullptr;
    // The joint is moved here because SetJointLimitSpring stores the values as rest and tolerance
    // without changing the pose.
    SetJointAngles(joint, values, 0);
    return SetJointLimitSpring(joint, values, nullptr);
}
