#pragma once
// Collision detection services that segments, figures and surfaces call: the world-space fields of
// a segment's surface and its bounding sphere, a figure's global bounding box, and the convex
// distance routine.

#include "tnPolytopeDistance.h"

class tnFigureImp;
class tnPsurf;
class tnSegment;

// Brings the world fields of the segment's surface (world nodes, world face normals, world box in
// bbmin and bbmax) up to date when the segment or its figure changed since they were computed, and
// writes the bounding sphere's world centre and radius into out; 0, or 1 when the segment has no
// surface (nothing is touched then).
int GetPsurfGlobals(tnSegment* segment, float out[4]);
// The surface's bounding sphere in its own frame: centre the mean of the nodes, radius the largest
// distance of a node from it; 1.
int getpsurfboundingsphere(tnPsurf* surface);
// Brings the figure's global bounding box up to date from its segments' surfaces.
void GetFigGlobals(tnFigureImp* figure);
