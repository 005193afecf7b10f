// The LFO waveform and the table LFO.

#include "engine/LfoTable.h"
#include "engine/ModulationLfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace hollowtide::engine;

TEST (LfoTable, HasTheStatedShape)
{
    std::vector<int> k;

    for (int i = 0; i < lfoTableSize; ++i)
    {
        // Scaling by 43 and rounding recovers each entry's integer step count k; the 1e-12
        // tolerance allows only the rounding of the stored value, and k must lie in [-43, 43].
        const double steps = lfoTable[i] * 43.0;
        k.push_back ((int) std::lround (steps));
        ASSERT_NEAR (steps, (double) k.back(), 1e-12) << "entry " << i << " is not a step of 1/43";
        ASSERT_LE (std::abs (k.back()), 43);
    }

    EXPECT_EQ (k[0], 0);
    EXPECT_EQ (k[1], 3);
    EXPECT_EQ (k[1132], 0);

    std::vector<int> plusOne, minusOne;
    for (int i = 0; i < lfoTableSize; ++i)
    {
        if (k[(size_t) i] == 43) plusOne.push_back (i);
        if (k[(size_t) i] == -43) minusOne.push_back (i);
    }

    // The top step is reached at six separate indices, not one peak.
    EXPECT_EQ (plusOne, (std::vector<int> { 319, 329, 331, 343, 345, 346 }));
    ASSERT_FALSE (minusOne.empty());
    EXPECT_EQ (minusOne.front(), 888);

    // One fall through zero, around index 560.
    std::vector<int> falls;
    // A fall is a positive step followed by one at or below zero, so exactly one fall means the
    // descent crosses zero once.
    for (int i = 1; i < lfoTableSize; ++i)
        if (k[(size_t) i - 1] > 0 && k[(size_t) i] <= 0)
            falls.push_back (i);
    ASSERT_EQ (falls.size(), 1u);
    EXPECT_NEAR (falls[0], 560, 5);

    double maxError = 0.0, sumSquares = 0.0;
    for (int i = 0; i < lfoTableSize; ++i)
    {
        // Compared with a sine of period lfoTableSize shifted by 6 entries.
        const double e = lfoTable[i] - std::sin (2.0 * 3.141592653589793 * (i - 6) / lfoTableSize);
        maxError = std::max (maxError, std::abs (e));
        sumSquares += e * e;
    }

    EXPECT_LT (maxError, 0.15);
    EXPECT_NEAR (std::sqrt (sumSquares / lfoTableSize), 0.06, 0.01);
}

TEST (ModulationLfo, InterpolatesAdvancesAndWraps)
{
    ModulationLfo lfo;
    lfo.sampleRate = 48000.0;
    lfo.setRate (0.8045f);
    // Increment is rate × 1133 / sampleRate points per sample, for example 0.8045 × 1133 / 48000 ≈
    // 0.019.
    EXPECT_EQ (lfo.increment, (float) ((double) (0.8045f * 1133.0f) / 48000.0));

    // Half way between entries 0 and 1.
    lfo.increment = 0.5f;
    // step returns the value at the current phase, then advances: phase 0 gives entry 0, and phase
    // 0.5 gives half of entry 1.
    EXPECT_EQ (lfo.step(), 0.0f);
    EXPECT_EQ (lfo.step(), (float) (0.5 * lfoTable[1]));

    // The phase wraps from the last point back to 0, interpolating 1132 -> 0.
    lfo.phase = 1132.5f;
    // Phase 1132.5 plus the 0.5 increment reaches 1133, which wraps to exactly 0.
    EXPECT_EQ (lfo.step(), (float) (0.5 * lfoTable[1132] + 0.5 * lfoTable[0]));
    EXPECT_EQ (lfo.phase, 0.0f);

    lfo.phase = 700.0f;
    lfo.resetPhase();
    EXPECT_EQ (lfo.phase, 0.0f);
}

TEST (ModulationLfo, OnePeriodTakesOneOverRateSeconds)
{
    ModulationLfo lfo;
    lfo.sampleRate = 44100.0;
    lfo.setRate (2.0f);
    int wraps = 0;
    float last = 0.0f;

    for (int i = 0; i < 44100 * 3; ++i)
    {
        lfo.step();
        // A wrap shows as the phase dropping below its last value; at 2 Hz over 3 s that happens 6
        // times.
        if (lfo.phase < last)
            ++wraps;
        last = lfo.phase;
    }

    EXPECT_EQ (wraps, 6);
}
