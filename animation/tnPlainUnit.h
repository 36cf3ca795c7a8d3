#pragma once
// The unit argument of the writer's number routines for a plain number, converted to no unit.

namespace {

constexpr int PLAIN = -1;

}  // namespace
