#pragma once
// tnAddressTable: a value by object address in one open-addressed table. Adding and removing an
// entry costs no heap block, and entries for objects near each other in memory sit near each
// other in the table, so that registering many objects made one after another touches few cache
// lines however many objects live.
#include <cstddef>
#include <cstdint>
#include <vector>

class tnAddressTable {
public:
    // The value stored for the address; 0 when none is.
    std::uint64_t find(const void* key) const;
    bool contains(const void* key) const { return find(key) != 0; }
    // Stores a non-zero value for the address, replacing any earlier one. A null address or a
    // value 0 is refused with an error.
    void insert(const void* key, std::uint64_t value);
    // Removes the address; nothing when it is absent.
    void erase(const void* key);
    size_t size() const { return m_count; }
    // Every address held, in no particular order.
    std::vector<const void*> keys() const;

private:
    struct Slot {
        const void* key = nullptr;
        std::uint64_t value = 0;
    };

    size_t home(const void* key) const;
    size_t next(size_t i) const { return (i + 1) & (m_slots.size() - 1); }
    void grow();

    std::vector<Slot> m_slots;  // a power of two long, at most half full
    size_t m_count = 0;
};
