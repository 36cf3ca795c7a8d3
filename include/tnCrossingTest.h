#pragma once
// The surface crossing test: two segments' surfaces intersect when a node of one lies inside the
// other or an edge of one passes through it, the surface tested against taken as the convex solid
// bounded by its face planes. Runs in the frame of the surface tested against. Not reentrant (the
// default crossing buffer is shared). Null segments, surfaces and points answer 0; the transforms
// and points are the caller's to keep finite (the scene's setters refuse values that are not).
#include "gMatrix.h"

class tnPsurf;
class tnSegmentImp;

// One point where an edge meets a face plane (or an end of the edge), in the frame of the surface
// tested against; t runs from 0 at the edge's head node to 1 at its tail node.
struct crossing {
    float p[3];
    float t;
};

// 1 when the surfaces of a and b intersect. buffer: the caller's crossing slots (crossing*[size]);
// null selects a shared buffer of 1000 slots and size is then not used.
int CheckCollision(tnSegmentImp* a, tnSegmentImp* b, void* buffer, int size);
// 1 when p (in s's frame) lies on the inner side of every face plane of s; 0 for a surface
// without faces.
int point_in_convex(float p[3], tnPsurf* s);
// 1 when a node of x's surface lies inside y's surface; gx and gy are their world transforms.
int nodes_in_convex(tnSegmentImp* x, tnSegmentImp* y, gMatrix gx, gMatrix gy);
// 1 when an edge of x's surface passes through y's surface.
int edges_cross_convex(tnSegmentImp* x, tnSegmentImp* y, gMatrix gx, gMatrix gy, void* buffer,
                       int size);
// qsort order of two crossing slots: by parameter, smallest first.
int compare_crossings(const void* a, const void* b);
