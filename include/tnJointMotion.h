#pragma once
// tnJointMotion: moves up to 128 joints from the values they hold when it starts to an end row per
// joint, all on one progress curve, turning a rotation the short way round when its joint allows.
// A row holds one value per DOF in the joint's chain order (a root joint: translations x, y, z, then
// rotations x, y, z); rotations in radians.
#include "tnMotion.h"

class tnFigure;
class tnJoint;
class tnJointImp;
class tnValue;

class tnJointMotion : public tnMotion {
public:
    static constexpr int MAX_JOINTS = 128;
    static constexpr int ROW = 6;

    explicit tnJointMotion(const char* name = nullptr);

    // 0 for null or when 128 joints are in use; the joint's end row is whatever setNthAngle left.
    int addJoint(tnJoint* joint);
    // Every joint of the figure with a DOF, in the figure's order; with takeCurrent its current
    // values become its end row. 0 once a joint would be the 129th (those added stay).
    int addFigureJoints(tnFigure* figure, int takeCurrent);
    // Six values into the end row of entry n, for n up to the count (the next joint to be added)
    // and below 128; 0 otherwise.
    int setNthAngle(int n, const float* angles);
    tnJoint* getNthJoint(int n) const;
    int getNumberOfJoints() const { return m_count; }
    // The stored row (copied into out when not null); null for n outside the entries in use.
    const float* getNthStartAngles(int n, float* out) const;
    const float* getNthEndAngles(int n, float* out) const;
    virtual int setParams() { return init(); }

    int preaction() override;
    int apply(long frame) override;
    int sprint(char** cursor) override;
    // 0 for a count above 128 or a joint that does not read.
    int scan(tnValue* list) override;
    int init() override;

private:
    const float* row(const float (*rows)[ROW], int n, float* out) const;

    int m_count = 0;
    tnJointImp* m_joints[MAX_JOINTS] = {};  // each observed (addJoint): the motion goes with any
    float m_start[MAX_JOINTS][ROW] = {};
    float m_end[MAX_JOINTS][ROW] = {};
};

tnMotion* CreateJointMotion(const char* name, tnFigure* figure);
