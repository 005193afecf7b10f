#pragma once

#include "engine/Lanes.h"

#include <cmath>

namespace hollowtide::engine
{

/** Exponential parameter glide in single precision, for one channel (Lane = float) or for
    the left and the right channel side by side (Lane = Float2, built from the two
    one-channel glides). Write target directly; next() moves the state one sample
    towards it. */
template <typename Lane>
class BasicOnePoleSmoother
{
public:
    BasicOnePoleSmoother() noexcept = default;

    /** The left and the right channel's glides as the two lanes of one: coefficients,
        states and targets. storeStates gives the states back. */
    BasicOnePoleSmoother (const BasicOnePoleSmoother<float>& left, const BasicOnePoleSmoother<float>& right) noexcept
        : target (bothLanes (left.target, right.target)), coef (bothLanes (left.coef, right.coef)),
          oneMinusCoef (bothLanes (left.oneMinusCoef, right.oneMinusCoef)), state (bothLanes (left.state, right.state))
    {
    }

    void storeStates (BasicOnePoleSmoother<float>& left, BasicOnePoleSmoother<float>& right) const noexcept
    {
        left.state = state[0];
        right.state = state[1];
    }

    /** Time constant T in seconds. Restarts the state from 0; the target is kept. */
    void configure (float T, double sampleRate) noexcept
    {
        coef = std::exp (-6.2831855f / ((float) sampleRate * T));
        oneMinusCoef = 1.0f - coef;
        state = 0.0f;
    }

    Lane next() noexcept { return next (target); }

    /** One step towards a target given for this sample (one that moves within a block). */
    Lane next (Lane towards) noexcept
    {
        state = state * coef + towards * oneMinusCoef;
        return state;
    }

    Lane getState() const noexcept { return state; }

    /** Jumps the glide to its target. */
    void skipToTarget() noexcept { state = target; }

    /** The share of the way that stays at each step (e^(-2 pi / (rate T))). */
    Lane getCoefficient() const noexcept { return coef; }

    Lane target {};

private:
    template <typename> friend class BasicOnePoleSmoother;

    Lane coef {};
    Lane oneMinusCoef {};
    Lane state {};
};

using OnePoleSmoother = BasicOnePoleSmoother<float>;

} // namespace hollowtide::engine
