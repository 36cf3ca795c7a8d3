#pragma once
// What the object-model tests record: the name of each object whose observer heard a change, in
// order, and the addresses of deleted objects; and one simulation tick.
#include <set>
#include <string>
#include <vector>

#include "tnCallback.h"

namespace {

using Heard = std::vector<std::string>;

inline Heard& heard()
{
    static Heard log;
    return log;
}

inline std::set<const void*>& deleted()
{
    static std::set<const void*> gone;
    return gone;
}

inline bool gone(const void* p) { return deleted().count(p) != 0; }

// One "tn_simfunc" pass, as once per tick.
inline void tick() { ExecuteSimulationFunctions(); }

}  // namespace
