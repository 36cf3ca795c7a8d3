// The global collision queue: its defaults, adding and removing pairs, the segment list, one update
// with highlights and the host's callbacks, the reset on "simulation_pre", and segments that go
// while pairs hold them.
#include <gtest/gtest.h>

#include <list>
#include <string>
#include <utility>
#include <vector>

#include "gList.h"
#include "support/ChainFigure.h"
#include "support/CollisionScene.h"
#include "support/StartUp.h"
#include "tnCallback.h"
#include "tnCollision.h"
#include "tnCollisionPair.h"
#include "tnCollisionQueue.h"
#include "tnHandle.h"
#include "tnPlayback.h"
#include "tnScene.h"
#include "tnSim.h"
#include "tnTimeline.h"
#include "tnTypeTable.h"

namespace {

// What the host's callbacks were told, in order.
struct Report {
    // Kept as an address to compare, not to follow: some tests delete a segment after it was
    // reported.
    tnSegment* segment;
    // 1 when the segment is in a colliding pair at that update, 0 when it is not.
    int colliding;
    // Copied out of the queue's list, so it stays valid after the callback returns. Reports from
    // collisionCB leave it empty.
    std::vector<int> faces;
};
// The callbacks get no pointer to data of the caller, so they can only report through a global.
// The tests do not clear it, and their counts hold only if it starts empty.
std::vector<Report> reports;

int collisionCB(tnSegment* segment, int colliding)
{
    reports.push_back({segment, colliding, {}});
    return 1;
}

// Reads the list without a null check, so the queue has to pass one even for a segment that
// collides with nothing.
int faceCB(tnSegment* segment, std::list<int>* faces, int colliding)
{
    reports.push_back({segment, colliding, std::vector<int>(faces->begin(), faces->end())});
    return 1;
}

// Keeps the list's order, which the tests compare along with its contents.
std::vector<tnSegment*> segmentsOf(gList* list) { return gList::snapshot<tnSegment>(list); }

// The pair list of an unused queue is null, so this relies on circlistlength answering 0 for null.
int pairCount() { return circlistlength(Q.getPairs()); }

// An emptied list can be a null pointer, hence the check before the search.
bool holds(gList* list, void* datum) { return list && list->findNode(datum, nullptr) != nullptr; }

class CollisionQueue : public ::testing::Test {
protected:
    void SetUp() override { startUp(); }

    // Unit cubes a and b overlap; c and d stand apart from them and from each other.
    void fourBoxes()
    {
        a = placedBox("a", 0, 0, 0);
        // b covers 0.5 to 1.5, 0.25 to 1.25 and 0.1 to 1.1, so it overlaps a by 0.5 x 0.75 x 0.9.
        // The uneven offsets keep the faces of the two cubes out of each other's planes.
        b = placedBox("b", 0.5f, 0.25f, 0.1f);
        c = placedBox("c", 10, 0, 0);
        d = placedBox("d", 20, 0, 0);
    }

    PlacedBox a{}, b{}, c{}, d{};
};

// A chain of three 12 cm boxes 10 cm apart: neighbours overlap, the ends do not.
Chain surfacedChain(const char* name)
{
    Chain chain(name, 3);
    // The boxes cover 0 to 12, 10 to 22 and 20 to 32 along the chain: neighbours share 2 cm and
    // the ends are 8 cm apart. release() hands each surface to its segment.
    for (tnSegmentImp* s : chain.segments)
        s->takePsurf(boxSurface(12, 1, 1).release());
    return chain;
}

}  // namespace

TEST_F(CollisionQueue, FreshQueueHasItsDefaultsAndUpdatesNothing)
{
    EXPECT_EQ(Q.getActive(), 0);
    EXPECT_EQ(Q.getType(), 3);
    EXPECT_EQ(Q.getDisplay(), 2);
    EXPECT_EQ(Q.getThreshold(), 0.0f);
    EXPECT_EQ(Q.getNumCollisions(), 0);
    EXPECT_EQ(Q.getModified(), 0);
    EXPECT_FLOAT_EQ(Q.getPrecision(), 2.0e-7f);
    EXPECT_EQ(Q.getPairs(), nullptr);
    EXPECT_EQ(Q.getSegments(), nullptr);
    // Both callbacks are set before the update, so the empty reports show that an update without
    // pairs calls neither.
    Q.setCB(collisionCB);
    Q.setFaceCB(faceCB);
    EXPECT_EQ(Q.update(), 0);
    EXPECT_TRUE(reports.empty());

    ASSERT_NE(Q.getModes(), nullptr);
    ASSERT_NE(Q.getDisplayTypes(), nullptr);
    ASSERT_NE(Q.getTypes(), nullptr);
    // Tokens are found by their exact text, so the spelling here has to match the table's.
    EXPECT_EQ(Q.getModes()->findToken("continous"), 1);
    EXPECT_EQ(Q.getDisplayTypes()->findToken("highlight faces"), 32);
    EXPECT_EQ(Q.getTypes()->findToken("Gilbert & Johnson"), 3);
}

// The setters that must leave the flag at 0 come first, because once it is 1 nothing in this test
// takes it back.
TEST_F(CollisionQueue, OnlySetActiveAndSetDisplayMarkTheQueueModified)
{
    Q.setType(1);
    Q.setThreshold(2);
    Q.setCB(collisionCB);
    EXPECT_EQ(Q.getModified(), 0);
    EXPECT_EQ(Q.getType(), 1);
    EXPECT_EQ(Q.getThreshold(), 2.0f);
    Q.setDisplay(32);
    EXPECT_EQ(Q.getModified(), 1);
    // Going back to the default display does not clear the flag: it records that a setter ran, not
    // that a value differs.
    Q.setDisplay(2);
    EXPECT_EQ(Q.getModified(), 1);
}

TEST_F(CollisionQueue, SetActiveMarksTheQueueModifiedForGood)
{
    Q.setActive(1);
    Q.setActive(0);
    EXPECT_EQ(Q.getActive(), 0);
    EXPECT_EQ(Q.getModified(), 1);
}

TEST_F(CollisionQueue, AddRefusesTheSameSegmentTwicePairedBareSegmentsAndCameras)
{
    fourBoxes();
    auto* bare = new tnSegmentImp("bare", a.figure);
    // The camera has a surface, unlike the bare segment, so its figure is the only reason to
    // refuse it.
    PlacedBox camera = placedSurface(new CameraFigure("cam"), boxSurface(1, 1, 1), 0, 0, 0);
    EXPECT_EQ(Q.add(a.segment, a.segment), 0);
    EXPECT_EQ(Q.add(a.segment, b.segment), 1);
    EXPECT_EQ(Q.add(b.segment, a.segment), 0);
    EXPECT_EQ(Q.add(a.segment, bare), 0);
    EXPECT_EQ(Q.add(bare, a.segment), 0);
    EXPECT_EQ(Q.add(camera.segment, a.segment), 0);
    EXPECT_EQ(Q.add(a.segment, camera.segment), 0);
    EXPECT_EQ(Q.add(a.segment, nullptr), 0);
    // Of the eight calls only the one for a and b may leave a pair, and the reversed order counts
    // as the same pair.
    EXPECT_EQ(pairCount(), 1);
    EXPECT_EQ(Q.findpair(b.segment, a.segment), Q.findpair(a.segment, b.segment));
    EXPECT_EQ(Q.findpair(a.segment, c.segment), nullptr);
}

// The world segment has no figure, so it is no camera: given a surface it pairs like any other.
TEST_F(CollisionQueue, WorldSegmentWithASurfacePairsWithTheScene)
{
    fourBoxes();
    auto* world = static_cast<tnSegmentImp*>(env->getWorld());
    world->takePsurf(boxSurface(30, 1, 1).release());
    EXPECT_EQ(Q.add(world), 1);
    // The world is paired with each of the four boxes, but the boxes are not paired with each
    // other.
    EXPECT_EQ(pairCount(), 4);
    for (tnSegmentImp* s : {a.segment, b.segment, c.segment, d.segment})
        EXPECT_NE(Q.findpair(world, s), nullptr);
}

TEST_F(CollisionQueue, AddOfTheSceneMakesEveryUnorderedPairOnce)
{
    fourBoxes();
    PlacedBox e = placedBox("e", 30, 0, 0);
    new tnSegmentImp("bare", e.figure);
    placedSurface(new CameraFigure("cam"), boxSurface(1, 1, 1), 0, 0, 0);
    EXPECT_EQ(Q.add(), 1);
    EXPECT_EQ(pairCount(), 5 * 4 / 2);
    // Answers 1 again although no pair is new, so the result does not tell whether the queue grew.
    EXPECT_EQ(Q.add(), 1);
    EXPECT_EQ(pairCount(), 10);
}

// The figure's own segments pair too; the scene segment is segment A.
TEST_F(CollisionQueue, AddOfAFigurePairsItWithTheWholeScene)
{
    Chain chain = surfacedChain("chain");
    PlacedBox x = placedBox("x", 50, 0, 0);
    EXPECT_EQ(Q.add(chain.figure), 1);
    // Three pairs inside the chain and three with x.
    EXPECT_EQ(pairCount(), 3 + 3);
    for (tnSegmentImp* s : chain.segments)
        EXPECT_EQ(Q.findpair(s, x.segment)->getSegmentA(), x.segment);
    // The ends are paired though they lie apart: distance plays no part in making pairs.
    EXPECT_NE(Q.findpair(chain.segments[0], chain.segments[2]), nullptr);

    EXPECT_EQ(Q.ignoreSelf(chain.figure), 1);
    EXPECT_EQ(pairCount(), 3);
    EXPECT_EQ(Q.findpair(chain.segments[0], chain.segments[1]), nullptr);
}

TEST_F(CollisionQueue, AddOfTwoFiguresPairsEachSegmentOfOneWithEachOfTheOther)
{
    Chain one = surfacedChain("one");
    Chain two = surfacedChain("two");
    EXPECT_EQ(Q.add(one.figure, two.figure), 1);
    EXPECT_EQ(pairCount(), 9);
    EXPECT_EQ(Q.findpair(one.segments[0], one.segments[1]), nullptr);
    // The figures are named in the opposite order from the add, and all 3 x 3 pairs must still go.
    EXPECT_EQ(Q.remove(two.figure, one.figure), 1);
    EXPECT_EQ(pairCount(), 0);
}

TEST_F(CollisionQueue, SegmentListFollowsThePairsOnlyAtARebuild)
{
    fourBoxes();
    Q.add(c.segment, b.segment);
    Q.add(b.segment, a.segment);
    Q.add(a.segment, d.segment);
    EXPECT_EQ(Q.getSegments(), nullptr);
    EXPECT_EQ(Q.rebuild(), 0);
    // Segments stand in the order the pairs first name them: c and b from the first pair, then a,
    // then d.
    std::vector<tnSegment*> expected{c.segment, b.segment, a.segment, d.segment};
    EXPECT_EQ(segmentsOf(Q.getSegments()), expected);
    Q.add(c.segment, d.segment);
    EXPECT_EQ(segmentsOf(Q.getSegments()), expected);
    Q.remove(c.segment, b.segment);
    Q.update();
    // The pairs left are b-a, a-d and c-d, so c now comes last. The update did the rebuild that
    // the add and the remove above left undone.
    expected = {b.segment, a.segment, d.segment, c.segment};
    EXPECT_EQ(segmentsOf(Q.getSegments()), expected);
}

TEST_F(CollisionQueue, RemoveClearsTheHighlightsOfItsPairOnce)
{
    fourBoxes();
    Q.add(a.segment, b.segment);
    Q.setDisplay(4);
    ASSERT_EQ(Q.update(), 1);
    ASSERT_EQ(a.segment->highlight, 1);
    EXPECT_EQ(Q.remove(b.segment, a.segment), 1);
    EXPECT_EQ(a.segment->highlight, 0);
    EXPECT_EQ(b.segment->highlight, 0);
    EXPECT_EQ(Q.remove(a.segment, b.segment), 0);
    EXPECT_EQ(pairCount(), 0);
    EXPECT_EQ(*a.segment->getAttachmentList(), nullptr);
}

TEST_F(CollisionQueue, RemoveFormsTakeThePairsOfTheSegmentList)
{
    fourBoxes();
    Q.add();
    // These forms of remove go by the segment list, which the adds leave unbuilt, so it has to be
    // brought up to date first.
    Q.rebuild();
    EXPECT_EQ(Q.remove(a.segment), 1);
    EXPECT_EQ(pairCount(), 3);
    // Four boxes make six pairs; a took three with it, and b now takes b-c and b-d, leaving c-d.
    EXPECT_EQ(Q.remove(b.figure), 1);
    EXPECT_EQ(pairCount(), 1);
    EXPECT_NE(Q.findpair(c.segment, d.segment), nullptr);
    Q.add(a.segment, b.segment);
    Q.rebuild();
    EXPECT_EQ(Q.remove(), 1);
    EXPECT_EQ(pairCount(), 0);
}

// The chain's neighbours collide; its ends do not; its middle also touches a box of another figure.
TEST_F(CollisionQueue, IgnoreCurrentRemovesOnlyCollidingPairsInsideTheFigure)
{
    Chain chain = surfacedChain("chain");
    PlacedBox x = placedBox("x", 20.5f, 0, 0);
    Q.setType(1);
    Q.add();
    ASSERT_EQ(pairCount(), 6);
    EXPECT_EQ(Q.update(), 4);  // chain 0-1, 1-2, and x with chain 1 and 2
    EXPECT_EQ(Q.ignoreCurrent(chain.figure), 1);
    // Of the four colliding pairs only 0-1 and 1-2 lie inside the figure. The pair of the two ends
    // stays because it does not collide, and those with x because x is another figure.
    EXPECT_EQ(pairCount(), 4);
    EXPECT_EQ(Q.findpair(chain.segments[0], chain.segments[1]), nullptr);
    EXPECT_EQ(Q.findpair(chain.segments[1], chain.segments[2]), nullptr);
    EXPECT_NE(Q.findpair(chain.segments[0], chain.segments[2]), nullptr);
    EXPECT_NE(Q.findpair(chain.segments[1], x.segment), nullptr);
}

TEST_F(CollisionQueue, FindSegmentsGivesThePartnersLatestPairFirst)
{
    fourBoxes();
    Q.add(a.segment, b.segment);
    Q.add(c.segment, a.segment);
    Q.add(b.segment, c.segment);
    Q.add(a.segment, d.segment);
    // The list starts with a leftover that is also a partner, so d would appear twice if the call
    // did not empty the list first.
    std::list<tnSegment*> out{d.segment};
    EXPECT_EQ(Q.findSegments(a.segment, out), 1);
    EXPECT_EQ(out, (std::list<tnSegment*>{d.segment, c.segment, b.segment}));
    EXPECT_EQ(Q.findSegments(nullptr, out), 0);
    EXPECT_TRUE(out.empty());
    PlacedBox lone = placedBox("lone", 40, 0, 0);
    out.push_back(a.segment);
    EXPECT_EQ(Q.findSegments(lone.segment, out), 0);
    EXPECT_TRUE(out.empty());
}

TEST_F(CollisionQueue, HighlightDisplayCallsTheCollisionCallbackOncePerQueuedSegment)
{
    fourBoxes();
    Q.add(a.segment, b.segment);
    Q.add(c.segment, d.segment);
    Q.rebuild();
    Q.setDisplay(4);
    Q.setCB(collisionCB);
    // Set to show that display 4 leaves it alone: four reports are one for each segment from
    // collisionCB.
    Q.setFaceCB(faceCB);
    EXPECT_EQ(Q.update(), 1);
    EXPECT_EQ(Q.getNumCollisions(), 1);
    EXPECT_EQ(a.segment->highlight, 1);
    EXPECT_EQ(b.segment->highlight, 1);
    EXPECT_EQ(c.segment->highlight, 0);
    ASSERT_EQ(reports.size(), 4u);
    std::vector<std::pair<tnSegment*, int>> told;
    for (const Report& r : reports)
        told.push_back({r.segment, r.colliding});
    EXPECT_EQ(told, (std::vector<std::pair<tnSegment*, int>>{
                        {a.segment, 1}, {b.segment, 1}, {c.segment, 0}, {d.segment, 0}}));
}

// The faces a touches of each partner, the latest pair's first; c collides with nothing and is
// told all its faces, last first.
TEST_F(CollisionQueue, FaceDisplayReportsTouchingFacesPerPartner)
{
    fourBoxes();
    // e ends at x = 0.5, just where b begins, but e and b are not queued as a pair, so the update
    // counts only a-b and e-a.
    PlacedBox e = placedBox("e", -0.5f, 0.3f, 0.2f);
    Q.add(a.segment, b.segment);
    Q.add(e.segment, a.segment);
    Q.add(c.segment, d.segment);
    Q.rebuild();
    Q.setType(1);
    Q.setDisplay(32);
    Q.setFaceCB(faceCB);
    EXPECT_EQ(Q.update(), 2);

    auto touching = [](tnSegmentImp* s, tnSegmentImp* o) {
        std::vector<int> faces;
        float sphere[4];
        // Both surfaces need current global positions before their faces can be tested against
        // each other.
        GetPsurfGlobals(s, sphere);
        GetPsurfGlobals(o, sphere);
        for (int f = 0; f < 6; f++)
            if (fast_face_psurf_int(s->getPsurf(), f, o->getPsurf()) == 1)
                faces.insert(faces.begin(), f);
        return faces;
    };
    std::vector<int> ofA = touching(a.segment, e.segment);
    std::vector<int> againstB = touching(a.segment, b.segment);
    // An empty list on either side would make the comparison below prove little, so the test stops
    // here.
    ASSERT_FALSE(ofA.empty());
    ASSERT_FALSE(againstB.empty());
    // e's pair was added after b's, so its faces come first. The lists are joined as they are: a
    // face that touches both partners appears twice.
    ofA.insert(ofA.end(), againstB.begin(), againstB.end());

    ASSERT_EQ(reports.size(), 5u);  // a, b, e, c, d
    EXPECT_EQ(reports[0].segment, a.segment);
    EXPECT_EQ(reports[0].colliding, 1);
    EXPECT_EQ(reports[0].faces, ofA);
    EXPECT_EQ(reports[1].segment, b.segment);
    EXPECT_EQ(reports[1].faces, touching(b.segment, a.segment));
    EXPECT_EQ(reports[2].segment, e.segment);
    EXPECT_EQ(reports[2].faces, touching(e.segment, a.segment));
    EXPECT_EQ(reports[3].segment, c.segment);
    EXPECT_EQ(reports[3].colliding, 0);
    EXPECT_EQ(reports[3].faces, (std::vector<int>{5, 4, 3, 2, 1, 0}));
}

TEST_F(CollisionQueue, FaceDisplayWithoutACallbackStillCountsAndHighlights)
{
    fourBoxes();
    Q.add();
    Q.rebuild();
    Q.setDisplay(32);
    // Set to show that display 32 does not fall back on the plain callback when there is no face
    // callback.
    Q.setCB(collisionCB);
    EXPECT_EQ(Q.update(), 1);
    EXPECT_EQ(a.segment->highlight, 1);
    EXPECT_EQ(b.segment->highlight, 1);
    EXPECT_TRUE(reports.empty());
}

TEST_F(CollisionQueue, SimulationPreClearsEveryHighlightOfTheScene)
{
    fourBoxes();
    ASSERT_NE(tnSim::findCallback("simulation_pre", "collision detection reset", &Q), nullptr);
    // The highlights are set by hand and the queue has no pairs, so the reset has to walk the
    // scene to find them.
    a.segment->highlight = 1;
    d.segment->highlight = 1;
    tnSim::execCallbacks("simulation_pre", nullptr);
    EXPECT_EQ(a.segment->highlight, 0);
    EXPECT_EQ(d.segment->highlight, 0);
}

TEST_F(CollisionQueue, AQueueUnbindsItsResetAndDeletesItsPairsWhenItGoes)
{
    fourBoxes();
    auto* queue = new tnCollisionQueue;
    ASSERT_NE(tnSim::findCallback("simulation_pre", "collision detection reset", queue), nullptr);
    queue->add();
    queue->rebuild();
    ASSERT_EQ(circlistlength(queue->getPairs()), 6);
    delete queue;
    // The deleted queue's address serves only as a key for the search.
    EXPECT_EQ(tnSim::findCallback("simulation_pre", "collision detection reset", queue), nullptr);
    for (tnSegmentImp* s : {a.segment, b.segment, c.segment, d.segment})
        EXPECT_EQ(*s->getAttachmentList(), nullptr);
}

// Under the sanitizers: no pair, list node or callback reads a segment after it went.
TEST_F(CollisionQueue, DeletingASegmentTakesItsPairsAndItselfOffTheQueueAtOnce)
{
    fourBoxes();
    Q.add();
    Q.rebuild();
    Q.setDisplay(4);
    Q.update();
    delete a.segment;
    EXPECT_EQ(pairCount(), 3);
    // The address of a is compared but never followed, as the segment is gone.
    EXPECT_FALSE(holds(Q.getSegments(), a.segment));
    EXPECT_EQ(segmentsOf(Q.getSegments()).size(), 3u);
    for (tnCollisionPair* pair : gList::snapshot<tnCollisionPair>(Q.getPairs()))
        EXPECT_TRUE(pair->getSegmentA() != a.segment && pair->getSegmentB() != a.segment);
    EXPECT_EQ(circlistlength(*b.segment->getAttachmentList()), 2);
    Q.setCB(collisionCB);
    // a-b was the only colliding pair, so nothing collides now; b, c and d are still reported,
    // once each.
    EXPECT_EQ(Q.update(), 0);
    EXPECT_EQ(reports.size(), 3u);
    tnFigure::destroy(b.figure);
    EXPECT_EQ(pairCount(), 1);
    EXPECT_EQ(segmentsOf(Q.getSegments()), (std::vector<tnSegment*>{c.segment, d.segment}));
}

// A removed pair no longer guards its segments, so they leave the list with it.
TEST_F(CollisionQueue, SegmentOfARemovedPairNeverDanglesInTheList)
{
    fourBoxes();
    Q.add(a.segment, b.segment);
    Q.add(b.segment, c.segment);
    Q.rebuild();
    Q.remove(a.segment, b.segment);
    // No rebuild comes between the remove and this delete, so a list that still held a would now
    // hold a dangling pointer.
    delete a.segment;
    EXPECT_EQ(segmentsOf(Q.getSegments()), (std::vector<tnSegment*>{b.segment, c.segment}));
    std::vector<tnSegment*> visited;
    // accessSegments takes a plain function, and a lambda that captures cannot become one, so the
    // lambda reaches the local vector through a static pointer.
    static std::vector<tnSegment*>* seen = nullptr;
    seen = &visited;
    Q.accessSegments([](tnSegment* s) {
        seen->push_back(s);
        return 1;
    });
    EXPECT_EQ(visited, (std::vector<tnSegment*>{b.segment, c.segment}));
}

// The host may delete segments from its callbacks; the rest of the walk skips them.
TEST_F(CollisionQueue, CallbacksMayDeleteSegmentsWhileTheQueueReports)
{
    fourBoxes();
    // Static so that lambdas without a capture can reach it.
    static tnSegmentImp* doomed = nullptr;
    doomed = c.segment;
    Q.add(a.segment, b.segment);
    Q.add(c.segment, d.segment);
    Q.rebuild();
    Q.setDisplay(32);
    Q.setFaceCB([](tnSegment* s, std::list<int>* faces, int colliding) {
        // Runs on the first report only, since the pointer is cleared after the delete. That is
        // a's turn, so c goes before its own comes.
        if (doomed != nullptr) {
            delete doomed;
            doomed = nullptr;
        }
        return faceCB(s, faces, colliding);
    });
    EXPECT_EQ(Q.update(), 1);
    ASSERT_EQ(reports.size(), 3u);  // a (which deleted c), b, d
    // d is still reported though its only pair went with c.
    EXPECT_EQ(reports[2].segment, d.segment);
    EXPECT_EQ(pairCount(), 1);

    // Deleting b ends the last pair, so a leaves the list too; b's turn is skipped.
    doomed = b.segment;
    static int visits = 0;
    Q.accessSegments([](tnSegment*) {
        // Counts the visit to a; the delete that follows has to keep the walk from reaching b.
        visits++;
        delete doomed;
        doomed = nullptr;
        return 1;
    });
    EXPECT_EQ(visits, 1);
    EXPECT_EQ(Q.getSegments(), nullptr);
}

TEST_F(CollisionQueue, SimulationStepUpdatesAnActiveQueue)
{
    fourBoxes();
    Q.add();
    tnSim::setSimulationMode(1);
    tnSim::advance();
    // The overlapping pair is queued, but an inactive queue is not updated by the step, so the
    // count stays 0.
    EXPECT_EQ(Q.getNumCollisions(), 0);
    Q.setActive(1);
    tnSim::advance();
    EXPECT_EQ(Q.getNumCollisions(), 1);
}

TEST_F(CollisionQueue, PlaybackFrameUpdatesAnActiveQueue)
{
    fourBoxes();
    Q.add();
    // Declared before the controller that points to it, so it is destroyed after it.
    tnTimeline timeline;
    tnPlaybackController playback;
    playback.timeline = &timeline;
    playback.lastFrame = 10;
    playback.step();
    // As with the simulation step, a frame leaves an inactive queue alone; the same call counts
    // the a-b overlap once the queue is active.
    EXPECT_EQ(Q.getNumCollisions(), 0);
    Q.setActive(1);
    playback.step();
    EXPECT_EQ(Q.getNumCollisions(), 1);
}
