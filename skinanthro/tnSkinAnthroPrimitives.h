#pragma once
// The scaling primitives' frame of a site for stored vertex coordinates, which the torso scalers'
// own vertex passes use too. Private to skinanthro/.
#include "gMatrix.h"
#include "gVector.h"

class tnFigure;
class tnSite;

namespace skinPrims {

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
