#pragma once
// The leg motions of a human: a foot carried to a goal transform, the foot and knee controls switched
// for a motion's span, and a heel raised or flattened to the floor.
#include "gMatrix.h"
#include "gVector.h"
#include "tnHandle.h"
#include "tnHumanMotion.h"

class tnConstraint;
class tnSegment;
class tnSite;
struct NamedType;

class tnHumanFootMotion : public tnHumanMotion {
public:
    tnHumanFootMotion(const char* name, tnHuman* human);
    // Ends an active span first: see tnMotion::leaveSpanGoing.
    ~tnHumanFootMotion() override { leaveSpanGoing(); }
    // Side and goal; the motion is switched on. 1.
    int setParams(int side, gMatrix goal);
    int getSide() const { return m_side; }
    // Copies the goal: 1; 0 for null.
    int getGoal(gMatrix* goal) const;
    static const NamedType* getSideTypes();

    int preaction() override;
    int apply(long frame) override;
    int postaction() override;
    int sprint(char** cursor) override;
    int scan(tnValue* list) override;
    int init() override;

private:
    bool handOverSupport();

    int m_side = 0;
    // A deleted one reads null and the motion leaves it out.
    tnHandle<tnSite> m_endSite;
    // The human's constraint, read again by init(); a deleted one reads null and is skipped.
    tnHandle<tnConstraint> m_humanFoot;
    gMatrix m_start;
    gMatrix m_goal;
    // Made again by init() when deleted (ownConstraint).
    tnHandle<tnConstraint> m_constraint;
};

class tnHumanFootControlMotion : public tnHumanMotion {
public:
    tnHumanFootControlMotion(const char* name, tnHuman* human);
    // Ends an active span first: see tnMotion::leaveSpanGoing.
    ~tnHumanFootControlMotion() override { leaveSpanGoing(); }
    // Side (0 left, 1 right, 2 both), foot control type and the segment for type 2; init's result.
    virtual int setParams(int side, int type, tnSegment* reference);
    int getSide() const { return m_side; }
    int getType() const { return m_type; }
    tnSegment* getRef() const;

    int preaction() override;
    int postaction() override;
    int sprint(char** cursor) override;
    int scan(tnValue* list) override;
    int init() override;

private:
    bool drives(int side) const { return m_side == side || m_side == 2; }

    int m_side = 0;
    // A deleted one reads null and the motion leaves it out.
    tnHandle<tnSegment> m_reference;
    // Made again by init() when deleted (ownConstraint).
    tnHandle<tnConstraint> m_constraint[2];
    int m_type = 3;
    // A deleted one reads null and the motion leaves it out.
    tnHandle<tnSegment> m_sideRef[2];
    int m_recordedType = 0;
    // A deleted one reads null and the motion leaves it out.
    tnHandle<tnSegment> m_recordedGoal[2];
};

class tnHumanKneeControlMotion : public tnHumanMotion {
public:
    tnHumanKneeControlMotion(const char* name, tnHuman* human);
    // Ends an active span first: see tnMotion::leaveSpanGoing.
    ~tnHumanKneeControlMotion() override { leaveSpanGoing(); }
    // Side (0 left, 1 right, 2 both) and knee control type; init's result.
    int setParams(int side, int type);
    int getSide() const { return m_side; }
    int getType() const { return m_type; }

    int preaction() override;
    int postaction() override;
    int sprint(char** cursor) override;
    int scan(tnValue* list) override;
    int init() override;

private:
    int m_side = 2;
    // The human's constraint, read again by init(); a deleted one reads null and is skipped.
    tnHandle<tnConstraint> m_knee[2];
    int m_type = 0;
    int m_recorded[2] = {0, 0};
};

class tnHumanHeelMotion : public tnHumanMotion {
public:
    tnHumanHeelMotion(const char* name, tnHuman* human);
    // Ends an active span first: see tnMotion::leaveSpanGoing.
    ~tnHumanHeelMotion() override { leaveSpanGoing(); }
    // Side, height (0 flattens onto the floor) and the constraint's weight. 1.
    int setParams(int side, float height, float heelWeight);
    int getSide() const { return m_side; }
    float getHeight() const { return m_height; }
    // The heel weight, which this class gives its constraint.
    float getWeight() const { return m_heelWeight; }

    int preaction() override;
    int apply(long frame) override;
    int postaction() override;
    int sprint(char** cursor) override;
    int scan(tnValue* list) override;
    int init() override;

private:
    // A deleted one reads null and the motion leaves it out.
    tnHandle<tnSite> m_site;
    float m_height = 10.0f;
    gVector m_startPoint;
    gVector m_goalPoint;
    // Made again by init() when deleted (ownConstraint).
    tnHandle<tnConstraint> m_constraint;
    // The human's constraint, read again by init(); a deleted one reads null and is skipped.
    tnHandle<tnConstraint> m_sole;
    float m_heelWeight = 2.0f;
    int m_side = 0;
};
