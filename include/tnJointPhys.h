#pragma once
// tnJointPhys: a joint's physics record. It answers for the joint's torques from the figure's
// inverse-dynamics force trees; until force trees exist there are none to read.

class tnJointImp;

class tnJointPhys {
public:
    tnJointPhys();
    // A null joint is reported; the record is made all the same.
    explicit tnJointPhys(tnJointImp* joint);
    ~tnJointPhys() = default;

    tnJointPhys(const tnJointPhys&) = delete;
    tnJointPhys& operator=(const tnJointPhys&) = delete;

    tnJointImp* getJoint() const { return m_joint; }

    // One torque per DOF of the joint from the force trees that hold it; 1, or 0 with out untouched
    // when no tree holds the joint.
    int getJointTorquesFID(double* out);

private:
    tnJointImp* m_joint;
};
