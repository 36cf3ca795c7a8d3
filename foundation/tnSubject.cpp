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

void tnSubject::attach(tnObserver* observer, tnObserver::updateProtocol protocol)
{
    if (protocol == tnObserver::UP_HIFREQ)
        m_hiFreq.push_front(observer);
    else if (protocol == tnObserver::UP_GONE)
        m_loFreq.push_front(observer);
}

void tnSubject::detach(tnObserver* observer)
{
    auto lo = std::find(m_loFreq.begin(), m_loFreq.end(), observer);
    if (lo != m_loFreq.end()) {
        m_loFreq.erase(lo);
        return;
    }
    auto hi = std::find(m_hiFreq.begin(), m_hiFreq.end(), observer);
    if (hi != m_hiFreq.end())
        m_hiFreq.erase(hi);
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
