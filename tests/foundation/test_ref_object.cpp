/*
 * Checks when a reference-counted record dies as it joins and leaves lists. A record may sit on
 * several lists at once; detaching it takes it off one list or, given null, off all of them, and
 * its keep flag and detach behaviour then decide whether it is deleted. The record types log their
 * address in deleted() as they are destroyed, and the tests ask gone() about that address without
 * touching the freed record. releaseNode plays the part of an owner that goes away with records
 * still attached.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "gList.h"
#include "ObjectRecords.h"
#include "tnRefObject.h"

namespace {

// A record with no destructor logic of its own, like a non-uniform scale.
struct Plain : tnRefObject {
    explicit Plain(int behavior = 0) : tnRefObject(2599) { set_detach_behavior(behavior); }
    ~Plain() override { deleted().insert(this); }
};

// A record that leaves its lists when deleted directly, like a posture.
struct PostureRecord : tnRefObject {
    PostureRecord() : tnRefObject(52) { set_detach_behavior(1); }
    ~PostureRecord() override
    {
        deleted().insert(this);
        // Must come before the detach: a record that is not kept is deleted on leaving its lists,
        // which here would destroy it a second time from within its own destructor.
        setKeep(1);
        detach(nullptr);
    }
};

// A record that leaves every list whatever it is detached from, like a collision pair.
struct PairRecord : tnRefObject {
    PairRecord() : tnRefObject(4) {}
    ~PairRecord() override
    {
        deleted().insert(this);
        setKeep(1);
        detach(nullptr);
    }
    // Replaces the given list by null, so leaving any one list means leaving them all, whatever
    // the detach behaviour says.
    void detach(gList**) override { tnRefObject::detach(nullptr); }
};

std::vector<void*> walkData(gList* list)
{
    std::vector<void*> out;
    // Passing null as the position starts the walk; passing a node gives the one after it.
    for (gList* node = gList::iterator(list, nullptr); node; node = gList::iterator(list, node))
        out.push_back(node->data);
    return out;
}

using Records = std::vector<void*>;

// What a dying node does with its attached records.
void releaseNode(gList** attached)
{
    // Taken first because each detach removes nodes from the very list being walked and may delete
    // the record.
    std::vector<void*> snapshot = walkData(*attached);
    for (void* datum : snapshot) {
        tnRefObject* record = static_cast<tnRefObject*>(datum);
        // Cleared before the detach, or a kept record would leave the list and stay allocated with
        // nobody to delete it.
        record->setKeep(0);
        record->detach(attached);
    }
    gList::destroy(attached, nullptr);
}

struct RefObjectTest : ::testing::Test {
    gList* a = nullptr;
    gList* b = nullptr;
    gList* c = nullptr;
    // The log outlives a single test, and the allocator may hand out an old address again, which
    // would make a live record look gone.
    void SetUp() override { deleted().clear(); }
    void TearDown() override
    {
        gList::destroy(&a, nullptr);
        gList::destroy(&b, nullptr);
        gList::destroy(&c, nullptr);
    }
};

TEST_F(RefObjectTest, StartsUnkeptWithItsKindAndValidityMark)
{
    Plain* record = new Plain;
    EXPECT_EQ(record->getKind(), 2599);
    EXPECT_EQ(record->getValidity(), 12345);
    EXPECT_EQ(record->getDetachBehavior(), 0);
    EXPECT_EQ(record->getKeep(), 0);
    record->detach(nullptr);  // on no list: it goes at once
    EXPECT_TRUE(gone(record));
}

TEST_F(RefObjectTest, LeavingItsOneListDeletesItWhateverElseTheListHolds)
{
    Plain* first = new Plain;
    Plain* record = new Plain;
    Plain* last = new Plain;
    first->attach(&a);
    record->attach(&a);
    last->attach(&a);
    EXPECT_EQ(walkData(a), (Records{first, record, last}));
    record->detach(&a);
    EXPECT_TRUE(gone(record));
    EXPECT_EQ(walkData(a), (Records{first, last}));
    first->detach(nullptr);
    last->detach(nullptr);
    // Removing the last record sets the head pointer itself to null, which is why lists are passed
    // by address.
    EXPECT_EQ(a, nullptr);
}

TEST_F(RefObjectTest, DetachingFromAListThatDoesNotHoldItChangesNothing)
{
    Plain* record = new Plain;
    record->attach(&a);
    // The record is still on a, so this must neither unlink nor delete it.
    record->detach(&b);
    EXPECT_FALSE(gone(record));
    EXPECT_EQ(walkData(a), (Records{record}));
    record->detach(&a);
    EXPECT_TRUE(gone(record));
}

TEST_F(RefObjectTest, WithBehaviourZeroItDiesWithItsLastList)
{
    Plain* record = new Plain(0);
    gList** lists[] = {&a, &b};
    record->attach(lists, 2);
    EXPECT_EQ(walkData(a), (Records{record}));
    EXPECT_EQ(walkData(b), (Records{record}));
    // One of two lists is left, so the record lives on; the second detach takes the last one and
    // deletes it.
    record->detach(&a);
    EXPECT_FALSE(gone(record));
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(walkData(b), (Records{record}));
    record->detach(&b);
    EXPECT_TRUE(gone(record));
    EXPECT_EQ(b, nullptr);
}

TEST_F(RefObjectTest, WithBehaviourOneItDiesWithItsFirstList)
{
    Plain* other = new Plain;
    other->attach(&b);
    Plain* record = new Plain(1);
    gList** lists[] = {&a, &b};
    record->attach(lists, 2);
    // Behaviour 1 makes the first departure final: the record is taken off b as well before it is
    // deleted, and the other record on b stays.
    record->detach(&a);
    EXPECT_TRUE(gone(record));
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(walkData(b), (Records{other}));
    other->detach(&b);
}

TEST_F(RefObjectTest, KeptRecordLeavesEveryListAndStaysAllocated)
{
    Plain* record = new Plain;
    gList** lists[] = {&a, &b, &c};
    record->attach(lists, 3);
    record->setKeep(1);
    record->detach(nullptr);
    EXPECT_FALSE(gone(record));
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(b, nullptr);
    EXPECT_EQ(c, nullptr);
    EXPECT_EQ(record->getValidity(), 12345);
    // Once kept and on no list, the record is the caller's to delete; the single log entry shows
    // that it was destroyed just once.
    delete record;
    EXPECT_EQ(deleted().size(), 1u);
}

TEST_F(RefObjectTest, KeptRecordSurvivesLeavingItsOwnerList)
{
    Plain* record = new Plain;
    record->attach(&a);
    // Leaving the last list would otherwise delete the record.
    record->setKeep(1);
    record->detach(&a);
    EXPECT_FALSE(gone(record));
    EXPECT_EQ(a, nullptr);
    // Clearing the flag deletes nothing by itself; it takes another detach for the record to go.
    record->setKeep(0);
    record->detach(nullptr);  // now on nothing: it goes
    EXPECT_TRUE(gone(record));
}

TEST_F(RefObjectTest, DyingNodeEndsItsPostures)
{
    PostureRecord* postures[] = {new PostureRecord, new PostureRecord, new PostureRecord};
    for (PostureRecord* posture : postures) {
        posture->setKeep(1);  // the node clears it
        posture->attach(&a);
    }
    releaseNode(&a);
    for (PostureRecord* posture : postures)
        EXPECT_TRUE(gone(posture));
    EXPECT_EQ(a, nullptr);
}

TEST_F(RefObjectTest, DyingSegmentEndsEveryNonUniformScale)
{
    Plain* other = new Plain;  // on another segment: untouched
    other->attach(&b);
    std::vector<Plain*> scales = {new Plain, new Plain, new Plain};
    for (Plain* scale : scales)
        scale->attach(&a);
    releaseNode(&a);
    for (Plain* scale : scales)
        EXPECT_TRUE(gone(scale));
    EXPECT_FALSE(gone(other));
    EXPECT_EQ(walkData(b), (Records{other}));
    other->detach(&b);
}

TEST_F(RefObjectTest, RecordOnTwoNodesOutlivesTheFirstWithBehaviourZero)
{
    Plain* record = new Plain(0);
    gList** lists[] = {&a, &b};
    record->attach(lists, 2);
    // The keep flag is cleared here too, but with behaviour 0 the place on b is enough to hold the
    // record.
    releaseNode(&a);
    EXPECT_FALSE(gone(record));
    EXPECT_EQ(walkData(b), (Records{record}));
    releaseNode(&b);
    EXPECT_TRUE(gone(record));
}

TEST_F(RefObjectTest, OverriddenDetachEndsAPairWithEitherSegment)
{
    PairRecord* pair = new PairRecord;
    Plain* bystander = new Plain;
    bystander->attach(&b);
    gList** lists[] = {&a, &b};
    pair->attach(lists, 2);
    // Only list a is released, yet the overridden detach takes the pair off b too, so b is not
    // left pointing at a deleted record.
    releaseNode(&a);
    EXPECT_TRUE(gone(pair));
    EXPECT_EQ(walkData(b), (Records{bystander}));
    bystander->detach(&b);
}

TEST_F(RefObjectTest, DirectDeleteLeavesEveryList)
{
    PostureRecord* posture = new PostureRecord;
    posture->attach(&a);
    Plain* scale = new Plain;  // has no destructor logic: the base takes it off
    gList** lists[] = {&b, &c};
    scale->attach(lists, 2);
    Plain* kept = new Plain;
    kept->attach(&c);
    // The posture unlinks itself in its own destructor, while the scale relies on the base class.
    // Either way no list may keep a node for the dead record, and the kept neighbour on c must
    // remain.
    delete posture;
    delete scale;
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(b, nullptr);
    EXPECT_EQ(walkData(c), (Records{kept}));
    kept->detach(&c);
}

}  // namespace
