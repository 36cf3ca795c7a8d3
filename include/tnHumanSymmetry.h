#pragma once
// Keeping one side of a human following the other, or the neck or trunk centred: one per-tick
// function on "tn_simfunc" per human and kind, found by its list, kind and human (never by its
// name, which only labels it).
#include "tnHuman.h"

class tnHumanSymmetry {
public:
    enum symType : int { arm = 0, foot = 1, neck = 2, torso = 3 };

    // Starts a symmetry: arm and foot with the side that is to follow, neck and torso with
    // NO_SIDE. 1 when bound; 0 for a null human, an unknown kind, a loop (both sides following
    // each other, reported) or a kind already running.
    static int start(tnHuman* human, symType type, tnHuman::sides side);
    // 1 when the kind was running and is now stopped, else 0.
    static int stop(tnHuman* human, symType type);
    // 1 while the kind runs for the human.
    static int getState(tnHuman* human, symType type);
    // Stops every kind; the human's destructor calls it.
    static void killAll(tnHuman* human);

    tnHumanSymmetry& operator=(const tnHumanSymmetry&) { return *this; }
};
