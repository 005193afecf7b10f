#pragma once

#include <cmath>

/** Exponential parameter glide in single precision. Write target directly;
    next() moves the state one sample towards it. */
struct OnePoleSmoother
{
    float coef = 0.0f;
    float oneMinusCoef = 0.0f;
    float state = 0.0f;
    float target = 0.0f;

    /** Time constant T in seconds. Restarts the state from 0; the target is kept. */
    void configure (float T, double sampleRate) noexcept
    {
        coef = std::exp (-6.2831855f / ((float) sampleRate * T));
        oneMinusCoef = 1.0f - coef;
        state = 0.0f;
    }

    float next() noexcept
    {
        state = state * coef + target * oneMinusCoef;
        return state;
    }
};
