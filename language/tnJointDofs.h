#pragma once
// The most degrees of freedom a joint has.

namespace {

constexpr int MOST_DOFS = 6;

}  // namespace
