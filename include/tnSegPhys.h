#pragma once
// tnSegPhys: a segment's physics record: mass, density, volume, centre of mass and inertia, kept
// consistent with one another and with the segment's surface, the inertia in world axes, slots the
// host sets and reads (velocities, accelerations, momenta, applied loads), and the segment's window
// on the inverse-dynamics force trees. Owned by its segment.
#include "gVector.h"

class InvDynamics;
class tnPsurf;
class tnSegmentImp;

class tnSegPhys {
public:
    // Flag word bits.
    enum physFlag : unsigned {
        PHYS_HASCOM = 0x4,   // inertial properties computed
        PHYS_MASS = 0x8,     // mass given by the user
        PHYS_DENSITY = 0x10, // density given by the user
        PHYS_COM = 0x20      // centre of mass given by the user
    };

    // A null segment is reported; the record is built all the same.
    explicit tnSegPhys(tnSegmentImp* segment);
    tnSegPhys();
    ~tnSegPhys() = default;
    tnSegPhys(const tnSegPhys&) = delete;
    tnSegPhys& operator=(const tnSegPhys&) = delete;

    float getMass() const { return m_mass; }
    float getDensity() const { return m_density; }
    float getVolume() const { return m_volume; }
    float getGroupMass() const { return m_groupMass; }
    void getCenterOfMass(gVector& c) const;
    void getGroupCentroid(float out[3]) const;
    void getInertiamat(float out[3][3]) const;
    void setIglobal(const float in[3][3]);

    // The host's slots, plain copies.
    void getLinearVelocity(float out[3]) const { getSlot(LINEAR_VELOCITY, out); }
    void getAngularVelocity(float out[3]) const { getSlot(ANGULAR_VELOCITY, out); }
    void getLinearAcceleration(float out[3]) const { getSlot(LINEAR_ACCELERATION, out); }
    void getAngularAcceleration(float out[3]) const { getSlot(ANGULAR_ACCELERATION, out); }
    void getLinearMomentum(float out[3]) const { getSlot(LINEAR_MOMENTUM, out); }
    void getAngularMomentum(float out[3]) const { getSlot(ANGULAR_MOMENTUM, out); }
    void getExternalForce(float out[3]) const { getSlot(EXTERNAL_FORCE, out); }
    void getExternalTorque(float out[3]) const { getSlot(EXTERNAL_TORQUE, out); }
    void setLinearVelocity(const float in[3]) { setSlot(LINEAR_VELOCITY, in); }
    void setAngularVelocity(const float in[3]) { setSlot(ANGULAR_VELOCITY, in); }
    void setLinearAcceleration(const float in[3]) { setSlot(LINEAR_ACCELERATION, in); }
    void setAngularAcceleration(const float in[3]) { setSlot(ANGULAR_ACCELERATION, in); }
    void setLinearMomentum(const float in[3]) { setSlot(LINEAR_MOMENTUM, in); }
    void setAngularMomentum(const float in[3]) { setSlot(ANGULAR_MOMENTUM, in); }
    void setExternalForce(const float in[3]) { setSlot(EXTERNAL_FORCE, in); }
    void setExternalTorque(const float in[3]) { setSlot(EXTERNAL_TORQUE, in); }
    void setForceInLocalFrame(const float in[3]) { setSlot(FORCE_LOCAL, in); }
    void setForceInInertialFrame(const float in[3]) { setSlot(FORCE_INERTIAL, in); }

    int getHascom() const { return flag(PHYS_HASCOM); }
    int getMassFlag() const { return flag(PHYS_MASS); }
    int getDensityFlag() const { return flag(PHYS_DENSITY); }
    int getCenterofmassFlag() const { return flag(PHYS_COM); }
    void setHascom(int on);
    unsigned getFlags() const { return m_flags; }
    // Sets the centre of mass (segment frame) as given by the user and marks the figure modified.
    void setCenterOfMass(const float c[3]);

    void setMass(float mass);
    // Values that are not positive are ignored.
    void setDensity(float density);
    // The segment block's fields: store the value and set only its own flag (the centre also
    // counts the inertial properties as computed); nothing is derived until updateMassDensityVolume.
    void storeMass(float mass);
    void storeDensity(float density);
    void storeCenterOfMass(const float c[3]);
    // Reconciles mass, density and volume by which of them were given; its status.
    int updateMassDensityVolume();
    // Mass properties from the segment's surface, in the segment frame; 0 when they cannot be had.
    int calcSegPhys();
    // calcSegPhys unless already done (or forced); 0 without geometry.
    int updateSegPhys(int force);
    // As calcSegPhys on the surface's world node coordinates: the stored centre and inertia are
    // then in world axes.
    int calcSegPhysGlobals();
    // The inertia matrix turned into world axes (stored, unless computed before and not forced).
    void getIglobal(int force, float out[3][3]);
    // The volume of the segment's surface; 0 when it cannot be had or is not positive.
    int calcVolume();
    // Mass properties of the segment's surface at the density, in the segment frame, or in world
    // axes from the surface's world node coordinates: 1; 0 with every output zero when there is no
    // surface, they cannot be had, or the volume is not positive (a flat or inward-wound surface).
    int solidProperties(float density, double* volume, double* mass, double centre[3],
                        double inertia[3][3], bool world = false) const;
    // The figure's inertia pass over a segment with a surface: unless already computed (or when
    // forced), mass, centre and inertia from the surface at the record's density; a user-set mass
    // is kept, and so is the stored centre when user-set or forced; the inertia is stored divided
    // by 1000. A surface that solidProperties refuses gives zeros.
    void figureInertiaPass(int force);

    // Force-tree queries, three doubles each: the force the segment's joint carries and the
    // external force on the segment, in its frame and in world axes, from the trees' last
    // computation (a later tree overwrites an earlier one); 0, outputs untouched, when no force
    // tree holds the segment.
    int getForceFID(double* local, double* inertial);
    int getExternalForceFID(double* local, double* inertial);
    // The same after each tree that holds the segment computed, statically or dynamically.
    int FIDGetStaticSegmentForces(double* localForce, double* inertialForce, double* localExternal,
                                  double* inertialExternal);
    int FIDGetDynamicSegmentForces(double* localForce, double* inertialForce, double* localExternal,
                                   double* inertialExternal);
    // The first force tree that holds the segment clears its attached forces; 0 when none holds it.
    int FIDClearSegmentForces();

private:
    enum Slot {
        LINEAR_VELOCITY,
        ANGULAR_VELOCITY,
        LINEAR_ACCELERATION,
        ANGULAR_ACCELERATION,
        LINEAR_MOMENTUM,
        ANGULAR_MOMENTUM,
        EXTERNAL_FORCE,
        EXTERNAL_TORQUE,
        FORCE_LOCAL,
        FORCE_INERTIAL,
        SLOT_COUNT
    };
    void getSlot(Slot slot, float out[3]) const;
    // The volume of the segment's surface into *volume, untouched and false when there is none.
    bool surfaceVolume(float* volume) const;
    void setSlot(Slot slot, const float in[3]);

    int FIDGetSegmentForces(int mode, double* localForce, double* inertialForce,
                            double* localExternal, double* inertialExternal);
    // One tree's answer to getForceFID / getExternalForceFID, into the outputs and the slots.
    void forceFromTree(InvDynamics* tree, double* local, double* inertial);
    void externalFromTree(InvDynamics* tree, double* local, double* inertial);
    // Shared by calcSegPhys and calcSegPhysGlobals.
    int calcInertia(bool world);

    tnPsurf* surface() const;
    // Stores the centre (unless null) and the inertia divided by divisor.
    void storeInertia(const double centre[3], const double inertia[3][3], double divisor);
    void markFigureModified();
    int flag(unsigned bit) const { return (m_flags & bit) ? 1 : 0; }
    void setFlag(unsigned bit, int on) { m_flags = on ? (m_flags | bit) : (m_flags & ~bit); }
    static bool storable(float value, const char* call);

    tnSegmentImp* m_segment;  // the owner, which deletes the record before it goes
    float m_com[3];
    float m_inertia[3][3];
    float m_mass;
    float m_density;
    float m_volume;
    float m_inertiaGlobal[3][3];
    float m_groupCentroid[3];
    float m_groupMass;
    float m_slots[SLOT_COUNT][3];
    unsigned m_flags;
};
