#pragma once
// Distance between the convex hulls of two point sets (Gilbert, Johnson and Keerthi), with its
// warm start, negative penetration estimate and trace, and the classification of a final simplex
// as a node, an edge or a face of a polygon surface.
#include <cstdio>

class tnPsurf;

// Options of Dist_Pol_Cvx, fields in this order.
struct option {
    FILE* trace;              // the trace goes here when not null
    short changeOrigin;       // shift both sets so the midpoint of their centroids is the origin
    short relativePrecision;  // 1: eps is relative to the size of the sets
    short warmStart;          // start from the caller's nvi, ris and rjs
    short negativeDistance;   // 1: a final four-point simplex gives the negative penetration estimate
};

// The distance between the hulls of P (m points) and Q (n points); 0 when they touch or overlap,
// or the negative penetration estimate when the option asks for it and the final simplex has four
// points; 0 on a dimensioning or initialisation error. zp and zq are the nearest points, zsol the
// vector zp - zq; nvi, ris, rjs the final simplex (read too with warm start), als its multipliers;
// ncy the cycles, gfinal the last duality gap; centre is written with the change of origin, sqrP
// and sqrQ with relative precision; status 0 success, 1 a count below 1, 2 a bad warm start, 3
// epsilon too small.
float Dist_Pol_Cvx(int m, int n, float P[][3], float Q[][3], option* opt, float eps, float zp[3],
                   float zq[3], float zsol[3], int* nvi, int ris[4], int rjs[4], float als[4],
                   int* ncy, float* gfinal, float centre[3], float* sqrP, float* sqrQ, int* status);

// Classifies the n node indices of one side of a final simplex on the surface: one distinct node
// gives kind 'n' and the node, two kind 'e' and the first edge joining them, three or four kind 'f'
// and the first face holding them all; 1, or 0 with index -1 when no edge or face matches.
int finditem(tnPsurf* psurf, int n, int nodes[], int* index, char* kind);
