// Edges derived from the faces, and the edge display list built from them.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "Dstruct.h"
#include "psurf.h"
#include "psurfBits.h"
#include "tnArguments.h"
#include "tnAttributeFunctions.h"
#include "tnColor.h"
#include "tnGlobal.h"
#include "tnMessages.h"

namespace {

// The name progress texts give a surface.
const char* psurfName(tnPsurf* s)
{
    if (s->getName() != nullptr)
        return s->getName();
    return s->filename ? s->filename : "";
}

// A surface's name is never part of a format: the text is formatted once and passed as "%s".
template <class... Args>
void progress(const char* format, Args... args)
{
    char text[1200];
    std::snprintf(text, sizeof text, format, args...);
    info("%s", text);
}

double percent(int done, int count) { return count > 0 ? 100.0 * done / count : 100.0; }

// One edge found while walking the faces of a csurf; its tail is the node whose list holds it.
struct EdgeRecord {
    int head;  // counted from the csurf's first node
    int left;
    int right;
    int next;  // next record of the same tail node, -1 at the end
};

// Per tail node a list of edge records, kept as linked runs in pages of records taken as needed.
// Its storage comes from the blocks set aside for the build and goes back to them. A table that
// will hold at most records (the faces' corners) takes one page of that size, not a whole page.
class EdgeTable {
public:
    EdgeTable(tnPsurf* s, int nodes, long records)
        : m_s(s), m_nodes(nodes),
          m_pageSize(records < PAGE_SIZE ? static_cast<int>(std::max(records, 1L)) : PAGE_SIZE),
          m_first(psurfreusearray<int>(s, nodes, false)),
          m_last(psurfreusearray<int>(s, nodes, false))
    {
        if (nodes > 0 && (m_first == nullptr || m_last == nullptr)) {
            giveBack();
            throw std::bad_alloc();
        }
        std::fill(m_first, m_first + nodes, -1);
        std::fill(m_last, m_last + nodes, -1);
    }
    ~EdgeTable() { giveBack(); }
    EdgeTable(const EdgeTable&) = delete;
    EdgeTable& operator=(const EdgeTable&) = delete;

    // The record of node's list whose head is head, or null.
    EdgeRecord* find(int node, int head)
    {
        for (int r = m_first[node]; r >= 0; r = record(r).next)
            if (record(r).head == head)
                return &record(r);
        return nullptr;
    }

    void append(int tail, int head, int face)
    {
        int index = m_count;
        if ((index & PAGE_MASK) == 0) {
            m_pages.push_back(psurfreusearray<EdgeRecord>(m_s, m_pageSize, false));
            if (m_pages.back() == nullptr)
                throw std::bad_alloc();
        }
        m_count++;
        record(index) = {head, face, -1, -1};
        int& last = m_last[tail];
        if (last >= 0)
            record(last).next = index;
        else
            m_first[tail] = index;
        last = index;
    }

    int first(int node) const { return m_first[node]; }
    int size() const { return m_count; }
    EdgeRecord& record(int r) { return m_pages[r >> PAGE_BITS][r & PAGE_MASK]; }

private:
    static constexpr int PAGE_BITS = 19;
    static constexpr int PAGE_SIZE = 1 << PAGE_BITS;
    static constexpr int PAGE_MASK = PAGE_SIZE - 1;

    // Inside a build the blocks are set aside for the fields still to come; outside they go.
    void giveBack()
    {
        size_t nodeBytes = static_cast<size_t>(m_nodes > 0 ? m_nodes : 0) * sizeof(int);
        keep(m_first, nodeBytes);
        keep(m_last, nodeBytes);
        for (EdgeRecord* page : m_pages)
            keep(page, static_cast<size_t>(m_pageSize) * sizeof(EdgeRecord));
        m_first = m_last = nullptr;
        m_pages.clear();
    }
    void keep(void* block, size_t bytes)
    {
        if (psurfbuilding())
            psurfspare(m_s, block, bytes);
        else
            psurffree(block);
    }

    tnPsurf* m_s;
    int m_nodes;
    int m_pageSize;  // records in each page
    std::vector<EdgeRecord*> m_pages;
    int m_count = 0;
    int* m_first;
    int* m_last;
};

// The four edge arrays being filled, grown by each csurf's edges.
struct EdgeArrays {
    int* heads = nullptr;
    int* tails = nullptr;
    int* lefts = nullptr;
    int* rights = nullptr;
    long count = 0;

    // Room for more edges after count; false when memory is short.
    bool grow(tnPsurf* s, long more)
    {
        if (more < 1)
            return true;
        for (int** a : {&heads, &tails, &lefts, &rights}) {
            int* grown = *a ? psurfresize(*a, count, count + more)
                            : psurfreusearray<int>(s, count + more, false);
            if (grown == nullptr)
                return false;
            *a = grown;
        }
        return true;
    }
    void release()
    {
        for (int** a : {&heads, &tails, &lefts, &rights}) {
            psurffree(*a);
            *a = nullptr;
        }
    }
};

// The edges of one csurf in node order, appended to out; false when a face names a node outside
// the csurf.
bool csurfEdges(tnPsurf* s, const Pscsurf& csurf, int firstNode, int firstFace, EdgeArrays& out)
{
    long corners = 0;
    for (int i = 0; i < csurf.fcount; i++)
        corners += std::max(0, s->nfacenodes[firstFace + i]);
    EdgeTable table(s, csurf.ncount, corners);
    int firstReport = 1;
    for (int i = 0; i < csurf.fcount; i++) {
        int f = firstFace + i;
        if (i % 10 == 0 && timeformessage(firstReport ? 2 : 1)) {
            firstReport = 0;
            progress("computing edges of psurf \"%s\", tabulating face %d of %d (%.0f%%)\n",
                     psurfName(s), f + 1, s->nfaces, percent(f + 1, s->nfaces));
        }
        int n = s->nfacenodes[f];
        if (n == 0)
            continue;
        int prev = s->facenodes[f][n - 1] - firstNode;
        for (int k = 0; k < n; k++) {
            int cur = s->facenodes[f][k] - firstNode;
            if (cur < 0 || cur >= csurf.ncount || prev < 0 || prev >= csurf.ncount)
                return false;
            EdgeRecord* found = table.find(cur, prev);
            if (found == nullptr)
                found = table.find(prev, cur);
            if (found == nullptr)
                table.append(prev, cur, f);
            else if (found->right == -1)
                found->right = f;
            prev = cur;
        }
    }
    if (!out.grow(s, table.size()))
        return false;
    for (int v = 0; v < csurf.ncount; v++) {
        if (v % 10 == 0 && timeformessage(1))
            progress("computing edges of psurf \"%s\", processing node %d of %d (%.0f%%)\n",
                     psurfName(s), firstNode + v + 1, s->nnodes,
                     percent(firstNode + v + 1, s->nnodes));
        for (int r = table.first(v); r >= 0; r = table.record(r).next) {
            const EdgeRecord& e = table.record(r);
            long at = out.count++;
            out.heads[at] = e.head + firstNode;
            out.tails[at] = v + firstNode;
            out.lefts[at] = e.left;
            out.rights[at] = e.right;
        }
    }
    return true;
}

// The whole surface as one csurf, for a surface that has exactly one.
Pscsurf wholeSurface(const tnPsurf* s)
{
    Pscsurf all{};
    all.ncount = s->nnodes;
    all.fcount = s->nfaces;
    return all;
}

// The built arrays become the surface's edge arrays.
bool replaceEdges(tnPsurf* s, EdgeArrays& built)
{
    long count = built.count;
    int* flags = psurfreusearray<int>(s, count, true);
    if (count > 0 && flags == nullptr)
        return false;
    int** fields[4] = {&s->edgeheads, &s->edgetails, &s->edgelefts, &s->edgerights};
    int* arrays[4] = {built.heads, built.tails, built.lefts, built.rights};
    for (int i = 0; i < 4; i++) {
        psurffree(*fields[i]);
        *fields[i] = arrays[i];
    }
    psurffree(s->edgeflags);
    s->edgeflags = flags;
    s->nedges = static_cast<int>(count);
    return true;
}

// Node and face edge lists and the edge display list index the edge table just replaced (a file's
// edges may differ in count from those built from faces): they are built again when asked for.
void dropEdgeReferences(tnPsurf* s)
{
    psurffreelists(s->nodeedges, s->nnodeedges, s->nodeedgesize);
    psurffreelists(s->faceedges, s->nfaceedges, s->faceedgesize);
    s->nodeedgesize = s->faceedgesize = 0;
    psurffree(s->edgedl);
    s->edgedl = nullptr;
    s->flags &= ~(tnGeometry::NODE_EDGE_REFS | tnGeometry::FACE_EDGE | tnGeometry::EDGE_DISPLAYLIST);
}

}  // namespace

int psurfedges(tnPsurf* s)
{
    if (!tnGiven(s, __func__, "surface"))
        return 0;
    if (getpsurffields(s, tnGeometry::FACE_VERTEX) != 0)
        return 0;
    // One csurf (or a surface without its table) is done in one pass over everything.
    bool whole = s->ncsurfs == 1 || (s->ncsurfs > 1 && s->csurfs == nullptr);
    int csurfCount = whole ? 1 : s->ncsurfs;
    EdgeArrays built;
    bool ok = true;
    int firstNode = 0, firstFace = 0;
    for (int c = 0; ok && c < csurfCount; c++) {
        Pscsurf span = whole ? wholeSurface(s) : s->csurfs[c];
        long before = built.count;
        bool fits = firstNode + span.ncount <= s->nnodes && firstFace + span.fcount <= s->nfaces;
        try {
            ok = fits && csurfEdges(s, span, firstNode, firstFace, built);
        } catch (const std::bad_alloc&) {
            ok = false;  // the table's memory: reported as any other failure
        }
        if (ok && !whole)
            s->csurfs[c].ecount = static_cast<int>(built.count - before);
        firstNode += span.ncount;
        firstFace += span.fcount;
    }
    if (!ok || !replaceEdges(s, built)) {
        built.release();
        error("could not build edgelist for psurf %s\n", psurfName(s));
        return 0;
    }
    dropEdgeReferences(s);
    s->flags |= tnGeometry::EDGE_HEAD | tnGeometry::EDGE_TAIL | tnGeometry::EDGE_LEFT_FACE |
                tnGeometry::EDGE_RIGHT_FACE;
    return 1;
}

namespace {

constexpr int MAX_POLYLINE = 256;

// The packed colour of an attribute's material: white without a material table or material.
unsigned packedColor(tnPsurf* s, int attribute)
{
    if (s->attributes == nullptr || attribute < 0 || attribute >= s->nattributes ||
        s->attributes[attribute] == nullptr)
        return 0xffffff;
    float rgb[3];
    GetAttributeColor(s->attributes[attribute], rgb);
    long packed = 0;
    c3ftocpack(&packed, rgb);
    return static_cast<unsigned>(packed) & 0xffffffu;
}

// The edge's left face, or its right face when it has no left one.
int faceOf(const tnPsurf* s, int e)
{
    return s->edgelefts[e] >= 0 ? s->edgelefts[e] : s->edgerights[e];
}

int keyOf(const tnPsurf* s, int e)
{
    int f = faceOf(s, e);
    return f >= 0 && f < s->nfaces ? s->faceattributes[f] : 0;
}

// Writes one node's coordinates at out (when writing) and traces it.
void putVertex(const tnPsurf* s, int node, DLentry*& out)
{
    if (out == nullptr)
        return;
    const float* p = s->nodes[node];
    for (int k = 0; k < 3; k++)
        (out++)->f = p[k];
    if (debugOn(dbg::draw))
        std::printf("vertex: (%.2f,%.2f,%.2f)\n", p[0], p[1], p[2]);
}

// The next unplaced edge at node whose face has the key attribute, or -1.
int nextEdge(const tnPsurf* s, int node, int key)
{
    for (int i = 0; i < s->nnodeedges[node]; i++) {
        int e = s->nodeedges[node][i];
        if ((s->edgeflags[e] & 1) == 0 && keyOf(s, e) == key)
            return e;
    }
    return -1;
}

// The polyline grown from the head of edge start: its vertex count. With out it is also written
// there and out moves past it.
int polyline(tnPsurf* s, int start, DLentry*& out)
{
    // The clock is read at every tenth starting edge, as edge building does: reading it costs a
    // system call.
    if (start % 10 == 0 && timeformessage(1))
        progress("computing display list for psurf \"%s\", at edge %d of %d (%.0f%%)\n",
                 psurfName(s), start + 1, s->nedges, percent(start + 1, s->nedges));
    int key = keyOf(s, start);
    DLentry* countWord = out;
    if (out != nullptr) {
        if (debugOn(dbg::draw))
            std::printf("starting path: %p\n", static_cast<void*>(out));
        unsigned packed = packedColor(s, key);
        out[1].i = (static_cast<unsigned>(key) << 24) | packed;
        out[2].i = (packed >> 1) & 0x7f7f7f7f;
        out += 3;
    }
    putVertex(s, s->edgetails[start], out);
    putVertex(s, s->edgeheads[start], out);
    s->edgeflags[start] |= 1;
    int end = s->edgeheads[start];
    int count = 2;
    while (count < MAX_POLYLINE) {
        int e = nextEdge(s, end, key);
        if (e < 0)
            break;
        s->edgeflags[e] |= 1;
        end = end == s->edgetails[e] ? s->edgeheads[e] : s->edgetails[e];
        putVertex(s, end, out);
        count++;
    }
    if (countWord != nullptr) {
        countWord->i = static_cast<unsigned>(count);
        if (debugOn(dbg::draw))
            std::printf("nvertices=%d\n", count);
    }
    return count;
}

void clearMarks(tnPsurf* s)
{
    for (int e = 0; e < s->nedges; e++)
        s->edgeflags[e] &= ~1;
}

bool edgesUsable(const tnPsurf* s)
{
    for (int e = 0; e < s->nedges; e++) {
        int f = faceOf(s, e);
        if (s->edgeheads[e] < 0 || s->edgeheads[e] >= s->nnodes || s->edgetails[e] < 0 ||
            s->edgetails[e] >= s->nnodes || f < 0 || f >= s->nfaces)
            return false;
    }
    return true;
}

}  // namespace

int genedgedl(tnPsurf* s)
{
    if (!tnGiven(s, __func__, "surface"))
        return 0;
    if (getpsurffields(s, 0x23D1) != 0 || (s->nedges > 0 && s->edgeflags == nullptr) ||
        !edgesUsable(s))
        return 0;
    clearMarks(s);
    long length = 0;
    DLentry* counting = nullptr;
    for (int e = 0; e < s->nedges; e++)
        if ((s->edgeflags[e] & 1) == 0)
            length += 3 + 3 * polyline(s, e, counting);
    DLentry* list = psurfalloc<DLentry>(length + 2);
    if (list == nullptr)
        return 0;
    clearMarks(s);
    list[0].i = static_cast<unsigned>(length);
    DLentry* out = list + 1;
    for (int e = 0; e < s->nedges; e++)
        if ((s->edgeflags[e] & 1) == 0)
            polyline(s, e, out);
    list[length + 1].i = 0;
    psurffree(s->edgedl);
    s->edgedl = list;
    s->edgedltime = tnGlobal::setTimestamp();
    s->flags |= tnGeometry::EDGE_DISPLAYLIST;
    return 1;
}

int printedgedl(tnPsurf* s)
{
    if (!tnGiven(s, __func__, "surface"))
        return 0;
    DLentry* list = s->edgedl;
    int length = list ? static_cast<int>(list[0].i) : 0;
    progress("edge display list: \"%s\" len=%d\n", psurfName(s), length);
    int position = 0;
    while (position < length) {
        int n = static_cast<int>(list[1 + position].i);
        if (n == 0)
            return 1;
        if (n < 0 || n > 1000 || position + 3 + 3 * n > length) {
            error("bad nvertex count: %d len=%d count=%d\n", n, length, position + 1);
            return 1;
        }
        info("nvertices: %d color=%x halfcolor=%x\n", n, list[2 + position].i,
             list[3 + position].i);
        const DLentry* p = list + 4 + position;
        for (int k = 0; k < n; k++, p += 3)
            info(" (%.2f,%.2f,%.2f)\n", p[0].f, p[1].f, p[2].f);
        position += 3 + 3 * n;
    }
    if (list == nullptr || list[1 + position].i != 0)
        error("display list too long: len=%d\n", length);
    return 1;
}

int genfacedl(tnPsurf*) { return 1; }
void scaleedgedl(tnPsurf*, float*) {}
void scalefacedl(tnPsurf*, float*) {}
void clearedgedl(tnPsurf*) {}
void clearfacedl(tnPsurf*) {}
void cleardl(tnPsurf*) {}
void genpsurfdl(tnPsurf*, float (*)[3], DLentry**, void**) {}
