#pragma once
// Interp: a keyframe interpolator of rigid transforms. Keyframes hold a transform at a parameter t
// in 0..1; one natural cubic spline runs through seven channels (translation x, y, z and the
// rotation's quaternion w, x, y, z) and is sampled at evenly spaced parameters.
#include <memory>
#include <vector>

#include "Spline.h"
#include "gMatrix.h"

struct Keyframe {
    int key;  // the point's index
    float t;
    gMatrix transform;
    int direction;  // carried along; the fit does not read it
};

class Interp {
public:
    Interp(int samples, int channels);
    virtual ~Interp();
    Interp(const Interp&) = delete;
    Interp& operator=(const Interp&) = delete;

    // Replaces the keyframe of that key (its place in the order stays), or adds one in order of t.
    // Returns 1; 0 with an error, and nothing changed, for a t or transform that is not finite.
    int addKeyframe(int key, float t, gMatrix transform, int direction);
    // Removes the first keyframe whose t equals t exactly: 1, or 0 when none does.
    int deleteKeyframe(float t);
    void printKeyframe(const Keyframe& keyframe) const;

    // Fits the spline through the keyframes and allocates the samples (identities). 1; the spline
    // is null when the fit refused the keyframes.
    int fit();
    // The index of the sample nearest to t, t clamped to 0..1.
    int sampleIndex(float t) const;
    // The curve at t into the sample nearest to t: 1, or 0 without a spline.
    int eval(float t);
    // A copy of the sample nearest to t; the identity before a fit.
    gMatrix getSample(float t) const;
    // Derivatives of the seven channels at the parameter of the sample nearest to t into the given
    // arrays (seven floats each, any may be null): 7, or 0 without a spline.
    int evalDerivatives(float t, float* first, float* second, float* third) const;
    // Evaluates every sample and marks the curve sampled: 1, or 0 without a spline.
    int sampleAll();

    int numSamples() const { return m_samples; }
    int numChannels() const { return m_channels; }
    int numKeyframes() const { return static_cast<int>(m_keyframes.size()); }
    const std::vector<Keyframe>& keyframes() const { return m_keyframes; }
    int hasSpline() const { return m_spline != nullptr; }
    int isSampled() const { return m_sampled; }
    void setSampled(int sampled) { m_sampled = sampled; }
    // Sample i's transform; i must lie in 0 .. numSamples() - 1 and the curve must be fitted.
    const gMatrix& sample(int i) const { return m_sampleArray[static_cast<size_t>(i)]; }

private:
    struct SplineRelease {
        void operator()(Spline* spline) const;
    };

    int m_samples;
    int m_channels;
    std::vector<Keyframe> m_keyframes;  // ascending t
    std::vector<gMatrix> m_sampleArray;  // empty before the fit
    std::unique_ptr<Spline, SplineRelease> m_spline;
    int m_sampled;
};
