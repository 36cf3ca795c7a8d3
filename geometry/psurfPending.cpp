// Routines still to come; each answers failure.
#include "psurf.h"

// Stands in for a group of surface routines with fixed answers, leaving the surface they are given
// untouched. What a caller sees depends on the routine: most that return int give 0, newnode and
// newface give -1 because 0 is a valid index, and printedgedl and genfacedl give 1. The void ones
// simply return. csurfize, for one, ends with 0 before writing a piece, since it requires a
// nonzero psurfnodetofaceref.
int psurffacenormals(tnPsurf*) { return 0; }
int psurffacenormal(tnPsurf*, int) { return 0; }
int psurfnodenormals(tnPsurf*) { return 0; }
int psurfnodenormal(tnPsurf*, int) { return 0; }
int psurfnormals(tnPsurf*) { return 0; }
int psurfnodetofaceref(tnPsurf*) { return 0; }
int psurfnodetoedgeref(tnPsurf*) { return 0; }
int psurffacetoedgeref(tnPsurf*) { return 0; }
int psurfrefs(tnPsurf*) { return 0; }
int connectedfaces(tnPsurf*, int, int*) { return 0; }
int psurfdimensions(tnPsurf*) { return 0; }
int psurffacecenters(tnPsurf*) { return 0; }
int psurffacecenter(tnPsurf*, int) { return 0; }
int psurfedgecenter(tnPsurf*, int, float*) { return 0; }
int computefaceeqns(tnPsurf*) { return 0; }
int psurfedges(tnPsurf*) { return 0; }
int genedgedl(tnPsurf*) { return 0; }
int printedgedl(tnPsurf*) { return 1; }
int genfacedl(tnPsurf*) { return 1; }
void scaleedgedl(tnPsurf*, float*) {}
void scalefacedl(tnPsurf*, float*) {}
void clearedgedl(tnPsurf*) {}
void clearfacedl(tnPsurf*) {}
void cleardl(tnPsurf*) {}
void genpsurfdl(tnPsurf*, float (*)[3], DLentry**, void**) {}
int newnode(tnPsurf*, int) { return -1; }
int newface(tnPsurf*, int) { return -1; }
int deleteface(tnPsurf*, int) { return 0; }
int deleteedge(tnPsurf*, int) { return 0; }
int deletenode(tnPsurf*, int, int) { return 0; }
int reverseface(tnPsurf*, int) { return 0; }
int zappsurf(tnPsurf*, int, int, int) { return 0; }
int zapedgepsurf(tnPsurf*, int) { return 0; }
int checkpsurf(tnPsurf*) { return 0; }
// Reads the surface, unlike its neighbours: the result is the surface's own table, not a copy, and
// null for a null surface.
tnMaterial** getpsurfattributes(tnPsurf* s) { return s ? s->attributes : nullptr; }
float triarea(const float*, const float*, const float*) { return 0; }
float facearea(tnPsurf*, int) { return 0; }
