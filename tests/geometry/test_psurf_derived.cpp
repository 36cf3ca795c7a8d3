// The derived fields of random surfaces against a plain, slow recomputation: edge numbering and
// left and right faces, the node-face, node-edge and face-edge lists in their order, face and node
// normals to the bit, face centres, the warnings of edge ordering, copies of them, and what
// orientation does.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <utility>

#include "psurf.h"
#include "support/MessageCapture.h"
#include "support/PsurfBuilders.h"
#include "tnMatrix.h"

namespace {

// ---- random surfaces ----------------------------------------------------------------------------

// Raw engine output only: the distributions of the standard library differ between libraries.
class Dice {
public:
    explicit Dice(uint32_t seed) : m_engine(seed) {}
    int below(int n) { return static_cast<int>(m_engine() % static_cast<uint32_t>(n)); }
    bool chance(int percent) { return below(100) < percent; }

private:
    std::mt19937 m_engine;
};

struct Piece {
    std::vector<Point> nodes;
    FaceList faces;
};

// A grid of quads or triangles with holes and some faces wound the other way, then loose faces
// over the same nodes: n-gons, faces sharing an edge with two others, repeated and coincident
// nodes. Isolated nodes stay unused.
Piece randomPiece(Dice& dice)
{
    Piece p;
    int columns = 2 + dice.below(4), rows = 2 + dice.below(4);
    for (int j = 0; j < rows; j++)
        for (int i = 0; i < columns; i++) {
            float lift = static_cast<float>(dice.below(7) - 3) / 4.0f;
            p.nodes.push_back({static_cast<float>(i), static_cast<float>(j), lift});
        }
    int isolated = dice.below(3);
    for (int k = 0; k < isolated; k++)
        p.nodes.push_back({static_cast<float>(dice.below(9)), 7.0f, static_cast<float>(k)});
    // A node on top of another: zero-length edges.
    p.nodes.push_back(p.nodes[static_cast<size_t>(dice.below(columns * rows))]);
    int nodeCount = static_cast<int>(p.nodes.size());
    auto at = [columns](int i, int j) { return j * columns + i; };
    bool triangles = dice.chance(40);
    for (int j = 0; j + 1 < rows; j++)
        for (int i = 0; i + 1 < columns; i++) {
            if (dice.chance(15))
                continue;  // a hole
            std::vector<int> quad = {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)};
            if (dice.chance(20))
                std::reverse(quad.begin(), quad.end());
            if (triangles) {
                p.faces.push_back({quad[0], quad[1], quad[2]});
                p.faces.push_back({quad[2], quad[3], quad[0]});
            } else {
                p.faces.push_back(quad);
            }
        }
    int loose = dice.below(5);
    for (int k = 0; k < loose; k++) {
        std::vector<int> face;
        int kind = dice.below(4);
        if (kind == 0 && !p.faces.empty()) {
            // Over an edge of an existing face: a third face at that edge.
            const std::vector<int>& g = p.faces[static_cast<size_t>(dice.below(
                static_cast<int>(p.faces.size())))];
            face = {g[1], g[0], dice.below(nodeCount)};
        } else if (kind == 1) {
            int a = dice.below(nodeCount), b = dice.below(nodeCount);
            face = {a, b, a, dice.below(nodeCount)};  // a node named twice
        } else {
            int n = 3 + dice.below(6);
            for (int i = 0; i < n; i++)
                face.push_back(dice.below(nodeCount));
        }
        p.faces.insert(p.faces.begin() + dice.below(static_cast<int>(p.faces.size()) + 1), face);
    }
    if (dice.chance(5))
        p.faces.push_back({});  // a face without vertices
    return p;
}

// One to three pieces, one csurf each, or all in one csurf; now and then a face names a node
// outside its csurf or the surface.
PsurfPtr randomSurface(Dice& dice)
{
    int pieces = 1 + dice.below(3);
    std::vector<Point> nodes;
    FaceList faces;
    std::vector<Pscsurf> csurfs;
    for (int c = 0; c < pieces; c++) {
        Piece p = randomPiece(dice);
        int base = static_cast<int>(nodes.size());
        for (std::vector<int>& face : p.faces)
            for (int& v : face)
                v += base;
        nodes.insert(nodes.end(), p.nodes.begin(), p.nodes.end());
        faces.insert(faces.end(), p.faces.begin(), p.faces.end());
        Pscsurf csurf{};
        csurf.ncount = static_cast<int>(p.nodes.size());
        csurf.fcount = static_cast<int>(p.faces.size());
        csurfs.push_back(csurf);
    }
    if (dice.chance(4) && !faces.empty() && !faces[0].empty())
        faces[0][0] = dice.chance(50) ? static_cast<int>(nodes.size()) + 2 : -1;
    if (pieces > 1 && dice.chance(5) && !faces.back().empty())
        faces.back()[0] = 0;  // a node of the first csurf
    std::vector<int> attributes;
    for (size_t f = 0; f < faces.size(); f++)
        attributes.push_back(dice.below(3));
    PsurfPtr s = buildPsurf(nodes, faces, attributes);
    if (pieces > 1 && dice.chance(70)) {
        psurffree(s->csurfs);
        s->ncsurfs = pieces;
        s->csurfs = psurfalloc<Pscsurf>(pieces);
        std::copy(csurfs.begin(), csurfs.end(), s->csurfs);
    }
    return s;
}

// ---- the plain recomputation --------------------------------------------------------------------

struct Edge {
    int head, tail, left, right;
};

using Lists = std::vector<std::vector<int>>;

struct Expected {
    bool edgesBuilt = false;
    std::vector<Edge> edges;
    std::vector<int> csurfEdges;
    Lists nodeFaces, nodeEdges, faceEdges;
    std::vector<std::string> warnings;
    std::vector<std::array<float, 3>> faceNormals, nodeNormals, centres;
};

bool inRange(int i, int n) { return i >= 0 && i < n; }

// Edges csurf by csurf: one per unordered node pair, made by the first face walking it (tail to
// head, that face on its left), the second face to walk it on its right; numbered by tail node,
// then in the order made.
bool expectedEdges(const tnPsurf& s, Expected& x)
{
    bool whole = s.ncsurfs == 1 || (s.ncsurfs > 1 && s.csurfs == nullptr);
    int count = whole ? 1 : s.ncsurfs, firstNode = 0, firstFace = 0;
    for (int c = 0; c < count; c++) {
        int nc = whole ? s.nnodes : s.csurfs[c].ncount, fc = whole ? s.nfaces : s.csurfs[c].fcount;
        std::map<std::pair<int, int>, size_t> made;
        std::vector<Edge> local;
        for (int f = firstFace; f < firstFace + fc; f++) {
            int n = s.nfacenodes[f];
            for (int k = 0; k < n; k++) {
                int tail = s.facenodes[f][(k + n - 1) % n], head = s.facenodes[f][k];
                if (!inRange(tail - firstNode, nc) || !inRange(head - firstNode, nc))
                    return false;
                auto key = std::make_pair(std::min(head, tail), std::max(head, tail));
                auto found = made.find(key);
                if (found == made.end()) {
                    made[key] = local.size();
                    local.push_back({head, tail, f, -1});
                } else if (local[found->second].right == -1) {
                    local[found->second].right = f;
                }
            }
        }
        std::stable_sort(local.begin(), local.end(),
                         [](const Edge& a, const Edge& b) { return a.tail < b.tail; });
        x.edges.insert(x.edges.end(), local.begin(), local.end());
        x.csurfEdges.push_back(static_cast<int>(local.size()));
        firstNode += nc;
        firstFace += fc;
    }
    return true;
}

void expectedLists(const tnPsurf& s, Expected& x)
{
    x.nodeFaces.assign(static_cast<size_t>(s.nnodes), {});
    for (int f = 0; f < s.nfaces; f++)
        for (int k = 0; k < s.nfacenodes[f]; k++)
            if (inRange(s.facenodes[f][k], s.nnodes))
                x.nodeFaces[static_cast<size_t>(s.facenodes[f][k])].push_back(f);
    if (!x.edgesBuilt)
        return;
    x.nodeEdges.assign(static_cast<size_t>(s.nnodes), {});
    for (size_t e = 0; e < x.edges.size(); e++)
        for (int v : {x.edges[e].head, x.edges[e].tail})
            if (inRange(v, s.nnodes))
                x.nodeEdges[static_cast<size_t>(v)].push_back(static_cast<int>(e));
    // Each face takes its edges in edge order (as many as it has vertices), then puts them in the
    // order of its vertex pairs, looking through all its slots (unfilled ones name edge 0).
    x.faceEdges.assign(static_cast<size_t>(s.nfaces), {});
    for (size_t e = 0; e < x.edges.size(); e++)
        for (int f : {x.edges[e].left, x.edges[e].right})
            if (inRange(f, s.nfaces) && x.faceEdges[static_cast<size_t>(f)].size() <
                                            static_cast<size_t>(s.nfacenodes[f]))
                x.faceEdges[static_cast<size_t>(f)].push_back(static_cast<int>(e));
    for (int f = 0; f < s.nfaces; f++) {
        std::vector<int>& got = x.faceEdges[static_cast<size_t>(f)];
        int n = s.nfacenodes[f];
        std::vector<int> slots = got;
        slots.resize(static_cast<size_t>(n), 0);
        std::vector<int> ordered;
        for (int k = 0; k < n; k++) {
            int a = s.facenodes[f][k], b = s.facenodes[f][(k + 1) % n];
            auto joins = [&](int e) {
                const Edge& d = x.edges[static_cast<size_t>(e)];
                return (d.head == a && d.tail == b) || (d.head == b && d.tail == a);
            };
            auto slot = std::find_if(slots.begin(), slots.end(), joins);
            if (slot != slots.end())
                ordered.push_back(*slot);
            else
                x.warnings.push_back("something's wrong with face " + std::to_string(f + 1) +
                                     ": \nedge " + std::to_string(a + 1) + "->" +
                                     std::to_string(b + 1) + " is multiply defined");
        }
        for (size_t k = 0; k < ordered.size() && k < got.size(); k++)
            got[k] = ordered[k];
    }
}

std::array<float, 3> unit(float x, float y, float z)
{
    float v[3] = {x, y, z};
    unitize(v);
    return {v[0], v[1], v[2]};
}

std::array<float, 3> diff(const float* a, const float* b)
{
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

float acosClamped(float c) { return std::acos(std::min(1.0f, std::max(-1.0f, c))); }

// The normal of the first corner that turns, signed by the total turning along the face.
std::array<float, 3> faceNormal(const tnPsurf& s, int f)
{
    int n = s.nfacenodes[f];
    std::array<float, 3> normal = {0, 0, 0};
    bool found = false;
    float turning = 0;
    auto node = [&](int k) {
        int v = s.facenodes[f][k % n];
        return inRange(v, s.nnodes) ? s.nodes[v] : nullptr;
    };
    for (int i = 0; i < n; i++) {
        const float *a = node(i), *b = node(i + 1), *c = node(i + 2);
        if (!a || !b || !c)
            continue;
        std::array<float, 3> d1 = diff(b, a), d2 = diff(c, b);
        if ((d1[0] == 0 && d1[1] == 0 && d1[2] == 0) || (d2[0] == 0 && d2[1] == 0 && d2[2] == 0))
            continue;
        std::array<float, 3> e1 = unit(d1[0], d1[1], d1[2]), e2 = unit(d2[0], d2[1], d2[2]);
        float cosine = dotproduct(e1.data(), e2.data());
        if (std::fabs(cosine - 1.0f) < 1e-4f)
            continue;
        float k[3];
        crossproduct(k, e1.data(), e2.data());
        std::array<float, 3> ku = unit(k[0], k[1], k[2]);
        if (!found)
            normal = ku;
        found = true;
        float angle = acosClamped(cosine);
        turning += dotproduct(ku.data(), normal.data()) < 0 ? -angle : angle;
    }
    if (turning < 0)
        for (float& c : normal)
            c *= -1.0f;
    return normal;
}

// Face normals weighted by the node's corner angle in each face (its first place in the face).
std::array<float, 3> nodeNormal(const tnPsurf& s, int v, const Expected& x)
{
    float sum[3] = {0, 0, 0};
    for (int f : x.nodeFaces[static_cast<size_t>(v)]) {
        int n = s.nfacenodes[f];
        int j = static_cast<int>(std::find(s.facenodes[f], s.facenodes[f] + n, v) - s.facenodes[f]);
        int p = s.facenodes[f][(j + n - 1) % n], q = s.facenodes[f][(j + 1) % n];
        if (!inRange(p, s.nnodes) || !inRange(q, s.nnodes))
            continue;
        std::array<float, 3> d1 = diff(s.nodes[q], s.nodes[v]), d2 = diff(s.nodes[p], s.nodes[v]);
        std::array<float, 3> u1 = unit(d1[0], d1[1], d1[2]), u2 = unit(d2[0], d2[1], d2[2]);
        float weight = acosClamped(dotproduct(u1.data(), u2.data())) / 3.14159f;
        for (int c = 0; c < 3; c++)
            sum[c] += x.faceNormals[static_cast<size_t>(f)][static_cast<size_t>(c)] * weight;
    }
    return unit(sum[0], sum[1], sum[2]);
}

std::array<float, 3> centre(const tnPsurf& s, int f)
{
    int n = s.nfacenodes[f];
    float sum[3] = {0, 0, 0};
    for (int k = 0; k < n; k++)
        if (inRange(s.facenodes[f][k], s.nnodes))
            for (int c = 0; c < 3; c++)
                sum[c] += s.nodes[s.facenodes[f][k]][c];
    if (n > 0)
        for (float& c : sum)
            c *= 1.0f / static_cast<float>(n);
    return {sum[0], sum[1], sum[2]};
}

Expected expected(const tnPsurf& s)
{
    Expected x;
    x.edgesBuilt = expectedEdges(s, x);
    expectedLists(s, x);
    for (int f = 0; f < s.nfaces; f++) {
        x.faceNormals.push_back(faceNormal(s, f));
        x.centres.push_back(centre(s, f));
    }
    for (int v = 0; v < s.nnodes; v++)
        x.nodeNormals.push_back(nodeNormal(s, v, x));
    return x;
}

// ---- comparison ---------------------------------------------------------------------------------

constexpr unsigned FIELDS = tnGeometry::FACE_NORMAL | tnGeometry::NODE_NORMALS | 0x3C0 |
                            tnGeometry::NODE_FACE_REFS | tnGeometry::NODE_EDGE_REFS |
                            tnGeometry::FACE_EDGE | tnGeometry::FACE_CENTER;

// An empty list is a null pointer, as it always was.
void expectLists(const Lists& want, int** lists, const int* counts, const char* what)
{
    for (size_t i = 0; i < want.size(); i++) {
        SCOPED_TRACE(std::string(what) + " " + std::to_string(i));
        ASSERT_EQ(counts[i], static_cast<int>(want[i].size()));
        if (want[i].empty() && std::string(what) != "face edges")
            EXPECT_EQ(lists[i], nullptr);
        else
            EXPECT_EQ(std::vector<int>(lists[i], lists[i] + counts[i]), want[i]);
    }
}

bool sameBits(const float* a, const std::array<float, 3>& b)
{
    return std::memcmp(a, b.data(), sizeof(float[3])) == 0;
}

void expectVectors(const std::vector<std::array<float, 3>>& want, float (*got)[3], const char* what)
{
    for (size_t i = 0; i < want.size(); i++)
        EXPECT_TRUE(sameBits(got[i], want[i]))
            << what << " " << i << ": " << got[i][0] << " " << got[i][1] << " " << got[i][2]
            << " against " << want[i][0] << " " << want[i][1] << " " << want[i][2];
}

void expectFields(tnPsurf& s, const Expected& x, const MessageCapture& messages,
                  int builds = 1)
{
    if (!x.edgesBuilt) {
        EXPECT_EQ(s.flags & 0x3C0, 0u);
        EXPECT_EQ(messages.errors().at(0), "could not build edgelist for psurf \n");
    } else {
        ASSERT_EQ(s.nedges, static_cast<int>(x.edges.size()));
        for (int e = 0; e < s.nedges; e++) {
            const Edge& d = x.edges[static_cast<size_t>(e)];
            EXPECT_EQ(std::vector<int>({s.edgeheads[e], s.edgetails[e], s.edgelefts[e],
                                        s.edgerights[e]}),
                      std::vector<int>({d.head, d.tail, d.left, d.right}))
                << "edge " << e;
        }
        if (s.ncsurfs > 1 && s.csurfs != nullptr) {
            for (int c = 0; c < s.ncsurfs; c++)
                EXPECT_EQ(s.csurfs[c].ecount, x.csurfEdges[static_cast<size_t>(c)]);
        }
        expectLists(x.nodeEdges, s.nodeedges, s.nnodeedges, "node edges");
        expectLists(x.faceEdges, s.faceedges, s.nfaceedges, "face edges");
        // An edit may build the face edges more than once: each build warns the same.
        std::vector<std::string> warnings = messages.warnings(), repeated;
        for (int i = 0; i < builds; i++)
            repeated.insert(repeated.end(), x.warnings.begin(), x.warnings.end());
        EXPECT_EQ(warnings, repeated);
    }
    expectLists(x.nodeFaces, s.nodefaces, s.nnodefaces, "node faces");
    expectVectors(x.faceNormals, s.facenormals, "face normal");
    expectVectors(x.nodeNormals, s.nodenormals, "node normal");
    expectVectors(x.centres, s.facecenters, "face centre");
}

// FNV-1a over what orientation leaves: the vertex and face-edge lists and every message.
uint64_t orientDigest(const tnPsurf& s, const MessageCapture& messages)
{
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](int64_t v) {
        for (int i = 0; i < 8; i++) {
            h ^= static_cast<uint64_t>(v >> (8 * i)) & 0xff;
            h *= 1099511628211ull;
        }
    };
    for (int f = 0; f < s.nfaces; f++) {
        for (int k = 0; k < s.nfacenodes[f]; k++)
            mix(s.facenodes[f][k]);
        for (int k = 0; s.nfaceedges && k < s.nfaceedges[f]; k++)
            mix(s.faceedges[f][k]);
    }
    for (const CapturedMessage& m : messages.all())
        for (char c : std::string(1, m.slot) + m.text)
            mix(c);
    return h;
}

}  // namespace

TEST(PsurfDerived, RandomSurfacesAgreeWithAPlainRecomputation)
{
    MessageCapture messages;
    uint64_t digest = 1469598103934665603ull;
    for (uint32_t seed = 1; seed <= 300; seed++) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Dice dice(seed);
        PsurfPtr s = randomSurface(dice);
        Expected x = expected(*s);
        messages.clear();
        int missing = getpsurffields(s.get(), FIELDS);
        EXPECT_EQ(missing, x.edgesBuilt ? 0 : static_cast<int>(FIELDS & (0x3C0 | 0x20000 | 0x10)));
        expectFields(*s, x, messages);
        PsurfPtr copy(copypsurf(s.get()));
        expectFields(*copy, x, messages);
        if (::testing::Test::HasFailure())
            return;
        // Orientation walks the fields just compared; what it does is pinned by a digest.
        messages.clear();
        if (x.edgesBuilt)
            orientpsurf(s.get());
        digest = digest * 31 + orientDigest(*s, messages);
        // A second request reuses the fields; after a zap they come back the same.
        zappsurf(s.get(), 0, -1, -1);
        messages.clear();
        getpsurffields(s.get(), FIELDS);
        expectFields(*s, expected(*s), messages);
    }
    // Recorded from the walk as first written.
    EXPECT_EQ(digest, 5862359009461440747ull);
}

// Edits compact the surface and rebuild its fields in the storage the old ones leave behind, at
// other counts: the rebuilt fields are those of the edited surface made from scratch.
TEST(PsurfDerived, FieldsRebuiltAfterEditsAgreeWithAPlainRecomputation)
{
    MessageCapture messages;
    for (uint32_t seed = 1; seed <= 80; seed++) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Dice dice(seed);
        PsurfPtr s = randomSurface(dice);
        if (!expected(*s).edgesBuilt || s->nfaces < 2)
            continue;
        getpsurffields(s.get(), FIELDS);
        messages.clear();
        if (dice.chance(50)) {
            ASSERT_EQ(s->deleteFace(dice.below(s->nfaces)), 1);
        } else {
            NodeList face({dice.below(s->nnodes), dice.below(s->nnodes), dice.below(s->nnodes)});
            ASSERT_GE(s->createFace(face.get()), 0);
        }
        if (dice.chance(50))
            s->createNode();  // one more node, in no face
        // The face edit builds edges and lists again; after createNode they are built once more.
        int builds = (s->flags & tnGeometry::FACE_EDGE) ? 1 : 2;
        Expected x = expected(*s);
        EXPECT_EQ(getpsurffields(s.get(), FIELDS), 0);
        expectFields(*s, x, messages, builds);
        if (::testing::Test::HasFailure())
            return;
    }
}
