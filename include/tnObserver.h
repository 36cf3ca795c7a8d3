#pragma once
// tnObserver: an observer of one subject, told update() when the subject changes or goes away.
// tnRefObserver: an observer that deletes the object it refers to when its subject goes away.
//
// Observers are always made with new and never deleted directly: invalidate() moves an observer from
// the live list to the purge list and detaches it, and the "tn_simfunc" callback "Purge Invalid
// Observers" deletes the waiting observers in one batch once more than 15 wait. So no observer is
// freed while a notification may be walking a list that holds it.
#include <list>
#include <memory>
#include <vector>

class gList;
class tnObject;
class tnSubject;
class tnTypeTable;

class tnObserver {
public:
    enum updateProtocol : int {
        UP_CHANGE = 0,  // the subject changed; attaching with it attaches nothing
        UP_GONE = 1,    // the subject goes away; attaching with it selects the "loFreq" list
        UP_HIFREQ = 2,  // attaching with it selects the "hiFreq" list
    };

    // Room of the name buffer, terminator included.
    static constexpr int NAME_SIZE = 1024;

    // The name is made unique among the live observers. Without a type name the type index is 0
    // ("tnObserver"); a type name given, even the empty one, is registered in the type table.
    // With a subject the observer attaches itself with the protocol.
    tnObserver(const char* name, const char* typeName = nullptr, tnSubject* subject = nullptr,
               updateProtocol protocol = UP_CHANGE);

    tnObserver(const tnObserver&) = delete;
    tnObserver& operator=(const tnObserver&) = delete;

    // UP_GONE: forgets the subject and invalidates the observer; other protocols do nothing.
    virtual void update(updateProtocol protocol);

    // Copies the name (null counts as empty) made unique among the other live observers.
    void setName(const char* name);
    char* getName() const { return m_name.get(); }
    int getTypeIndex() const { return m_typeIndex; }
    // The type table's word for the type index.
    const char* getTypeName() const;
    tnSubject* getSubject() const { return m_subject; }
    // Stores the subject and attaches to it with the protocol; a code outside the protocols is
    // refused with an error and the old subject kept.
    void setSubject(tnSubject* subject, updateProtocol protocol);

    // The newest live observer of that name, or null.
    static tnObserver* find(const char* name);
    // Pushes each live observer's name buffer (not a copy) onto the front of the list, so they come
    // before its earlier content, oldest observer first. Nothing for a null list.
    static void getNames(std::list<char*>* names);
    // The live observers, newest first; null before the first observer.
    static std::list<tnObserver*>* getList() { return validList; }
    static tnTypeTable* getTypeTable() { return typeTable; }
    // The live observers, newest first, in one static gList rebuilt by every call: an earlier
    // result is invalid after the next call. Null when none is live or none was ever made; the
    // caller must not free it.
    static gList* getObserverList();
    static int getNumberPurgeObservers();
    // Deletes every invalidated observer.
    static void purge();

protected:
    // Only purge deletes observers.
    virtual ~tnObserver();

    // Leaves the live list for the purge list and detaches from the subject; a second call does
    // nothing.
    void invalidate();
    // Leaves the live list (or the purge list) and the subject, and deletes the observer at once.
    // Only for an observer that no walk can reach any more: one whose subject has just let it go
    // and that no other list or holder names.
    void dispose();
    void forgetSubject() { m_subject = nullptr; }

private:
    friend class tnSubject;  // keeps the records of the observer's entries in its lists

    // Where the observer stands in a subject's list, one record an attachment, oldest first: the
    // subject finds and takes off an entry without a walk over its list.
    struct Attachment {
        tnSubject* subject;
        std::list<tnObserver*>::iterator entry;
        bool lo;  // in "loFreq", else in "hiFreq"
    };

    bool isLive() const { return m_live; }
    void detachEverywhere();

    tnSubject* m_subject;
    int m_typeIndex;
    std::unique_ptr<char[]> m_name;
    bool m_live = false;                            // on validList
    std::list<tnObserver*>::iterator m_liveEntry;  // its place there while live
    std::vector<Attachment> m_attachments;

    static std::list<tnObserver*>* validList;
    static std::list<tnObserver*>* purgeList;
    static tnTypeTable* typeTable;
    static int typeCount;
};

class tnRefObserver : public tnObserver {
public:
    // Named after the object, attached to the subject as a "loFreq" observer.
    tnRefObserver(tnSubject* subject, tnObject* object);

    // Whatever the protocol: forgets the subject and deletes the object. The observer stays live:
    // the object's destructor is expected to call destroy().
    void update(updateProtocol protocol) override;
    void destroy() { invalidate(); }
    tnObject* getObject() const { return m_object; }

protected:
    ~tnRefObserver() override = default;

private:
    tnObject* m_object;
};
