#pragma once
// The release callback of the lists of constraint-list channel entries.
#include "tnChannelClasses.h"

namespace {

inline int freeEntry(void* entry)
{
    delete static_cast<ConsListChannel::Entry*>(entry);
    return 1;
}

}  // namespace
