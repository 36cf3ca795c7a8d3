#pragma once
// tnPsurf: a polygon surface, the shape of a segment. The record's members are public: the psurf
// routines work on them directly. Only the members the figure model uses so far are declared.
#include "tnGeometry.h"

class tnMaterial;
class tnType;

class tnPsurf : public tnGeometry {
public:
    // An empty surface: no nodes, no faces, nothing present.
    tnPsurf();
    // Releases the record's arrays and its file name.
    ~tnPsurf() override;
    tnPsurf(const tnPsurf&) = delete;
    tnPsurf& operator=(const tnPsurf&) = delete;

    static tnType* getClassType();

    int getNumNodes() override { return nnodes; }

    float (*nodes)[3];        // node coordinates (malloc'd), segment frame
    int nnodes;
    int nedges;
    int nfaces;
    int ncurves;
    short npatches;
    int nattributes;          // attribute indices in use
    tnMaterial** attributes;  // one material per attribute index; not owned by the surface
    char* filename;           // malloc'd copy; null when not read from a file
    float scale[3];           // scale factors applied since reading
    unsigned flags;           // tnGeometry::hasFlag bits of the fields present
    int scalesaved;           // 1 once written with its scale applied

private:
    static void initClass();

    static tnType* s_classType;
};
