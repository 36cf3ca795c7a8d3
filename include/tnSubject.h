#pragma once
// tnSubject: the observable base. Observers attach to one of two lists: "hiFreq" observers hear
// every notify, "loFreq" observers only UP_GONE and the subject's end. Each list meets its most
// recently attached observer first. The subject owns the lists, not the observers.
#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

#include "tnObserver.h"

class tnSubject {
public:
    tnSubject();
    // Tells every observer UP_GONE (invalid()).
    virtual ~tnSubject();

    tnSubject(const tnSubject&) = delete;
    tnSubject& operator=(const tnSubject&) = delete;

    // UP_HIFREQ: to the front of "hiFreq"; UP_GONE: to the front of "loFreq"; otherwise nothing.
    // An observer may be attached more than once.
    virtual void attach(tnObserver* observer, tnObserver::updateProtocol protocol);
    // Removes one occurrence: from "loFreq" when it is there, else from "hiFreq".
    virtual void detach(tnObserver* observer);
    // Tells the "hiFreq" observers, then for UP_GONE the "loFreq" observers.
    virtual void notify(tnObserver::updateProtocol protocol);
    // Empties both lists, telling each observer UP_GONE after it left its list.
    virtual void invalid();

    // The "hiFreq" list for UP_HIFREQ, the "loFreq" list for UP_GONE, null otherwise. Read it
    // only: attach, detach and invalid keep the subject's index of it.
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
    // An observer's entries in one list, front-most on top: attach pushes to a list's front and
    // detach and invalid take the front-most. Most observers are attached once: the first entry
    // is kept apart.
    struct Stack {
        Entries::iterator bottom;
        std::vector<Entries::iterator> above;
        size_t size = 0;

        void push(Entries::iterator entry);
        Entries::iterator top() const { return above.empty() ? bottom : above.back(); }
        void pop();
    };
    struct Places {
        Stack hi;
        Stack lo;
    };
    using Index = std::unordered_map<const tnObserver*, Places>;
    void buildIndex();
    // Forgets the observer's front-most entry in that list, which the caller takes off.
    void forgetFrontMost(const tnObserver* observer, bool lo);

    Entries m_hiFreq;
    Entries m_loFreq;
    // Made once the lists grow long, so that leaving a much observed subject walks no list; small
    // subjects are scanned.
    std::unique_ptr<Index> m_index;
    Walk* m_walk;
};
