// The node and face references follow edits: whenever they are read after any sequence of edits
// they equal, entry for entry, those a copy remakes from scratch beside the edge arrays, which stay
// as built. Face divisions read their face's edges without remaking the references and change the
// surface as they do on one compacted before each division.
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

constexpr unsigned REFERENCES =
    tnGeometry::NODE_FACE_REFS | tnGeometry::NODE_EDGE_REFS | tnGeometry::FACE_EDGE;

// Every field remade as if never made before.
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

// The surface's fields, read through getpsurffields: its edge arrays are those built, its
// references those a copy remakes from scratch beside the edge arrays as they stand.
::testing::AssertionResult followsFaces(tnPsurf* s, const tnPsurf* built)
{
    if (getpsurffields(s, TOPOLOGY) != 0)
        return ::testing::AssertionFailure() << "fields missing";
    int ne = built->nedges;
    if (s->nedges != ne)
        return ::testing::AssertionFailure() << s->nedges << " edges, " << ne << " built";
    const int* mine[] = {s->edgeheads, s->edgetails, s->edgelefts, s->edgerights};
    const int* theirs[] = {built->edgeheads, built->edgetails, built->edgelefts, built->edgerights};
    for (int k = 0; k < 4; k++)
        if (ne > 0 && std::memcmp(mine[k], theirs[k], sizeof(int) * size_t(ne)) != 0)
            return ::testing::AssertionFailure() << "edge array " << k << " differs";
    PsurfPtr fresh(copypsurf(s));
    tnPsurf* r = fresh.get();
    r->flags &= ~REFERENCES;
    if (getpsurffields(r, REFERENCES) != 0)
        return ::testing::AssertionFailure() << "references not remade";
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

// One edit; edges by their numbers as built.
void apply(tnPsurf* s, const Edit& e)
{
    int f = e.face % s->nfaces;
    int n = s->nfacenodes[f];
    int edge = e.a % s->nedges;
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

// Face f of the surface as built, untouched, its edges still held by their faces as built.
bool asBuilt(const tnPsurf* s, const tnPsurf* built, int f)
{
    if (f >= built->nfaces || faceNodes(*s, f) != faceNodes(*built, f))
        return false;
    for (int k = 0; k < built->nfaceedges[f]; k++) {
        int e = built->faceedges[f][k];
        for (int g : {built->edgelefts[e], built->edgerights[e]})
            if (g >= 0 && (g >= s->nfaces || faceNodes(*s, g) != faceNodes(*built, g)))
                return false;
    }
    return true;
}

// Face f's edges split by their numbers as built, as a division does with face-edge references
// remade beside the edge arrays as built; the surface then holds what the division's first step
// leaves.
void splitByBuiltNumbers(tnPsurf* s, int f)
{
    s->flags &= ~tnGeometry::FACE_EDGE;
    getpsurffields(s, tnGeometry::FACE_EDGE);
    std::vector<int> edges(s->faceedges[f], s->faceedges[f] + s->nfaceedges[f]);
    for (int e : edges)
        splitedge(s, e);
}

// The division of f on `divided` began as `split` shows: f's corners and midpoints, in order, are
// those of split's f, every other face it had is the same and so are its nodes.
::testing::AssertionResult beganAs(const tnPsurf* divided, const tnPsurf* split, int f)
{
    std::vector<int> q = faceNodes(*split, f), mine = faceNodes(*divided, f);
    size_t n = q.size() / 2;
    int first = split->nfaces;
    if (mine.size() != 4 || divided->nfaces != first + int(n) - 1)
        return ::testing::AssertionFailure() << "no division";
    std::vector<int> corners = {mine[0], mine[1]};
    for (size_t i = 1; i < n; i++) {
        std::vector<int> piece = faceNodes(*divided, first + int(i) - 1);
        corners.insert(corners.end(), piece.begin(), piece.begin() + 2);
    }
    if (corners != q)
        return ::testing::AssertionFailure() << "corners and midpoints differ";
    if (std::memcmp(divided->nodes, split->nodes, sizeof(float[3]) * size_t(split->nnodes)) != 0)
        return ::testing::AssertionFailure() << "nodes differ";
    for (int g = 0; g < first; g++)
        if (g != f && faceNodes(*divided, g) != faceNodes(*split, g))
            return ::testing::AssertionFailure() << "face " << g << " differs";
    return ::testing::AssertionSuccess();
}

// Random runs of edits, divisions most of them, on a surface whose fields were asked for once. Each
// division is compared with the same division on a copy compacted and remade first and, on a face
// as built, with splitting its edges by their numbers as built; the fields,
// read at random moments several edits apart, with the edges as built and references remade.
TEST(PsurfTopology, FieldsReadAfterAnyEditsAreThoseRemadeFromScratch)
{
    MessageCapture messages;
    std::mt19937 random(8104);
    auto below = [&](int count) {
        return std::uniform_int_distribution<int>(0, count - 1)(random);
    };
    int compared = 0, divided = 0, untouched = 0;
    for (int round = 0; round < 24; round++) {
        SCOPED_TRACE("round " + std::to_string(round));
        PsurfPtr kept = startingSurface(round, random);
        ASSERT_EQ(getpsurffields(kept.get(), TOPOLOGY), 0);
        PsurfPtr built(copypsurf(kept.get()));
        for (int step = 0; step < 40; step++) {
            // Divisions run on and on, to read stale references over many edits.
            int kind = below(3) == 0 ? below(KINDS) : KINDS - 1;
            Edit e{kind, below(1000), below(1000), below(1000)};
            SCOPED_TRACE("step " + std::to_string(step) + " edit " + std::to_string(e.kind));
            if (below(12) == 0)
                kept.reset(copypsurf(kept.get()));
            if (kind < KINDS - 1) {
                apply(kept.get(), e);
            } else {
                int f = e.face % kept->nfaces;
                PsurfPtr byNumber;
                if (asBuilt(kept.get(), built.get(), f)) {
                    byNumber.reset(copypsurf(kept.get()));
                    splitByBuiltNumbers(byNumber.get(), f);
                }
                PsurfPtr whole(copypsurf(kept.get()));
                remake(whole.get());
                messages.clear();
                apply(kept.get(), e);
                std::vector<std::string> keptSaid = said(messages);
                messages.clear();
                apply(whole.get(), e);
                ASSERT_EQ(keptSaid, said(messages));
                ASSERT_TRUE(sameSurface(kept.get(), whole.get()));
                if (byNumber != nullptr) {
                    ASSERT_TRUE(beganAs(kept.get(), byNumber.get(), f));
                    untouched++;
                }
                divided++;
            }
            if (below(6) == 0 || step == 39) {
                ASSERT_TRUE(followsFaces(kept.get(), built.get()));
                compared++;
            }
        }
    }
    EXPECT_GT(compared, 120);
    EXPECT_GT(divided, 500);
    EXPECT_GT(untouched, 20);
}

// Edge e of the surface as built: its node at the midpoint of e's ends and between them in each of
// e's faces that still held them side by side.
::testing::AssertionResult splitAsBuilt(tnPsurf* s, const tnPsurf* built, int e)
{
    int head = built->edgeheads[e], tail = built->edgetails[e];
    std::vector<int> faces;
    auto holdsSideBySide = [&](int f, int a, int b) {
        std::vector<int> list = faceNodes(*s, f);
        for (size_t k = 0, n = list.size(); k < n; k++)
            if (std::minmax(list[k], list[(k + 1) % n]) == std::minmax(a, b))
                return true;
        return false;
    };
    for (int f : {built->edgelefts[e], built->edgerights[e]})
        if (f >= 0 && f < s->nfaces && holdsSideBySide(f, head, tail))
            faces.push_back(f);
    int nn = splitedge(s, e);
    if (nn < 0)
        return ::testing::AssertionFailure() << "no node";
    float middle[3];
    vecinterp(middle, s->nodes[head], s->nodes[tail], 0.5f);
    if (std::memcmp(middle, s->nodes[nn], sizeof middle) != 0)
        return ::testing::AssertionFailure()
               << "node not at the middle of " << tail << "->" << head;
    for (int f : faces)
        if (!holdsSideBySide(f, head, nn) || !holdsSideBySide(f, nn, tail))
            return ::testing::AssertionFailure() << "face " << f << " missed " << tail << "->"
                                                 << head;
    return ::testing::AssertionSuccess();
}

// The edge arrays stay as built through edits, until the surface is compacted: a caller may run
// several edits that each read edges by the numbers they had before the first. Edges a file gave
// stay as read too.
TEST(PsurfTopology, EdgeArraysStayAsBuiltThroughEdits)
{
    PsurfPtr cube = unitCube();
    ASSERT_EQ(getpsurffields(cube.get(), TOPOLOGY), 0);
    const int ne = cube->nedges;
    struct First {
        const char* name;
        int (*edit)(tnPsurf*, int);
        int count;
    };
    const First firsts[] = {{"split edge", splitedge, ne},
                            {"reverse face", reverseface, cube->nfaces}};
    int failed = 0;
    for (const First& first : firsts)
        for (int i = 0; i < first.count; i++)
            for (int e = 0; e < ne && failed < 5; e++) {
                if (first.edit == splitedge && e == i)
                    continue;
                PsurfPtr s(copypsurf(cube.get()));
                first.edit(s.get(), i);
                ::testing::AssertionResult split = splitAsBuilt(s.get(), cube.get(), e);
                bool kept = s->nedges == ne;
                for (int k = 0; kept && k < ne; k++)
                    kept = s->edgeheads[k] == cube->edgeheads[k] &&
                           s->edgetails[k] == cube->edgetails[k] &&
                           s->edgelefts[k] == cube->edgelefts[k] &&
                           s->edgerights[k] == cube->edgerights[k];
                if (!split || !kept) {
                    ADD_FAILURE() << first.name << " " << i << ", then split edge " << e << ": "
                                  << (split ? "" : split.message())
                                  << (kept ? "" : " edges remade");
                    failed++;
                }
            }

    for (bool withFaces : {false, true}) {
        SCOPED_TRACE(withFaces ? "file edges with faces" : "file edges alone");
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
