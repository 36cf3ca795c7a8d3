#pragma once
// What travels with a surface's faces and nodes through an edit besides the vertex lists: the
// attribute, the face marks, texture coordinates and numbers, node colours, and the face-equation
// table. Every edit keeps these at the node and face counts so that no reader indexes past them.
#include <utility>
#include <vector>

#include "psurf.h"
#include "psurfTopology.h"

namespace psurfside {

inline bool inRange(int i, int count) { return i >= 0 && i < count; }

// The vertex list of face f.
inline std::vector<int> faceList(const tnPsurf* s, int f)
{
    return std::vector<int>(s->facenodes[f], s->facenodes[f] + s->nfacenodes[f]);
}

// Grows array from count to count + n records, the new ones zeroed (all of them when the array
// was absent); false when memory is short.
template <class T>
bool grow(T*& array, int count, int n)
{
    if (n == 0)
        return true;
    T* grown = array ? psurfresize(array, count, count + n) : psurfalloc<T>(count + n);
    if (grown == nullptr)
        return false;
    array = grown;
    return true;
}

// The three per-face texture tables exist.
bool hasTexTables(const tnPsurf* s);

// n more nodes at (0, 0, 0) with flags 0 (and colour 0 when nodes have colours); the first new
// index, or -1 when memory is short.
int growNodes(tnPsurf* s, int n);

// n more faces with no vertex, attribute 0, flags 0, no texture coordinates and texture number
// -1; the first new index, or -1 when memory is short.
int growFaces(tnPsurf* s, int n);

// Releases what face f owns (vertex list, texture coordinates, edge planes); the slot is empty.
void clearFace(tnPsurf* s, int f);

// Face f's edge planes no longer fit its vertices: they go (ptinface then answers 0 for it).
void dropPlanes(tnPsurf* s, int f);

// Moves face `from` of src into the empty slot `to` of dst; src's slot is left empty.
void moveFace(tnPsurf* dst, int to, tnPsurf* src, int from);

// One empty slot at `at`, the faces from there on moving up one place; false when memory is short.
bool insertFaceSlot(tnPsurf* s, int at);

// The face-equation table follows the face count, new entries null; when there is no room the
// table goes and FACE_EQUATIONS is cleared, to be remade on demand.
void fitFacePlanes(tnPsurf* s);

// A piece of face `from` looks like it: attribute, smooth shading and texture number.
void copyFaceLook(tnPsurf* s, int from, int to);

// The texture coordinates of one or more faces, by node, to carry onto new vertex lists.
class TexMap {
public:
    TexMap() = default;
    // Face f's coordinates, leaving out the vertex at position skip (none for -1).
    TexMap(const tnPsurf* s, int f, int skip = -1);
    // Adds the other face's coordinates: kept per vertex only when both faces had them per vertex.
    void unite(const TexMap& other);
    // Node gets the coordinates of node from (when known).
    void alias(int node, int from);
    // Node gets the mean of the coordinates of a and b (when both are known).
    void addBetween(int node, int a, int b);
    // Node gets the mean of the coordinates of all known nodes.
    void addCentre(int node);
    // Face g takes per-vertex coordinates from the map when the map has every vertex of it and
    // otherwise loses them; a face whose coordinates are not per vertex (an "atexture" pair) keeps
    // them.
    void apply(tnPsurf* s, int g) const;

private:
    enum Mode { None, PerVertex, Pairs };
    bool find(int node, float& u, float& v) const;
    Mode m_mode = None;
    std::vector<std::pair<int, std::pair<float, float>>> m_entries;
};

// The csurf table describes the surface: each csurf's nodes and faces lie within it and each face
// uses only its own csurf's nodes; with `whole`, the csurfs also hold every node and face. Edits
// move the last node or face into a freed slot without keeping the table, so it may not.
bool csurfsFit(const tnPsurf* s, bool whole);

// Face f's vertex list becomes the n nodes given, its texture coordinates follow tex and its edge
// planes go; false (nothing changed) when memory is short.
bool setFaceNodes(tnPsurf* s, int f, const int* nodes, int n, const TexMap& tex);
inline bool setFaceNodes(tnPsurf* s, int f, const std::vector<int>& nodes, const TexMap& tex)
{
    return setFaceNodes(s, f, nodes.data(), static_cast<int>(nodes.size()), tex);
}

// A new node at middle put between the edge's ends into its left and right faces (each when it
// is one of the surface's); the node, or -1 when memory is short.
int splitEdgeAt(tnPsurf* s, const PsurfEdgeEnds& edge, const float* middle);

}  // namespace psurfside
