// Derived fields of a surface from its nodes and faces: normals, cross references, face centres,
// the dimension block and the face equations.
#include <algorithm>
#include <cmath>
#include <vector>

#include "psurf.h"
#include "psurfBits.h"
#include "psurfSides.h"
#include "tnArguments.h"
#include "tnMatrix.h"
#include "tnMessages.h"
#include "tnPolygon.h"

using psurfside::inRange;

namespace {

// The array at count records: one that exists at that size is reused, one of another size resized;
// false when memory is short.
template <class T>
bool ensure(tnPsurf* s, T*& array, int& size, int count)
{
    if (array != nullptr && size == count)
        return true;
    if (count < 1) {
        psurffree(array);
        array = nullptr;
        size = 0;
        return true;
    }
    T* grown = array ? psurfresize(array, size, count) : psurfreusearray<T>(s, count, true);
    if (grown == nullptr)
        return false;
    array = grown;
    size = count;
    return true;
}

float clampedAcos(float c)
{
    if (c > 1.0f)
        c = 1.0f;
    if (c < -1.0f)
        c = -1.0f;
    return std::acos(c);
}

// A field of one vector per node or face: needs present, the array at count entries, each entry
// filled by fill(s, i), then bit set.
bool fillField(tnPsurf* s, unsigned needs, float (*&array)[3], int& size, const int& count,
               int (*fill)(tnPsurf*, int), unsigned bit)
{
    if (getpsurffields(s, needs) != 0 || !ensure(s, array, size, count))
        return false;
    for (int i = 0; i < count; i++)
        fill(s, i);
    s->flags |= bit;
    return true;
}

// Node index of vertex k of face f, or -1 when the face names no such node.
int vertex(const tnPsurf* s, int f, int k)
{
    int v = s->facenodes[f][k];
    return inRange(v, s->nnodes) ? v : -1;
}

// Builds a per-item table of lists in one block: counts come from visit(add) run twice, the second
// time filling. visit calls add(item, value) once for each entry in order.
template <class Visit>
bool buildLists(tnPsurf* s, int items, int**& lists, int*& counts, Visit visit)
{
    counts = psurfreusearray<int>(s, items, true);
    if (items > 0 && counts == nullptr)
        return false;
    visit([&](int item, int) { counts[item]++; });
    lists = psurfreuselists(s, items, counts);
    if (items > 0 && lists == nullptr)
        return false;
    std::fill(counts, counts + items, 0);
    visit([&](int item, int value) { lists[item][counts[item]++] = value; });
    return true;
}

}  // namespace

namespace {

// unitize's arithmetic (a zero vector stays zero), inline for the per-edge loops.
inline void unitInPlace(float* v)
{
    float squared = dotproduct(v, v);
    if (squared == 0.0f)
        return;
    float length = std::sqrt(squared);
    v[0] /= length;
    v[1] /= length;
    v[2] /= length;
}

// A face's edges, edge k from vertex k to vertex k + 1, each made unit once for all the corners
// that use it (unit(b - a) and -unit(a - b) are the same floats).
class FaceEdges {
public:
    int load(const tnPsurf* s, int f)
    {
        int n = s->nfacenodes[f];
        m_edges.resize(static_cast<size_t>(n));
        for (int k = 0; k < n; k++) {
            Edge& e = m_edges[static_cast<size_t>(k)];
            int a = vertex(s, f, k), b = vertex(s, f, (k + 1) % n);
            e.valid = a >= 0 && b >= 0;
            if (!e.valid)
                continue;
            vecsub(e.unit, s->nodes[b], s->nodes[a]);
            e.zero = e.unit[0] == 0 && e.unit[1] == 0 && e.unit[2] == 0;
            unitInPlace(e.unit);
        }
        return n;
    }
    // Both ends of edge k are nodes.
    bool valid(int k) const { return m_edges[static_cast<size_t>(k)].valid; }
    bool zero(int k) const { return m_edges[static_cast<size_t>(k)].zero; }
    const float* unit(int k) const { return m_edges[static_cast<size_t>(k)].unit; }

private:
    struct Edge {
        float unit[3];
        bool valid;
        bool zero;
    };
    std::vector<Edge> m_edges;
};

// Whether the corner normal k (not unit) points against normal, as the unit corner normal would
// tell: far from perpendicular the sign is the same either way; near it the unit one decides.
bool turnsBack(float* k, const float* normal)
{
    float d = dotproduct(k, normal);
    if (d * d > 1e-6f * dotproduct(k, k))
        return d < 0;
    unitize(k);
    return dotproduct(k, normal) < 0;
}

struct Corner {
    float cosine;
    bool back;
};

// The normal of the face's first corner that turns, reversed when the corners turn the other way
// in total. The angles are only needed when some corner turns back.
void faceNormal(const tnPsurf* s, int f, FaceEdges& edges, std::vector<Corner>& corners,
                float* normal)
{
    normal[0] = normal[1] = normal[2] = 0;
    int n = edges.load(s, f);
    bool found = false, anyBack = false;
    corners.clear();
    for (int i = 0; i < n; i++) {
        int j = (i + 1) % n;
        if (!edges.valid(i) || !edges.valid(j) || edges.zero(i) || edges.zero(j))
            continue;
        float cosine = dotproduct(edges.unit(i), edges.unit(j));
        if (std::fabs(cosine - 1.0f) < 1e-4f)
            continue;
        float k[3];
        crossproduct(k, edges.unit(i), edges.unit(j));
        bool back = false;
        if (!found) {
            unitize(k);
            cpvector(normal, k);
            found = true;
        } else {
            back = turnsBack(k, normal);
        }
        corners.push_back({cosine, back});
        anyBack = anyBack || back;
    }
    if (!anyBack)
        return;
    // The first proper corner may be a reflex one: the winding decides which way the normal faces.
    float turning = 0;
    for (const Corner& c : corners) {
        float angle = clampedAcos(c.cosine);
        turning += c.back ? -angle : angle;
    }
    if (turning < 0)
        vecscalarmult(normal, normal, -1.0f);
}

}  // namespace

int psurffacenormal(tnPsurf* s, int f)
{
    if (!tnGiven(s, __func__, "surface") || !tnInRange(f, s->nfaces, __func__, "face"))
        return 0;
    // One face's normal goes into the normals psurffacenormals made.
    if (s->facenormals == nullptr || s->facenormalsize <= f)
        return 0;
    FaceEdges edges;
    std::vector<Corner> corners;
    faceNormal(s, f, edges, corners, s->facenormals[f]);
    return 1;
}

int psurffacenormals(tnPsurf* s)
{
    if (!tnGiven(s, __func__, "surface"))
        return 0;
    if (getpsurffields(s, 0x801) != 0 || !ensure(s, s->facenormals, s->facenormalsize, s->nfaces))
        return 0;
    FaceEdges edges;
    std::vector<Corner> corners;
    for (int f = 0; f < s->nfaces; f++)
        faceNormal(s, f, edges, corners, s->facenormals[f]);
    s->flags |= tnGeometry::FACE_NORMAL;
    return 1;
}

int psurfnodenormal(tnPsurf* s, int v)
{
    if (!tnGiven(s, __func__, "surface") || !tnInRange(v, s->nnodes, __func__, "node"))
        return 0;
    // One node's normal goes into the normals psurfnodenormals made, from the references it made.
    if (s->nodenormals == nullptr || s->nodenormalsize <= v || s->nodefaces == nullptr ||
        s->nnodefaces == nullptr)
        return 0;
    float* normal = s->nodenormals[v];
    normal[0] = normal[1] = normal[2] = 0;
    for (int i = 0; i < s->nnodefaces[v]; i++) {
        int f = s->nodefaces[v][i];
        int n = s->nfacenodes[f];
        int j = 0;
        while (j < n && s->facenodes[f][j] != v)
            j++;
        if (j == n)
            continue;
        int p = vertex(s, f, (j + n - 1) % n), q = vertex(s, f, (j + 1) % n);
        if (p < 0 || q < 0)
            continue;
        float u1[3], u2[3];
        vecsub(u1, s->nodes[q], s->nodes[v]);
        vecsub(u2, s->nodes[p], s->nodes[v]);
        unitize(u1);
        unitize(u2);
        float weight = clampedAcos(dotproduct(u1, u2)) / 3.14159f;
        float share[3];
        vecscalarmult(share, s->facenormals[f], weight);
        vecadd(normal, normal, share);
    }
    unitize(normal);
    return 1;
}

namespace {

// Face f's angle-weighted normal added to each of its nodes, as psurfnodenormal adds it: a node
// named twice takes its first corner twice. Visiting the faces in order adds to each node in the
// order of its node-face list.
void addCornerShares(tnPsurf* s, int f, FaceEdges& edges, std::vector<float>& weights)
{
    int n = edges.load(s, f);
    weights.assign(static_cast<size_t>(n), -1.0f);
    const int* list = s->facenodes[f];
    for (int k = 0; k < n; k++) {
        int v = list[k];
        if (!inRange(v, s->nnodes))
            continue;
        int j = 0;
        while (list[j] != v)
            j++;
        int before = (j + n - 1) % n;
        if (!edges.valid(j) || !edges.valid(before))
            continue;
        float& weight = weights[static_cast<size_t>(j)];
        if (weight < 0) {
            const float* back = edges.unit(before);
            float away[3] = {-back[0], -back[1], -back[2]};
            weight = clampedAcos(dotproduct(edges.unit(j), away)) / 3.14159f;
        }
        float* normal = s->nodenormals[v];
        const float* faceNormal = s->facenormals[f];
        for (int c = 0; c < 3; c++)
            normal[c] = normal[c] + faceNormal[c] * weight;
    }
}

}  // namespace

int psurfnodenormals(tnPsurf* s)
{
    if (!tnGiven(s, __func__, "surface"))
        return 0;
    if (getpsurffields(s, 0x4809) != 0 || !ensure(s, s->nodenormals, s->nodenormalsize, s->nnodes))
        return 0;
    for (int v = 0; v < s->nnodes; v++)
        s->nodenormals[v][0] = s->nodenormals[v][1] = s->nodenormals[v][2] = 0;
    FaceEdges edges;
    std::vector<float> weights;
    for (int f = 0; f < s->nfaces; f++)
        addCornerShares(s, f, edges, weights);
    for (int v = 0; v < s->nnodes; v++)
        unitInPlace(s->nodenormals[v]);
    s->flags |= tnGeometry::NODE_NORMALS;
    return 1;
}

int psurfnormals(tnPsurf* s) { return psurffacenormals(s) && psurfnodenormals(s); }

int psurfnodetofaceref(tnPsurf* s)
{
    if (!tnGiven(s, __func__, "surface"))
        return 0;
    if (getpsurffields(s, tnGeometry::FACE_VERTEX) != 0)
        return 0;
    psurffreelists(s->nodefaces, s->nnodefaces, s->nodefacesize);
    s->nodefacesize = s->nnodes;
    bool built = buildLists(s, s->nnodes, s->nodefaces, s->nnodefaces, [s](auto add) {
        for (int f = 0; f < s->nfaces; f++)
            for (int k = 0; k < s->nfacenodes[f]; k++)
                if (vertex(s, f, k) >= 0)
                    add(s->facenodes[f][k], f);
    });
    if (!built) {
        psurffreelists(s->nodefaces, s->nnodefaces, s->nodefacesize);
        return 0;
    }
    s->flags |= tnGeometry::NODE_FACE_REFS;
    psurftopologybuilt(s, tnGeometry::NODE_FACE_REFS);
    return 1;
}

int psurfnodetoedgeref(tnPsurf* s)
{
    if (!tnGiven(s, __func__, "surface"))
        return 0;
    if (getpsurffields(s, tnGeometry::EDGE_HEAD | tnGeometry::EDGE_TAIL) != 0)
        return 0;
    psurffreelists(s->nodeedges, s->nnodeedges, s->nodeedgesize);
    s->nodeedgesize = s->nnodes;
    bool built = buildLists(s, s->nnodes, s->nodeedges, s->nnodeedges, [s](auto add) {
        for (int e = 0; e < s->nedges; e++) {
            if (inRange(s->edgeheads[e], s->nnodes))
                add(s->edgeheads[e], e);
            if (inRange(s->edgetails[e], s->nnodes))
                add(s->edgetails[e], e);
        }
    });
    if (!built) {
        psurffreelists(s->nodeedges, s->nnodeedges, s->nodeedgesize);
        return 0;
    }
    s->flags |= tnGeometry::NODE_EDGE_REFS;
    return 1;
}

namespace {

bool joins(const tnPsurf* s, int e, int a, int b)
{
    return (s->edgeheads[e] == a && s->edgetails[e] == b) ||
           (s->edgeheads[e] == b && s->edgetails[e] == a);
}

// Puts face f's edges in the order of its vertex pairs.
void orderFaceEdges(tnPsurf* s, int f, std::vector<int>& ordered)
{
    int n = s->nfacenodes[f];
    int* list = s->faceedges[f];
    ordered.clear();
    for (int k = 0; k < n; k++) {
        int a = s->facenodes[f][k], b = s->facenodes[f][(k + 1) % n];
        int slot = 0;
        while (slot < n && !joins(s, list[slot], a, b))
            slot++;
        if (slot < n)
            ordered.push_back(list[slot]);
        else
            warning("something's wrong with face %d: \nedge %d->%d is multiply defined", f + 1,
                    a + 1, b + 1);
    }
    for (size_t k = 0; k < ordered.size(); k++)
        list[k] = ordered[k];
}

}  // namespace

int psurffacetoedgeref(tnPsurf* s)
{
    if (!tnGiven(s, __func__, "surface"))
        return 0;
    if (getpsurffields(s, tnGeometry::EDGE_HEAD | tnGeometry::EDGE_TAIL) != 0 || s->nedges == 0)
        return 0;
    // Edges given by a file have no faces to place them in.
    if (s->edgelefts == nullptr || s->edgerights == nullptr || s->facenodes == nullptr)
        return 0;
    psurffreelists(s->faceedges, s->nfaceedges, s->faceedgesize);
    s->faceedgesize = s->nfaces;
    s->nfaceedges = psurfreusearray<int>(s, s->nfaces, true);
    // Each face has room for one edge per vertex; unfilled slots read edge 0.
    s->faceedges = psurfreuselists(s, s->nfaces, s->nfacenodes);
    if (s->nfaces > 0 && (s->nfaceedges == nullptr || s->faceedges == nullptr)) {
        psurffreelists(s->faceedges, s->nfaceedges, s->faceedgesize);
        return 0;
    }
    auto append = [s](int f, int e) {
        if (inRange(f, s->nfaces) && s->nfaceedges[f] < s->nfacenodes[f])
            s->faceedges[f][s->nfaceedges[f]++] = e;
    };
    for (int e = 0; e < s->nedges; e++) {
        append(s->edgelefts[e], e);
        append(s->edgerights[e], e);
    }
    std::vector<int> ordered;
    for (int f = 0; f < s->nfaces; f++)
        orderFaceEdges(s, f, ordered);
    s->flags |= tnGeometry::FACE_EDGE;
    return 1;
}

int psurfrefs(tnPsurf* s)
{
    if (!tnGiven(s, __func__, "surface"))
        return 0;
    return psurfnodetofaceref(s) && psurfnodetoedgeref(s) && psurffacetoedgeref(s);
}

int connectedfaces(tnPsurf* s, int f, int* out)
{
    if (!tnGiven(s, __func__, "surface") || !tnGiven(out, __func__, "result"))
        return 0;
    if (!inRange(f, s->nfaces) || getpsurffields(s, tnGeometry::NODE_FACE_REFS) != 0)
        return 0;
    if (s->faceflags == nullptr && (s->faceflags = psurfalloc<int>(s->nfaces)) == nullptr)
        return 0;
    out[0] = f;
    s->faceflags[f] |= 2;
    int found = 1;
    for (int i = 0; i < found; i++) {
        int face = out[i];
        for (int k = 0; k < s->nfacenodes[face]; k++) {
            int v = vertex(s, face, k);
            for (int j = 0; v >= 0 && j < s->nnodefaces[v]; j++) {
                int h = s->nodefaces[v][j];
                if ((s->faceflags[h] & 2) == 0) {
                    s->faceflags[h] |= 2;
                    out[found++] = h;
                }
            }
        }
    }
    return found;
}

int psurfdimensions(tnPsurf* s)
{
    if (!tnGiven(s, __func__, "surface"))
        return 0;
    if (getpsurffields(s, tnGeometry::NODE_COORDINATES) != 0)
        return 0;
    float* min = s->bbmin;
    float* max = s->bbmax;
    for (int k = 0; k < 3; k++) {
        s->cog[k] = 0;
        min[k] = max[k] = s->nnodes > 0 ? s->nodes[0][k] : 0;
    }
    for (int v = 0; v < s->nnodes; v++)
        for (int k = 0; k < 3; k++) {
            float x = s->nodes[v][k];
            s->cog[k] += x;
            if (x < min[k])
                min[k] = x;
            else if (x > max[k])
                max[k] = x;
        }
    if (s->nnodes > 0)
        vecscalarmult(s->cog, s->cog, 1.0f / static_cast<float>(s->nnodes));
    vecsub(s->span, max, min);
    s->diagonal = std::sqrt(dotproduct(s->span, s->span));
    cpvector(s->localmin, min);
    cpvector(s->localmax, max);
    s->flags |= tnGeometry::DIMENSIONS;
    return 1;
}

int psurffacecenter(tnPsurf* s, int f)
{
    if (!tnGiven(s, __func__, "surface") || !tnInRange(f, s->nfaces, __func__, "face"))
        return 0;
    // One face's centre goes into the centres psurffacecenters made.
    if (s->facecenters == nullptr || s->facecentersize <= f)
        return 0;
    float* centre = s->facecenters[f];
    centre[0] = centre[1] = centre[2] = 0;
    int n = s->nfacenodes[f];
    for (int k = 0; k < n; k++)
        if (vertex(s, f, k) >= 0)
            vecadd(centre, centre, s->nodes[s->facenodes[f][k]]);
    if (n > 0)
        vecscalarmult(centre, centre, 1.0f / static_cast<float>(n));
    return 1;
}

int psurffacecenters(tnPsurf* s)
{
    if (!tnGiven(s, __func__, "surface"))
        return 0;
    return fillField(s, 0x801, s->facecenters, s->facecentersize, s->nfaces, psurffacecenter,
                     tnGeometry::FACE_CENTER);
}

int psurfedgecenter(tnPsurf* s, int e, float* out)
{
    if (!tnGiven(s, __func__, "surface") || !tnGiven(out, __func__, "result"))
        return 0;
    if (getpsurffields(s, 0xC1) != 0 || !inRange(e, s->nedges))
        return 0;
    int head = s->edgeheads[e], tail = s->edgetails[e];
    if (!inRange(head, s->nnodes) || !inRange(tail, s->nnodes))
        return 0;
    vecinterp(out, s->nodes[head], s->nodes[tail], 0.5f);
    return 1;
}

int computefaceeqns(tnPsurf* s)
{
    if (!tnGiven(s, __func__, "surface"))
        return 0;
    if (getpsurffields(s, 0x4801) != 0)
        return 0;
    // The table follows the current face count; each face's planes its current vertex count.
    for (int f = s->nfaces; f < s->faceplanesize; f++) {
        psurffree(s->faceplanes[f]);
        s->faceplanes[f] = nullptr;
    }
    if (s->nfaces > 0 && !ensure(s, s->faceplanes, s->faceplanesize, s->nfaces))
        return 0;
    std::vector<float> corners;
    for (int f = 0; f < s->nfaces; f++) {
        int n = s->nfacenodes[f];
        if (n < 1) {
            psurffree(s->faceplanes[f]);
            s->faceplanes[f] = nullptr;
            continue;
        }
        auto* planes = static_cast<float(*)[4]>(
            std::realloc(s->faceplanes[f], static_cast<size_t>(n) * sizeof(float[4])));
        if (planes == nullptr)
            return 0;
        s->faceplanes[f] = planes;
        corners.assign(static_cast<size_t>(3 * n), 0.0f);
        for (int k = 0; k < n; k++)
            if (vertex(s, f, k) >= 0)
                cpvector(&corners[static_cast<size_t>(3 * k)], s->nodes[s->facenodes[f][k]]);
        computepolyeqns(n, reinterpret_cast<const float(*)[3]>(corners.data()), s->facenormals[f],
                        planes);
    }
    s->flags |= tnGeometry::FACE_EQUATIONS;
    return 1;
}
