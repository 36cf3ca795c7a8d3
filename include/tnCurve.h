#pragma once
// One cubic segment per channel, as four Bezier control values (b0, b1, b2, b3) over the local
// parameter u in 0..1, or as Hermite data over t0..t1: values p0, p1 and first derivatives d0, d1
// with respect to the parameter. The "v" forms work on n channels stored side by side; a Bezier set
// of n channels is n rows of 4 floats. Parameters outside the segment extrapolate the same cubic.
// Derivative outputs may be null; a null output skips that derivative only. These are the inner
// maths of spline and path evaluation: the caller guarantees the other arrays and finite values
// (the spline fits refuse knots and values that are not finite); only channel counts are checked.

// b = (p0, p0 + s0/3, p1 - s1/3, p1), the slopes taken with respect to u; returns 1.
int slopetobezier(float* b, float p0, float p1, float s0, float s1);
int vslopetobezier(float b[][4], const float* p0, const float* p1, const float* s0, const float* s1,
                   int n);
// The Bezier segment of Hermite data over t0..t1; returns 1.
int hertobezier(float* b, float t0, float t1, float p0, float p1, float d0, float d1);
int vhertobezier(float b[][4], float t0, float t1, const float* p0, const float* p1, const float* d0,
                 const float* d1, int n);

// The value at u by repeated linear interpolation.
float valbezier(const float* b, float u);
// First, second and third derivatives with respect to u; returns 1.
int dbezier(const float* b, float u, float* first, float* second, float* third);
int valvecbezier(float* out, const float b[][4], float u, int n);
int dvecbezier(const float b[][4], float u, int n, float* first, float* second, float* third);

// The value of the Hermite segment at parameter x.
float hermit(float x, float t0, float t1, float p0, float p1, float d0, float d1);
// Derivatives with respect to x; returns 1.
int dhermit(float x, float t0, float t1, float p0, float p1, float d0, float d1, float* first,
            float* second, float* third);
// hermit and dhermit for n channels; a count outside 0..100 is refused with an error and 0.
int vechermit(float* out, float x, float t0, float t1, const float* p0, const float* p1,
              const float* d0, const float* d1, int n);
// The first argument is accepted and ignored.
int dvechermit(float* unused, float x, float t0, float t1, const float* p0, const float* p1,
               const float* d0, const float* d1, int n, float* first, float* second, float* third);
