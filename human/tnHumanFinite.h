#pragma once
// Refusing control values that are not finite: such a value would reach every joint the control
// drives and stay there.
#include "tnFigure.h"
#include "tnFinite.h"
#include "tnHuman.h"
#include "tnMessages.h"

namespace {

// finite as given; when false, reports that the human's figure cannot do the action.
inline bool acceptFinite(const tnHuman* human, const char* action, bool finite)
{
    if (!finite) {
        const tnFigure* figure = human->getFigure();
        error("figure %s cannot %s: a value is not finite.\n",
              figure && figure->getName() ? figure->getName() : "", action);
    }
    return finite;
}

}  // namespace
