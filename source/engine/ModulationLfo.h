#pragma once

#include "engine/LfoTable.h"

namespace hollowtide::engine
{

/** Table LFO for the delay modulation: linear interpolation in one period of
    lfoTable, phase measured in table points. */
struct ModulationLfo
{
    double sampleRate = 44100.0;
    float increment = 0.0f;  // table points per sample
    float phase = 0.0f;      // 0 <= phase < 1133
    float rate = 0.0f;       // Hz
    float value = 0.0f;      // last output

    /** Rate in Hz; the increment follows from the sample rate. */
    void setRate (float newRate) noexcept
    {
        rate = newRate;
        increment = (float) ((double) (newRate * (float) lfoTableSize) / sampleRate);
    }

    void resetPhase() noexcept { phase = 0.0f; }

    float step() noexcept
    {
        const int i0 = (int) phase;
        const int i1 = i0 + 1 == lfoTableSize ? 0 : i0 + 1;
        const float f = phase - (float) i0;
        value = (float) ((1.0 - (double) f) * lfoTable[i0] + (double) f * lfoTable[i1]);
        phase = phase + increment;

        if (phase >= (float) lfoTableSize)
            phase = phase - (float) lfoTableSize;

        return value;
    }
};

} // namespace hollowtide::engine
