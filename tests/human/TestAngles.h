#pragma once
// Angle constants of the human tests, as floats.

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kDeg = 0.017453292f;

}  // namespace
