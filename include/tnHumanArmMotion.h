#pragma once
// The motions of the arms: tnHumanArmMotion moves one hand's end site to a goal transform through a
// hold constraint of its own; tnHumanArmControlMotion switches the hand control of one or both
// hands for its span and puts the recorded control back at its end.
#include "tnHumanMotion.h"

class tnJoint;
class tnNode;
class tnTypeTable;

class tnHumanArmMotion : public tnHumanMotion {
public:
    tnHumanArmMotion(const char* name, tnHuman* human);

    // A null end site is the side's palm centre; switches the motion on. 1.
    int setParams(int side, int baseJoint, int moveOption, tnSite* endSite, gMatrix goal);
    int getSide() const { return m_side; }
    int getBase() const { return m_baseJoint; }
    int getGoalType() const { return m_moveOption; }
    tnSite* getEndSite() const { return m_endSite; }
    tnSegment* getReference() const { return m_reference; }
    tnConstraint* getConstraint() const { return m_constraint; }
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

    gMatrix m_goal;
    gMatrix m_start;
    gMatrix m_offset;
    tnSegment* m_reference = nullptr;
    tnSite* m_endSite = nullptr;
    // Set by setParams or scan before init.
    int m_side = 0;
    int m_moveOption = 0;
    int m_baseJoint = 0;
    tnConstraint* m_constraint = nullptr;
    tnJoint* m_frozen = nullptr;
};

class tnHumanArmControlMotion : public tnHumanMotion {
public:
    tnHumanArmControlMotion(const char* name, tnHuman* human);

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
    bool drives(int side) const { return m_constraints[side] != nullptr; }

    int m_side = 2;
    tnConstraint* m_constraints[2] = {nullptr, nullptr};
    int m_type = 1;
    tnNode* m_refs[2] = {nullptr, nullptr};
    int m_startJoint = 0;
    int m_recordedType = 0;
    tnNode* m_recordedGoal[2] = {nullptr, nullptr};
    int m_recordedJoint = 0;
    tnSegment* m_refSegment = nullptr;
    tnSite* m_refSite = nullptr;
};
