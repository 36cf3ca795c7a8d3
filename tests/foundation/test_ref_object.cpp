#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "gList.h"
#include "tnRefObject.h"

namespace {

std::set<const void*>& deleted()
{
    static std::set<const void*> records;
    return records;
}

// A record with no destructor logic of its own, like a non-uniform scale.
struct Plain : tnRefObject {
    explicit Plain(int behavior = 0) : tnRefObject(2599) { set_detach_behavior(behavior); }
    ~Plain() override { deleted().insert(this); }
};

// A record that leaves its lists when deleted directly, like a posture.
struct Posture : tnRefObject {
    Posture() : tnRefObject(52) { set_detach_behavior(1); }
    ~Posture() override
    {
        deleted().insert(this);
        setKeep(1);
        detach(nullptr);
    }
};

// A record that leaves every list whatever it is detached from, like a collision pair.
struct Pair : tnRefObject {
    Pair() : tnRefObject(4) {}
    ~Pair() override
    {
        deleted().insert(this);
        setKeep(1);
        detach(nullptr);
    }
    void detach(gList**) override { tnRefObject::detach(nullptr); }
};

bool gone(const void* record) { return deleted().count(record) != 0; }

std::vector<void*> walk(gList* list)
{
    std::vector<void*> out;
    for (gList* node = gList::iterator(list, nullptr); node; node = gList::iterator(list, node))
        out.push_back(node->data);
    return out;
}

using Records = std::vector<void*>;

// What a dying node does with its attached records.
void releaseNode(gList** attached)
{
    std::vector<void*> snapshot = walk(*attached);
    for (void* datum : snapshot) {
        tnRefObject* record = static_cast<tnRefObject*>(datum);
        record->setKeep(0);
        record->detach(attached);
    }
    gList::destroy(attached, nullptr);
}

struct RefObjectTest : ::testing::Test {
    gList* a = nullptr;
    gList* b = nullptr;
    gList* c = nullptr;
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
    EXPECT_EQ(walk(a), (Records{first, record, last}));
    record->detach(&a);
    EXPECT_TRUE(gone(record));
    EXPECT_EQ(walk(a), (Records{first, last}));
    first->detach(nullptr);
    last->detach(nullptr);
    EXPECT_EQ(a, nullptr);
}

TEST_F(RefObjectTest, DetachingFromAListThatDoesNotHoldItChangesNothing)
{
    Plain* record = new Plain;
    record->attach(&a);
    record->detach(&b);
    EXPECT_FALSE(gone(record));
    EXPECT_EQ(walk(a), (Records{record}));
    record->detach(&a);
    EXPECT_TRUE(gone(record));
}

TEST_F(RefObjectTest, WithBehaviourZeroItDiesWithItsLastList)
{
    Plain* record = new Plain(0);
    gList** lists[] = {&a, &b};
    record->attach(lists, 2);
    EXPECT_EQ(walk(a), (Records{record}));
    EXPECT_EQ(walk(b), (Records{record}));
    record->detach(&a);
    EXPECT_FALSE(gone(record));
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(walk(b), (Records{record}));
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
    record->detach(&a);
    EXPECT_TRUE(gone(record));
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(walk(b), (Records{other}));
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
    delete record;
    EXPECT_EQ(deleted().size(), 1u);
}

TEST_F(RefObjectTest, KeptRecordSurvivesLeavingItsOwnerList)
{
    Plain* record = new Plain;
    record->attach(&a);
    record->setKeep(1);
    record->detach(&a);
    EXPECT_FALSE(gone(record));
    EXPECT_EQ(a, nullptr);
    record->setKeep(0);
    record->detach(nullptr);  // now on nothing: it goes
    EXPECT_TRUE(gone(record));
}

TEST_F(RefObjectTest, DyingNodeEndsItsPostures)
{
    Posture* postures[] = {new Posture, new Posture, new Posture};
    for (Posture* posture : postures) {
        posture->setKeep(1);  // the node clears it
        posture->attach(&a);
    }
    releaseNode(&a);
    for (Posture* posture : postures)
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
    EXPECT_EQ(walk(b), (Records{other}));
    other->detach(&b);
}

TEST_F(RefObjectTest, RecordOnTwoNodesOutlivesTheFirstWithBehaviourZero)
{
    Plain* record = new Plain(0);
    gList** lists[] = {&a, &b};
    record->attach(lists, 2);
    releaseNode(&a);
    EXPECT_FALSE(gone(record));
    EXPECT_EQ(walk(b), (Records{record}));
    releaseNode(&b);
    EXPECT_TRUE(gone(record));
}

TEST_F(RefObjectTest, OverriddenDetachEndsAPairWithEitherSegment)
{
    Pair* pair = new Pair;
    Plain* bystander = new Plain;
    bystander->attach(&b);
    gList** lists[] = {&a, &b};
    pair->attach(lists, 2);
    releaseNode(&a);
    EXPECT_TRUE(gone(pair));
    EXPECT_EQ(walk(b), (Records{bystander}));
    bystander->detach(&b);
}

TEST_F(RefObjectTest, DirectDeleteLeavesEveryList)
{
    Posture* posture = new Posture;
    posture->attach(&a);
    Plain* scale = new Plain;  // has no destructor logic: the base takes it off
    gList** lists[] = {&b, &c};
    scale->attach(lists, 2);
    Plain* kept = new Plain;
    kept->attach(&c);
    delete posture;
    delete scale;
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(b, nullptr);
    EXPECT_EQ(walk(c), (Records{kept}));
    kept->detach(&c);
}

}  // namespace
