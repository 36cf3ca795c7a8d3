/*
 * Fits one vector spline through keyframed transforms, three channels of translation and four of
 * quaternion, and turns points on it back into matrices. fit builds the spline from the stored
 * keyframes, and later changes to them do not reach it until fit runs again. eval and sampleAll
 * write matrices into a sample array spread over parameters 0 to 1, from which getSample only
 * reads. Without a spline, eval, sampleAll and evalDerivatives return 0.
 */
#include "Interp.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Dstruct.h"
#include "tnFinite.h"
#include "tnMatrix.h"
#include "tnMessages.h"
#include "tnPathChannels.h"
#include "tnRotation.h"
#include "tnWriter.h"

namespace {

bool keyframeEarlier(const Keyframe& a, const Keyframe& b) { return a.t < b.t; }

}  // namespace

void Interp::SplineRelease::operator()(Spline* spline) const { freevecspline(&spline); }

// At least two samples are kept, because the code divides by m_samples - 1.
Interp::Interp(int samples, int channels)
    : m_samples(std::max(samples, 2)), m_channels(channels), m_sampled(0)
{
}

Interp::~Interp() = default;

int Interp::addKeyframe(int key, float t, gMatrix transform, int direction)
{
    // Such a knot or value would fill every channel of the fit with NaN.
    if (!std::isfinite(t) || !allFinite(transform)) {
        error("keyframe %d: a parameter or transform that is not finite is refused\n", key);
        return 0;
    }
    for (Keyframe& k : m_keyframes)
        if (k.key == key) {
            k.t = t;
            k.direction = direction;
            k.transform = transform;
            return 1;
        }
    // Equal parameters keep the order in which they came.
    m_keyframes.push_back({key, t, transform, direction});
    std::stable_sort(m_keyframes.begin(), m_keyframes.end(), keyframeEarlier);
    return 1;
}

int Interp::deleteKeyframe(float t)
{
    // The match is exact and takes only the first hit, so a second keyframe at the same parameter
    // needs another call.
    auto found = std::find_if(m_keyframes.begin(), m_keyframes.end(),
                              [t](const Keyframe& k) { return k.t == t; });
    if (found == m_keyframes.end())
        return 0;
    m_keyframes.erase(found);
    return 1;
}

void Interp::printKeyframe(const Keyframe& keyframe) const
{
    char text[512];
    sprinttransform(text, keyframe.transform.m);
    info("keyframe : %.2f %s\n", keyframe.t, text);
}

int Interp::fit()
{
    // The old spline and its samples go first, so that nothing from an earlier fit can be read as
    // part of this one.
    m_spline.reset();
    m_sampled = 0;
    m_sampleArray.assign(static_cast<size_t>(m_samples), gMatrix());
    const int count = numKeyframes();
    std::vector<float> knots(static_cast<size_t>(count));
    // Values lie channel by channel, not keyframe by keyframe: with 4 keyframes, channel 1 of
    // keyframe 2 is at 1 * 4 + 2 = 6.
    std::vector<float> values(static_cast<size_t>(kChannels * count));
    float previous[4] = {1, 0, 0, 0};
    for (int i = 0; i < count; i++) {
        const Keyframe& k = m_keyframes[static_cast<size_t>(i)];
        knots[static_cast<size_t>(i)] = k.t;
        float q[4];
        matrixtoq(q, k.transform.m);
        // The quaternion channels must not jump between q and -q from one keyframe to the next.
        if (i > 0)
            qclosersign(q, previous);
        // The quaternion is kept after its sign was chosen, so each choice follows on from the one
        // before.
        std::copy(q, q + 4, previous);
        for (int c = 0; c < 3; c++)
            values[static_cast<size_t>(c * count + i)] = k.transform.m[3][c];
        for (int c = 0; c < 4; c++)
            values[static_cast<size_t>((3 + c) * count + i)] = q[c];
    }
    const int codes[kChannels] = {1, 1, 1, 1, 1, 1, 1};
    const float zeros[kChannels] = {};
    m_spline.reset(fitvecspline(count, kChannels, knots.data(), values.data(), codes, zeros, codes,
                                zeros));
    return 1;
}

int Interp::sampleIndex(float t) const
{
    if (t >= 1)
        return m_samples - 1;
    // NaN lands here too: it names no sample, and an index cast from it would point anywhere.
    if (!(t > 0))
        return 0;
    // Rounds to the nearest sample: with 11 samples, t = 0.26 gives floor(2.6 + 0.5) = 3.
    return static_cast<int>(std::floor((m_samples - 1) * static_cast<double>(t) + 0.5));
}

int Interp::eval(float t)
{
    if (!m_spline || !std::isfinite(t))
        return 0;
    // The spline is evaluated at t itself, but the result goes to the nearest slot and replaces
    // what was there. A t outside 0 to 1 lands in an end slot.
    const int k = sampleIndex(t);
    float v[kChannels];
    valvecspline(v, m_spline.get(), t);
    gMatrix& s = m_sampleArray[static_cast<size_t>(k)];
    s.id();
    // Channels interpolated one by one do not keep the quaternion at unit length, which a pure
    // rotation needs.
    unitize4(v + 3);
    qtomatrix(s.m, v + 3);
    for (int c = 0; c < 3; c++)
        s.m[3][c] = v[c];
    if (debugOn(dbg::ani))
        std::printf("  Interp::eval(%f[%d])\n", t, k);
    return 1;
}

gMatrix Interp::getSample(float t) const
{
    if (m_sampleArray.empty())
        return gMatrix();
    return m_sampleArray[static_cast<size_t>(sampleIndex(t))];
}

int Interp::evalDerivatives(float t, float* first, float* second, float* third) const
{
    if (!m_spline)
        return 0;
    // Derivatives are taken at the parameter of the nearest sample, not at t: with 11 samples,
    // 0.26 becomes 0.3.
    const float at = static_cast<float>(sampleIndex(t)) / static_cast<float>(m_samples - 1);
    dvecspline(m_spline.get(), at, first, second, third);
    return kChannels;
}

int Interp::sampleAll()
{
    if (!m_spline)
        return 0;
    // These parameters round back to index i, so each slot is filled once: 5 samples use 0, 0.25,
    // 0.5, 0.75 and 1.
    for (int i = 0; i < m_samples; i++)
        eval(static_cast<float>(i) / static_cast<float>(m_samples - 1));
    m_sampled = 1;
    return 1;
}
