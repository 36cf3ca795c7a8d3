#pragma once
// The human model of a figure; null for a figure without one.
#include "tnFigureImp.h"
#include "tnHumanImp.h"

namespace {

inline tnHumanImp* humanOf(tnFigureImp* figure)
{
    return figure ? dynamic_cast<tnHumanImp*>(figure->getHuman()) : nullptr;
}

}  // namespace
