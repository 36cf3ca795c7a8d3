// Linked into the test programs of the sanitizer build.
#include <Python.h>

#include <cstdlib>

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

}  // namespace

// The interpreter is never finalised; should anything of it still be reported as lost, it is held.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libpython3\n";
}

extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
