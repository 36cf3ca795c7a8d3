#pragma once
// An observer for tests that counts how often its subject tells it one protocol (UP_CHANGE for
// changes, UP_GONE for going away). Observers live until the process ends.
#include "tnObserver.h"

struct CountingObserver : tnObserver {
    // Attaches with attachWith (UP_HIFREQ or UP_GONE selects the list) and counts `counted`.
    CountingObserver(tnSubject* subject, updateProtocol attachWith, updateProtocol counted)
        : tnObserver("counter", nullptr, subject, attachWith), m_counted(counted)
    {
    }
    void update(updateProtocol protocol) override
    {
        if (protocol == m_counted)
            ++count;
        tnObserver::update(protocol);
    }
    int count = 0;

private:
    updateProtocol m_counted;
};
