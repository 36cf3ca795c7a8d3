#include "tnSubject.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "Dstruct.h"
#include "tnObject.h"

tnSubject::tnSubject() : m_walk(nullptr) {}

tnSubject::~tnSubject()
{
    for (Walk* walk = m_walk; walk; walk = walk->outer)
        walk->alive = false;
    invalid();
}

namespace {

// Below this many entries a scan of the lists is as quick as an index.
constexpr size_t INDEXED_FROM = 16;

}  // namespace

void tnSubject::attach(tnObserver* observer, tnObserver::updateProtocol protocol)
{
    Entries* entries = protocol == tnObserver::UP_HIFREQ ? &m_hiFreq
                       : protocol == tnObserver::UP_GONE ? &m_loFreq
                                                         : nullptr;
    if (!entries)
        return;
    entries->push_front(observer);
    if (m_index) {
        Places& places = (*m_index)[observer];
        (entries == &m_loFreq ? places.lo : places.hi).push(entries->begin());
    } else if (m_hiFreq.size() + m_loFreq.size() > INDEXED_FROM) {
        buildIndex();
    }
}

void tnSubject::Stack::push(Entries::iterator entry)
{
    if (size++ == 0)
        bottom = entry;
    else
        above.push_back(entry);
}

void tnSubject::Stack::pop()
{
    if (size == 0)
        return;
    if (!above.empty())
        above.pop_back();
    --size;
}

void tnSubject::buildIndex()
{
    m_index = std::make_unique<Index>();
    for (Entries* entries : {&m_hiFreq, &m_loFreq})
        for (auto entry = entries->end(); entry != entries->begin();) {
            --entry;
            Places& places = (*m_index)[*entry];
            (entries == &m_loFreq ? places.lo : places.hi).push(entry);
        }
}

void tnSubject::forgetFrontMost(const tnObserver* observer, bool lo)
{
    if (!m_index)
        return;
    auto at = m_index->find(observer);
    if (at == m_index->end())
        return;
    (lo ? at->second.lo : at->second.hi).pop();
    if (at->second.lo.size == 0 && at->second.hi.size == 0)
        m_index->erase(at);
}

void tnSubject::detach(tnObserver* observer)
{
    if (m_index) {
        auto at = m_index->find(observer);
        if (at == m_index->end())
            return;
        const bool lo = at->second.lo.size > 0;
        Stack& places = lo ? at->second.lo : at->second.hi;
        (lo ? m_loFreq : m_hiFreq).erase(places.top());
        places.pop();
        if (at->second.lo.size == 0 && at->second.hi.size == 0)
            m_index->erase(at);
        return;
    }
    auto lo = std::find(m_loFreq.begin(), m_loFreq.end(), observer);
    if (lo != m_loFreq.end()) {
        m_loFreq.erase(lo);
        return;
    }
    auto hi = std::find(m_hiFreq.begin(), m_hiFreq.end(), observer);
    if (hi != m_hiFreq.end())
        m_hiFreq.erase(hi);
}

long tnSubject::occurrences(const tnObserver* observer) const
{
    if (m_index) {
        auto at = m_index->find(observer);
        return at == m_index->end() ? 0 : static_cast<long>(at->second.lo.size + at->second.hi.size);
    }
    return static_cast<long>(std::count(m_hiFreq.begin(), m_hiFreq.end(), observer) +
                             std::count(m_loFreq.begin(), m_loFreq.end(), observer));
}

void tnSubject::notify(tnObserver::updateProtocol protocol)
{
    Walk walk{true, m_walk};
    m_walk = &walk;
    tell(m_hiFreq, protocol, "hiFreq", walk);
    if (protocol == tnObserver::UP_GONE && walk.alive)
        tell(m_loFreq, protocol, "loFreq", walk);
    if (walk.alive)
        m_walk = walk.outer;
}

// The walk goes over a snapshot, so an observer that detaches during its update cannot pull the
// list from under it; observers themselves stay allocated until the next purge. An observer that
// deletes the subject ends the walk.
void tnSubject::tell(std::list<tnObserver*>& observers, tnObserver::updateProtocol protocol,
                     const char* listName, Walk& walk)
{
    const std::vector<tnObserver*> snapshot(observers.begin(), observers.end());
    for (tnObserver* observer : snapshot) {
        if (!walk.alive)
            return;
        if (debugOn(dbg::net)) {
            const char* type = observer->getTypeName();
            printf("tnSubject::notify: %s [%s] observer %s/%s\n", listName, traceName(),
                   observer->getName(), type ? type : "(null)");
        }
        observer->update(protocol);
    }
}

const char* tnSubject::traceName()
{
    const tnObject* object = dynamic_cast<const tnObject*>(this);
    if (object == nullptr)
        return "<non-tnObject>";
    return object->getFullName() ? object->getFullName() : "(null)";
}

void tnSubject::invalid()
{
    for (std::list<tnObserver*>* observers : {&m_hiFreq, &m_loFreq}) {
        while (!observers->empty()) {
            tnObserver* observer = observers->front();
            forgetFrontMost(observer, observers == &m_loFreq);
            observers->pop_front();
            observer->update(tnObserver::UP_GONE);
        }
    }
}

std::list<tnObserver*>* tnSubject::getObservers(tnObserver::updateProtocol protocol)
{
    if (protocol == tnObserver::UP_HIFREQ)
        return &m_hiFreq;
    if (protocol == tnObserver::UP_GONE)
        return &m_loFreq;
    return nullptr;
}
