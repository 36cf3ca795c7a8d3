/*
 * Forwards tnSegment's static creation and lookup calls to tnSegmentImp with their arguments
 * unchanged, so callers can use them through the base class alone.
 */
#include "tnSegment.h"

#include "tnSegmentImp.h"

tnSegment* tnSegment::createInMemory(tnFigure* figure, const char* name)
{
    return tnSegmentImp::createInMemory(figure, name);
}

tnSegment* tnSegment::find(tnFigure* figure, char** path)
{
    return tnSegmentImp::find(figure, path);
}

tnSegment* tnSegment::find(gList* list, const char* name) { return tnSegmentImp::find(list, name); }

tnSegment* tnSegment::resolve(gList* node) { return tnSegmentImp::resolve(node); }
