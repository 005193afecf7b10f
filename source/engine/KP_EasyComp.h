#pragma once

#include "engine/Pick.h"
#include "engine/LaneMath.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace orvalis
{

/** Small feed-forward compressor with a soft knee and make-up gain. The
    channel uses it as a ducker: the detector hears the input, the gain is
    applied to the wet signal. */
class KP_EasyComp
{
public:
    /** 10 to the power x, as exp (x ln 10) (the engine's exponential, rounded to float):
        several times cheaper than powf and within 3 parts in 10^7 of it for the ducker's
        range (x from -1.45 to 0.05). */
    static float decibelsToGain (float x) noexcept { return (float) expSolve ((double) (x * ln10)); }

    static constexpr float ln10 = 2.302585093f;

    // The ducker's fixed settings (prepare sets them).
    static constexpr float duckerRatio = 2.0f;       // 2:1 above the threshold
    static constexpr float duckerKneeDb = 3.0f;      // soft knee around the threshold
    static constexpr float duckerAttackMs = 6.0f;    // the echoes duck quickly when playing starts...
    static constexpr float duckerReleaseMs = 100.0f; // ...and come back up (until the delay time sets the release)

    /** The quiet-detector shortcut starts this far under the knee (0.1 %). */
    static constexpr float quietMargin = 0.999f;

    KP_EasyComp() = default;
    virtual ~KP_EasyComp() = default;

    /** The signal is its own detector input. */
    virtual float process (float signal) noexcept { return process (signal, signal); }

    /** One sample: level of the detector, static curve, envelope, gain on the signal. */
    virtual float process (float detector, float signal) noexcept;

    /** process without the signal: the envelope's step for one detector sample and the
        gain it gives. The detector does not depend on the signal, so a caller can take a
        block's gains ahead of the signal (lastOutput is then the caller's to set). */
    inline float nextGain (float detector) noexcept;

    /** The static curve's gain reduction in dB for one detector sample (0 below the knee). */
    float staticReduction (float detector) const noexcept;

    // The steps of process, for a caller that runs two duckers side by side.

    /** Brings the quiet-detector shortcut up to date with the threshold and knee
        (process does it at every sample; it is cheap when they did not change). */
    void updateQuietBelow() noexcept
    {
        if (threshold != quietThreshold || halfKnee != quietHalfKnee)
        {
            quietThreshold = threshold;
            quietHalfKnee = halfKnee;
            quietBelow = quietMargin * std::pow (10.0f, (threshold - halfKnee) / 20.0f);
        }
    }

    /** Detector magnitudes below this give no reduction (see updateQuietBelow). */
    float getQuietBelow() const noexcept { return quietBelow; }

    /** The static reduction for a detector sample, 0 without the logarithm when the
        detector is quiet (call updateQuietBelow first). */
    float reductionFor (float detector) const noexcept
    {
        return std::abs (detector) < quietBelow ? 0.0f : staticReduction (detector);
    }

    /** The wet gain for a smoothed reduction D (dB), kept while D holds. */
    float gainFor (float D) noexcept
    {
        if (D != lastD)
        {
            lastD = D;
            lastGain = decibelsToGain ((makeupGain - D) / 20.0f);
        }

        return lastGain;
    }

    /** Last smoothed reduction in dB (after the maximum-reduction limit). */
    virtual float gainReduction() const noexcept { return lastGainReduction; }

    /** Ducker set-up for a rate: ratio 2, 3 dB knee, 6 ms attack, 100 ms
        release, envelope cleared. */
    void prepare (double sampleRate) noexcept;

    void setThreshold (float dB) noexcept { threshold = dB; }
    void setRatio (float newRatio) noexcept { ratio = newRatio; }
    void setKnee (float widthDb) noexcept { kneeWidth = widthDb; halfKnee = widthDb * 0.5f; }
    void setAttack (float ms) noexcept;
    void setRelease (float ms) noexcept;

    float threshold = 0.0f;
    float ratio = 1.0f;
    float kneeWidth = 0.001f;
    float halfKnee = 0.0005f;
    float makeupGain = 1.0f;
    float maxReduction = 30.0f;
    float attackTime = 6.0f;
    float releaseTime = 100.0f;
    float lastOutput = 0.0f;
    float lastGainReduction = 0.0f;
    double envelopeSampleRate = 44100.0;
    float attackCoef = 0.0f;
    float releaseCoef = 0.0f;
    float envelope = 0.0f;

private:
    /** Below this detector magnitude the level lies under the knee, so the reduction is
        exactly 0 and the logarithm can be skipped. Kept 0.1 % under the knee's start,
        far more than the logarithm's rounding, for the threshold and knee it was made for. */
    float quietBelow = 0.0f;
    float quietThreshold = std::numeric_limits<float>::quiet_NaN();
    float quietHalfKnee = std::numeric_limits<float>::quiet_NaN();
    /** The gain last computed and the reduction it was computed for. */
    float lastD = std::numeric_limits<float>::quiet_NaN();
    float lastGain = 1.0f;
};

inline float KP_EasyComp::process (float detector, float signal) noexcept
{
    const float output = nextGain (detector) * signal;
    lastOutput = output;
    return output;
}

inline float KP_EasyComp::nextGain (float detector) noexcept
{
    updateQuietBelow();
    const float reduction = reductionFor (detector);

    if (std::isnan (envelope))
        envelope = 0.0f;

    if (! std::isnan (reduction))
    {
        const float coef = reduction > envelope ? attackCoef : releaseCoef;
        const float next = (float) ((double) reduction * (1.0 - (double) coef) + (double) (envelope * coef));
        envelope = std::isnan (next) ? 0.0f : next;
    }

    const float D = std::min (maxReduction, envelope);
    lastGainReduction = D;
    return gainFor (D);
}

inline float KP_EasyComp::staticReduction (float detector) const noexcept
{
    float level = -100.0f;

    if (detector != 0.0f && ! std::isnan (detector))
        level = std::max (-100.0f, 20.0f * log10Float (std::abs (detector)));

    const float over = level - threshold;
    const float e = 1.0f / ratio - 1.0f;
    const float K = kneeWidth;
    const float w = halfKnee;

    // All three parts of the curve, one picked without a branch: a detector near the
    // threshold moves between them at random.
    const float below = level;
    const float inKnee = level + e * ((over + w) * (over + w)) / (2.0f * K);
    const float above = level + e * over;
    const float curve = pickFloat (over <= -w, below, pickFloat (over < w, inKnee, above));

    return level - curve;
}

} // namespace orvalis
