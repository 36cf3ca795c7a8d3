// Whole-surface operations that segments call: copying, transforming and scaling a surface, and
// appending one surface to another.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "psurf.h"
#include "tnGlobal.h"
#include "tnMatrix.h"

namespace {

// A heap copy of count records, or null for a null array or a count below 1.
template <class T>
T* duplicate(const T* array, long count)
{
    // The records are copied byte for byte, so a pointer held inside one still leads to the
    // original's memory. copyCurves and copyPatches replace such pointers after copying a record.
    T* out = array ? psurfalloc<T>(count) : nullptr;
    if (out != nullptr)
        std::memcpy(static_cast<void*>(out), array, static_cast<size_t>(count) * sizeof(T));
    return out;
}

// A table of per-item lists copied with each list's own length.
template <class T>
T** duplicateLists(T* const* lists, const int* counts, int n)
{
    if (lists == nullptr || counts == nullptr)
        return nullptr;
    T** out = psurfalloc<T*>(n);
    // A list that is null or has a count below 1 becomes a null entry, so the new table has the
    // same gaps as the old one.
    for (int i = 0; out != nullptr && i < n; i++)
        out[i] = duplicate(lists[i], counts[i]);
    return out;
}

// Tests the bit alone, not the array behind it: code that goes on to index the array checks the
// pointer as well.
bool present(const tnPsurf* s, unsigned bit) { return (s->flags & bit) != 0; }

// Fields whose values depend on where the nodes are and that nothing above updates: they are
// recomputed on demand from the moved nodes.
void dropPositionDerived(tnPsurf* s)
{
    // Coordinates, normals and face centres are not in this mask, because both callers move those
    // themselves before coming here.
    s->flags &= ~static_cast<unsigned>(tnGeometry::DIMENSIONS | tnGeometry::FACE_EQUATIONS |
                                       tnGeometry::EDGE_DISPLAYLIST);
    s->bsphere[3] = 0;
    s->globaltime = -1;
    s->timestamp = static_cast<int>(tnGlobal::setTimestamp());
}

// Each record is taken over whole and its point and time lists are then replaced by copies, so
// that the two surfaces never share a list. A curve without times keeps a null there.
void copyCurves(tnPsurf* to, const tnPsurf* from)
{
    to->curves = psurfalloc<Pscurve>(from->ncurves);
    for (int i = 0; to->curves != nullptr && i < from->ncurves; i++) {
        to->curves[i] = from->curves[i];
        to->curves[i].points = duplicate(from->curves[i].points, from->curves[i].npoints);
        to->curves[i].times = duplicate(from->curves[i].times, from->curves[i].npoints);
    }
    // The count follows the array: if the array could not be made it is 0, and loops over the
    // curves do not index a null pointer.
    to->ncurves = to->curves ? from->ncurves : 0;
}

void copyPatches(tnPsurf* to, const tnPsurf* from)
{
    to->patches = psurfalloc<Pspatch>(from->npatches);
    for (int i = 0; to->patches != nullptr && i < from->npatches; i++) {
        to->patches[i] = from->patches[i];
        to->patches[i].curves = duplicate(from->patches[i].curves, from->patches[i].ncurves);
        // The record assignment above also copied these two pointers. They are cleared so that the
        // copy does not refer to the mesh and normals belonging to the original.
        to->patches[i].mesh = nullptr;
        to->patches[i].normals = nullptr;
    }
    to->npatches = to->patches ? from->npatches : 0;
}

}  // namespace

// The copy also carries the curves and patches, so that writing it loses nothing; its present
// bits are those of the fields it received.
tnPsurf* copypsurf(tnPsurf* s)
{
    if (s == nullptr)
        return nullptr;
    tnPsurf* c = new tnPsurf();
    c->nnodes = s->nnodes;
    c->nedges = s->nedges;
    c->nfaces = s->nfaces;
    c->nattributes = s->nattributes;
    c->ncsurfs = s->ncsurfs;
    c->csurfs = duplicate(s->csurfs, s->ncsurfs);
    c->nodeflags = duplicate(s->nodeflags, s->nnodes);
    c->nodes = duplicate(s->nodes, s->nnodes);
    c->nodecolors = duplicate(s->nodecolors, s->nnodes);
    if (present(s, tnGeometry::NODE_NORMALS))
        c->nodenormals = duplicate(s->nodenormals, s->nnodes);
    if (present(s, tnGeometry::NODE_FACE_REFS)) {
        c->nodefaces = duplicateLists(s->nodefaces, s->nnodefaces, s->nnodes);
        c->nnodefaces = duplicate(s->nnodefaces, s->nnodes);
        c->nodefacesize = c->nodefaces ? s->nnodes : 0;
    }
    if (present(s, tnGeometry::NODE_EDGE_REFS)) {
        c->nodeedges = duplicateLists(s->nodeedges, s->nnodeedges, s->nnodes);
        c->nnodeedges = duplicate(s->nnodeedges, s->nnodes);
        c->nodeedgesize = c->nodeedges ? s->nnodes : 0;
    }
    // The edge table is copied only when all four of its end and side arrays exist, so a partial
    // table is not carried over.
    if (s->edgeheads && s->edgetails && s->edgelefts && s->edgerights) {
        c->edgeflags = duplicate(s->edgeflags, s->nedges);
        c->edgeheads = duplicate(s->edgeheads, s->nedges);
        c->edgetails = duplicate(s->edgetails, s->nedges);
        c->edgelefts = duplicate(s->edgelefts, s->nedges);
        c->edgerights = duplicate(s->edgerights, s->nedges);
    }
    c->faceflags = duplicate(s->faceflags, s->nfaces);
    if (s->facenodes != nullptr) {
        c->nfacenodes = duplicate(s->nfacenodes, s->nfaces);
        c->facenodes = duplicateLists(s->facenodes, s->nfacenodes, s->nfaces);
    }
    c->faceattributes = duplicate(s->faceattributes, s->nfaces);
    if (present(s, tnGeometry::FACE_NORMAL)) {
        c->facenormals = duplicate(s->facenormals, s->nfaces);
        c->facenormalsize = c->facenormals ? s->nfaces : 0;
    }
    c->facecolors = duplicate(s->facecolors, s->nfaces);
    if (present(s, tnGeometry::FACE_CENTER)) {
        c->facecenters = duplicate(s->facecenters, s->nfaces);
        c->facecentersize = c->facecenters ? s->nfaces : 0;
    }
    if (present(s, tnGeometry::FACE_EDGE)) {
        c->faceedges = duplicateLists(s->faceedges, s->nfaceedges, s->nfaces);
        c->nfaceedges = duplicate(s->nfaceedges, s->nfaces);
        c->faceedgesize = c->faceedges ? s->nfaces : 0;
    }
    // The u and v lists of a face share one length, from nfacetexcoords, so the three arrays are
    // copied together or not at all.
    if (s->faceus && s->facevs && s->nfacetexcoords) {
        c->nfacetexcoords = duplicate(s->nfacetexcoords, s->nfaces);
        c->faceus = duplicateLists(s->faceus, s->nfacetexcoords, s->nfaces);
        c->facevs = duplicateLists(s->facevs, s->nfacetexcoords, s->nfaces);
    }
    c->facetextures = duplicate(s->facetextures, s->nfaces);
    copyCurves(c, s);
    copyPatches(c, s);
    c->attributes = s->attributes;
    std::copy(s->cog, s->cog + 3, c->cog);
    std::copy(s->bbmin, s->bbmin + 3, c->bbmin);
    std::copy(s->bbmax, s->bbmax + 3, c->bbmax);
    std::copy(s->span, s->span + 3, c->span);
    std::copy(s->localmin, s->localmin + 3, c->localmin);
    std::copy(s->localmax, s->localmax + 3, c->localmax);
    std::copy(s->scale, s->scale + 3, c->scale);
    c->diagonal = s->diagonal;
    c->big = s->big;
    c->globaltime = -1;
    // The edge display list is not among the fields copied above, so its bit is masked out
    // whatever whatpsurfhas reports.
    c->flags = static_cast<unsigned>(whatpsurfhas(c)) & ~static_cast<unsigned>(
                                                            tnGeometry::EDGE_DISPLAYLIST);
    // This bit describes the surface rather than an array it holds, so it is taken from the
    // original. fwritepsurf reads it to decide whether to print the big marker.
    c->flags |= s->flags & tnGeometry::BIG_PSURF;
    c->setName(s->getName());
    return c;
}

// Moves the nodes and, where present, the stored normals and centres in place, so those fields
// need no recomputation. Returns 0 with nothing changed when there are no coordinates, else 1.
int transformpsurf(tnPsurf* s, float m[4][4])
{
    if (s == nullptr || s->nodes == nullptr || !present(s, tnGeometry::NODE_COORDINATES))
        return 0;
    float out[3];
    for (int i = 0; i < s->nnodes; i++) {
        // The result is built in out and copied back afterwards, so that no coordinate is
        // overwritten while the multiplication still reads it.
        vecmult(out, s->nodes[i], m);
        cpvector(s->nodes[i], out);
    }
    if (present(s, tnGeometry::NODE_NORMALS) && s->nodenormals)
        for (int i = 0; i < s->nnodes; i++) {
            vecmult0(out, s->nodenormals[i], m);
            // The matrix may change lengths, so the normal is brought back to unit length before
            // it is stored.
            unitize(out);
            cpvector(s->nodenormals[i], out);
        }
    if (present(s, tnGeometry::FACE_NORMAL) && s->facenormals)
        for (int f = 0; f < s->nfaces; f++) {
            vecmult0(out, s->facenormals[f], m);
            unitize(out);
            cpvector(s->facenormals[f], out);
        }
    if (present(s, tnGeometry::FACE_CENTER) && s->facecenters)
        for (int f = 0; f < s->nfaces; f++) {
            vecmult(out, s->facecenters[f], m);
            cpvector(s->facecenters[f], out);
        }
    s->stalemask &= ~0x90401u;
    dropPositionDerived(s);
    return 1;
}

// Scales about the origin, with a separate factor for each axis. Positions are multiplied by v,
// normals by its reciprocals r.
int scalepsurf(tnPsurf* s, float v[3])
{
    if (s == nullptr)
        return 0;
    float r[3];
    for (int k = 0; k < 3; k++) {
        r[k] = v[k] == 0 ? 1e10f : static_cast<float>(1.0 / static_cast<double>(v[k]));
        // The factors accumulate: scaling by 2 and then by 3 multiplies the stored scale by 6.
        s->scale[k] *= v[k];
    }
    if (s->edgedl)
        scaleedgedl(s, v);
    if (s->facedl)
        scalefacedl(s, v);
    if (s->nodes)
        scalevectorarray(s->nodes, s->nnodes, v);
    if (s->facecenters)
        scalevectorarray(s->facecenters, s->nfaces, v);
    for (float(*normals)[3] : {s->nodenormals, s->facenormals}) {
        if (normals == nullptr)
            continue;
        // The loop variable is a copy of one of the two pointers, so comparing it with nodenormals
        // tells which count applies.
        int n = normals == s->nodenormals ? s->nnodes : s->nfaces;
        // Reciprocals keep a normal perpendicular to its face under uneven scaling. The plane x +
        // y = 1 scaled by (2, 1, 1) becomes x/2 + y = 1, and its normal (0.707, 0.707, 0) becomes
        // (0.354, 0.707, 0), unitized to (0.447, 0.894, 0). Multiplying by v would tilt it the
        // wrong way.
        scalevectorarray(normals, n, r);
        for (int i = 0; i < n; i++)
            unitize(normals[i]);
    }
    // The mesh and normals a patch holds are not scaled here; the patch is only marked as changed.
    for (int i = 0; i < s->npatches && s->patches; i++)
        s->patches[i].changed = 1;
    dropPositionDerived(s);
    return 1;
}

namespace {

// array grown from count to count + extra records, the new ones copied from add (zeroed when add
// is null); false when memory is short (array unchanged).
template <class T>
bool append(T*& array, int count, const T* add, int extra)
{
    // Nothing to add counts as success, and a null array then stays null.
    if (extra <= 0)
        return true;
    // When only the other side has the data, the array is made at full length, so that entry count
    // + i still belongs to the added item i. With count 8 and extra 4, the added records land in 8
    // to 11. The caller's count is not updated here, since several arrays are extended from the
    // same old count.
    T* grown = array ? psurfresize(array, count, count + extra) : psurfalloc<T>(count + extra);
    if (grown == nullptr)
        return false;
    if (add != nullptr)
        std::memcpy(static_cast<void*>(grown + count), add, static_cast<size_t>(extra) * sizeof(T));
    array = grown;
    return true;
}

// A per-face list table extended by b's lists, which pass to a (b's table is left with nulls).
template <class T>
bool appendLists(T**& lists, int count, T** add, int extra)
{
    if (!append(lists, count, add, extra))
        return false;
    // The list pointers now belong to the extended table. Nulling them here keeps a later release
    // of the source table from freeing lists that are in use.
    for (int i = 0; add != nullptr && i < extra; i++)
        add[i] = nullptr;
    return true;
}

// Compares the table entries by pointer, not by content, and reads a missing table as nulls. Equal
// materials stored at different addresses therefore count as different.
bool sameMaterials(tnPsurf* a, tnPsurf* b)
{
    if (a->nattributes != b->nattributes)
        return false;
    for (int i = 0; i < a->nattributes; i++)
        if ((a->attributes ? a->attributes[i] : nullptr) !=
            (b->attributes ? b->attributes[i] : nullptr))
            return false;
    return true;
}

void shiftIndices(int* values, int n, int by)
{
    for (int i = 0; values != nullptr && i < n; i++)
        values[i] += by;
}

// b's texture data joins a's; a face of either side without coordinates keeps none.
bool appendTexCoords(tnPsurf* a, tnPsurf* b)
{
    // When neither side has coordinates, no arrays are made for the joined surface.
    if (!(a->faceus && a->nfacetexcoords) && !(b->faceus && b->nfacetexcoords))
        return true;
    int na = a->nfaces;
    int nb = b->nfaces;
    bool fromB = b->faceus && b->facevs && b->nfacetexcoords;
    // A null source gives null lists and a count of 0 for b's faces, which texturePairs in the
    // writer reads as no coordinates.
    return appendLists(a->faceus, na, fromB ? b->faceus : nullptr, nb) &&
           appendLists(a->facevs, na, fromB ? b->facevs : nullptr, nb) &&
           append(a->nfacetexcoords, na, fromB ? b->nfacetexcoords : nullptr, nb);
}

// Face textures of both sides in one array, -1 (none) for a side that had none.
bool appendFaceTextures(tnPsurf* a, tnPsurf* b)
{
    if (a->facetextures == nullptr && b->facetextures == nullptr)
        return true;
    // append is not used here because it fills with zeros, and 0 is a valid texture number: the
    // writer treats any number from 0 up as a texture.
    short* joined = psurfalloc<short>(a->nfaces + b->nfaces);
    if (joined == nullptr)
        return false;
    for (int f = 0; f < a->nfaces; f++)
        joined[f] = a->facetextures ? a->facetextures[f] : short(-1);
    for (int f = 0; f < b->nfaces; f++)
        joined[a->nfaces + f] = b->facetextures ? b->facetextures[f] : short(-1);
    // The old array is released only once the joined one is filled, since the loop above reads
    // from it.
    psurffree(a->facetextures);
    a->facetextures = joined;
    return true;
}

// The side arrays keep the length of what they belong to; a side that had none is filled with
// zeros.
bool appendSideArrays(tnPsurf* a, tnPsurf* b)
{
    // If only one side has colours, the nodes of the other get 0, 0, 0, which is black.
    if ((a->nodecolors || b->nodecolors) &&
        !append(a->nodecolors, a->nnodes, b->nodecolors, b->nnodes))
        return false;
    return appendFaceTextures(a, b) && appendTexCoords(a, b);
}

// b's curves and patches join a's with their node, curve and attribute numbers shifted; b keeps
// none.
bool appendCurvesAndPatches(tnPsurf* a, tnPsurf* b, int attributeShift)
{
    // These shifts rely on a's node and curve counts still being the old ones. If a has 8 nodes, a
    // curve of b through 0 and 3 becomes one through 8 and 11.
    for (int i = 0; i < b->ncurves && b->curves; i++) {
        shiftIndices(b->curves[i].points, b->curves[i].npoints, a->nnodes);
        b->curves[i].attribute += attributeShift;
    }
    for (int i = 0; i < b->npatches && b->patches; i++) {
        shiftIndices(b->patches[i].curves, b->patches[i].ncurves, a->ncurves);
        b->patches[i].attribute += attributeShift;
    }
    if (!append(a->curves, a->ncurves, b->curves, b->ncurves) ||
        !append(a->patches, a->npatches, b->patches, b->npatches))
        return false;
    a->ncurves += b->ncurves;
    a->npatches = static_cast<short>(a->npatches + b->npatches);
    // Only the arrays of records are freed. The point, time and curve lists they refer to now
    // belong to a.
    psurffree(b->curves);
    psurffree(b->patches);
    b->curves = nullptr;
    b->patches = nullptr;
    b->ncurves = 0;
    b->npatches = 0;
    return true;
}

// Materials a side still lacks are made first, so that the joined table holds no gaps.
bool appendMaterials(tnPsurf* a, tnPsurf* b)
{
    // With no table on either side only the counts join: 2 and 3 materials make 5, and b's
    // attribute 0 has become 2.
    if (a->attributes == nullptr && b->attributes == nullptr) {
        a->nattributes += b->nattributes;
        return true;
    }
    getpsurfattributes(a);
    getpsurfattributes(b);
    if (!append(a->attributes, a->nattributes, b->attributes, b->nattributes))
        return false;
    a->nattributes += b->nattributes;
    return true;
}

// b, whose contents went to a, is left an empty surface: no nodes, faces, curves or parts.
void emptyPsurf(tnPsurf* b)
{
    zappsurf(b, 0, -1, -1);
    b->removeTexCoords();
    // By now appendLists has nulled the entries, so the face lists that went to a are not freed
    // with the table. This has to come before nfaces is set to 0.
    psurffreetable(b->facenodes, b->nfaces);
    for (void** array : {reinterpret_cast<void**>(&b->nodes), reinterpret_cast<void**>(&b->nodeflags),
                         reinterpret_cast<void**>(&b->nodecolors),
                         reinterpret_cast<void**>(&b->nfacenodes),
                         reinterpret_cast<void**>(&b->faceattributes),
                         reinterpret_cast<void**>(&b->faceflags),
                         reinterpret_cast<void**>(&b->facetextures),
                         reinterpret_cast<void**>(&b->csurfs)}) {
        psurffree(*array);
        *array = nullptr;
    }
    b->nnodes = b->nfaces = b->nedges = b->ncsurfs = 0;
    b->flags = 0;
}

}  // namespace

// Appends b's contents to a and leaves b an empty surface that still exists for its owner. Returns
// 1 when merged, and 0 for a null argument, for a surface merged with itself or when an array
// could not be extended.
int mergepsurfs(tnPsurf* a, tnPsurf* b)
{
    if (a == nullptr || b == nullptr || a == b)
        return 0;
    getpsurffields(a, 0x2801);
    getpsurffields(b, 0x2801);
    int oldNodes = a->nnodes;
    int oldFaces = a->nfaces;
    // Read before the merge because emptyPsurf clears b's flags, and a may gain colours it did not
    // have.
    unsigned colors = (a->flags | b->flags) & tnGeometry::NODE_COLORS;
    // With identical tables b's attribute numbers already fit and are kept. Otherwise b's
    // materials go after a's, and its numbers move up by a's count.
    int attributeShift = sameMaterials(a, b) ? 0 : a->nattributes;
    // Face lists hold node numbers, so they move up by a's node count: with 8 nodes in a, b's face
    // 0 1 2 becomes 8 9 10.
    for (int f = 0; f < b->nfaces; f++)
        shiftIndices(b->facenodes[f], b->nfacenodes[f], oldNodes);
    shiftIndices(b->faceattributes, b->nfaces, attributeShift);
    // The node, face and csurf counts of a stay at their old values throughout this chain, because
    // every step uses them as the place where b's part begins. Parts are appended in the same
    // order as nodes and faces, since the writer finds where a csurf starts by summing the counts
    // before it.
    bool ok = append(a->nodes, a->nnodes, b->nodes, b->nnodes) &&
              append(a->nodeflags, a->nnodes, b->nodeflags, b->nnodes) &&
              appendSideArrays(a, b) && append(a->nfacenodes, a->nfaces, b->nfacenodes, b->nfaces) &&
              appendLists(a->facenodes, a->nfaces, b->facenodes, b->nfaces) &&
              append(a->faceattributes, a->nfaces, b->faceattributes, b->nfaces) &&
              append(a->faceflags, a->nfaces, b->faceflags, b->nfaces) &&
              append(a->csurfs, a->ncsurfs, b->csurfs, b->ncsurfs) &&
              appendCurvesAndPatches(a, b, attributeShift) &&
              (attributeShift == 0 || appendMaterials(a, b));
    if (!ok)
        return 0;
    a->nnodes += b->nnodes;
    a->nfaces += b->nfaces;
    a->ncsurfs += b->ncsurfs;
    // Must follow the additions above, as it sets b's counts to 0.
    emptyPsurf(b);
    zappsurf(a, 0, oldFaces, oldNodes);
    a->flags |= colors;
    return 1;
}
