#pragma once

#include "engine/Lanes.h"

#include <cmath>

namespace hollowtide::engine
{

/** A coupling capacitor into a following stage's input resistance: a one-pole, one-zero
    high-pass in double precision,

        y[n] = x[n] - x[n-1] + p * y[n-1],   p = exp (-2 pi fc / rate),

    whose output has no DC at all: for any bounded input the mean of y over N samples falls
    as 1 / N. For one channel (Lane = float) or for the left and the right channel side by
    side (Lane = Float2, built from the two one-channel filters). */
template <typename Lane>
class BasicCouplingHighpass
{
public:
    typedef WideLanes<Lane> Wide;

    BasicCouplingHighpass() noexcept = default;

    /** The left and the right channel's filters as the two lanes of one: pole and states.
        storeStates gives the states back. */
    BasicCouplingHighpass (const BasicCouplingHighpass<float>& left, const BasicCouplingHighpass<float>& right) noexcept
        : pole (bothLanes (left.pole, right.pole)), lastInput (bothLanes (left.lastInput, right.lastInput)),
          lastOutput (bothLanes (left.lastOutput, right.lastOutput))
    {
    }

    void storeStates (BasicCouplingHighpass<float>& left, BasicCouplingHighpass<float>& right) const noexcept
    {
        left.lastInput = lastInput[0];
        right.lastInput = lastInput[1];
        left.lastOutput = lastOutput[0];
        right.lastOutput = lastOutput[1];
    }

    /** Sets the corner frequency. The states are kept. */
    void set (double sampleRate, double cutoff) noexcept { pole = std::exp (-2.0 * 3.141592653589793 * cutoff / sampleRate); }

    Lane process (Lane x) noexcept
    {
        const Wide input = widen (x);
        const Wide output = input - lastInput + pole * lastOutput;
        lastInput = input;
        lastOutput = output;
        return narrow (output);
    }

    /** Puts the filter at rest on a constant input level: its output 0. */
    void restOn (Lane level) noexcept
    {
        lastInput = widen (level);
        lastOutput = Wide {};
    }

    /** Moves the level the filter rests on by delta: a known change of the input's resting
        level (not of the sound) then passes no step. */
    void moveRest (Wide delta) noexcept { lastInput = lastInput + delta; }

    Wide getPole() const noexcept { return pole; }

private:
    template <typename> friend class BasicCouplingHighpass;

    Wide pole {};
    Wide lastInput {};
    Wide lastOutput {};
};

using CouplingHighpass = BasicCouplingHighpass<float>;

} // namespace hollowtide::engine
