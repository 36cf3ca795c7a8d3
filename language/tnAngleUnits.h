#pragma once
// The language's degree factors, in double. Not exactly pi/180 and 180/pi: the reader's "deg" and
// "rad" rows agree with them to the digits written, and the writer's degrees use the same factors.

namespace {

constexpr double RADIANS_PER_DEGREE = 0.017453292;
constexpr double RADIANS_TO_DEGREES = 57.29578049;

}  // namespace
