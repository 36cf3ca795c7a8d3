// Per-face and per-node data kept in step with the primary arrays through edits.
#include "psurfSides.h"

#include <algorithm>

#include "psurfTouched.h"

namespace psurfside {

// Keeps a surface's side tables (texture coordinates and numbers, node colours, edge planes) in
// line with its node and face arrays while faces are added, moved, emptied or given new vertices.
// Growth enlarges the arrays first and raises the count afterwards, so a failed allocation leaves
// the count as it was. To change a face's vertices, a TexMap is built from the old face, adjusted
// for new nodes and passed to setFaceNodes, which swaps the list, drops the planes and lets the
// map refill the coordinates. Optional tables that are absent are skipped.
bool hasTexTables(const tnPsurf* s)
{
    return s->faceus != nullptr && s->facevs != nullptr && s->nfacetexcoords != nullptr;
}

int growNodes(tnPsurf* s, int n)
{
    if (n < 0)
        return -1;
    int first = s->nnodes;
    if (!grow(s->nodes, first, n) || !grow(s->nodeflags, first, n))
        return -1;
    // Failing here leaves nodes and nodeflags with spare room beyond nnodes; the count has not
    // moved, so the surface still reads as before.
    if (s->nodecolors != nullptr && !grow(s->nodecolors, first, n))
        return -1;
    psurftouchnewnodes(s, first);
    s->nnodes += n;
    return first;
}

namespace {

void dropTexCoords(tnPsurf* s, int f)
{
    if (!hasTexTables(s))
        return;
    psurffree(s->faceus[f]);
    psurffree(s->facevs[f]);
    s->faceus[f] = s->facevs[f] = nullptr;
    s->nfacetexcoords[f] = 0;
}

}  // namespace

void dropPlanes(tnPsurf* s, int f)
{
    if (s->faceplanes == nullptr || !inRange(f, s->faceplanesize))
        return;
    psurffree(s->faceplanes[f]);
    s->faceplanes[f] = nullptr;
}

void fitFacePlanes(tnPsurf* s)
{
    if (s->faceplanes == nullptr)
        return;
    // Planes of faces beyond the new count are freed while faceplanesize still tells where they
    // are.
    for (int f = s->nfaces; f < s->faceplanesize; f++) {
        psurffree(s->faceplanes[f]);
        s->faceplanes[f] = nullptr;
    }
    if (s->nfaces == s->faceplanesize)
        return;
    // With 6 faces and a table of 4, keep is 4 and two null entries are added; with 3 faces, keep
    // is 3, grow has nothing to add and only the recorded size drops.
    int keep = std::min(s->nfaces, s->faceplanesize);
    if (s->nfaces > 0 && grow(s->faceplanes, keep, s->nfaces - keep)) {
        s->faceplanesize = s->nfaces;
        return;
    }
    // No room (or no face): the planes go and are remade when asked for.
    psurffreetable(s->faceplanes, keep);
    s->faceplanesize = 0;
    s->flags &= ~static_cast<unsigned>(tnGeometry::FACE_EQUATIONS);
}

int growFaces(tnPsurf* s, int n)
{
    if (n < 0)
        return -1;
    int first = s->nfaces;
    if (!grow(s->nfacenodes, first, n) || !grow(s->facenodes, first, n) ||
        !grow(s->faceattributes, first, n) || !grow(s->faceflags, first, n))
        return -1;
    if (hasTexTables(s) && (!grow(s->faceus, first, n) || !grow(s->facevs, first, n) ||
                            !grow(s->nfacetexcoords, first, n)))
        return -1;
    if (s->facetextures != nullptr) {
        if (!grow(s->facetextures, first, n))
            return -1;
        // New records come zeroed, but 0 would be a texture number, so "no texture" has to be
        // written as -1.
        std::fill(s->facetextures + first, s->facetextures + first + n, short(-1));
    }
    s->nfaces += n;
    psurftouchfaces(s, first, s->nfaces);
    // Must follow the raised nfaces, which is the size the plane table is fitted to.
    fitFacePlanes(s);
    return first;
}

void clearFace(tnPsurf* s, int f)
{
    psurffree(s->facenodes[f]);
    s->facenodes[f] = nullptr;
    s->nfacenodes[f] = 0;
    dropTexCoords(s, f);
    dropPlanes(s, f);
    psurftouchface(s, f);
}

// The target slot must own nothing, as its pointers are overwritten without being freed. Within
// one surface, to and from must differ: the source is emptied after the target is filled, so a
// face moved onto itself would lose its vertices.
void moveFace(tnPsurf* dst, int to, tnPsurf* src, int from)
{
    psurftouchface(dst, to);
    psurftouchface(src, from);
    dst->nfacenodes[to] = src->nfacenodes[from];
    dst->facenodes[to] = src->facenodes[from];
    // Ownership has passed to dst; a pointer left here would be freed twice.
    src->facenodes[from] = nullptr;
    src->nfacenodes[from] = 0;
    dst->faceattributes[to] = src->faceattributes ? src->faceattributes[from] : 0;
    dst->faceflags[to] = src->faceflags ? src->faceflags[from] : 0;
    if (hasTexTables(dst) && hasTexTables(src)) {
        dst->faceus[to] = src->faceus[from];
        dst->facevs[to] = src->facevs[from];
        dst->nfacetexcoords[to] = src->nfacetexcoords[from];
        src->faceus[from] = src->facevs[from] = nullptr;
        src->nfacetexcoords[from] = 0;
    } else {
        // One side has no texture tables, so the coordinates cannot travel and are freed rather
        // than left on an empty slot.
        dropTexCoords(src, from);
    }
    if (dst->facetextures != nullptr)
        dst->facetextures[to] = src->facetextures ? src->facetextures[from] : short(-1);
    if (dst->faceplanes != nullptr && inRange(to, dst->faceplanesize)) {
        bool has = src->faceplanes != nullptr && inRange(from, src->faceplanesize);
        dst->faceplanes[to] = has ? src->faceplanes[from] : nullptr;
        if (has)
            src->faceplanes[from] = nullptr;
    } else {
        dropPlanes(src, from);
    }
}

namespace {

// Entry `at` of the first `count` records becomes the last one (an empty slot), the others move up.
template <class T>
void openSlot(T* array, int at, int count)
{
    // With count 5 and at 2, records a b c d e become a b e c d, e being the empty one growFaces
    // appended.
    if (array != nullptr)
        std::rotate(array + at, array + count - 1, array + count);
}

}  // namespace

// Position nfaces is allowed too and simply appends.
bool insertFaceSlot(tnPsurf* s, int at)
{
    if (!inRange(at, s->nfaces + 1) || growFaces(s, 1) < 0)
        return false;
    int n = s->nfaces;
    openSlot(s->nfacenodes, at, n);
    openSlot(s->facenodes, at, n);
    openSlot(s->faceattributes, at, n);
    openSlot(s->faceflags, at, n);
    if (hasTexTables(s)) {
        openSlot(s->faceus, at, n);
        openSlot(s->facevs, at, n);
        openSlot(s->nfacetexcoords, at, n);
    }
    openSlot(s->facetextures, at, n);
    // growFaces may have given up the plane table for lack of room; its size is then 0 and there
    // is nothing to shift.
    if (s->faceplanesize == n)
        openSlot(s->faceplanes, at, n);
    psurftouchfaces(s, at, n);
    return true;
}

void copyFaceLook(tnPsurf* s, int from, int to)
{
    s->faceattributes[to] = s->faceattributes[from];
    // Only bit 1, smooth shading, is copied; the target's other marks stay. Flags 6 taking from
    // flags 1 become 7.
    s->faceflags[to] = (s->faceflags[to] & ~1) | (s->faceflags[from] & 1);
    if (s->facetextures != nullptr)
        s->facetextures[to] = s->facetextures[from];
}

TexMap::TexMap(const tnPsurf* s, int f, int skip)
{
    if (!hasTexTables(s) || s->faceus[f] == nullptr || s->facevs[f] == nullptr ||
        s->nfacetexcoords[f] < 1)
        return;
    int n = s->nfacenodes[f];
    // A coordinate count other than the vertex count cannot be matched to nodes, so no entries are
    // kept and apply will leave such a face alone.
    if (s->nfacetexcoords[f] != n) {
        m_mode = Pairs;
        return;
    }
    m_mode = PerVertex;
    for (int k = 0; k < n; k++)
        if (k != skip)
            m_entries.push_back({s->facenodes[f][k], {s->faceus[f][k], s->facevs[f][k]}});
}

void TexMap::unite(const TexMap& other)
{
    // Nodes shared by both faces are entered twice, and find returns the first entry, so this
    // map's coordinates win over the other's.
    if (m_mode == PerVertex && other.m_mode == PerVertex) {
        m_entries.insert(m_entries.end(), other.m_entries.begin(), other.m_entries.end());
    } else if (m_mode != Pairs) {
        m_mode = None;
        m_entries.clear();
    }
}

bool TexMap::find(int node, float& u, float& v) const
{
    for (const auto& entry : m_entries)
        if (entry.first == node) {
            u = entry.second.first;
            v = entry.second.second;
            return true;
        }
    return false;
}

// Has no effect on a node already in the map, since find stops at the earlier entry.
void TexMap::alias(int node, int from)
{
    float u, v;
    if (m_mode == PerVertex && find(from, u, v))
        m_entries.push_back({node, {u, v}});
}

void TexMap::addBetween(int node, int a, int b)
{
    float ua, va, ub, vb;
    if (m_mode == PerVertex && find(a, ua, va) && find(b, ub, vb))
        m_entries.push_back({node, {(ua + ub) / 2, (va + vb) / 2}});
}

void TexMap::addCentre(int node)
{
    if (m_mode != PerVertex || m_entries.empty())
        return;
    // The mean is over entries, not distinct nodes: a node entered twice, as after unite, weighs
    // double. Entries with u 0, 1, 1 and 0 give 0.5.
    float u = 0, v = 0;
    for (const auto& entry : m_entries) {
        u += entry.second.first;
        v += entry.second.second;
    }
    float count = static_cast<float>(m_entries.size());
    m_entries.push_back({node, {u / count, v / count}});
}

void TexMap::apply(tnPsurf* s, int g) const
{
    if (!hasTexTables(s) || m_mode == Pairs)
        return;
    // The old coordinates go before the map is tried, so a missing vertex or short memory leaves
    // the face with none instead of ones that belong to its former vertices.
    dropTexCoords(s, g);
    int n = s->nfacenodes[g];
    if (m_mode != PerVertex || n < 1)
        return;
    float* us = psurfalloc<float>(n);
    float* vs = psurfalloc<float>(n);
    bool complete = us != nullptr && vs != nullptr;
    for (int k = 0; complete && k < n; k++)
        complete = find(s->facenodes[g][k], us[k], vs[k]);
    if (!complete) {
        psurffree(us);
        psurffree(vs);
        return;
    }
    s->faceus[g] = us;
    s->facevs[g] = vs;
    // A count equal to the vertex count is what lets a later TexMap read the face as per vertex.
    s->nfacetexcoords[g] = n;
}

bool setFaceNodes(tnPsurf* s, int f, const int* nodes, int n, const TexMap& tex)
{
    int* list = psurfalloc<int>(n);
    if (n > 0 && list == nullptr)
        return false;
    // Copied before the old list is freed, so nodes may point into the face's own list.
    std::copy(nodes, nodes + n, list);
    psurffree(s->facenodes[f]);
    s->facenodes[f] = list;
    s->nfacenodes[f] = n;
    psurftouchface(s, f);
    dropPlanes(s, f);
    // Comes last because apply looks up the vertices of the new list.
    tex.apply(s, f);
    return true;
}

bool csurfsFit(const tnPsurf* s, bool whole)
{
    if (s->csurfs == nullptr)
        return false;
    long firstNode = 0, firstFace = 0;
    for (int k = 0; k < s->ncsurfs; k++) {
        const Pscsurf& c = s->csurfs[k];
        // Checked before the loop below, which indexes the face arrays up to firstFace + fcount.
        if (c.ncount < 0 || c.fcount < 0 || firstNode + c.ncount > s->nnodes ||
            firstFace + c.fcount > s->nfaces)
            return false;
        // Csurfs lie one after another, so with node counts 4 and 3 the second one's faces may use
        // only nodes 4 to 6.
        for (long f = firstFace; f < firstFace + c.fcount; f++)
            for (int i = 0; i < s->nfacenodes[f]; i++)
                if (s->facenodes[f][i] < firstNode || s->facenodes[f][i] >= firstNode + c.ncount)
                    return false;
        firstNode += c.ncount;
        firstFace += c.fcount;
    }
    return !whole || (firstNode == s->nnodes && firstFace == s->nfaces);
}

}  // namespace psurfside
