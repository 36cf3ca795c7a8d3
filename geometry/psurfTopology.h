#pragma once
// The node-face, node-edge and face-edge references follow the edits of the faces: an edit marks
// those present as stale and getpsurffields remakes each one whole, from the faces as they are and
// the edge arrays as they stand, when it is next asked for, once, however many edits came before.
// The edge arrays (and the edge display list) stay as built until the surface is compacted, so
// that edits run one after another read edges by the numbers they had before the first of them.
//
// Once the faces changed since the edge arrays were built, dividefaceatedges reads the edges of
// its face as a table remade from the faces would give them (the table as built lacks the halves
// of the edges split since), from the node-face references as they were built and the faces
// touched since, so that a run of divisions costs what it touches rather than the whole surface
// each time.
#include <vector>

#include "psurf.h"
#include "psurfBits.h"

class tnPsurf;

constexpr unsigned TOPOLOGY_FIELDS =
    tnGeometry::NODE_FACE_REFS | tnGeometry::NODE_EDGE_REFS | tnGeometry::FACE_EDGE;

// Face f's vertex list changes or changed; faces first .. end - 1 did.
void psurftopologytouchfaces(tnPsurf* s, int first, int end);
// Nodes were added.
void psurftopologytouchnodes(tnPsurf* s);
// The present references remade when next asked for (none while an operation holds them).
unsigned psurfstaletopology(const tnPsurf* s);
// The fields of bits were remade.
void psurftopologybuilt(tnPsurf* s, unsigned bits);
// The copy's fields are as stale as the original's.
void psurftopologycopied(tnPsurf* copy, const tnPsurf* original);
// The fields went (zappsurf).
void psurfforgettopology(tnPsurf* s);

// While one lives, every surface's stale references are read as they stand: an operation that
// reads them across edits of its own reads them as they were when it started.
class PsurfTopologyHold {
public:
    PsurfTopologyHold();
    ~PsurfTopologyHold();
    PsurfTopologyHold(const PsurfTopologyHold&) = delete;
    PsurfTopologyHold& operator=(const PsurfTopologyHold&) = delete;
};

// One edge as a table made from the faces as they are gives it.
struct PsurfEdgeEnds {
    int head;
    int tail;
    int left;
    int right;
};

// The edges of face f in the order of its vertex pairs as edge and face-edge tables remade from
// the faces would give them, read without remaking them; false (nothing to read that way) unless
// the faces changed since the edge arrays were built, the node-face references they were built
// beside can be read, and each edge of f is one f walks once and holds as its left or right face.
bool psurfstalefaceedges(tnPsurf* s, int f, std::vector<PsurfEdgeEnds>& out);
