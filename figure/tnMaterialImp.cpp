#include "tnMaterialImp.h"

gList* tnMaterialImp::_list = nullptr;

gList* tnMaterialImp::list() { return _list; }

// No material can be parsed yet, so the parse-time registry is always empty.
int tnMaterialImp::loadScene() { return 1; }
