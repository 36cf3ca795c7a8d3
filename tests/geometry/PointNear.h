#pragma once
// The surface tests' tolerances, and a point compared with its expected coordinates within them.
#include <gtest/gtest.h>

#include <initializer_list>
#include <iterator>

#include "support/MathAssertions.h"

namespace {

constexpr float TOL = 1e-5f;

inline ::testing::AssertionResult at(const float* a, std::initializer_list<float> b)
{
    return componentsNear(a, std::data(b), 3, TOL);
}

// The tolerance of curves and of surfaces built by several edits.
constexpr float LOOSE_TOL = 1e-4f;

inline ::testing::AssertionResult looselyAt(const float* a, std::initializer_list<float> b)
{
    return componentsNear(a, std::data(b), 3, LOOSE_TOL);
}

}  // namespace
