#include "tnSmoothSkin.h"

// The meshes come with the rig loaders; until then a skin has none to box, show or take down.
int tnSmoothSkinImpl::getBoundingBox(gVector*, gVector*, int) { return 0; }

void tnSmoothSkinImpl::setDisplay(tnSegment::segDisplayType, int) {}

void tnSmoothSkinImpl::unBuildSceneGraph() {}
