#pragma once
// The motions that aim a human's head and eyes at a travelling point, and the one that sets the
// head constraint's goal for a span.
#include "gMatrix.h"
#include "tnHandle.h"
#include "tnHumanMotion.h"
#include "tnValue.h"

class tnConstraint;
class tnSegment;
class tnSite;

class tnHumanHeadMotion : public tnHumanMotion {
public:
    tnHumanHeadMotion(const char* name, tnHuman* human);
    // Ends an active span first: see tnMotion::leaveSpanGoing.
    ~tnHumanHeadMotion() override { leaveSpanGoing(); }
    // The goal's translation is the point to look at. 1.
    int setParams(gMatrix goal);
    // Copies the goal: 1; 0 for null.
    int getGoal(gMatrix* goal) const;

    int preaction() override;
    int apply(long frame) override;
    int postaction() override;
    int sprint(char** cursor) override;
    int scan(tnValue* list) override;
    int init() override;

private:
    // The human's constraint, read again by init(); a deleted one reads null and is skipped.
    tnHandle<tnConstraint> m_humanHead;
    gMatrix m_start;
    gMatrix m_goal;
    // Made again by init() when deleted (ownConstraint).
    tnHandle<tnConstraint> m_constraint;
};

class tnHumanEyeMotion : public tnHumanMotion {
public:
    tnHumanEyeMotion(const char* name, tnHuman* human);
    // Ends an active span first: see tnMotion::leaveSpanGoing.
    ~tnHumanEyeMotion() override { leaveSpanGoing(); }
    int setParams(gMatrix goal);
    int getGoal(gMatrix* goal) const;

    int preaction() override;
    int apply(long frame) override;
    int postaction() override;
    int sprint(char** cursor) override;
    int scan(tnValue* list) override;
    int init() override;

private:
    // The human's constraint, read again by init(); a deleted one reads null and is skipped.
    tnHandle<tnConstraint> m_humanEye[2];
    gMatrix m_start;
    gMatrix m_goal;
    // Made again by init() when deleted (ownConstraint).
    tnHandle<tnConstraint> m_constraint[2];
};

class tnHumanHeadControlMotion : public tnHumanMotion {
public:
    tnHumanHeadControlMotion(const char* name, tnHuman* human);
    // Ends an active span first: see tnMotion::leaveSpanGoing.
    ~tnHumanHeadControlMotion() override { leaveSpanGoing(); }
    // Fixation (type 1) needs a lone site, or a segment and node number; 0 otherwise.
    int setParams(int type, tnSite* site, tnSegment* segment, int node);
    int getType() const { return m_type; }
    tnSite* getRef() const;
    tnSegment* getNodeSeg() const;
    int getNodeNum() const;

    int preaction() override;
    int postaction() override;
    int sprint(char** cursor) override;
    int scan(tnValue* list) override;
    int init() override;

private:
    int m_type = 1;
    tnValue m_reference;
    int m_recordedOn = 0;
    tnValue m_recordedGoal;
};
