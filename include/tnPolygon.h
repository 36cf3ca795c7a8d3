#pragma once
// Plane geometry on raw float arrays: points against convex planar polygons, edges, lines and
// axis-aligned boxes. Vectors are 3 floats; a plane is 4 floats (a, b, c, d) whose inside is where
// a x + b y + c z >= d.

// For every vertex i the plane of the edge ending there (from vertex i-1, the last before vertex 0):
// normal N x e, not normalised. For a convex polygon running counter-clockwise seen from the tip of
// N the insides of all planes are the polygon's inside.
void computepolyeqns(int n, const float verts[][3], const float* normal, float planes[][4]);
// 1 when p lies inside or on every plane, else 0.
int ptinpoly(int n, const float planes[][4], const float* p);
// The foot of p on the segment a-b and its distance; 0 the foot is a, 1 it is b, 2 it lies between.
int distancetoedge(const float* p, const float* a, const float* b, float* dist, float* foot);
// The nearest point of a convex polygon to p (normal unit, planes from computepolyeqns):
//   0 p lies on the polygon; 1 the nearest point is inside the face (dist is then the signed
//   distance along the normal, feature untouched); 2 on edge *feature; 3 at vertex *feature.
int distancetopolygon(const float* p, int n, const float verts[][3], const float* normal,
                      const float planes[][4], float* dist, float* closest, short* feature);
// Where the line l + t d meets the plane through p with normal n: 1, or 0 with out untouched when
// the line is parallel to the plane.
int planelineint(float* out, const float* n, const float* p, const float* l, const float* d);
// The common normal n = d1 x d2 of the lines p1 + s d1 and p2 + t d2 and its feet pa and pb: 0; for
// parallel lines 1, with pa = p1 and pb the point of the second line nearest to it.
int commonnormal(float* pa, float* pb, float* n, const float* p1, const float* d1, const float* p2,
                 const float* d2);
// 1 when the boxes overlap on all three axes, touching included.
int bbox_int_p(const float* aMin, const float* aMax, const float* bMin, const float* bMax);
// The axis row (0 x, 1 y, 2 z) of m most nearly parallel or antiparallel to v, ties to the earlier
// axis; v is negated in place when it points against that axis.
int closestaxis(const float m[4][4], float* v);
