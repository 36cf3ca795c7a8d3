// Editing primitives: they change the nodes and faces (and what travels with them) only; zappsurf
// then discards the derived fields so that they are recomputed on demand.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "psurf.h"
#include "psurfBits.h"
#include "psurfSides.h"
#include "psurfTouched.h"
#include "tnArguments.h"
#include "tnMatrix.h"
#include "tnMessages.h"

using psurfside::faceList;
using psurfside::inRange;
using psurfside::TexMap;

namespace {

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

bool uses(const tnPsurf* s, int f, int v)
{
    const int* list = s->facenodes[f];
    return std::find(list, list + s->nfacenodes[f], v) != list + s->nfacenodes[f];
}

// Position of node in face f, or -1.
int positionIn(const tnPsurf* s, int f, int node)
{
    const int* list = s->facenodes[f];
    int n = s->nfacenodes[f];
    int at = static_cast<int>(std::find(list, list + n, node) - list);
    return at < n ? at : -1;
}

void printList(const char* prefix, const std::vector<int>& list)
{
    printindices(prefix, list.data(), static_cast<int>(list.size()));
}

}  // namespace

int newnode(tnPsurf* s, int n)
{
    if (!tnGiven(s, __func__, "surface"))
        return -1;
    return psurfside::growNodes(s, n);
}

int newface(tnPsurf* s, int n)
{
    if (!tnGiven(s, __func__, "surface"))
        return -1;
    int first = psurfside::growFaces(s, n);
    if (first >= 0)
        resetCsurfs(s);
    return first;
}

int deleteface(tnPsurf* s, int f)
{
    if (!tnGiven(s, __func__, "surface"))
        return 0;
    if (s->nfaces <= 1 || !inRange(f, s->nfaces))
        return 0;
    psurfside::clearFace(s, f);
    int last = s->nfaces - 1;
    if (f != last)
        psurfside::moveFace(s, f, s, last);
    s->nfaces--;
    psurfside::fitFacePlanes(s);
    return 1;
}

int deleteedge(tnPsurf* s, int e)
{
    if (!tnGiven(s, __func__, "surface"))
        return 0;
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
    int start = positionIn(s, right, tail);
    int atHead = positionIn(s, left, head);
    // Edges older than the faces may name ends the faces no longer have.
    if (start < 0 || atHead < 0)
        return 0;
    int nr = s->nfacenodes[right], nl = s->nfacenodes[left];
    std::vector<int> merged;
    for (int k = 0; k < nr; k++)
        merged.push_back(s->facenodes[right][(start + k) % nr]);
    for (int k = 0; k < nl - 2; k++)
        merged.push_back(s->facenodes[left][(atHead + 1 + k) % nl]);
    TexMap tex(s, right);
    tex.unite(TexMap(s, left));
    if (!psurfside::setFaceNodes(s, right, merged, tex))
        return 0;
    deleteface(s, left);
    return 1;
}

namespace {

// Face f without any occurrence of node v.
std::vector<int> withoutNode(const tnPsurf* s, int f, int v)
{
    std::vector<int> kept;
    for (int k = 0; k < s->nfacenodes[f]; k++)
        if (s->facenodes[f][k] != v)
            kept.push_back(s->facenodes[f][k]);
    return kept;
}

// A face that uses v goes when asked to, or when fewer than 3 of its vertices are left without v.
bool doomedBy(const tnPsurf* s, int f, int v, int deleteFaces)
{
    return uses(s, f, v) && (deleteFaces || withoutNode(s, f, v).size() < 3);
}

// The faces deletenode would have to delete are all the faces: the last one cannot go.
bool takesEveryFace(const tnPsurf* s, int v, int deleteFaces)
{
    int doomed = 0;
    for (int f = 0; f < s->nfaces; f++)
        doomed += doomedBy(s, f, v, deleteFaces);
    return s->nfaces > 0 && doomed == s->nfaces;
}

}  // namespace

// Refuses (0, nothing changed) where the last face would have to go: it would be left naming the
// node that took the deleted node's index. Every occurrence of the node leaves a face (a face may
// hold it more than once), so that no face keeps a number past the last node.
int deletenode(tnPsurf* s, int v, int deleteFaces)
{
    if (!tnGiven(s, __func__, "surface"))
        return 0;
    if (!inRange(v, s->nnodes) || takesEveryFace(s, v, deleteFaces))
        return 0;
    // The face moved into a freed slot is looked at next.
    for (int f = 0; f < s->nfaces;)
        if (!doomedBy(s, f, v, deleteFaces) || !deleteface(s, f))
            f++;
    int last = s->nnodes - 1;
    cpvector(s->nodes[v], s->nodes[last]);
    psurftouchnode(s, v);
    s->nodeflags[v] = s->nodeflags[last];
    if (s->nodecolors)
        cpvector(s->nodecolors[v], s->nodecolors[last]);
    s->nnodes--;
    for (int f = 0; f < s->nfaces; f++) {
        // Cut under the old numbers, so that the texture coordinates follow their nodes; the last
        // node is renamed after.
        if (uses(s, f, v))
            psurfside::setFaceNodes(s, f, withoutNode(s, f, v), TexMap(s, f));
        if (uses(s, f, last)) {
            std::replace(s->facenodes[f], s->facenodes[f] + s->nfacenodes[f], last, v);
            psurftouchface(s, f);
        }
    }
    return 1;
}

int addvertex(tnPsurf* s, int f, int h, int t, int nn)
{
    if (!tnGiven(s, __func__, "surface"))
        return 0;
    if (!inRange(f, s->nfaces))
        return 0;
    std::vector<int> list = faceList(s, f);
    int n = static_cast<int>(list.size());
    int j = 0;
    while (j < n && !((list[j] == h && list[(j + 1) % n] == t) ||
                      (list[j] == t && list[(j + 1) % n] == h)))
        j++;
    if (j == n)
        return 0;
    std::vector<int> grown = list;
    grown.insert(grown.begin() + j + 1, nn);
    if (dflag) {
        info("add vertex: f=%d h=%d t=%d nn=%d\n", f, h, t, nn);
        printList("> ", list);
        std::printf("adding new node: i=%d\n", j);
        printList("> ", grown);
    }
    TexMap tex(s, f);
    tex.addBetween(nn, h, t);
    return psurfside::setFaceNodes(s, f, grown, tex) ? 1 : 0;
}

// The cut-off piece keeps the face's attribute and shading, and the face must keep 3 vertices:
// a face of 2 would be left behind otherwise.
int splitface(tnPsurf* s, int f, int a, int b)
{
    if (!tnGiven(s, __func__, "surface"))
        return 0;
    if (dflag)
        std::printf("split face %d: i1=%d i2=%d\n", f, a, b);
    if (!inRange(f, s->nfaces))
        return 0;
    if (a > b)
        std::swap(a, b);
    int n = s->nfacenodes[f];
    if (a < 0 || b >= n || b - a + 1 < 3 || n - (b - a - 1) < 3)
        return 0;
    std::vector<int> list = faceList(s, f);
    std::vector<int> piece(list.begin() + a, list.begin() + b + 1);
    std::vector<int> rest(list.begin(), list.begin() + a + 1);
    rest.insert(rest.end(), list.begin() + b, list.end());
    TexMap tex(s, f);
    int g = newface(s, 1);
    if (g < 0)
        return 0;
    psurfside::copyFaceLook(s, f, g);
    if (!psurfside::setFaceNodes(s, g, piece, tex) || !psurfside::setFaceNodes(s, f, rest, tex)) {
        deleteface(s, g);
        return 0;
    }
    if (dflag) {
        info("face %d: ", f);
        printList(nullptr, rest);
        info("new face %d: ", g);
        printList(nullptr, piece);
    }
    return 1;
}

int splitedge(tnPsurf* s, int e)
{
    if (!tnGiven(s, __func__, "surface"))
        return 0;
    if (getpsurffields(s, 0xB01) != 0 || !inRange(e, s->nedges))
        return -1;
    float middle[3];
    if (!psurfedgecenter(s, e, middle))
        return -1;
    return psurfside::splitEdgeAt(s, {s->edgeheads[e], s->edgetails[e], s->edgelefts[e],
                                      s->edgerights[e]}, middle);
}

namespace psurfside {

int splitEdgeAt(tnPsurf* s, const PsurfEdgeEnds& edge, const float* middle)
{
    int nn = newnode(s, 1);
    if (nn < 0)
        return -1;
    cpvector(s->nodes[nn], middle);
    for (int face : {edge.left, edge.right})
        if (inRange(face, s->nfaces))
            addvertex(s, face, edge.head, edge.tail, nn);
    return nn;
}

}  // namespace psurfside

int reverseface(tnPsurf* s, int f)
{
    if (!tnGiven(s, __func__, "surface"))
        return 0;
    if (!inRange(f, s->nfaces))
        return 0;
    int n = s->nfacenodes[f];
    std::reverse(s->facenodes[f], s->facenodes[f] + n);
    if (psurfside::hasTexTables(s) && s->faceus[f] && s->facevs[f] && s->nfacetexcoords[f] == n) {
        std::reverse(s->faceus[f], s->faceus[f] + n);
        std::reverse(s->facevs[f], s->facevs[f] + n);
    }
    psurfside::dropPlanes(s, f);
    psurftouchface(s, f);
    return 1;
}

int fixfaceorientation(tnPsurf* s, int f)
{
    if (!tnGiven(s, __func__, "surface"))
        return 0;
    constexpr unsigned needs = tnGeometry::FACE_NORMAL | tnGeometry::FACE_CENTER;
    if (getpsurffields(s, needs) != 0 || !inRange(f, s->facenormalsize) ||
        !inRange(f, s->facecentersize))
        return 0;
    float origin[3], direction[3];
    cpvector(origin, s->facecenters[f]);
    cpvector(direction, s->facenormals[f]);
    // Derived arrays made before an edit may be shorter than the face list.
    int faces = std::min({s->nfaces, s->facenormalsize, s->facecentersize});
    int ahead = 0, behind = 0;
    for (int g = 0; g < faces; g++) {
        float hit[3];
        int side = g == f ? 0 : rayfaceintersection(hit, origin, direction, s, g);
        if (side == 1)
            ahead++;
        else if (side == -1)
            behind++;
        if (dflag && side != 0)
            std::printf(side == 1 ? "> pos %d\n" : "> neg %d\n", g);
    }
    bool inward = ahead % 2 == 1 && behind % 2 == 0;
    if (dflag)
        std::printf(inward ? ">>> pos=%d neg=%d yes!\n" : ">>> pos=%d neg=%d nope\n", ahead,
                    behind);
    return inward ? 1 : 0;
}

int findedge(tnPsurf* s, int a, int b)
{
    if (!tnGiven(s, __func__, "surface"))
        return -1;
    if (getpsurffields(s, 0xC0) == 0)
        for (int e = 0; e < s->nedges; e++)
            if ((s->edgeheads[e] == a && s->edgetails[e] == b) ||
                (s->edgeheads[e] == b && s->edgetails[e] == a))
                return e;
    error("can't find edge!\n");
    return -1;
}

namespace {

// Moves the normals, centres, node and face lists and edge arrays into kept, each with the bytes
// it holds at least, and leaves the fields absent.
void setAsideDerived(tnPsurf* s, PsurfSpares& kept)
{
    auto keep = [&kept](auto*& array, size_t bytes) {
        if (array != nullptr)
            kept.blocks.emplace_back(static_cast<void*>(array), bytes);
        array = nullptr;
    };
    auto vectors = [](int count) { return static_cast<size_t>(count > 0 ? count : 0) * 12; };
    auto ints = [](int count) { return static_cast<size_t>(count > 0 ? count : 0) * sizeof(int); };
    keep(s->nodenormals, vectors(s->nodenormalsize));
    keep(s->facenormals, vectors(s->facenormalsize));
    keep(s->facecenters, vectors(s->facecentersize));
    keep(s->nodefaces, psurflistbytes(s->nodefacesize, s->nnodefaces));
    keep(s->nnodefaces, ints(s->nodefacesize));
    keep(s->nodeedges, psurflistbytes(s->nodeedgesize, s->nnodeedges));
    keep(s->nnodeedges, ints(s->nodeedgesize));
    keep(s->faceedges, psurflistbytes(s->faceedgesize, s->nfaceedges));
    keep(s->nfaceedges, ints(s->faceedgesize));
    for (int** edges : {&s->edgeheads, &s->edgetails, &s->edgelefts, &s->edgerights})
        keep(*edges, ints(s->nedges));
    s->nodefacesize = s->nodeedgesize = s->faceedgesize = 0;
    s->nodenormalsize = s->facenormalsize = s->facecentersize = 0;
}

}  // namespace

// The derived tables go at the sizes they were built for (kept by the record), so the counts
// given are not needed; the large ones wait for the next build of the fields to take them again.
// Texture coordinates and node colours are primary data and stay; the bounding sphere is remade
// for the edited nodes.
int zappsurf(tnPsurf* s, int resetCsurfsFlag, int, int)
{
    if (!tnGiven(s, __func__, "surface"))
        return 0;
    // The large derived arrays are set aside for the next build rather than released.
    PsurfSpares spare;
    setAsideDerived(s, spare);
    psurfforgettouched(s);
    psurffreetable(s->faceplanes, s->faceplanesize);
    s->faceplanesize = 0;
    psurffree(s->edgedl);
    psurffree(s->facedl);
    s->edgedl = nullptr;
    s->facedl = nullptr;
    s->nedges = 0;
    s->bsphere[3] = 0;
    freeWorld(s);
    getpsurffields(s, 0x2801);
    for (const auto& block : spare.blocks)
        psurfspare(s, block.first, block.second);
    unsigned kept = tnGeometry::BIG_PSURF | (s->faceus ? tnGeometry::FACE_TEXTURE : 0u);
    s->flags = 0x2801 | (s->flags & kept) | (s->nodecolors ? tnGeometry::NODE_COLORS : 0u);
    s->stalemask = 0;
    if (resetCsurfsFlag)
        resetCsurfs(s);
    return 1;
}

int zapedgepsurf(tnPsurf* s, int resetCsurfsFlag)
{
    if (!tnGiven(s, __func__, "surface"))
        return 0;
    if (s->nfaces > 0 || s->nedges == 0) {
        error("zapedgepsurf: not an edge psurf\n");
        return 0;
    }
    psurfforgettouched(s);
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
    s->bsphere[3] = 0;
    freeWorld(s);
    s->flags = 0xC1;
    s->stalemask = 0;
    if (resetCsurfsFlag)
        resetCsurfs(s);
    return 1;
}

int checkpsurf(tnPsurf* s)
{
    if (!tnGiven(s, __func__, "surface"))
        return 0;
    getpsurffields(s, 0x20158);
    return 1;
}

// One message per listing, so that a handler sees each list whole.
int printindices(const char* prefix, const int* values, int count)
{
    if (count > 0 && !tnGiven(values, __func__, "values"))
        return 0;
    std::string text = prefix ? prefix : "";
    char number[16];
    for (int i = 0; i < count; i++) {
        std::snprintf(number, sizeof number, " %d", values[i]);
        text += number;
    }
    text += "\n";
    info("%s", text.c_str());
    return 1;
}
