#pragma once
// tnDOF: one degree of freedom of a joint's chain, a rotation about or a translation along one
// coordinate axis, with its value and limits; and the routines over DOF chains. A chain is a doubly
// linked run of records owned by its joint; chain order is first to last.

struct DofPhys;

class tnDOF {
public:
    // Bit 0 of flags: the limits are in force (lower < upper).
    static constexpr unsigned LIMITS_IN_FORCE = 0x1;

    float axis[3];        // exactly two components zero
    char kind;            // 'r' rotation, 't' translation
    float value;          // radians or centimetres
    float upper;
    float lower;
    float tolerance;      // also the neutral value of a joint-limit spring
    float rest;           // the preferred value
    float previousValue;  // read back by ResetJointToPrevious; nothing writes it
    tnDOF* next;
    tnDOF* prev;
    DofPhys* phys;        // made on first need by GetDofPhys; owned
    unsigned flags;

    int limitsInForce() const { return (flags & LIMITS_IN_FORCE) ? 1 : 0; }
    // The value kept within the limits in force: one beyond them as the nearest limit.
    float withinLimits(float v) const
    {
        if (!limitsInForce())
            return v;
        return v < lower ? lower : v > upper ? upper : v;
    }
    // Recomputes the in-force flag from the two limits.
    void updateLimitFlag();
};

// Records are made with NewDof and their physics records with GetDofPhys (tnNames.h).

// Frees the record and every record after it along the next links, with their physics records;
// null is accepted. Returns 1.
int DeleteDof(tnDOF* dof);

// The number of records from dof on.
int countdofs(tnDOF* dof);
// The transform of one record: a rotation by the value about the axis, or a translation by value x
// axis; any other kind leaves m unchanged.
void doftomatrix(float m[4][4], const tnDOF* dof);
