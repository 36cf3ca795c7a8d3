#pragma once
// Collision detection services that segments and figures call: the global fields of a segment's
// surface, a figure's global bounding box, and the convex distance routine.

class tnFigureImp;
class tnSegment;

// Options of the convex distance routine.
struct option {
    void* trace;      // trace file; null
    int warmStart;    // 0
    int penetration;  // 1: report the penetration distance
};

// Brings the segment's surface global fields up to date and writes the bounding sphere's global
// centre and radius into out; 0, or 1 when the segment has no surface.
int GetPsurfGlobals(tnSegment* segment, float out[4]);
// Brings the figure's global bounding box up to date from its segments' surfaces.
void GetFigGlobals(tnFigureImp* figure);
// The distance between the convex hulls of the two point sets; w1 and w2 receive the closest points
// and v the vector between them.
float Dist_Pol_Cvx(int count1, int count2, float points1[][3], float points2[][3], option* options,
                   float eps, float w1[3], float w2[3], float v[3]);
