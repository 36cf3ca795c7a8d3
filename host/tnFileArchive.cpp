#include "tnFileArchive.h"

// Nothing opens an archive yet (that comes with the scene's archive save), so nothing is copied.
int tnFileArchive::copyFile(const char*, const char*, const char*) { return 0; }
