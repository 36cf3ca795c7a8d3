// Composite edits built from the editing primitives: pulling a node, an edge or a face out of the
// surface, and cutting faces into triangles or quadrilaterals. They read the edges and references
// as they were when they started; the caller compacts with zappsurf (triangulateface compacts
// itself).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "psurf.h"
#include "psurfFinite.h"
#include "psurfSides.h"
#include "psurfTopology.h"
#include "psurfTouched.h"
#include "tnArguments.h"
#include "tnMatrix.h"
#include "tnMessages.h"

using psurfside::faceList;
using psurfside::inRange;
using psurfside::TexMap;

namespace {

// Moves node v out along the sum of the directions from the new nodes on its edges (all but
// skipEdge) towards it: the edges are split at distance d1 from v, and v moves by d2.
void pullNode(tnPsurf* s, int v, int skipEdge, float d1, float d2, bool trace)
{
    std::vector<int> edges(s->nodeedges[v], s->nodeedges[v] + s->nnodeedges[v]);
    float u[3] = {0, 0, 0};
    for (int edge : edges) {
        if (edge == skipEdge)
            continue;
        int m = splitedgeforextrusion(s, edge, v, d1);
        if (m < 0)
            continue;
        float away[3];
        vecsub(away, s->nodes[v], s->nodes[m]);
        vecadd(u, u, away);
        if (trace)
            std::printf("u: (%.2f,%.2f,%.2f)\n", away[0], away[1], away[2]);
    }
    unitize(u);
    if (trace)
        std::printf("d: (%.2f,%.2f,%.2f)\n", u[0], u[1], u[2]);
    float step[3];
    vecscalarmult(step, u, d2);
    vecadd(s->nodes[v], s->nodes[v], step);
    psurftouchnode(s, v);
}

// The fields the node and edge extrusions read: node coordinates, both node references, the four
// edge arrays and face vertices.
constexpr unsigned EXTRUSION_FIELDS = 0xBD9;

bool hasNodeRefs(const tnPsurf* s, int v)
{
    return inRange(v, s->nnodes) && inRange(v, s->nodeedgesize) && inRange(v, s->nodefacesize);
}

}  // namespace

int splitedgeforextrusion(tnPsurf* s, int e, int v, float d)
{
    if (!tnGiven(s, __func__, "surface"))
        return 0;
    if (getpsurffields(s, 0xC1) != 0 || !inRange(e, s->nedges) || !psurfFinite(&d, 1, __func__))
        return -1;
    int from = s->edgetails[e] == v ? s->edgetails[e] : s->edgeheads[e];
    int to = s->edgetails[e] == v ? s->edgeheads[e] : s->edgetails[e];
    if (!inRange(from, s->nnodes) || !inRange(to, s->nnodes))
        return -1;
    int nn = splitedge(s, e);
    if (nn < 0)
        return -1;
    float run[3];
    vecsub(run, s->nodes[to], s->nodes[from]);
    float length = std::sqrt(dotproduct(run, run));
    float t = length > 0 ? std::min(d / length, 0.95f) : 0.0f;
    float step[3];
    vecscalarmult(step, run, t);
    vecadd(s->nodes[nn], s->nodes[from], step);
    psurftouchnode(s, nn);
    return nn;
}

int splitfaceatextrudednode(tnPsurf* s, int v, int skip1, int skip2)
{
    if (!tnGiven(s, __func__, "surface"))
        return 0;
    if (!inRange(v, s->nodefacesize))
        return 1;
    std::vector<int> faces(s->nodefaces[v], s->nodefaces[v] + s->nnodefaces[v]);
    for (int g : faces) {
        if (g == skip1 || g == skip2 || !inRange(g, s->nfaces))
            continue;
        int n = s->nfacenodes[g];
        for (int j = 0; j < n; j++)
            if (j < s->nfacenodes[g] && s->facenodes[g][j] == v)
                splitface(s, g, (j + 1) % n, (j - 1 + n) % n);
    }
    return 1;
}

int splitfaceatextrudededge(tnPsurf* s, int f, int a, int b)
{
    if (!tnGiven(s, __func__, "surface"))
        return 0;
    if (!inRange(f, s->nfaces))
        return 0;
    int n = s->nfacenodes[f];
    for (int i = 0; i < n; i++) {
        if (i >= s->nfacenodes[f] || s->facenodes[f][i] != b)
            continue;
        int next = (i + 1) % n;
        if (next >= s->nfacenodes[f] || s->facenodes[f][next] != a) {
            error("something's wrong with the left face!\n");
            return 0;
        }
        splitface(s, f, (i + 2) % n, (i - 1 + n) % n);
    }
    return 1;
}

int extrudenode(tnPsurf* s, int v, float d1, float d2)
{
    if (!tnGiven(s, __func__, "surface"))
        return 0;
    const float d[2] = {d1, d2};
    if (getpsurffields(s, EXTRUSION_FIELDS) != 0 || !hasNodeRefs(s, v) ||
        !psurfFinite(d, 2, __func__))
        return 0;
    if (dflag)
        std::printf("D1=%.2f D2=%.2f\n", d1, d2);
    PsurfTopologyHold asStarted;
    pullNode(s, v, -1, d1, d2, dflag != 0);
    splitfaceatextrudednode(s, v, -1, -1);
    return 1;
}

int extrudeedge(tnPsurf* s, int e, float d1, float d2)
{
    if (!tnGiven(s, __func__, "surface"))
        return 0;
    const float d[2] = {d1, d2};
    if (getpsurffields(s, EXTRUSION_FIELDS) != 0 || !inRange(e, s->nedges) ||
        !psurfFinite(d, 2, __func__))
        return 0;
    int head = s->edgeheads[e], tail = s->edgetails[e];
    int left = s->edgelefts[e], right = s->edgerights[e];
    if (!hasNodeRefs(s, head) || !hasNodeRefs(s, tail))
        return 0;
    PsurfTopologyHold asStarted;
    pullNode(s, head, e, d1, d2, false);
    pullNode(s, tail, e, d1, d2, false);
    splitfaceatextrudednode(s, head, left, right);
    splitfaceatextrudednode(s, tail, left, right);
    splitfaceatextrudededge(s, left, head, tail);
    splitfaceatextrudededge(s, right, tail, head);
    return 1;
}

int extrudeface(tnPsurf* s, int f, float d)
{
    if (!tnGiven(s, __func__, "surface"))
        return 0;
    if (getpsurffields(s, 0x4801) != 0 || !inRange(f, s->nfaces) ||
        !inRange(f, s->facenormalsize) || !psurfFinite(&d, 1, __func__))
        return 0;
    std::vector<int> base = faceList(s, f);
    int n = static_cast<int>(base.size());
    float normal[3];
    cpvector(normal, s->facenormals[f]);
    int a = newnode(s, n);
    int b = a < 0 ? -1 : newface(s, n);
    if (b < 0)
        return 0;
    if (dflag)
        std::printf("extrude face %d: nv=%d nn=%d nf=%d\n", f, n, a, b);
    TexMap cap(s, f);
    std::vector<int> top(static_cast<size_t>(n));
    for (int i = 0; i < n; i++) {
        float step[3];
        vecscalarmult(step, normal, d);
        vecadd(s->nodes[a + i], s->nodes[base[i]], step);
        psurftouchnode(s, a + i);
        top[i] = a + i;
        cap.alias(a + i, base[i]);
    }
    for (int i = 0; i < n; i++) {
        int next = (i + 1) % n;
        std::vector<int> side = {base[i], base[next], a + next, a + i};
        psurfside::setFaceNodes(s, b + i, side, TexMap());
        if (dflag)
            printindices("new face: ", side.data(), 4);
    }
    psurfside::setFaceNodes(s, f, top, cap);
    return 1;
}

int triangulateface(tnPsurf* s, int f)
{
    if (!tnGiven(s, __func__, "surface"))
        return 0;
    if (!inRange(f, s->nfaces) || s->nfacenodes[f] != 4)
        return 0;
    int oldFaces = s->nfaces;
    std::vector<int> p = faceList(s, f);
    TexMap tex(s, f);
    if (!psurfside::insertFaceSlot(s, f + 1))
        return 0;
    psurfside::copyFaceLook(s, f, f + 1);
    psurfside::setFaceNodes(s, f + 1, {p[2], p[3], p[0]}, tex);
    psurfside::setFaceNodes(s, f, {p[0], p[1], p[2]}, tex);
    int first = 0;
    for (int c = 0; s->csurfs != nullptr && c < s->ncsurfs; c++) {
        if (f < first + s->csurfs[c].fcount) {
            s->csurfs[c].fcount++;
            break;
        }
        first += s->csurfs[c].fcount;
    }
    zappsurf(s, 0, oldFaces, -1);
    return 1;
}

namespace {

// The turn at corner k of face f's first four vertices.
void cornerTurn(const tnPsurf* s, int f, int k, float* out)
{
    const int* p = s->facenodes[f];
    float in[3], outgoing[3];
    vecsub(in, s->nodes[p[k]], s->nodes[p[(k + 3) % 4]]);
    vecsub(outgoing, s->nodes[p[(k + 1) % 4]], s->nodes[p[k]]);
    crossproduct(out, in, outgoing);
}

}  // namespace

// The cut runs through the reflex corner: a dart whose reflex corner is P1 or P3 is first turned
// one place, since the diagonal P0-P2 would lie outside it.
int convexifyface(tnPsurf* s, int f)
{
    if (!tnGiven(s, __func__, "surface"))
        return 0;
    if (!inRange(f, s->nfaces) || s->nfacenodes[f] != 4)
        return 1;
    for (int k = 0; k < 4; k++)
        if (!inRange(s->facenodes[f][k], s->nnodes))
            return 1;
    float reference[3];
    cornerTurn(s, f, 1, reference);
    int against = 0, last = -1;
    for (int k : {2, 3, 0}) {
        float turn[3];
        cornerTurn(s, f, k, turn);
        if (dotproduct(turn, reference) < 0) {
            against++;
            last = k;
        }
    }
    if (against == 0)
        return 1;
    int reflex = against == 3 ? 1 : against == 1 ? last : 0;
    if (reflex == 1 || reflex == 3) {
        std::vector<int> p = faceList(s, f);
        std::rotate(p.begin(), p.begin() + 1, p.end());
        psurfside::setFaceNodes(s, f, p, TexMap(s, f));
    }
    triangulateface(s, f);
    return 1;
}

namespace {

// The stored centre of face f, read before any edit; false when face centres cannot be had.
bool storedCentre(tnPsurf* s, int f, float* out)
{
    if (getpsurffields(s, tnGeometry::FACE_CENTER) != 0 || !inRange(f, s->facecentersize))
        return false;
    cpvector(out, s->facecenters[f]);
    return true;
}

// A face's edges in the order of its vertex pairs: by number from its face-edge references, or
// by their ends where stale references were read without remaking them.
struct DivisionEdges {
    bool byNumber = true;
    std::vector<int> numbers;
    std::vector<PsurfEdgeEnds> ends;

    size_t size() const { return byNumber ? numbers.size() : ends.size(); }
};

// False when face f's edges cannot be had.
bool edgesOf(tnPsurf* s, int f, DivisionEdges& edges)
{
    edges.byNumber = !psurfstalefaceedges(s, f, edges.ends);
    if (!edges.byNumber)
        return true;
    if (getpsurffields(s, tnGeometry::FACE_EDGE) != 0 || !inRange(f, s->nfaces) ||
        !inRange(f, s->faceedgesize))
        return false;
    edges.numbers.assign(s->faceedges[f], s->faceedges[f] + s->nfaceedges[f]);
    return true;
}

void splitAll(tnPsurf* s, const DivisionEdges& edges)
{
    for (size_t k = 0; k < edges.size(); k++) {
        if (edges.byNumber) {
            splitedge(s, edges.numbers[k]);
            continue;
        }
        const PsurfEdgeEnds& edge = edges.ends[k];
        float middle[3];
        vecinterp(middle, s->nodes[edge.head], s->nodes[edge.tail], 0.5f);
        psurfside::splitEdgeAt(s, edge, middle);
    }
}

// Fills the new faces b .. b + count - 1 (pieces of face f) and lists them.
void fillPieces(tnPsurf* s, int f, int b, const std::vector<std::vector<int>>& pieces,
                const TexMap& tex)
{
    for (size_t i = 0; i < pieces.size(); i++) {
        int g = b + static_cast<int>(i);
        psurfside::copyFaceLook(s, f, g);
        psurfside::setFaceNodes(s, g, pieces[i], tex);
        info("i=%d: ", static_cast<int>(i) + 1);
        printindices("", pieces[i].data(), static_cast<int>(pieces[i].size()));
    }
}

}  // namespace

// The pieces keep the face's attribute and shading.
int dividefaceatedges(tnPsurf* s, int f)
{
    if (!tnGiven(s, __func__, "surface"))
        return 0;
    float centre[3];
    DivisionEdges edges;
    if (!edgesOf(s, f, edges) || !storedCentre(s, f, centre))
        return 0;
    int n = s->nfacenodes[f];
    if (n < 3 || edges.size() != static_cast<size_t>(n))
        return 0;
    splitAll(s, edges);
    if (s->nfacenodes[f] != 2 * n)
        return 0;
    std::vector<int> q = faceList(s, f);
    int c = newnode(s, 1);
    int b = c < 0 ? -1 : newface(s, n - 1);
    if (b < 0)
        return 0;
    cpvector(s->nodes[c], centre);
    psurftouchnode(s, c);
    TexMap tex(s, f);
    tex.addCentre(c);
    printindices("original: ", q.data(), 2 * n);
    std::vector<std::vector<int>> pieces;
    for (int i = 1; i < n; i++)
        pieces.push_back({q[2 * i], q[(2 * i + 1) % (2 * n)], c, q[(2 * i - 1) % (2 * n)]});
    fillPieces(s, f, b, pieces, tex);
    std::vector<int> first = {q[0], q[1], c, q[2 * n - 1]};
    psurfside::setFaceNodes(s, f, first, tex);
    printindices("original: ", first.data(), 4);
    return 1;
}

// The pieces keep the face's attribute and shading.
int dividefaceatvertices(tnPsurf* s, int f)
{
    if (!tnGiven(s, __func__, "surface"))
        return 0;
    float centre[3];
    if (!inRange(f, s->nfaces) || !storedCentre(s, f, centre))
        return 0;
    int n = s->nfacenodes[f];
    if (n < 3)
        return 0;
    std::vector<int> p = faceList(s, f);
    TexMap tex(s, f);
    int c = newnode(s, 1);
    int b = c < 0 ? -1 : newface(s, n - 1);
    if (b < 0)
        return 0;
    cpvector(s->nodes[c], centre);
    psurftouchnode(s, c);
    tex.addCentre(c);
    std::vector<std::vector<int>> pieces;
    for (int i = 1; i < n; i++)
        pieces.push_back({p[i], c, p[i - 1]});
    fillPieces(s, f, b, pieces, tex);
    std::vector<int> first = {p[0], c, p[n - 1]};
    psurfside::setFaceNodes(s, f, first, tex);
    printindices("original: ", first.data(), 3);
    return 1;
}
