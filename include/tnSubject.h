#pragma once
// tnSubject: the observable base. Observers attach to one of two lists: "hiFreq" observers hear
// every notify, "loFreq" observers only UP_GONE and the subject's end. Each list meets its most
// recently attached observer first. The subject owns the lists, not the observers.
#include <list>
#include <vector>

#include "tnObserver.h"

class tnSubject {
public:
    tnSubject();
    // Tells every observer UP_GONE (invalid()).
    virtual ~tnSubject();

    tnSubject(const tnSubject&) = delete;
    tnSubject& operator=(const tnSubject&) = delete;

    // UP_HIFREQ: to the front of "hiFreq"; UP_GONE: to the front of "loFreq"; UP_CHANGE: nothing.
    // A null observer or another code is refused with an error. An observer may be attached more
    // than once.
    virtual void attach(tnObserver* observer, tnObserver::updateProtocol protocol);
    // Removes one occurrence: from "loFreq" when it is there, else from "hiFreq".
    virtual void detach(tnObserver* observer);
    // Tells the "hiFreq" observers, then for UP_GONE the "loFreq" observers; a code outside the
    // protocols is refused with an error.
    virtual void notify(tnObserver::updateProtocol protocol);
    // Empties both lists, telling each observer UP_GONE after it left its list.
    virtual void invalid();

    // The "hiFreq" list for UP_HIFREQ, the "loFreq" list for UP_GONE, null otherwise. Read it
    // only: attach, detach and invalid keep each observer's records of its entries.
    std::list<tnObserver*>* getObservers(tnObserver::updateProtocol protocol);
    // How often the observer is attached, both lists together.
    long occurrences(const tnObserver* observer) const;

private:
    // A notification under way; the destructor marks it so that the walk stops at once.
    struct Walk {
        bool alive;
        Walk* outer;
    };

    void tell(std::list<tnObserver*>& observers, tnObserver::updateProtocol protocol,
              const char* listName, Walk& walk);
    const char* traceName();

    using Entries = std::list<tnObserver*>;
    // The observer's record of its front-most entry in one of the lists.
    std::vector<tnObserver::Attachment>::iterator latest(tnObserver* observer, bool lo);

    Entries m_hiFreq;
    Entries m_loFreq;
    Walk* m_walk;
};
