// The whole channel: modulation behaviour, stereo inversion, non-finite input,
// preparation and memory.

#include "ReferenceModel.h"
#include "TestSignals.h"

#include "engine/BbdChannel.h"
#include "engine/EngineParameters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

using namespace hollowtide::engine;

namespace
{
BbdChannel makeChannel (double rate, const EngineParameters& p, bool right = false)
{
    BbdChannel c;
    c.prepare (rate);
    c.setNoiseSeed (42);
    applyChannelSettings (c, p, right, {});
    return c;
}
} // namespace

TEST (BbdChannel, ChorusSweepsTheDelayBetweenItsLimitsWhateverTheKnobs)
{
    for (float modulation : { 0.0f, 0.7f })
    {
        EngineParameters p;
        p.mode = 1.0f;
        p.modulation = modulation;
        p.time = 1.0f;
        auto c = makeChannel (48000.0, p);
        float lo = 1e9f, hi = -1e9f;

        for (int i = 0; i < 48000 * 3; ++i)
        {
            c.processSample (0.0f);
            const float ms = c.selectedLine().getTargetDelay() / 48.0f;
            lo = std::min (lo, ms);
            hi = std::max (hi, ms);
        }

        EXPECT_NEAR (lo, 29.6f, 0.01f) << modulation;
        EXPECT_NEAR (hi, 32.7f, 0.01f) << modulation;
    }
}

TEST (BbdChannel, EchoModulationAddsTheSweepOnTopOnlyAboveTheThreshold)
{
    // Just above the threshold the LFO barely moves (0.002 Hz) but the whole
    // chorus offset, about 31 ms, is added; at full modulation (4.43 Hz) it sweeps.
    struct Case { float modulation; float extraLo, extraHi, tolerance; };
    const Case cases[] { { 0.0f, 0.0f, 0.0f, 0.0f }, { 0.001f, 0.0f, 0.0f, 0.0f },
                         { 0.0015f, 31.15f, 31.15f, 1.55f }, { 1.0f, 29.6f, 32.7f, 0.05f } };

    for (const auto& k : cases)
    {
        EngineParameters p;
        p.modulation = k.modulation;
        auto c = makeChannel (48000.0, p);
        const float nominal = c.nominalTime;
        float lo = 1e9f, hi = -1e9f;

        for (int i = 0; i < 48000 * 2; ++i)
        {
            c.processSample (0.0f);
            const float extra = c.selectedLine().getTargetDelay() / (float) (48000.0 * 0.0010000000474974513) - nominal;
            lo = std::min (lo, extra);
            hi = std::max (hi, extra);
        }

        EXPECT_NEAR (lo, k.extraLo, k.tolerance + 0.01f) << k.modulation;
        EXPECT_NEAR (hi, k.extraHi, k.tolerance + 0.01f) << k.modulation;
        EXPECT_EQ (c.selectedLine().getNominalTime(), nominal);
    }
}

TEST (BbdChannel, StereoModeInvertsTheWetSignal)
{
    EngineParameters p;
    p.blend = 1.0f;
    p.stereo = 1.0f;
    p.time = 0.2f;
    auto left = makeChannel (48000.0, p, false);
    auto right = makeChannel (48000.0, p, true);
    const auto input = makeTestSignal (TestSignal::plucks, 48000.0, 48000, 1);

    double peak = 0.0, worst = 0.0;
    for (int n = 0; n < 48000; ++n)
    {
        const float l = left.processSample (input[(size_t) n]);
        const float r = right.processSample (input[(size_t) n]);
        peak = std::max (peak, (double) std::abs (l));
        if (n > 4800)
            worst = std::max (worst, (double) std::abs (l + r));
    }

    EXPECT_GT (peak, 0.05);
    EXPECT_LT (worst, 1e-4 * peak + 1e-3);  // only the (different) dither noise and solve tolerance remain
}

TEST (BbdChannel, NonFiniteInputIsTreatedAsSilence)
{
    EngineParameters p;
    p.feedback = 0.8f;
    p.ducking = 0.4f;
    p.modulation = 0.5f;
    auto guarded = makeChannel (48000.0, p);
    auto silent = makeChannel (48000.0, p);
    const auto input = makeTestSignal (TestSignal::plucks, 48000.0, 48000 * 2, 3);
    const float bad[] { std::nanf (""), INFINITY, -INFINITY, std::nanf (""), 1e38f * 10.0f };

    for (int n = 0; n < (int) input.size(); ++n)
    {
        const bool poisoned = n >= 1000 && n < 1000 + 5 * 200;
        const float x = poisoned ? bad[(n / 200) % 5] : input[(size_t) n];
        const float y = guarded.processSample (x);
        const float s = silent.processSample (poisoned ? 0.0f : input[(size_t) n]);

        ASSERT_TRUE (std::isfinite (y)) << "sample " << n;
        ASSERT_EQ (std::memcmp (&y, &s, sizeof (float)), 0) << "sample " << n;
    }
}

TEST (BbdChannel, FiniteInputIsUntouchedByTheGuard)
{
    // The reference model has no guard at all; with finite (even huge) input
    // the two agree bit for bit.
    EngineParameters p;
    p.feedback = 0.7f;
    p.inputGainDb = 24.0f;
    BbdChannel guarded;
    reference::BbdChannel plain;
    guarded.prepare (44100.0);
    plain.prepare (44100.0);
    guarded.setNoiseSeed (9);
    plain.setNoiseSeed (9);
    applyChannelSettings (guarded, p, false, {});
    reference::applyChannelSettings (plain, p, false, {});
    const float extremes[] { 3e38f, -3e38f, 1e-45f, -0.0f, 1e20f };

    for (int n = 0; n < 44100; ++n)
    {
        const float x = n % 997 == 0 ? extremes[(n / 997) % 5] : std::sin ((float) n * 0.02f);
        const float a = guarded.processSample (x), b = plain.processSample (x);
        ASSERT_EQ (std::memcmp (&a, &b, sizeof (float)), 0) << n;
    }
}

TEST (BbdChannel, PrepareClearsEchoesKeepsLfoPhaseAndResetsSettings)
{
    EngineParameters p;
    p.time = 0.2f;
    p.boost = 1.0f;
    p.modulation = 0.3f;
    auto c = makeChannel (48000.0, p);

    for (int n = 0; n < 4800; ++n)
        c.processSample (n < 100 ? 0.5f : 0.0f);

    const float phase = c.lfo.phase;
    EXPECT_GT (phase, 0.0f);
    c.prepare (96000.0);
    EXPECT_EQ (c.lfo.phase, phase);
    EXPECT_EQ (c.lfo.rate, 0.8045f);
    EXPECT_EQ (c.inputStage.getGain(), 2.0);
    EXPECT_EQ (c.ducker.releaseTime, 100.0f);
    EXPECT_EQ (c.lines[0].getSampleRate(), 96000.0);
    EXPECT_EQ (c.lines[0].getSize(), 96000 * 15);
    EXPECT_EQ (c.lines[1].getSize(), 96000 * 15);

    c.resetLfoPhase();
    EXPECT_EQ (c.lfo.phase, 0.0f);
}

TEST (BbdChannel, SilentInputGivesOnlyTheNoiseFloor)
{
    EngineParameters p;
    p.blend = 1.0f;
    auto c = makeChannel (48000.0, p);
    double peak = 0.0;

    for (int n = 0; n < 48000; ++n)
    {
        const float y = c.processSample (0.0f);
        if (n > 24000)
            peak = std::max (peak, (double) std::abs (y));
    }

    EXPECT_GT (peak, 0.0);
    EXPECT_LT (peak, 1e-3);
}

/** Silence in from the first sample: the channel starts where silence leaves it, so the
    output's peak from the start stays within 6 dB of its settled floor (the peak of the
    last second), at every rate and with the settings that move the resting levels: the
    extension line (coarser levels), chorus, full feedback, Boost with the right channel's
    inversion. Delay Extension switched while running gives no more. */
TEST (BbdChannel, StartsAndSwitchesLinesAtRestOnSilence)
{
    struct Setting
    {
        const char* name;
        void (*edit) (EngineParameters&);
        bool right;
        bool switchExtension;
    };
    const Setting settings[] = {
        { "default", [] (EngineParameters&) {}, false, false },
        { "extension", [] (EngineParameters& p) { p.extension = 1.0f; }, false, false },
        { "chorus", [] (EngineParameters& p) { p.mode = 1.0f; p.modulation = 0.5f; }, false, false },
        { "full feedback, short", [] (EngineParameters& p) { p.feedback = 1.0f; p.time = 0.1f; }, false, false },
        { "boost, stereo, full blend", [] (EngineParameters& p) { p.boost = 1.0f; p.stereo = 1.0f; p.blend = 1.0f; }, true, false },
        { "extension switched", [] (EngineParameters&) {}, false, true },
    };

    for (const double rate : { 32000.0, 44100.0, 48000.0, 96000.0 })
        for (const auto& setting : settings)
        {
            SCOPED_TRACE (std::string (setting.name) + " at " + std::to_string ((int) rate) + " Hz");
            EngineParameters p;
            setting.edit (p);
            auto c = makeChannel (rate, p, setting.right);

            const int second = (int) rate, length = 4 * second, switchEvery = second / 4;
            float peak = 0.0f, settled = 0.0f;
            int peakAt = 0;

            for (int n = 0; n < length; ++n)
            {
                if (setting.switchExtension && n > 0 && n % switchEvery == 0 && n < 3 * second)
                {
                    p.extension = p.extension > 0.5f ? 0.0f : 1.0f;
                    applyChannelSettings (c, p, setting.right, {});
                }

                const float y = std::abs (c.processSample (0.0f));
                if (y > peak)
                {
                    peak = y;
                    peakAt = n;
                }
                if (n >= 3 * second)
                    settled = std::max (settled, y);
            }

            // The switched run ends on the normal line, whose floor lies lower.
            if (setting.switchExtension)
            {
                p.extension = 1.0f;
                auto extended = makeChannel (rate, p);
                for (int n = 0; n < length; ++n)
                {
                    const float y = std::abs (extended.processSample (0.0f));
                    if (n >= 3 * second)
                        settled = std::max (settled, y);
                }
            }

            EXPECT_GT (settled, 0.0f);
            EXPECT_LT (settled, 1.0e-3f);
            EXPECT_LE (peak, 2.0f * settled) << "peak " << peak << " at sample " << peakAt << ", settled " << settled;
        }
}

/** Delay Extension switched under a sine: the two lines are crossfaded, so no output
    sample jumps from the one line's sound to the other's. The largest step from one
    sample to the next around the switches stays within half again the largest step of
    the settled output (the crossfade of two sines of one frequency and different phase
    steps a little further than either). Only switches after both lines' delay glides
    have settled count: a gliding delay shifts the pitch, and with it the steps. */
TEST (BbdChannel, DelayExtensionSwitchCrossfadesTheLines)
{
    constexpr double rate = 48000.0;
    EngineParameters p;
    p.feedback = 0.5f;
    auto c = makeChannel (rate, p);
    const double omega = 2.0 * 3.141592653589793 * 220.0 / rate;
    const int switchEvery = 24000, countFrom = 8 * switchEvery;
    float last = 0.0f, atSwitches = 0.0f, settled = 0.0f;

    for (int n = 0; n < 14 * switchEvery; ++n)
    {
        if (n > 0 && n % switchEvery == 0)
        {
            p.extension = p.extension > 0.5f ? 0.0f : 1.0f;
            applyChannelSettings (c, p, false, {});
        }

        const float y = c.processSample ((float) (0.25 * std::sin (omega * n)));
        const float step = std::abs (y - last);
        last = y;
        const int since = n % switchEvery;
        if (n > countFrom && since < 480)
            atSwitches = std::max (atSwitches, step);
        else if (n > countFrom && since > switchEvery / 2)
            settled = std::max (settled, step);
    }

    EXPECT_GT (settled, 0.0f);
    EXPECT_LE (atSwitches, 1.5f * settled) << "settled " << settled;
}

TEST (BbdChannel, MemoryIsMostlyTheTwoFifteenSecondLines)
{
    struct Case { double rate; };
    for (double rate : { 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 })
    {
        BbdChannel c;
        c.prepare (rate);
        const size_t lines = 2u * (size_t) (rate * 15.0) * sizeof (float);
        EXPECT_GE (c.memoryBytes(), lines);
        // Each saturation stage's table, and the tables it keeps for two rates.
        EXPECT_LT (c.memoryBytes(), lines + 6 * 1100 * sizeof (float) + 1);
    }
}
