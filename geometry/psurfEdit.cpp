// Editing primitives: they change the nodes and faces only; zappsurf then discards the derived
// fields so that they are recomputed on demand.
#include <algorithm>
#include <vector>

#include "psurf.h"
#include "tnMatrix.h"
#include "tnMessages.h"

namespace {

bool inRange(int i, int count) { return i >= 0 && i < count; }

// Grows array from count to count + n records (the new ones zeroed); false when memory is short.
template <class T>
bool grow(T*& array, int count, int n)
{
    T* grown = psurfresize(array, count, count + n);
    if (grown == nullptr)
        return false;
    array = grown;
    return true;
}

// Moves face from's per-face data into face to's slot; to's own lists must be released already.
void moveFace(tnPsurf* s, int from, int to)
{
    s->nfacenodes[to] = s->nfacenodes[from];
    s->facenodes[to] = s->facenodes[from];
    s->faceattributes[to] = s->faceattributes[from];
    s->faceflags[to] = s->faceflags[from];
    s->facenodes[from] = nullptr;
    if (s->faceus && s->facevs && s->nfacetexcoords) {
        s->faceus[to] = s->faceus[from];
        s->facevs[to] = s->facevs[from];
        s->nfacetexcoords[to] = s->nfacetexcoords[from];
        s->faceus[from] = s->facevs[from] = nullptr;
        s->nfacetexcoords[from] = 0;
    }
    if (s->facetextures)
        s->facetextures[to] = s->facetextures[from];
}

// A face whose vertices changed keeps no texture coordinates.
void dropTexCoords(tnPsurf* s, int f)
{
    if (!s->faceus || !s->facevs || !s->nfacetexcoords)
        return;
    psurffree(s->faceus[f]);
    psurffree(s->facevs[f]);
    s->faceus[f] = s->facevs[f] = nullptr;
    s->nfacetexcoords[f] = 0;
}

// Removes entry at of an array of n entries.
template <class T>
void cut(T* array, int n, int at)
{
    std::copy(array + at + 1, array + n, array + at);
}

void resetCsurfs(tnPsurf* s)
{
    if (s->csurfs == nullptr && (s->csurfs = psurfalloc<Pscsurf>(1)) == nullptr) {
        s->ncsurfs = 0;
        return;
    }
    s->ncsurfs = 1;
    s->csurfs[0].ncount = s->nnodes;
    s->csurfs[0].fcount = s->nfaces;
}

void freeWorld(tnPsurf* s)
{
    psurffree(s->gnodes);
    psurffree(s->gfacenormals);
    s->gnodes = s->gfacenormals = nullptr;
    s->globaltime = -1;
}

}  // namespace

int newnode(tnPsurf* s, int n)
{
    if (n < 0)
        return -1;
    int first = s->nnodes;
    if (!grow(s->nodes, first, n) || !grow(s->nodeflags, first, n))
        return -1;
    if (s->nodecolors != nullptr && !grow(s->nodecolors, first, n))
        return -1;
    s->nnodes += n;
    return first;
}

int newface(tnPsurf* s, int n)
{
    if (n < 0)
        return -1;
    int first = s->nfaces;
    if (!grow(s->nfacenodes, first, n) || !grow(s->facenodes, first, n) ||
        !grow(s->faceattributes, first, n) || !grow(s->faceflags, first, n))
        return -1;
    if (s->faceus && s->facevs && s->nfacetexcoords &&
        (!grow(s->faceus, first, n) || !grow(s->facevs, first, n) ||
         !grow(s->nfacetexcoords, first, n)))
        return -1;
    if (s->facetextures != nullptr) {
        if (!grow(s->facetextures, first, n))
            return -1;
        std::fill(s->facetextures + first, s->facetextures + first + n, short(-1));
    }
    s->nfaces += n;
    resetCsurfs(s);
    return first;
}

int deleteface(tnPsurf* s, int f)
{
    if (s->nfaces <= 1 || !inRange(f, s->nfaces))
        return 0;
    psurffree(s->facenodes[f]);
    s->facenodes[f] = nullptr;
    if (s->faceus && s->facevs) {
        psurffree(s->faceus[f]);
        psurffree(s->facevs[f]);
        s->faceus[f] = s->facevs[f] = nullptr;
    }
    int last = s->nfaces - 1;
    if (f != last)
        moveFace(s, last, f);
    s->nfaces--;
    return 1;
}

int deleteedge(tnPsurf* s, int e)
{
    if (getpsurffields(s, 0x3C0) != 0 || !inRange(e, s->nedges))
        return 0;
    int left = s->edgelefts[e], right = s->edgerights[e];
    int head = s->edgeheads[e], tail = s->edgetails[e];
    if (left == -1)
        return deleteface(s, right), 0;
    if (right == -1)
        return deleteface(s, left), 0;
    // An edge a face uses twice has no second face to merge with.
    if (left == right || !inRange(left, s->nfaces) || !inRange(right, s->nfaces))
        return 0;
    int nr = s->nfacenodes[right], nl = s->nfacenodes[left];
    const int* rv = s->facenodes[right];
    const int* lv = s->facenodes[left];
    int start = static_cast<int>(std::find(rv, rv + nr, tail) - rv) % std::max(nr, 1);
    int afterHead = (static_cast<int>(std::find(lv, lv + nl, head) - lv) + 1) % std::max(nl, 1);
    std::vector<int> merged;
    for (int k = 0; k < nr; k++)
        merged.push_back(rv[(start + k) % nr]);
    for (int k = 0; k < nl - 2; k++)
        merged.push_back(lv[(afterHead + k) % nl]);
    int* list = psurfalloc<int>(static_cast<long>(merged.size()));
    if (list == nullptr)
        return 0;
    std::copy(merged.begin(), merged.end(), list);
    psurffree(s->facenodes[right]);
    s->facenodes[right] = list;
    s->nfacenodes[right] = static_cast<int>(merged.size());
    dropTexCoords(s, right);
    deleteface(s, left);
    return 1;
}

int deletenode(tnPsurf* s, int v, int deleteFaces)
{
    if (!inRange(v, s->nnodes))
        return 0;
    for (int f = 0; deleteFaces && f < s->nfaces;) {
        const int* list = s->facenodes[f];
        bool uses = std::find(list, list + s->nfacenodes[f], v) != list + s->nfacenodes[f];
        // The face moved into a freed slot is looked at next.
        if (!uses || !deleteface(s, f))
            f++;
    }
    int last = s->nnodes - 1;
    cpvector(s->nodes[v], s->nodes[last]);
    s->nodeflags[v] = s->nodeflags[last];
    if (s->nodecolors)
        cpvector(s->nodecolors[v], s->nodecolors[last]);
    s->nnodes--;
    for (int f = 0; f < s->nfaces;) {
        int* list = s->facenodes[f];
        int n = s->nfacenodes[f];
        int at = -1;
        for (int k = 0; k < n; k++) {
            if (list[k] == v && at < 0)
                at = k;
            else if (list[k] == last)
                list[k] = v;
        }
        if (at >= 0 && n == 3 && deleteface(s, f))
            continue;
        if (at >= 0 && n != 3) {
            cut(list, n, at);
            s->nfacenodes[f] = n - 1;
            if (s->nfacetexcoords && s->nfacetexcoords[f] == n && s->faceus[f] && s->facevs[f]) {
                cut(s->faceus[f], n, at);
                cut(s->facevs[f], n, at);
                s->nfacetexcoords[f] = n - 1;
            }
        }
        f++;
    }
    return 1;
}

int reverseface(tnPsurf* s, int f)
{
    if (!inRange(f, s->nfaces))
        return 0;
    int n = s->nfacenodes[f];
    std::reverse(s->facenodes[f], s->facenodes[f] + n);
    if (s->faceus && s->facevs && s->nfacetexcoords && s->faceus[f] && s->nfacetexcoords[f] == n) {
        std::reverse(s->faceus[f], s->faceus[f] + n);
        std::reverse(s->facevs[f], s->facevs[f] + n);
    }
    return 1;
}

// The derived tables are released at the sizes they were built for (kept by the record), so the
// counts given are not needed to free them. Texture coordinates are not derived and stay.
int zappsurf(tnPsurf* s, int resetCsurfsFlag, int, int)
{
    psurffree(s->nodenormals);
    s->nodenormals = nullptr;
    psurffreelists(s->nodefaces, s->nnodefaces, s->nodefacesize);
    psurffreelists(s->nodeedges, s->nnodeedges, s->nodeedgesize);
    psurffreelists(s->faceedges, s->nfaceedges, s->faceedgesize);
    psurffreetable(s->faceplanes, s->faceplanesize);
    s->nodefacesize = s->nodeedgesize = s->faceedgesize = s->faceplanesize = 0;
    s->nodenormalsize = s->facenormalsize = s->facecentersize = 0;
    for (int** edges : {&s->edgeheads, &s->edgetails, &s->edgelefts, &s->edgerights}) {
        psurffree(*edges);
        *edges = nullptr;
    }
    psurffree(s->edgedl);
    psurffree(s->facedl);
    psurffree(s->facenormals);
    psurffree(s->facecenters);
    s->edgedl = nullptr;
    s->facedl = nullptr;
    s->facenormals = s->facecenters = nullptr;
    s->nedges = 0;
    freeWorld(s);
    getpsurffields(s, 0x2801);
    // Texture coordinates are primary data: the editing primitives keep them with their faces.
    unsigned kept = tnGeometry::BIG_PSURF | (s->faceus ? tnGeometry::FACE_TEXTURE : 0u);
    s->flags = 0x2801 | (s->flags & kept);
    s->stalemask = 0;
    if (resetCsurfsFlag)
        resetCsurfs(s);
    return 1;
}

int zapedgepsurf(tnPsurf* s, int resetCsurfsFlag)
{
    if (s->nfaces > 0 || s->nedges == 0) {
        error("zapedgepsurf: not an edge psurf\n");
        return 0;
    }
    psurffree(s->nodenormals);
    s->nodenormals = nullptr;
    psurffreelists(s->nodefaces, s->nnodefaces, s->nodefacesize);
    psurffreelists(s->nodeedges, s->nnodeedges, s->nodeedgesize);
    psurffreelists(s->faceedges, s->nfaceedges, s->faceedgesize);
    s->nodefacesize = s->nodeedgesize = s->faceedgesize = 0;
    s->nodenormalsize = s->facenormalsize = s->facecentersize = 0;
    psurffree(s->facedl);
    psurffree(s->facenormals);
    psurffree(s->facecenters);
    s->facedl = nullptr;
    s->facenormals = s->facecenters = nullptr;
    s->removeTexCoords();
    freeWorld(s);
    s->flags = 0xC1;
    s->stalemask = 0;
    if (resetCsurfsFlag)
        resetCsurfs(s);
    return 1;
}

int checkpsurf(tnPsurf* s)
{
    getpsurffields(s, 0x20158);
    return 1;
}
