#pragma once
// Bits several surface routines test: the presence bits of the four edge arrays, and the face
// flag that the walks over connected faces mark a face with once they reached it. And the storage
// of large derived arrays.
#include <cstddef>
#include <utility>
#include <vector>

class tnPsurf;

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

// Blocks set aside by zappsurf (each with the bytes it is known to hold) for the next build.
struct PsurfSpares {
    std::vector<std::pair<void*, size_t>> blocks;
};

// Sets the block aside for the surface's next build (null: nothing). The surface owns it.
void psurfspare(tnPsurf* s, void* block, size_t bytes);
// The smallest block set aside that holds bytes, else a new one (psurfbigalloc); zeroed when zero
// is set.
void* psurfreuse(tnPsurf* s, size_t bytes, bool zero);
// Releases the blocks set aside.
void psurfdropspares(tnPsurf* s);
// Whether a build of fields (getpsurffields) is under way, so that a block set aside now is
// released when it ends.
bool psurfbuilding();

template <class T>
T* psurfreusearray(tnPsurf* s, long count, bool zero)
{
    return count > 0
               ? static_cast<T*>(psurfreuse(s, static_cast<size_t>(count) * sizeof(T), zero))
               : nullptr;
}

// A table of count lists as psurfalloclists makes it, in reused storage where there is some.
int** psurfreuselists(tnPsurf* s, int count, const int* lengths);
// The bytes a table of count lists holding the counted entries occupies at least.
size_t psurflistbytes(int count, const int* counts);
