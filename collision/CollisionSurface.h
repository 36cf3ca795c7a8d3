#pragma once
// The surface the collision tests work on: a segment's polygon surface, when it has nodes.
#include "tnPsurf.h"
#include "tnSegment.h"

// Null for a null segment, a segment without a polygon surface and a surface without nodes.
inline tnPsurf* collisionSurface(tnSegment* segment)
{
    tnPsurf* s = segment ? dynamic_cast<tnPsurf*>(segment->getGeometry()) : nullptr;
    return s != nullptr && s->nnodes > 0 ? s : nullptr;
}

// A face that spans a plane: one of at least three vertices.
inline bool hasPlane(const tnPsurf* s, int f)
{
    return s->facenodes != nullptr && s->nfacenodes[f] >= 3 && s->facenodes[f] != nullptr;
}
