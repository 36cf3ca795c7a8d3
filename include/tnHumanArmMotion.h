#pragma once
// The motions of the arms: tnHumanArmMotion moves one hand's end site to a goal transform through a
// hold constraint of its own; tnHumanArmControlMotion switches the hand control of one or both
// hands for its span and puts the recorded control back at its end.
#include "tnHandle.h"
#include "tnHumanMotion.h"

class tnJoint;
class tnNode;
class tnTypeTable;

class tnHumanArmMotion : public tnHumanMotion {
public:
    tnHumanArmMotion(const char* name, tnHuman* human);
    // Ends an active span first: see tnMotion::leaveSpanGoing.
    ~tnHumanArmMotion() override { leaveSpanGoing(); }

    // A null end site is the side's palm centre; switches the motion on. 1.
    int setParams(int side, int baseJoint, int moveOption, tnSite* endSite, gMatrix goal);
    int getSide() const { return m_side; }
    int getBase() const { return m_baseJoint; }
    int getGoalType() const { return m_moveOption; }
    tnSite* getEndSite() const { return m_endSite.get(); }
    tnSegment* getReference() const { return m_reference.get(); }
    tnConstraint* getConstraint() const { return m_constraint.get(); }
    // 0 when copied, 1 for null.
    int getGoal(gMatrix* out) const { return copyOut(m_goal, out); }
    int getStart(gMatrix* out) const { return copyOut(m_start, out); }
    int getOffset(gMatrix* out) const { return copyOut(m_offset, out); }

    static tnTypeTable* getSideTypes();
    static tnTypeTable* getJointTypes();
    static tnTypeTable* getArmRefTypes();
    static tnTypeTable* getArmMoveOpts();

    int preaction() override;
    int apply(long frame) override;
    int postaction() override;
    int sprint(char** cursor) override;
    int scan(tnValue* list) override;
    int init() override;

private:
    static int copyOut(const gMatrix& m, gMatrix* out);
    tnJoint* wristJoint() const;
    // A reference segment deleted since is dropped with a warning; the goal keeps the orientation
    // it last rode to.
    void dropGoneReference();

    gMatrix m_goal;
    gMatrix m_start;
    gMatrix m_offset;
    // Checked at each use: once deleted the motion drops it (dropGoneReference).
    tnHandle<tnSegment> m_reference;
    gMatrix m_ride;  // the goal as the reference segment last carried it
    // A deleted one reads null and the motion leaves it out.
    tnHandle<tnSite> m_endSite;
    // Set by setParams or scan before init.
    int m_side = 0;
    int m_moveOption = 0;
    int m_baseJoint = 0;
    // Made again when deleted (ownConstraint).
    tnHandle<tnConstraint> m_constraint;
    // The wrist this motion froze; a deleted one has nothing to unfreeze.
    tnHandle<tnJoint> m_frozen;
};

class tnHumanArmControlMotion : public tnHumanMotion {
public:
    tnHumanArmControlMotion(const char* name, tnHuman* human);
    // Ends an active span first: see tnMotion::leaveSpanGoing.
    ~tnHumanArmControlMotion() override { leaveSpanGoing(); }

    // The reference is a segment for type 4 and a site for type 5; type 0 keeps the start joint.
    int setParams(int side, int type, int startJoint, tnNode* reference);
    int getSide() const { return m_side; }
    int getType() const { return m_type; }
    int getStartJoint() const { return m_startJoint; }
    tnNode* getRef() const;

    static tnTypeTable* getSideTypes();
    static tnTypeTable* getHandTypes();
    static tnTypeTable* getArmJointTypes();

    int preaction() override;
    int postaction() override;
    int sprint(char** cursor) override;
    int scan(tnValue* list) override;
    int init() override;

private:
    bool drives(int side) const { return m_constraints[side].get() != nullptr; }

    int m_side = 2;
    // The human's constraint, read again by init(); a deleted one reads null and is skipped.
    tnHandle<tnConstraint> m_constraints[2];
    int m_type = 1;
    // A deleted one reads null and the motion leaves it out.
    tnHandle<tnNode> m_refs[2];
    int m_startJoint = 0;
    int m_recordedType = 0;
    // A deleted one reads null and the motion leaves it out.
    tnHandle<tnNode> m_recordedGoal[2];
    int m_recordedJoint = 0;
    // A deleted one reads null and the motion leaves it out.
    tnHandle<tnSegment> m_refSegment;
    // A deleted one reads null and the motion leaves it out.
    tnHandle<tnSite> m_refSite;
};
