#include "tnMaterialImp.h"

// No palette is read until materials are read from files. Weak, so that the materials take it over.
__attribute__((weak)) int tnMaterialImp::loadUserPalette() { return 0; }
