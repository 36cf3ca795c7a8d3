#pragma once
// The fast intersection tests on the world fields of surfaces (GetPsurfGlobals brings them up to
// date; callers run it first), and the scene queries built on them. Surfaces are taken as convex.
// They run in the collision loops: points, directions and spheres are the caller's to keep finite
// (a NaN point compares false against every plane), and only surfaces and face indices are checked.
class tnFigureImp;
class tnJointImp;
class tnPsurf;
class tnSegmentImp;

// 1 when the world point p is inside s; sphere is s's world bounding sphere. A point or sphere
// that is not finite is outside.
int fast_point_in_psurf(tnPsurf* s, float p[3], float sphere[4]);
// 1 when the world segment from p to q meets a face of s; sphere is not used.
int fast_edge_psurf_int(tnPsurf* s, float p[3], float q[3], float sphere[4]);
// 1 when the segment p + t d (t in [0, 1] with a small tolerance) meets face f of s; hit receives
// the meeting point.
int fast_psurfface_int(tnPsurf* s, int f, float p[3], float d[3], float hit[3]);
// 1 when p lies within face f of s (its edges included); n is the face's world normal. Like its
// neighbours, 0 for a surface without world fields, a face it does not have or a null array.
int fast_point_in_face(float p[3], tnPsurf* s, int f, float n[3]);
// 1 when face f of s meets surface o.
int fast_face_psurf_int(tnPsurf* s, int f, tnPsurf* o);
// 1 when the two segments' surfaces intersect; 0 for a segment against itself.
int fast_seg_seg_int(tnSegmentImp* a, tnSegmentImp* b);

// 1 when a segment of the figure meets a segment of another figure of the scene; clears every
// segment's highlight flag first.
int FigEnvIntersect(tnFigureImp* fig);
// 1 when the segment meets another segment of the scene (its own figure's included), ignore aside.
int SegEnvIntersect(tnSegmentImp* seg, tnSegmentImp* ignore);
// 1 when a segment beyond the joint (on the side of its first site for a non-zero dir, else of its
// second) meets the scene.
int TreeEnvIntersect(tnJointImp* j, long dir);
