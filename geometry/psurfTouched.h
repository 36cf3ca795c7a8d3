#pragma once
// What edits touched since the face normals and face centres were last brought up to date: faces
// whose vertex lists changed and nodes that moved. These two fields stay present through edits;
// getpsurffields recomputes the touched entries only, which gives what a whole recomputation
// gives, so that an edit costs what it touches. Node normals depend on every face around a node
// and are left to be remade whole when next asked for.
#include <vector>

class tnPsurf;

struct PsurfTouched {
    std::vector<int> faces;  // faces whose vertex list changed; may repeat
    std::vector<int> nodes;  // moved nodes below nodeBase
    // The node count when the fields were last up to date: a node past it can only be in a face
    // listed since, so moving it touches nothing more.
    int nodeBase = 0;
    // The stored normals and centres were transformed rather than computed: remade whole.
    bool whole = false;
};

// Face f's vertex list changed (or its slot was emptied or refilled).
void psurftouchface(tnPsurf* s, int f);
// Faces first .. end - 1 changed.
void psurftouchfaces(tnPsurf* s, int first, int end);
// Node v moved.
void psurftouchnode(tnPsurf* s, int v);
// Nodes from first on are new: no face names them yet.
void psurftouchnewnodes(tnPsurf* s, int first);
// The stored normals and centres no longer come from the nodes as they are (a transformation
// moved both): the next catch-up after an edit remakes them whole.
void psurftouchwhole(tnPsurf* s);
// The fields went (zappsurf): nothing to catch up, the edge and reference fields included.
void psurfforgettouched(tnPsurf* s);
// Brings the present face normals and centres up to date with the faces and nodes.
void psurfcatchup(tnPsurf* s);
