/*
 * Forwards the reading of a geometry or a figure to the psurf readers, passing null when no scale
 * is given.
 */
#include "tnGeometry.h"

#include "gVector.h"
#include "psurf.h"
#include "tnDeferredDestruction.h"
#include "tnPsurf.h"

tnGeometry* tnGeometry::read(char* filename, gVector* scale)
{
    return readpsurf(filename, nullptr, nullptr, scale ? scale->v : nullptr);
}

tnFigure* tnGeometry::readFromFile(char* file, char* name)
{
    tnDeferredDestruction deferred;
    return tnPsurf::readFromFile(file, name);
}
