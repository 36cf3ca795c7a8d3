#pragma once
// tnPsurf: a polygon surface, the shape of a segment: nodes, edges, faces, curves and patches, in
// csurfs (the sections of a psurf file), with one material per attribute index. The record's
// members are public: the psurf routines (psurf.h) work on them directly. Items are numbered from 0
// over the whole surface. Derived fields are computed on demand (getpsurffields) and marked in
// flags; every array and string belongs to the surface (the materials do not).
//
// Arrays are malloc'd (psurfalloc in psurf.h) and released by the destructor. A null array is an
// absent field; per-node and per-face lists are tables of arrays with a parallel count array (the
// derived node-face, node-edge and face-edge tables hold their lists in the table's own block).
#include <cstdio>
#include <vector>

#include "tnGeometry.h"

class gList;
class gMatrix;
class gVector;
class tnFigure;
class tnMaterial;
class tnPsurfMaterialWatch;
class tnType;
struct PsurfSpares;
struct PsurfTouched;
struct PsurfTopology;

// One csurf: how many of each item it holds; the csurfs' items follow one another.
struct Pscsurf {
    int ncount;    // nodes
    int ecount;    // edges (given in the file, or derived in this csurf)
    int fcount;    // faces
    int ccount;    // curves
    short pcount;  // patches
};

// A curve through control nodes.
struct Pscurve {
    int type;        // 0 Bezier, 1 cubic spline, 2 B-spline
    short res;       // resolution
    int attribute;
    int npoints;
    int* points;     // node indices
    float* times;    // npoints parameter values, or null
};

// A patch over curves.
struct Pspatch {
    int type;  // 0 surface of revolution, 1 ruled, 2 coons, 3 bezier, 5 sphere, 6 tube
    short ures;
    short vres;
    short ures2;
    short vres2;
    int ncurves;
    int* curves;   // curve indices
    short changed; // 1 whenever the patch is read or scaled
    int attribute;
    float axis[3];    // (0, 1, 0); a tube's radii along the binormal at start and end
    float origin[3];  // (0, 0, 0); a tube's radii along the normal at start and end
    void* mesh;       // evaluation caches, null after reading
    void* normals;
};

// One word of a display list.
union DLentry {
    unsigned int i;
    float f;
};

class tnPsurf : public tnGeometry {
public:
    // An empty surface: all zero, nothing present.
    tnPsurf();
    // Releases every array and string of the record; the materials belong to a figure or the
    // scene and stay.
    ~tnPsurf() override;
    // Copying would share every array between two owners; copypsurf makes an independent copy.
    tnPsurf(const tnPsurf&) = delete;
    tnPsurf& operator=(const tnPsurf&) = delete;

    static tnType* getClassType();
    // A one-segment figure made from a psurf file, or null.
    static tnFigure* readFromFile(char* file, char* name);

    // Sets the name and makes the full name the plain name; 1.
    int setName(const char* name) override;
    char* getFileName() override { return filename; }
    // Replaces the file name by a heap copy (null clears it); the copy.
    char* setFileName(const char* name);

    // Counts and plain accessors: nothing is computed.
    int getNumNodes() override { return nnodes; }
    int getNumEdges() override { return nedges; }
    int getNumFaces() override { return nfaces; }
    int getNumMaterials() override { return nattributes; }
    int getNumCsurfs() { return ncsurfs; }
    void getScaleVector(gVector* out) override;
    // The dimension block as last computed (ask for DIMENSIONS first).
    void getLocalMin(gVector* out);
    void getLocalMax(gVector* out);
    void getSpan(gVector* out);
    // Entry i of the attribute table (made by loadMaterials).
    tnMaterial* getMaterial(int i) override;
    // 1 and node n's coordinates; 0 for a null out.
    int getNodeCoordinates(int n, gVector* out);
    // Node n's colour, or (0, 0, 0) without node colours.
    void getNodeColor(int n, float* out);
    void getNodeColor(int n, gVector& out) override;

    // Accessors that first make their field present; without it they answer 0 or leave out alone.
    void getNodeCoords(int n, float* out);
    void getNodeCoords(int n, gVector& out) override;
    void getNodeNormal(int n, float* out);
    void getNodeNormal(int n, gVector& out) override;
    void getFaceNormal(int f, float* out);
    void getFaceNormal(int f, gVector& out) override;
    // u, v of vertex k of face f: 1, or 0 with u = v = 0 when the face has no coordinates.
    int getFaceTexCoords(int f, int k, float& u, float& v) override;
    int getNumFaceVertices(int f) override;
    int getFaceNode(int f, int k) override;
    int getNumFaceEdges(int f) override;
    int getFaceEdge(int f, int k) override;
    int getEdgeHead(int e) override;
    int getEdgeTail(int e) override;
    int getEdgeLeft(int e) override;
    int getEdgeRight(int e) override;
    int getNumNodeFaces(int n);
    int getNodeFace(int n, int k);
    int getNumNodeEdges(int n);
    int getNodeEdge(int n, int k);
    int getFaceCenter(int f, gVector& out) override;
    int getFaceSmoothShade(int f) override;
    int getFaceMaterial(int f) override;

    float getFaceArea(int f);
    int recomputeNormals();
    void updateAllFields() override;
    void loadMaterials() override;
    int hasAttribute(hasFlag bits) override;
    unsigned removeAttribute(hasFlag bits) override;
    int bbox(float (*m)[4], float* min, float* max, int accumulate) override;
    int bbox(gMatrix m, float* min, float* max, int accumulate) override;

    // Editing; each refuses (0) while stalemask is set.
    void setNodeLocation(int n, gVector& p) override;
    int createNode() override;
    int deleteNode(int n, int withFaces) override;
    int deleteEdge(int e) override;
    int deleteFace(int f) override;
    // At most 256 nodes; the new face's index.
    int createFace(gList* nodes) override;
    int reverseFace(int f) override;
    // Faces that touch no other face, counted by connected regions.
    int getNumSingleFaceRegions();

    // psurf text; 1 when written.
    int write(char* path, int verbosity, int base);
    int write(FILE* file, int verbosity, int base);
    // Copies (or, after an edit, writes) the surface into the open archive folder.
    int saveToArchive(char* owner, char* id, int flags) override;
    // The nodes as they are became the surface's file: its scale starts again from 1.
    void rebaseScale();

    // Texture coordinates (FACE_TEXTURE data); none of these changes flags. A coordinate that is
    // not finite is refused with an error.
    void initTexCoords();
    void initTexCoordsFace(int f);
    void setTexCoord(int f, int k, float u, float v);
    void removeTexCoords();

    // The record, in declared order. Per node: nnodes entries; per edge: nedges; per face: nfaces.
    float (*nodes)[3]{};          // NODE_COORDINATES
    float (*gnodes)[3]{};         // world coordinates, stamped by globaltime
    float (*nodenormals)[3]{};    // NODE_NORMALS, unit
    float (*nodecolors)[3]{};     // NODE_COLORS, 0..1
    int** nodefaces{};            // NODE_FACE_REFS: faces using each node (null list for none)
    int* nnodefaces{};
    int** nodeedges{};            // NODE_EDGE_REFS: edges ending at each node
    int* nnodeedges{};
    int* nodeflags{};             // node marks, all 0 after reading
    int timestamp{};              // global stamp of the last change of node positions

    int* edgeheads{};             // EDGE_HEAD
    int* edgetails{};             // EDGE_TAIL
    int* edgelefts{};             // EDGE_LEFT_FACE
    int* edgerights{};            // EDGE_RIGHT_FACE, -1 for none
    int* edgeflags{};             // bit 0: placed in a display-list polyline
    DLentry* edgedl{};            // EDGE_DISPLAYLIST
    int edgedltime{};

    float (*facenormals)[3]{};    // FACE_NORMAL, unit (zero for a degenerate face)
    float (*gfacenormals)[3]{};   // world normals, not unitised
    float (*facecolors)[3]{};     // FACE_COLOR; nothing fills it
    float (*facecenters)[3]{};    // FACE_CENTER
    int** facenodes{};            // FACE_VERTEX: vertex node indices in order
    int* nfacenodes{};
    int** faceedges{};            // FACE_EDGE: edge k joins vertices k and k+1
    int* nfaceedges{};
    float** faceus{};             // FACE_TEXTURE: per face u per vertex, or null
    float** facevs{};
    int* nfacetexcoords{};        // (u, v) pairs per face in faceus, facevs (2 for atexture)
    float (**faceplanes)[4]{};    // FACE_EQUATIONS: one edge plane per vertex
    short* facetextures{};        // atexture number per face, -1 for none; null when none has one
    int* faceattributes{};        // FACE_ATTRIBUTE
    int* faceflags{};             // bit 0 smooth shading, bit 1 visited mark
    void* facedl{};               // FACE_DISPLAY; never built
    int facedltime{};

    Pscurve* curves{};
    Pspatch* patches{};
    int nnodes{};
    int nedges{};
    int nfaces{};
    int ncurves{};
    short npatches{};
    int nattributes{};            // largest face, curve or patch attribute + 1
    tnMaterial** attributes{};    // one material per attribute index; the materials are not owned
    // Observers of the materials of a table the surface made or was given itself: one that goes
    // leaves its entries empty (null). Ended with the surface.
    std::vector<tnPsurfMaterialWatch*> materialwatches;
    int ncsurfs{};
    Pscsurf* csurfs{};

    float cog[3]{};               // DIMENSIONS: mean of the nodes
    float bbmin[3]{};             // local box, or the world box after GetPsurfGlobals
    float bbmax[3]{};
    float span[3]{};              // localmax - localmin
    float localmin[3]{};
    float localmax[3]{};
    float bsphere[4]{};           // centre and radius; radius 0: not computed
    float diagonal{};             // length of span

    char* filename{};             // owned copy; the file the surface was read from
    float scale[3]{};             // product of the scale factors applied since reading
    float readscale[3]{1, 1, 1};  // the scale it was read with: what a skin's scaler reshapes from
    unsigned stalemask{};         // editing refuses while non-zero
    unsigned flags{};             // hasFlag bits of the fields present
    int globaltime{};             // stamp of gnodes, gfacenormals, world box; -1 after parsing
    unsigned zero : 4;            // kept 0
    unsigned big : 1;             // read with the option "big"
    unsigned archived : 1;        // taken from an archive
    unsigned where : 3;           // readpsurf's place code, 0 when not read from a file
    int scalesaved{};             // 1 once saveToArchive wrote the scaled surface

    // How many nodes or faces each derived array was made for, so that it is reused while the
    // count stands and released and remade at its own size after an edit changed the counts.
    int nodenormalsize{};
    int facenormalsize{};
    int facecentersize{};
    int nodefacesize{};
    int nodeedgesize{};
    int faceedgesize{};
    int faceplanesize{};
    int gnodesize{};              // world nodes and world face normals (GetPsurfGlobals)
    int gfacenormalsize{};
    // Derived storage zappsurf set aside for the next build of the fields, so that a rebuilt
    // million-item field reuses memory instead of faulting in fresh pages; released when that
    // build ends (getpsurffields) or with the surface.
    PsurfSpares* spares{};
    // What edits touched since the face normals and centres were last brought up to date.
    PsurfTouched* touched{};
    // What edits left stale of the edge arrays and the node and face references.
    PsurfTopology* topology{};

private:
    static void initClass();
    void releaseDerived();
    void releaseFaces();

    static tnType* s_classType;
};
