// From normalised parameter values to channel settings.

#include "engine/BbdChannel.h"
#include "engine/EngineParameters.h"
#include "engine/SyncDivisions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

using namespace hollowtide::engine;

namespace
{
// Two channels prepared at one rate and set from the same parameters; applyChannelSettings gets
// false for left and true for right, and StereoSettingsTouchOnlyTheRightChannel shows only the
// true one takes the stereo settings.
struct PreparedPair
{
    explicit PreparedPair (double rate)
    {
        left.prepare (rate);
        right.prepare (rate);
    }

    // The default TempoSync is what the other tests pass; DelayKnobCurveInEachLinesRange shows it
    // leaves the knob's own time in place.
    void apply (const EngineParameters& p, const TempoSync& sync = {})
    {
        applyChannelSettings (left, p, false, sync);
        applyChannelSettings (right, p, true, sync);
    }

    BbdChannel left, right;
};
} // namespace

TEST (SyncDivisions, NamesAndFactorsLineUp)
{
    std::vector<std::string> names;
    // SyncDivisions::names is one string of '|'-separated entries that must line up one to one
    // with SyncDivisions::factors.
    std::istringstream list (SyncDivisions::names);
    for (std::string name; std::getline (list, name, '|');)
        names.push_back (name);

    ASSERT_EQ ((int) names.size(), SyncDivisions::count);
    EXPECT_EQ (names[0], "32x");
    EXPECT_EQ (names[10], "1/1");
    EXPECT_EQ (names[13], "1/1t");
    EXPECT_EQ (names[26], "1/32t");
    EXPECT_EQ (SyncDivisions::factors[13], 1.666f);
    EXPECT_EQ (SyncDivisions::factors[16], 1.0f);
    EXPECT_EQ (SyncDivisions::factors[26], 0.08333f);
}

TEST (SyncDivisions, DelayKnobReachesOnlyTheLowerSeventeen)
{
    struct Case { float t; int index; };
    // syncIndexFor maps the knob from 1 down to 0 onto indices 10 to 26 in sixteen steps of
    // 0.0625: 0.9375 is one step down, giving 11, and 0.5 is eight, giving 18. Values outside 0 to
    // 1 clamp, and NaN lands on 26.
    const Case cases[] {
        { 1.0f, 10 }, { 0.999f, 10 }, { 0.9375f, 11 }, { 0.5f, 18 }, { 0.0f, 26 },
        { -0.5f, 26 }, { 7.0f, 10 }, { std::nanf (""), 26 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (syncIndexFor (c.t), c.index) << c.t;
}

TEST (SyncDivisions, TimeAtTempo)
{
    // timeMs is 60000 / bpm times the factor: at 120 bpm a beat is 500 ms, so 2000 ms at index 10
    // means a factor of 4, and index 26 gives 500 × 0.08333 = 41.665.
    EXPECT_FLOAT_EQ (SyncDivisions::timeMs (120, 10), 2000.0f);
    EXPECT_NEAR (SyncDivisions::timeMs (120, 26), 41.665f, 0.001f);
    EXPECT_EQ (SyncDivisions::timeMs (97, 16), 60.0f / 97.0f * 1000.0f * 1.0f);
}

TEST (ParameterMapping, DelayKnobCurveInEachLinesRange)
{
    struct Case { float t; bool extension; float ms; float tolerance; };
    const Case cases[] {
        { 0.0f, false, 17.4f, 1e-4f },
        { 0.5f, false, 150.2f, 0.05f },
        { 1.0f, false, 310.5f, 1e-3f },
        { 0.0f, true, 2.048f, 1e-4f },
        { 0.5f, true, 1025.5f, 0.1f },
        { 1.0f, true, 4096.0f, 1e-2f },
        { 1.5f, true, 4096.0f, 1e-2f },   // out-of-range documents clamp
        { -1.0f, false, 17.4f, 1e-4f },
    };

    for (const auto& c : cases)
    {
        PreparedPair pair (48000.0);
        EngineParameters p;
        p.time = c.t;
        p.extension = c.extension ? 1.0f : 0.0f;
        pair.apply (p);
        EXPECT_NEAR (pair.left.nominalTime, c.ms, c.tolerance) << c.t << (c.extension ? " ext" : "");
        // Delay Extension selects lines[1], otherwise lines[0].
        EXPECT_EQ (&pair.left.selectedLine(), &pair.left.lines[c.extension ? 1 : 0]);

        // The same curve position lands in the other line's range too.
        const float J = delayCurve (c.t, c.extension);
        const auto& other = pair.left.lines[c.extension ? 0 : 1];
        EXPECT_EQ (other.getNominalTime(), other.getDelayRange().convertFrom0to1 (J));
    }

    // With the ranges above, 17.4 + 0.453 × (310.5 − 17.4) ≈ 150.2 and 2.048 + 0.25 × (4096 −
    // 2.048) ≈ 1025.5, the two middle cases.
    EXPECT_NEAR (delayCurve (0.5f, false), 0.453f, 0.001f);
    EXPECT_NEAR (delayCurve (0.5f, true), 0.25f, 1e-6f);
}

TEST (ParameterMapping, TempoSyncSetsBothLinesAndTheNominalTime)
{
    PreparedPair pair (48000.0);
    EngineParameters p;
    p.sync = 1.0f;
    p.time = 1.0f;
    // The TempoSync holds on, tempo in bpm and division index; 1/1 at 120 bpm is 2000 ms, which
    // both lines take as well as nominalTime.
    pair.apply (p, { p.syncOn(), 120, syncIndexFor (p.time) });

    EXPECT_EQ (pair.left.nominalTime, 2000.0f);
    EXPECT_EQ (pair.left.lines[0].getNominalTime(), 2000.0f);
    EXPECT_EQ (pair.left.lines[1].getNominalTime(), 2000.0f);

    // A tempo change: 1/1 at 240 bpm.
    pair.left.setSyncedDelay (240, syncIndexFor (p.time));
    EXPECT_EQ (pair.left.nominalTime, 1000.0f);
    EXPECT_EQ (pair.left.lines[0].getNominalTime(), 1000.0f);
    EXPECT_EQ (pair.left.lines[1].getNominalTime(), 1000.0f);

    // The synced time is exactly SyncDivisions::timeMs, for the parameter update and the
    // tempo change alike.
    for (const int tempo : { 1, 61, 97, 133, 300 })
        for (const int index : { 0, 10, 13, 26 })
        {
            // Right is checked after the parameter pass and left's extension line after the tempo
            // change, so both paths are held to timeMs exactly.
            pair.apply (p, { true, tempo, index });
            EXPECT_EQ (pair.right.nominalTime, SyncDivisions::timeMs (tempo, index)) << tempo << " bpm, division " << index;
            pair.left.setSyncedDelay (tempo + 1, index);
            EXPECT_EQ (pair.left.lines[1].getNominalTime(), SyncDivisions::timeMs (tempo + 1, index)) << tempo + 1 << " bpm, division " << index;
        }

    // Sync off: the Delay knob's time again, whatever the tempo.
    pair.apply (p, { false, 97, 10 });
    // 310.5 ms is the normal line's top, the knob's time at 1, whatever tempo is passed.
    EXPECT_EQ (pair.left.nominalTime, 310.5f);
}

TEST (ParameterMapping, FeedbackCurve)
{
    struct Case { float knob, amount, tolerance; };
    // Knob values clamp: 2 gives the amount of 1, and −1 gives none.
    const Case cases[] { { 0.0f, 0.0f, 0.0f }, { 0.5f, 0.2617f, 1e-4f }, { 1.0f, 0.6911f, 1e-4f }, { 2.0f, 0.6911f, 1e-4f }, { -1.0f, 0.0f, 0.0f } };

    for (const auto& c : cases)
    {
        EXPECT_NEAR (feedbackAmount (c.knob), c.amount, c.tolerance) << c.knob;

        PreparedPair pair (44100.0);
        EngineParameters p;
        p.feedback = c.knob;
        pair.apply (p);
        EXPECT_EQ (pair.left.feedbackSmoother.target, feedbackAmount (c.knob));
    }
}

TEST (ParameterMapping, ModulationRateAndSwitch)
{
    struct Case { float knob; bool chorus; float rate; float tolerance; float on; };
    // Modulation is off at knob 0 in both modes, yet chorus mode keeps a 0.8045 rate; echo mode
    // switches on between 0.001 and 0.0011, and both modes reach 4.43 at full knob.
    const Case cases[] {
        { 0.0f, true, 0.8045f, 1e-6f, 0.0f },
        { 0.0f, false, 0.0f, 0.0f, 0.0f },
        { 0.001f, false, 0.0f, 0.01f, 0.0f },
        { 0.0011f, false, 0.0f, 0.01f, 1.0f },
        { 0.5f, true, 1.711f, 1e-3f, 1.0f },
        { 0.5f, false, 1.108f, 1e-3f, 1.0f },
        { 1.0f, true, 4.43f, 1e-5f, 1.0f },
        { 1.0f, false, 4.43f, 1e-5f, 1.0f },
    };

    for (const auto& c : cases)
    {
        PreparedPair pair (48000.0);
        EngineParameters p;
        p.modulation = c.knob;
        p.mode = c.chorus ? 1.0f : 0.0f;
        pair.apply (p);
        EXPECT_NEAR (pair.left.lfo.rate, c.rate, c.tolerance) << c.knob << (c.chorus ? " chorus" : " echo");
        // The increment is rate × 1133 over the sample rate, computed in double and rounded to
        // float: 4.43 × 1133 / 48000 ≈ 0.1046.
        EXPECT_EQ (pair.left.lfo.increment, (float) ((double) (pair.left.lfo.rate * 1133.0f) / 48000.0));
        EXPECT_EQ (pair.left.modulationOn, c.on);
        EXPECT_EQ (pair.left.chorusMode, c.chorus);
    }
}

TEST (ParameterMapping, StereoSettingsTouchOnlyTheRightChannel)
{
    PreparedPair pair (44100.0);
    EngineParameters p;
    p.spread = 1.0f;
    p.stereo = 1.0f;
    pair.apply (p);

    EXPECT_FALSE (pair.left.invertWet);
    EXPECT_TRUE (pair.right.invertWet);

    // Spread reaches its 441-sample target on the right line only.
    for (int i = 0; i < 44100; ++i)
    {
        // One second of silence at 44100 Hz lets the spread reach its target before the echoes are
        // timed.
        pair.left.processSample (0.0f);
        pair.right.processSample (0.0f);
    }

    // Measured through the echo of a click: right lags left by the spread.
    auto firstEcho = [] (BbdChannel& c)
    {
        // The click is at n = 0; n > 10 skips the first samples, and −1 means nothing passed 0.05
        // within 20000 samples.
        for (int n = 0; n < 20000; ++n)
            if (std::abs (c.processSample (n == 0 ? 0.8f : 0.0f)) > 0.05f && n > 10)
                return n;
        return -1;
    };

    const int l = firstEcho (pair.left), r = firstEcho (pair.right);
    // 441 samples at 44100 Hz is 10 ms, allowed two samples either way.
    EXPECT_NEAR (r - l, 441, 2);
}

TEST (ParameterMapping, GainsBoostDuckingBlend)
{
    // 20 dB is a factor of ten in amplitude, so −24 dB gives 10^−1.2 ≈ 0.0631; at −100 dB and for
    // NaN the gain is exactly 0.
    EXPECT_NEAR (gainFromDb (-24.0f), 0.0631f, 1e-4f);
    EXPECT_NEAR (gainFromDb (24.0f), 15.85f, 0.01f);
    EXPECT_EQ (gainFromDb (0.0f), 1.0f);
    EXPECT_EQ (gainFromDb (-100.0f), 0.0f);
    EXPECT_EQ (gainFromDb (std::nanf ("")), 0.0f);

    PreparedPair pair (48000.0);
    EngineParameters p;
    // Boost 0.51 raises the input stage above its plain gain of 2, which 0.5 keeps, as the end of
    // the test shows; ducking 0.5 gives a −30 dB threshold.
    p.boost = 0.51f;
    p.ducking = 0.5f;
    p.blend = 0.8f;
    p.inputGainDb = -12.0f;
    p.outputGainDb = 6.0f;
    p.time = 1.0f;
    pair.apply (p);

    EXPECT_EQ (pair.left.inputStage.getGain(), 3.682926893234253);
    EXPECT_EQ (pair.left.feedbackStage.getGain(), 2.0);
    EXPECT_TRUE (pair.left.duckingOn);
    EXPECT_EQ (pair.left.ducker.threshold, -30.0f);
    // The ducker releases over the delay time, 310.5 ms here: 14904 samples at 48 kHz, a
    // coefficient of exp(−1/14904) ≈ 0.99993.
    EXPECT_EQ (pair.left.ducker.releaseTime, pair.left.nominalTime);
    EXPECT_EQ (pair.left.ducker.getReleaseCoefficient(), (float) std::exp (-1.0 / ((double) pair.left.nominalTime * 48000.0 * 0.001)));
    EXPECT_EQ (pair.left.blendSmoother.target, 0.8f);
    EXPECT_EQ (pair.left.inputGain, gainFromDb (-12.0f));
    EXPECT_EQ (pair.left.outputGain, gainFromDb (6.0f));

    p.ducking = 0.001f;
    p.boost = 0.5f;
    pair.apply (p);
    EXPECT_FALSE (pair.left.duckingOn);
    EXPECT_EQ (pair.left.inputStage.getGain(), 2.0);
}
