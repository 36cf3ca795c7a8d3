/*
 * Keeps a subject's observers in two lists and passes update calls to them. Each attachment is
 * held twice, as a list entry here and as a record in the observer that stores the entry's
 * position, and attach, detach and invalid change both sides together. Notifications run over
 * snapshots and are chained through m_walk, so that destroying the subject inside an observer's
 * update stops every notification still running on it.
 */
#include "tnSubject.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "Dstruct.h"
#include "tnArguments.h"
#include "tnMessages.h"
#include "tnObject.h"

tnSubject::tnSubject() : m_walk(nullptr) {}

tnSubject::~tnSubject()
{
    // Nested notifications each have a Walk on their own stack frame; all are marked here, since
    // none of them may touch the subject after this.
    for (Walk* walk = m_walk; walk; walk = walk->outer)
        walk->alive = false;
    invalid();
}

namespace {

bool knownProtocol(tnObserver::updateProtocol protocol, const char* call)
{
    if (protocol >= tnObserver::UP_CHANGE && protocol <= tnObserver::UP_HIFREQ)
        return true;
    error("%s: no update protocol %d\n", call, static_cast<int>(protocol));
    return false;
}

}  // namespace

void tnSubject::attach(tnObserver* observer, tnObserver::updateProtocol protocol)
{
    if (!tnGiven(observer, "tnSubject::attach", "observer") ||
        !knownProtocol(protocol, "tnSubject::attach"))
        return;
    // Only two protocols select a list. Other values in the known range pass the check above but
    // attach nothing, without a message.
    Entries* entries = protocol == tnObserver::UP_HIFREQ ? &m_hiFreq
                       : protocol == tnObserver::UP_GONE ? &m_loFreq
                                                         : nullptr;
    if (!entries)
        return;
    entries->push_front(observer);
    // The record keeps the list iterator, which std::list leaves valid while other entries come
    // and go, so detach can erase without searching the list.
    if (observer)
        observer->m_attachments.push_back({this, entries->begin(), entries == &m_loFreq});
}

// An observer's entries in one list lie front to back as its records of them lie newest to
// oldest: attach puts both first, and detach and invalid take the front-most entry.
std::vector<tnObserver::Attachment>::iterator tnSubject::latest(tnObserver* observer, bool lo)
{
    // Records are appended, so searching from the back finds the newest attachment first.
    std::vector<tnObserver::Attachment>& records = observer->m_attachments;
    for (auto record = records.end(); record != records.begin();) {
        --record;
        if (record->subject == this && record->lo == lo)
            return record;
    }
    return records.end();
}

void tnSubject::detach(tnObserver* observer)
{
    if (!observer) {
        for (Entries* entries : {&m_loFreq, &m_hiFreq}) {
            auto entry = std::find(entries->begin(), entries->end(), observer);
            if (entry != entries->end()) {
                entries->erase(entry);
                return;
            }
        }
        return;
    }
    // One call undoes one attachment, the newest in m_loFreq before any in m_hiFreq; an observer
    // attached twice needs two calls.
    for (bool lo : {true, false}) {
        auto record = latest(observer, lo);
        // The list entry is erased first, because its position is read from the record that goes
        // next.
        if (record != observer->m_attachments.end()) {
            (lo ? m_loFreq : m_hiFreq).erase(record->entry);
            observer->m_attachments.erase(record);
            return;
        }
    }
}

long tnSubject::occurrences(const tnObserver* observer) const
{
    if (!observer)
        return static_cast<long>(std::count(m_hiFreq.begin(), m_hiFreq.end(), observer) +
                                 std::count(m_loFreq.begin(), m_loFreq.end(), observer));
    return static_cast<long>(std::count_if(
        observer->m_attachments.begin(), observer->m_attachments.end(),
        [this](const tnObserver::Attachment& record) { return record.subject == this; }));
}

void tnSubject::notify(tnObserver::updateProtocol protocol)
{
    if (!knownProtocol(protocol, "tnSubject::notify"))
        return;
    // The walk joins the front of the chain, with any notification already running on this subject
    // as its outer one.
    Walk walk{true, m_walk};
    m_walk = &walk;
    tell(m_hiFreq, protocol, "hiFreq", walk);
    // UP_GONE reaches both lists, m_hiFreq first; other protocols reach m_hiFreq alone. The flag
    // is on this stack frame, so it can be read even when the subject no longer exists.
    if (protocol == tnObserver::UP_GONE && walk.alive)
        tell(m_loFreq, protocol, "loFreq", walk);
    // m_walk belongs to the subject, so it is restored only if the subject survived the updates.
    if (walk.alive)
        m_walk = walk.outer;
}

// The walk goes over a snapshot, so an observer that detaches during its update cannot pull the
// list from under it; observers themselves stay allocated until the next purge. An observer that
// deletes the subject ends the walk.
void tnSubject::tell(std::list<tnObserver*>& observers, tnObserver::updateProtocol protocol,
                     const char* listName, Walk& walk)
{
    // An observer detached during the walk is still told if its turn has not come; one attached to
    // this list meanwhile waits for the next notification.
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
        // The front is read afresh each round, so the loop tolerates updates that attach or
        // detach. Record and entry are both gone before update runs, so the observer no longer
        // finds this attachment. An observer attached twice is told twice.
        while (!observers->empty()) {
            tnObserver* observer = observers->front();
            if (observer) {
                auto record = latest(observer, observers == &m_loFreq);
                if (record != observer->m_attachments.end())
                    observer->m_attachments.erase(record);
            }
            observers->pop_front();
            observer->update(tnObserver::UP_GONE);
        }
    }
}

// Hands out the live list, not a copy; entries added or removed through it bypass the observers'
// records.
std::list<tnObserver*>* tnSubject::getObservers(tnObserver::updateProtocol protocol)
{
    if (protocol == tnObserver::UP_HIFREQ)
        return &m_hiFreq;
    if (protocol == tnObserver::UP_GONE)
        return &m_loFreq;
    return nullptr;
}
