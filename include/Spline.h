#pragma once
// Interpolating cubic splines through 2 to 200 knots, for one channel or several channels sharing
// the knot parameters. A fit solves for the slope at every knot under a condition at each end;
// evaluation is Hermite interpolation on the interval holding the parameter, and parameters beyond
// the ends extrapolate the first or last cubic.
//
// End condition codes, per channel and end:
//   0  the first derivative at that end is given;
//   1  the second derivative at that end is given (0 makes a natural end);
//   2  periodic (start code only; the end code and value are then ignored; needs 4 knots).
// Knot parameters must be strictly increasing.

// A fitted spline; it and its three arrays belong to the holder, who releases them with freespline
// or freevecspline.
struct Spline {
    short count;     // knots
    short channels;  // channels
    float* t;        // count knot parameters
    float* y;        // channels x count values, channel-major: channel c at knot i is y[c * count + i]
    float* slopes;   // first derivatives, the same shape as y
};

// 200, the most knots a fit takes.
int maxsplinepoints();
// A new spline of one channel, or null after an error.
Spline* fitspline(int count, const float* t, const float* y, int startCode, float startValue,
                  int endCode, float endValue);
// A new spline of channels channels (y channel-major), each with its own end conditions, or null
// after an error.
Spline* fitvecspline(int count, int channels, const float* t, const float* y, const int* startCodes,
                     const float* startValues, const int* endCodes, const float* endValues);

// The value of the first channel at x.
float valspline(const Spline* spline, float x);
// Derivatives of the first channel at x; null outputs are skipped. Returns 1.
int dspline(const Spline* spline, float x, float* first, float* second, float* third);
// One value, or derivative, per channel; null arrays are skipped. Return the channel count.
int valvecspline(float* out, const Spline* spline, float x);
int dvecspline(const Spline* spline, float x, float* first, float* second, float* third);

// Release the spline and null the caller's pointer; return the address passed.
Spline** freespline(Spline** spline);
Spline** freevecspline(Spline** spline);

// Listings through info.
void printspline(const Spline* spline);
void printvecspline(const Spline* spline);
// Returns the channel count.
int printvecsplinesegments(const Spline* spline);
