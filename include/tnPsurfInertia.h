#pragma once
// Mass properties of a closed polygon surface filled with material of one density: volume, mass,
// centre of mass and the 3x3 inertia matrix about the origin of the coordinates used (moments on
// the diagonal, products of inertia with a positive sign off it). Units follow the inputs: with
// centimetres and grams per cubic centimetre, cm^3, grams and g*cm^2. Outputs belong to the
// caller and keep what they held when a routine answers 0; each routine answers 0 with an error
// for a null output or a density, load mass or load position that is not finite.

class tnPsurf;

// On the surface's own node coordinates. 0 when its node coordinates or face vertex lists cannot
// be had, or when its counted pyramids enclose no volume; else 1.
int PsurfInertia(tnPsurf* psurf, float density, double* volume, double* mass, double centre[3],
                 double inertia[3][3]);
// The same on the world node coordinates (GetPsurfGlobals fills them); results in world axes.
// 0, with an error, when the surface has no world node coordinates.
int GlobalsPsurfInertia(tnPsurf* psurf, float density, double* volume, double* mass,
                        double centre[3], double inertia[3][3]);
// The surface plus a point load: a body of loadMass grams of the same density centred at
// loadPosition. 0 on the field check, and with an error for a density that is not positive.
int LoadedPsurfInertia(tnPsurf* psurf, float density, double* mass, double centre[3],
                       double inertia[3][3], double loadMass, double loadPosition[3]);
