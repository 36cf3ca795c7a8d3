// Linked into the test programs of the sanitizer build.
#include <Python.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#ifndef MADV_POPULATE_READ
#define MADV_POPULATE_READ 22
#endif

namespace {

void* arenaAlloc(void*, size_t size) { return std::malloc(size); }
void arenaFree(void*, void* arena, size_t) { std::free(arena); }

// The interpreter's small objects live in arenas it maps itself, which the leak checker does not
// scan: what they alone hold was reported lost, and each report had to be symbolised at exit, a
// tenth of a second for every test that started the interpreter. Arenas from malloc are scanned,
// and the interpreter's objects are found held. Set before anything starts the interpreter.
const bool arenasFromMalloc = [] {
    PyObjectArenaAllocator arenas = {nullptr, arenaAlloc, arenaFree};
    PyObject_SetArenaAllocator(&arenas);
    return true;
}();

// The leak checker reads every writable page of every loaded object at exit, most of them never
// touched (the sanitizers' own tables): a fault for each page cost a test process a tenth of its
// time. One call a segment maps them at start. A kernel without the call leaves them as they were.
int populateWritable(dl_phdr_info* info, size_t, void*)
{
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_LOAD || !(segment.p_flags & PF_W) || segment.p_memsz == 0)
            continue;
        const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
        const uintptr_t begin = (info->dlpi_addr + segment.p_vaddr) & ~(page - 1);
        const uintptr_t end = (info->dlpi_addr + segment.p_vaddr + segment.p_memsz + page - 1) &
                              ~(page - 1);
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_READ);
    }
    return 0;
}

const bool writablePagesMapped = [] {
    dl_iterate_phdr(populateWritable, nullptr);
    return true;
}();

}  // namespace

// The interpreter is never finalised; should anything of it still be reported as lost, it is held.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libpython3\n";
}

extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
