#pragma once
// Texture coordinates projected onto a face from a site, like a slide projector: the geometry of
// the projection (tnSegmentImp::genTexCoordsFace does the rest).
class gMatrix;

// The perspective projection of the world point p through the frame (its z axis the viewing
// direction, the picture plane at z = 1) into out; 1. 0 with an error, out untouched, for a null
// argument or a point or frame that is not finite (as for bilinearinterp).
int projectit(float out[2], float p[3], gMatrix* frame);
// The position (*s across, *t along) of the point inside the quadrilateral q0 q1 q2 q3, which maps
// to (0,0), (1,0), (1,1), (0,1); 1. A degenerate quadrilateral gives non-finite results.
int bilinearinterp(float* s, float* t, float pt[2], float q[4][2]);
// Prints the label and the 3 x 3 block of m through info.
void pmat(float m[][4], char* label);
