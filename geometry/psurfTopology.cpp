// Stale reference fields, and the edges of one face read as a table remade from the faces gives
// them.
#include "psurfTopology.h"

#include <algorithm>
#include <unordered_map>

#include "psurfSides.h"

using psurfside::inRange;

// What edits did to the topology fields since they were built.
struct PsurfTopology {
    unsigned stale = 0;  // present references that no longer follow the faces
    bool edgesBehind = false;  // the faces changed since the edge arrays were built
    // The node-face references were built before any face listed in `under` changed: a node's
    // faces are its listed faces that no edit touched, and the touched faces that hold it now.
    bool based = false;
    std::vector<int> dirty;                             // touched, not yet indexed again
    std::unordered_map<int, std::vector<int>> under;    // touched face: the nodes it is indexed by
    std::unordered_map<int, std::vector<int>> facesOf;  // node: the touched faces holding it
};

namespace {

int topologyHolds = 0;

PsurfTopology* topologyRecord(tnPsurf* s)
{
    unsigned present = s->flags & (TOPOLOGY_FIELDS | EDGE_BITS);
    if (s->topology == nullptr && present != 0) {
        s->topology = new PsurfTopology();
        s->topology->based = (present & tnGeometry::NODE_FACE_REFS) != 0 &&
                             s->nodefaces != nullptr && s->nodefacesize == s->nnodes;
    }
    if (s->topology != nullptr) {
        s->topology->stale |= present & TOPOLOGY_FIELDS;
        s->topology->edgesBehind |= (present & EDGE_BITS) != 0;
    }
    return s->topology;
}

// The touched faces indexed by the nodes they hold now.
void indexTouched(tnPsurf* s, PsurfTopology& t)
{
    for (int g : t.dirty) {
        std::vector<int>& nodes = t.under[g];
        for (int v : nodes) {
            std::vector<int>& faces = t.facesOf[v];
            auto at = std::find(faces.begin(), faces.end(), g);
            if (at != faces.end())
                faces.erase(at);
        }
        nodes.clear();
        if (inRange(g, s->nfaces))
            nodes.assign(s->facenodes[g], s->facenodes[g] + s->nfacenodes[g]);
        for (int v : nodes)
            t.facesOf[v].push_back(g);
    }
    t.dirty.clear();
}

// The faces holding node v now, in order, each once.
std::vector<int> facesAt(const tnPsurf* s, const PsurfTopology& t, int v)
{
    std::vector<int> faces;
    for (int i = 0; inRange(v, s->nodefacesize) && i < s->nnodefaces[v]; i++) {
        int g = s->nodefaces[v][i];
        if (inRange(g, s->nfaces) && t.under.count(g) == 0)
            faces.push_back(g);
    }
    auto touched = t.facesOf.find(v);
    if (touched != t.facesOf.end())
        faces.insert(faces.end(), touched->second.begin(), touched->second.end());
    std::sort(faces.begin(), faces.end());
    faces.erase(std::unique(faces.begin(), faces.end()), faces.end());
    return faces;
}

// Edge a-b as the table's builder makes it: walking the faces in order, the first face to walk
// it gives its tail (where the walk comes from), head and left face, the second its right face.
PsurfEdgeEnds edgeOf(const tnPsurf* s, const std::vector<int>& faces, int a, int b)
{
    PsurfEdgeEnds edge{-1, -1, -1, -1};
    for (int g : faces) {
        const int* list = s->facenodes[g];
        int n = s->nfacenodes[g];
        for (int k = 0; k < n; k++) {
            int from = list[(k + n - 1) % n], to = list[k];
            if (!((from == a && to == b) || (from == b && to == a)))
                continue;
            if (edge.left < 0)
                edge = {to, from, g, -1};
            else if (edge.right < 0)
                edge.right = g;
        }
    }
    return edge;
}

// The face's vertices are distinct nodes of the surface.
bool simpleFace(const tnPsurf* s, int f)
{
    std::vector<int> list = psurfside::faceList(s, f);
    if (list.size() < 3 || !std::all_of(list.begin(), list.end(),
                                        [s](int v) { return inRange(v, s->nnodes); }))
        return false;
    std::sort(list.begin(), list.end());
    return std::adjacent_find(list.begin(), list.end()) == list.end();
}

// A remade table would be built in one pass over the whole surface.
bool builtWhole(const tnPsurf* s)
{
    constexpr unsigned needed = EDGE_BITS | tnGeometry::FACE_EDGE | tnGeometry::NODE_FACE_REFS;
    bool whole = s->ncsurfs == 1 || (s->ncsurfs > 1 && s->csurfs == nullptr);
    return whole && (s->flags & needed) == needed && (s->flags & tnGeometry::BIG_PSURF) == 0 &&
           s->nodefaces != nullptr && s->nnodefaces != nullptr;
}

}  // namespace

void psurftopologytouchfaces(tnPsurf* s, int first, int end)
{
    PsurfTopology* t = topologyRecord(s);
    if (t == nullptr || !t->based)
        return;
    for (int f = first; f < end; f++)
        t->dirty.push_back(f);
}

void psurftopologytouchnodes(tnPsurf* s) { topologyRecord(s); }

unsigned psurfstaletopology(const tnPsurf* s)
{
    return s->topology != nullptr && topologyHolds == 0 ? s->topology->stale : 0u;
}

void psurftopologybuilt(tnPsurf* s, unsigned bits)
{
    PsurfTopology* t = s->topology;
    if (t == nullptr)
        return;
    t->stale &= ~bits;
    if ((bits & EDGE_BITS) != 0)
        t->edgesBehind = false;
    if ((bits & tnGeometry::NODE_FACE_REFS) != 0) {
        // The references now list the faces as they are: nothing touched since.
        t->based = true;
        t->dirty.clear();
        t->under.clear();
        t->facesOf.clear();
    }
}

void psurftopologycopied(tnPsurf* copy, const tnPsurf* original)
{
    if (original->topology == nullptr)
        return;
    // The copy's faces and references are the original's: what was touched is the same.
    copy->topology = new PsurfTopology(*original->topology);
}

void psurfforgettopology(tnPsurf* s)
{
    delete s->topology;
    s->topology = nullptr;
}

PsurfTopologyHold::PsurfTopologyHold() { topologyHolds++; }
PsurfTopologyHold::~PsurfTopologyHold() { topologyHolds--; }

bool psurfstalefaceedges(tnPsurf* s, int f, std::vector<PsurfEdgeEnds>& out)
{
    PsurfTopology* t = s->topology;
    if (t == nullptr || !t->based || !t->edgesBehind || !builtWhole(s) ||
        !inRange(f, s->nfaces) || !simpleFace(s, f))
        return false;
    indexTouched(s, *t);
    int n = s->nfacenodes[f];
    out.clear();
    for (int k = 0; k < n; k++) {
        int a = s->facenodes[f][k], b = s->facenodes[f][(k + 1) % n];
        PsurfEdgeEnds edge = edgeOf(s, facesAt(s, *t, a), a, b);
        if (edge.left != f && edge.right != f)
            return false;
        out.push_back(edge);
    }
    return true;
}
