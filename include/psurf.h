#pragma once
// Routines over the polygon-surface record (tnPsurf): storage, presence of fields and their
// computation on demand, normals and cross references, edges and display lists, distances, editing
// primitives, whole-surface operations and psurf files. Results are 1 for success and 0 for
// failure unless said otherwise; a routine that needs a field obtains it through getpsurffields.
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tnPsurf.h"

class tnMaterial;

// Fields every consumer of a surface needs: node coordinates, face vertices, face attributes and
// texture coordinates.
constexpr unsigned ESSENTIAL_FIELDS = 0x42801;

// Flags word for the host; nothing in the library reads or writes it.
struct Psflags {
    unsigned int bits;
};

// Exported for the host.
extern int defaultpsurffields;  // fields readpsurf computes right after parsing; 0
extern int dflag;               // editing routines trace when non-zero; 0
extern int psurfindexoffset;    // 1; unused by the library
extern char* psurfpath;         // null; unused by the library
extern Psflags psflags;         // zero; unused by the library

// ---- Storage of the record's arrays -------------------------------------------------------------

// count zeroed records of T, released with psurffree; null for a count below 1 or when memory is
// short (the caller reports).
template <class T>
T* psurfalloc(long count)
{
    return count > 0 ? static_cast<T*>(std::calloc(static_cast<size_t>(count), sizeof(T)))
                     : nullptr;
}

// array resized from oldCount to newCount records, the new ones zeroed; null when memory is short
// (array is then still valid and unchanged) or newCount is below 1 (array is then released).
template <class T>
T* psurfresize(T* array, long oldCount, long newCount)
{
    if (newCount < 1) {
        std::free(array);
        return nullptr;
    }
    void* grown = std::realloc(array, static_cast<size_t>(newCount) * sizeof(T));
    if (grown == nullptr)
        return nullptr;
    T* out = static_cast<T*>(grown);
    if (newCount > oldCount)
        std::memset(static_cast<void*>(out + (oldCount > 0 ? oldCount : 0)), 0,
                    static_cast<size_t>(newCount - (oldCount > 0 ? oldCount : 0)) * sizeof(T));
    return out;
}

inline void psurffree(void* array) { std::free(array); }

// Releases each of the first count arrays of a table and the table itself, and nulls it.
template <class T>
void psurffreetable(T**& table, int count)
{
    if (table != nullptr)
        for (int i = 0; i < count; i++)
            std::free(table[i]);
    std::free(table);
    table = nullptr;
}

// A table of count lists in one zeroed block, list i with room for lengths[i] entries (null when
// it has none): the pointers, then the entries. The derived node-face, node-edge and face-edge
// lists are such tables; no single list of one is released or resized. Null when count is below 1
// or memory is short.
int** psurfalloclists(int count, const int* lengths);

// Releases a table made by psurfalloclists with its count array and nulls both; the entries go
// with the table, whatever count it was made for.
inline void psurffreelists(int**& lists, int*& counts, int)
{
    std::free(lists);
    lists = nullptr;
    std::free(counts);
    counts = nullptr;
}

// Deletes a surface; null allowed. 1.
int freepsurf(tnPsurf* surface);

// ---- Presence of fields -------------------------------------------------------------------------

// Computes the fields of the mask that flags lacks; the mask bits still missing afterwards (0 when
// all are present); 1 for a null surface.
int getpsurffields(tnPsurf* surface, unsigned mask);
int getessentialpsurffields(tnPsurf* surface);
// The hasFlag mask of the arrays that exist (DIMENSIONS and SITE_SCALE from flags).
int whatpsurfhas(tnPsurf* surface);
// The name of the lowest set bit: "header" for 0, "(null)" for a bit without a name.
const char* psurffieldname(unsigned mask);
// The names of the set bits, lowest first, joined by ", " ("(none)" for 0), cut to size; buffer.
char* sprintpsurffields(char* buffer, size_t size, unsigned mask);

// ---- Normals, references, centres, face equations -----------------------------------------

int psurffacenormals(tnPsurf* surface);
int psurffacenormal(tnPsurf* surface, int face);
int psurfnodenormals(tnPsurf* surface);
int psurfnodenormal(tnPsurf* surface, int node);
// Face normals, then node normals.
int psurfnormals(tnPsurf* surface);
int psurfnodetofaceref(tnPsurf* surface);
int psurfnodetoedgeref(tnPsurf* surface);
int psurffacetoedgeref(tnPsurf* surface);
// Node-face, node-edge and face-edge references.
int psurfrefs(tnPsurf* surface);
// Marks (faceflags bit 1) and writes into out the faces connected to face through shared nodes,
// breadth first from face; out has room for every face. The number written.
int connectedfaces(tnPsurf* surface, int face, int* out);
int psurfdimensions(tnPsurf* surface);
int psurffacecenters(tnPsurf* surface);
int psurffacecenter(tnPsurf* surface, int face);
// The midpoint of the edge.
int psurfedgecenter(tnPsurf* surface, int edge, float* out);
int computefaceeqns(tnPsurf* surface);

// ---- Edges and display lists --------------------------------------------------------------------

// The four edge arrays, derived from the faces csurf by csurf.
int psurfedges(tnPsurf* surface);
// The edge display list: [length] polylines... [0]; a polyline is [n] [attribute << 24 | colour]
// [half colour] then n points of three floats.
int genedgedl(tnPsurf* surface);
int printedgedl(tnPsurf* surface);
// The face display list and these entry points have nothing to build.
int genfacedl(tnPsurf* surface);
void scaleedgedl(tnPsurf* surface, float* scale);
void scalefacedl(tnPsurf* surface, float* scale);
void clearedgedl(tnPsurf* surface);
void clearfacedl(tnPsurf* surface);
void cleardl(tnPsurf* surface);
void genpsurfdl(tnPsurf* surface, float (*nodes)[3], DLentry** edgeList, void** faceList);

// ---- Distances and intersections (surface coordinates) ------------------------------------------
// They run face by face in the solver's and the collision tests' loops: points, directions and
// matrices are the caller's to keep finite (the setters of nodes and placements refuse others).

// 1 when the point is on the inner side of every edge plane of the face (boundary included).
int ptinface(tnPsurf* surface, int face, float* point);
// 1 hit at or ahead of the origin, -1 behind, 0 parallel or outside the face.
int rayfaceintersection(float* hit, float* origin, float* direction, tnPsurf* surface, int face);
// Nearest point of the segment a-b: 0 at a, 1 at b, 2 between.
int pt_to_edge_distance(float* point, float* a, float* b, float* dist, float* nearest);
int line_to_edge_distance(float* linePoint, float* lineDir, float* a, float* b, float* dist,
                          float* nearest);
// 1 inside the face, 0 inside and touching, 2 on edge *index (its position), 3 at node *index.
int pt_to_face_distance(tnPsurf* surface, int face, float* point, float* dist, float* nearest,
                        int* index);
int line_to_face_distance(tnPsurf* surface, int face, float* linePoint, float* lineDir,
                          float* dist, float* nearest, int* index);
// 0 when the plane cuts the face, 1 otherwise (nearest vertex position in *index).
int plane_to_face_distance(tnPsurf* surface, int face, float* planePoint, float* planeNormal,
                           float* dist, float* point, int* index);
// Widens near and far by the extent of the transformed nodes along direction from point.
int psurfclippingplanes(tnPsurf* surface, float m[4][4], float* point, float* direction,
                        float* nearValue, float* farValue);
// 0 with an error for a matrix that is not finite, as tnPsurf::bbox.
int psurfbbox(tnPsurf* surface, float m[4][4], float* min, float* max);

// ---- Editing primitives (derived fields are stale until zappsurf) -------------------------------

// Grow the nodes (at (0, 0, 0)) or the faces (no vertex, attribute 0) by n, keeping node colours,
// texture coordinates and numbers and the face-equation table at the counts; newface leaves one
// csurf holding everything. The first new index, -1 when memory is short.
int newnode(tnPsurf* surface, int n);
int newface(tnPsurf* surface, int n);
// Refuses (0) the last face; the last face moves into the freed slot.
int deleteface(tnPsurf* surface, int face);
// Merges the edge's two faces into its right face (1), or deletes its only face (0).
int deleteedge(tnPsurf* surface, int edge);
// The last node takes the node's index; faces that would lose their third vertex go, the others
// lose the vertex. 0 (nothing changed) when the last face would have to go.
int deletenode(tnPsurf* surface, int node, int deleteFaces);
// Inserts node nn between h and t where they follow one another in the face; 0 when they do not.
int addvertex(tnPsurf* surface, int face, int h, int t, int nn);
// Cuts positions a..b of the face off as a new face; 0 (nothing changed) when either part would
// have fewer than 3 vertices.
int splitface(tnPsurf* surface, int face, int a, int b);
// A new node at the edge's midpoint inserted into the edge's faces: its index, or -1.
int splitedge(tnPsurf* surface, int edge);
int reverseface(tnPsurf* surface, int face);
// 1 when the face's normal points into the surface (ray parity over the other faces).
int fixfaceorientation(tnPsurf* surface, int face);
// The first edge joining a and b either way, or -1 with the error "can't find edge!".
int findedge(tnPsurf* surface, int a, int b);
// Discards the derived fields built for nf faces and nv nodes (-1: the current counts).
int zappsurf(tnPsurf* surface, int resetCsurfs, int nf, int nv);
int zapedgepsurf(tnPsurf* surface, int resetCsurfs);
// Brings references, edges and face-edge references up to date.
int checkpsurf(tnPsurf* surface);
// info: the prefix (when given), " %d" per value, a newline. 1.
int printindices(const char* prefix, const int* values, int count);

// ---- Extrusion and face subdivision (the caller compacts with zappsurf) -------------------------
// A distance that is not finite is refused with an error (-1 from the split, else 0).

// Splits the edge at distance d from its end v (at most 0.95 of the edge): the new node, or -1.
int splitedgeforextrusion(tnPsurf* surface, int edge, int v, float d);
// Cuts the corner triangle at v out of each face of v but skip1 and skip2 (-1 for none).
int splitfaceatextrudednode(tnPsurf* surface, int v, int skip1, int skip2);
// Cuts the quadrilateral along the pulled-out edge b -> a out of the face.
int splitfaceatextrudededge(tnPsurf* surface, int face, int a, int b);
// Splits the node's edges at d1 and moves it d2 out of the surface, cutting its corners.
int extrudenode(tnPsurf* surface, int node, float d1, float d2);
int extrudeedge(tnPsurf* surface, int edge, float d1, float d2);
// Moves the face d along its normal, joined to its old edges by one quadrilateral per edge.
int extrudeface(tnPsurf* surface, int face, float d);
// A quadrilateral becomes the triangles P0 P1 P2 and P2 P3 P0 (the second in the next slot);
// compacts.
int triangulateface(tnPsurf* surface, int face);
// Triangulates a quadrilateral that is not convex, through its reflex corner.
int convexifyface(tnPsurf* surface, int face);
// Quadrilaterals from each corner through the edge midpoints to the face's centre.
int dividefaceatedges(tnPsurf* surface, int face);
// Triangles from each edge to the face's centre.
int dividefaceatvertices(tnPsurf* surface, int face);

// ---- Orientation, splitting into files and verification ----------------------------------------

// Winds every connected set of faces like its first face.
int orientpsurf(tnPsurf* surface);
int orientface(tnPsurf* surface, int face);
// 1 when the face has b immediately followed by a.
int properlyoriented(tnPsurf* surface, int face, int a, int b);
// Reverses the face and its face-edge list (warning "reversing face %d"). 1.
int reorientface(tnPsurf* surface, int face);
// Writes each connected set of faces as psurf text: into base0.pss, base1.pss ... when a base
// name is given, else into the open file. The number of files written; 0 for a single connected
// surface or a file that cannot be opened.
int csurfize(tnPsurf* surface, FILE* file, const char* base);
// The same for each csurf; the number of csurfs, 0 for at most one or a file that cannot be opened.
int splitAlongCsurfs(tnPsurf* surface, FILE* file, const char* base);
// Reports through error every edge, reference and face that disagree. 1.
int verifypsurf(tnPsurf* surface);
// Reports open edges (error) and concave edges (warning). 1.
int convexpsurf(tnPsurf* surface);

// ---- Curves and patches (u, v, t in [0, 1]; points and vectors are three floats) ---------------
// 1 when written; 0 for a curve or patch the surface does not hold whole. Evaluated per sample by
// the display and the writer: the parameters are the caller's to keep finite.

int evalpsurfcurve(tnPsurf* surface, int curve, float t, float* point);
int evalbeziercurve(tnPsurf* surface, int curve, float t, float* point);
int evalbeziercurve_tangent(tnPsurf* surface, int curve, float t, float* tangent);
int evalbeziercurve_normal(tnPsurf* surface, int curve, float t, float* normal);
int approxbeziercurve_tan_norm(tnPsurf* surface, int curve, float t, float* tangent,
                               float* normal);
int evalruledsurface(tnPsurf* surface, short patch, float u, float v, float* point);
int evalsurfrev(tnPsurf* surface, short patch, float u, float v, int unit, float* direction,
                float* point);
int evalcoonspatch(tnPsurf* surface, short patch, float u, float v, float* point);
int evalbezierpatch(tnPsurf* surface, short patch, float u, float v, int withNormal, float* normal,
                    float* point);
int evalpsurftube(tnPsurf* surface, short patch, float u, float v, int unit, float* direction,
                  float* point);
// binom(n, i) x^i (1 - x)^(n - i), and its first and second derivatives in t.
float bernstein(int n, int i, float x);
double dbernstein(double n, double i, double t);
double ddbernstein(double n, double i, double t);
// Binomial coefficient; 0 when a < b.
float choose(float a, float b);
// x (x - 1) (x - 2) ... down to the last factor above 1.
float factorial(float x);

// ---- Whole-surface operations -------------------------------------------------------------------

// An independent copy of the surface (no curves, patches or display lists).
tnPsurf* copypsurf(tnPsurf* surface);
// Gives a copy made by copypsurf the curves and patches of its original. 1, 0 when memory is
// short or the copy has curves or patches already.
int copypsurfcurves(tnPsurf* copy, const tnPsurf* original);
// Nodes and face centres as points, normals by the rotation part; 0 without node coordinates. A
// matrix or scale that is not finite is refused with an error: 0, the surface unchanged.
int transformpsurf(tnPsurf* surface, float m[4][4]);
int scalepsurf(tnPsurf* surface, float* scale);
// The attribute table, one material per attribute number, made on first use. The table is the
// segment's (it frees it); a surface of no segment leaves it to its owner.
tnMaterial** getpsurfattributes(tnPsurf* surface);
// The material of the face's attribute, or null.
tnMaterial* getfaceattribute(tnPsurf* surface, int face);
// |(q - p) x (r - p)|: twice the triangle's area.
float triarea(const float* p, const float* q, const float* r);
float facearea(tnPsurf* surface, int face);
// Appends b to a as further csurfs; b is left empty and valid. 1; 0 for a null or the same
// surface, or one without nodes and faces.
int mergepsurfs(tnPsurf* a, tnPsurf* b);

// ---- Files --------------------------------------------------------------------------------------

// Parses the lexer's current input as psurf text and ends that input: the new surface, its nodes
// multiplied by the three factors of scale when given; null after any error or without a node.
tnPsurf* parsepsurf(float* scale);
// The surface read from the first place the file is found, or null (with an error for a scale
// that is not finite, as parsepsurf).
tnPsurf* readpsurf(char* filename, char* archive, char* parentdir, float* scale);
// The text of a place code of readpsurf.
char* wherepsurf(int code);
// psurf text: verbosity 0, 1 or 2; base 1 reads back, base 0 is for inspection.
int fwritepsurf(tnPsurf* surface, FILE* file, int verbosity, int base);
