#pragma once
// Seeded random choices for the randomised tests: a member of a list, a number below a bound.
#include <random>
#include <vector>

#include "gList.h"

class RandomPicks {
public:
    explicit RandomPicks(unsigned seed) : random(seed) {}

    // A member of the list, null for an empty one.
    template <class T>
    T* pick(gList* list)
    {
        std::vector<T*> all = gList::snapshot<T>(list);
        if (all.empty())
            return nullptr;
        return all[std::uniform_int_distribution<size_t>(0, all.size() - 1)(random)];
    }
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); }

    std::mt19937 random;
};
