#pragma once
// tnConstrHistory: a constraint's last potentials, compared after each time-limited solver pass.
// A constraint whose potential has settled, and whose goal and end effector have not moved since,
// counts as throttled, and a pass skips a set whose constraints are all throttled. Made and deleted
// by its constraint only.
#include "gMatrix.h"

class tnConstraint;

class tnConstrHistory {
public:
    tnConstrHistory(const tnConstrHistory&) = delete;
    tnConstrHistory& operator=(const tnConstrHistory&) = delete;

    // Records the current potential and decides whether the constraint has settled; the result.
    int checkHistory();
    // 1 when the constraint may be skipped now; any change since the last check wakes it.
    int checkThrottled();
    int isThrottled() const { return m_throttled; }

    // A size outside the minimum and maximum is ignored; 1 either way.
    static int setHistorySize(int size);
    static int getHistorySize() { return s_historySize; }
    static int getMinHistorySize() { return s_minHistorySize; }
    static int getMaxHistorySize() { return s_maxHistorySize; }
    // 0 for a delta that is not above 0; an error too for one that is not finite.
    static int setHistoryDelta(float delta);
    static float getHistoryDelta() { return s_historyDelta; }
    // The switch as stored (16 bits).
    static int setThrottleOn(int on);
    static int getThrottleOn() { return s_throttleOn; }

private:
    explicit tnConstrHistory(tnConstraint* owner);
    ~tnConstrHistory();

    tnConstraint* m_owner;  // the constraint that owns and deletes the history: never outlived
    float* m_ring;  // newest first, s_maxHistorySize entries
    int m_stamp;
    gMatrix m_goalAtCheck;
    gMatrix m_endAtCheck;
    unsigned m_throttled : 1;

    static unsigned short s_minHistorySize;
    static unsigned short s_maxHistorySize;
    static unsigned short s_historySize;
    static unsigned short s_throttleOn;
    static float s_historyDelta;

    friend class tnConstraint;
};
