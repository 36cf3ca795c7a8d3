#pragma once
// The motions of the centre of mass: tnHumanBalanceMotion moves it between the feet or to a
// location through a position-only constraint; tnHumanBalanceControlMotion switches the balance
// control for its span and restores it at its end.
#include "tnHandle.h"
#include "tnHumanMotion.h"

class tnTypeTable;

class tnHumanBalanceMotion : public tnHumanMotion {
public:
    enum Direction : int { BETWEEN_FEET = 0, LOCATION = 1 };

    tnHumanBalanceMotion(const char* name, tnHuman* human);
    // Ends an active span first: see tnMotion::leaveSpanGoing.
    ~tnHumanBalanceMotion() override { leaveSpanGoing(); }

    // Direction 0 takes the interp values, 1 the goal transform; the motion stays off.
    int setParams(int direction, float interpX, float interpZ, gMatrix goal);
    int getType() const { return m_direction; }
    float getInterpX() const { return m_goalX; }
    float getInterpZ() const { return m_goalZ; }
    // 1 when copied, 0 for null.
    int getGoal(gMatrix* out) const;
    tnConstraint* getConstraint() const { return m_constraint.get(); }
    static tnTypeTable* getBalanceControlTypes();

    int preaction() override;
    int apply(long frame) override;
    int postaction() override;
    int sprint(char** cursor) override;
    int scan(tnValue* list) override;
    int init() override;

private:
    void makeConstraint();

    float m_startX = 0.0f;
    float m_startZ = 0.0f;
    gMatrix m_start;
    float m_goalX = 0.5f;
    float m_goalZ = 0.0f;
    gMatrix m_goal;
    // A manipulation motion keeps the human's balance control type here.
    int m_direction = BETWEEN_FEET;
    // Made again by init() when deleted (ownConstraint).
    tnHandle<tnConstraint> m_constraint;
};

class tnHumanBalanceControlMotion : public tnHumanMotion {
public:
    tnHumanBalanceControlMotion(const char* name, tnHuman* human);
    // Ends an active span first: see tnMotion::leaveSpanGoing.
    ~tnHumanBalanceControlMotion() override { leaveSpanGoing(); }

    int setParams(int type, float interpX, float interpZ);
    int getType() const { return m_type; }
    float getInterpX() const { return m_interpX; }
    float getInterpZ() const { return m_interpZ; }

    int preaction() override;
    int postaction() override;
    int sprint(char** cursor) override;
    int scan(tnValue* list) override;
    int init() override;

private:
    int m_type;
    float m_interpX;
    float m_interpZ;
    int m_recordedType = 0;
};
