#pragma once
// A list's members as a vector that stays valid while the list changes.
#include <vector>

#include "gList.h"

namespace {

template <typename T>
std::vector<T*> listed(gList* list)
{
    return gList::snapshot<T>(list);
}

}  // namespace
