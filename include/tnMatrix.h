#pragma once
// Flat routines on raw float arrays: 3- and 4-vectors, 4x4 transforms and 3x3 matrices.
// Row vectors (v' = v M); rows 0..2 of a transform are its x, y and z axes, row 3 its origin; a
// product a x b applies a first. The destination comes first and is caller storage; nothing
// allocates. A gMatrix or gVector can be passed wherever its layout matches.
//
// These run in every transform update: the caller guarantees arrays of the sizes named and values
// it wants computed with, and nothing is checked. The setters that store values refuse those that
// are not finite before they reach here.

// The shared identity; writable, copied wherever an identity is needed.
extern float idmat[4][4];

// Vectors (3 floats unless named otherwise). Aliasing of out with an input is allowed unless said.
void cpvector(float* dst, const float* src);
void cpvector(double* dst, const double* src);
void vecadd(float* out, const float* a, const float* b);
void vecsub(float* out, const float* a, const float* b);
void vecadd4(float* out, const float* a, const float* b);
void vecsub4(float* out, const float* a, const float* b);
void vecscalarmult(float* out, const float* v, float s);
void scalevec(float* out, const float* v, float s);
// out = a + t (b - a).
void vecinterp(float* out, const float* a, const float* b, float t);
// out = a x b; out must differ from a and b.
void crossproduct(float* out, const float* a, const float* b);
// Dot products of three and four components.
inline float dotproduct(const float* a, const float* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
inline float dotproduct4(const float* a, const float* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
}
// Normalises v in place and returns its former length; a zero vector stays and gives 0.
float unitize(float* v);
// Normalises a 4-vector in place and returns the RECIPROCAL of its former length; a vector of
// non-positive length stays and gives 0.
float unitize4(float* q);
// v transformed as a point (with row 3) and as a direction (without).
void vecmult(float* out, const float* v, const float m[4][4]);
void vecmult0(float* out, const float* v, const float m[4][4]);
// A 4-vector times m over all four components.
void vecmult4(float* out, const float* v, const float m[4][4]);
// out[i] = sum over j < n of v[j] m[j][i], for i < count (count at most 4); out must differ from v.
void multvecmatmn(float* out, const float* v, const float m[][4], int count, int n);
// out = M v in column form for a 3x3 m.
void multvec0(float* out, const float m[3][3], const float* v);
// Multiplies component k of each of n vectors by s[k].
void scalevectorarray(float vectors[][3], int n, const float* s);
// 1 when key is among the first n elements of array.
int inarray(int key, int n, const int* array);
int inarray_ptr(const void* key, int n, void* const* array);

// 4x4 matrices.
// dst = a x b, full product; dst may be a or b.
void matmult(float dst[4][4], const float a[4][4], const float b[4][4]);
// dst = a x b for affine transforms (column 3 never read, written as 0, 0, 0, 1); dst may be a or b.
void hmatmult(float dst[4][4], const float a[4][4], const float b[4][4]);
// 3x3 product and transpose; dst must differ from the inputs.
void matmult3(float dst[3][3], const float a[3][3], const float b[3][3]);
void transpose(float dst[3][3], const float src[3][3]);
// Inverse of a rigid transform; dst must differ from src.
void inverthomomatrix(float dst[4][4], const float src[4][4]);
// General inverse by Gauss-Jordan elimination; src is reduced in place (the identity on success).
// 1, or 0 for a singular matrix with dst untouched.
int invertmatrix(float dst[4][4], float src[4][4]);
// Makes x, y, z an orthonormal right-handed frame keeping the direction of x.
void homogenize(float* x, float* y, float* z);
// Null when m's axes form an orthonormal frame, else the fault in a static buffer that the next call
// overwrites.
const char* unhomo(const float m[4][4]);
int ishomo(const float m[4][4]);
// Reports a fault of m through error, prefixed by name; always 1.
int testhomo(const float m[4][4], const char* name);
// 1 when the rotation part is the identity within 1e-4 per element.
int isidrot(const float m[4][4]);
// 1 when rotations agree within 1e-4 and translations within 0.1 per element.
int eqmat(const float a[4][4], const float b[4][4]);
// Interpolates rigid transforms along the shorter arc; dst must differ from a and b.
void linterpmatrix(float dst[4][4], const float a[4][4], const float b[4][4], float t);
void transtomatrix(float m[4][4], float x, float y, float z);
void scaletomatrix(float m[4][4], float x, float y, float z);
// Kept for callers; prints nothing.
void printmat(const float m[4][4]);
