// The host's per-tick push into its display nodes.
#include "sg.h"
#include "tnDeferredDestruction.h"
#include "tnSim.h"

int tnSim::updateHost(updateHostTypes type)
{
    tnDeferredDestruction deferred;
    switch (type) {
    case UPDATE_HOST_CHANGED:
        sg::Update(0);
        break;
    case UPDATE_HOST_ALL:
        sg::Update(1);
        break;
    case UPDATE_HOST_REBUILD:
        // Rebuilds first, so that the update after it works on the new database.
        sg::RebuildDB();
        sg::Update(0);
        break;
    // An unlisted type updates nothing, and the answer is still 1.
    default:
        break;
    }
    return 1;
}
