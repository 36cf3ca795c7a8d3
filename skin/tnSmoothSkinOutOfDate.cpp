// Weak, so that the skin registry takes it over when skins are built.
#include "tnSmoothSkin.h"

// No skin exists yet: none to mark.
__attribute__((weak)) void tnSmoothSkinImpl::setOutOfDate() {}
