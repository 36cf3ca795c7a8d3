#include "tnObject.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Dstruct.h"
#include "gList.h"
#include "tnAddressTable.h"
#include "tnArguments.h"
#include "tnGlobal.h"
#include "tnKeywords.h"
#include "tnMessages.h"
#include "tnNamedList.h"
#include "tnPropertyList.h"
#include "tnSim.h"
#include "tnType.h"
#include "tnWriter.h"

tnType* tnObject::s_classType = nullptr;
tnObject* tnObject::notifyList = nullptr;
bool tnObject::s_notifyBound = false;
tnObject::Serving* tnObject::s_serving = nullptr;

namespace {

// "prefix.name", or name alone without a prefix, in one block: every part read is named.
std::unique_ptr<char[]> joinText(const char* prefix, const char* name)
{
    const size_t head = prefix ? std::strlen(prefix) + 1 : 0;
    const size_t tail = std::strlen(name) + 1;
    std::unique_ptr<char[]> text(new char[head + tail]);
    if (prefix) {
        memcpy(text.get(), prefix, head - 1);
        text[head - 1] = '.';
    }
    memcpy(text.get() + head, name, tail);
    return text;
}

int notifyObservers(void*, tnCallback*)
{
    tnObject::notifySimFunc();
    return 1;
}

bool endsInDigit(const std::string& text)
{
    return !text.empty() && text.back() >= '0' && text.back() <= '9';
}

// The serial of every live tnObject by address. Never freed: static objects leave it while the
// process ends.
tnAddressTable& liveObjects()
{
    static auto* live = new tnAddressTable;
    return *live;
}

// The classes that objects of other classes entered at an address, each with its serial, oldest
// first.
struct ClassEntries {
    std::vector<std::string> classes;
    std::vector<std::uint64_t> serials;
};

// Never freed, as liveObjects.
std::unordered_map<const void*, ClassEntries>& liveClasses()
{
    static auto* live = new std::unordered_map<const void*, ClassEntries>;
    return *live;
}

std::uint64_t lastSerial = 0;

// A value's text, whole.
std::string valueText(tnValue* value)
{
    std::string text(static_cast<size_t>(snprintvalue(nullptr, 0, value)) + 1, '\0');
    snprintvalue(&text[0], text.size(), value);
    text.pop_back();
    return text;
}

// Whether any value inside the value, itself included, is one the test picks. Walked with a stack
// of its own, as values read from files can nest deeply.
template <typename Test>
bool anyWithin(const tnValue& value, Test test)
{
    std::vector<const tnValue*> todo{&value};
    while (!todo.empty()) {
        const tnValue* v = todo.back();
        todo.pop_back();
        if (v == nullptr)
            continue;
        if (test(*v))
            return true;
        switch (v->kind) {
        case tnValue::V_VECTOR:
            for (auto* e = static_cast<const tnValue*>(v->ref.object); e; e = e->next)
                todo.push_back(e);
            break;
        case tnValue::V_OPERATOR:
            todo.push_back(v->op.left);
            todo.push_back(v->op.right);
            break;
        case tnValue::V_FUNCALL:
            todo.push_back(v->call.args);
            break;
        default: break;
        }
    }
    return false;
}

// Whether the value names an object that went: its text would read back as something else.
bool namesAGoneObject(const tnValue& value)
{
    return anyWithin(value, [](const tnValue& v) { return v.isStale(); });
}

// Whether the value names a scene object, which a reader finds only once it is read.
bool namesASceneObject(const tnValue& value)
{
    return anyWithin(value, [](const tnValue& v) {
        switch (v.kind) {
        case tnValue::V_FIGURE:
        case tnValue::V_SEGMENT:
        case tnValue::V_LIGHT:
        case tnValue::V_SITE:
        case tnValue::V_JOINT:
        case tnValue::V_CONSTRAINT:
        case tnValue::V_NODE:
        case tnValue::V_EDGE:
        case tnValue::V_FACE:
        case tnValue::V_CURVE:
        case tnValue::V_PATCH:
        case tnValue::V_ATTRIBUTE:
        case tnValue::V_DOFREF: return true;
        default: return false;
        }
    });
}

tnObject::HeldReferences*& heldReferences()
{
    static tnObject::HeldReferences* held = nullptr;
    return held;
}

}  // namespace

void tnObject::initClass() { s_classType = new tnType(nullptr, "tnObject"); }

tnType* tnObject::getClassType()
{
    if (s_classType == nullptr)
        initClass();
    return s_classType;
}

tnObject::tnObject()
    : m_type(getClassType()), m_peer(tnPyImp::None()),
      m_timestamp(0), m_ready(1)
{
    liveObjects().insert(this, ++lastSerial);
    if (!s_notifyBound) {
        s_notifyBound = true;
        tnSim::bindCallback("tn_simfunc", "tnObject notify observers", notifyObservers, nullptr);
    }
}

// The names and the property list go with the members, before the tnSubject part tells the
// observers.
tnObject::~tnObject()
{
    if (!m_listings.empty())
        tnNamedList::gone(this);
    liveObjects().erase(this);
    // Its own place, not a walk of the list: deleting many waiting objects stays linear.
    if (m_ready == 0)
        leaveNotification();
    for (Serving* serving = s_serving; serving; serving = serving->outer)
        if (serving->object == this)
            serving->object = nullptr;
    releasePeer();
}

void tnObject::releasePeer()
{
    if (m_peer == tnPyImp::None())
        return;
    if (debugOn(dbg::update))
        printf("tnObject::~tnObject: on %s: calling _invalidate(): refcount %d\n",
               m_fullName ? m_fullName.get() : "noname", static_cast<int>(tnPyImp::refCount(m_peer)));
    tnPyImp::Run_Method(m_peer, "_invalidate", nullptr, nullptr, "()");
    tnPyImp::decRef(m_peer);
    m_peer = tnPyImp::None();
}

namespace {
unsigned long orderingRenameCount = 0;
}

unsigned long tnObject::orderingRenames() { return orderingRenameCount; }

void tnObject::countOrderingRename() { ++orderingRenameCount; }

int tnObject::setName(const char* name)
{
    if (name == nullptr)
        return 0;
    m_name = joinText(nullptr, name);
    if (!m_listings.empty())
        tnNamedList::renamed(this);
    setTimestamp();
    return 1;
}

bool tnObject::admitName(const char*& name, std::string& cut, const char* what) const
{
    const size_t length = name ? std::strlen(name) : 0;
    if (length <= NAME_MAX_LENGTH)
        return true;
    if (m_name) {
        error("%s %.200s: a name of %zu characters is refused (at most %zu)\n", what, m_name.get(),
              length, NAME_MAX_LENGTH);
        return false;
    }
    cut.assign(name, NAME_MAX_LENGTH);
    name = cut.c_str();
    error("%s: a name of %zu characters is cut to its first %zu\n", what, length, NAME_MAX_LENGTH);
    return true;
}

// A null name leaves no full name.
void tnObject::setFullName(const char* prefix, const char* name)
{
    if (name == nullptr)
        m_fullName.reset();
    else
        m_fullName = joinText(prefix, name);
    setTimestamp();
}


void tnObject::queueForNotification()
{
    m_notifyPrev = nullptr;
    m_notifyNext = notifyList;
    if (notifyList)
        notifyList->m_notifyPrev = this;
    notifyList = this;
    m_ready = 0;
}

void tnObject::leaveNotification()
{
    if (m_notifyPrev)
        m_notifyPrev->m_notifyNext = m_notifyNext;
    else
        notifyList = m_notifyNext;
    if (m_notifyNext)
        m_notifyNext->m_notifyPrev = m_notifyPrev;
    m_notifyPrev = m_notifyNext = nullptr;
}

// The ready flag comes back only after the observers were told, so a change made meanwhile does not
// queue the object again; an object deleted by its observers is not touched afterwards.
void tnObject::notifySimFunc()
{
    Serving serving{nullptr, s_serving};
    s_serving = &serving;
    while (notifyList) {
        tnObject* object = notifyList;
        object->leaveNotification();
        // Off the list but not ready: a change while its observers are told queues it no more.
        object->m_ready = 2;
        serving.object = object;
        object->notify(tnObserver::UP_CHANGE);
        if (serving.object)
            serving.object->m_ready = 1;
    }
    s_serving = serving.outer;
}

int tnObject::sprint(char**) { return 0; }

// Delegates with the documented room PROPERTY_TEXT_SIZE; the sized form does the writing.
int tnObject::tamsprint(char* buffer, int level) { return tamsprint(buffer, PROPERTY_TEXT_SIZE, level); }

namespace {

std::string indentOf(int level)
{
    level = level < 0 ? 0 : level;
    std::vector<char> text(4 * static_cast<size_t>(level) + 1);
    setindent(text.data(), level);
    return text.data();
}

}  // namespace

// The lines of the list, each "name = value;\n" at the indentation; those held back for the
// writer's statements are not among them.
std::vector<std::string> tnObject::propertyLines(const std::string& indent)
{
    std::vector<std::string> lines;
    for (const char* name : m_properties.names()) {
        tnValue value;
        m_properties.get(name, &value);
        // Left out rather than written as a value that reads back as another.
        if (namesAGoneObject(value)) {
            warning("property %s names an object that went: not written\n", name);
            continue;
        }
        const tnWritingField field(name);  // messages of the value's writer name the property
        const std::string text = valueText(&value);
        HeldReferences* held = heldReferences();
        if (held && namesASceneObject(value) && held->hold(this, name, text))
            continue;
        lines.push_back(indent + name + " = " + text + ";\n");
    }
    return lines;
}

std::string tnObject::propertyText(int level)
{
    if (m_properties.names().empty())
        return "";
    const std::string indent = indentOf(level);
    const std::vector<std::string> lines = propertyLines(indent);
    if (lines.empty())
        return "";
    std::string text = indent + "/* start property list */\n";
    for (const std::string& line : lines)
        text += line;
    return text + indent + "/* end property list */\n";
}

tnObject::HeldReferences::HeldReferences(Owner owner)
    : m_owner(std::move(owner)), m_outer(heldReferences())
{
    heldReferences() = this;
}

tnObject::HeldReferences::~HeldReferences() { heldReferences() = m_outer; }

bool tnObject::HeldReferences::hold(tnObject* owner, const char* name, const std::string& value)
{
    const std::string head = m_owner ? m_owner(owner) : std::string();
    if (head.empty())
        return false;
    m_lines.push_back(head + "->" + name + " = " + value + ";\n");
    return true;
}

std::string tnObject::HeldReferences::statements(const std::string& indent) const
{
    std::string text;
    for (const std::string& line : m_lines)
        text += indent + line;
    return text;
}

int tnObject::tamsprint(char* buffer, size_t size, int level)
{
    if (!tnGiven(buffer, "tnObject::tamsprint", "buffer"))
        return 0;
    const std::list<const char*> names = m_properties.names();
    if (names.empty())
        return 0;
    const std::string indent = indentOf(level);
    const std::string tail = indent + "/* end property list */\n";
    std::string text = indent + "/* start property list */\n";
    const char* owner = m_fullName ? m_fullName.get() : m_name ? m_name.get() : "(noname)";
    if (text.size() + tail.size() >= size) {
        error("no room to write the properties of %s\n", owner);
        if (size > 0)
            buffer[0] = '\0';
        return 0;
    }
    const std::vector<std::string> lines = propertyLines(indent);
    if (lines.empty()) {
        buffer[0] = '\0';
        return 0;
    }
    for (const std::string& line : lines) {
        if (text.size() + line.size() + tail.size() < size) {
            text += line;
        } else {
            // Lines left out leave no count to pair with the names: the line names its property.
            const std::string name = line.substr(indent.size(), line.find(" = ") - indent.size());
            error("property %s of %s is too long to write\n", name.c_str(), owner);
        }
    }
    text += tail;
    memcpy(buffer, text.c_str(), text.size() + 1);
    return static_cast<int>(text.size());
}

int tnObject::getProperty(const char* name, tnValue* value) { return m_properties.get(name, value); }

int tnObject::searchProperty(const char* name, tnValue* value) { return getProperty(name, value); }

int tnObject::setProperty(const char* name, tnValue value)
{
    const int replaced = m_properties.set(name, value);
    if (name != nullptr)
        propertiesChanged();
    return replaced;
}

int tnObject::removeProperty(const char* name)
{
    const int removed = m_properties.remove(name);
    if (removed)
        propertiesChanged();
    return removed;
}

// A peer that replaces another lets the earlier one go.
int tnObject::setScriptObject(PyObject* peer)
{
    if (peer == nullptr)
        return 0;
    tnPyImp::incRef(peer);
    PyObject* old = m_peer;
    m_peer = peer;
    if (old != tnPyImp::None())
        tnPyImp::decRef(old);
    return 1;
}

PyObject* tnObject::getScriptObject()
{
    tnPyImp::incRef(m_peer);
    return m_peer;
}

std::uint64_t tnObject::liveSerial(const tnObject* object) { return liveObjects().find(object); }

void tnObject::enterLive(const void* address, const char* className)
{
    if (!tnGiven(address, "tnObject::enterLive", "address") ||
        !tnGiven(className, "tnObject::enterLive", "class name"))
        return;
    ClassEntries& entry = liveClasses()[address];
    entry.classes.push_back(className);
    entry.serials.push_back(++lastSerial);
}

void tnObject::leaveLive(const void* address, const char* className)
{
    auto at = liveClasses().find(address);
    if (at == liveClasses().end() || className == nullptr)
        return;
    std::vector<std::string>& classes = at->second.classes;
    for (size_t i = 0; i < classes.size(); ++i)
        if (classes[i] == className) {
            classes.erase(classes.begin() + static_cast<long>(i));
            at->second.serials.erase(at->second.serials.begin() + static_cast<long>(i));
            break;
        }
    if (classes.empty())
        liveClasses().erase(at);
}

int tnObject::isLive(const void* address, const char* className)
{
    auto at = liveClasses().find(address);
    if (at == liveClasses().end() || className == nullptr)
        return 0;
    for (const std::string& c : at->second.classes)
        if (c == className)
            return 1;
    return 0;
}

std::uint64_t tnObject::liveSerial(const void* address, const char* className)
{
    auto at = liveClasses().find(address);
    if (at != liveClasses().end()) {
        const std::vector<std::string>& classes = at->second.classes;
        for (size_t i = classes.size(); className && i-- > 0;)
            if (classes[i] == className)
                return at->second.serials[i];
    }
    return liveObjects().find(address);
}

std::uint64_t tnObject::liveSerialAt(const void* address)
{
    auto at = liveClasses().find(address);
    if (at != liveClasses().end() && !at->second.serials.empty())
        return at->second.serials.back();
    return liveObjects().find(address);
}

tnObject* tnObject::liveObject(const void* address)
{
    if (liveObjects().find(address) == 0)
        return nullptr;
    // Only a live tnObject was entered with a serial at this address.
    return static_cast<tnObject*>(const_cast<void*>(address));
}

// The objects are gathered first and each checked again: letting a peer go may delete others.
void tnObject::releaseScriptObjects()
{
    for (const void* address : liveObjects().keys()) {
        tnObject* object = liveObject(address);
        if (object == nullptr)
            continue;
        if (object->m_peer != tnPyImp::None())
            tnPyImp::decRef(object->m_peer);
        object->m_peer = tnPyImp::None();
    }
}

tnObject* tnObject::find(gList* list, const char* name)
{
    if (name == nullptr)
        return nullptr;
    if (tnNamedList* named = tnNamedList::of(list))
        return named->find(name);
    for (gList* node = gList::iterator(list, nullptr); node; node = gList::iterator(list, node)) {
        tnObject* object = static_cast<tnObject*>(node->data);
        if (object && object->m_name && strcmp(object->m_name.get(), name) == 0)
            return object;
    }
    return nullptr;
}

namespace {

// As numberName. With hints the numbers start where they know every lower
// one taken, and the number found is kept; names long enough to be cut before their number (ten
// digits at most) take no hint.
template <typename Taken>
std::string numberWith(std::string base, Taken& taken, size_t size, tnNumberHints* hints)
{
    if (size == 0)
        return std::string();
    base = base.substr(0, size - 1);
    std::string candidate = base;
    if (!taken(candidate))
        return candidate;
    if (endsInDigit(base))
        base += '_';
    const bool hinted = hints && base.size() + 11 <= size;
    for (int i = hinted ? hints->firstFree(base) : 0;; ++i) {
        const std::string number = std::to_string(i);
        if (number.size() >= size)
            break;
        candidate = base.substr(0, size - 1 - number.size()) + number;
        if (!taken(candidate)) {
            if (hinted)
                hints->numberedFrom(base, i);
            break;
        }
    }
    return candidate;
}

// The wanted name made a legal identifier, cut to fit, and numbered when taken says it is in use.
// The result is still checked against the names in use after it was cut.
template <typename Taken>
std::string uniqueWith(const std::string& wanted, Taken& taken, size_t size, tnNumberHints* hints)
{
    if (size == 0)
        return std::string();
    const char* suffix = "_figure";
    std::string legal(wanted.size() + std::strlen(suffix) + 2, '\0');
    LegalizeTamName(&legal[0], wanted.c_str(), suffix);
    legal.resize(std::strlen(legal.c_str()));
    // Most names fit and are free: they are answered without another copy.
    if (legal.size() < size && !taken(legal))
        return legal;
    if (legal.size() >= size) {
        std::string result = legal.substr(0, size - 1);
        if (!taken(result))
            return result;
    }
    return numberWith(std::move(legal), taken, size, hints);
}

}  // namespace

void tnObject::uniqueName(char* name, gList* list, size_t size)
{
    if (!tnGiven(name, "tnObject::uniqueName", "name"))
        return;
    if (size == 0) {
        error("tnObject::uniqueName: no room for %s\n", name);
        return;
    }
    const std::string result = uniqueNameFor(name, list, size);
    memcpy(name, result.c_str(), result.size() + 1);
}

// A named list answers from its index. Of any other list the names in use are gathered once, and
// only after one pass of comparisons found the name taken (most names are free), so naming the
// n-th object of one name costs one pass over the list rather than one per number tried.
std::string tnObject::uniqueNameFor(const std::string& wanted, gList* list, size_t size)
{
    if (tnNamedList* named = tnNamedList::of(list)) {
        auto taken = [named](const std::string& candidate) { return named->taken(candidate); };
        return uniqueWith(wanted, taken, size, &named->hints());
    }
    std::unordered_set<std::string_view> names;
    bool gathered = false;
    auto taken = [&](const std::string& candidate) {
        if (!gathered) {
            if (!find(list, candidate.c_str()))
                return false;
            for (gList* node = gList::iterator(list, nullptr); node; node = gList::iterator(list, node)) {
                tnObject* object = static_cast<tnObject*>(node->data);
                if (object && object->m_name)
                    names.insert(object->m_name.get());
            }
            gathered = true;
        }
        return names.count(candidate) > 0;
    };
    return uniqueWith(wanted, taken, size, nullptr);
}

std::string tnObject::uniqueNameFor(const std::string& wanted,
                                    const std::function<bool(const std::string&)>& taken,
                                    size_t size, tnNumberHints* hints)
{
    return uniqueWith(wanted, taken, size, hints);
}

std::string tnObject::numberName(std::string base, const std::function<bool(const std::string&)>& taken,
                                 size_t size)
{
    return numberWith(std::move(base), taken, size, nullptr);
}

std::string tnObject::numberName(std::string base, tnNamedList& list, size_t size)
{
    auto taken = [&list](const std::string& candidate) { return list.taken(candidate); };
    return numberWith(std::move(base), taken, size, &list.hints());
}
