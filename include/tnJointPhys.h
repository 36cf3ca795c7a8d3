#pragma once
// tnJointPhys: a joint's physics record, owned by the joint. It answers for the joint's torques,
// one per degree of freedom in DOF chain order, from the force trees of the scene's list that
// contain the joint: newton-metres for rotations, newtons for translations.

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

    // The torques as the trees last computed them; a later tree overwrites an earlier one. 1, or 0
    // with out untouched when no tree holds the joint.
    int getJointTorquesFID(double* out);
    // Each tree that holds the joint computes first, in statics or in dynamics; names[i] receives
    // the axis of DOF i ("x", "-z" ...).
    int FIDGetStaticJointTorques(char names[][10], double* out);
    int FIDGetDynamicJointTorques(char names[][10], double* out);

private:
    // mode 0 computes nothing; 1 statics, 2 dynamics. Null names are left alone.
    int FIDGetJointTorques(int mode, char names[][10], double* out);

    tnJointImp* m_joint;  // the owner; the record dies with it
};
