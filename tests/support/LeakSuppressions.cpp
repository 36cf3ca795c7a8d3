// Linked into the test programs of the sanitizer build. The embedded interpreter keeps its objects
// in arenas of its own, which the leak checker does not scan, and is never finalised: what it
// allocates is reported as lost although the interpreter still holds it.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libpython3\n";
}

extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
