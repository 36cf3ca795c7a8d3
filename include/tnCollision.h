#pragma once
// Collision detection services that segments, figures and surfaces call: the world-space fields of
// a segment's surface and its bounding sphere, a figure's global bounding box, and the convex
// distance routine.

class tnFigureImp;
class tnPsurf;
class tnSegment;

// Options of the convex distance routine.
struct option {
    void* trace;      // trace file; null
    int warmStart;    // 0
    int penetration;  // 1: report the penetration distance
};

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
// The distance between the convex hulls of the two point sets; w1 and w2 receive the closest points
// and v the vector between them.
float Dist_Pol_Cvx(int count1, int count2, float points1[][3], float points2[][3], option* options,
                   float eps, float w1[3], float w2[3], float v[3]);
