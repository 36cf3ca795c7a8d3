#pragma once
// For fuzz targets that read files by name: files are found through the file-finding script
// module of the source tree, as after a boot. Include in one source of the target only.
#include <stdlib.h>

#include "FuzzSupport.h"
#include "tnPyImp.h"

// The interpreter keeps its objects in arenas of its own, which the leak checker does not scan.
extern "C" const char* __lsan_default_suppressions() { return "leak:libpython3\n"; }

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    unsetenv("PYTHONPATH");
    check(tnPyImp::Init(0, nullptr, TARN_SOURCE_ROOT, 0) == 1);
    return 0;
}
