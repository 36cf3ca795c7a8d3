/*
 * Forwards the public figure calls to tnFigureImp. All but resolve() hold a tnDeferredDestruction
 * meanwhile, so figures marked for destruction during the call go when the outermost such object
 * ends.
 */
#include "tnFigure.h"

#include "tnDeferredDestruction.h"
#include "tnFigureImp.h"

float COMEpsilon = 1.0f;

tnFigure::tnFigure() = default;

tnFigure::~tnFigure() = default;

tnFigure* tnFigure::editSplit(tnJoint* joint)
{
    tnDeferredDestruction deferred;
    return tnFigureImp::editSplit(joint);
}

tnFigure* tnFigure::readFromFile(const char* path, const char* name)
{
    tnDeferredDestruction deferred;
    return tnFigureImp::readFromFile(path, name);
}

int tnFigure::destroy(tnFigure* figure)
{
    tnDeferredDestruction deferred;
    return tnFigureImp::destroy(figure);
}

tnFigure* tnFigure::resolve(gList* node) { return tnFigureImp::resolve(node); }
