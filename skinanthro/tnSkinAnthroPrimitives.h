#pragma once
// The scaling primitives' frame of a site for stored vertex coordinates, which the torso scalers'
// own vertex passes use too. Private to skinanthro/.
#include <cmath>

#include "gMatrix.h"
#include "gVector.h"

class tnFigure;
class tnSite;

namespace skinPrims {

// p through the affine row-vector transform m, in all four lanes of its rows (the fourth is of no
// use): whole rows let the sums vectorise.
inline void transformPoint4(const float* p, const gMatrix& m, float* out)
{
    const float x = p[0], y = p[1], z = p[2];
    for (int j = 0; j < 4; ++j)
        out[j] = x * m.m[0][j] + y * m.m[1][j] + z * m.m[2][j] + m.m[3][j];
}

// p through the affine row-vector transform m.
inline void transformPoint(const float* p, const gMatrix& m, float* out)
{
    float lanes[4];
    transformPoint4(p, m, lanes);
    out[0] = lanes[0];
    out[1] = lanes[1];
    out[2] = lanes[2];
}

// x * 0 is 0 for a finite x and NaN for any other: one test, no branch.
inline bool allFinite(const float* p) { return p[0] * 0 + p[1] * 0 + p[2] * 0 == 0; }

// Into the reference frame and back out of it, composed once per call.
struct Frame {
    gMatrix in;
    gMatrix out;
};

// Stored vertex coordinates to the site's frame and back: through the figure's location F when
// the skin keeps vertices relative to it (the identity for a mesh without a figure). shift, when
// given, is added to the global position on the way in and taken off on the way out. False,
// reported under op and frame untouched, when the site's frame or F cannot be inverted.
bool vertexFrame(tnSite* refSite, tnFigure* figure, const gVector* shift, const char* op, Frame& frame);

}  // namespace skinPrims
