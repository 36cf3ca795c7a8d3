#pragma once
// The motions of the pelvis: tnHumanPelvisMotion turns the pelvis to a goal orientation through an
// orientation-only hold constraint of its own; tnHumanPelvisControlMotion switches the pelvis
// control for its span and restores it at its end.
#include "tnHandle.h"
#include "tnHumanMotion.h"

class tnTypeTable;

class tnHumanPelvisMotion : public tnHumanMotion {
public:
    tnHumanPelvisMotion(const char* name, tnHuman* human);
    // Ends an active span first: see tnMotion::leaveSpanGoing.
    ~tnHumanPelvisMotion() override { leaveSpanGoing(); }

    // Switches the motion on. 1.
    int setParams(gMatrix goal);
    // 1 when copied, 0 for null.
    int getGoal(gMatrix* out) const;
    tnConstraint* getConstraint() const { return m_constraint.get(); }

    int preaction() override;
    int apply(long frame) override;
    int postaction() override;
    int sprint(char** cursor) override;
    int scan(tnValue* list) override;
    int init() override;

private:
    gMatrix m_start;
    gMatrix m_goal;
    // Made again by init() when deleted (ownConstraint).
    tnHandle<tnConstraint> m_constraint;
};

class tnHumanPelvisControlMotion : public tnHumanMotion {
public:
    tnHumanPelvisControlMotion(const char* name, tnHuman* human);
    // Ends an active span first: see tnMotion::leaveSpanGoing.
    ~tnHumanPelvisControlMotion() override { leaveSpanGoing(); }

    int setParams(int type);
    int getType() const { return m_type; }
    static tnTypeTable* getBehaviorTypes();

    int preaction() override;
    int postaction() override;
    int sprint(char** cursor) override;
    int scan(tnValue* list) override;
    int init() override;

private:
    int m_type = 0;
    int m_recordedType = 0;
};
