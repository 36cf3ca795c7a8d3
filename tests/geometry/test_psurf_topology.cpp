// The edge arrays and the node and face references follow edits: whenever they are read after any
// sequence of edits they equal, entry for entry, the fields a copy remakes from scratch, and the
// edits that read them (face divisions read their face's edges without remaking the whole table)
// change the surface as they do on one whose fields are remade before every edit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "psurf.h"
#include "support/MessageCapture.h"
#include "support/PsurfBuilders.h"

// Named: the geometry tests are compiled as one unit.
namespace topologytest {
namespace {

constexpr unsigned TOPOLOGY = tnGeometry::EDGE_HEAD | tnGeometry::EDGE_TAIL |
                              tnGeometry::EDGE_LEFT_FACE | tnGeometry::EDGE_RIGHT_FACE |
                              tnGeometry::NODE_FACE_REFS | tnGeometry::NODE_EDGE_REFS |
                              tnGeometry::FACE_EDGE;

// The fields remade as if never made before.
void remake(tnPsurf* s)
{
    zappsurf(s, 0, -1, -1);
    getpsurffields(s, TOPOLOGY);
}

bool sameLists(int** a, const int* na, int** b, const int* nb, int count, std::string& where,
               const char* name)
{
    for (int i = 0; i < count; i++)
        if (na[i] != nb[i] || !std::equal(a[i], a[i] + na[i], b[i])) {
            where = std::string(name) + " " + std::to_string(i);
            return false;
        }
    return true;
}

// The surface's fields, read through getpsurffields, against those a copy remakes from scratch.
::testing::AssertionResult followsFaces(tnPsurf* s)
{
    if (getpsurffields(s, TOPOLOGY) != 0)
        return ::testing::AssertionFailure() << "fields missing";
    PsurfPtr fresh(copypsurf(s));
    remake(fresh.get());
    tnPsurf* r = fresh.get();
    int ne = r->nedges;
    if (s->nedges != ne)
        return ::testing::AssertionFailure() << s->nedges << " edges, " << ne << " remade";
    const int* mine[] = {s->edgeheads, s->edgetails, s->edgelefts, s->edgerights};
    const int* theirs[] = {r->edgeheads, r->edgetails, r->edgelefts, r->edgerights};
    for (int k = 0; k < 4; k++)
        if (ne > 0 && std::memcmp(mine[k], theirs[k], sizeof(int) * size_t(ne)) != 0)
            return ::testing::AssertionFailure() << "edge array " << k << " differs";
    if (s->nodefacesize != s->nnodes || s->nodeedgesize != s->nnodes ||
        s->faceedgesize != s->nfaces)
        return ::testing::AssertionFailure() << "references at other sizes";
    std::string where;
    bool same = sameLists(s->nodefaces, s->nnodefaces, r->nodefaces, r->nnodefaces, s->nnodes,
                          where, "node faces") &&
                sameLists(s->nodeedges, s->nnodeedges, r->nodeedges, r->nnodeedges, s->nnodes,
                          where, "node edges") &&
                sameLists(s->faceedges, s->nfacenodes, r->faceedges, r->nfacenodes, s->nfaces,
                          where, "face edge slots") &&
                sameLists(s->faceedges, s->nfaceedges, r->faceedges, r->nfaceedges, s->nfaces,
                          where, "face edges");
    if (!same)
        return ::testing::AssertionFailure() << where << " differs";
    return ::testing::AssertionSuccess();
}

// The nodes (bit for bit) and faces of both surfaces are the same.
::testing::AssertionResult sameSurface(const tnPsurf* a, const tnPsurf* b)
{
    if (a->nnodes != b->nnodes || a->nfaces != b->nfaces)
        return ::testing::AssertionFailure() << "counts differ";
    if (std::memcmp(a->nodes, b->nodes, sizeof(float[3]) * size_t(a->nnodes)) != 0)
        return ::testing::AssertionFailure() << "nodes differ";
    for (int f = 0; f < a->nfaces; f++)
        if (faceNodes(*a, f) != faceNodes(*b, f))
            return ::testing::AssertionFailure() << "face " << f << " differs";
    return ::testing::AssertionSuccess();
}

struct Edit {
    int kind;
    int face, a, b;
};

constexpr int KINDS = 12;

// One edit; edge numbers are taken from the reference, whose fields are fresh.
void apply(tnPsurf* s, const Edit& e, const tnPsurf* reference)
{
    int f = e.face % s->nfaces;
    int n = s->nfacenodes[f];
    int edge = reference->nedges > 0 ? e.a % reference->nedges : 0;
    switch (e.kind) {
    case 0: splitedge(s, edge); break;
    case 1: dividefaceatvertices(s, f); break;
    case 2: reverseface(s, f); break;
    case 3: deleteface(s, f); break;
    case 4: splitface(s, f, e.a % n, e.b % n); break;
    case 5: deletenode(s, e.a % s->nnodes, e.b % 2); break;
    case 6: extrudeface(s, f, 0.5f); break;
    case 7: extrudenode(s, e.a % s->nnodes, 0.25f, 0.5f); break;
    case 8: extrudeedge(s, edge, 0.25f, 0.5f); break;
    case 9: deleteedge(s, edge); break;
    default: dividefaceatedges(s, f); break;
    }
}

// What the edit said, but for the fields being computed.
std::vector<std::string> said(const MessageCapture& messages)
{
    std::vector<std::string> out;
    for (const CapturedMessage& m : messages.all())
        if (m.text.find("computing") == std::string::npos)
            out.push_back(std::string(1, m.slot) + m.text);
    return out;
}

PsurfPtr startingSurface(int round, std::mt19937& random)
{
    switch (round % 3) {
    case 0: return quadTorus(3 + int(random() % 4));
    case 1: return quadStrip(2 + int(random() % 5));
    default: return unitCube();
    }
}

}  // namespace

// Random runs of edits, divisions most of them, on a surface whose fields were asked for once and
// follow the edits, and on one whose fields are remade before every edit; the surfaces are
// compared after every edit and the first one's fields, read at random moments several edits
// apart, with a copy's remade from scratch.
TEST(PsurfTopology, FieldsReadAfterAnyEditsAreThoseRemadeFromScratch)
{
    MessageCapture messages;
    std::mt19937 random(8104);
    auto below = [&](int count) {
        return std::uniform_int_distribution<int>(0, count - 1)(random);
    };
    int compared = 0;
    for (int round = 0; round < 24; round++) {
        SCOPED_TRACE("round " + std::to_string(round));
        PsurfPtr kept = startingSurface(round, random);
        PsurfPtr whole(copypsurf(kept.get()));
        ASSERT_EQ(getpsurffields(kept.get(), TOPOLOGY), 0);
        for (int step = 0; step < 40; step++) {
            // Divisions run on and on, to read stale edges over many edits.
            int kind = below(3) == 0 ? below(KINDS) : KINDS - 1;
            Edit e{kind, below(1000), below(1000), below(1000)};
            SCOPED_TRACE("step " + std::to_string(step) + " edit " + std::to_string(e.kind));
            remake(whole.get());
            if (whole->nedges == 0)
                break;
            if (below(12) == 0)
                kept.reset(copypsurf(kept.get()));
            messages.clear();
            apply(kept.get(), e, whole.get());
            std::vector<std::string> keptSaid = said(messages);
            messages.clear();
            apply(whole.get(), e, whole.get());
            ASSERT_EQ(keptSaid, said(messages));
            ASSERT_TRUE(sameSurface(kept.get(), whole.get()));
            if (below(6) == 0 || step == 39) {
                ASSERT_TRUE(followsFaces(kept.get()));
                compared++;
            }
        }
    }
    EXPECT_GT(compared, 120);
}

// Edges a file gave name no faces and are not made from them: an edit leaves them as read, on a
// surface of edges alone and on one whose faces came with them.
TEST(PsurfTopology, EdgesAFileGaveStayThroughEdits)
{
    for (bool withFaces : {false, true}) {
        SCOPED_TRACE(withFaces ? "with faces" : "edges alone");
        PsurfPtr s = withFaces ? unitSquare() : buildPsurf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {});
        s->nedges = 2;
        s->edgeheads = psurfalloc<int>(2);
        s->edgetails = psurfalloc<int>(2);
        s->edgeheads[0] = 1, s->edgetails[0] = 0, s->edgeheads[1] = 2, s->edgetails[1] = 1;
        s->flags |= tnGeometry::EDGE_HEAD | tnGeometry::EDGE_TAIL;
        if (withFaces)
            ASSERT_EQ(dividefaceatvertices(s.get(), 0), 1);
        else
            ASSERT_GE(newnode(s.get(), 1), 0);
        ASSERT_EQ(getpsurffields(s.get(), tnGeometry::EDGE_HEAD | tnGeometry::EDGE_TAIL), 0);
        ASSERT_EQ(s->nedges, 2);
        EXPECT_EQ(std::vector<int>(s->edgeheads, s->edgeheads + 2), std::vector<int>({1, 2}));
        EXPECT_EQ(std::vector<int>(s->edgetails, s->edgetails + 2), std::vector<int>({0, 1}));
    }
}

}  // namespace topologytest
