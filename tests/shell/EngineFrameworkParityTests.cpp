// The engine compiles without the plug-in framework, so it carries its own value range and
// random generator. The model was made with the framework's; these tests hold ours to
// give exactly the same floats and sequences.
#include "engine/BbdChipTable.h"
#include "engine/EngineRandom.h"
#include "engine/NormalisedRange.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

using namespace hollowtide::engine;

namespace
{
bool sameFloat (float a, float b)
{
    return (std::isnan (a) && std::isnan (b)) || std::memcmp (&a, &b, sizeof (float)) == 0;
}

struct RangeCase
{
    float start, end, skew;
    bool symmetric;
};
} // namespace

TEST (EngineFrameworkParity, RangeMapsExactlyAsTheFrameworkRange)
{
    std::vector<RangeCase> cases {
        { 29.6f, 32.7f, 1.0f, false },      // the chorus sweep
        { 0.8045f, 4.43f, 1.0f, false },    // the chorus rate
        { 0.0f, 4.43f, 1.0f, false },       // the echo wobble rate
        { 20.0f, 20000.0f, 0.3f, false },   // skewed towards the start
        { 0.1f, 10.0f, 2.5f, false },       // skewed towards the end
        { -12.0f, 12.0f, 0.5f, true },      // skewed out from the middle
        { 0.0f, 1.0f, 3.0f, true },
        { -1.0e-3f, 1.0e6f, 1.0f, true },   // symmetric flag, but no skew
    };
    for (const auto& row : bbdChipTable)
        cases.push_back ({ row.minDelay, row.maxDelay, 1.0f, false });

    // Positions across 0..1, both ends, just inside them, outside them and NaN.
    std::vector<float> positions { 0.0f, 1.0f, 1.0e-7f, 0.99999994f, -0.25f, 1.5f, -0.0f,
                                   std::numeric_limits<float>::quiet_NaN() };
    for (int i = 1; i < 2000; ++i)
        positions.push_back ((float) i / 2000.0f);

    for (const auto& c : cases)
    {
        const NormalisedRange ours { c.start, c.end, c.skew, c.symmetric };
        const juce::NormalisableRange<float> theirs { c.start, c.end, 0.0f, c.skew, c.symmetric };

        for (const float p : positions)
        {
            const float value = theirs.convertFrom0to1 (p);
            ASSERT_TRUE (sameFloat (ours.convertFrom0to1 (p), value))
                << c.start << " to " << c.end << " skew " << c.skew << (c.symmetric ? " symmetric" : "") << ", position " << p;

            // Back again, and values beyond both ends.
            for (const float v : { value, value * 1.001f, c.start - 1.0f, c.end + 1.0f })
                ASSERT_TRUE (sameFloat (ours.convertTo0to1 (v), theirs.convertTo0to1 (v)))
                    << c.start << " to " << c.end << " skew " << c.skew << (c.symmetric ? " symmetric" : "") << ", value " << v;
        }
    }
}

TEST (EngineFrameworkParity, GeneratorGivesTheFrameworkSequences)
{
    const std::int64_t seeds[] { 0, 1, 5, 17, 99, 123456789, -987654321012345LL, 0x4597e77e352dLL,
                                 std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min() };

    for (const auto seed : seeds)
    {
        EngineRandom ours (seed);
        juce::Random theirs (seed);

        // Floats (the dither and the test signals), ints and bools, interleaved.
        for (int i = 0; i < 300000; ++i)
        {
            switch (i % 5)
            {
                case 0: case 1: case 2:
                {
                    const float a = ours.nextFloat(), b = theirs.nextFloat();
                    ASSERT_TRUE (sameFloat (a, b)) << "seed " << seed << " draw " << i;
                    break;
                }
                case 3: ASSERT_EQ (ours.nextInt(), theirs.nextInt()) << "seed " << seed << " draw " << i; break;
                default: ASSERT_EQ (ours.nextBool(), theirs.nextBool()) << "seed " << seed << " draw " << i; break;
            }
        }

        ASSERT_EQ (ours.getSeed(), theirs.getSeed()) << "seed " << seed;
    }

    // The top value rounds to 1.0 as a float; both give 1 - 2^-23 instead.
    EngineRandom ours (0x4597e77e352dLL);
    juce::Random theirs (0x4597e77e352dLL);
    EXPECT_EQ (theirs.nextFloat(), 0.99999988f);
    EXPECT_EQ (ours.nextFloat(), 0.99999988f);
}
