#pragma once
// tnConstraint: a goal for an end effector that the posture solver meets by moving the joints of a
// chain. The end effector is a site or a node of a segment's surface; the goal a site, a node or a
// face of a segment's surface, a frame held relative to a segment, or a fixed transform. A position
// objective and an orientation objective share the constraint's term by poWeight; constraints of
// one priority whose chains meet are solved together, lower priorities first.
//
// Every constraint is listed in the scene from construction to destruction and, once registered
// (AddConstraintToGlobalList), in its end-effector figure's constraint list. It refers to its
// sites, segments and joints without owning them; it owns its chain's list nodes and its history.
#include <string>
#include <vector>

#include "gMatrix.h"
#include "gVector.h"
#include "tnHandle.h"
#include "tnObject.h"
#include "tnValue.h"

class gList;
class tnConstrHistory;
class tnFigure;
class tnJoint;
class tnSegment;
class tnSite;
class tnType;
class tnTypeTable;

class tnConstraint : public tnObject {
public:
    enum ObjectiveType : int {
        none = 1,
        point_to_point = 2,
        point_to_line = 3,
        point_to_plane = 4,
        align_frame = 7,
        aim = 8,
        align_direction = 9,
        view = 10,
        rest_angle = 11,
        limit_spring = 12,
        planar_direction = 13
    };

    // Flag word bits. Bits 2, 3, 7 and 11 have no effect here: bit 3 spares a constraint from
    // DeleteConstraints(0), bit 11 is the human model's.
    enum constraintFlag : unsigned {
        CF_GOAL_SITE_SHOWN = 0x1,   // goal site's display state when it became the goal
        CF_END_SITE_SHOWN = 0x2,    // the same for the end-effector site
        CF_BIT2 = 0x4,
        CF_KEEP = 0x8,
        CF_OFF = 0x10,              // not solved
        CF_HAS_DISPLACEMENT = 0x20, // displacement applied in front of the goal transform
        CF_UNREGISTERED = 0x40,     // not yet in its end-effector figure's list
        CF_UNTOUCHED = 0x100,       // nothing but the displacement set since construction
        CF_BEHAVIOR = 0x200,        // owned by a human behaviour
        CF_MOTION = 0x400,          // driven by a motion
        CF_BIT11 = 0x800
    };

    // Named "C0", "C1" ... when the name is null; joins the scene's constraint list with a new
    // history, unregistered and untouched, without ends.
    explicit tnConstraint(const char* name);
    // Drops the constraint sets, leaves its figure's and the scene's lists, restores the display of
    // its sites and clears the constraint-list recording channel when the goal was a transform.
    ~tnConstraint() override;
    tnConstraint(const tnConstraint&) = delete;
    tnConstraint& operator=(const tnConstraint&) = delete;

    // Null for a null name.
    static tnConstraint* create(const char* name);
    // 0 for null, else deletes it: 1.
    static int destroy(tnConstraint* constraint);
    static tnType* getClassType();
    static tnConstraint* resolve(gList* node);
    // The named enumeration tables "goal_types", "end_effector_types", "orient_objective_types" and
    // "pos_objective_types".
    static tnTypeTable* getGoalTypeTable();
    static tnTypeTable* getEndEffectorTypeTable();
    static tnTypeTable* getOrientationTypeTable();
    static tnTypeTable* getPositionTypeTable();
    // Whether the orientation objective uses both direction vectors (align_direction's aim and
    // goal directions, planar_direction's direction and normal): its "param" holds the two.
    static bool usesTwoDirections(int orientationType);

    // The first free name of "name", "name1", "name2" ... among the scene's constraints; 1.
    int setName(const char* name) override;

    // ---- End effector ----
    // A null site is ignored. A change of figure moves the constraint to the new figure's list.
    void setEndEffectorSite(tnSite* site);
    void setEndEffectorNode(tnSegment* segment, int node);
    tnSite* getEndEffectorSite() const;
    // The node index, or -1 unless the end effector is a node.
    int getEndEffectorNode() const;
    int getEndEffectorType() const { return m_endEffector.kind; }
    tnSegment* getEndEffectorSegment() const;
    tnFigure* getEndEffectorFigure() const;
    // The end effector's global frame (a node: its segment's axes at the node); 0 when there is
    // none.
    int getEndEffectorTransform(gMatrix* m);

    // ---- Goal ----
    void setGoalSite(tnSite* site);
    void setGoalNode(tnSegment* segment, int node);
    void setGoalFace(tnSegment* segment, int face);
    // The goal becomes the segment, held at m relative to where the segment is now.
    void setGoalRelativeSegment(tnSegment* segment, gMatrix* m);
    // A fixed goal at m: the whole of it under align_frame, else its translation. Here and in
    // setGoalRelativeSegment and updateGoalTransform an m that is not finite is refused with an
    // error and the goal kept.
    void setGoalTransform(gMatrix* m);
    // The goal becomes undefined: the constraint aims at nothing until it is given a goal again.
    void clearGoal() { m_goal.set(static_cast<gMatrix*>(nullptr)); }
    // A fixed goal moves to m; then the working goal is prepared again.
    void updateGoalTransform(gMatrix* m);
    tnSite* getGoalSite() const;
    int getGoalNode() const;
    int getGoalFace() const;
    int getGoalType() const { return m_goal.kind; }
    // The segment of a segment, node or face goal; null otherwise.
    tnSegment* getGoalSegment() const;
    // The goal's frame with the displacement in front when in use; 0 for a goal of no frame.
    int getGoalTransform(gMatrix* m);
    // The point the position objective aims at: on a node or face goal its point, else the goal
    // transform's translation; 0 when there is none.
    int getGoalPoint(gVector& point);
    // The goal transform with its translation moved to the goal point.
    int getGoal(gMatrix* m);
    // A copy of the displacement, in use or not; 0 for null.
    int getGoalDisplacement(gMatrix* m);
    int useDisplacement() const { return hasFlag(CF_HAS_DISPLACEMENT); }
    // Holds the end effector's current offset from a site or node goal: its orientation and/or
    // position; both 0 removes the displacement.
    void useOffset(int orientation, int position);

    // ---- Objectives and parameters ----
    // 0 and no change for an unknown objective. Aim and view take no position objective; a missing
    // objective keeps a placeholder with no share of the term.
    int setObjectiveTypes(int orientation, int position);
    int getOrientationType() const { return m_orientationType; }
    int getPositionType() const { return m_positionType; }
    // The position share, 0 to 1; aim and view keep 0. A weight that is not finite is refused
    // with an error.
    int setPOWeight(float weight);
    float getPOWeight() const { return m_poWeight; }
    // Vectors are stored as unit vectors; a null vector gives 0, a null in a pair changes nothing.
    // A vector that is not finite is refused: 0 with an error, the old ones kept.
    int setLineVector(gVector* v);
    int getLineVector(gVector* v);
    int setPlaneNormal(gVector* v);
    int getPlaneNormal(gVector* v);
    int setAimDirection(gVector* v);
    int getAimDirection(gVector* v);
    int setDirectionVectors(gVector* aim, gVector* goal);
    int getDirectionVectors(gVector* aim, gVector* goal);
    int setPlaneNormalVectors(gVector* direction, gVector* normal);
    int getPlaneNormalVectors(gVector* direction, gVector* normal);
    // A weight that is not finite is refused with an error and the old one kept.
    void setWeight(float weight);
    float getWeight() const { return m_weight; }
    // Drops the constraint sets: they are ordered again at the next pass.
    void setPriority(int priority);
    int getPriority() const { return m_priority; }

    // ---- Chain and state ----
    // Null stands for the root joint of the end effector's figure; a joint of a joint group starts
    // at the group's top. 1 when the chain exists, 0 when the joint is not above the end effector.
    int setStartJoint(tnJoint* joint);
    tnJoint* getStartJoint() const;
    // Whether the start joint was set to that joint; compares addresses only, so it also answers
    // for a joint that has just been deleted.
    bool startJointIs(const tnJoint* joint) const { return m_startJoint.address() == joint; }
    // A joint of the chain is gone or no longer where it was: the chain is dropped, to be made
    // again at its next use; when joint is the start joint, the chain runs to the figure's root.
    void forgetJoint(const tnJoint* joint);
    // The chain, top joint first (tnJoint* data); null until computed.
    gList* getJoints() const { return m_joints; }
    // Switching on or off drops the constraint sets when the state changes; 1.
    int setActive(int active);
    int isActive() const { return hasFlag(CF_OFF) ? 0 : 1; }
    int isBehavior() const { return hasFlag(CF_BEHAVIOR); }
    int isMotion() const { return hasFlag(CF_MOTION); }
    // The human model marks the constraints its behaviours own.
    void setBehavior(int on) { setFlag(CF_BEHAVIOR, on); }
    unsigned getFlags() const { return m_flags; }
    int hasFlag(unsigned flag) const { return (m_flags & flag) ? 1 : 0; }
    void setFlag(unsigned flag, int on) { m_flags = on ? (m_flags | flag) : (m_flags & ~flag); }
    float getPotential() const { return m_potential; }
    void setPotential(float potential) { m_potential = potential; }
    tnConstrHistory* getHistory() const { return m_history; }

    int getGoalClosest() const { return m_goalClosest; }
    void setGoalClosest(int on) { m_goalClosest = on & 1; }
    int getEndClosest() const { return m_endClosest; }
    void setEndClosest(int on) { m_endClosest = on & 1; }
    int getResetOffset() const { return m_resetOffset; }
    void setResetOffset(int on) { m_resetOffset = on & 1; }
    int getBeingMoved() const { return m_beingMoved; }
    void setBeingMoved(int on) { m_beingMoved = on & 1; }

    // ---- Working goal, prepared by InitializeGoal and read by the objective ----
    const gVector& workingGoalPoint() const { return m_lineVector; }
    const gVector& workingLineVector() const { return m_worldLineVector; }
    const gVector& workingLinePoint() const { return m_linePoint; }
    const gVector& workingAimDirection() const { return m_aimDirection; }
    const gVector& workingGoalDirection() const { return m_goalDirection; }
    const gVector& workingWorldGoalDirection() const { return m_worldGoalDirection; }
    // Whether the last preparation put the working goal short of the goal, one step on the way.
    int isGoalCutShort() const { return m_goalCut; }

    // ---- Solving ----
    // InitializeGoal without a step limit; 1 under aim, which needs nothing prepared.
    int initializeGoal();
    // AddConstraintToGlobalList.
    int addToList();
    // Solve this constraint, or the listed ones, on their own, switched off or not; 1. 0 with an
    // error, and nothing solved, for a time limit (milliseconds) or step factor that is not finite
    // or a time limit beyond an int.
    static int evaluate(tnConstraint* constraint, float timeLimit, float stepFactor);
    static int evaluateSet(gList* constraints, float timeLimit, float stepFactor);
    // A rest-angle constraint at the joint's current values; a limit-spring constraint after
    // setting the joint to values. The new constraint; null with an error for values that are not
    // finite.
    static tnConstraint* setPreferredAngle(tnJoint* joint);
    static tnConstraint* setJointLimitSpring(tnJoint* joint, float* values);

    // ---- Text ----
    // The "constraint" block at the indentation level; its length. The caller provides the room.
    int tamsprint(char* buffer, int indent) override;
    // The same text, sized to fit.
    std::string tamtext(int indent);

private:
    static void initClass();
    // Leaves whichever figure lists the constraint.
    void leaveFigureLists();
    // After the end effector moved to another figure: leaves old's list and registers again.
    void leaveFigure(tnFigure* old);
    // The start joint, watched; a limit spring moves to the new joint's spring list.
    void takeStartJoint(tnJoint* joint);
    // The goal's frame without the displacement; 0 for a goal of no frame.
    int goalFrame(gMatrix* m);
    // The constraint is filed (ConstraintFiles) under the site or segment its goal names, and
    // under its start joint and its chain's joints; each change of those files it again.
    void fileGoal();
    void fileEnd();
    void fileJoints();

    int m_positionType;
    int m_orientationType;
    float m_poWeight;
    float m_weight;
    // Serial-checked references: a deleted site or segment reads null (the paths that delete one
    // also drop the constraints on it), and a constraint without an end has no transform to solve.
    tnValue m_endEffector;
    tnValue m_goal;
    // The addresses the constraint is filed under; compared, never dereferenced.
    std::vector<const void*> m_goalFiled;
    std::vector<const void*> m_endFiled;
    std::vector<const void*> m_jointsFiled;
    // Every joint of the chain is watched (ConstraintJointWatch): one that goes drops the chain.
    gList* m_joints;
    gVector m_lineVector;
    gVector m_worldLineVector;
    gVector m_linePoint;
    gVector m_aimDirection;
    gVector m_goalDirection;
    gVector m_worldGoalDirection;
    float m_potential;
    // Watched: a deleted start joint deletes a rest-angle or limit-spring constraint and leaves any
    // other chained from its end effector; the handle reads null should a watch have been lost.
    tnHandle<tnJoint> m_startJoint;
    gMatrix m_displacement;
    unsigned m_flags;
    int m_priority;
    tnConstrHistory* m_history;  // owned; goes with the constraint
    unsigned m_goalClosest : 1;
    unsigned m_endClosest : 1;
    unsigned m_resetOffset : 1;
    unsigned m_beingMoved : 1;
    unsigned m_goalCut : 1;

    static tnType* s_classType;

    friend int InitializeGoal(tnConstraint* constraint, float step);
    friend gList* ConstraintJoints(tnConstraint* constraint, tnJoint* start);
    friend void SetConstraintDisplacement(tnConstraint* constraint, gMatrix* m);
    friend void SetHoldConstraint(tnConstraint* constraint, gMatrix* m);
    friend struct ConstraintMaker;
    friend struct ConstraintReader;
};
