/*
 * Checks the base object and node classes: types, names, change stamps, the registry of living
 * addresses, unique names, script peers and attached records. A change stamps an object and queues
 * it, and the next tick() serves the queue newest first, with listeners writing the names into
 * heard(). Naming an object is already a change, so several tests tick once and clear heard()
 * before the part they measure. Records enter their address in deleted() as they die, so gone()
 * can be asked about a pointer that must no longer be followed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "Dstruct.h"
#include "gList.h"
#include "ObjectRecords.h"
#include "tnCallback.h"
#include "tnGlobal.h"
#include "tnKeywords.h"
#include "tnNode.h"
#include "tnObject.h"
#include "tnObserver.h"
#include "tnPyImp.h"
#include "tnRefObject.h"
#include "tnType.h"

namespace {

// Hears the changes of one object; an optional action runs on each change.
struct Listener : tnObserver {
    using Action = void (*)(tnObject* subject, void* data);
    Listener(tnObject* subject, Action action = nullptr, void* data = nullptr)
        : tnObserver("listener", nullptr, subject, UP_HIFREQ), m_object(subject), m_action(action),
          m_data(data)
    {
    }
    void update(updateProtocol protocol) override
    {
        // Only UP_CHANGE is logged; any other protocol goes straight to the base class.
        if (protocol == UP_CHANGE) {
            // The name is logged before the action runs, because the action may delete the
            // subject.
            heard().push_back(m_object->getName());
            if (m_action)
                m_action(m_object, m_data);
        }
        tnObserver::update(protocol);
    }
    tnObject* m_object;
    Action m_action;
    void* m_data;
};

// A named object with a listener.
tnObject* watched(const char* name, Listener::Action action = nullptr, void* data = nullptr)
{
    tnObject* object = new tnObject;
    // Naming stamps and queues the object before the listener exists; the listener still hears of
    // it at the next tick, since it is attached by then.
    object->setName(name);
    new Listener(object, action, data);
    return object;
}

struct ObjectTest : ::testing::Test {
    void SetUp() override
    {
        heard().clear();
        deleted().clear();
    }
};

TEST_F(ObjectTest, ClassTypesOfObjectAndNode)
{
    tnType* objectType = tnObject::getClassType();
    tnType* nodeType = tnNode::getClassType();
    EXPECT_STREQ(objectType->getName(), "tnObject");
    EXPECT_EQ(objectType->getAncestor(), nullptr);
    EXPECT_STREQ(nodeType->getName(), "tnNode");
    EXPECT_EQ(nodeType->getAncestor(), objectType);
    // The lookup by name must give the very same type object, as types are compared by address.
    EXPECT_EQ(tnType::getType("tnNode"), nodeType);
    EXPECT_EQ(tnObject::getClassType(), objectType);  // made once

    tnObject object;
    tnNode node;
    EXPECT_EQ(object.getType(), objectType);
    EXPECT_EQ(node.getType(), nodeType);
}

TEST_F(ObjectTest, NamesAndFullNamesAreCopiesAndStampTheObject)
{
    tnObject object;
    // A new object has no names and a stamp of 0, so it does not count as changed yet.
    EXPECT_EQ(object.getName(), nullptr);
    EXPECT_EQ(object.getFullName(), nullptr);
    EXPECT_EQ(object.getTimestamp(), 0);

    char name[] = "arm";
    EXPECT_EQ(object.setName(name), 1);
    // Alters only the caller's buffer; the object must keep "arm" in its own copy.
    name[0] = 'X';
    EXPECT_STREQ(object.getName(), "arm");
    const int stamped = object.getTimestamp();
    EXPECT_EQ(stamped, tnGlobal::getTimestamp());
    // A null name is refused with 0 and the old name stays.
    EXPECT_EQ(object.setName(nullptr), 0);
    EXPECT_STREQ(object.getName(), "arm");

    struct Case {
        const char* prefix;
        const char* name;
        const char* full;
    };
    // The order matters: the second case leaves "arm" behind, so the third shows that a null name
    // clears the full name instead of keeping it.
    const Case cases[] = {{"bob", "arm", "bob.arm"}, {nullptr, "arm", "arm"}, {"bob", nullptr, nullptr}};
    for (const Case& c : cases) {
        const int before = object.getTimestamp();
        object.setFullName(c.prefix, c.name);
        if (c.full)
            EXPECT_STREQ(object.getFullName(), c.full);
        else
            EXPECT_EQ(object.getFullName(), nullptr);
        // The stamp moves on even when the full name was just cleared.
        EXPECT_GT(object.getTimestamp(), before);
    }
}

TEST_F(ObjectTest, ManyChangesWithinATickAreHeardOnce)
{
    tnObject* arm = watched("arm");
    for (int i = 0; i < 10; ++i)
        arm->setTimestamp();
    EXPECT_TRUE(heard().empty());  // nothing before the pass
    tick();
    EXPECT_EQ(heard(), (Heard{"arm"}));
    // Nothing has changed since the last pass, so the log must not grow.
    tick();
    EXPECT_EQ(heard(), (Heard{"arm"}));
    arm->setTimestamp();
    tick();
    EXPECT_EQ(heard(), (Heard{"arm", "arm"}));
    delete arm;
}

TEST_F(ObjectTest, NewestChangeIsServedFirst)
{
    tnObject* a = watched("a");
    tnObject* b = watched("b");
    tnObject* c = watched("c");
    // Serves the changes made by naming, so the order below comes only from the calls that follow.
    tick();
    heard().clear();
    a->setTimestamp();
    b->setTimestamp();
    a->setTimestamp();  // already queued: keeps its place
    c->setTimestamp();
    tick();
    // a was stamped again after b but was already queued, so it keeps the oldest place and is
    // served last.
    EXPECT_EQ(heard(), (Heard{"c", "b", "a"}));
    delete a;
    delete b;
    delete c;
}

TEST_F(ObjectTest, SetTimestampWithAValueQueuesNothing)
{
    tnObject* arm = watched("arm");
    tick();
    heard().clear();
    // Giving a value only writes the stamp; the object does not enter the queue.
    arm->setTimestamp(4711L);
    EXPECT_EQ(arm->getTimestamp(), 4711);
    tick();
    EXPECT_TRUE(heard().empty());
    const int before = tnGlobal::getTimestamp();
    arm->setTimestamp();
    // Without a value the global counter advances by one and the object takes the result.
    EXPECT_EQ(arm->getTimestamp(), before + 1);
    delete arm;
}

// Changes the subject itself and the object in data.
void changeBoth(tnObject* subject, void* data)
{
    // Runs while the subject is being served, which tests whether an object can queue itself again
    // from its own notification.
    subject->setTimestamp();
    if (data)
        static_cast<tnObject*>(data)->setTimestamp();
}

TEST_F(ObjectTest, ChangesMadeDuringThePass)
{
    tnObject* late = watched("late");
    tnObject* older = watched("older");
    // late travels as the listener's data, so each notification of first also stamps late.
    tnObject* first = watched("first", changeBoth, late);
    // This pass already runs changeBoth once, so the log has to be cleared after it.
    tick();
    heard().clear();
    older->setTimestamp();
    first->setTimestamp();
    tick();
    // first is not queued again by its own observer; late, first changed during the pass, is
    // served in that pass before the older entry.
    EXPECT_EQ(heard(), (Heard{"first", "late", "older"}));
    heard().clear();
    // An empty pass proves that the change first made to itself was not left over for the next
    // tick.
    tick();
    EXPECT_TRUE(heard().empty());
    first->setTimestamp();  // and it can be queued again afterwards
    tick();
    // late is heard again because the action stamped it again; older was not touched and stays
    // silent.
    EXPECT_EQ(heard(), (Heard{"first", "late"}));
    delete first;
    delete older;
    delete late;
}

TEST_F(ObjectTest, ObjectDestroyedWhileQueuedIsNeverNotified)
{
    tnObject* a = watched("a");
    tnObject* b = watched("b");
    tnObject* c = watched("c");
    a->setTimestamp();
    b->setTimestamp();
    c->setTimestamp();
    // b sits between the other two in the queue, so its removal has to join its neighbours; a
    // stale entry would have the pass follow a dead pointer.
    delete b;
    tick();
    EXPECT_EQ(heard(), (Heard{"c", "a"}));
    delete a;
    delete c;
}

TEST_F(ObjectTest, ManyObjectsDeletedWhileQueuedLeaveTheOthersInOrder)
{
    constexpr int COUNT = 1000;
    std::vector<std::string> names;
    std::vector<tnObject*> objects;
    for (int i = 0; i < COUNT; ++i) {
        names.push_back("o" + std::to_string(i));
        // setName copies the text, so it does not matter that the vector of names moves its
        // strings as it grows.
        objects.push_back(watched(names.back().c_str()));
    }
    tick();
    heard().clear();
    // Queues them from o0 to o999, so the pass should run from o999 down.
    for (tnObject* object : objects)
        object->setTimestamp();
    // Two in three go, in a scattered order, while all wait for the pass.
    std::vector<int> doomed;
    // Keeps the multiples of 3, from 0 to 999: 334 objects stay and 666 go.
    for (int i = 0; i < COUNT; ++i)
        if (i % 3 != 0)
            doomed.push_back(i);
    // The fixed seed repeats the same deletion order on every run.
    std::mt19937 random(7);
    std::shuffle(doomed.begin(), doomed.end(), random);
    for (int i : doomed) {
        delete objects[static_cast<size_t>(i)];
        // The null marks the object as deleted for the expected list below, and makes the final
        // delete of this entry do nothing.
        objects[static_cast<size_t>(i)] = nullptr;
    }
    tick();
    Heard expected;
    // Walks backwards because the newest change is served first: o999, o996 and so on down to o0.
    for (int i = COUNT - 1; i >= 0; --i)
        if (objects[static_cast<size_t>(i)])
            expected.push_back(names[static_cast<size_t>(i)]);
    EXPECT_EQ(heard(), expected);
    for (tnObject* object : objects)
        delete object;
}

void deleteData(tnObject*, void* data) { delete static_cast<tnObject*>(data); }
void deleteSubject(tnObject* subject, void*) { delete subject; }

TEST_F(ObjectTest, ObjectsDeletedByObserversDuringThePass)
{
    tnObject* removed = watched("removed");
    tnObject* remover = watched("remover", deleteData, removed);
    tnObject* doomed = watched("doomed", deleteSubject);
    removed->setTimestamp();
    remover->setTimestamp();
    doomed->setTimestamp();
    tick();
    // doomed is served first and deletes itself after being logged. remover comes next and deletes
    // removed, which is still waiting and so is never heard.
    EXPECT_EQ(heard(), (Heard{"doomed", "remover"}));
    heard().clear();
    tnObject* next = watched("next");
    tick();  // the pass goes on normally afterwards
    // No explicit stamp is needed, since naming the object has queued it.
    EXPECT_EQ(heard(), (Heard{"next"}));
    delete next;
    delete remover;
}

// Objects made and deleted in a fixed random order, with classes entered at some addresses: every
// address answers with the serial of what lives there, as a plain map of the living recomputes it.
TEST_F(ObjectTest, SerialsAnswerForWhatLivesAtEachAddress)
{
    std::mt19937 random(77);
    // The model to compare with: the address of each living object and the serial it received.
    std::map<const void*, std::uint64_t> living;
    std::vector<tnObject*> objects;
    std::vector<const void*> gone;
    std::vector<std::uint64_t> seen;
    for (int step = 0; step < 20000; ++step) {
        // About two steps in three create an object, so the population grows; an empty list forces
        // a creation because there is nothing to delete.
        if (objects.empty() || random() % 3 != 0) {
            auto* object = new tnObject;
            const std::uint64_t serial = tnObject::liveSerial(object);
            ASSERT_NE(0u, serial);
            // Serials only rise, so an object placed at a freed address can be told from the one
            // that lived there before.
            ASSERT_TRUE(seen.empty() || serial > seen.back());
            seen.push_back(serial);
            living[object] = serial;
            objects.push_back(object);
        } else {
            const size_t at = random() % objects.size();
            tnObject* object = objects[at];
            // Fills the hole with the last element, which makes removal cheap; the order of the
            // list does not matter here.
            objects[at] = objects.back();
            objects.pop_back();
            living.erase(object);
            delete object;
            // Only the address is kept, for lookups; the object behind it is not touched again.
            gone.push_back(object);
        }
        // Each check walks both collections in full, so it is made only at every 97th step.
        if (step % 97 == 0) {
            for (const auto& [address, serial] : living)
                ASSERT_EQ(serial, tnObject::liveSerial(static_cast<const tnObject*>(address)));
            for (const void* address : gone) {
                // The allocator may have given this address to a newer object, in which case an
                // answer is right and the address is skipped.
                if (!living.count(address)) {
                    ASSERT_EQ(nullptr, tnObject::liveObject(address));
                }
            }
        }
    }
    // A class entered over a living object answers for its name; the object answers otherwise.
    tnObject* object = objects.front();
    // Adds a second entry at the same address, with a serial of its own, beside the object's
    // entry.
    tnObject::enterLive(object, "peer");
    const std::uint64_t entered = tnObject::liveSerial(object, "peer");
    EXPECT_GT(entered, living[object]);
    // No class was entered as "other", so the serial of the object itself is the answer.
    EXPECT_EQ(living[object], tnObject::liveSerial(object, "other"));
    EXPECT_EQ(1, tnObject::isLive(object, "peer"));
    delete object;
    // Deleting the object ends only its own entry. The one entered by name lasts until leaveLive
    // is called for it, while "other" now finds nothing.
    EXPECT_EQ(entered, tnObject::liveSerial(object, "peer"));
    EXPECT_EQ(0u, tnObject::liveSerial(object, "other"));
    tnObject::leaveLive(object, "peer");
    EXPECT_EQ(0, tnObject::isLive(object, "peer"));
    EXPECT_EQ(0u, tnObject::liveSerial(object, "peer"));
    // Starts at 1 because the first object was deleted above.
    for (size_t i = 1; i < objects.size(); ++i)
        delete objects[i];
}

TEST_F(ObjectTest, UniqueNamesAreLegalAndNumbered)
{
    InitTamselParser();
    std::vector<tnObject*> objects;
    gList* list = nullptr;
    // Puts the object in both collections: the gList is what uniqueName searches, and the vector
    // is what the test deletes from at the end.
    auto take = [&](const char* name) {
        tnObject* object = new tnObject;
        object->setName(name);
        objects.push_back(object);
        gList::append(&list, object);
    };
    take("arm");
    take("arm0");
    take("arm2");
    take("figure_figure");

    struct Case {
        const char* wanted;
        const char* unique;
    };
    // arm0 is taken, so "arm" becomes arm1. A name that already ends in a digit gets an underscore
    // before its number, so arm2 becomes arm2_0 and not arm20. A leading digit gets an underscore
    // in front, and illegal characters turn into underscores. "figure" is first changed to
    // figure_figure, which is taken too, and so ends as figure_figure0.
    const Case cases[] = {
        {"arm", "arm1"},           {"arm2", "arm2_0"},   {"leg", "leg"},
        {"2arm", "_2arm"},         {"my arm!", "my_arm_"}, {"figure", "figure_figure0"},
        {"arm0", "arm0_0"},
    };
    for (const Case& c : cases) {
        char buffer[tnObject::UNIQUE_NAME_SIZE];
        // uniqueName rewrites the text in place and may lengthen it, so the buffer has the full
        // size and not just that of the wanted name.
        strcpy(buffer, c.wanted);
        tnObject::uniqueName(buffer, list);
        EXPECT_STREQ(buffer, c.unique) << c.wanted;
    }
    char alone[16] = "2arm";
    // Without a list nothing can clash, so the name is only made legal. The size is passed because
    // this buffer is smaller than the usual one.
    tnObject::uniqueName(alone, nullptr, sizeof alone);
    EXPECT_STREQ(alone, "_2arm");

    // The list goes without its objects, which the loop below deletes.
    gList::destroy(&list, nullptr);
    for (tnObject* object : objects)
        delete object;
}

TEST_F(ObjectTest, UniqueNamesFitTheirBuffer)
{
    gList* list = nullptr;
    tnObject taken;
    // taken has no name yet, so the first call meets a nameless entry and no clash.
    gList::append(&list, &taken);

    // A name of any length is cut to the buffer's room.
    std::string wanted(1000, 'n');
    std::vector<char> buffer(wanted.begin(), wanted.end());
    buffer.push_back('\0');
    tnObject::uniqueName(buffer.data(), list);
    EXPECT_EQ(std::string(buffer.data()), std::string(255, 'n'));

    // A clash numbers the cut name within the room.
    taken.setName(buffer.data());
    // The earlier call shortened the text in the buffer, so the long name is written again.
    buffer.assign(wanted.begin(), wanted.end());
    buffer.push_back('\0');
    tnObject::uniqueName(buffer.data(), list);
    // The number takes the place of the last character: 254 letters and one digit are still 255.
    EXPECT_EQ(std::string(buffer.data()), std::string(254, 'n') + "0");

    // A caller's small buffer is respected.
    char small[8] = "abcdefg";
    taken.setName("abcdefg");
    tnObject::uniqueName(small, list, sizeof small);
    // Seven characters and the terminator fill all 8 bytes, so the g has to give way to the 0.
    EXPECT_STREQ(small, "abcdef0");
    gList::destroy(&list, nullptr);
}

TEST_F(ObjectTest, FindMatchesNamesNotFullNames)
{
    tnObject arm;
    tnObject nameless;
    tnObject leg;
    arm.setName("arm");
    leg.setName("leg");
    leg.setFullName("bob", "leg");
    gList* list = nullptr;
    // The nameless object goes in first, so every search has to step over a null name before
    // reaching the others.
    for (tnObject* o : {&nameless, &arm, &leg})
        gList::append(&list, o);
    EXPECT_EQ(tnObject::find(list, "arm"), &arm);
    EXPECT_EQ(tnObject::find(list, "leg"), &leg);
    EXPECT_EQ(tnObject::find(list, "bob.leg"), nullptr);
    // A null name finds nothing, not even the object that has no name.
    EXPECT_EQ(tnObject::find(list, nullptr), nullptr);
    EXPECT_EQ(tnObject::find(nullptr, "arm"), nullptr);
    gList::destroy(&list, nullptr);
}

// Peers are real script objects; the interpreter starts on its own, without the library's modules.
PyObject* scriptPeer(const char* name)
{
    PyObject* peer = nullptr;
    // Hands over a reference of its own, which is given back below; callers get a borrowed pointer
    // and must not release it.
    if (tnPyImp::Get_Global(nullptr, name, "O", &peer) != 0)
        return nullptr;
    tnPyImp::decRef(peer);  // the main module keeps it
    return peer;
}

int invalidations(const char* name)
{
    // Starts at -1, which no peer's counter reaches, so a failed evaluation does not pass for a
    // count of 0.
    int count = -1;
    std::string expression = std::string(name) + ".invalidated";
    tnPyImp::Run_Codestr(tnPyImp::PY_EXPRESSION, expression.c_str(), nullptr, "i", &count);
    return count;
}

TEST_F(ObjectTest, ScriptPeerIsReferencedAndToldWhenTheObjectDies)
{
    // The counter starts as a class attribute, but += stores the result on the instance, so first
    // and second count separately.
    ASSERT_EQ(tnPyImp::Make_Dummy_Module("peers"), 0);
    ASSERT_EQ(tnPyImp::Run_Codestr(tnPyImp::PY_STATEMENTS,
                                   "class Peer:\n"
                                   "    invalidated = 0\n"
                                   "    def _invalidate(self):\n"
                                   "        self.invalidated += 1\n"
                                   "first = Peer()\n"
                                   "second = Peer()\n",
                                   nullptr, nullptr, nullptr),
              0);
    PyObject* peer = scriptPeer("first");
    PyObject* other = scriptPeer("second");
    ASSERT_NE(peer, nullptr);
    ASSERT_NE(other, nullptr);
    // The reference counts below are all compared with this starting value, since the absolute
    // number is the interpreter's business.
    const long held = tnPyImp::refCount(peer);  // by the main module alone

    tnObject* object = new tnObject;
    // Without a peer the answer is None, again as a reference that the caller has to release.
    PyObject* none = object->getScriptObject();
    EXPECT_EQ(none, tnPyImp::None());
    tnPyImp::decRef(none);

    EXPECT_EQ(object->setScriptObject(nullptr), 0);
    EXPECT_EQ(object->setScriptObject(peer), 1);
    // The object holds a reference of its own, so the peer cannot vanish while it is attached.
    EXPECT_EQ(tnPyImp::refCount(peer), held + 1);
    PyObject* got = object->getScriptObject();
    EXPECT_EQ(got, peer);
    // The getter adds one more for the caller, making held + 2 until it is released.
    EXPECT_EQ(tnPyImp::refCount(peer), held + 2);
    tnPyImp::decRef(got);

    EXPECT_EQ(object->setScriptObject(other), 1);  // the earlier peer is let go, untold
    EXPECT_EQ(tnPyImp::refCount(peer), held);
    EXPECT_EQ(tnPyImp::refCount(other), held + 1);
    EXPECT_EQ(invalidations("first"), 0);

    // Takes the peer that was just let go, to show that it can be attached again, and has no full
    // name, so the trace must print "noname".
    tnObject* nameless = new tnObject;
    nameless->setScriptObject(peer);
    object->setFullName("bob", "arm");
    ASSERT_EQ(parsedebugs("update"), 1);
    testing::internal::CaptureStdout();
    delete object;
    delete nameless;
    const std::string out = testing::internal::GetCapturedStdout();
    parsedebugs("update");
    // At the time of the trace each peer is held by the main module and by its dying object, hence
    // held + 1.
    const std::string count = std::to_string(held + 1);
    EXPECT_EQ(out, "tnObject::~tnObject: on bob.arm: calling _invalidate(): refcount " + count +
                       "\ntnObject::~tnObject: on noname: calling _invalidate(): refcount " +
                       count + "\n");
    // Both objects have released their references, leaving the ones of the main module.
    EXPECT_EQ(tnPyImp::refCount(other), held);
    EXPECT_EQ(tnPyImp::refCount(peer), held);
    // Told once, by the nameless object; being replaced on the first object did not count.
    EXPECT_EQ(invalidations("first"), 1);
    EXPECT_EQ(invalidations("second"), 1);
}

TEST_F(ObjectTest, ObjectWithoutPeerSaysNothingWhenItDies)
{
    tnObject* object = new tnObject;
    ASSERT_EQ(parsedebugs("update"), 1);
    testing::internal::CaptureStdout();
    delete object;
    const std::string out = testing::internal::GetCapturedStdout();
    parsedebugs("update");
    // The trace belongs to telling a peer, so even with the switch on there is nothing to print.
    EXPECT_EQ(out, "");
}

// Attached records, as postures (one list, behaviour 1) and collision pairs (several lists,
// behaviour 0, leaving every list whatever they are detached from).
struct Posture : tnRefObject {
    explicit Posture(tnNode* figure) : tnRefObject(52)
    {
        // Set before the record joins a list, so the behaviour is in place for any later detach.
        set_detach_behavior(1);
        attach(figure->getAttachmentList());
    }
    ~Posture() override
    {
        // Only the address is stored; it is compared later and never followed.
        deleted().insert(this);
        // The keep flag is raised before detaching, so that leaving the last list does not end a
        // record that is already being destroyed.
        setKeep(1);
        detach(nullptr);
    }
};

struct Scale : tnRefObject {
    // Leaves the detach behaviour as the base sets it, and joins as many lists as it is given.
    explicit Scale(gList*** lists, int count) : tnRefObject(2599) { attach(lists, count); }
    ~Scale() override { deleted().insert(this); }
};

struct Pair : tnRefObject {
    Pair(tnNode* a, tnNode* b) : tnRefObject(4)
    {
        // Both entries are the same list when a and b are the same node, and the pair is then
        // listed there twice.
        gList** lists[] = {a->getAttachmentList(), b->getAttachmentList()};
        attach(lists, 2);
    }
    ~Pair() override
    {
        deleted().insert(this);
        setKeep(1);
        detach(nullptr);
    }
    // Ignores which list is asked for: null stands for all of them, so a pair ends as soon as
    // either node goes.
    void detach(gList**) override { tnRefObject::detach(nullptr); }
};

TEST_F(ObjectTest, NodeStartsClearedWithoutParent)
{
    tnNode node;
    EXPECT_EQ(node.getNodeFlags(), 0u);
    EXPECT_EQ(node.getParent(), 0);
    EXPECT_EQ(*node.getAttachmentList(), nullptr);
    // The two flags together read 0x24, and clearing NF_VALID below leaves 0x20, so each bit
    // changes on its own.
    node.setNodeFlag(tnNode::NF_VALID | tnNode::NF_BRANCH, 1);
    EXPECT_EQ(node.getNodeFlags(), 0x24u);
    EXPECT_EQ(node.getNodeFlag(tnNode::NF_VALID), 1);
    // When asked about several flags it answers 1 only if all are set; here NF_MODIFIED is
    // missing.
    EXPECT_EQ(node.getNodeFlag(tnNode::NF_VALID | tnNode::NF_MODIFIED), 0);
    node.setNodeFlag(tnNode::NF_VALID, 0);
    EXPECT_EQ(node.getNodeFlags(), 0x20u);
}

TEST_F(ObjectTest, DyingNodeEndsTheRecordsOnlyItHolds)
{
    tnNode* figure = new tnNode;
    tnNode* other = new tnNode;
    Posture* postures[] = {new Posture(figure), new Posture(figure), new Posture(figure)};
    postures[1]->setKeep(1);  // the dying node clears it
    gList** both[] = {figure->getAttachmentList(), other->getAttachmentList()};
    Scale* shared = new Scale(both, 2);

    // Takes the node's list apart while the records remove themselves from it, so the walk must
    // not rely on an entry that has just died.
    delete figure;
    for (Posture* posture : postures)
        EXPECT_TRUE(gone(posture));
    EXPECT_FALSE(gone(shared));  // still on the other node
    EXPECT_EQ(circlistlength(*other->getAttachmentList()), 1);
    delete other;
    // This was the last list holding the record, so now it ends.
    EXPECT_TRUE(gone(shared));
}

TEST_F(ObjectTest, RecordListedTwiceOnOneNodeEndsOnce)
{
    tnNode* segment = new tnNode;
    tnNode* neighbour = new tnNode;
    Pair* self = new Pair(segment, segment);  // a pair of a segment with itself
    Pair* pair = new Pair(segment, neighbour);
    // The dying node has self on its list twice and must not reach it again after its first
    // removal has ended it.
    delete segment;
    EXPECT_TRUE(gone(self));
    EXPECT_TRUE(gone(pair));
    // pair also left the list of the surviving node, which would otherwise point to a dead record.
    EXPECT_EQ(*neighbour->getAttachmentList(), nullptr);
    EXPECT_EQ(deleted().size(), 2u);
    delete neighbour;
}

}  // namespace
