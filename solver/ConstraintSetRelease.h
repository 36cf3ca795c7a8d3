#pragma once
// The release callback of lists of constraint sets. Internal to the solver.
#include "ConstraintSet.h"

namespace {

inline int releaseSet(void* set) { return DeleteConstraintSet(static_cast<ConstraintSet*>(set)); }

}  // namespace
