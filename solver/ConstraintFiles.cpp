/*
 * Keeps (address, constraint) pairs in an ordered set, while the caller holds each constraint's
 * own list of filed keys. Both refiling methods go through moved, which touches the set only when
 * the sorted keys differ from that list, so the list passed in must be the one the last refiling
 * left. listedUnder reads the pairs back in scene order.
 */
#include "ConstraintFiles.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "tnNamedList.h"
#include "tnScene.h"

ConstraintFiles& ConstraintFiles::goals()
{
    static auto* files = new ConstraintFiles();
    return *files;
}

ConstraintFiles& ConstraintFiles::ends()
{
    static auto* files = new ConstraintFiles();
    return *files;
}

ConstraintFiles& ConstraintFiles::joints()
{
    static auto* files = new ConstraintFiles();
    return *files;
}

bool ConstraintFiles::moved(tnConstraint* constraint, const std::vector<const void*>& filed,
                            std::vector<const void*>& keys)
{
    keys.erase(std::remove(keys.begin(), keys.end(), nullptr), keys.end());
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    if (keys == filed)
        return false;
    // Old pairs go out before new ones come in: when {A, B} becomes {B, C}, the reverse order
    // would lose B.
    for (const void* key : filed)
        m_files.erase({key, constraint});
    for (const void* key : keys)
        m_files.emplace(key, constraint);
    return true;
}

void ConstraintFiles::refile(tnConstraint* constraint, std::vector<const void*>& filed,
                             std::vector<const void*> keys)
{
    if (moved(constraint, filed, keys))
        filed = std::move(keys);
}

void ConstraintFiles::refileFrom(tnConstraint* constraint, std::vector<const void*>& filed,
                                 std::vector<const void*>& keys)
{
    // Copied rather than moved, so the caller's vector keeps its storage for the next use.
    if (moved(constraint, filed, keys))
        filed.assign(keys.begin(), keys.end());
}

std::vector<tnConstraint*> ConstraintFiles::listedUnder(const std::vector<const void*>& keys) const
{
    std::vector<std::pair<std::uint64_t, tnConstraint*>> placed;
    for (const void* key : keys) {
        if (key == nullptr)
            continue;
        // A null constraint sorts ahead of the others under the same key, so the walk starts at
        // the key's first pair.
        for (auto at = m_files.lower_bound({key, nullptr}); at != m_files.end() && at->first == key;
             ++at)
            if (const std::uint64_t place = env ? env->constraints.placeOf(at->second) : 0)
                placed.emplace_back(place, at->second);
    }
    std::sort(placed.begin(), placed.end());
    placed.erase(std::unique(placed.begin(), placed.end()), placed.end());
    std::vector<tnConstraint*> found;
    for (const auto& entry : placed)
        found.push_back(entry.second);
    return found;
}
