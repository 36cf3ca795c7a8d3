#pragma once
// Side numbers that name one of the human's two sides.
#include "tnHuman.h"

namespace {

inline bool knownSide(int side) { return side == tnHuman::LEFT || side == tnHuman::RIGHT; }

}  // namespace
