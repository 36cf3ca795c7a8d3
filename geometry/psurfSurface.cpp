// Operations on a surface as a whole: copying, moving and scaling, the per-attribute materials,
// face areas, and appending one surface to another.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "psurf.h"
#include "psurfFinite.h"
#include "psurfSides.h"
#include "psurfTopology.h"
#include "psurfTouched.h"
#include "tnArguments.h"
#include "tnGlobal.h"
#include "tnMaterialImp.h"
#include "tnMatrix.h"
#include "tnMessages.h"
#include "tnPsurfMaterialWatch.h"

using psurfside::inRange;

namespace {

// ---- copies -------------------------------------------------------------------------------------

// count records copied from src into a new array; ok turns false when memory is short.
template <class T>
T* copyArray(const T* src, long count, bool& ok)
{
    // A missing or empty source gives null and leaves ok as it was, so a null result does not by
    // itself mean failure: callers have to look at ok.
    if (src == nullptr || count < 1)
        return nullptr;
    T* out = psurfalloc<T>(count);
    if (out == nullptr) {
        ok = false;
        return nullptr;
    }
    // The copy is shallow: a pointer held inside a record still points at the source's data, so
    // callers with such records replace those pointers afterwards, as copypsurfcurves does.
    std::memcpy(static_cast<void*>(out), src, static_cast<size_t>(count) * sizeof(T));
    return out;
}

// A table of count lists, list i holding lengths[i] entries.
template <class T>
T** copyTable(T* const* src, const int* lengths, int count, bool& ok)
{
    if (src == nullptr || lengths == nullptr || count < 1)
        return nullptr;
    T** out = psurfalloc<T*>(count);
    if (out == nullptr) {
        ok = false;
        return nullptr;
    }
    // An empty list becomes a null entry. When one list cannot be allocated, ok turns false and
    // the loop goes on, leaving null there.
    for (int i = 0; i < count; i++)
        out[i] = copyArray(src[i], lengths[i], ok);
    return out;
}

// A derived table of lists (one block, each list as long as its count) with its counts and the
// item count it was made for.
void copyLists(int** const& from, int* const& fromCounts, int fromSize, int**& to, int*& toCounts,
               int& toSize, bool& ok)
{
    to = nullptr;
    if (from != nullptr && fromCounts != nullptr && fromSize > 0) {
        // The new block is laid out from the counts, then filled list by list through the source's
        // own pointers, so nothing here depends on how the source's lists lie in memory.
        to = psurfalloclists(fromSize, fromCounts);
        ok = ok && to != nullptr;
        for (int i = 0; to != nullptr && i < fromSize; i++)
            if (fromCounts[i] > 0)
                std::memcpy(to[i], from[i], static_cast<size_t>(fromCounts[i]) * sizeof(int));
    }
    toCounts = to ? copyArray(fromCounts, fromSize, ok) : nullptr;
    // The size is nonzero only when the lists were allocated, so a reader that trusts it does not
    // index a missing table.
    toSize = to ? fromSize : 0;
}

// A derived array of vectors with the item count it was made for.
void copyVectors(float (*from)[3], int fromSize, float (*&to)[3], int& toSize, bool& ok)
{
    to = copyArray(from, fromSize, ok);
    toSize = to ? fromSize : 0;
}

// What is not copied: display lists, face equations, curves and patches.
constexpr unsigned UNCOPIED = tnGeometry::EDGE_DISPLAYLIST | tnGeometry::FACE_DISPLAY |
                              tnGeometry::FACE_EQUATIONS;

// Arrays that s lacks stay null in the copy without counting as a failure. The derived fields are
// copied by their own recorded sizes, not by nnodes, because they may have been made for another
// node count.
bool copyNodes(const tnPsurf* s, tnPsurf* c)
{
    bool ok = true;
    c->nodes = copyArray(s->nodes, s->nnodes, ok);
    c->nodeflags = copyArray(s->nodeflags, s->nnodes, ok);
    c->nodecolors = copyArray(s->nodecolors, s->nnodes, ok);
    copyVectors(s->nodenormals, s->nodenormalsize, c->nodenormals, c->nodenormalsize, ok);
    copyLists(s->nodefaces, s->nnodefaces, s->nodefacesize, c->nodefaces, c->nnodefaces,
              c->nodefacesize, ok);
    copyLists(s->nodeedges, s->nnodeedges, s->nodeedgesize, c->nodeedges, c->nnodeedges,
              c->nodeedgesize, ok);
    return ok;
}

// The edge arrays run in parallel, one entry per edge, so they share the length nedges.
bool copyEdges(const tnPsurf* s, tnPsurf* c)
{
    bool ok = true;
    c->edgeflags = copyArray(s->edgeflags, s->nedges, ok);
    c->edgeheads = copyArray(s->edgeheads, s->nedges, ok);
    c->edgetails = copyArray(s->edgetails, s->nedges, ok);
    c->edgelefts = copyArray(s->edgelefts, s->nedges, ok);
    c->edgerights = copyArray(s->edgerights, s->nedges, ok);
    return ok;
}

// Per-face arrays go by nfaces, while the normals, centres and face-edge lists go by the size each
// was made for. Node and texture coordinate lists are copied as separate blocks, one per face.
bool copyFaces(const tnPsurf* s, tnPsurf* c)
{
    bool ok = true;
    int nf = s->nfaces;
    c->faceflags = copyArray(s->faceflags, nf, ok);
    c->facenodes = copyTable(s->facenodes, s->nfacenodes, nf, ok);
    // The counts are needed to read the node lists, so they are copied only when the table itself
    // was made.
    c->nfacenodes = c->facenodes ? copyArray(s->nfacenodes, nf, ok) : nullptr;
    c->faceattributes = copyArray(s->faceattributes, nf, ok);
    copyVectors(s->facenormals, s->facenormalsize, c->facenormals, c->facenormalsize, ok);
    c->facecolors = copyArray(s->facecolors, nf, ok);
    copyVectors(s->facecenters, s->facecentersize, c->facecenters, c->facecentersize, ok);
    copyLists(s->faceedges, s->nfaceedges, s->faceedgesize, c->faceedges, c->nfaceedges,
              c->faceedgesize, ok);
    // The two coordinate tables and their counts are copied together or not at all, since the
    // counts give the length of the lists in both.
    if (psurfside::hasTexTables(s)) {
        c->faceus = copyTable(s->faceus, s->nfacetexcoords, nf, ok);
        c->facevs = copyTable(s->facevs, s->nfacetexcoords, nf, ok);
        c->nfacetexcoords = copyArray(s->nfacetexcoords, nf, ok);
    }
    // Texture numbers go with the coordinates they number.
    c->facetextures = copyArray(s->facetextures, nf, ok);
    return ok;
}

}  // namespace

// The copy's flags are those of the fields copied; its attribute table is a new table of the same
// (shared) materials.
tnPsurf* copypsurf(tnPsurf* s)
{
    if (s == nullptr)
        return nullptr;
    // The copy takes the normals and centres up to date.
    psurfcatchup(s);
    tnPsurf* c = new tnPsurf();
    c->nnodes = s->nnodes;
    c->nedges = s->nedges;
    c->nfaces = s->nfaces;
    c->nattributes = s->nattributes;
    c->ncsurfs = s->ncsurfs;
    bool ok = true;
    // A count of 0 makes copyArray return null, so a surface with csurfs counted but no table gets
    // no table either.
    c->csurfs = copyArray(s->csurfs, s->csurfs ? s->ncsurfs : 0, ok);
    // The copy has no curves or patches: its csurfs count none.
    for (int k = 0; c->csurfs != nullptr && k < c->ncsurfs; k++) {
        c->csurfs[k].ccount = 0;
        c->csurfs[k].pcount = 0;
    }
    c->attributes = copyArray(s->attributes, s->nattributes, ok);
    // The chain stops at the first group that fails, and is skipped entirely when the csurfs or
    // attributes could not be copied.
    ok = ok && copyNodes(s, c) && copyEdges(s, c) && copyFaces(s, c);
    if (!ok) {
        error("copypsurf: out of memory\n");
        psurffree(c->attributes);
        delete c;
        return nullptr;
    }
    for (int k = 0; k < 3; k++) {
        c->cog[k] = s->cog[k];
        c->bbmin[k] = s->bbmin[k];
        c->bbmax[k] = s->bbmax[k];
        c->span[k] = s->span[k];
        c->localmin[k] = s->localmin[k];
        c->localmax[k] = s->localmax[k];
        c->scale[k] = s->scale[k];
        c->readscale[k] = s->readscale[k];
    }
    c->diagonal = s->diagonal;
    c->big = s->big;
    c->globaltime = -1;
    // Bits of fields that were left out are cleared, otherwise the copy would claim display lists
    // and equations it does not hold.
    c->flags = s->flags & ~UNCOPIED;
    if (s->touched != nullptr && s->touched->whole)
        psurftouchwhole(c);
    // Reference lists that were out of date in s are just as out of date in the copy. The copy
    // gets its own record of that; without one, psurfstaletopology would report nothing stale.
    psurftopologycopied(c, s);
    if (s->getName() != nullptr)
        c->setName(s->getName());
    psurfwatchmaterials(c);
    return c;
}

// The curves and patches, which copypsurf leaves out, copied onto a copy of the same surface; its
// csurfs count them again. 0 (the copy keeps none) when memory is short.
int copypsurfcurves(tnPsurf* c, const tnPsurf* s)
{
    // A copy that already holds curves or patches is refused, because the assignments below would
    // overwrite its pointers and lose those arrays.
    if (c == nullptr || s == nullptr || c->curves != nullptr || c->patches != nullptr)
        return 0;
    bool ok = true;
    c->curves = copyArray(s->curves, s->ncurves, ok);
    // The records were copied byte for byte, so points and times still refer to the arrays of s.
    // Each gets its own copy here, or both surfaces would own the same memory.
    for (int i = 0; c->curves != nullptr && i < s->ncurves; i++) {
        c->curves[i].points = copyArray(s->curves[i].points, s->curves[i].npoints, ok);
        c->curves[i].times = copyArray(s->curves[i].times, s->curves[i].npoints, ok);
    }
    c->ncurves = c->curves ? s->ncurves : 0;
    c->patches = copyArray(s->patches, s->npatches, ok);
    for (int i = 0; c->patches != nullptr && i < s->npatches; i++) {
        c->patches[i].curves = copyArray(s->patches[i].curves, s->patches[i].ncurves, ok);
        // The mesh and normals pointers came over from s with the record and are cleared, so that
        // the two surfaces do not share them.
        c->patches[i].mesh = nullptr;
        c->patches[i].normals = nullptr;
    }
    c->npatches = c->patches ? s->npatches : 0;
    // The csurfs are matched by index, so c must have been copied from s and have its csurfs in
    // the same order.
    for (int k = 0; c->csurfs != nullptr && s->csurfs != nullptr && k < c->ncsurfs; k++) {
        c->csurfs[k].ccount = s->csurfs[k].ccount;
        c->csurfs[k].pcount = s->csurfs[k].pcount;
    }
    return ok ? 1 : 0;
}

namespace {

// Moving or scaling the nodes leaves these derived from them out of date: they are remade on
// demand (the bounding sphere when its radius is 0).
void forgetPlacedFields(tnPsurf* s)
{
    // Normals and centres are not marked here: both callers have already moved those arrays in
    // step with the nodes.
    s->flags &= ~static_cast<unsigned>(tnGeometry::DIMENSIONS | tnGeometry::FACE_EQUATIONS |
                                       tnGeometry::EDGE_DISPLAYLIST);
    s->bsphere[3] = 0;
    s->timestamp = tnGlobal::setTimestamp();
}

// Calls each on every vector in place. A null array counts as empty, so callers need not test
// which derived arrays the surface has.
template <class Each>
void forEachVector(float (*array)[3], int count, Each each)
{
    for (int i = 0; array != nullptr && i < count; i++)
        each(array[i]);
}

}  // namespace

// Applies m in place to the nodes and to whichever normals and centres exist, then marks what else
// depends on position as out of date. Returns 1 when done, and 0 with the surface unchanged when
// the surface, its nodes or a finite matrix is lacking.
int transformpsurf(tnPsurf* s, float m[4][4])
{
    if (s != nullptr && (!tnGiven(m, __func__, "matrix") || !psurfFinite(&m[0][0], 16, __func__)))
        return 0;
    if (s == nullptr || (s->flags & tnGeometry::NODE_COORDINATES) == 0 || s->nodes == nullptr)
        return 0;
    // The result is built in a separate vector, because each output component depends on several
    // components of p, which must not be overwritten while they are still being read.
    auto asPoint = [m](float* p) {
        float out[3];
        vecmult(out, p, m);
        cpvector(p, out);
    };
    // A matrix that scales would change the length of a normal, so it is brought back to unit
    // length.
    auto asNormal = [m](float* n) {
        float out[3];
        vecmult0(out, n, m);
        unitize(out);
        cpvector(n, out);
    };
    forEachVector(s->nodes, s->nnodes, asPoint);
    forEachVector(s->nodenormals, s->nodenormalsize, asNormal);
    forEachVector(s->facenormals, s->facenormalsize, asNormal);
    forEachVector(s->facecenters, s->facecentersize, asPoint);
    s->stalemask &= ~0x90401u;
    psurftouchwhole(s);
    forgetPlacedFields(s);
    return 1;
}

// Scales the nodes and centres by factor along each axis and the normals by its reciprocal. Unlike
// transformpsurf, it accepts a surface without nodes: the scale is still updated and the result is
// 1.
int scalepsurf(tnPsurf* s, float* factor)
{
    if (s == nullptr || factor == nullptr || !psurfFinite(factor, 3, __func__))
        return 0;
    float reciprocal[3];
    for (int k = 0; k < 3; k++) {
        // A zero factor gets a large finite reciprocal instead of a division by zero. Flattening
        // with (1, 1, 0) takes the normal (0.6, 0, 0.8) to (0.6, 0, 8e9), which becomes very
        // nearly (0, 0, 1), the normal of the flattened surface.
        reciprocal[k] = factor[k] == 0 ? 1e10f : static_cast<float>(1.0 / double(factor[k]));
        // The scale accumulates over calls: scaling by 2 and then by 3 multiplies it by 6.
        s->scale[k] *= factor[k];
    }
    if (s->edgedl != nullptr)
        scaleedgedl(s, factor);
    if (s->facedl != nullptr)
        scalefacedl(s, factor);
    // The returned function keeps the pointer k, not the three numbers, so the array must outlive
    // it. Here it is used up within this call.
    auto by = [](const float* k) {
        return [k](float* p) {
            for (int i = 0; i < 3; i++)
                p[i] *= k[i];
        };
    };
    // Reciprocals keep a normal perpendicular to its surface. With factor (2, 1, 1), a normal
    // along (1, 1, 0) turns to (0.5, 1, 0), while the surface direction (1, -1, 0) becomes (2, -1,
    // 0): their dot product is still 0. Multiplying by the factor itself would give (2, 1, 0) and
    // a product of 3.
    auto normalBy = [](const float* k) {
        return [k](float* n) {
            for (int i = 0; i < 3; i++)
                n[i] *= k[i];
            unitize(n);
        };
    };
    forEachVector(s->nodes, s->nnodes, by(factor));
    forEachVector(s->facecenters, s->facecentersize, by(factor));
    forEachVector(s->nodenormals, s->nodenormalsize, normalBy(reciprocal));
    forEachVector(s->facenormals, s->facenormalsize, normalBy(reciprocal));
    psurftouchwhole(s);
    // Patches are built on curves whose points are node numbers, so moving the nodes changes the
    // patches too.
    for (int p = 0; s->patches != nullptr && p < s->npatches; p++)
        s->patches[p].changed = 1;
    forgetPlacedFields(s);
    return 1;
}

// Returns the surface's own table, not a copy. When attributes are counted but have no table, one
// is made on first use with a new material for each. A table that already exists is returned as it
// is, and may hold null entries after a merge.
tnMaterial** getpsurfattributes(tnPsurf* s)
{
    if (s == nullptr)
        return nullptr;
    if (s->attributes == nullptr && s->nattributes > 0) {
        s->attributes = psurfalloc<tnMaterial*>(s->nattributes);
        for (int i = 0; s->attributes != nullptr && i < s->nattributes; i++)
            s->attributes[i] = tnMaterialImp::create(nullptr, nullptr);
        psurfwatchmaterials(s);
    }
    return s->attributes;
}

// Goes from the face to its attribute number and from there to the material, checking both numbers
// against their ranges. This may create the table through getpsurfattributes. Null means that
// there is no such face, no valid attribute or no material in that entry.
tnMaterial* getfaceattribute(tnPsurf* s, int f)
{
    if (s == nullptr || (s->flags & tnGeometry::FACE_ATTRIBUTE) == 0 ||
        s->faceattributes == nullptr || !inRange(f, s->nfaces))
        return nullptr;
    int attribute = s->faceattributes[f];
    if (!inRange(attribute, s->nattributes))
        return nullptr;
    tnMaterial** table = getpsurfattributes(s);
    return table ? table[attribute] : nullptr;
}

// Returns the length of the cross product of two sides, which is twice the triangle's area. For
// (0,0,0), (3,0,0), (0,4,0) the product is (0,0,12) and the result 12, while the area is 6.
// facearea relies on this and halves its sum once at the end.
float triarea(const float* p, const float* q, const float* r)
{
    if (!tnGiven(p, __func__, "point") || !tnGiven(q, __func__, "point") || !tnGiven(r, __func__, "point"))
        return 0.0f;
    float a[3], b[3], c[3];
    vecsub(a, q, p);
    vecsub(b, r, p);
    crossproduct(c, a, b);
    return std::sqrt(dotproduct(c, c));
}

// A fan from the first vertex: exact for convex faces.
float facearea(tnPsurf* s, int f)
{
    if (!tnGiven(s, __func__, "surface"))
        return 0.0f;
    if (getpsurffields(s, 0x801) != 0 || f < 0 || f >= s->nfaces)
        return 0;
    const int* v = s->facenodes[f];
    int n = s->nfacenodes[f];
    // The vertices are checked before any is used, so a face that names a missing node has area 0
    // rather than a partial sum or a read outside the nodes.
    for (int k = 0; k < n; k++)
        if (v[k] < 0 || v[k] >= s->nnodes)
            return 0;
    float sum = 0;
    // A face of four vertices gives the triangles 0-1-2 and 0-2-3. For a unit square each adds 1,
    // and half the sum is 1. Fewer than three vertices give no triangle and area 0.
    for (int i = 1; i + 1 < n; i++)
        sum += triarea(s->nodes[v[0]], s->nodes[v[i]], s->nodes[v[i + 1]]);
    return sum / 2;
}

// ---- merging ------------------------------------------------------------------------------------

namespace {

// Compares the material pointers position by position, not what the materials contain.
// Equal-looking but separate materials, or the same ones in another order, count as different,
// since face attribute numbers are positions in the table.
bool sameMaterials(const tnPsurf* a, const tnPsurf* b)
{
    if (a->nattributes != b->nattributes)
        return false;
    if (a->nattributes == 0)
        return true;
    // Without tables nothing says the numbers mean the same: they are kept apart.
    return a->attributes != nullptr && b->attributes != nullptr &&
           std::equal(a->attributes, a->attributes + a->nattributes, b->attributes);
}

// The surface's items as csurfs: its table when the table covers them, else one csurf of all.
std::vector<Pscsurf> csurfsOf(const tnPsurf* s)
{
    std::vector<Pscsurf> out;
    long nodes = 0, faces = 0;
    for (int k = 0; s->csurfs != nullptr && k < s->ncsurfs; k++) {
        out.push_back(s->csurfs[k]);
        nodes += s->csurfs[k].ncount;
        faces += s->csurfs[k].fcount;
    }
    // The table is used only if its node and face counts add up to the surface's. For example,
    // csurfs of 4 and 3 nodes on a surface of 8 nodes are replaced by one csurf of 8.
    if (out.empty() || nodes != s->nnodes || faces != s->nfaces) {
        Pscsurf all{};
        all.ncount = s->nnodes;
        all.fcount = s->nfaces;
        all.ccount = s->ncurves;
        all.pcount = s->npatches;
        out.assign(1, all);
    }
    return out;
}

// b's nodes, faces, curves and patches renumbered for their places after a's.
void renumber(tnPsurf* b, int nodeShift, int attributeShift, int curveShift)
{
    // With 10 nodes in a, b's face 0-1-2 becomes 10-11-12. The shifts are plain additions, so
    // calling again with negated shifts restores b, which mergepsurfs uses when it has to back
    // out.
    for (int f = 0; f < b->nfaces; f++) {
        for (int k = 0; k < b->nfacenodes[f]; k++)
            b->facenodes[f][k] += nodeShift;
        if (b->faceattributes != nullptr)
            b->faceattributes[f] += attributeShift;
    }
    // A curve's points are node numbers and shift with the nodes, while a patch lists curve
    // numbers and shifts by the curves that a already has.
    for (int c = 0; b->curves != nullptr && c < b->ncurves; c++) {
        for (int k = 0; b->curves[c].points != nullptr && k < b->curves[c].npoints; k++)
            b->curves[c].points[k] += nodeShift;
        b->curves[c].attribute += attributeShift;
    }
    for (int p = 0; b->patches != nullptr && p < b->npatches; p++) {
        for (int k = 0; b->patches[p].curves != nullptr && k < b->patches[p].ncurves; k++)
            b->patches[p].curves[k] += curveShift;
        b->patches[p].attribute += attributeShift;
    }
}

bool appendNodes(tnPsurf* a, const tnPsurf* b)
{
    // Taken before growNodes raises nnodes: it is both the old count and the place of b's first
    // node.
    int first = a->nnodes;
    // When only b has colours, a needs an array for its present nodes before the growth. With no
    // nodes there is nothing to allocate yet, so that case is handled after the growth, when
    // nnodes includes b's.
    if (b->nodecolors != nullptr && a->nodecolors == nullptr && first > 0 &&
        (a->nodecolors = psurfalloc<float[3]>(first)) == nullptr)
        return false;
    if (psurfside::growNodes(a, b->nnodes) < 0)
        return false;
    if (b->nodecolors != nullptr && a->nodecolors == nullptr &&
        (a->nodecolors = psurfalloc<float[3]>(a->nnodes)) == nullptr)
        return false;
    for (int v = 0; v < b->nnodes; v++) {
        cpvector(a->nodes[first + v], b->nodes[v]);
        a->nodeflags[first + v] = b->nodeflags ? b->nodeflags[v] : 0;
        if (b->nodecolors != nullptr)
            cpvector(a->nodecolors[first + v], b->nodecolors[v]);
    }
    return true;
}

// Gives a the optional per-face tables that only b has, then enlarges the face arrays and moves
// b's faces in behind. Each failure returns before the first face is moved, so b still holds its
// faces then.
bool appendFaces(tnPsurf* a, tnPsurf* b)
{
    int first = a->nfaces;
    if (psurfside::hasTexTables(b) && !psurfside::hasTexTables(a)) {
        // Whatever incomplete set of texture tables a has is dropped first, so that the three new
        // ones start out together and cover its existing faces.
        a->removeTexCoords();
        if (!psurfside::grow(a->faceus, 0, first) || !psurfside::grow(a->facevs, 0, first) ||
            !psurfside::grow(a->nfacetexcoords, 0, first))
            return false;
    }
    if (b->facetextures != nullptr && a->facetextures == nullptr) {
        if (!psurfside::grow(a->facetextures, 0, first))
            return false;
        // The faces a already had carried no texture number, so they are given -1 explicitly.
        std::fill(a->facetextures, a->facetextures + first, short(-1));
    }
    if (psurfside::growFaces(a, b->nfaces) < 0)
        return false;
    // The lists must already hold node numbers of a, which is why renumber runs before this. With
    // 100 faces in a, b's face 0 becomes face 100.
    for (int f = 0; f < b->nfaces; f++)
        psurfside::moveFace(a, first + f, b, f);
    return true;
}

// Moves records to the end of another array. Arrays that the records point to pass to the new
// owner with them, so only the outer array is freed. On failure from is untouched, and the caller
// still has those inner arrays to release.
template <class T>
bool appendRecords(T*& to, int count, T*& from, int more)
{
    if (more == 0)
        return true;
    if (!psurfside::grow(to, count, more))
        return false;
    std::copy(from, from + more, to + count);
    psurffree(from);
    from = nullptr;
    return true;
}

// Without room to move them, b's curves and patches are dropped.
void freeCurves(tnPsurf* b)
{
    // Only the arrays inside the records are freed here; the record array itself is freed later by
    // empty.
    for (int c = 0; b->curves != nullptr && c < b->ncurves; c++) {
        psurffree(b->curves[c].points);
        psurffree(b->curves[c].times);
    }
}

// As with freeCurves, the array of patch records is left for empty to free.
void freePatches(tnPsurf* b)
{
    for (int p = 0; b->patches != nullptr && p < b->npatches; p++)
        psurffree(b->patches[p].curves);
}

// Places b's materials after a's, matching the shift that renumber gave the attribute numbers:
// with 3 attributes in a, b's number 1 becomes 4. If neither surface has a table, just the count
// grows.
bool appendAttributes(tnPsurf* a, const tnPsurf* b)
{
    int na = a->nattributes, nb = b->nattributes;
    if (nb > 0 && (a->attributes != nullptr || b->attributes != nullptr)) {
        // Grown in place: a segment's table stays its own, and the segment takes it back after
        // the merge.
        if (!psurfside::grow(a->attributes, na, nb))
            return false;
        // A b without a table leaves null entries, which keep the later positions in line with the
        // numbers.
        for (int i = 0; i < nb; i++)
            a->attributes[na + i] = b->attributes ? b->attributes[i] : nullptr;
    }
    a->nattributes = na + nb;
    psurfwatchmaterials(a);
    return true;
}

// b keeps no node, face, csurf, curve or patch: an empty surface.
void empty(tnPsurf* b)
{
    // The arrays are released while the counts still describe them: psurffreetable needs nfaces to
    // find the lists. The counts are therefore zeroed last.
    zappsurf(b, 0, -1, -1);
    b->removeTexCoords();
    psurffreetable(b->facenodes, b->nfaces);
    for (void* array : {static_cast<void*>(b->nodes), static_cast<void*>(b->nodeflags),
                        static_cast<void*>(b->nodecolors), static_cast<void*>(b->nfacenodes),
                        static_cast<void*>(b->faceattributes), static_cast<void*>(b->faceflags),
                        static_cast<void*>(b->facetextures), static_cast<void*>(b->csurfs),
                        static_cast<void*>(b->curves), static_cast<void*>(b->patches),
                        static_cast<void*>(b->edgeflags)})
        psurffree(array);
    b->nodes = b->nodecolors = nullptr;
    b->nodeflags = b->nfacenodes = b->faceattributes = b->faceflags = b->edgeflags = nullptr;
    b->facetextures = nullptr;
    b->csurfs = nullptr;
    b->curves = nullptr;
    b->patches = nullptr;
    b->nnodes = b->nfaces = b->ncurves = b->ncsurfs = 0;
    b->npatches = 0;
    // The other field bits go with the arrays they described. The attribute table and its count
    // are not touched here.
    b->flags = tnGeometry::NODE_COORDINATES;
}

// Asks for the needed fields, then judges by the arrays themselves. A surface with no nodes or no
// faces passes without the matching array, so an empty surface can be merged.
bool mergeable(tnPsurf* s)
{
    getpsurffields(s, 0x2801);
    return (s->nnodes == 0 || s->nodes != nullptr) && (s->nfaces == 0 || s->facenodes != nullptr);
}

}  // namespace

// Appends b to a and leaves b empty. Nodes go first, then b is renumbered and its faces, curves,
// patches and attributes follow. Returns 1 on success; 0 means that b was not taken over.
int mergepsurfs(tnPsurf* a, tnPsurf* b)
{
    if (a == nullptr || b == nullptr || a == b)
        return 0;
    if (!mergeable(a) || !mergeable(b)) {
        error("mergepsurfs: a surface without its nodes or faces cannot be merged\n");
        return 0;
    }
    // npatches is a short, so the sum must fit: 32000 and 767 patches are accepted, 32000 and 768
    // are not.
    if (a->npatches + b->npatches > 32767) {
        error("mergepsurfs: too many patches\n");
        return 0;
    }
    int oldFaces = a->nfaces, oldNodes = a->nnodes;
    // Compared before anything is appended. Matching tables need no shift, and b's faces then
    // simply use a's materials.
    bool same = sameMaterials(a, b);
    int attributeShift = same ? 0 : a->nattributes;
    // Both lists are taken now because csurfsOf checks them against the present node and face
    // counts, which the appending changes.
    std::vector<Pscsurf> csurfs = csurfsOf(a);
    std::vector<Pscsurf> more = csurfsOf(b);
    csurfs.insert(csurfs.end(), more.begin(), more.end());
    // Allocated before the surfaces are changed, so that the final step of installing the csurfs
    // cannot run out of memory.
    Pscsurf* table = psurfalloc<Pscsurf>(static_cast<long>(csurfs.size()));
    bool appended = table != nullptr && appendNodes(a, b);
    if (appended) {
        // a->ncurves is still the old count here, since the curves are appended further down; it
        // is the right shift for b's patches.
        renumber(b, oldNodes, attributeShift, a->ncurves);
        appended = appendFaces(a, b);
        // No face has moved when appendFaces fails, so the opposite shifts give b its own
        // numbering back.
        if (!appended)
            renumber(b, -oldNodes, -attributeShift, -a->ncurves);
    }
    if (!appended) {
        // Restoring the count is enough to drop the appended nodes: they lie beyond the old end,
        // and a's own nodes were not changed.
        a->nnodes = oldNodes;
        psurffree(table);
        error("mergepsurfs: out of memory\n");
        return 0;
    }
    int curves = a->ncurves;
    short patches = a->npatches;
    if (appendRecords(a->curves, curves, b->curves, b->ncurves))
        a->ncurves += b->ncurves;
    else
        freeCurves(b);
    if (appendRecords(a->patches, patches, b->patches, b->npatches))
        a->npatches = static_cast<short>(patches + b->npatches);
    else
        freePatches(b);
    // The records now belong to a or have had their inner arrays freed, so b must stop counting
    // them before empty works on it.
    b->ncurves = 0;
    b->npatches = 0;
    if (!same)
        appendAttributes(a, b);
    std::copy(csurfs.begin(), csurfs.end(), table);
    psurffree(a->csurfs);
    a->csurfs = table;
    a->ncsurfs = static_cast<int>(csurfs.size());
    // Comes after appendAttributes and the other steps that read b's arrays and counts.
    empty(b);
    // The old counts are the indexes of the first face and node added: a surface that had 100
    // faces passes 100.
    zappsurf(a, 0, oldFaces, oldNodes);
    return 1;
}
