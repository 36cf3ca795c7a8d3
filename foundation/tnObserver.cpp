#include "tnObserver.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "gList.h"
#include "tnMessages.h"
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

// What is known of the numbered names prefix + number whose number has a given count of digits:
// every such number below `next` is taken, except those on `freed` (a min-heap, which may also
// hold numbers taken again since: they are checked when drawn). A long name is cut before its
// number, so its prefix depends on that count. A number is on the heap once at most (`onHeap`):
// a name is given back to every run it could belong to, and a run that never draws would
// otherwise grow by a copy at each release.
struct NumberRun {
    int next = 0;
    std::vector<int> freed;
    std::vector<bool> onHeap;

    void push(int number)
    {
        if (onHeap.size() <= static_cast<size_t>(number))
            onHeap.resize(static_cast<size_t>(next), false);
        if (onHeap[number])
            return;
        onHeap[number] = true;
        freed.push_back(number);
        std::push_heap(freed.begin(), freed.end(), std::greater<>());
    }
    int pop()
    {
        std::pop_heap(freed.begin(), freed.end(), std::greater<>());
        const int number = freed.back();
        freed.pop_back();
        onHeap[number] = false;
        return number;
    }
};

// Numbers of more than nine digits are never reached.
constexpr int MOST_DIGITS = 9;

std::unordered_map<std::string, NumberRun>& numberRuns()
{
    static auto* runs = new std::unordered_map<std::string, NumberRun>;
    return *runs;
}

// The key of the run of numbers of so many digits after the first length characters of name.
void assignRunKey(std::string& key, const std::string& name, size_t length, size_t digits)
{
    key.assign(name, 0, length);
    key += '\0';
    key += static_cast<char>('0' + digits);
}

std::string runKey(const std::string& prefix, size_t digits)
{
    std::string key;
    assignRunKey(key, prefix, prefix.size(), digits);
    return key;
}

void enterName(const std::string& name) { ++liveNames()[name]; }

bool liveNameTaken(const std::string& name) { return liveNames().count(name) > 0; }

// Gives the name's number back to every run the name could belong to.
void releaseNumber(const std::string& name)
{
    size_t digits = name.size();
    while (digits > 0 && name[digits - 1] >= '0' && name[digits - 1] <= '9')
        --digits;
    const size_t first = name.size() > MOST_DIGITS ? name.size() - MOST_DIGITS : 0;
    // One key made again in place for each split: every observer made is named through here.
    std::string key;
    for (size_t split = std::max(digits, first); split < name.size(); ++split) {
        if (name[split] == '0')
            continue;
        assignRunKey(key, name, split, name.size() - split);
        auto run = numberRuns().find(key);
        // Nine digits at most, all to the end: the number fits.
        const int number = static_cast<int>(std::strtol(name.c_str() + split, nullptr, 10));
        if (run != numberRuns().end() && number < run->second.next)
            run->second.push(number);
    }
}

void leaveName(const std::string& name)
{
    auto live = liveNames().find(name);
    if (live != liveNames().end() && --live->second == 0)
        liveNames().erase(live);
    releaseNumber(name);
}

// The lowest free number of the run from low to high, taken; 0 when every one is taken.
int takeNumber(NumberRun& run, const std::string& prefix, int low, int high)
{
    while (!run.freed.empty()) {
        const int number = run.pop();
        if (!liveNameTaken(prefix + std::to_string(number)))
            return number;
    }
    run.next = std::max(run.next, low);
    while (run.next <= high && liveNameTaken(prefix + std::to_string(run.next)))
        ++run.next;
    return run.next <= high ? run.next++ : 0;
}

// The first of wanted1, wanted2 ... that no live observer bears, each cut to fit the buffer
// before its number.
std::string numberedName(const std::string& wanted)
{
    int low = 1;
    for (size_t digits = 1; digits <= MOST_DIGITS; ++digits, low *= 10) {
        const std::string prefix = wanted.substr(0, tnObserver::NAME_SIZE - 1 - digits);
        const int number =
            takeNumber(numberRuns()[runKey(prefix, digits)], prefix, low, low * 10 - 1);
        if (number > 0)
            return prefix + std::to_string(number);
    }
    return wanted;
}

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
    if (subject)
        setSubject(subject, protocol);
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
    const std::string candidate = liveNameTaken(wanted) ? numberedName(wanted) : wanted;
    memcpy(m_name.get(), candidate.c_str(), candidate.size() + 1);
    // An observer not live (still being made, or invalidated) holds no number: the constructor
    // enters its name once it is live.
    if (live)
        enterName(candidate);
    else
        releaseNumber(candidate);
}

const char* tnObserver::getTypeName() const
{
    return typeTable ? typeTable->findName(m_typeIndex) : nullptr;
}

void tnObserver::setSubject(tnSubject* subject, updateProtocol protocol)
{
    if (protocol < UP_CHANGE || protocol > UP_HIFREQ) {
        error("tnObserver::setSubject: no update protocol %d\n", static_cast<int>(protocol));
        return;
    }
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

void tnObserver::dispose()
{
    if (isLive()) {
        validList->erase(m_liveEntry);
        m_live = false;
        leaveName(m_name.get());
    } else if (purgeList != nullptr) {
        purgeList->remove(this);
    }
    if (m_subject)
        detachEverywhere();
    delete this;
}

// An observer attached more than once leaves every occurrence: the subject must not keep a pointer
// to an observer that the next purge frees.
void tnObserver::detachEverywhere()
{
    for (long i = m_subject->occurrences(this); i > 0; --i)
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
