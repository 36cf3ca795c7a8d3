#pragma once
// Motion type codes: an alias of a type's name reads as the type's code plus ALIAS, and a group
// motion has a code of its own.
#include "tnMotion.h"
#include "tnMotionGroup.h"

namespace {

constexpr int ALIAS = 10000;

inline int baseCode(int code) { return code >= ALIAS ? code - ALIAS : code; }

inline bool isGroupMotion(const tnMotion* motion)
{
    return motion->getMotionType() == tnGroupMotion::CODE;
}

}  // namespace
