#include "tnCollisionQueue.h"

#include "tnSim.h"

tnCollisionQueue Q;

namespace {

// The per-tick results are cleared here once pairs are kept.
int resetCollisions(void*, tnCallback*) { return 1; }

}  // namespace

tnCollisionQueue::tnCollisionQueue()
{
    tnSim::bindCallback("simulation_pre", "collision detection reset", resetCollisions, this);
}

// Pairs come with collision detection proper; an empty queue has nothing to test.
int tnCollisionQueue::update() { return 1; }
