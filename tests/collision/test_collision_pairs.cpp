// Collision pairs: the five test types, the kept distance, simplex and nearest features, the
// highlights, and the pair's life on its two segments.
#include <gtest/gtest.h>

#include <cmath>

#include "gList.h"
#include "support/CollisionScene.h"
#include "support/StartUp.h"
#include "tnCollision.h"
#include "tnCollisionPair.h"
#include "tnCollisionQueue.h"
#include "tnGlobal.h"
#include "tnPsurf.h"

namespace {

// 45 degrees, in radians.
const float EIGHTH_TURN = 0.785398163f;

bool attachedTo(tnSegment* segment, tnRefObject* record)
{
    gList* list = *segment->getAttachmentList();
    return list != nullptr && list->findNode(record, nullptr) != nullptr;
}

class CollisionPairs : public ::testing::Test {
protected:
    void SetUp() override { startUp(); }

    // A pair of the queue Q, as Q.add makes it, but kept out of Q's pair list.
    tnCollisionPairImp* pairOf(PlacedBox& a, PlacedBox& b)
    {
        return new tnCollisionPairImp(a.segment, b.segment, &Q);
    }
};

}  // namespace

TEST_F(CollisionPairs, NewPairIsMarkedNotCollidingAndHangsOnBothSegments)
{
    PlacedBox a = placedBox("a", 0, 0, 0);
    PlacedBox b = placedBox("b", 0.5f, 0, 0);
    tnCollisionPairImp* pair = pairOf(a, b);
    EXPECT_EQ(pair->collision(), 0);
    EXPECT_EQ(pair->marked(), 1);
    EXPECT_EQ(pair->distance(), 0.0f);
    EXPECT_EQ(pair->getSimplexSize(), 0);
    EXPECT_EQ(pair->getKind(), 4);
    EXPECT_EQ(pair->getSegmentA(), a.segment);
    EXPECT_EQ(pair->getSegmentB(), b.segment);
    EXPECT_TRUE(attachedTo(a.segment, pair));
    EXPECT_TRUE(attachedTo(b.segment, pair));
    pair->unmark();
    EXPECT_EQ(pair->marked(), 0);
    pair->mark();
    EXPECT_EQ(pair->marked(), 1);
    delete pair;
    EXPECT_EQ(*a.segment->getAttachmentList(), nullptr);
    EXPECT_EQ(*b.segment->getAttachmentList(), nullptr);
}

// Each type on a unit cube and a unit cube turned 45 degrees about z (a diamond in x and y about
// (x, y + 0.71)): near, the boxes and spheres overlap while the diamond stays 0.07 clear of the
// cube's corner (1, 1); far, everything is apart; deep, a corner of the diamond is inside the cube;
// centred, the diamond's lowest corner is the cube's, a symmetric overlap.
TEST_F(CollisionPairs, EachTypeRunsItsOwnTest)
{
    struct Place {
        float x, y, z;
    };
    const Place near{1.5f, 0.6f, 0}, far{3.0f, 0.6f, 0}, deep{0.9f, 0.1f, 0.3f},
        centred{0, 0, 0.5f};
    struct Case {
        int type;
        Place at;
        int expected;
    };
    const Case cases[] = {
        {1, near, 1}, {1, far, 0}, {2, near, 1}, {2, far, 0}, {3, near, 0}, {3, far, 0},
        {4, near, 0}, {4, far, 0}, {5, near, 0}, {5, far, 0}, {3, deep, 1}, {4, deep, 1},
        {5, deep, 1}, {3, centred, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "type " << c.type << " at " << c.at.x << ", " << c.at.y);
        PlacedBox a = placedBox("a", 0, 0, 0);
        PlacedBox b = placedBox("b", 0, 0, 0);
        b.place(product(transform(0, 0, EIGHTH_TURN, 0, 0, 0), translation(c.at.x, c.at.y, c.at.z)));
        tnCollisionPairImp* pair = pairOf(a, b);
        EXPECT_EQ(pair->update(c.type), c.expected);
        EXPECT_EQ(pair->collision(), c.expected);
        delete pair;
        tnFigure::destroy(a.figure);
        tnFigure::destroy(b.figure);
    }
}

TEST_F(CollisionPairs, BoxDistanceIsTheGapBetweenTheBoxes)
{
    PlacedBox a = placedBox("a", 0, 0, 0);
    PlacedBox b = placedBox("b", 4, 5, 0.5f);
    tnCollisionPairImp* pair = pairOf(a, b);
    EXPECT_EQ(pair->bbox_check(), 0);
    EXPECT_NEAR(pair->distance(), 5.0f, 1e-5f);  // gaps 3 and 4
    b.moveTo(0.5f, 0.5f, 0.5f);
    EXPECT_EQ(pair->bbox_check(), 1);
    EXPECT_EQ(pair->distance(), 0.0f);
    delete pair;
}

// Type 3 runs the distance test only when the box distance is within the threshold: the turned
// cube's box is 2.50 away, its nearest corner 2.86.
TEST_F(CollisionPairs, DistanceTestRunsWithinTheThreshold)
{
    PlacedBox a = placedBox("a", 0, 0, 0);
    PlacedBox b = placedBox("b", 0, 0, 0);
    b.place(product(transform(0, 0, EIGHTH_TURN, 0, 0, 0), translation(4, 2, 0)));
    const float boxGap = std::hypot(3 - std::sqrt(0.5f), 1.0f);
    const float trueGap = std::hypot(3 - std::sqrt(0.5f), 1 + std::sqrt(0.5f));
    tnCollisionPairImp* pair = pairOf(a, b);
    EXPECT_EQ(pair->update(3), 0);
    EXPECT_NEAR(pair->distance(), boxGap, 1e-4f);
    EXPECT_EQ(pair->getSimplexSize(), 0);

    Q.setThreshold(10);
    EXPECT_EQ(pair->update(3), 1);
    EXPECT_NEAR(pair->distance(), trueGap, 1e-4f);
    EXPECT_GT(pair->getSimplexSize(), 0);
    float separation[3];
    for (int k = 0; k < 3; k++) {
        separation[k] = pair->getWitnessA()[k] - pair->getWitnessB()[k];
        EXPECT_NEAR(pair->getSeparation()[k], separation[k], 1e-5f);
    }
    EXPECT_NEAR(std::hypot(separation[0], separation[1], separation[2]), trueGap, 1e-4f);

    Q.setThreshold(2.7f);
    EXPECT_EQ(pair->update(3), 0);  // the distance, not the box distance, decides
    EXPECT_NEAR(pair->distance(), trueGap, 1e-4f);
    delete pair;
}

TEST_F(CollisionPairs, WarmStartGivesTheSameDistance)
{
    PlacedBox a = placedBox("a", 0, 0, 0);
    PlacedBox b = placedBox("b", 3, 0.25f, 0.5f);
    tnCollisionPairImp* pair = pairOf(a, b);
    EXPECT_EQ(pair->psurf_check(), 0);
    EXPECT_NEAR(pair->distance(), 2.0f, 1e-5f);
    int size = pair->getSimplexSize();
    ASSERT_GT(size, 0);
    EXPECT_EQ(pair->psurf_check(), 0);
    EXPECT_NEAR(pair->distance(), 2.0f, 1e-5f);
    EXPECT_NEAR(pair->getWitnessA()[0], 1.0f, 1e-5f);
    EXPECT_NEAR(pair->getWitnessB()[0], 3.0f, 1e-5f);
    delete pair;
}

// The kept simplex names nodes of B's old surface (its face x = 1 of nodes 1, 3, 5, 7); a surface
// of one node put in its place is measured from a cold start.
TEST_F(CollisionPairs, SimplexOfAReplacedSurfaceStartsCold)
{
    PlacedBox a = placedBox("a", 0, 0, 0);
    PlacedBox b = placedBox("b", -3, 0, 0);
    tnCollisionPairImp* pair = pairOf(a, b);
    pair->psurf_check();
    ASSERT_NEAR(pair->distance(), 2.0f, 1e-5f);
    for (int k = 0; k < pair->getSimplexSize(); k++)
        ASSERT_GE(pair->getSimplexB()[k], 1);
    b.segment->takePsurf(buildPsurf({{0, 0.5f, 0.5f}}, {}).release());
    EXPECT_EQ(pair->psurf_check(), 0);
    EXPECT_NEAR(pair->distance(), 3.0f, 1e-5f);
    EXPECT_EQ(pair->getFeatureKindB(), 'n');
    EXPECT_EQ(pair->getFeatureB(), 0);
    delete pair;
}

// A tetrahedron pointing its apex (node 0) at the cube's face x = 1 (face 5), off its diagonals.
TEST_F(CollisionPairs, NearestFeaturesOfTheDistanceTest)
{
    PlacedBox a = placedBox("a", 0, 0, 0);
    PsurfPtr tetra = buildPsurf({{0, 0.3f, 0.6f}, {1, 0, 0}, {1, 1, 0}, {1, 0.5f, 1}},
                                {{0, 1, 2}, {0, 2, 3}, {0, 3, 1}, {1, 3, 2}});
    PlacedBox b = placedSurface(new tnFigureImp("b"), std::move(tetra), 2, 0, 0);
    tnCollisionPairImp* pair = pairOf(a, b);
    EXPECT_EQ(pair->psurf_check(), 0);
    EXPECT_NEAR(pair->distance(), 1.0f, 1e-5f);
    EXPECT_EQ(pair->getFeatureKindA(), 'f');
    EXPECT_EQ(pair->getFeatureA(), 5);
    EXPECT_EQ(pair->getFeatureKindB(), 'n');
    EXPECT_EQ(pair->getFeatureB(), 0);
    delete pair;
}

TEST_F(CollisionPairs, DeepOverlapGivesANegativeDistance)
{
    PlacedBox a = placedBox("a", 0, 0, 0, 2);
    PlacedBox b = placedBox("b", 0.3f, 0.45f, 0.6f, 2);
    tnCollisionPairImp* pair = pairOf(a, b);
    EXPECT_EQ(pair->update(3), 1);
    EXPECT_LT(pair->distance(), 0.0f);
    EXPECT_EQ(pair->getSimplexSize(), 4);
    delete pair;
}

// The surface's nodes moved or scaled 0.2 into a wall 0.1 away: the next test sees it, and so does
// the figure's box.
TEST_F(CollisionPairs, NodesMovedIntoAWallCollide)
{
    struct Case {
        const char* what;
        void (*edit)(tnSegmentImp*);
    };
    const Case cases[] = {
        {"moved", [](tnSegmentImp* s) { s->transformPsurf(translation(0.2f, 0, 0)); }},
        {"scaled", [](tnSegmentImp* s) {
             gVector v(1.2f, 1, 1);
             s->scalePsurf(v);
         }},
    };
    for (const Case& c : cases)
        for (int type : {1, 3}) {
            SCOPED_TRACE(::testing::Message() << c.what << " type " << type);
            PlacedBox a = placedBox("a", 0, 0, 0);
            PlacedBox wall = placedBox("wall", 1.1f, -2, -2, 5);
            tnCollisionPairImp* pair = pairOf(a, wall);
            EXPECT_EQ(pair->update(type), 0);
            GetFigGlobals(a.figure);
            c.edit(a.segment);
            EXPECT_EQ(pair->update(type), 1);
            GetFigGlobals(a.figure);
            float low[3], high[3];
            a.figure->getBBox(low, high);
            EXPECT_NEAR(high[0], 1.2f, 1e-5f);
            delete pair;
            tnFigure::destroy(a.figure);
            tnFigure::destroy(wall.figure);
        }
}

TEST_F(CollisionPairs, OtherTypesOnlyStampTheUpdate)
{
    PlacedBox a = placedBox("a", 0, 0, 0);
    PlacedBox b = placedBox("b", 0.5f, 0, 0);
    tnCollisionPairImp* pair = pairOf(a, b);
    ASSERT_EQ(pair->update(1), 1);
    for (int type : {0, 6, -1}) {
        tnGlobal::setTimestamp();
        b.moveTo(5, 0, 0);
        EXPECT_EQ(pair->update(type), 1);
        EXPECT_EQ(pair->distance(), 0.0f);
        EXPECT_EQ(pair->getLastUpdate(), static_cast<double>(tnGlobal::getTimestamp()));
    }
    delete pair;
}

TEST_F(CollisionPairs, SegmentsWithoutGeometryNeverCollide)
{
    PlacedBox a = placedBox("a", 0, 0, 0);
    auto* bare = new tnSegmentImp("bare", a.figure);
    tnCollisionPairImp* pair = new tnCollisionPairImp(a.segment, bare, &Q);
    Q.setThreshold(10);
    for (int type = 1; type <= 5; type++)
        EXPECT_EQ(pair->update(type), 0) << "type " << type;
    EXPECT_EQ(pair->distance(), 0.0f);
    delete pair;
}

TEST_F(CollisionPairs, HighlightMarksBothSegmentsAndUnhighlightClearsThem)
{
    PlacedBox a = placedBox("a", 0, 0, 0);
    PlacedBox b = placedBox("b", 0.5f, 0, 0);
    EXPECT_EQ(a.segment->highlight, 0);
    tnCollisionPairImp* pair = pairOf(a, b);
    pair->highlight();
    EXPECT_EQ(a.segment->highlight, 1);
    EXPECT_EQ(b.segment->highlight, 1);
    pair->un_highlight();
    EXPECT_EQ(a.segment->highlight, 0);
    EXPECT_EQ(b.segment->highlight, 0);
    delete pair;
}

// Under the sanitizers: the pair must not be read after either segment freed it, nor read the
// segment that is going away.
TEST_F(CollisionPairs, PairDiesWithEitherSegment)
{
    for (bool first : {true, false}) {
        PlacedBox a = placedBox("a", 0, 0, 0);
        PlacedBox b = placedBox("b", 0.5f, 0, 0);
        PlacedBox c = placedBox("c", 5, 0, 0);
        new tnCollisionPairImp(a.segment, b.segment, &Q);
        new tnCollisionPairImp(c.segment, b.segment, nullptr);
        delete (first ? a.segment : b.segment);
        tnSegmentImp* survivor = first ? b.segment : a.segment;
        if (first) {
            ASSERT_NE(*survivor->getAttachmentList(), nullptr);
            EXPECT_EQ(circlistlength(*survivor->getAttachmentList()), 1);  // the pair with c
            delete survivor;
        } else {
            EXPECT_EQ(*survivor->getAttachmentList(), nullptr);
        }
        EXPECT_EQ(*c.segment->getAttachmentList(), nullptr);
        tnFigure::destroy(a.figure);
        tnFigure::destroy(b.figure);
        tnFigure::destroy(c.figure);
    }
}
