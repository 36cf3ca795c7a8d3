#pragma once
// tnObject: the named, typed, time-stamped subject under every scene object, with a property list
// and a script peer.
//
// Deferred change notification: setTimestamp() takes a new global timestamp and queues the object
// once at the front of notifyList; the "tn_simfunc" callback "tnObject notify observers" then tells
// each queued object's observers UP_CHANGE, newest first, so observers hear once per tick however
// often the object changed.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "tnGlobal.h"
#include "tnNamedList.h"
#include "tnPropertyList.h"
#include "tnPyImp.h"
#include "tnSubject.h"
#include "tnValue.h"

class gList;
class tnType;

class tnObject : public tnSubject {
public:
    class HeldReferences;

    // Room that uniqueName assumes of its buffer unless told otherwise, terminator included.
    static constexpr size_t UNIQUE_NAME_SIZE = 256;

    tnObject();
    // Leaves notifyList, lets the script peer go, frees the names and properties, then tells the
    // observers UP_GONE.
    ~tnObject() override;

    // Objects are never copied member-wise: a derived copy builds a fresh tnObject part.
    tnObject(const tnObject&) = delete;
    tnObject& operator=(const tnObject&) = delete;

    static tnType* getClassType();
    tnType* getType() const { return m_type; }

    // Stores a copy of the name and stamps the object; 1. A null name changes nothing: 0.
    virtual int setName(const char* name);
    // The longest name of a figure, segment, site, joint, joint group, constraint or material: the
    // description language reads no longer one back.
    static constexpr size_t NAME_MAX_LENGTH = 1023;
    // Renames of objects that others are ordered by (figures, motion groups) are counted, so that
    // an order kept between uses can tell when it may be stale.
    static unsigned long orderingRenames();
    static void countOrderingRename();
    // Whether the object may take the name, checked before its renaming begins. A name longer than
    // NAME_MAX_LENGTH is reported: an object that has a name keeps it (false); a new object takes
    // the name's first NAME_MAX_LENGTH characters, kept in cut and then pointed to by name (true).
    // what is the kind of object for the message.
    bool admitName(const char*& name, std::string& cut, const char* what) const;
    char* getName() const { return m_name.get(); }
    // "prefix.name", or a copy of the name for a null prefix; stamps the object. A null name
    // leaves no full name.
    void setFullName(const char* prefix, const char* name);
    char* getFullName() const { return m_fullName.get(); }

    // Room the two-argument tamsprint assumes of its buffer, terminator included: as long as the
    // longest string token the reader takes.
    static constexpr size_t PROPERTY_TEXT_SIZE = 8096;

    // Writes the property list as description-language text at the indentation level, from the
    // start of the buffer; the number of characters written (0, nothing written, without
    // properties). The buffer holds PROPERTY_TEXT_SIZE bytes.
    virtual int tamsprint(char* buffer, int level);
    // As tamsprint into a buffer of size bytes. Only whole property lines are written: a line that
    // does not fit is left out with an error, so the text stays readable. A null buffer is an
    // error.
    int tamsprint(char* buffer, size_t size, int level);
    // The whole property list as text at the level, as tamsprint writes it; empty without
    // properties.
    std::string propertyText(int level);

    // Stores the timestamp without queuing a notification.
    virtual void setTimestamp(long timestamp) { m_timestamp = static_cast<int>(timestamp); }
    // A new global timestamp; queues the object for the next notification pass. Inline: posing
    // stamps a joint, its figure and a segment per change.
    virtual void setTimestamp()
    {
        // As tnGlobal::setTimestamp, with the counter written last: stamps in a row then keep it
        // in a register rather than reloading it behind the object's store.
        const int timestamp = tn.timestamp + 1;
        m_timestamp = timestamp;
        tn.timestamp = timestamp;
        if (m_ready == 1)
            queueForNotification();
    }
    int getTimestamp() const { return m_timestamp; }
    // Whether the object waits on notifyList already, so that a new stamp queues nothing.
    bool isQueuedForNotification() const { return m_ready != 1; }

    // Derived classes that print themselves override it; 0 here.
    virtual int sprint(char** text);

    // 1 and a copy of the property (sharing its heap parts), else 0 and the undefined value.
    int getProperty(const char* name, tnValue* value);
    // getProperty here; derived classes also search their own attributes.
    virtual int searchProperty(const char* name, tnValue* value);
    // Stores the evaluated value: 1 when a property was replaced, 0 when one was added.
    int setProperty(const char* name, tnValue value);
    // 1 when the property existed.
    int removeProperty(const char* name);
    tnPropertyList* getPropertyList() const { return &m_properties; }

    // Null: 0, the old peer stays. Otherwise takes a reference on the new peer, lets the old one
    // go and returns 1.
    int setScriptObject(PyObject* peer);
    // The peer with one more reference taken for the caller, who releases it.
    PyObject* getScriptObject();

    // Makes the name in the buffer a legal description-language identifier that no object of the
    // list bears, numbering it on a clash (arm -> arm0, arm1 ...; arm2 -> arm2_0). The result,
    // terminator included, is cut to fit size bytes; a null name or no room is an error.
    static void uniqueName(char* name, gList* list, size_t size = UNIQUE_NAME_SIZE);
    // The same name, returned rather than written over the wanted one.
    static std::string uniqueNameFor(const std::string& wanted, gList* list, size_t size);
    // As above with the names in use told by taken; with hints, numbered from where they know
    // every lower number taken (they learn the number found), which takes hints that follow
    // every name taken stops answering for.
    static std::string uniqueNameFor(const std::string& wanted,
                                     const std::function<bool(const std::string&)>& taken,
                                     size_t size, tnNumberHints* hints = nullptr);
    // The first of base, base0, base1 ... (base_0, base_1 ... when base ends in a digit) that taken
    // refuses, cut with its number kept to fit size bytes with the terminator.
    static std::string numberName(std::string base, const std::function<bool(const std::string&)>& taken,
                                  size_t size);
    // The same with the names the list's objects bear, numbered from where the list knows every
    // lower number taken.
    static std::string numberName(std::string base, tnNamedList& list, size_t size);
    // The first object of the list whose name (not full name) equals the name; null if none.
    static tnObject* find(gList* list, const char* name);
    // The notification pass: tells each queued object UP_CHANGE, the most recently queued first.
    static void notifySimFunc();
    // The serial number of the object living at that address, 0 when none does. Serials are never
    // 0 and never given twice, so a reference that kept one tells its object from a deleted one and
    // from a later object at the same address.
    static std::uint64_t liveSerial(const tnObject* object);

    // The live-object registry also answers for addresses that scripts hand back. Every tnObject is
    // in it from its constructor to its destructor; an object of another class that scripts may
    // name, or that handles hold, enters itself by address and class name (and leaves in its
    // destructor). A null address or class name is an error.
    static void enterLive(const void* address, const char* className);
    static void leaveLive(const void* address, const char* className);
    // The serial of what a script may name at the address as that class: the newest entry under
    // the class name, else the tnObject living there; 0 when neither lives there.
    static std::uint64_t liveSerial(const void* address, const char* className);
    // The serial of whatever lives at the address: the newest object entered there by class name,
    // else the tnObject living there; 0 when nothing does.
    static std::uint64_t liveSerialAt(const void* address);
    // 1 when an object entered under that class name lives at the address.
    static int isLive(const void* address, const char* className);
    // The tnObject living at the address, or null.
    static tnObject* liveObject(const void* address);
    // Lets every object's script peer go, untold: the interpreter that holds them is ending.
    static void releaseScriptObjects();

protected:
    // Each derived constructor puts its own class type here.
    void setType(tnType* type) { m_type = type; }
    // Told after setProperty or removeProperty changed the property list; nothing here.
    virtual void propertiesChanged() {}

private:
    // A notification pass under way and the object it is serving (null once that object is
    // deleted); passes may nest.
    struct Serving {
        tnObject* object;
        Serving* outer;
    };

    static void initClass();
    void releasePeer();
    std::vector<std::string> propertyLines(const std::string& indent);
    void queueForNotification();
    void leaveNotification();

    tnType* m_type;
    std::unique_ptr<char[]> m_name;
    std::unique_ptr<char[]> m_fullName;
    // Its neighbours on notifyList while it waits: the list is threaded through the objects, so
    // queuing one takes no heap block.
    tnObject* m_notifyPrev = nullptr;
    tnObject* m_notifyNext = nullptr;
    // A member, not a block of its own: every object has one. Handed out by the const getter.
    mutable tnPropertyList m_properties;
    PyObject* m_peer;
    // Where named lists hold the object; tnNamedList keeps them, and takes the object off every
    // one still holding it when it goes (see ~tnObject).
    std::vector<tnNamedList::Listing> m_listings;
    // Last, beside the node flags of a derived node: a change stamps and flags in one cache line.
    int m_timestamp;
    int m_ready;  // 1 while the object is not on notifyList, 0 while it waits there
    friend class tnNamedList;

    static tnType* s_classType;
    static tnObject* notifyList;  // the first waiting object, the most recently queued
    static bool s_notifyBound;
    static Serving* s_serving;
};

// While one stands, a property whose value names a scene object is held back from the block that
// writes its owner: the reader finds a named object only once it has read it, and the object may
// be written after that block. The writer puts the held properties after every object, as
// statements on their owners.
class tnObject::HeldReferences {
public:
    // The head of a statement on the owner ("segment f.a"); empty leaves the property in its block.
    using Owner = std::function<std::string(tnObject*)>;

    explicit HeldReferences(Owner owner);
    ~HeldReferences();
    HeldReferences(const HeldReferences&) = delete;
    HeldReferences& operator=(const HeldReferences&) = delete;

    // The held properties as "head->name = value;" lines at the indentation, in the order held.
    std::string statements(const std::string& indent) const;

private:
    friend class tnObject;
    // The line of the property, or false when it stays in its owner's block.
    bool hold(tnObject* owner, const char* name, const std::string& value);

    Owner m_owner;
    std::vector<std::string> m_lines;
    HeldReferences* m_outer;
};
