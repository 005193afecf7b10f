#pragma once

#include <cmath>

namespace hollowtide::engine
{

/** A range of values mapped to and from 0..1 in single precision: linear, or skewed as a
    power curve from the start (skew below 1 gives the start more of the travel), or skewed
    the same way out from the middle towards both ends. Out-of-range input is clamped to
    0..1 first; a NaN passes through.

    The engine maps its delay times and LFO rates through it. The arithmetic is, operation
    for operation, that of the plug-in framework's float ranges the model was made with, so
    every mapped value is the same float (the shell tests compare the two). */
struct NormalisedRange
{
    constexpr NormalisedRange() noexcept = default;

    constexpr NormalisedRange (float rangeStart, float rangeEnd,
                               float skewFactor = 1.0f, bool skewFromMiddle = false) noexcept
        : start (rangeStart), end (rangeEnd), skew (skewFactor), symmetricSkew (skewFromMiddle)
    {
    }

    /** A value in the range to its position in 0..1. */
    float convertTo0to1 (float value) const noexcept
    {
        const float position = clampTo0to1 ((value - start) / (end - start));

        if (skew == 1.0f)
            return position;

        if (! symmetricSkew)
            return std::pow (position, skew);

        const float fromMiddle = 2.0f * position - 1.0f;
        const float side = fromMiddle < 0.0f ? -1.0f : 1.0f;
        return (1.0f + std::pow (std::abs (fromMiddle), skew) * side) / 2.0f;
    }

    /** A position in 0..1 to its value in the range. */
    float convertFrom0to1 (float position) const noexcept
    {
        position = clampTo0to1 (position);

        if (! symmetricSkew)
        {
            // The inverse of the power curve: position^(1 / skew), taken through the logarithm.
            if (skew != 1.0f && position > 0.0f)
                position = std::exp (std::log (position) / skew);

            return start + (end - start) * position;
        }

        float fromMiddle = 2.0f * position - 1.0f;

        if (skew != 1.0f && fromMiddle != 0.0f)
        {
            const float side = fromMiddle < 0.0f ? -1.0f : 1.0f;
            fromMiddle = std::exp (std::log (std::abs (fromMiddle)) / skew) * side;
        }

        return start + (end - start) / 2.0f * (1.0f + fromMiddle);
    }

    /** Limits to [0, 1]; a NaN is returned as it is. */
    static float clampTo0to1 (float v) noexcept
    {
        return v < 0.0f ? 0.0f : (1.0f < v ? 1.0f : v);
    }

    float start = 0.0f;
    float end = 1.0f;
    float skew = 1.0f;           // 1: linear
    bool symmetricSkew = false;  // skew out from the middle instead of from the start
};

/** Clamps a normalised parameter value into [0, 1]; NaN becomes 0 (unlike
    NormalisedRange::clampTo0to1, which passes a NaN through). */
inline float clampNormalised (float v) noexcept
{
    return v >= 0.0f ? (v <= 1.0f ? v : 1.0f) : 0.0f;
}

} // namespace hollowtide::engine
