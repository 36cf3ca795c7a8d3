#pragma once
// The parts of the library's start-up that exist, in the boot's order, for tests that need the
// global record, the keyword tables, the scene and the enumeration tables. Each test runs in its
// own process, so a test calls it once, first.
#include "tnGlobal.h"
#include "tnKeywords.h"
#include "tnPlatform.h"
#include "tnScene.h"
#include "tnTypeTable.h"

inline void startUp()
{
    tnPlatform::Init();
    tnGlobal::setStartValues();
    InitTamselParser();
    tnScene::Init();
    tnTypeTable::Init();
}
