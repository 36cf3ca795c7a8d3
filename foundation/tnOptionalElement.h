#pragma once
// Element i of an optional output array: null where the caller passed no array.

namespace {

inline float* element(float* array, int i) { return array ? &array[i] : nullptr; }

}  // namespace
