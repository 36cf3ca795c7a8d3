// Consistent winding of a surface's faces, and the checks of its edges, references and convexity.
#include <algorithm>
#include <cstdint>
#include <unordered_set>
#include <vector>

#include "psurf.h"
#include "psurfBits.h"
#include "psurfSides.h"
#include "tnMatrix.h"
#include "tnMessages.h"

using psurfside::inRange;

namespace {

// Face-edge references, face vertices, the four edge arrays and node-face references.
constexpr unsigned ORIENT_FIELDS = 0x20BC8;

// An existing flag array is kept as it is, so bits other than VISITED survive an orientation.
bool ensureFaceFlags(tnPsurf* s)
{
    return s->faceflags != nullptr || (s->faceflags = psurfalloc<int>(s->nfaces)) != nullptr;
}

// orientface's depth-first walk on an explicit stack, in the order of the recursive walk: each
// call checks its face's neighbours, then calls those that were unvisited, in order.
class OrientWalk {
public:
    explicit OrientWalk(tnPsurf* s) : m_s(s) {}

    // Each round either calls the next queued neighbour of the top frame or, once none is left,
    // pops that frame. Depth costs heap memory rather than call stack, however long the chain of
    // faces.
    void run(int f)
    {
        call(f);
        while (!m_frames.empty()) {
            Frame& top = m_frames.back();
            if (top.next < top.end) {
                int g = m_pending[top.next++];
                call(g);  // may move m_frames: top is not used again
            } else {
                // The frames above have already cut their own entries off, so the top frame's
                // range is the tail of m_pending and shrinking to its begin removes just that.
                m_pending.resize(top.begin);
                m_frames.pop_back();
            }
        }
    }

private:
    // Positions in m_pending, not pointers, because that vector may reallocate as it grows: begin
    // to end are the neighbours queued by one call, next is the one to call next.
    struct Frame {
        size_t begin;
        size_t next;
        size_t end;
    };

    bool visited(int f) const { return (m_s->faceflags[f] & VISITED) != 0; }

    // The other face of edge e, or -1.
    int across(int e, int f) const
    {
        if (!inRange(e, m_s->nedges))
            return -1;
        // If f is not the left face, the left face is returned without checking that f is the
        // right one.
        int other = m_s->edgelefts[e] == f ? m_s->edgerights[e] : m_s->edgelefts[e];
        // An open side, stored as -1, fails the range test and so counts as no neighbour.
        return inRange(other, m_s->nfaces) ? other : -1;
    }

    void call(int f)
    {
        tnPsurf* s = m_s;
        s->faceflags[f] |= VISITED;
        size_t begin = m_pending.size();
        int n = s->nfacenodes[f];
        // A face beyond faceedgesize has no edge list, and a list shorter than the vertex list
        // limits the walk to the sides it covers.
        int edges = inRange(f, s->faceedgesize) ? std::min(n, s->nfaceedges[f]) : 0;
        for (int p = 0; p < edges; p++) {
            // Edge p of a face joins its vertices p and p + 1, the last one wrapping to vertex 0;
            // the lookup of the neighbour relies on both lists keeping this order.
            int a = s->facenodes[f][p], b = s->facenodes[f][(p + 1) % n];
            int g = across(s->faceedges[f][p], f);
            if (g < 0)
                continue;
            // Two faces wound alike pass along their shared edge in opposite directions. With f =
            // 0 1 2 and g = 1 2 3 both run 1 -> 2, so g is reversed to 3 2 1, which runs 2 -> 1.
            if (!properlyoriented(s, g, a, b)) {
                // A visited face may already have been matched to other neighbours, so turning it
                // could undo that. The conflict, as on a Moebius strip, is reported and the face
                // left alone.
                if (visited(g))
                    error("REORIENTING VISITED FACE!\n");
                else
                    reorientface(s, g);
            }
            // VISITED is set when a face is called, not when it is queued, so two neighbours can
            // queue the same face. The later call finds its neighbours visited and queues nothing
            // more.
            if (!visited(g))
                m_pending.push_back(g);
        }
        m_frames.push_back({begin, begin, m_pending.size()});
    }

    tnPsurf* m_s;
    std::vector<int> m_pending;
    std::vector<Frame> m_frames;
};

bool orientable(tnPsurf* s)
{
    if (getpsurffields(s, ORIENT_FIELDS) == 0 && ensureFaceFlags(s))
        return true;
    error("can't orient psurf: its faces and edges are not available\n");
    return false;
}

}  // namespace

// In each connected group the lowest-numbered face sets the winding and the rest are turned to
// match it; nothing here decides which side is outward. The result is 1 even when conflicts were
// reported.
int orientpsurf(tnPsurf* s)
{
    if (s == nullptr || !orientable(s))
        return 0;
    // Marks left by an earlier walk would make faces look finished. Only this bit is cleared,
    // since the array holds other flags too.
    for (int f = 0; f < s->nfaces; f++)
        s->faceflags[f] &= ~VISITED;
    OrientWalk walk(s);
    for (int f = 0; f < s->nfaces; f++)
        if ((s->faceflags[f] & VISITED) == 0)
            walk.run(f);
    return 1;
}

// VISITED is not cleared first: faces still marked from an earlier walk are not turned or walked
// from, apart from f itself, which is always called.
int orientface(tnPsurf* s, int f)
{
    if (s == nullptr || !inRange(f, s->nfaces) || !orientable(s))
        return 0;
    OrientWalk(s).run(f);
    return 1;
}

// Returns 1 when b is directly followed by a, the last vertex wrapping to the first. For the face
// 4 7 9 with a = 4 and b = 9, the step from 9 back to 4 matches. A face without that edge also
// gives 0.
int properlyoriented(tnPsurf* s, int f, int a, int b)
{
    if (s == nullptr || !inRange(f, s->nfaces))
        return 0;
    const int* list = s->facenodes[f];
    int n = s->nfacenodes[f];
    for (int k = 0; k < n; k++)
        if (list[k] == b && list[(k + 1) % n] == a)
            return 1;
    return 0;
}

int reorientface(tnPsurf* s, int f)
{
    if (s == nullptr || !inRange(f, s->nfaces))
        return 0;
    warning("reversing face %d", f);
    reverseface(s, f);
    int n = s->nfacenodes[f];
    // Keeps edge p between vertices p and p + 1. When 0 1 2 3 becomes 3 2 1 0, edges e0 e1 e2 e3
    // must become e2 e1 e0 e3: the closing edge joins the same two ends, so it stays last.
    if (inRange(f, s->faceedgesize) && s->nfaceedges[f] == n && n > 1)
        std::reverse(s->faceedges[f], s->faceedges[f] + n - 1);
    return 1;
}

// ---- verification -------------------------------------------------------------------------------

namespace {

// One key for both directions: (5, 2) and (2, 5) each give 2 in the high half and 5 in the low.
// Going through uint32_t keeps a negative number from spreading its sign into the high half.
uint64_t pairKey(int a, int b)
{
    uint32_t lo = static_cast<uint32_t>(std::min(a, b)), hi = static_cast<uint32_t>(std::max(a, b));
    return (static_cast<uint64_t>(lo) << 32) | hi;
}

bool present(const tnPsurf* s, unsigned bits) { return (s->flags & bits) == bits; }

bool inList(const int* list, int n, int value)
{
    return list != nullptr && std::find(list, list + n, value) != list + n;
}

// Nodes a and b follow one another (either way, cyclically) in face f.
bool consecutive(const tnPsurf* s, int f, int a, int b)
{
    const int* list = s->facenodes[f];
    int n = s->nfacenodes[f];
    for (int k = 0; k < n; k++) {
        int c = list[k], d = list[(k + 1) % n];
        if ((c == a && d == b) || (c == b && d == a))
            return true;
    }
    return false;
}

// Looks up each face side in a hash set of the edges instead of scanning them all, ignoring
// direction. Node-face references are optional and are tested only when present.
void checkFacesAgainstEdges(const tnPsurf* s)
{
    std::unordered_set<uint64_t> pairs;
    pairs.reserve(static_cast<size_t>(s->nedges) * 2);
    for (int e = 0; e < s->nedges; e++)
        pairs.insert(pairKey(s->edgeheads[e], s->edgetails[e]));
    bool refs = present(s, tnGeometry::NODE_FACE_REFS);
    for (int i = 0; i < s->nfaces; i++) {
        int n = s->nfacenodes[i];
        for (int k = 0; k < n; k++) {
            int c = s->facenodes[i][k], d = s->facenodes[i][(k + 1) % n];
            if (pairs.count(pairKey(c, d)) == 0)
                error("can't find edge %d -> %d\n", c, d);
            if (refs && !(inRange(c, s->nodefacesize) &&
                          inList(s->nodefaces[c], s->nnodefaces[c], i)))
                error("node %d should reference face %d\n", c, i);
        }
    }
}

// The converse of the reference test in checkFacesAgainstEdges: that one finds missing references,
// this one finds references to faces that lack the node.
void checkNodeFaces(const tnPsurf* s)
{
    int nodes = std::min(s->nnodes, s->nodefacesize);
    for (int v = 0; v < nodes; v++)
        for (int k = 0; k < s->nnodefaces[v]; k++) {
            int f = s->nodefaces[v][k];
            if (!inRange(f, s->nfaces) || !inList(s->facenodes[f], s->nfacenodes[f], v))
                error("node %d is not in face %d\n", v, f);
        }
}

void checkEdgeFaces(const tnPsurf* s)
{
    for (int i = 0; i < s->nedges; i++) {
        int left = s->edgelefts[i], right = s->edgerights[i];
        int head = s->edgeheads[i], tail = s->edgetails[i];
        // A negative face number means an open side and is skipped, while one at or past nfaces is
        // reported.
        for (int f : {left, right})
            if (f >= 0 && !(inRange(f, s->nfaces) && consecutive(s, f, head, tail)))
                error("edge %d (%d->%d) faces (%d,%d): not in face %d\n", i, head, tail, left,
                      right, f);
    }
}

// Every edge in the per-item lists (the first `items` of them) must be one of the item's own:
// `own(e, item)`; message otherwise.
template <class Own>
void checkEdgeLists(const tnPsurf* s, int items, int** lists, const int* counts, Own own,
                    const char* message)
{
    for (int i = 0; i < items; i++)
        for (int k = 0; k < counts[i]; k++) {
            int e = lists[i][k];
            // The range test must come first, because own uses e as an index into the edge arrays.
            if (!inRange(e, s->nedges) || !own(e, i))
                error("%s", message);
        }
}

void checkFaceEdges(const tnPsurf* s)
{
    checkEdgeLists(s, std::min(s->nfaces, s->faceedgesize), s->faceedges, s->nfaceedges,
                   [s](int e, int f) { return s->edgelefts[e] == f || s->edgerights[e] == f; },
                   " Face does not point to the right edge\n");
}

void checkNodeEdges(const tnPsurf* s)
{
    checkEdgeLists(s, std::min(s->nnodes, s->nodeedgesize), s->nodeedges, s->nnodeedges,
                   [s](int e, int v) { return s->edgeheads[e] == v || s->edgetails[e] == v; },
                   " Node does not point to the right edge\n");
}

}  // namespace

// Missing edges and references are computed first; present ones are checked as they are. A check
// whose fields cannot be had is skipped.
int verifypsurf(tnPsurf* s)
{
    // The result is 1 in every case, even for null; findings appear only as messages.
    if (s == nullptr)
        return 1;
    // The result is ignored on purpose: some fields may be had when others fail, and the flags
    // tested below tell which.
    getpsurffields(s, ORIENT_FIELDS | tnGeometry::NODE_EDGE_REFS);
    bool faces = present(s, tnGeometry::FACE_VERTEX) && (s->nfaces == 0 || s->facenodes);
    bool edges = present(s, EDGE_BITS);
    if (faces && edges)
        checkFacesAgainstEdges(s);
    if (faces && present(s, tnGeometry::NODE_FACE_REFS))
        checkNodeFaces(s);
    if (faces && edges)
        checkEdgeFaces(s);
    if (edges && present(s, tnGeometry::FACE_EDGE))
        checkFaceEdges(s);
    if (edges && present(s, tnGeometry::NODE_EDGE_REFS))
        checkNodeEdges(s);
    return 1;
}

// An edge is convex when, walking it as its left face does (tail to head), the right face's normal
// turns away to the right: (NL x NR) . (head - tail) > 0 for outward normals.
int convexpsurf(tnPsurf* s)
{
    // As in verifypsurf the result is always 1, also when the fields can't be had, so it does not
    // tell whether the surface is convex.
    if (s == nullptr || getpsurffields(s, EDGE_BITS | tnGeometry::FACE_NORMAL) != 0)
        return 1;
    for (int i = 0; i < s->nedges; i++) {
        int left = s->edgelefts[i], right = s->edgerights[i];
        if (left == -1 || right == -1) {
            // Edges and faces are numbered from 1 in these messages, unlike the numbers from 0
            // that verifypsurf prints.
            error("psurf not closed: edge %d is open\n", i + 1);
            continue;
        }
        int head = s->edgeheads[i], tail = s->edgetails[i];
        if (!inRange(left, s->facenormalsize) || !inRange(right, s->facenormalsize) ||
            !inRange(head, s->nnodes) || !inRange(tail, s->nnodes))
            continue;
        float across[3], along[3];
        crossproduct(across, s->facenormals[left], s->facenormals[right]);
        vecsub(along, s->nodes[head], s->nodes[tail]);
        // With normals (0,0,1) on the left and (1,0,0) on the right, the cross product is (0,1,0);
        // an edge running along +y gives 1, convex. A right normal of (-1,0,0) gives -1 and the
        // warning. Coplanar faces give 0 and pass.
        if (dotproduct(across, along) < 0)
            warning("concave angle at edge %d: between faces %d and %d\n", i + 1, left + 1,
                    right + 1);
    }
    return 1;
}
