#pragma once
// Routines over the polygon-surface record.

class tnPsurf;

// Deletes a surface; null allowed. 1.
int freepsurf(tnPsurf* surface);
// Makes present the derived fields of the mask that the surface lacks; the mask bits still missing
// afterwards (0 when all are present), 1 for a null surface.
unsigned getpsurffields(tnPsurf* surface, unsigned mask);
