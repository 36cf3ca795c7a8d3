#pragma once
// Shared by the description-language fuzz targets: the start-up the reading needs, and the checks
// and reset after each input.
#include "FuzzSupport.h"
#include "gList.h"
#include "tnConstraint.h"
#include "tnFigureFunctions.h"
#include "tnFigureImp.h"
#include "tnGlobal.h"
#include "tnHuman.h"
#include "tnKeywords.h"
#include "tnPlatform.h"
#include "tnScene.h"
#include "tnTypeTable.h"

inline bool tamselFuzzReady()
{
    static const bool ready = [] {
        fuzzScratch();
        tnPlatform::Init();
        tnGlobal::setStartValues();
        InitTamselParser();
        tnScene::Init();
        tnTypeTable::Init();
        InitHumanParseTab();
        return true;
    }();
    return ready;
}

// After every input: the parse is over and no figure is left half-read; then the scene is
// emptied so that inputs do not build on each other.
inline void tamselFuzzDone()
{
    check(env->inParser == 0);
    for (tnFigure* figure : gList::snapshot<tnFigure>(env->getFigures()))
        check(!static_cast<tnFigureImp*>(figure)->isBeingRead());
    for (tnConstraint* constraint : gList::snapshot<tnConstraint>(env->getConstraints()))
        DeleteConstraint(constraint);
    for (tnFigure* figure : gList::snapshot<tnFigure>(env->getFigures()))
        DeleteFigure(static_cast<tnFigureImp*>(figure));
}
