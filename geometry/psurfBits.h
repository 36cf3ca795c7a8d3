#pragma once
// Bits several surface routines test: the presence bits of the four edge arrays, and the face
// flag that the walks over connected faces mark a face with once they reached it. And the storage
// of large derived arrays.
#include <cstddef>

constexpr unsigned EDGE_BITS = 0x3C0;
constexpr int VISITED = 2;

// bytes of storage released with psurffree (null when memory is short or bytes is 0), zeroed when
// zero is set. Blocks of megabytes ask for transparent huge pages before their first touch: a
// million-item surface's derived arrays otherwise cost more in page faults than in computing.
void* psurfbigalloc(size_t bytes, bool zero);

template <class T>
T* psurfbigarray(long count, bool zero)
{
    return count > 0 ? static_cast<T*>(psurfbigalloc(static_cast<size_t>(count) * sizeof(T), zero))
                     : nullptr;
}
