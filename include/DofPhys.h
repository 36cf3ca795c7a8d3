#pragma once
// DofPhys: the physics record of one degree of freedom, zeroed when made (GetDofPhys, tnNames.h).
// The joint keeps the stiffness and damping; the description language fills the pdata and ndata
// blocks, which the physics code reads.

struct DofPhys {
    float stiffness;  // at most 1
    float damping;
    float pdata[4][4];
    float ndata[4][4];
};
