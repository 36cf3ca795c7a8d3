#include "tnObserver.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>

#include "gList.h"
#include "tnObject.h"
#include "tnSim.h"
#include "tnSubject.h"
#include "tnTypeTable.h"

std::list<tnObserver*>* tnObserver::validList = nullptr;
std::list<tnObserver*>* tnObserver::purgeList = nullptr;
tnTypeTable* tnObserver::typeTable = nullptr;
int tnObserver::typeCount = 0;

namespace {

// More waiting observers than this are deleted at the next "tn_simfunc" pass.
constexpr int PURGE_THRESHOLD = 15;

// The result list of getObserverList, rebuilt by every call.
gList* observerList = nullptr;

// The names of the live observers, each with how many bear it.
std::unordered_map<std::string, int>& liveNames()
{
    static auto* names = new std::unordered_map<std::string, int>;
    return *names;
}

// Per wanted name, a number below which every numbered name (wanted1, wanted2 ...) is known taken,
// so that the n-th observer of one name does not try the n-1 numbers before it.
std::unordered_map<std::string, int>& firstFreeNumbers()
{
    static auto* numbers = new std::unordered_map<std::string, int>;
    return *numbers;
}

// Names this long may be cut before their number, which the numbering hint does not model.
constexpr size_t HINTED_NAME_LIMIT = tnObserver::NAME_SIZE - 1 - 12;

void enterName(const std::string& name) { ++liveNames()[name]; }

// A name that leaves may free a number of every wanted name it could have been numbered from.
void leaveName(const std::string& name)
{
    auto live = liveNames().find(name);
    if (live != liveNames().end() && --live->second == 0)
        liveNames().erase(live);
    size_t digits = name.size();
    while (digits > 0 && name[digits - 1] >= '0' && name[digits - 1] <= '9')
        --digits;
    // Numbers of more than nine digits are never reached.
    for (size_t split = std::max(digits, name.size() >= 9 ? name.size() - 9 : 0); split < name.size();
         ++split) {
        if (name[split] == '0')
            continue;
        auto hint = firstFreeNumbers().find(name.substr(0, split));
        const int number = std::stoi(name.substr(split));
        if (hint != firstFreeNumbers().end() && hint->second > number)
            hint->second = number;
    }
}

bool liveNameTaken(const std::string& name) { return liveNames().count(name) > 0; }

int purgeInvalidObservers(void*, tnCallback*)
{
    if (tnObserver::getNumberPurgeObservers() > PURGE_THRESHOLD)
        tnObserver::purge();
    return 1;
}

}  // namespace

tnObserver::tnObserver(const char* name, const char* typeName, tnSubject* subject,
                       updateProtocol protocol)
    : m_subject(nullptr), m_typeIndex(0), m_name(new char[NAME_SIZE])
{
    m_name[0] = '\0';
    if (validList == nullptr)
        validList = new std::list<tnObserver*>;
    setName(name);
    if (typeTable == nullptr) {
        typeTable = tnTypeTable::create("tnObserverTypeTable");
        typeTable->addEntry("tnObserver", typeCount++);
        tnSim::bindCallback("tn_simfunc", "Purge Invalid Observers", purgeInvalidObservers, nullptr);
    }
    if (typeName) {
        m_typeIndex = typeTable->findToken(typeName);
        if (m_typeIndex < 0) {
            m_typeIndex = typeCount++;
            typeTable->addEntry(typeName, m_typeIndex);
        }
    }
    m_subject = subject;
    if (subject)
        subject->attach(this, protocol);
    validList->push_front(this);
    m_liveEntry = validList->begin();
    m_live = true;
    enterName(m_name.get());
}

tnObserver::~tnObserver() = default;

void tnObserver::update(updateProtocol protocol)
{
    if (protocol != UP_GONE)
        return;
    m_subject = nullptr;
    invalidate();
}

// Names are cut to NAME_SIZE - 1 characters, a numbered name before its number, so that a name of
// any length fits the buffer and stays unique. The observer's own name is no clash: it leaves the
// live names first.
void tnObserver::setName(const char* name)
{
    const bool live = isLive();
    if (live)
        leaveName(m_name.get());
    const std::string wanted = std::string(name ? name : "").substr(0, NAME_SIZE - 1);
    std::string candidate = wanted;
    if (liveNameTaken(candidate)) {
        const bool hinted = wanted.size() <= HINTED_NAME_LIMIT;
        int counter = hinted ? std::max(1, firstFreeNumbers()[wanted]) : 1;
        for (;; ++counter) {
            const std::string number = std::to_string(counter);
            candidate = wanted.substr(0, NAME_SIZE - 1 - number.size()) + number;
            if (!liveNameTaken(candidate))
                break;
        }
        if (hinted)
            firstFreeNumbers()[wanted] = counter + 1;
    }
    memcpy(m_name.get(), candidate.c_str(), candidate.size() + 1);
    if (live)
        enterName(candidate);
}

const char* tnObserver::getTypeName() const
{
    return typeTable ? typeTable->findName(m_typeIndex) : nullptr;
}

void tnObserver::setSubject(tnSubject* subject, updateProtocol protocol)
{
    m_subject = subject;
    if (subject)
        subject->attach(this, protocol);
}

void tnObserver::invalidate()
{
    if (!isLive())
        return;
    validList->erase(m_liveEntry);
    m_live = false;
    leaveName(m_name.get());
    if (purgeList == nullptr)
        purgeList = new std::list<tnObserver*>;
    purgeList->push_front(this);
    if (m_subject)
        detachEverywhere();
}

// An observer attached more than once leaves every occurrence: the subject must not keep a pointer
// to an observer that the next purge frees.
void tnObserver::detachEverywhere()
{
    long occurrences = 0;
    for (tnObserver::updateProtocol protocol : {UP_HIFREQ, UP_GONE}) {
        const std::list<tnObserver*>* observers = m_subject->getObservers(protocol);
        occurrences += std::count(observers->begin(), observers->end(), this);
    }
    for (long i = 0; i < occurrences; ++i)
        m_subject->detach(this);
}

// The full name is compared, whatever its length.
tnObserver* tnObserver::find(const char* name)
{
    if (name == nullptr || validList == nullptr)
        return nullptr;
    for (tnObserver* observer : *validList)
        if (strcmp(observer->getName(), name) == 0)
            return observer;
    return nullptr;
}

void tnObserver::getNames(std::list<char*>* names)
{
    if (names == nullptr || validList == nullptr)
        return;
    for (tnObserver* observer : *validList)
        names->push_front(observer->getName());
}

gList* tnObserver::getObserverList()
{
    if (validList == nullptr)
        return nullptr;
    gList::destroy(&observerList, nullptr);
    for (tnObserver* observer : *validList)
        gList::append(&observerList, observer);
    return observerList;
}

int tnObserver::getNumberPurgeObservers()
{
    return purgeList ? static_cast<int>(purgeList->size()) : 0;
}

void tnObserver::purge()
{
    if (purgeList == nullptr)
        return;
    while (!purgeList->empty()) {
        tnObserver* observer = purgeList->front();
        purgeList->pop_front();
        delete observer;
    }
}

tnRefObserver::tnRefObserver(tnSubject* subject, tnObject* object)
    : tnObserver(object ? object->getName() : nullptr, "tnRefObserver", subject, UP_GONE),
      m_object(object)
{
}

// The object is forgotten before it is deleted, so a second update cannot delete it again.
void tnRefObserver::update(updateProtocol)
{
    forgetSubject();
    tnObject* object = m_object;
    m_object = nullptr;
    delete object;
}
