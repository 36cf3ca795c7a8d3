// Face normals and centres stay present through edits and are brought up to date entry by entry:
// after any sequence of edits they equal, bit for bit, what a whole recomputation gives, and so
// do the node normals remade from them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "gVector.h"
#include "psurf.h"
#include "support/MessageCapture.h"
#include "support/PsurfBuilders.h"

namespace {

constexpr unsigned KEPT = tnGeometry::FACE_NORMAL | tnGeometry::FACE_CENTER;
constexpr unsigned NORMALS = KEPT | tnGeometry::NODE_NORMALS;

// A grid of quads whose nodes are lifted at random, so that every face has its own normal.
PsurfPtr bumpyGrid(std::mt19937& random, int columns, int rows)
{
    std::uniform_real_distribution<float> lift(-0.3f, 0.3f);
    std::vector<Point> nodes;
    FaceList faces;
    for (int j = 0; j <= rows; j++)
        for (int i = 0; i <= columns; i++)
            nodes.push_back({float(i), float(j), lift(random)});
    for (int j = 0; j < rows; j++)
        for (int i = 0; i < columns; i++) {
            int a = j * (columns + 1) + i;
            faces.push_back({a, a + 1, a + columns + 2, a + columns + 1});
        }
    return buildPsurf(nodes, faces);
}

bool sameVectors(const float (*a)[3], const float (*b)[3], int count)
{
    return count == 0 || std::memcmp(a, b, static_cast<size_t>(count) * sizeof(float[3])) == 0;
}

// The nodes and faces of both surfaces are the same, and so are their normals and centres.
::testing::AssertionResult agree(tnPsurf* kept, tnPsurf* whole)
{
    if (getpsurffields(kept, NORMALS) != 0 || getpsurffields(whole, NORMALS) != 0)
        return ::testing::AssertionFailure() << "fields missing";
    if (kept->nnodes != whole->nnodes || kept->nfaces != whole->nfaces)
        return ::testing::AssertionFailure() << "counts differ";
    if (!sameVectors(kept->nodes, whole->nodes, kept->nnodes))
        return ::testing::AssertionFailure() << "nodes differ";
    for (int f = 0; f < kept->nfaces; f++) {
        int n = kept->nfacenodes[f];
        if (n != whole->nfacenodes[f] ||
            !std::equal(kept->facenodes[f], kept->facenodes[f] + n, whole->facenodes[f]))
            return ::testing::AssertionFailure() << "face " << f << " differs";
    }
    if (kept->facenormalsize != kept->nfaces || kept->facecentersize != kept->nfaces)
        return ::testing::AssertionFailure() << "fields at other sizes";
    for (int f = 0; f < kept->nfaces; f++)
        if (!sameVectors(&kept->facenormals[f], &whole->facenormals[f], 1) ||
            !sameVectors(&kept->facecenters[f], &whole->facecenters[f], 1))
            return ::testing::AssertionFailure() << "face " << f << ": normal or centre differs";
    if (!sameVectors(kept->nodenormals, whole->nodenormals, kept->nnodes))
        return ::testing::AssertionFailure() << "node normals differ";
    return ::testing::AssertionSuccess();
}

// The nodes and faces, to tell whether an edit changed anything.
std::vector<float> primary(const tnPsurf* s)
{
    std::vector<float> out(&s->nodes[0][0], &s->nodes[0][0] + 3 * s->nnodes);
    for (int f = 0; f < s->nfaces; f++) {
        out.push_back(-1);
        out.insert(out.end(), s->facenodes[f], s->facenodes[f] + s->nfacenodes[f]);
    }
    return out;
}

// The normals and centres recomputed whole, as if never made before.
void remakeWhole(tnPsurf* s)
{
    s->flags &= ~NORMALS;
    getpsurffields(s, NORMALS);
}

// One random edit, the same on both surfaces.
struct Edit {
    int kind;
    int face, a, b;
    float d;
};

constexpr int KINDS = 15;

// Edits that read edges work on a compacted surface: the edges of one made before are stale.
bool readsEdges(int kind) { return kind >= 9 && kind <= 13; }

void apply(tnPsurf* s, const Edit& e)
{
    int f = e.face % s->nfaces;
    int n = s->nfacenodes[f];
    switch (e.kind) {
    case 0: extrudeface(s, f, e.d); break;
    case 1: dividefaceatvertices(s, f); break;
    case 2: reverseface(s, f); break;
    case 3: deleteface(s, f); break;
    case 4: splitface(s, f, e.a % n, e.b % n); break;
    case 5: deletenode(s, e.a % s->nnodes, e.b % 2); break;
    case 6: convexifyface(s, f); break;
    case 7: triangulateface(s, f); break;
    case 8: {
        gVector p;
        p.v[0] = e.d;
        p.v[1] = 2 * e.d;
        p.v[2] = -e.d;
        s->setNodeLocation(e.a % s->nnodes, p);
        break;
    }
    case 9: dividefaceatedges(s, f); break;
    case 10: splitedge(s, e.a % s->nedges); break;
    case 11: extrudenode(s, e.a % s->nnodes, 0.25f, e.d); break;
    case 12: extrudeedge(s, e.a % s->nedges, 0.25f, e.d); break;
    case 13: deleteedge(s, e.a % s->nedges); break;
    default: {
        float m[4][4] = {{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {e.d, 0, 0, 1}};
        transformpsurf(s, m);
        break;
    }
    }
}

}  // namespace

// Random sequences of every face edit on one surface whose fields are kept and on one whose fields
// are recomputed whole after each edit; the kept fields are read at random moments, several edits
// apart, and compared bit for bit.
TEST(PsurfTouched, KeptFieldsAgreeWithAWholeRecomputationAfterAnyEdits)
{
    MessageCapture messages;
    std::mt19937 random(9415);
    auto below = [&](int count) { return std::uniform_int_distribution<int>(0, count - 1)(random); };
    int compared = 0;
    for (int round = 0; round < 40; round++) {
        SCOPED_TRACE("round " + std::to_string(round));
        PsurfPtr kept = bumpyGrid(random, 2 + below(4), 2 + below(4));
        PsurfPtr whole(copypsurf(kept.get()));
        getpsurffields(kept.get(), NORMALS);
        remakeWhole(whole.get());
        for (int step = 0; step < 60; step++) {
            Edit e{below(KINDS), below(1000), below(1000), below(1000), 0.25f * float(1 + below(4))};
            if (readsEdges(e.kind)) {
                for (tnPsurf* s : {kept.get(), whole.get()}) {
                    zappsurf(s, 1, -1, -1);
                    getpsurffields(s, tnGeometry::FACE_EDGE | tnGeometry::NODE_FACE_REFS);
                }
                getpsurffields(kept.get(), NORMALS);
                remakeWhole(whole.get());
                if (kept->nedges == 0)
                    continue;
            }
            SCOPED_TRACE("step " + std::to_string(step) + " edit " + std::to_string(e.kind));
            // Edits waiting when the surface is transformed remake the fields whole after it; the
            // reference carries fields made before along, so both start up to date.
            if (e.kind == KINDS - 1)
                getpsurffields(kept.get(), NORMALS);
            std::vector<float> before = primary(whole.get());
            // A copy goes on where its original stood.
            if (below(10) == 0)
                kept.reset(copypsurf(kept.get()));
            apply(kept.get(), e);
            apply(whole.get(), e);
            // A transformation carries the fields along rather than recomputing them, and so
            // does an edit that changes nothing.
            if (e.kind != KINDS - 1 && primary(whole.get()) != before)
                remakeWhole(whole.get());
            if (below(3) == 0 || step == 59) {
                ASSERT_TRUE(agree(kept.get(), whole.get()));
                compared++;
            }
        }
    }
    EXPECT_GT(compared, 500);
}

// An edit that changes no count still brings its face's fields up to date: a face reversed in
// place has its normal turned, and the next extrusion goes the other way.
TEST(PsurfTouched, FaceReversedInPlaceIsExtrudedAlongItsNewNormal)
{
    PsurfPtr s = unitSquare();
    ASSERT_EQ(getpsurffields(s.get(), KEPT), 0);
    EXPECT_FLOAT_EQ(s->facenormals[0][2], 1.0f);
    ASSERT_EQ(reverseface(s.get(), 0), 1);
    ASSERT_EQ(extrudeface(s.get(), 0, 1.0f), 1);
    for (int k = 0; k < 4; k++)
        EXPECT_FLOAT_EQ(s->nodes[s->facenodes[0][k]][2], -1.0f);
    ASSERT_EQ(getpsurffields(s.get(), KEPT), 0);
    EXPECT_EQ(s->facenormalsize, 5);
    EXPECT_FLOAT_EQ(s->facenormals[0][2], -1.0f);
    EXPECT_FLOAT_EQ(s->facecenters[0][2], -1.0f);
}
