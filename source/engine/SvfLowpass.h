#pragma once

#include "engine/FcMax.h"
#include "engine/Lanes.h"

#include <algorithm>
#include <cmath>

namespace hollowtide::engine
{

/** One trapezoidal state-variable filter section in double precision, used as a
    low-pass, for one channel (Lane = double) or for the left and the right channel side
    by side (Lane = Double2, built from the two one-channel sections). Four in series with
    the Butterworth q values below make the 8th-order anti-alias filter around the BBD
    chip. The design (cutoff, q, mode) is the one-channel section's; the two-lane form
    runs the low-pass and takes new coefficients from each lane's prewarped gain. */
template <typename Lane>
class BasicSvfLowpass
{
public:
    /** q of the four sections of an 8th-order Butterworth low-pass, in order. */
    static constexpr double butterworthQ[4] { 0.50979558, 0.60134489, 0.89997622, 2.5629154 };
    /** Their reciprocals (constant-folded with the same rounding as a run-time division). */
    static constexpr double butterworthInverseQ[4] { 1.0 / butterworthQ[0], 1.0 / butterworthQ[1],
                                                     1.0 / butterworthQ[2], 1.0 / butterworthQ[3] };

    /** The section's integrator states and its last band-pass and low-pass outputs. */
    struct States
    {
        Lane ic1eq {}, ic2eq {}, band {}, low {};
    };

    BasicSvfLowpass() noexcept = default;

    /** The left and the right channel's sections as the two lanes of one: coefficients
        and states. storeStates gives the states back. */
    BasicSvfLowpass (const BasicSvfLowpass<double>& left, const BasicSvfLowpass<double>& right) noexcept
        : ic1eq (bothLanes (left.ic1eq, right.ic1eq)), ic2eq (bothLanes (left.ic2eq, right.ic2eq)),
          a1 (bothLanes (left.a1, right.a1)), a2 (bothLanes (left.a2, right.a2)), a3 (bothLanes (left.a3, right.a3)),
          lastBand (bothLanes (left.lastBand, right.lastBand)), lastLow (bothLanes (left.lastLow, right.lastLow))
    {
    }

    void storeStates (BasicSvfLowpass<double>& left, BasicSvfLowpass<double>& right) const noexcept
    {
        left.ic1eq = ic1eq[0];
        right.ic1eq = ic1eq[1];
        left.ic2eq = ic2eq[0];
        right.ic2eq = ic2eq[1];
        left.lastBand = lastBand[0];
        right.lastBand = lastBand[1];
        left.lastLow = lastLow[0];
        right.lastLow = lastLow[1];
    }

    /** Low-pass mode at a rate, states and last values cleared. */
    void prepare (double newSampleRate) noexcept
    {
        mode = 0;
        sampleRate = newSampleRate;
        ic1eq = ic2eq = 0.0;
        lastBand = lastLow = 0.0;
        ceiling = (double) cutoffCeilingShare * sampleRate;
    }

    /** Limits a requested cutoff the way setLowpass does: [1, 19 kHz], or
        [1, 43 % of the rate] below 44.1 kHz, rounded to float precision. */
    double limitCutoff (double requested) const noexcept
    {
        const double limit = sampleRate < cutoffCeilingFullRate ? ceiling : cutoffCeilingHz;
        return (double) (float) (requested < 1.0 ? 1.0 : std::min (limit, requested));
    }

    /** Prewarped integrator gain for an already limited cutoff. */
    double gainFor (double limitedCutoff) const noexcept
    {
        return std::tan (3.141592653589793 * limitedCutoff / sampleRate);
    }

    /** Coefficients from an already limited cutoff, its prewarped gain and the
        reciprocal of q. */
    void setFromGain (double limitedCutoff, double g, double newQ, double inverseQ) noexcept
    {
        cutoff = limitedCutoff;
        q = newQ;
        mode = 0;
        coefficientsFor (g, inverseQ, a1, a2, a3);
        m0 = 0.0;
        m1 = 0.0;
        m2 = 1.0;
    }

    /** The low-pass coefficients for a prewarped gain (each lane its own) and the
        reciprocal of q: what setFromGain makes of that gain. */
    void setGain (Lane g, double inverseQ) noexcept
    {
        coefficientsFor (g, inverseQ, a1, a2, a3);
    }

    /** The low-pass coefficients for a prewarped gain and the reciprocal of q. */
    static void coefficientsFor (Lane g, double inverseQ, Lane& a1, Lane& a2, Lane& a3) noexcept
    {
        a1 = 1.0 / (1.0 + g * (g + inverseQ));
        a2 = g * a1;
        a3 = g * a2;
    }

    /** Low-pass at a cutoff (limited as in limitCutoff) with quality q. The
        integrator states are kept, so the cutoff can move at every sample. */
    void setLowpass (double requestedCutoff, double newQ) noexcept
    {
        const double c = limitCutoff (requestedCutoff);
        setFromGain (c, gainFor (c), newQ, 1.0 / newQ);
    }

    /** process() for a section in low-pass mode (m0 = m1 = 0, m2 = 1) and a finite
        input: returns l directly (the mix could only turn a -0 into +0).

        The model rounds every state and output to a multiple of about 1.4e-17 (it adds and
        subtracts 0.1) so that they never go subnormal on a processor that keeps subnormals.
        The processor sets flush-to-zero for each block, so the engine leaves that rounding
        out: a quarter of the engine's time. That moves the double values by less than the
        bound antiAliasRoundingBound (EquivalenceTests), far below float precision; the
        engine's output stays within the bound the equivalence tests check. A caller that
        runs the engine without flush-to-zero gets the same results, only slower once the
        states decay into the subnormal range. */
    Lane processLowpass (Lane x) noexcept
    {
        const Lane d = x - ic2eq;
        const Lane b = a1 * ic1eq + a2 * d;
        const Lane l = ic2eq + a2 * ic1eq + a3 * d;
        ic1eq = 2.0 * b - ic1eq;
        ic2eq = 2.0 * l - ic2eq;
        lastBand = b;
        lastLow = l;
        return l;
    }

    double process (double x) noexcept
    {
        if (mode == -1)
            return x;

        const double l = processLowpass (x);
        return m0 * x + m1 * lastBand + m2 * l;
    }

    /** Passes the input through unfiltered (process only). */
    void setBypassed (bool bypassed) noexcept { mode = bypassed ? -1 : 0; }
    bool isBypassed() const noexcept { return mode == -1; }

    double getCutoff() const noexcept { return cutoff; }
    double getQ() const noexcept { return q; }

    /** q before the first design (the design sets it). */
    void setQ (double newQ) noexcept { q = newQ; }

    States getStates() const noexcept { return { ic1eq, ic2eq, lastBand, lastLow }; }

    void setStates (const States& s) noexcept
    {
        ic1eq = s.ic1eq;
        ic2eq = s.ic2eq;
        lastBand = s.band;
        lastLow = s.low;
    }

private:
    template <typename> friend class BasicSvfLowpass;

    int mode = 0;  // 0 = low-pass, -1 = bypassed
    double sampleRate = 44100.0;
    Lane ic1eq {}, ic2eq {};
    Lane a1 {}, a2 {}, a3 {};
    double m0 = 0.0, m1 = 0.0, m2 = 1.0;
    Lane lastBand {}, lastLow {};
    double cutoff = 0.0;
    double q = 0.5;
    double ceiling = (double) cutoffCeilingShare * cutoffCeilingFullRate;
};

using SvfLowpass = BasicSvfLowpass<double>;

} // namespace hollowtide::engine
