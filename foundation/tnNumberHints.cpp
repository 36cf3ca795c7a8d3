/*
 * Keeps, for each base name and starting number, where a search for a free numbered name can
 * begin, so that it need not retry numbers known to be taken. A search starts at firstFree and
 * reports its find to numberedFrom; freed lowers the hints when a name is given up. The number
 * found is stored itself, not the one after it, so a caller still tests it.
 */
#include "tnNumberHints.h"

#include <algorithm>
#include <cstddef>

#include "tnMessages.h"

int tnNumberHints::firstFree(const std::string& base, int first) const
{
    auto at = m_free.find(base);
    if (at == m_free.end())
        return first;
    for (const auto& known : at->second)
        if (known.first == first)
            return known.second;
    return first;
}

void tnNumberHints::numberedFrom(const std::string& base, int number, int first)
{
    // Numbering starts at 0 or above and finds a number no lower than where it started.
    if (first < 0 || number < first) {
        error("tnNumberHints: %s numbered %d from %d\n", base.c_str(), number, first);
        return;
    }
    auto& known = m_free[base];
    for (auto& entry : known)
        if (entry.first == first) {
            entry.second = number;
            return;
        }
    known.emplace_back(first, number);
}

void tnNumberHints::freed(const std::string& name)
{
    if (m_free.empty())
        return;
    size_t digits = name.size();
    while (digits > 0 && name[digits - 1] >= '0' && name[digits - 1] <= '9')
        --digits;
    // Trailing digits may belong to the base: freeing "a12" can lower the hint of "a" to 12 and
    // that of "a1" to 2.
    for (size_t split = std::max(digits, name.size() - std::min(name.size(), DIGITS));
         split < name.size(); ++split) {
        // A number has no leading zero, so only a lone 0 counts.
        if (name[split] == '0' && split + 1 < name.size())
            continue;
        auto hint = m_free.find(name.substr(0, split));
        if (hint == m_free.end())
            continue;
        const long long number = std::stoll(name.substr(split));
        // A hint only moves down, never below its start; number is then less than an int, so the
        // cast fits.
        for (auto& entry : hint->second)
            if (entry.first <= number && entry.second > number)
                entry.second = static_cast<int>(number);
    }
}

void tnNumberHints::clear()
{
    // Its room goes now: a large block freed after many small ones costs the allocator a pass.
    std::unordered_map<std::string, std::vector<std::pair<int, int>>>().swap(m_free);
}
