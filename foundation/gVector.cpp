/*
 * Does arithmetic on vectors of three floats held in v. Members such as add, scale and cross
 * overwrite the vector itself, while normal and the arithmetic operators return a new value.
 * Setting a component by a bad index is reported through outOfRange and changes nothing in v.
 */
#include "gVector.h"

#include <cmath>

#include "gMatrix.h"
#include "tnMatrix.h"
#include "tnMessages.h"

float& gVector::outOfRange(int i)
{
    // Reads of a bad index give 0; writes land here and are lost.
    static float scratch;
    scratch = 0.0f;
    error("gVector: no component %d\n", i);
    return scratch;
}

int gVector::set(float x, float y, float z)
{
    v[0] = x;
    v[1] = y;
    v[2] = z;
    return 1;
}

int gVector::set(int i, float value)
{
    if (!inRange(i)) {
        outOfRange(i);
        return 0;
    }
    v[i] = value;
    return 1;
}

int gVector::add(const gVector& other)
{
    vecadd(v, v, other.v);
    return 1;
}

int gVector::sub(const gVector& other)
{
    vecsub(v, v, other.v);
    return 1;
}

void gVector::scale(float s)
{
    vecscalarmult(v, v, s);
}

void gVector::copy(const gVector& other)
{
    *this = other;
}

float gVector::mag() const
{
    return std::sqrt(dotproduct(v, v));
}

float gVector::dotProd(const gVector& other) const
{
    return dotproduct(v, other.v);
}

// The result overwrites v, so other comes by value and a holds the old v; otherwise v.cross(v)
// would read components already written.
void gVector::cross(gVector other)
{
    float a[3] = {v[0], v[1], v[2]};
    crossproduct(v, a, other.v);
}

void gVector::normalize()
{
    float length = mag();
    // A zero vector stays zero instead of being divided by 0.
    if (length == 0.0f)
        return;
    v[0] /= length;
    v[1] /= length;
    v[2] /= length;
}

gVector gVector::normal() const
{
    gVector n(*this);
    n.normalize();
    return n;
}

void gVector::xform(const gMatrix& m)
{
    vecmult0(v, v, m.m);
}

// The length in the x-z plane, with y left out: (3, 7, 4) gives 5.
float gVector::run() const
{
    return std::sqrt(v[0] * v[0] + v[2] * v[2]);
}

float gVector::angle(const gVector& other) const
{
    float c = dotProd(other) / (mag() * other.mag());
    // Rounding can lift the cosine of parallel vectors just above 1, where acos gives NaN.
    if (c > 1.0f)
        c = 1.0f;
    else if (c < -1.0f)
        c = -1.0f;
    return std::acos(c);
}

int operator==(const gVector& a, const gVector& b)
{
    return a.v[0] == b.v[0] && a.v[1] == b.v[1] && a.v[2] == b.v[2];
}

int operator!=(const gVector& a, const gVector& b)
{
    return !(a == b);
}

gVector operator+(const gVector& a, const gVector& b)
{
    gVector r;
    vecadd(r.v, a.v, b.v);
    return r;
}

gVector operator-(const gVector& a, const gVector& b)
{
    gVector r;
    vecsub(r.v, a.v, b.v);
    return r;
}

float operator*(const gVector& a, const gVector& b)
{
    return dotproduct(a.v, b.v);
}
