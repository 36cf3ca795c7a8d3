#pragma once
// gVector: three floats x, y, z; a plain value that converts to the float* of the flat routines
// (tnMatrix.h). Like a float it holds and computes with any value, NaN included: the setters that
// store vectors in the scene refuse those that are not finite (tnFinite.h).

class gMatrix;

class gVector {
public:
    float v[3];

    gVector() : v{0.0f, 0.0f, 0.0f} {}
    gVector(float x, float y, float z) : v{x, y, z} {}
    gVector(const gVector&) = default;
    gVector& operator=(const gVector&) = default;
    ~gVector() = default;

    operator float*() { return v; }
    operator const float*() const { return v; }

    // An index outside 0..2 is reported and reaches a scratch component instead.
    float& operator[](int i) { return inRange(i) ? v[i] : outOfRange(i); }
    float operator[](int i) const { return inRange(i) ? v[i] : outOfRange(i); }
    // 0 for an index outside 0..2, reported.
    float get(int i) const { return inRange(i) ? v[i] : outOfRange(i); }

    int set(float x, float y, float z);
    // 0 and no change for an index outside 0..2.
    int set(int i, float value);
    int add(const gVector& other);
    int sub(const gVector& other);
    void scale(float s);
    void copy(const gVector& other);

    float mag() const;
    float dotProd(const gVector& other) const;
    // this = this x other.
    void cross(gVector other);
    // Divides by the length; the zero vector stays.
    void normalize();
    // This divided by its length, or the zero vector.
    gVector normal() const;
    // This as a direction times m's rotation part.
    void xform(const gMatrix& m);
    // The vertical component, the horizontal length and the horizontal part.
    float rise() const { return v[1]; }
    float run() const;
    gVector horizontal() const { return gVector(v[0], 0.0f, v[2]); }
    // The angle to other in 0..pi; undefined for a zero vector.
    float angle(const gVector& other) const;

private:
    static bool inRange(int i) { return i >= 0 && i < 3; }
    static float& outOfRange(int i);
};

int operator==(const gVector& a, const gVector& b);
int operator!=(const gVector& a, const gVector& b);
gVector operator+(const gVector& a, const gVector& b);
gVector operator-(const gVector& a, const gVector& b);
// The dot product.
float operator*(const gVector& a, const gVector& b);
