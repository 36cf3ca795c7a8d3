#pragma once
// Refusing control values that are not finite, and codes outside their tables: such a value
// would reach every joint the control drives and stay there, and such a code would be written as
// a word that does not read back.
#include "NamedType.h"
#include "tnFigure.h"
#include "tnFinite.h"
#include "tnHuman.h"
#include "tnMessages.h"
#include "tnNames.h"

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

// Whether a table (or the older one) names the code; when not, reports as acceptFinite does.
inline bool acceptCode(const tnHuman* human, const char* action, int code, const NamedType* table,
                       const NamedType* older = nullptr)
{
    if (TypeName(code, table) || (older && TypeName(code, older)))
        return true;
    const tnFigure* figure = human->getFigure();
    error("figure %s cannot %s: code %d is unknown.\n",
          figure && figure->getName() ? figure->getName() : "", action, code);
    return false;
}

// Stores the point when it is given and finite; else reports as acceptFinite does and keeps the
// stored one.
inline int storeFinitePoint(const tnHuman* human, const char* action, float* stored, const float* point)
{
    if (point == nullptr) {
        const tnFigure* figure = human->getFigure();
        error("figure %s cannot %s: no point given.\n",
              figure && figure->getName() ? figure->getName() : "", action);
        return 0;
    }
    if (!acceptFinite(human, action, allFinite(point, 3)))
        return 0;
    for (int k = 0; k < 3; ++k)
        stored[k] = point[k];
    return 1;
}

}  // namespace
