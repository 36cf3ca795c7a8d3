/*
 * Exercises a circular doubly linked list whose handle points at the last node, so that its next
 * node is the first, and an empty list is a null pointer. Small integers disguised as pointers
 * serve as data, and walk() turns a list back into a vector for comparison. Callbacks are plain
 * functions without a context of their own, so they record into globals that are cleared before
 * use. The later tests change lists at random, from fixed seeds, and compare snapshots with copies
 * and indexed lookups with a plain walk.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <random>
#include <utility>
#include <vector>

#include "gList.h"

namespace {

// The integers are only stored and compared as addresses and must never be dereferenced. p(0) is a
// null datum, which the random tests also put into their lists.
void* p(intptr_t v) { return reinterpret_cast<void*>(v); }
intptr_t v(void* datum) { return reinterpret_cast<intptr_t>(datum); }

// A list holding the small integers given, appended in order.
gList* make(std::initializer_list<intptr_t> values)
{
    // A list begins as a null pointer, and appending moves the pointer to the new last node. After
    // make({1, 2, 3}) it points at the node holding 3.
    gList* list = nullptr;
    for (intptr_t value : values)
        appendcirclist(&list, p(value));
    return list;
}

std::vector<intptr_t> walk(gList* list)
{
    std::vector<intptr_t> out;
    // Passing null as the current node asks for the first node, and passing the last node returns
    // null. The loop therefore also ends at once for an empty list.
    for (gList* node = gList::iterator(list, nullptr); node; node = gList::iterator(list, node))
        out.push_back(v(node->getData()));
    return out;
}

using IntValues = std::vector<intptr_t>;

std::vector<intptr_t> released;
int recordRelease(void* datum)
{
    released.push_back(v(datum));
    return 0;
}

// A test leaves the lists it wants freed in list and other. TearDown also runs after a failed
// ASSERT and copes with lists that are still null.
struct ListTest : ::testing::Test {
    gList* list = nullptr;
    gList* other = nullptr;
    void SetUp() override { released.clear(); }
    void TearDown() override
    {
        // No release function is passed, because the data are not real objects and there is
        // nothing to free but the nodes.
        killcirclist(&list, nullptr);
        killcirclist(&other, nullptr);
    }
};

TEST_F(ListTest, IteratorWalksFirstToLastAndStopsAtTheLastNode)
{
    EXPECT_EQ(gList::iterator(nullptr, nullptr), nullptr);
    list = make({1, 2, 3});
    EXPECT_EQ(v(gList::iterator(list, nullptr)->data), 1);
    EXPECT_EQ(gList::iterator(list, list), nullptr);  // the list pointer is the last node
    EXPECT_EQ(v(list->data), 3);
    EXPECT_EQ(walk(list), (IntValues{1, 2, 3}));
    // The ring closes: the first node's prev leads back to the last node.
    EXPECT_EQ(list->next->prev, list);
}

TEST_F(ListTest, InsertPutsTheDatumFirst)
{
    // The first insertion into an empty list makes a node that is its own neighbour on both sides.
    // The next one goes in front of it without moving the list pointer, so 5 stays last until 6 is
    // appended.
    insertcirclist(&list, p(5));
    EXPECT_EQ(list->next, list);
    EXPECT_EQ(list->prev, list);
    EXPECT_EQ(walk(list), (IntValues{5}));
    insertcirclist(&list, p(4));
    appendcirclist(&list, p(6));
    EXPECT_EQ(walk(list), (IntValues{4, 5, 6}));
}

TEST_F(ListTest, DeleteNodeKeepsTheRestInOrder)
{
    list = make({1, 2, 3});
    gList* middle = circlistnth(list, 1);
    // The node removed is the one the list pointer names, so the pointer has to step back to the
    // previous node. Stepping forward would make 1 the last node and the order 2, 1.
    gList::deleteNode(&list, list, recordRelease);
    EXPECT_EQ(list, middle);
    EXPECT_EQ(walk(list), (IntValues{1, 2}));
    EXPECT_EQ(released, (IntValues{3}));

    gList* single = make({9});
    EXPECT_EQ(gList::deleteNode(&single, single, nullptr), 1);
    // Removing the only node must set the caller's pointer to null, as it would otherwise name
    // freed memory.
    EXPECT_EQ(single, nullptr);
    EXPECT_EQ(gList::deleteNode(&list, nullptr, nullptr), 0);
}

TEST_F(ListTest, DestroyReleasesEveryDatumInOrder)
{
    // An empty list and a missing list address both return 0 without calling the release function.
    // A list that held something returns 1 and is null afterwards.
    EXPECT_EQ(gList::destroy(&list, recordRelease), 0);
    EXPECT_TRUE(released.empty());
    EXPECT_EQ(gList::destroy(nullptr, recordRelease), 0);

    list = make({1, 2, 3});
    EXPECT_EQ(gList::destroy(&list, recordRelease), 1);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(released, (IntValues{1, 2, 3}));
}

TEST_F(ListTest, LengthAndNth)
{
    EXPECT_EQ(circlistlength(nullptr), 0);
    EXPECT_EQ(circlistnth(nullptr, 0), nullptr);
    list = make({1, 2, 3});
    EXPECT_EQ(circlistlength(list), 3);
    EXPECT_EQ(v(circlistnth(list, 0)->data), 1);
    EXPECT_EQ(v(circlistnth(list, 2)->data), 3);
    // An index outside the list, here 5 and -1 for three nodes, gives the last node and not null.
    // Only an empty list gives null.
    EXPECT_EQ(circlistnth(list, 5), list);
    EXPECT_EQ(circlistnth(list, -1), list);
}

int compareValues(const void* a, const void* b)
{
    // As with qsort, the comparator receives the addresses of the data slots, so each argument
    // needs one dereference before the values can be compared.
    intptr_t x = v(*static_cast<void* const*>(a));
    intptr_t y = v(*static_cast<void* const*>(b));
    // Yields -1, 0 or 1 without a subtraction, which could overflow for values far apart.
    return (x > y) - (x < y);
}

int comparatorCalls = 0;
int countingCompare(const void* a, const void* b)
{
    ++comparatorCalls;
    return compareValues(a, b);
}

TEST_F(ListTest, SortMovesDataNotNodes)
{
    list = make({3, 1, 2});
    gList* first = circlistnth(list, 0);
    EXPECT_EQ(sortcirclist(list, compareValues), 3);
    EXPECT_EQ(walk(list), (IntValues{1, 2, 3}));
    // The first node is still the same node, though it now holds 1 where it held 3. Code that
    // keeps a node pointer across a sort therefore finds a different datum in it.
    EXPECT_EQ(circlistnth(list, 0), first);

    other = make({7});
    comparatorCalls = 0;
    // The sort returns the number of elements. With a single one there is nothing to compare, so
    // the comparator is not called.
    EXPECT_EQ(other->sort(countingCompare), 1);
    EXPECT_EQ(comparatorCalls, 0);
    EXPECT_EQ(sortcirclist(nullptr, compareValues), 0);
}

TEST_F(ListTest, ConcatPutsTheSecondListFirst)
{
    list = make({1, 2});
    gList* lastOfA = list;
    // The second list is linked in ahead of the first, so the node holding 2 stays last and the
    // list pointer does not move. Its nodes now belong to list and must not be freed separately.
    concatcirclist(&list, make({3, 4}));
    EXPECT_EQ(list, lastOfA);
    EXPECT_EQ(walk(list), (IntValues{3, 4, 1, 2}));
    EXPECT_EQ(gList::concat(&list, nullptr), 0);

    gList* b = make({5});
    concatcirclist(&other, b);
    // Joining onto an empty list simply adopts the second one, so TearDown frees it through other.
    EXPECT_EQ(other, b);
}

struct MoveCase {
    IntValues src;
    IntValues dest;
    intptr_t datum;
    IntValues srcAfter;
    IntValues destAfter;
};

// The datum always enters the destination at the front. Taking the source's last node leaves the
// pointer on the node after it, so {1, 2, 3} without 3 walks as 2, 1. That differs from
// deleteNode, which keeps the order.
TEST_F(ListTest, MoveDataBetweenLists)
{
    const MoveCase cases[] = {
        {{1, 2, 3}, {}, 3, {2, 1}, {3}},
        {{1, 2, 3}, {}, 2, {1, 3}, {2}},
        {{1, 2, 3}, {7, 8}, 2, {1, 3}, {2, 7, 8}},
        {{4}, {7}, 4, {}, {4, 7}},
    };
    for (const MoveCase& c : cases) {
        gList* src = nullptr;
        gList* dest = nullptr;
        for (intptr_t x : c.src)
            appendcirclist(&src, p(x));
        for (intptr_t x : c.dest)
            appendcirclist(&dest, p(x));
        // The destination comes before the source, as in an assignment.
        movecirclistelement(&dest, &src, p(c.datum));
        EXPECT_EQ(walk(src), c.srcAfter) << "moving " << c.datum;
        EXPECT_EQ(walk(dest), c.destAfter) << "moving " << c.datum;
        killcirclist(&src, nullptr);
        killcirclist(&dest, nullptr);
    }
}

TEST_F(ListTest, MoveFromAnEmptyOrWrongSourceChangesNothing)
{
    other = make({7});
    // A move that finds no such datum in the source returns 0. It must not create a node in the
    // destination either.
    EXPECT_EQ(gList::moveData(&other, &list, p(7)), 0);
    EXPECT_EQ(walk(other), (IntValues{7}));
    list = make({1});
    EXPECT_EQ(gList::moveData(&other, &list, p(2)), 0);
    EXPECT_EQ(walk(list), (IntValues{1}));
    EXPECT_EQ(walk(other), (IntValues{7}));
}

TEST_F(ListTest, AddIsASetByPointer)
{
    addcirclist(&list, p(1));
    // The second 1 is already in the list and is ignored; new data go to the end.
    addcirclist(&list, p(1));
    addcirclist(&list, p(2));
    EXPECT_EQ(walk(list), (IntValues{1, 2}));
}

std::vector<std::pair<intptr_t, intptr_t>> compared;
int matchAtLeast(int* datum, void* key)
{
    compared.emplace_back(v(datum), v(key));
    // Follows the strcmp convention, where 0 means a match.
    return v(datum) >= v(key) ? 0 : 1;
}

TEST_F(ListTest, FindPassesDatumThenKeyAndReturnsTheFirstMatch)
{
    list = make({1, 5, 7});
    // With a null comparator the data are matched by pointer value alone.
    EXPECT_EQ(findcirclistnode(list, p(5), nullptr), circlistnth(list, 1));
    EXPECT_EQ(findcirclistnode(list, p(4), nullptr), nullptr);
    EXPECT_EQ(findcirclistnode(nullptr, p(1), nullptr), nullptr);

    compared.clear();
    EXPECT_EQ(v(findcirclistdata(list, p(4), matchAtLeast)), 5);
    // The search stops at its first match: 1 is tried and rejected, 5 is accepted because 5 >= 4,
    // and 7 is never looked at.
    EXPECT_EQ(compared, (std::vector<std::pair<intptr_t, intptr_t>>{{1, 4}, {5, 4}}));
    EXPECT_EQ(findcirclistdata(list, p(9), matchAtLeast), nullptr);
}

TEST_F(ListTest, DeleteDataRemovesOnlyTheFirstMatch)
{
    list = make({1, 2, 1});
    // Of the two nodes holding 1 only the first goes, and its datum is released once. The return
    // value tells whether anything was removed.
    EXPECT_EQ(deletecirclistdata(&list, p(1), nullptr, recordRelease), 1);
    EXPECT_EQ(walk(list), (IntValues{2, 1}));
    EXPECT_EQ(released, (IntValues{1}));
    EXPECT_EQ(deletecirclistdata(&list, p(9), nullptr, recordRelease), 0);
}

std::vector<std::pair<intptr_t, void**>> visits;
int recordVisit(void* datum, void** args)
{
    visits.emplace_back(v(datum), args);
    return 0;
}

TEST_F(ListTest, ApplyVisitsEveryDatumWithTheArguments)
{
    other = make({1});
    EXPECT_EQ(other->applyFunc(nullptr, nullptr), 0);
    list = make({1, 2});
    void* args[] = {p(42)};
    visits.clear();
    traversecirclistarg(list, recordVisit, args);
    traversecirclist(list, recordVisit);
    traversecirclist(nullptr, recordVisit);
    using Visit = std::pair<intptr_t, void**>;
    // The caller's args pointer reaches the callback as it is, and the variant without arguments
    // passes null. The traversal of the null list adds no entry.
    EXPECT_EQ(visits, (std::vector<Visit>{{1, args}, {2, args}, {1, nullptr}, {2, nullptr}}));
}

int ascending(const void* a, const void* b)
{
    const intptr_t x = v(*static_cast<void* const*>(a));
    const intptr_t y = v(*static_cast<void* const*>(b));
    return x < y ? -1 : x > y;
}

// The first node holding the key and how many do, by a walk.
std::pair<gList*, int> walked(gList* list, intptr_t key)
{
    gList* first = nullptr;
    int count = 0;
    for (gList* node = gList::iterator(list, nullptr); node; node = gList::iterator(list, node))
        if (v(node->getData()) == key) {
            first = first ? first : node;
            ++count;
        }
    return {first, count};
}

TEST_F(ListTest, ItemsReadTheListInPlaceFirstToLast)
{
    IntValues seen;
    for (void* datum : gListItems<void>(list))
        seen.push_back(v(datum));
    EXPECT_TRUE(seen.empty());
    list = make({1, 2, 3});
    for (void* datum : gListItems<void>(list))
        seen.push_back(v(datum));
    EXPECT_EQ(seen, walk(list));
}

// A walk that changes the list it walks, and now and then walks it again inside (which moves the
// shared stack of snapshots as it grows); the data seen, in order.
template <bool Shared>
void changingWalk(gList** list, int depth, std::mt19937& random, IntValues& seen)
{
    // Of 40 rolls, 0 to 11 append, 12 to 23 delete, 24 starts a nested walk and the rest do
    // nothing. Once the list holds 60 data, the low rolls fall through to the delete branch, which
    // bounds its growth.
    auto visit = [&](void* datum) {
        seen.push_back(v(datum));
        const unsigned roll = random() % 40;
        if (roll < 12 && circlistlength(*list) < 60)
            appendcirclist(list, p(static_cast<intptr_t>(random() % 50)));
        else if (roll < 24)
            deletecirclistdata(list, p(static_cast<intptr_t>(random() % 50)), nullptr, nullptr);
        else if (roll == 24 && depth < 3)
            changingWalk<Shared>(list, depth + 1, random, seen);
    };
    if constexpr (Shared) {
        // The generator is shared by the whole walk, so one datum seen differently would shift
        // every later roll. A small difference between the two kinds of snapshot thus spreads and
        // becomes visible in seen.
        for (void* datum : gListSnapshot<void>(*list))
            visit(datum);
    } else {
        for (void* datum : gList::snapshot<void>(*list))
            visit(datum);
    }
}

// The shared snapshots see what plain copies see, however the walks nest and change the list.
TEST_F(ListTest, SharedSnapshotsSeeWhatCopiesSee)
{
    size_t visits = 0;
    for (unsigned seed = 1; seed <= 20; ++seed) {
        IntValues copied, shared;
        for (bool useShared : {false, true}) {
            gList* walked = nullptr;
            for (intptr_t value = 0; value < 40; ++value)
                appendcirclist(&walked, p(value));
            // Both runs start from the same list and a generator with the same seed, so they
            // differ only in the kind of snapshot.
            std::mt19937 random(seed);
            if (useShared)
                changingWalk<true>(&walked, 0, random, shared);
            else
                changingWalk<false>(&walked, 0, random, copied);
            killcirclist(&walked, nullptr);
        }
        ASSERT_EQ(copied, shared) << "seed " << seed;
        visits += copied.size();
    }
    // Twenty outer walks over 40 data each make 800 visits; anything above that must come from
    // nested walks. Without this check the comparison could pass while never testing nesting.
    EXPECT_GT(visits, 20u * 40u);  // some walks nested
}

gList* indexed = nullptr;  // an indexed list's head lives as long as the process

// Through random changes of every kind, duplicates among them, an indexed list finds each datum's
// first node and counts it as a walk does.
TEST_F(ListTest, AnIndexedListFindsWhatAWalkFinds)
{
    // The index is tied to the address of the head variable, and it is asked for while the list is
    // still empty.
    gList::keepIndex(&indexed);
    std::mt19937 random(94);
    auto pick = [&random](int n) { return static_cast<intptr_t>(random() % static_cast<unsigned>(n)); };
    for (int step = 0; step < 3000; ++step) {
        // Only 12 different keys are used, so duplicates are frequent and the first node for a key
        // changes often.
        const intptr_t key = pick(12);
        switch (pick(11)) {
        case 0:
        case 1: appendcirclist(&indexed, p(key)); break;
        case 2: insertcirclist(&indexed, p(key)); break;
        case 3: deletecirclistdata(&indexed, p(key), nullptr, nullptr); break;
        case 4:
            if (indexed)
                deletecirclistnode(&indexed, circlistnth(indexed, static_cast<int>(pick(8))), nullptr);
            break;
        case 5: movecirclistelement(&other, &indexed, p(key)); break;
        case 6: movecirclistelement(&indexed, &other, p(key)); break;
        case 7: concatcirclist(&indexed, make({key, pick(12)})); break;
        case 8: sortcirclist(indexed, ascending); break;
        case 9:
            if (indexed) {
                // Writing to a node's data goes past the list functions, so the index cannot
                // notice it. reindex must be called before the next lookup.
                circlistnth(indexed, static_cast<int>(pick(8)))->data = p(key);
                gList::reindex(indexed);
            }
            break;
        default:
            // Emptying the list is kept rare, about one step in 44, so that it has time to fill.
            // The index must survive the head becoming null and being filled again.
            if (pick(4) == 0)
                killcirclist(&indexed, nullptr);
            else
                addcirclist(&indexed, p(key));
        }
        for (intptr_t k = 0; k < 12; ++k) {
            const std::pair<gList*, int> expected = walked(indexed, k);
            ASSERT_EQ(expected.first, findcirclistnode(indexed, p(k), nullptr)) << "step " << step;
            // countIndexed answers -1 when it has no index to read, which is also its answer while
            // the indexed list is empty. A key absent from a list with data counts 0.
            ASSERT_EQ(indexed ? expected.second : -1, gList::countIndexed(indexed, p(k))) << "step " << step;
            // Moving nodes to and from the indexed list must not make other an indexed list.
            ASSERT_EQ(-1, gList::countIndexed(other, p(k)));
        }
    }
    killcirclist(&indexed, nullptr);
}

}  // namespace
