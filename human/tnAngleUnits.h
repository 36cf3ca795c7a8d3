#pragma once
// Angle constants of the human model, as floats.

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kDegToRad = 0.017453292f;

}  // namespace
