#include "tnCollision.h"

// Surface global fields and the distance iteration come with collision detection; until then no
// segment has a surface to reach and no pair is measured.
int GetPsurfGlobals(tnSegment*, float*) { return 1; }

void GetFigGlobals(tnFigureImp*) {}

float Dist_Pol_Cvx(int, int, float (*)[3], float (*)[3], option*, float, float*, float*, float*)
{
    return 0.0f;
}
