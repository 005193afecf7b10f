// The chip table and the BBD line: levels, ranges, clock-tracking cutoff,
// delay glide, read position, quantisation and the dither source.

#include "engine/BbdChipTable.h"
#include "engine/BbdLine.h"
#include "engine/DitherNoise.h"
#include "engine/FcMax.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <set>

using namespace hollowtide::engine;

namespace
{
const BbdChipSpec& row (const char* name)
{
    for (const auto& r : bbdChipTable)
        if (std::strcmp (r.name, name) == 0)
            return r;

    ADD_FAILURE() << "no row " << name;
    return bbdChipTable[0];
}
} // namespace

TEST (BbdChipTable, RowsInUseAndLevelsFromDynamicRange)
{
    EXPECT_STREQ (bbdChipTable[bbdChipNormal].name, "MN3005_EH7810");
    EXPECT_STREQ (bbdChipTable[bbdChipExtension].name, "RD5108A");
    EXPECT_STREQ (bbdChipTable[9].name, "SAD1204");

    struct Case { const char* name; float minDelay, maxDelay; int levels; };
    const Case cases[] {
        { "MN3005_EH7810", 17.4f, 310.5f, 4096 },  // 75 dB
        { "RD5108A", 2.048f, 4096.0f, 1024 },      // 60 dB
        { "MN3002", 0.32f, 25.6f, 4096 },          // 70 dB
        { "MN3002_CE1", 0.32f, 25.6f, 8192 },      // 80 dB
        { "TDA1097", 7.68f, 153.6f, 8192 },        // 77 dB: 12.79 rounds to 13
        { "MN3009", 0.64f, 12.8f, 32768 },         // 88 dB
    };

    for (const auto& c : cases)
    {
        BbdLine line;
        line.prepare (row (c.name), 48000.0);
        EXPECT_EQ (line.getLevels(), c.levels) << c.name;
        EXPECT_EQ (line.getDelayRange().start, c.minDelay) << c.name;
        EXPECT_EQ (line.getDelayRange().end, c.maxDelay) << c.name;
    }
}

TEST (BbdLine, MemoryHoldsTwiceTheLongestDelayThenTheCommonLength)
{
    BbdLine line;
    line.prepare (row ("RD5108A"), 48000.0);
    EXPECT_EQ (line.getSize(), (int) (2.0 * 4096.0 * 48000.0 * 0.001));
    line.setMemoryLength (15000.0f);
    EXPECT_EQ (line.getSize(), 720000);
    EXPECT_EQ (line.memoryBytes(), 720000u * sizeof (float));
}

TEST (BbdLine, AntiAliasCutoffFollowsTheClock)
{
    struct Case { const char* name; double rate; float ms; double expectedHz; double tolerance; };
    const Case cases[] {
        { "MN3005_EH7810", 48000.0, 100.0f, 9288.0, 1.0 },   // 928 798 / t
        { "RD5108A", 48000.0, 100.0f, 6827.0, 1.0 },         // 682 666 / t
        { "RD5108A", 48000.0, 4096.0f, 166.7, 0.1 },
        { "RD5108A", 48000.0, 2.048f, 19000.0, 0.0 },        // limited to fcMax
        { "MN3005_EH7810", 32000.0, 17.4f, (double) (float) (0.4300000071525574 * 32000.0), 0.0 },
        { "MN3005_EH7810", 48000.0, 0.0f, 19000.0, 0.0 },    // raised to 0.1 ms first
        { "RD5106A", 48000.0, 10.0f, 8533.33, 0.1 },         // clock / 6
        { "SAD512", 48000.0, 10.0f, 2.2675737e-05 * 102400.0 * 5000.0, 0.5 },  // as RD5106A but 512 stages, cutoff from its base
        { "MN3009", 48000.0, 10.0f, 2.2675737e-05 * 51200.0 * 7000.0, 0.5 },  // clockRatio x cutoff / 2
    };

    for (const auto& c : cases)
    {
        BbdLine line;
        line.prepare (row (c.name), c.rate);
        line.setDelayTime (c.ms, false);
        EXPECT_NEAR (line.getAntiAliasCutoff(), c.expectedHz, c.tolerance) << c.name << " at " << c.ms << " ms";

        for (int i = 1; i < 4; ++i)
        {
            EXPECT_EQ (line.getAntiAliasSection (i).getCutoff(), line.getAntiAliasCutoff());
            EXPECT_EQ (line.getAntiAliasSection (i).getQ(), SvfLowpass::butterworthQ[i]);
        }
    }
}

TEST (BbdLine, DelayTimeSetsTargetNominalTimeAndClock)
{
    BbdLine line;
    line.prepare (row ("MN3005_EH7810"), 48000.0);

    line.setDelayTime (150.0f, false);
    EXPECT_EQ (line.getNominalTime(), 150.0f);
    EXPECT_EQ (line.getTargetDelay(), (float) (150.0 * 48000.0 * 0.0010000000474974513));
    EXPECT_FLOAT_EQ (line.getClockRatio(), 2.2675737e-05f * 8192.0f / 0.15f);

    // keep: clock and target move, the nominal time stays.
    line.setDelayTime (180.0f, true);
    EXPECT_EQ (line.getNominalTime(), 150.0f);
    EXPECT_NEAR (line.getTargetDelay(), 8640.0f, 0.01f);

    // Below 0.1 ms the clock and target use 0.1 ms; the nominal time keeps the request.
    line.setDelayTime (0.0f, false);
    EXPECT_EQ (line.getNominalTime(), 0.0f);
    EXPECT_NEAR (line.getTargetDelay(), 4.8f, 1e-4f);

    // Nonsense stays inside the index arithmetic.
    line.setDelayTime (std::nanf (""), true);
    EXPECT_NEAR (line.getTargetDelay(), 4.8f, 1e-4f);
    line.setDelayTime (INFINITY, true);
    EXPECT_EQ (line.getTargetDelay(), (float) ((double) BbdLine::maxDelayMs * 48000.0 * 0.0010000000474974513));
}

TEST (BbdLine, DelayGlidesUpFromZeroAfterPrepare)
{
    BbdLine line;
    line.prepare (row ("MN3005_EH7810"), 48000.0);
    line.setMemoryLength (15000.0f);
    line.setDelayTime (150.0f, false);
    EXPECT_EQ (line.getCurrentDelay(), 0.0f);

    const int n = (int) (0.3 * 48000.0 / (2.0 * 3.141592653589793));  // one time constant
    for (int i = 0; i < n; ++i)
        line.processSample (0.0f);

    EXPECT_NEAR (line.getCurrentDelay() / line.getTargetDelay(), 1.0 - std::exp (-1.0), 0.01);
}

TEST (BbdLine, ReadLiesDelayPlusSpreadPlusOneSamplesBack)
{
    // Short delays, so the anti-alias filter sits at its ceiling and a click's
    // first sample comes straight through.
    struct Case { const char* row; float ms; float spreadSamples; int expectedLag; };
    const Case cases[] {
        { "MN3005_EH7810", 20.0f, 0.0f, 961 },
        { "MN3005_EH7810", 20.0f, 48.0f, 1009 },
        { "RD5108A", 30.0f, 0.0f, 1441 },
        { "RD5108A", 2.048f, 5.0f, 104 },
    };

    for (const auto& c : cases)
    {
        BbdLine line;
        line.prepare (row (c.row), 48000.0);
        line.setMemoryLength (15000.0f);
        line.setNoiseSeed (5);
        line.setDelayTime (c.ms, false);
        line.setSpread (c.spreadSamples);
        line.skipGlides();

        int first = -1;
        for (int n = 0; n < 6000 && first < 0; ++n)
            if (std::abs (line.processSample (n == 0 ? 1.0f : 0.0f)) > 0.01f)
                first = n;

        EXPECT_EQ (first, c.expectedLag) << c.ms << " ms + " << c.spreadSamples;
    }
}

TEST (BbdLine, QuantiserRoundsHalfUpAndLimitsToFullScale)
{
    const float L = 4096.0f;  // h = 2047
    const float step = 1.0f / 2047.0f;

    struct Case { float r, dither, expected; };
    const Case cases[] {
        { 0.0f, 0.0f, 0.0f },
        { 0.0f, 0.49f * step, 0.0f },
        { 0.0f, 0.51f * step, step },
        { 0.0f, 1.9f * step, 2.0f * step },
        { -0.49f * step, 0.0f, 0.0f },
        { -0.51f * step, 0.0f, -step },
        { 0.25f, 0.0f, 512.0f / 2047.0f },
        { 1.5f, 0.0f, 1.0f },
        { -3.0f, 0.0f, -1.0f },
    };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (BbdLine::quantise (c.r, c.dither, L), c.expected) << c.r << " + " << c.dither;

    EXPECT_EQ (BbdLine::roundHalfUp (2.5f), 3.0f);
    EXPECT_EQ (BbdLine::roundHalfUp (-2.5f), -2.0f);
    EXPECT_EQ (BbdLine::roundHalfUp (-2.6f), -3.0f);
}

TEST (BbdLine, SilenceGivesTheDitherFloorWithASmallPositiveOffset)
{
    BbdLine line;
    line.prepare (row ("MN3005_EH7810"), 48000.0);
    line.setMemoryLength (15000.0f);
    line.setNoiseSeed (11);
    line.setDelayTime (50.0f, false);

    double sum = 0.0;
    int counts[3] {};
    const int n = 48000;

    for (int i = 0; i < n; ++i)
    {
        const float y = line.processSample (0.0f);
        sum += y;
        const float q = line.getLastOutput() / 0.25f * 2047.0f;  // level index of the quantised part
        if (q >= -0.01f && q < 2.5f)
            ++counts[(int) std::lround (q)];
    }

    EXPECT_EQ (counts[0] + counts[1] + counts[2], n);
    EXPECT_GT (counts[1], counts[0]);
    EXPECT_GT (counts[1], counts[2]);
    EXPECT_NEAR (sum / n, 0.25 / 2047.0, 0.03 / 2047.0);
}

TEST (BbdLine, DelayLongerThanTheMemoryReadsWrappedContent)
{
    BbdLine line;
    line.prepare (row ("RD5108A"), 8000.0);
    line.setMemoryLength (1000.0f);  // 8000 entries
    line.setDelayTime (1500.0f, false);
    line.skipGlides();

    for (int i = 0; i < 30000; ++i)
        ASSERT_TRUE (std::isfinite (line.processSample (std::sin ((float) i * 0.01f))));
}

TEST (BbdLine, DistortionIsSoftEvenAndOdd)
{
    // Through the whole line a slow full-scale sine comes out with both a DC
    // shift (even order) and a compressed peak (odd order).
    BbdLine line;
    line.prepare (row ("RD5106A"), 48000.0);
    line.setMemoryLength (1000.0f);
    line.setNoiseSeed (3);
    line.setDelayTime (5.0f, false);
    line.skipGlides();

    double sum = 0.0, peak = 0.0;
    for (int i = 0; i < 96000; ++i)
    {
        const float y = line.processSample (0.9f * std::sin (2.0f * 3.14159265f * 100.0f * (float) i / 48000.0f));
        if (i >= 48000)
        {
            sum += y;
            peak = std::max (peak, (double) y);
        }
    }

    // -a y^2 / 8 pulls the mean down (a = 0.015, mean y^2 = 0.405); the one-sided
    // dither adds about 0.25 / h back.
    EXPECT_NEAR (sum / 48000.0, -0.015 * 0.405 / 8.0 + 0.25 / 2047.0, 1e-4);
    // The crest loses a little to -a (y^2 / 8 + y^3 / 16) (about 0.002 here).
    EXPECT_LT (peak, 0.9);
    EXPECT_GT (peak, 0.88);
}

TEST (DitherNoise, TopValueBecomesOneMinusEpsilon)
{
    // This seed makes the next 32-bit value 0xffffffff, which rounds to 2^32 as a float.
    // (The shell tests hold the whole sequence to the framework's generator.)
    DitherNoise noise (0x4597e77e352dLL);
    EXPECT_EQ (noise.nextFloat(), 0.99999988f);
}

TEST (DitherNoise, EveryLineStartsFromItsOwnSeed)
{
    // Constructed one after another, even at the same address, no two share a sequence.
    std::set<std::int64_t> seeds;
    for (int i = 0; i < 1000; ++i)
        seeds.insert (DitherNoise().getSeed());
    EXPECT_EQ (seeds.size(), 1000u);
}
