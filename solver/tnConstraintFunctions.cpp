/*
 * Does the work behind constraints: it blends the goals that pull on a site, turns a goal into the
 * working vectors of one solver pass, registers constraints with their figure and builds hold,
 * rest-angle and limit-spring constraints. InitializeGoal reads both ends afresh and writes the
 * vectors, with m_goalCut and the timestamp telling whether a step limit shortened the way. Makers
 * set the ends and objectives first and register last, since registration refuses a constraint
 * with an undefined end. Fixed goals pass through SetHoldConstraint, which also clears the
 * displacement.
 */
#include "tnConstraintFunctions.h"

#include <cmath>
#include <string>
#include <vector>

#include "ConstraintFiles.h"
#include "ConstraintSet.h"
#include "SolverValues.h"
#include "gList.h"
#include "tnConstraint.h"
#include "tnDOF.h"
#include "tnFigureConstraints.h"
#include "tnFigureImp.h"
#include "tnGlobal.h"
#include "tnJointFunctions.h"
#include "tnJointImp.h"
#include "tnMatrix.h"
#include "tnMessages.h"
#include "tnNames.h"
#include "tnRotation.h"
#include "tnScene.h"
#include "tnSegmentImp.h"
#include "tnSite.h"

namespace {

constexpr double RADIANS_TO_DEGREES = 57.29578049;

// Null while the end effector is unset or its object has been deleted; callers have to allow for
// that.
tnFigureImp* figureOf(tnConstraint* constraint)
{
    return static_cast<tnFigureImp*>(constraint->getEndEffectorFigure());
}

gMatrix goalOf(tnConstraint* constraint)
{
    gMatrix m;
    constraint->getGoalTransform(&m);
    return m;
}

// Rotation part only.
gVector rotated(const gVector& v, const gMatrix& m)
{
    gVector out;
    vecmult0(out, v, m);
    return out;
}

}  // namespace

// ---- Blended site goals ----

// The running blend covers every constraint on the site, however many.
int GetSiteGoal(tnSite* site, gMatrix* out)
{
    // The result says whether a constraint supplied the goal. Without one, out still receives the
    // site's present frame and the return value is 0.
    if (site == nullptr || out == nullptr)
        return 0;
    // Those filed under the site, in the scene's order: a human's step asks for a few sites of its
    // own, which must not cost a walk of every human's constraints.
    std::vector<tnConstraint*> movers;
    // A constraint that is switched off counts too while explicitEvaluation is raised by
    // evaluateSet.
    for (tnConstraint* c : ConstraintFiles::ends().listedUnder({site}))
        if (c->getEndEffectorSite() == site && (c->isActive() || explicitEvaluation))
            movers.push_back(c);
    if (movers.empty()) {
        GetSiteGlobal(site, out);
        return 0;
    }
    // A lone constraint gives its goal outright; its weight has nothing to be measured against.
    if (movers.size() == 1) {
        movers[0]->getGoalTransform(out);
    } else {
        // Constraints that are all position (weight share 1) have no say in orientation, so the
        // blend starts at the first one that has.
        size_t first = 0;
        while (first < movers.size() && !(movers[first]->getPOWeight() < 1.0f))
            first++;
        *out = first < movers.size() ? goalOf(movers[first]) : gMatrix();
        float acc = first < movers.size()
                        ? movers[first]->getWeight() * (1.0f - movers[first]->getPOWeight())
                        : 0.0f;
        // Each goal enters with its part of the weight gathered so far. Orientation shares of 0.5,
        // 0.5 and 1 give fractions 0.5 / 1 and 1 / 2, so the goals end up counting 25, 25 and 50
        // percent.
        for (size_t i = first + 1; i < movers.size(); i++) {
            float w = movers[i]->getWeight() * (1.0f - movers[i]->getPOWeight());
            // Skips the step when no weight has gathered yet, which would otherwise divide by
            // zero.
            if (acc + w > 0.0f) {
                gMatrix blended;
                linterpmatrix(blended, *out, goalOf(movers[i]), w / (acc + w));
                *out = blended;
            }
            acc += w;
        }
        // Position is blended a second time with the opposite shares. The first goal may have
        // share 0: the next one with a positive share then gets fraction w / w = 1 and replaces it
        // completely.
        acc = movers[0]->getWeight() * movers[0]->getPOWeight();
        gVector position = goalOf(movers[0]).getTranslation();
        for (size_t i = 1; i < movers.size(); i++) {
            float w = movers[i]->getWeight() * movers[i]->getPOWeight();
            if (acc + w > 0.0f)
                vecinterp(position, position, goalOf(movers[i]).getTranslation(), w / (acc + w));
            acc += w;
        }
        // Comes last because the orientation blend also wrote a translation into out, weighted by
        // the wrong shares.
        out->setTranslation(position);
    }
    // A bad matrix is reported but still returned, with the result 1.
    if (!ishomo(*out)) {
        error("GSG: unhomo on site [%s]\n", site->getFullName() ? site->getFullName() : "");
        printmat(*out);
    }
    return 1;
}

// ---- Working goals ----

namespace {

// The working point of a point goal, at most step away from the end effector; whether it was cut.
bool limitPointStep(tnConstraint* c, const gVector& end, gVector& point, float step)
{
    // A step of 0 turns the limit off. The negated comparisons here also turn away NaN, for which
    // a plain test would be false as well but with the opposite outcome.
    if (!(step > 0.0f))
        return false;
    float distance = (point - end).mag();
    // Within one unit of the goal the step is not cut, even if it is smaller than the distance
    // left. Farther out, a distance of 10 with step 2 gives r = 0.2, and the working point lies 2
    // units from the end effector.
    if (!(distance > 1.0f))
        return false;
    float r = step / distance;
    if (!(r < 1.0f))
        return false;
    vecinterp(point, end, point, r);
    c->setTimestamp(-1);
    return true;
}

// The frame goal of this pass: at most twice the step, in degrees, away from the end effector;
// cut tells whether it was.
gMatrix limitFrameStep(tnConstraint* c, const gMatrix& end, const gMatrix& goal, float step,
                       bool& cut)
{
    cut = false;
    if (!(step > 0.0f))
        return goal;
    gMatrix inverse, turn;
    // The turn that leads from the end effector's frame to the goal's; its angle decides how much
    // of the way this pass may go.
    inverthomomatrix(inverse, end);
    hmatmult(turn, goal, inverse);
    float q[4], axis[3], angle = 0.0f;
    matrixtoq(q, turn);
    qtoaxis(&angle, axis, q);
    // Half the angle in degrees is compared with the step. For a turn of 90 degrees and step 1, b
    // is 45 and the pass goes 1/45 of the way, which is 2 degrees.
    float b = static_cast<float>(angle * RADIANS_TO_DEGREES / 2.0);
    if (!(b > 0.0f) || !(step / b < 1.0f))
        return goal;
    c->setTimestamp(-1);
    cut = true;
    gMatrix limited;
    linterpmatrix(limited, end, goal, step / b);
    return limited;
}

}  // namespace

// Prepares the vectors the solver works with for one pass. Returns 0 when an end or the goal point
// cannot be found or the objective has no working goal; a step of 0 aims straight at the full
// goal.
int InitializeGoal(tnConstraint* c, float step)
{
    // A pass that prepares no goal cuts none short: the last pass's mark must not keep the
    // constraint from ever settling.
    if (c)
        c->m_goalCut = 0;
    if (c && !finiteOrRefused(std::isfinite(step), "InitializeGoal", "step"))
        return 0;
    // Rest angles and limit springs act on a joint's DOFs and have no goal in space.
    if (c == nullptr || c->m_positionType == tnConstraint::rest_angle ||
        c->m_positionType == tnConstraint::limit_spring)
        return 0;
    gMatrix end, goal;
    gVector point;
    if (!c->getEndEffectorTransform(&end) || !c->getGoalTransform(&goal) || !c->getGoalPoint(point))
        return 0;
    bool pointCut = false, frameCut = false;
    // A position share of 0 skips this part and a share of 1 skips the orientation part below, so
    // the vectors of an objective without weight are left alone.
    if (c->m_poWeight > 0.0f) {
        switch (c->m_positionType) {
        case tnConstraint::point_to_point:
            pointCut = limitPointStep(c, end.getTranslation(), point, step);
            // For this objective m_lineVector carries the working point; for lines and planes the
            // same field holds the caller's direction or normal.
            c->m_lineVector = point;
            break;
        case tnConstraint::point_to_line:
        case tnConstraint::point_to_plane:
            c->m_linePoint = point;
            // The rotated vector goes into a field of its own. Writing it back to m_lineVector
            // would turn it again on the next pass.
            c->m_worldLineVector = rotated(c->m_lineVector, goal);
            break;
        default:
            return 0;
        }
    }
    if (c->m_poWeight < 1.0f) {
        switch (c->m_orientationType) {
        case tnConstraint::align_frame: {
            gMatrix target = limitFrameStep(c, end, goal, step, frameCut);
            // Two axes describe the wanted orientation, as the third follows from them. They
            // overwrite the direction fields, which hold the caller's own vectors for the
            // two-direction objectives.
            c->m_aimDirection = target.getAxis(0);
            c->m_goalDirection = target.getAxis(1);
            break;
        }
        case tnConstraint::align_direction:
        case tnConstraint::planar_direction:
            // As with lines, the caller's direction stays in the goal's frame and its world form
            // is renewed each pass, so it follows a turning goal.
            c->m_worldGoalDirection = rotated(c->m_goalDirection, goal);
            break;
        case tnConstraint::view: {
            c->m_goalDirection = goal.getAxis(0);
            gVector z = goal.getAxis(2);
            // Viewing looks along the goal's negative z axis, with its x axis as the second
            // direction.
            z.scale(-1.0f);
            c->m_aimDirection = z;
            break;
        }
        default:
            return 0;
        }
    }
    c->m_goalCut = pointCut || frameCut;
    return 1;
}

// ---- Registration and display ----

int AddConstraintToGlobalList(tnConstraint* c)
{
    if (c == nullptr || c->getEndEffectorType() == tnValue::V_UNDEFINED ||
        c->getGoalType() == tnValue::V_UNDEFINED)
        return 0;
    c->setFlag(tnConstraint::CF_UNREGISTERED, 0);
    tnFigureImp* figure = figureOf(c);
    // The figure's sets were put together without this constraint, so they are dropped before it
    // is listed.
    DropConstraintSetsOf({figure});
    if (figure == nullptr)
        return 0;
    // Makers and end-effector changes may register the same constraint repeatedly; the test keeps
    // it from being listed twice.
    if (!figure->constraintList().holds(c))
        figure->constraintList().append(c);
    return 1;
}

// Puts the sites' display back to what setGoalSite and setEndEffectorSite recorded. Sites that
// have been deleted come back as null and are passed over.
void ResetConstraintDisplay(tnConstraint* c)
{
    if (c == nullptr)
        return;
    if (tnSite* goal = c->getGoalSite())
        SetSiteDisplay(goal, c->hasFlag(tnConstraint::CF_GOAL_SITE_SHOWN));
    if (tnSite* end = c->getEndEffectorSite())
        SetSiteDisplay(end, c->hasFlag(tnConstraint::CF_END_SITE_SHOWN));
}

// ---- Constraints the layer makes ----

// Sets what the public setters would turn into something else: a joint objective has neither an
// orientation objective nor a position share.
struct ConstraintMaker {
    static void jointObjective(tnConstraint* c, tnJoint* joint, int objective)
    {
        c->takeStartJoint(joint);
        // Compared before the assignment below, so a new chain is asked for just when the
        // objective really changes.
        if (c->m_positionType != objective)
            ChainWanted(c);
        // setObjectiveTypes would turn a missing orientation into align_frame with weight 1, hence
        // the direct writes.
        c->m_orientationType = tnConstraint::none;
        c->m_positionType = objective;
        c->m_poWeight = 0.0f;
        c->setFlag(tnConstraint::CF_UNTOUCHED, 0);
    }
};

namespace {

std::string joined(const char* figure, const char* name, const char* suffix = "")
{
    std::string text = figure ? std::string(figure) + "." : std::string();
    return text + (name ? name : "") + suffix;
}

// The site through which the tree enters the joint, or its first site while no tree was built.
tnSite* entrySite(tnJoint* joint)
{
    return joint->getRootSite() ? joint->getRootSite() : joint->site(1);
}

// Goal at the joint's entry side, end effector beyond it, chain the joint alone.
tnConstraint* jointConstraint(tnJoint* joint, const std::string& name)
{
    tnConstraint* c = NewConstraint(name.c_str());
    if (c == nullptr)
        return nullptr;
    tnSite* goal = entrySite(joint);
    c->setGoalSite(goal);
    c->setEndEffectorSite(joint->getOtherSite(goal));
    ConstraintJoints(c, joint);
    return c;
}

}  // namespace

tnConstraint* CreateHoldConstraint(tnSite* site, const char* name)
{
    if (site == nullptr)
        return nullptr;
    if (name == nullptr)
        name = site->getSegment() ? site->getSegment()->getName() : nullptr;
    tnFigure* figure = site->getFigure();
    tnConstraint* c = NewConstraint(joined(figure ? figure->getName() : nullptr, name).c_str());
    if (c == nullptr)
        return nullptr;
    gMatrix here;
    GetSiteGlobal(site, &here);
    c->setEndEffectorSite(site);
    // Set before the goal, since SetHoldConstraint takes over the whole frame only for align_frame
    // and otherwise just its position.
    c->setObjectiveTypes(tnConstraint::align_frame, tnConstraint::point_to_point);
    // The site's present frame becomes the goal, so the new constraint starts out satisfied. The
    // weight of 0.3 then puts 0.7 of the effort on orientation.
    c->setGoalTransform(&here);
    c->setPOWeight(0.3f);
    c->setFlag(tnConstraint::CF_UNTOUCHED | tnConstraint::CF_OFF, 0);
    // Registered last, once both ends are defined.
    AddConstraintToGlobalList(c);
    return c;
}

// Takes the joint's angles as its rest angles. Passing a constraint reuses it, and then just the
// DOFs and its registration change; passing null makes a new one. The null result for bad values
// leaves the joint untouched.
tnConstraint* SetPreferredAngle(tnJoint* joint, float* values, tnConstraint* c)
{
    if (joint == nullptr)
        return c;
    if (values && !finiteOrRefused(allFinite(values, joint->getNDOFs()), "SetPreferredAngle",
                                   "value"))
        return nullptr;
    if (values != nullptr)
        SetJointAngles(joint, values, 0);
    // The rest angle is read back from the DOF, not copied from the argument, so it matches the
    // angle the joint actually took and also works with null values.
    for (tnDOF* dof = static_cast<tnJointImp*>(joint)->getDOFs(); dof; dof = dof->next)
        dof->rest = dof->value;
    if (c == nullptr) {
        tnFigure* figure = joint->getFigure();
        c = jointConstraint(joint, joined(figure ? figure->getName() : nullptr,
                                          joint->getFullName(), "_rest"));
        if (c == nullptr)
            return nullptr;
        ConstraintMaker::jointObjective(c, joint, tnConstraint::rest_angle);
        // Displacing the goal by end times inverse goal makes both frames coincide in the rest
        // pose, so the constraint starts without error.
        gMatrix end, goal, inverse, displacement;
        GetSiteGlobal(c->getEndEffectorSite(), &end);
        GetSiteGlobal(c->getGoalSite(), &goal);
        inverthomomatrix(inverse, goal);
        hmatmult(displacement, end, inverse);
        SetConstraintDisplacement(c, &displacement);
    }
    AddConstraintToGlobalList(c);
    return c;
}

// Stores the values as both rest and tolerance of each DOF, without moving the joint. The array
// must have an entry for each DOF; null leaves the DOFs as they are.
tnConstraint* SetJointLimitSpring(tnJoint* joint, float* values, tnConstraint* c)
{
    if (joint == nullptr)
        return c;
    if (values && !finiteOrRefused(allFinite(values, joint->getNDOFs()), "SetJointLimitSpring",
                                   "value"))
        return nullptr;
    auto* j = static_cast<tnJointImp*>(joint);
    int i = 0;
    if (values != nullptr)
        for (tnDOF* dof = j->getDOFs(); dof; dof = dof->next, i++)
            dof->tolerance = dof->rest = values[i];
    if (c == nullptr) {
        tnFigure* figure = joint->getFigure();
        c = jointConstraint(joint, joined(figure ? figure->getName() : nullptr, joint->getName(),
                                          "_limit"));
        if (c == nullptr)
            return nullptr;
        // From here on takeStartJoint moves this entry when the start joint changes, and the
        // destructor removes it.
        gList::append(j->getLimitSprings(), c);
        ConstraintMaker::jointObjective(c, joint, tnConstraint::limit_spring);
        c->setPriority(-1);
    }
    AddConstraintToGlobalList(c);
    return c;
}

int SetConstraintStatus(tnConstraint* c, int active) { return c ? c->setActive(active) : 0; }

// Every DOF of every joint takes the value, however long its chain.
void SetChainStiffness(tnConstraint*, float stiffness)
{
    for (tnJoint* joint : gList::snapshot<tnJoint>(env ? env->getJoints() : nullptr)) {
        std::vector<float> values(static_cast<size_t>(joint->getNDOFs()) + 6, stiffness);
        SetJointStiffness(static_cast<tnJointImp*>(joint), values.data());
    }
}

// ---- Displacements and fixed goals ----

void SetConstraintDisplacement(tnConstraint* c, gMatrix* m)
{
    if (c == nullptr ||
        (m && !finiteOrRefused(allFinite(*m), "SetConstraintDisplacement", "displacement")))
        return;
    c->m_displacement = m ? *m : gMatrix();
    c->setFlag(tnConstraint::CF_HAS_DISPLACEMENT, m != nullptr);
    c->setTimestamp(0);
}

// Rewrites a fixed goal from m or, with null, from the present state. Goals that are not matrices
// are left alone, so callers can pass mixed lists.
void SetHoldConstraint(tnConstraint* c, gMatrix* m)
{
    if (c == nullptr || c->m_goal.kind != tnValue::V_MATRIX ||
        (m && !finiteOrRefused(allFinite(*m), "SetHoldConstraint", "goal")))
        return;
    gMatrix source;
    if (m != nullptr)
        source = *m;
    else if (c->m_orientationType == tnConstraint::aim || c->m_orientationType == tnConstraint::view
                 ? !c->getGoalTransform(&source)
                 : !c->getEndEffectorTransform(&source))
        return;
    gMatrix goal(c->m_goal.matrix);
    // Just align_frame takes the source's rotation; the other objectives keep the goal's old
    // rotation and move its position.
    if (c->m_orientationType == tnConstraint::align_frame)
        goal = source;
    else
        goal.setTranslation(source.getTranslation());
    c->m_goal.set(&goal);
    // The source is already a full world frame. A displacement left in place would be added a
    // second time: a goal at 5 displaced by 2 is stored as 7 and would then read 9.
    SetConstraintDisplacement(c, nullptr);
}

void SetBehaviorHoldConstraints(tnFigureImp* figure)
{
    if (figure == nullptr)
        return;
    int stamp = tnGlobal::setTimestamp();
    for (tnConstraint* c : gList::snapshot<tnConstraint>(figure->getConstraints())) {
        if (!c->isBehavior() || c->getGoalType() != tnValue::V_MATRIX)
            continue;
        // Comes before the stamp, since it resets the timestamp to 0 through
        // SetConstraintDisplacement. All goals held in this call then share one stamp.
        SetHoldConstraint(c, nullptr);
        c->setTimestamp(stamp);
    }
}

void SetActiveHoldConstraints(gList* constraints)
{
    for (tnConstraint* c : gList::snapshot<tnConstraint>(constraints))
        if (c->isActive())
            SetHoldConstraint(c, nullptr);
}

// ---- Forwarders ----

tnSegmentImp* EndEffectorSegment(tnConstraint* c)
{
    return c ? static_cast<tnSegmentImp*>(c->getEndEffectorSegment()) : nullptr;
}

tnSegmentImp* GoalSegment(tnConstraint* c)
{
    return c ? static_cast<tnSegmentImp*>(c->getGoalSegment()) : nullptr;
}

int GetEndEffectorTransform(tnConstraint* c, gMatrix* m)
{
    return c ? c->getEndEffectorTransform(m) : 0;
}

int GetGoalTransform(tnConstraint* c, gMatrix* m) { return c ? c->getGoalTransform(m) : 0; }

int GetGoal(tnConstraint* c, gMatrix* m) { return c && m ? c->getGoal(m) : 0; }

// The array is written even when no point was found, so its contents count only if the result is
// non-zero.
int GetGoalPoint(tnConstraint* c, float* point)
{
    if (c == nullptr || point == nullptr)
        return 0;
    gVector p;
    int result = c->getGoalPoint(p);
    cpvector(point, p);
    return result;
}
