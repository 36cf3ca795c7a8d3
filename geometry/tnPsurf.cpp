/*
 * Gives bounds-checked access to a polygon surface's nodes, faces, edges, colours and texture
 * coordinates, edits them and saves the result. Getters such as getNodeNormal first ask
 * getpsurffields for the field, take a result of 0 as success, and only then test the index,
 * because computing a field can replace both the array and its size. Deletions, createFace and
 * reverseFace end in compact, which discards the derived data the edit made stale; moving a node
 * only clears the flags of the normals. Arrays of rows are freed by their row count, so a count
 * must still match its table when the table is released.
 */
#include "tnPsurf.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gList.h"
#include "gMatrix.h"
#include "gVector.h"
#include "psurf.h"
#include "psurfBits.h"
#include "psurfFinite.h"
#include "psurfSides.h"
#include "psurfTouched.h"
#include "tnArguments.h"
#include "tnDeferredDestruction.h"
#include "tnFigureFunctions.h"
#include "tnFileArchive.h"
#include "tnFindfile.h"
#include "tnFinite.h"
#include "tnGlobal.h"
#include "tnMatrix.h"
#include "tnMessages.h"
#include "tnPsurfMaterialWatch.h"
#include "tnTextFile.h"
#include "tnType.h"

using psurfside::inRange;

tnType* tnPsurf::s_classType = nullptr;

void tnPsurf::initClass() { s_classType = new tnType(tnObject::getClassType(), "tnPsurf"); }

// The type is made on first request, so a surface can be constructed before anyone has called
// initClass.
tnType* tnPsurf::getClassType()
{
    if (s_classType == nullptr)
        initClass();
    return s_classType;
}

tnPsurf::tnPsurf() : zero(0), big(0), archived(0), where(0) { setType(getClassType()); }

tnFigure* tnPsurf::readFromFile(char* file, char* name)
{
    // Lives until CreateFigure has returned and its result is taken, so the whole load runs under
    // it.
    tnDeferredDestruction deferred;
    return CreateFigure(file, name);
}

tnPsurf::~tnPsurf()
{
    // The watches hold a pointer to this surface and write into its attribute table, so they are
    // ended before anything is released.
    psurfendwatches(this);
    releaseDerived();
    releaseFaces();
    psurffree(gnodes);
    psurffree(gfacenormals);
    psurffree(nodes);
    psurffree(nodeflags);
    psurffree(nodecolors);
    // The array is tested as well as the count, so a count left beside a null array reads nothing.
    // The points and times of each curve go before the array that holds their pointers.
    for (int i = 0; i < ncurves && curves; i++) {
        psurffree(curves[i].points);
        psurffree(curves[i].times);
    }
    psurffree(curves);
    for (int i = 0; i < npatches && patches; i++)
        psurffree(patches[i].curves);
    psurffree(patches);
    psurffree(csurfs);
    psurffree(filename);
    // attributes: the array is shared with the segment, which releases it; the materials belong
    // to a figure or the scene.
}

// The derived arrays, each at the size it was built for.
void tnPsurf::releaseDerived()
{
    // Pointers are nulled and sizes zeroed along the way, so this can run on a surface that lives
    // on, and the size tests in the getters then refuse every index.
    psurfdropspares(this);
    psurfforgettouched(this);
    psurffree(nodenormals);
    nodenormals = nullptr;
    psurffreelists(nodefaces, nnodefaces, nodefacesize);
    psurffreelists(nodeedges, nnodeedges, nodeedgesize);
    psurffreelists(faceedges, nfaceedges, faceedgesize);
    psurffreetable(faceplanes, faceplanesize);
    nodefacesize = nodeedgesize = faceedgesize = faceplanesize = 0;
    nodenormalsize = facenormalsize = facecentersize = 0;
    // The loop goes over the addresses of the members, so that each member itself becomes null and
    // not just a copy of it.
    for (int** edgeArray : {&edgeheads, &edgetails, &edgelefts, &edgerights, &edgeflags}) {
        psurffree(*edgeArray);
        *edgeArray = nullptr;
    }
    psurffree(edgedl);
    edgedl = nullptr;
    psurffree(facenormals);
    psurffree(facecenters);
    psurffree(facecolors);
    facenormals = facecenters = facecolors = nullptr;
    psurffree(facedl);
    facedl = nullptr;
}

void tnPsurf::releaseFaces()
{
    // Both this and the facenodes table are freed by nfaces rows, so nfaces must not change before
    // this method has run.
    removeTexCoords();
    psurffreetable(facenodes, nfaces);
    psurffree(nfacenodes);
    psurffree(faceattributes);
    psurffree(faceflags);
    psurffree(facetextures);
    nfacenodes = faceattributes = faceflags = nullptr;
    facetextures = nullptr;
}

int tnPsurf::setName(const char* name)
{
    tnObject::setName(name);
    setFullName(nullptr, name);
    return 1;
}

// The surface keeps its own copy and returns it; the pointer holds until the next call or the
// destructor. Null clears the name.
char* tnPsurf::setFileName(const char* name)
{
    psurffree(filename);
    filename = name ? strdup(name) : nullptr;
    return filename;
}

namespace {

void copy3(gVector* out, const float* v)
{
    if (out != nullptr)
        out->set(v[0], v[1], v[2]);
}

}  // namespace

void tnPsurf::getScaleVector(gVector* out) { copy3(out, scale); }
void tnPsurf::getLocalMin(gVector* out) { copy3(out, localmin); }
void tnPsurf::getLocalMax(gVector* out) { copy3(out, localmax); }
void tnPsurf::getSpan(gVector* out) { copy3(out, span); }

tnMaterial* tnPsurf::getMaterial(int i)
{
    // Null also comes back for a valid index whose entry was emptied when its material went.
    return attributes && inRange(i, nattributes) ? attributes[i] : nullptr;
}

// Reads only what is already there and reports 0 if it cannot, whereas getNodeCoords asks for the
// field first and leaves out untouched on failure.
int tnPsurf::getNodeCoordinates(int n, gVector* out)
{
    if (out == nullptr || nodes == nullptr || !inRange(n, nnodes))
        return 0;
    copy3(out, nodes[n]);
    return 1;
}

void tnPsurf::getNodeColor(int n, float* out)
{
    // Without colours, or for an index out of range, the answer is black, which a caller cannot
    // tell from a node that is black.
    if (nodecolors && inRange(n, nnodes))
        cpvector(out, nodecolors[n]);
    else
        out[0] = out[1] = out[2] = 0;
}

void tnPsurf::getNodeColor(int n, gVector& out) { getNodeColor(n, out.v); }

void tnPsurf::getNodeCoords(int n, float* out)
{
    getpsurffields(this, NODE_COORDINATES);
    if (out && nodes && inRange(n, nnodes))
        cpvector(out, nodes[n]);
}

void tnPsurf::getNodeCoords(int n, gVector& out) { getNodeCoords(n, out.v); }

void tnPsurf::getNodeNormal(int n, float* out)
{
    // The index is tested against the size the normals were built for, not nnodes, as the two can
    // differ after an edit. On failure out keeps its old values.
    if (getpsurffields(this, NODE_NORMALS) == 0 && inRange(n, nodenormalsize))
        cpvector(out, nodenormals[n]);
}

void tnPsurf::getNodeNormal(int n, gVector& out) { getNodeNormal(n, out.v); }

void tnPsurf::getFaceNormal(int f, float* out)
{
    if (getpsurffields(this, FACE_NORMAL) == 0 && inRange(f, facenormalsize))
        cpvector(out, facenormals[f]);
}

void tnPsurf::getFaceNormal(int f, gVector& out) { getFaceNormal(f, out.v); }

int tnPsurf::getFaceTexCoords(int f, int k, float& u, float& v)
{
    getpsurffields(this, FACE_TEXTURE);
    // Zeroed before the tests, so a refused face or corner gives 0, 0 together with the return of
    // 0.
    u = v = 0;
    if (faceus == nullptr || facevs == nullptr || !inRange(f, nfaces) || faceus[f] == nullptr ||
        facevs[f] == nullptr || nfacetexcoords == nullptr || !inRange(k, nfacetexcoords[f]))
        return 0;
    u = faceus[f][k];
    v = facevs[f][k];
    return 1;
}

// Entry k of list i of a per-item table once the field is present; 0 otherwise. The table and
// its size (the count it was built for) are taken by reference: computing the field may make it.
static int listEntry(tnPsurf* s, unsigned field, int** const& lists, int* const& counts,
                     const int& count, int i, int k)
{
    // The order matters: the field is made first, then i is checked, and only then is counts[i]
    // read to check k.
    if (getpsurffields(s, field) != 0 || !inRange(i, count) || !inRange(k, counts[i]))
        return 0;
    return lists[i][k];
}

// A return of 0 means either an item with no entries or a failed request.
static int countEntry(tnPsurf* s, unsigned field, int* const& counts, const int& count, int i)
{
    if (getpsurffields(s, field) != 0 || !inRange(i, count))
        return 0;
    return counts[i];
}

int tnPsurf::getNumFaceVertices(int f)
{
    return countEntry(this, FACE_VERTEX, nfacenodes, nfaces, f);
}

int tnPsurf::getFaceNode(int f, int k)
{
    return listEntry(this, FACE_VERTEX, facenodes, nfacenodes, nfaces, f, k);
}

int tnPsurf::getNumFaceEdges(int f) { return countEntry(this, FACE_EDGE, nfaceedges, faceedgesize, f); }

int tnPsurf::getFaceEdge(int f, int k)
{
    return listEntry(this, FACE_EDGE, faceedges, nfaceedges, faceedgesize, f, k);
}

int tnPsurf::getNumNodeFaces(int n)
{
    return countEntry(this, NODE_FACE_REFS, nnodefaces, nodefacesize, n);
}

int tnPsurf::getNodeFace(int n, int k)
{
    return listEntry(this, NODE_FACE_REFS, nodefaces, nnodefaces, nodefacesize, n, k);
}

int tnPsurf::getNumNodeEdges(int n)
{
    return countEntry(this, NODE_EDGE_REFS, nnodeedges, nodeedgesize, n);
}

int tnPsurf::getNodeEdge(int n, int k)
{
    return listEntry(this, NODE_EDGE_REFS, nodeedges, nnodeedges, nodeedgesize, n, k);
}

// Entry e of an edge array once the field is present; 0 otherwise.
static int edgeEntry(tnPsurf* s, unsigned field, int* const& array, int e)
{
    if (getpsurffields(s, field) != 0 || !inRange(e, s->nedges))
        return 0;
    return array[e];
}

int tnPsurf::getEdgeHead(int e) { return edgeEntry(this, EDGE_HEAD, edgeheads, e); }
int tnPsurf::getEdgeTail(int e) { return edgeEntry(this, EDGE_TAIL, edgetails, e); }
int tnPsurf::getEdgeLeft(int e) { return edgeEntry(this, EDGE_LEFT_FACE, edgelefts, e); }
int tnPsurf::getEdgeRight(int e) { return edgeEntry(this, EDGE_RIGHT_FACE, edgerights, e); }

int tnPsurf::getFaceCenter(int f, gVector& out)
{
    if (getpsurffields(this, FACE_CENTER) != 0 || !inRange(f, facecentersize))
        return 0;
    copy3(&out, facecenters[f]);
    return 1;
}

int tnPsurf::getFaceSmoothShade(int f)
{
    getpsurffields(this, FACE_FLAG);
    // Bit 1 is the smooth flag; bit 2 of the same word is the visiting mark of
    // getNumSingleFaceRegions, so the word must be masked.
    return faceflags && inRange(f, nfaces) ? faceflags[f] & 1 : 0;
}

int tnPsurf::getFaceMaterial(int f)
{
    getpsurffields(this, FACE_ATTRIBUTE);
    return faceattributes && inRange(f, nfaces) ? faceattributes[f] : 0;
}

float tnPsurf::getFaceArea(int f) { return facearea(this, f); }

int tnPsurf::recomputeNormals() { return psurfnormals(this); }

void tnPsurf::updateAllFields() { getpsurffields(this, 0x147FD3); }

void tnPsurf::loadMaterials() { getpsurfattributes(this); }

// True when at least one of the bits is set: asked for NODE_NORMALS | FACE_NORMAL, it answers 1 if
// only the face normals are present.
int tnPsurf::hasAttribute(hasFlag bits) { return (flags & bits) != 0; }

unsigned tnPsurf::removeAttribute(hasFlag bits)
{
    constexpr unsigned removable = NODE_NORMALS | NODE_FACE_REFS | NODE_EDGE_REFS | EDGE_HEAD |
                                   EDGE_TAIL | EDGE_LEFT_FACE | EDGE_RIGHT_FACE | FACE_NORMAL |
                                   FACE_CENTER | FACE_EDGE | DIMENSIONS | FACE_EQUATIONS;
    // All or nothing: one bit outside the removable set returns the refused bits and leaves flags
    // as they were. On success only the flags are cleared; the arrays stay allocated.
    unsigned refused = bits & ~removable;
    if (refused != 0)
        return refused;
    flags &= ~static_cast<unsigned>(bits);
    return 0;
}

// With accumulate the box grows from the values passed in; without it the first node starts a new
// one. For nodes at x = 2 and x = 3 and a passed range of 0 to 1, the result is 0 to 3 with
// accumulate and 2 to 3 without. A null m means untransformed nodes. On a return of 0 min and max
// are unchanged.
int tnPsurf::bbox(float (*m)[4], float* min, float* max, int accumulate)
{
    if (!tnGiven(min, "tnPsurf::bbox", "result") || !tnGiven(max, "tnPsurf::bbox", "result"))
        return 0;
    if (getpsurffields(this, NODE_COORDINATES) != 0 || nnodes < 1 ||
        (m != nullptr && !psurfFinite(&m[0][0], 16, "tnPsurf::bbox")))
        return 0;
    for (int i = 0; i < nnodes; i++) {
        float p[3];
        if (m != nullptr)
            vecmult(p, nodes[i], m);
        else
            cpvector(p, nodes[i]);
        for (int k = 0; k < 3; k++) {
            if (i == 0 && !accumulate) {
                min[k] = max[k] = p[k];
                continue;
            }
            if (p[k] < min[k])
                min[k] = p[k];
            if (p[k] > max[k])
                max[k] = p[k];
        }
    }
    return 1;
}

int tnPsurf::bbox(gMatrix m, float* min, float* max, int accumulate)
{
    return bbox(m.m, min, max, accumulate);
}

// After an edit: the derived fields go, one csurf holds everything, the references come back. 1.
static int compact(tnPsurf* s, int oldFaces, int oldNodes)
{
    // The old counts must be taken before the edit, as nfaces and nnodes already hold the new ones
    // here.
    zappsurf(s, 1, oldFaces, oldNodes);
    checkpsurf(s);
    return 1;
}

void tnPsurf::setNodeLocation(int n, gVector& p)
{
    if (nodes == nullptr || !inRange(n, nnodes))
        return;
    // As the reader refuses it: a distance or box measured from such a node is NaN.
    if (!allFinite(p)) {
        error("node %d: a location that is not finite is refused\n", n);
        return;
    }
    cpvector(nodes[n], p.v);
    psurftouchnode(this, n);
    timestamp = tnGlobal::setTimestamp();
    // Clearing the flags keeps normals of the old shape from passing as present.
    flags &= ~static_cast<unsigned>(NODE_NORMALS | FACE_NORMAL);
}

// Adds a node at the origin, to be placed with setNodeLocation, and returns its index. Nothing is
// added while stalemask is set.
int tnPsurf::createNode()
{
    if (stalemask != 0)
        return 0;
    getessentialpsurffields(this);
    int n = newnode(this, 1);
    if (n < 0)
        return 0;
    // A surface with edges but no faces, say 5 edges and 0 faces, takes the other branch: its
    // edges have no faces to be derived from again.
    if (nfaces > 0 || nedges == 0)
        zappsurf(this, 1, -1, -1);
    else
        zapedgepsurf(this, 1);
    nodes[n][0] = nodes[n][1] = nodes[n][2] = 0;
    return n;
}

int tnPsurf::deleteNode(int n, int withFaces)
{
    if (stalemask != 0 || !inRange(n, nnodes))
        return 0;
    // Refuses to lose the last face: a lone triangle cannot spare a node, while a lone quad can,
    // unless its faces are to go with the node.
    if (nfaces == 1 && (withFaces || (nfacenodes && nfacenodes[0] == 3)))
        return 0;
    int oldFaces = nfaces, oldNodes = nnodes;
    if (!deletenode(this, n, withFaces))
        return 0;
    return compact(this, oldFaces, oldNodes);
}

int tnPsurf::deleteEdge(int e)
{
    if (stalemask != 0 || nfaces == 1)
        return 0;
    // The fields are requested before e is tested, so that nedges counts the edges as they stand.
    if (getpsurffields(this, 0x3C0) != 0 || !inRange(e, nedges))
        return 0;
    int oldFaces = nfaces, oldNodes = nnodes;
    deleteedge(this, e);
    return compact(this, oldFaces, oldNodes);
}

int tnPsurf::deleteFace(int f)
{
    if (stalemask != 0 || nfaces == 1 || !inRange(f, nfaces))
        return 0;
    int oldFaces = nfaces, oldNodes = nnodes;
    deleteface(this, f);
    return compact(this, oldFaces, oldNodes);
}

// The list carries node indices stored in the data pointers themselves, not pointers to integers.
// A 257th entry refuses the whole list, and the list is checked in full before the surface is
// changed.
int tnPsurf::createFace(gList* list)
{
    std::vector<int> vertices;
    for (gList* node = gList::iterator(list, nullptr); node; node = gList::iterator(list, node)) {
        if (vertices.size() == 256)
            return 0;
        vertices.push_back(static_cast<int>(reinterpret_cast<intptr_t>(node->data)));
    }
    if (stalemask != 0)
        return 0;
    // A node that does not exist would put an index outside the nodes into the face.
    for (int v : vertices)
        if (!inRange(v, nnodes))
            return 0;
    getpsurffields(this, EDGE_HEAD | EDGE_TAIL);
    int oldFaces = nfaces, oldNodes = nnodes;
    int f = newface(this, 1);
    if (f < 0)
        return 0;
    // The row comes from psurfalloc because the surface owns it from here on and releases it with
    // the rest of the facenodes table.
    int* list_ = psurfalloc<int>(static_cast<long>(vertices.size()));
    if (!vertices.empty() && list_ == nullptr)
        return 0;
    if (!vertices.empty())
        std::memcpy(list_, vertices.data(), vertices.size() * sizeof(int));
    facenodes[f] = list_;
    nfacenodes[f] = static_cast<int>(vertices.size());
    compact(this, oldFaces, oldNodes);
    return f;
}

int tnPsurf::reverseFace(int f)
{
    getpsurffields(this, FACE_VERTEX);
    if (!inRange(f, nfaces) || facenodes == nullptr)
        return 0;
    reverseface(this, f);
    return compact(this, -1, -1);
}

// Counts the faces that form a region on their own. With 5 faces in regions of 3, 1 and 1, the
// first call of connectedfaces gives 3, the marked faces are skipped, and the two calls of size 1
// make the result 2.
int tnPsurf::getNumSingleFaceRegions()
{
    psurfnodetofaceref(this);
    getpsurffields(this, NODE_COORDINATES);
    if (nfaces < 1 || (flags & NODE_FACE_REFS) == 0)
        return 0;
    // The loop below reads bit 2 before anything here has set it, so it counts on psurfalloc
    // giving zeroed memory.
    if (faceflags == nullptr && (faceflags = psurfalloc<int>(nfaces)) == nullptr)
        return 0;
    std::vector<int> region(static_cast<size_t>(nfaces));
    int count = 0;
    for (int f = 0; f < nfaces; f++) {
        if (faceflags[f] & 2)
            continue;
        int size = connectedfaces(this, f, region.data());
        if (size == 1)
            count++;
        // One region holds every face, so no more can follow. The test comes after the count, so a
        // surface of a single face still gives 1.
        if (size == nfaces)
            break;
    }
    // Takes the marks off again, also after the early break, or the next call would skip these
    // faces. The smooth bit stays.
    for (int f = 0; f < nfaces; f++)
        faceflags[f] &= ~2;
    return count;
}

int tnPsurf::write(char* path, int verbosity, int base)
{
    if (path == nullptr) {
        error("ERROR: cannot write %s\n", "(null)");
        return 0;
    }
    return WriteStreamFile(
        path, [&](FILE* file) { return fwritepsurf(this, file, verbosity, base) != 0; },
        [&](const char*) { error("ERROR: cannot write %s\n", path); });
}

int tnPsurf::write(FILE* file, int verbosity, int base)
{
    return fwritepsurf(this, file, verbosity, base);
}

// The copy is recorded under the owner, the name the scene writer looks the file up by; without an
// open archive nothing is copied (0) and a changed surface has no place to be written (-1).
int tnPsurf::saveToArchive(char* owner, char*, int saveFlags)
{
    // Bit 1 of saveFlags writes the surface out anew; without it the existing file is copied. An
    // installed file is left where it is with flags 0 but copied with flags 2.
    if (installedpath(filename) && !(saveFlags & 0x3))
        return 0;
    if (!(saveFlags & 0x1))
        return filename ? tnFileArchive::copyFile(filename, owner, nullptr) : 0;
    const char* place = tnFileArchive::makePath(filename ? filename : "", nullptr, owner, nullptr);
    if (!place || !*place)
        return -1;
    // A copy, because write takes a path that is not const.
    std::string path = place;
    scalesaved = 1;
    int written = write(&path[0], 0, 1);
    rebaseScale();
    return written ? 1 : -1;
}

// Moves the scale into readscale so that their ratio holds: scale 2 with readscale 6 becomes 1
// with 3. A zero scale cannot be divided by, so there readscale stays and only the scale is reset.
void tnPsurf::rebaseScale()
{
    for (int k = 0; k < 3; k++) {
        if (scale[k] != 0.0f)
            readscale[k] /= scale[k];
        scale[k] = 1.0f;
    }
}

void tnPsurf::initTexCoords()
{
    removeTexCoords();
    for (int f = 0; f < nfaces; f++)
        initTexCoordsFace(f);
}

// Gives face f one empty pair of coordinates per vertex; what the face had before is lost.
void tnPsurf::initTexCoordsFace(int f)
{
    if (!inRange(f, nfaces))
        return;
    if (faceus == nullptr || facevs == nullptr || nfacetexcoords == nullptr) {
        // A partial set of tables is dropped first, so that the three are always made together for
        // the same nfaces.
        removeTexCoords();
        faceus = psurfalloc<float*>(nfaces);
        facevs = psurfalloc<float*>(nfaces);
        nfacetexcoords = psurfalloc<int>(nfaces);
        if (!faceus || !facevs || !nfacetexcoords) {
            removeTexCoords();
            return;
        }
    }
    psurffree(faceus[f]);
    psurffree(facevs[f]);
    int n = nfacenodes ? nfacenodes[f] : 0;
    faceus[f] = psurfalloc<float>(n);
    facevs[f] = psurfalloc<float>(n);
    // A count of 0 after a failed allocation makes getFaceTexCoords and setTexCoord refuse every
    // corner of the face.
    nfacetexcoords[f] = faceus[f] && facevs[f] ? n : 0;
}

// Needs initTexCoords or initTexCoordsFace first; without the tables, or with an index out of
// range, the call does nothing and reports nothing.
void tnPsurf::setTexCoord(int f, int k, float u, float v)
{
    if (!faceus || !facevs || !nfacetexcoords || !inRange(f, nfaces) ||
        !inRange(k, nfacetexcoords[f]))
        return;
    if (!std::isfinite(u) || !std::isfinite(v)) {
        error("face %d: a texture coordinate that is not finite is refused\n", f);
        return;
    }
    faceus[f][k] = u;
    facevs[f][k] = v;
}

// Must run while nfaces is still the count the tables were made for.
void tnPsurf::removeTexCoords()
{
    psurffreetable(faceus, nfaces);
    psurffreetable(facevs, nfaces);
    psurffree(nfacetexcoords);
    nfacetexcoords = nullptr;
}
