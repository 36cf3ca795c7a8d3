#pragma once
// A motion's side index (0 left, else right) as the human's side.
#include "tnHuman.h"

namespace {

inline tnHuman::sides sideOf(int side) { return side == 0 ? tnHuman::LEFT : tnHuman::RIGHT; }

}  // namespace
