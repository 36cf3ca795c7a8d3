#include "tnAddressTable.h"

#include "tnArguments.h"
#include "tnMessages.h"

namespace {

// Addresses within one page keep their order in a run of slots, one slot per 128 bytes, so that
// objects made one after another share cache lines of the table; pages go to scattered runs.
// Smaller objects sharing a slot's span just probe on.
constexpr unsigned PAGE_BITS = 12;
constexpr unsigned GRAIN_BITS = 7;

std::uint64_t mixed(std::uint64_t x)
{
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    return x;
}

}  // namespace

size_t tnAddressTable::home(const void* key) const
{
    const std::uint64_t address = reinterpret_cast<std::uintptr_t>(key);
    const std::uint64_t page = mixed(address >> PAGE_BITS);
    const std::uint64_t within = (address & ((1u << PAGE_BITS) - 1)) >> GRAIN_BITS;
    return static_cast<size_t>(page + within) & (m_slots.size() - 1);
}

std::uint64_t tnAddressTable::find(const void* key) const
{
    if (m_slots.empty())
        return 0;
    for (size_t i = home(key);; i = next(i)) {
        if (m_slots[i].key == key)
            return m_slots[i].value;
        if (m_slots[i].key == nullptr)
            return 0;
    }
}

void tnAddressTable::insert(const void* key, std::uint64_t value)
{
    // A null key marks an empty slot and a value 0 reads as none: neither can be stored.
    if (!tnGiven(key, "tnAddressTable::insert", "address"))
        return;
    if (value == 0) {
        error("tnAddressTable::insert: no value for %p\n", key);
        return;
    }
    if ((m_count + 1) * 2 > m_slots.size())
        grow();
    size_t i = home(key);
    while (m_slots[i].key != nullptr && m_slots[i].key != key)
        i = next(i);
    if (m_slots[i].key == nullptr)
        ++m_count;
    m_slots[i] = Slot{key, value};
}

// Later entries of the probe run move back into the gap, so no deleted marks are left.
void tnAddressTable::erase(const void* key)
{
    // A null key would match the first empty slot of its run.
    if (m_slots.empty() || key == nullptr)
        return;
    size_t gap = home(key);
    while (m_slots[gap].key != key) {
        if (m_slots[gap].key == nullptr)
            return;
        gap = next(gap);
    }
    for (size_t i = next(gap); m_slots[i].key != nullptr; i = next(i)) {
        const size_t want = home(m_slots[i].key);
        // The entry may fill the gap unless its home lies cyclically in (gap, i].
        const bool homeAfterGap = gap < i ? (want > gap && want <= i) : (want > gap || want <= i);
        if (!homeAfterGap) {
            m_slots[gap] = m_slots[i];
            gap = i;
        }
    }
    m_slots[gap] = Slot{};
    --m_count;
}

std::vector<const void*> tnAddressTable::keys() const
{
    std::vector<const void*> all;
    all.reserve(m_count);
    for (const Slot& slot : m_slots)
        if (slot.key != nullptr)
            all.push_back(slot.key);
    return all;
}

void tnAddressTable::grow()
{
    std::vector<Slot> old(m_slots.size() < 1024 ? 1024 : m_slots.size() * 2);
    old.swap(m_slots);
    m_count = 0;
    for (const Slot& slot : old)
        if (slot.key != nullptr)
            insert(slot.key, slot.value);
}
