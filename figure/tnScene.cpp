#include "tnScene.h"

namespace {
// Made at load so that the writer's settings can be read before anything else runs.
tnScene theScene;
}  // namespace

tnScene* env = &theScene;
tnScene* tnscene = &theScene;
