#pragma once

#include "engine/FcMax.h"

#include <algorithm>
#include <cmath>

/** One trapezoidal state-variable filter section in double precision, used as
    a low-pass. Four in series with the Butterworth q values below make the
    8th-order anti-alias filter around the BBD chip. */
struct SvfLowpass
{
    /** q of the four sections of an 8th-order Butterworth low-pass, in order. */
    static constexpr double butterworthQ[4] { 0.50979558, 0.60134489, 0.89997622, 2.5629154 };
    /** Their reciprocals (constant-folded with the same rounding as a run-time division). */
    static constexpr double butterworthInverseQ[4] { 1.0 / butterworthQ[0], 1.0 / butterworthQ[1],
                                                     1.0 / butterworthQ[2], 1.0 / butterworthQ[3] };

    int mode = 0;  // 0 = low-pass, -1 = bypassed
    double sampleRate = 44100.0;
    double ic1eq = 0.0, ic2eq = 0.0;
    double a1 = 0.0, a2 = 0.0, a3 = 0.0;
    double m0 = 0.0, m1 = 0.0, m2 = 1.0;
    double lastBand = 0.0, lastLow = 0.0;
    double cutoff = 0.0;
    double q = 0.5;
    double ceiling = (double) cutoffCeilingShare * cutoffCeilingFullRate;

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

    /** The low-pass coefficients for a prewarped gain and the reciprocal of q. */
    static void coefficientsFor (double g, double inverseQ, double& a1, double& a2, double& a3) noexcept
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
    double processLowpass (double x) noexcept
    {
        const double d = x - ic2eq;
        double b = a1 * ic1eq + a2 * d;
        double l = ic2eq + a2 * ic1eq + a3 * d;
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
};
