#pragma once

#include "engine/Pick.h"
#include "engine/LaneMath.h"
#include "engine/Lanes.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace hollowtide::engine
{

// Four-lane values: see Lanes.h on the compiler's note about their calling convention.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

/** The ducker's static curve with its soft knee, for one detector value (Lane = float;
    KP_EasyComp) or for lanes of the left and the right channel's detectors side by side. */
template <typename Lane>
struct BasicDuckerCurve
{
    Lane threshold, ratio, kneeWidth, halfKnee;

    /** The gain reduction in dB for detector values (0 below the knee); silence and NaN
        count as -100 dB. */
    Lane reduction (Lane detector) const noexcept
    {
        // The logarithm's -infinity (silence) and NaN lose to -100.
        const Lane floor = Lane {} - 100.0f;
        const Lane decibels = 20.0f * log10Float (absLanes (detector));
        const Lane level = floor < decibels ? decibels : floor;

        const Lane over = level - threshold;
        const Lane e = 1.0f / ratio - 1.0f;

        // All three parts of the curve, one picked without a branch: a detector near the
        // threshold moves between them at random.
        const Lane below = level;
        const Lane inKnee = level + e * ((over + halfKnee) * (over + halfKnee)) / (2.0f * kneeWidth);
        const Lane above = level + e * over;
        const Lane curve = pickLanes (over <= -halfKnee, below, pickLanes (over < halfKnee, inKnee, above));

        return level - curve;
    }

    /** reduction, or 0 for a detector whose magnitude lies below quietBelow. */
    Lane reductionUnlessQuiet (Lane detector, Lane quietBelow) const noexcept
    {
        const Lane r = reduction (detector);
        return absLanes (detector) < quietBelow ? Lane {} : r;
    }
};

/** ln 10 in float, as the ducker's gain takes it. */
inline constexpr float duckerLn10 = 2.302585093f;

/** 10 to the power x, as exp (x ln 10) (the engine's exponential, rounded to float). */
template <typename Lane>
Lane decibelsToGainLanes (Lane x) noexcept
{
    return narrow (expSolve (widen (x * duckerLn10)));
}

/** The ducker's wet gain for smoothed reductions D (dB) and a make-up gain (dB):
    10^((makeup - D) / 20). */
template <typename Lane>
Lane duckerGain (Lane makeup, Lane D) noexcept
{
    return decibelsToGainLanes ((makeup - D) / 20.0f);
}

#pragma GCC diagnostic pop

/** The ducker's envelope: the smoothed gain reduction in dB, rising with the attack
    coefficient and falling with the release coefficient, for one channel (Lane = float;
    KP_EasyComp) or for the left and the right channel's duckers side by side
    (Lane = Float2, built from the two). */
template <typename Lane>
class BasicDuckerEnvelope
{
public:
    typedef WideLanes<Lane> Wide;

    BasicDuckerEnvelope() noexcept = default;

    /** The left and the right channel's envelopes as the two lanes of one. storeStates
        gives the envelopes back. */
    BasicDuckerEnvelope (const BasicDuckerEnvelope<float>& left, const BasicDuckerEnvelope<float>& right) noexcept
        : attackCoef (bothLanes (left.attackCoef, right.attackCoef)), releaseCoef (bothLanes (left.releaseCoef, right.releaseCoef)),
          attackRest (bothLanes (left.attackRest, right.attackRest)), releaseRest (bothLanes (left.releaseRest, right.releaseRest)),
          envelope (bothLanes (left.envelope, right.envelope))
    {
    }

    void storeStates (BasicDuckerEnvelope<float>& left, BasicDuckerEnvelope<float>& right) const noexcept
    {
        left.envelope = envelope[0];
        right.envelope = envelope[1];
    }

    /** A NaN envelope starts again from 0 (stepTowards needs a number to start from). */
    void restartIfNotANumber() noexcept { envelope = envelope != envelope ? Lane {} : envelope; }

    /** One step towards a reduction; a NaN reduction leaves the envelope as it is, a NaN
        step starts it again from 0. 1 - coefficient is taken in double. */
    Lane stepTowards (Lane reduction) noexcept
    {
        const auto rising = reduction > envelope;
        const Lane coef = rising ? attackCoef : releaseCoef;
        const Wide rest = pickWideLanes (rising, attackRest, releaseRest);
        const Lane next = narrow (widen (reduction) * rest + widen (envelope * coef));
        const Lane stepped = next != next ? Lane {} : next;
        envelope = reduction == reduction ? stepped : envelope;
        return envelope;
    }

    /** The envelope, limited to a largest reduction. */
    Lane limitedTo (Lane maxReduction) const noexcept { return envelope < maxReduction ? envelope : maxReduction; }

    Lane getEnvelope() const noexcept { return envelope; }
    void setEnvelope (Lane newEnvelope) noexcept { envelope = newEnvelope; }

    Lane getAttackCoefficient() const noexcept { return attackCoef; }
    Lane getReleaseCoefficient() const noexcept { return releaseCoef; }

protected:
    template <typename> friend class BasicDuckerEnvelope;

    void setAttackCoefficient (float coef) noexcept
    {
        attackCoef = coef;
        attackRest = 1.0 - (double) coef;
    }

    void setReleaseCoefficient (float coef) noexcept
    {
        releaseCoef = coef;
        releaseRest = 1.0 - (double) coef;
    }

private:
    Lane attackCoef {};
    Lane releaseCoef {};
    Wide attackRest = Wide {} + 1.0;   // 1 - attackCoef
    Wide releaseRest = Wide {} + 1.0;  // 1 - releaseCoef
    Lane envelope {};
};

} // namespace hollowtide::engine

namespace orvalis
{

/** Small feed-forward compressor with a soft knee and make-up gain. The
    channel uses it as a ducker: the detector hears the input, the gain is
    applied to the wet signal. */
class KP_EasyComp : public hollowtide::engine::BasicDuckerEnvelope<float>
{
public:
    /** 10 to the power x, as exp (x ln 10) (the engine's exponential, rounded to float):
        several times cheaper than powf and within 3 parts in 10^7 of it for the ducker's
        range (x from -1.45 to 0.05). */
    static float decibelsToGain (float x) noexcept { return hollowtide::engine::decibelsToGainLanes (x); }

    static constexpr float ln10 = hollowtide::engine::duckerLn10;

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
            lastGain = hollowtide::engine::duckerGain (makeupGain, D);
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

    restartIfNotANumber();
    stepTowards (reduction);

    const float D = limitedTo (maxReduction);
    lastGainReduction = D;
    return gainFor (D);
}

inline float KP_EasyComp::staticReduction (float detector) const noexcept
{
    return hollowtide::engine::BasicDuckerCurve<float> { threshold, ratio, kneeWidth, halfKnee }.reduction (detector);
}

} // namespace orvalis
