#pragma once
// A matrix as an expression's value.
#include <cstring>

#include "tnValue.h"

namespace {

inline void setMatrix(tnValue* result, const float m[4][4])
{
    result->kind = tnValue::V_MATRIX;
    std::memcpy(result->matrix, m, sizeof result->matrix);
}

}  // namespace
