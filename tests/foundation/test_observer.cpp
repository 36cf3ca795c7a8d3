/*
 * Exercises tnObserver, tnSubject and tnRefObserver with observers that write down what they are
 * told and when they are destroyed. A test attaches probes to a subject's "hiFreq" or "loFreq"
 * list, notifies or ends the subject, then compares the lists and the two logs, heard() and
 * deleted(), which the fixture clears first. An invalidated observer stays in memory until a purge
 * pass, so tests still read it after drop(). Names, types and the count of waiting observers are
 * kept library-wide, and several tests expect them untouched at their start, so those need a
 * process in which no earlier test made observers.
 */
#include <gtest/gtest.h>
#include <malloc.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// The __has_feature test sits in an #if of its own because a preprocessor that lacks the macro
// could not parse the call, even behind a defined() on the same line. Compilers that announce the
// sanitizer through __SANITIZE_ADDRESS__ are caught below; if both apply, the two definitions are
// identical and so allowed.
#define OBSERVER_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define OBSERVER_TEST_ASAN 1
#endif
#ifdef OBSERVER_TEST_ASAN
#include <sanitizer/allocator_interface.h>
#endif

#include <algorithm>
#include <chrono>
#include <iterator>
#include <list>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "Dstruct.h"
#include "gList.h"
#include "ObjectRecords.h"
#include "support/Instrumented.h"
#include "tnCallback.h"
#include "tnObject.h"
#include "tnObserver.h"
#include "tnSubject.h"
#include "tnTypeTable.h"

namespace {

// Recording observer. Tests make it with new and give it up through drop(), since its destructor
// is protected and neither a plain delete nor a local variable would compile in a test.
struct Probe : tnObserver {
    explicit Probe(const char* name, tnSubject* subject = nullptr,
                   updateProtocol protocol = UP_CHANGE, const char* type = nullptr)
        : tnObserver(name, type, subject, protocol)
    {
    }
    void update(updateProtocol protocol) override
    {
        // Logged before the base class acts, because tnObserver::update() ends the observer on
        // UP_GONE. The protocol is written as its number: 0 is UP_CHANGE and 1 is UP_GONE, so
        // "hi1:0" is a change heard by hi1.
        heard().push_back(std::string(getName()) + ":" + std::to_string(protocol));
        tnObserver::update(protocol);
    }
    void drop() { invalidate(); }

protected:
    // Stores the address alone, as a token to compare later; the object behind it is gone once
    // this returns.
    ~Probe() override { deleted().insert(this); }
};

// Counts the occurrences of an observer in both lists of its subject.
size_t listed(tnSubject& subject, tnObserver* observer)
{
    size_t n = 0;
    // UP_CHANGE is left out because getObservers() returns null for it, and the loop dereferences
    // what it gets.
    for (auto protocol : {tnObserver::UP_HIFREQ, tnObserver::UP_GONE}) {
        auto* list = subject.getObservers(protocol);
        n += std::count(list->begin(), list->end(), observer);
    }
    return n;
}

struct ObserverTest : ::testing::Test {
    void SetUp() override
    {
        heard().clear();
        deleted().clear();
    }
};

TEST_F(ObserverTest, AttachingWithChangeLeavesTheObserverOnNoList)
{
    tnSubject subject;
    // UP_CHANGE sets the observer's subject but puts it on neither list. The UP_GONE notification
    // below would reach both lists, so the empty log shows that the probe is on none.
    Probe* probe = new Probe("deaf", &subject, tnObserver::UP_CHANGE);
    EXPECT_EQ(probe->getSubject(), &subject);
    EXPECT_EQ(listed(subject, probe), 0u);
    subject.notify(tnObserver::UP_GONE);
    EXPECT_TRUE(heard().empty());
    EXPECT_EQ(subject.getObservers(tnObserver::UP_CHANGE), nullptr);
}

TEST_F(ObserverTest, ChangeReachesHiFreqOnlyAndGoneBothListsNewestFirst)
{
    struct Case {
        tnObserver::updateProtocol protocol;
        Heard expected;
    };
    // Attaching puts an observer at the front, so the order hi1, lo1, hi2, lo2 gives the lists
    // {hi2, hi1} and {lo2, lo1}. A change walks the first list; UP_GONE walks the first and then
    // the second.
    const Case cases[] = {
        {tnObserver::UP_CHANGE, {"hi2:0", "hi1:0"}},
        {tnObserver::UP_GONE, {"hi2:1", "hi1:1", "lo2:1", "lo1:1"}},
    };
    for (const Case& c : cases) {
        heard().clear();
        tnSubject subject;
        // The second case gets the plain names again because the first case's probes have been
        // ended by then. Were the old "hi1" still live, this one would be called "hi11" and the
        // expected text would not match.
        new Probe("hi1", &subject, tnObserver::UP_HIFREQ);
        new Probe("lo1", &subject, tnObserver::UP_GONE);
        new Probe("hi2", &subject, tnObserver::UP_HIFREQ);
        new Probe("lo2", &subject, tnObserver::UP_GONE);
        subject.notify(c.protocol);
        EXPECT_EQ(heard(), c.expected) << "protocol " << c.protocol;
        // The subject's end is heard by whoever is still attached; undo it for the next case.
        subject.invalid();
    }
}

TEST_F(ObserverTest, TwiceAttachedHearsTwiceAndDetachTakesLoFreqFirst)
{
    tnSubject subject;
    Probe* probe = new Probe("twice", &subject, tnObserver::UP_HIFREQ);
    subject.attach(probe, tnObserver::UP_HIFREQ);
    // The lists now hold the probe twice in hiFreq and once in loFreq. Each detach() removes a
    // single entry and looks in loFreq first, so the hiFreq size goes 2, 2, 1, 0 from here while
    // loFreq empties at the first call.
    subject.attach(probe, tnObserver::UP_GONE);
    subject.notify(tnObserver::UP_CHANGE);
    EXPECT_EQ(heard(), (Heard{"twice:0", "twice:0"}));

    // The list pointers are fetched once and read again after every detach, so the test also
    // relies on the subject keeping the same list objects.
    auto* hi = subject.getObservers(tnObserver::UP_HIFREQ);
    auto* lo = subject.getObservers(tnObserver::UP_GONE);
    subject.detach(probe);
    EXPECT_EQ(lo->size(), 0u);
    EXPECT_EQ(hi->size(), 2u);
    subject.detach(probe);
    EXPECT_EQ(hi->size(), 1u);
    subject.detach(probe);
    subject.detach(probe);  // in neither list: nothing
    EXPECT_EQ(hi->size(), 0u);
}

// Each observer has left its list before it is told that the subject goes.
struct Witness : tnObserver {
    explicit Witness(tnSubject* subject, updateProtocol protocol)
        : tnObserver("witness", nullptr, subject, protocol)
    {
    }
    void update(updateProtocol protocol) override
    {
        tnSubject* subject = getSubject();
        // 99 also stands for a subject that was already cleared. The 0 expected by the test
        // therefore proves two things: the subject could still be reached during the call, and
        // neither of its lists held this observer.
        stillListed = subject ? listed(*subject, this) : 99;
        told = protocol;
        // Must come last: the base class clears the subject on UP_GONE, after which there would be
        // no list left to count in.
        tnObserver::update(protocol);
    }
    size_t stillListed = 99;
    int told = -1;
};

TEST_F(ObserverTest, DyingSubjectTellsEachObserverAfterItLeftItsList)
{
    tnSubject* subject = new tnSubject;
    Witness* hi = new Witness(subject, tnObserver::UP_HIFREQ);
    Witness* lo = new Witness(subject, tnObserver::UP_GONE);
    // The witnesses outlive their subject. They are invalidated and wait for a purge, which is why
    // their fields can be read below and why two are counted as waiting.
    delete subject;
    for (Witness* w : {hi, lo}) {
        EXPECT_EQ(w->told, tnObserver::UP_GONE);
        EXPECT_EQ(w->stillListed, 0u);
        EXPECT_EQ(w->getSubject(), nullptr);
    }
    EXPECT_EQ(tnObserver::getNumberPurgeObservers(), 2);
}

TEST_F(ObserverTest, SameNamesAreNumbered)
{
    Probe* a = new Probe("probe");
    Probe* b = new Probe("probe");
    Probe* c = new Probe("probe");
    EXPECT_STREQ(a->getName(), "probe");
    EXPECT_STREQ(b->getName(), "probe1");
    EXPECT_STREQ(c->getName(), "probe2");
    EXPECT_EQ(tnObserver::find("probe1"), b);
    EXPECT_EQ(tnObserver::find("probe3"), nullptr);
    EXPECT_EQ(tnObserver::find(nullptr), nullptr);

    c->setName("probe");  // its own name is no clash
    // "probe" belongs to a and "probe1" to b, so the search for c ends at "probe2", the name it
    // already has. If its own name counted as taken, it would become "probe3".
    EXPECT_STREQ(c->getName(), "probe2");
    a->drop();  // a dead observer's name is free again
    Probe* d = new Probe("probe");
    EXPECT_STREQ(d->getName(), "probe");
}

// The first of wanted, wanted1, wanted2 ... that no other live observer bears.
std::string plainObserverName(const std::string& wanted, const tnObserver* self)
{
    std::set<std::string> others;
    // Stands in for the list while getList() is still null, which it is until the first observer
    // is made.
    const std::list<tnObserver*> none;
    for (tnObserver* observer : tnObserver::getList() ? *tnObserver::getList() : none)
        if (observer != self)
            others.insert(observer->getName());
    // One character of the buffer is kept for the terminating null.
    const size_t room = tnObserver::NAME_SIZE - 1;
    std::string candidate = wanted.substr(0, room);
    for (int counter = 1; others.count(candidate); ++counter) {
        const std::string number = std::to_string(counter);
        // The number replaces the tail of a name that would not fit, and a longer number cuts
        // deeper. With room for 5 characters, "wwwwwww" gives "wwwww", then "wwww1" up to "wwww9",
        // then "www10". A short name loses nothing, because substr() stops at its end.
        candidate = wanted.substr(0, room - number.size()) + number;
    }
    return candidate;
}

// Names that are numbered forms of others ("w1", "w12"), names long enough to be cut before their
// number, and names freed by drops and renames must give what a plain search gives.
TEST_F(ObserverTest, NumberedNamesMatchAPlainSearchAfterDropsAndRenames)
{
    const size_t room = tnObserver::NAME_SIZE - 1;
    // The three long names run into each other's numbered forms. The first number of full and of
    // cutOnce gives the same text, room - 1 letters and "1"; cutTwice with its first number equals
    // the eleventh form of both others.
    const std::string full(room, 'w'), cutOnce = full.substr(1), cutTwice = full.substr(2) + "1";
    const char* pool[] = {"w", "w1", "w12", "w1_", "", "7", "w2", "w1234567890",
                          full.c_str(), cutOnce.c_str(), cutTwice.c_str()};
    // The seed is fixed and the picks use a plain remainder, so a failing step number leads to the
    // same state on every run. The standard fixes the output of mt19937 but not that of its
    // distributions.
    std::mt19937 random(1215);
    auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
    std::vector<Probe*> live;
    for (int step = 0; step < 600; ++step) {
        const std::string wanted = pool[pick(std::size(pool))];
        const size_t action = live.empty() ? 0 : pick(3);
        if (action == 0) {
            // Computed before the probe is made, since the new probe would otherwise be in the
            // list and clash with itself. The rename branch passes the probe as self for the same
            // reason.
            const std::string expected = plainObserverName(wanted, nullptr);
            live.push_back(new Probe(wanted.c_str()));
            ASSERT_EQ(expected, live.back()->getName()) << "step " << step;
        } else if (action == 1) {
            Probe* probe = live[pick(live.size())];
            const std::string expected = plainObserverName(wanted, probe);
            probe->setName(wanted.c_str());
            ASSERT_EQ(expected, probe->getName()) << "step " << step;
        } else {
            const size_t at = pick(live.size());
            live[at]->drop();
            // A dropped probe must leave the vector, or a later step could rename a dead observer
            // and compare it with a search that no longer sees it.
            live.erase(live.begin() + static_cast<long>(at));
        }
    }
}

TEST_F(ObserverTest, ThousandsOfOneNameAreNumberedQuickly)
{
    const auto start = std::chrono::steady_clock::now();
    std::vector<Probe*> probes;
    // Probe i ends as "watch<i>". Trying each number against each observer would cost about the
    // sum of i * i, some 9,000,000,000 name comparisons for 3000 probes.
    for (int i = 0; i < 3000; ++i)
        probes.push_back(new Probe("watch"));
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_STREQ("watch", probes[0]->getName());
    EXPECT_STREQ("watch2999", probes[2999]->getName());
    // Every number tried scanned every observer: minutes here.
    if (!instrumentedBuild()) {
        // The time limit applies to ordinary builds; the names are checked in all of them.
        EXPECT_LT(seconds, 5.0);
    }
    probes[7]->drop();  // "watch7" is free again and is the lowest
    EXPECT_STREQ("watch7", (new Probe("watch"))->getName());
    EXPECT_STREQ("watch3000", (new Probe("watch"))->getName());
}

// Long names, cut before their number, and numbers freed low among many taken: every observer is
// named from what is known of the taken numbers, not by trying them all again.
TEST_F(ObserverTest, LongNamesAndFreedNumbersAreNumberedQuickly)
{
    const auto start = std::chrono::steady_clock::now();
    const std::string longName(tnObserver::NAME_SIZE + 100, 'x');
    std::vector<Probe*> probes;
    for (int i = 0; i < 4000; ++i)
        probes.push_back(new Probe(longName.c_str()));
    // These take the indices from 4000 on, so probes[4000] is "watch" and probes[4000 + i] is
    // "watch<i>". The drops below depend on that offset.
    for (int i = 0; i < 4000; ++i)
        probes.push_back(new Probe("watch"));
    for (int i = 1; i < 2000; ++i) {
        probes[size_t(4000 + i)]->drop();  // "watch<i>" is free again and is the lowest
        Probe* again = new Probe("watch");
        ASSERT_EQ(std::string("watch") + std::to_string(i), again->getName());
        // With the hole at i filled again, the next name must come from the top. For i = 1 the
        // numbers up to 3999 are taken, so it is "watch4000"; each round adds one more.
        ASSERT_STREQ(std::string("watch" + std::to_string(3999 + i)).c_str(),
                     (new Probe("watch"))->getName());
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const std::string cut(tnObserver::NAME_SIZE - 1, 'x');
    // A four-digit number costs the cut name its last four letters.
    EXPECT_EQ(cut.substr(0, cut.size() - 4) + "3999", probes[3999]->getName());
    if (!instrumentedBuild()) {
        EXPECT_LT(seconds, 1.0);
    }
}

// Bytes the process holds on the heap now.
size_t heapInUse()
{
#ifdef OBSERVER_TEST_ASAN
    // The sanitizer brings its own allocator, so the C library's figures would not show these
    // allocations.
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

// A dropped name is given back to each run of numbered names it could belong to ("w12": the 12th
// "w", the second "w1"); one made and dropped again and again by its own name must not leave a
// copy in a run each time.
TEST_F(ObserverTest, NamesMadeAndDroppedAgainLeaveTheNumberingAsItWas)
{
    std::vector<Probe*> taken;
    for (int i = 0; i < 3; ++i)
        taken.push_back(new Probe("w1"));  // "w1", "w11", "w12"
    // "w1", "w11" and "w12" are already taken, so these become "w", "w2" to "w10", then "w13" to
    // "w15". The run of "w" has thus passed 12, and dropping "w12" opens a hole in two runs at
    // once.
    for (int i = 0; i < 13; ++i)
        taken.push_back(new Probe("w"));
    ASSERT_STREQ("w12", taken[2]->getName());
    taken[2]->drop();
    // A probe that notes nothing when it goes, so that only the library's records can grow.
    struct Quiet : tnObserver {
        Quiet() : tnObserver("w12", nullptr, nullptr, UP_CHANGE) {}
        void drop() { invalidate(); }
    };
    auto cycle = [] {
        auto* probe = new Quiet;
        ASSERT_STREQ("w12", probe->getName());
        probe->drop();
        // Deletes the probe at once instead of waiting for a batch, so its own memory does not
        // count as growth.
        tnObserver::purge();
    };
    // A warm-up, so that what the library allocates once and keeps is already part of the first
    // reading.
    for (int i = 0; i < 1000; ++i)
        cycle();
    const size_t before = heapInUse();
    for (int i = 0; i < 100000; ++i)
        cycle();
    // The allowance is about 0.16 bytes per cycle over 100000 cycles, so even one small record
    // left behind each time would exceed it.
    EXPECT_LT(heapInUse(), before + 16384);
    // "w1" and "w11" are still held, so the hole at "w12" must have survived all those cycles as
    // the lowest free form.
    EXPECT_STREQ("w12", (new Probe("w1"))->getName());
}

TEST_F(ObserverTest, NamesOfAnyLengthFitTheirBufferAndStayUnique)
{
    const std::string longName(3000, 'x');
    Probe* a = new Probe(longName.c_str());
    Probe* b = new Probe(longName.c_str());
    const std::string cut(tnObserver::NAME_SIZE - 1, 'x');
    EXPECT_EQ(std::string(a->getName()), cut);
    EXPECT_EQ(std::string(b->getName()), cut.substr(0, cut.size() - 1) + "1");
    EXPECT_EQ(tnObserver::find(cut.c_str()), a);
    // The search text is not cut to the buffer size the way a new name is, so the long original
    // matches nothing.
    EXPECT_EQ(tnObserver::find(longName.c_str()), nullptr);

    // Longer than 127 characters is still found whole.
    const std::string medium(200, 'm');
    Probe* c = new Probe(medium.c_str());
    EXPECT_EQ(tnObserver::find(medium.c_str()), c);
    EXPECT_EQ(tnObserver::find(medium.substr(0, 127).c_str()), nullptr);
}

TEST_F(ObserverTest, TypeNamesAreRegisteredInTheObserverTypeTable)
{
    Probe* plain = new Probe("plain");
    Probe* typed = new Probe("typed", nullptr, tnObserver::UP_CHANGE, "probe type");
    // Type numbers follow the order of first use, and a known type name gets its old number back.
    // A null type means index 0, "tnObserver", so the first new name here gets 1.
    Probe* again = new Probe("again", nullptr, tnObserver::UP_CHANGE, "probe type");
    Probe* empty = new Probe("empty", nullptr, tnObserver::UP_CHANGE, "");
    tnTypeTable* table = tnObserver::getTypeTable();
    ASSERT_NE(table, nullptr);
    EXPECT_STREQ(table->getTableName(), "tnObserverTypeTable");
    EXPECT_EQ(tnTypeTable::findTable("tnObserverTypeTable"), table);
    EXPECT_EQ(plain->getTypeIndex(), 0);
    EXPECT_STREQ(plain->getTypeName(), "tnObserver");
    EXPECT_EQ(typed->getTypeIndex(), 1);
    EXPECT_STREQ(typed->getTypeName(), "probe type");
    EXPECT_EQ(again->getTypeIndex(), 1);
    EXPECT_EQ(empty->getTypeIndex(), 2);
    EXPECT_STREQ(empty->getTypeName(), "");
}

TEST_F(ObserverTest, ListsOfLiveObservers)
{
    EXPECT_EQ(tnObserver::getList(), nullptr);
    EXPECT_EQ(tnObserver::getObserverList(), nullptr);  // no observer was ever made

    Probe* first = new Probe("first");
    Probe* second = new Probe("second");
    Probe* third = new Probe("third");

    // getNames() puts its entries ahead of what the list already holds, oldest observer first.
    // They point into the observers' own name buffers, so they are good only as long as those
    // observers exist.
    std::list<char*> names{const_cast<char*>("earlier")};
    tnObserver::getNames(&names);
    tnObserver::getNames(nullptr);
    std::vector<std::string> got(names.begin(), names.end());
    EXPECT_EQ(got, (std::vector<std::string>{"first", "second", "third", "earlier"}));
    EXPECT_EQ(names.front(), first->getName());  // the buffer itself

    gList* list = tnObserver::getObserverList();
    std::vector<void*> walked;
    // Passing null asks for the first node, and a null result ends the walk. This list runs newest
    // first, the reverse of getNames().
    for (gList* n = gList::iterator(list, nullptr); n; n = gList::iterator(list, n))
        walked.push_back(n->data);
    EXPECT_EQ(walked, (std::vector<void*>{third, second, first}));

    first->drop();
    second->drop();
    third->drop();
    EXPECT_EQ(tnObserver::getObserverList(), nullptr);  // rebuilt: none is live
    // Unlike at the start of the test, getList() is no longer null once observers have existed; it
    // is empty.
    EXPECT_TRUE(tnObserver::getList()->empty());
}

TEST_F(ObserverTest, InvalidatedObserversArePurgedInBatchesAtTheSixteenth)
{
    std::vector<Probe*> probes;
    for (int i = 0; i < 16; ++i)
        probes.push_back(new Probe("batch"));
    for (int i = 0; i < 15; ++i)
        probes[i]->drop();
    probes[0]->drop();  // a second invalidation is harmless
    // Probe 0 was dropped twice but counts once. A double entry would make 16 here and set off the
    // pass one observer early.
    EXPECT_EQ(tnObserver::getNumberPurgeObservers(), 15);
    tick();
    EXPECT_EQ(tnObserver::getNumberPurgeObservers(), 15);
    EXPECT_TRUE(deleted().empty());

    probes[15]->drop();
    EXPECT_TRUE(deleted().empty());  // nothing before the pass
    tick();
    EXPECT_EQ(tnObserver::getNumberPurgeObservers(), 0);
    // After the pass these pointers lead to freed objects, so they may be looked up by address but
    // not followed.
    for (Probe* probe : probes)
        EXPECT_TRUE(gone(probe));
}

TEST_F(ObserverTest, PurgeWithNothingWaitingDoesNothing)
{
    EXPECT_EQ(tnObserver::getNumberPurgeObservers(), 0);
    tnObserver::purge();
    EXPECT_EQ(tnObserver::getNumberPurgeObservers(), 0);
}

TEST_F(ObserverTest, InvalidationDetachesEveryOccurrence)
{
    tnSubject subject;
    Probe* probe = new Probe("twice", &subject, tnObserver::UP_HIFREQ);
    subject.attach(probe, tnObserver::UP_GONE);
    probe->drop();
    // The probe stood once in each list, and both entries must go before the purge frees it. One
    // left behind would make the later notification call into freed memory.
    EXPECT_EQ(listed(subject, probe), 0u);
    tnObserver::purge();
    EXPECT_TRUE(gone(probe));
    subject.notify(tnObserver::UP_GONE);  // no freed observer is met
    EXPECT_TRUE(heard().empty());
}

TEST_F(ObserverTest, SetSubjectAttachesWithTheProtocol)
{
    tnSubject subject;
    // Made without a subject, so the attachment comes from setSubject() alone. UP_GONE selects
    // loFreq, where a change is not heard.
    Probe* probe = new Probe("late");
    probe->setSubject(&subject, tnObserver::UP_GONE);
    EXPECT_EQ(probe->getSubject(), &subject);
    EXPECT_EQ(subject.getObservers(tnObserver::UP_GONE)->front(), probe);
    subject.notify(tnObserver::UP_CHANGE);
    EXPECT_TRUE(heard().empty());
}

// What a motion does with the object it acts on.
struct Motion : tnObject {
    tnRefObserver* watch = nullptr;
    ~Motion() override
    {
        deleted().insert(this);
        if (watch)
            watch->destroy();
    }
};

TEST_F(ObserverTest, RefObserverDeletesItsObjectWhenTheSubjectGoes)
{
    tnObject* target = new tnObject;
    Motion* motion = new Motion;
    motion->setName("walk");
    // The observer takes its name from the object, here "walk", and joins the subject's loFreq
    // list.
    motion->watch = new tnRefObserver(target, motion);
    EXPECT_STREQ(motion->watch->getName(), "walk");
    EXPECT_STREQ(motion->watch->getTypeName(), "tnRefObserver");
    EXPECT_EQ(target->getObservers(tnObserver::UP_GONE)->front(), motion->watch);

    target->notify(tnObserver::UP_CHANGE);  // a change is not heard on "loFreq"
    EXPECT_FALSE(gone(motion));

    // Saved first, because deleting the target also deletes the motion that holds the pointer.
    tnRefObserver* watch = motion->watch;
    delete target;
    EXPECT_TRUE(gone(motion));
    EXPECT_EQ(watch->getSubject(), nullptr);
    EXPECT_EQ(watch->getObject(), nullptr);
    // The observer was ended by its subject and again by the motion's destructor, yet it waits
    // just once. A second entry would mean a second delete at the purge.
    EXPECT_EQ(tnObserver::getNumberPurgeObservers(), 1);
    EXPECT_EQ(tnObserver::find("walk"), nullptr);
}

TEST_F(ObserverTest, RefObserverOfADeadObjectLeavesItsSubject)
{
    tnObject target;
    Motion* motion = new Motion;
    motion->watch = new tnRefObserver(&target, motion);
    // The motion's destructor calls destroy(), which must take the observer off the target without
    // deleting the motion again.
    delete motion;  // the motion dies first: its observer leaves the target
    EXPECT_TRUE(target.getObservers(tnObserver::UP_GONE)->empty());
    EXPECT_EQ(tnObserver::getNumberPurgeObservers(), 1);
    deleted().clear();
}

// Deletes its subject when told of a change.
struct Destroyer : tnObserver {
    explicit Destroyer(tnObject* subject) : tnObserver("destroyer", nullptr, subject, UP_HIFREQ) {}
    void update(updateProtocol protocol) override
    {
        heard().push_back("destroyer:" + std::to_string(protocol));
        if (protocol == UP_CHANGE)
            delete static_cast<tnObject*>(getSubject());
        else
            tnObserver::update(protocol);
    }
};

TEST_F(ObserverTest, ObserverThatDeletesItsSubjectEndsTheWalk)
{
    tnObject* subject = new tnObject;
    new Probe("older", subject, tnObserver::UP_HIFREQ);
    new Destroyer(subject);
    // The newest observer is told first, so the destroyer acts while "older" is still to come.
    // Deleting the subject logs "destroyer:1" and "older:1" from inside the walk; notify() must
    // then stop, as its list no longer exists.
    subject->notify(tnObserver::UP_CHANGE);
    // The destroyer heard the change, then both heard the end; the older one no stale change.
    EXPECT_EQ(heard(), (Heard{"destroyer:0", "destroyer:1", "older:1"}));
}

TEST_F(ObserverTest, NotificationsAreTracedUnderTheNetSwitch)
{
    tnObject object;
    object.setFullName("bob", "arm");
    tnSubject plain;
    new Probe("watcher", &object, tnObserver::UP_HIFREQ);
    new Probe("keeper", &plain, tnObserver::UP_GONE, "keeper type");
    ASSERT_EQ(parsedebugs("net"), 1);
    // Capturing covers just the two notifications, so nothing printed while setting up or tearing
    // down gets into the comparison.
    testing::internal::CaptureStdout();
    object.notify(tnObserver::UP_CHANGE);
    plain.notify(tnObserver::UP_GONE);
    const std::string out = testing::internal::GetCapturedStdout();
    parsedebugs("net");
    // One line is expected for each observer told, with the list's name, the subject's full name
    // and the observer's name and type. A subject that is no tnObject has no name to print, hence
    // the placeholder.
    EXPECT_EQ(out,
              "tnSubject::notify: hiFreq [bob.arm] observer watcher/tnObserver\n"
              "tnSubject::notify: loFreq [<non-tnObject>] observer keeper/keeper type\n");
}

}  // namespace

// Attaching, detaching, invalidating observers and ending the lists at random, on subjects whose
// lists grow past the length at which they are indexed: the lists and the counts are what the
// plain lists, searched front to back, give.
TEST_F(ObserverTest, ListsAndCountsMatchAPlainScanOnRandomChanges)
{
    std::mt19937 random(44);
    std::vector<Probe*> probes;
    // No tick() or purge() may be added to the loops below. Probes that hear the end of a subject
    // can be waiting for deletion, and a pass would free objects that this vector still hands out.
    for (int i = 0; i < 40; i++)
        probes.push_back(new Probe(("p" + std::to_string(i)).c_str()));
    for (int round = 0; round < 4; round++) {
        tnSubject subject;
        std::list<tnObserver*> hi, lo;  // the model
        for (int step = 0; step < 1500; step++) {
            Probe* probe = probes[random() % probes.size()];
            // Out of ten values, five attach, three detach, one adds an observer that leaves
            // again, and the last ends the lists one time in twenty. Attaching with UP_CHANGE adds
            // no entry, so a step adds about 0.33 entries and removes at most 0.3, which lets the
            // lists grow between endings.
            const int action = static_cast<int>(random() % 10);
            if (action < 5) {
                const auto protocol = static_cast<tnObserver::updateProtocol>(random() % 3);
                subject.attach(probe, protocol);
                // The model follows the same rules as the subject: nothing for UP_CHANGE,
                // otherwise a new entry at the front.
                if (protocol != tnObserver::UP_CHANGE)
                    (protocol == tnObserver::UP_GONE ? lo : hi).push_front(probe);
            } else if (action < 8) {
                subject.detach(probe);
                // Removes one entry, the one nearest the front, and turns to hiFreq only when
                // loFreq has none.
                auto at = std::find(lo.begin(), lo.end(), probe);
                if (at != lo.end())
                    lo.erase(at);
                else if ((at = std::find(hi.begin(), hi.end(), probe)) != hi.end())
                    hi.erase(at);
            } else if (action == 8) {
                // One that leaves by itself takes every entry with it.
                Probe* leaving = new Probe("leaving", &subject, tnObserver::UP_GONE);
                subject.attach(leaving, tnObserver::UP_HIFREQ);
                subject.attach(leaving, tnObserver::UP_GONE);
                // Takes out one hiFreq and two loFreq entries together, so the model stays
                // unchanged in this branch.
                leaving->drop();
            } else if (random() % 20 == 0) {
                // Ends the lists but not the subject, which later steps go on using.
                subject.invalid();
                hi.clear();
                lo.clear();
            }
            ASSERT_EQ(hi, *subject.getObservers(tnObserver::UP_HIFREQ)) << round << "/" << step;
            ASSERT_EQ(lo, *subject.getObservers(tnObserver::UP_GONE)) << round << "/" << step;
            // Every probe is checked after every step, including those with no entry, so a count
            // that goes stale shows up at the step that caused it.
            for (Probe* p : probes)
                ASSERT_EQ(static_cast<long>(std::count(hi.begin(), hi.end(), p) +
                                            std::count(lo.begin(), lo.end(), p)),
                          subject.occurrences(p));
        }
    }
    // The probes still live go with a last subject.
    {
        // Destroyed at the end of this block, which tells all the probes that their subject is
        // gone; the purge that follows can then delete them.
        tnSubject last;
        for (Probe* p : probes)
            last.attach(p, tnObserver::UP_GONE);
    }
    tnObserver::purge();
}
