#pragma once
// Collision detection services that segments, figures and surfaces call: the world-space fields of
// a segment's surface and its bounding sphere, a figure's global bounding box, box and sphere
// tests, and (through the headers below) the surface crossing test, the fast intersection tests
// and the convex distance routine.
#include "tnCrossingTest.h"
#include "tnFastTests.h"
#include "tnPolytopeDistance.h"

class tnFigureImp;
class tnPsurf;
class tnSegment;
class tnSegmentImp;

// Brings the world fields of the segment's surface (world nodes, world face normals, world box in
// bbmin and bbmax) up to date when the segment or its figure changed since they were computed, and
// writes the bounding sphere's world centre and radius into out; 0, or 1 when the segment has no
// surface or a surface without nodes (nothing is touched then).
int GetPsurfGlobals(tnSegment* segment, float out[4]);
// The surface's bounding sphere in its own frame: centre the mean of the nodes, radius the largest
// distance of a node from it; 1.
int getpsurfboundingsphere(tnPsurf* surface);
// Brings the figure's global bounding box up to date from its segments' surfaces.
void GetFigGlobals(tnFigureImp* figure);

// 1 when the boxes overlap on every axis (touching boxes overlap).
int box_box_int(float minA[3], float maxA[3], float minB[3], float maxB[3]);
// 1 when min <= p <= max on every axis.
int pt_in_box(float p[3], float min[3], float max[3]);
// dst = src over three floats; dst may be src.
void copyvec(float dst[3], float src[3]);
// 1 when the world bounding spheres of the two segments' surfaces overlap (touching ones do not);
// 0 when either has no surface.
int bsint(tnSegmentImp* a, tnSegmentImp* b);
