// Filters, smoother, diode clipper and saturation stages.

#include "engine/BbdChipTable.h"
#include "engine/DiodeClipper.h"
#include "engine/FcMax.h"
#include "engine/OnePoleLowpass.h"
#include "engine/OnePoleSmoother.h"
#include "engine/SaturationStage.h"
#include "engine/SvfLowpass.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace hollowtide::engine;

namespace
{
constexpr double pi = 3.141592653589793;

/** Steady-state gain of a filter for a sine at f, measured over whole periods. */
template <typename Process>
double sineGain (double rate, double f, Process process)
{
    const int settle = (int) rate, length = (int) rate;
    double in2 = 0.0, out2 = 0.0;

    for (int n = 0; n < settle + length; ++n)
    {
        const double x = std::sin (2.0 * pi * f * n / rate);
        const double y = process (x);

        if (n >= settle)
        {
            in2 += x * x;
            out2 += y * y;
        }
    }

    return std::sqrt (out2 / in2);
}

DiodeClipper preBbdClipper (double rate)
{
    DiodeClipper c;
    c.configure (rate, fcMax (rate));
    c.setDiode (preBbdDiode);
    c.setState (0.0);
    return c;
}
} // namespace

TEST (FcMax, NineteenKilohertzFromCdRateUpAndFortyThreePercentBelow)
{
    EXPECT_EQ (fcMax (44100.0), 19000.0);
    EXPECT_EQ (fcMax (192000.0), 19000.0);
    EXPECT_NEAR (fcMax (32000.0), 13760.0, 0.01);
    EXPECT_NEAR (fcMax (44099.0), 0.43 * 44099.0, 0.01);
}

TEST (OnePoleLowpass, PassesDcAndIsThreeDecibelsDownAtCutoff)
{
    OnePoleLowpass lp;
    lp.set (48000.0, 1000.0);
    EXPECT_NEAR (sineGain (48000.0, 1000.0, [&] (double x) { return lp.process ((float) x); }), std::sqrt (0.5), 1e-3);

    float y = 0.0f;
    for (int i = 0; i < 48000; ++i)
        y = lp.process (0.5f);
    EXPECT_NEAR (y, 0.5f, 1e-6f);

    // A new cutoff keeps the integrator state (cutoffs can move without clicks).
    const float state = lp.getState();
    lp.set (48000.0, 3000.0);
    EXPECT_EQ (lp.getState(), state);
}

TEST (SvfLowpass, CutoffIsLimitedAndRoundedToFloat)
{
    struct Case { double rate, requested, expected; };
    const Case cases[] {
        { 48000.0, 0.0, 1.0 },
        { 48000.0, -50.0, 1.0 },
        { 48000.0, 0.5, 1.0 },
        { 48000.0, 25000.0, 19000.0 },
        { 96000.0, 40000.0, 19000.0 },
        { 32000.0, 30000.0, (double) (float) (0.4300000071525574 * 32000.0) },
        { 48000.0, 1234.56789, (double) 1234.56789f },
    };

    for (const auto& c : cases)
    {
        SvfLowpass s;
        s.prepare (c.rate);
        s.setLowpass (c.requested, 0.7071);
        EXPECT_EQ (s.getCutoff(), c.expected) << c.rate << " Hz, requested " << c.requested;
        EXPECT_FALSE (s.isBypassed());
    }
}

TEST (SvfLowpass, ButterworthCascadeIsFlatThenThreeDecibelsDownAtCutoffThenSteep)
{
    SvfLowpass sections[4];

    for (int i = 0; i < 4; ++i)
    {
        sections[i].prepare (48000.0);
        sections[i].setLowpass (2000.0, SvfLowpass::butterworthQ[i]);
    }

    auto cascade = [&] (double x)
    {
        for (auto& s : sections)
            x = s.process (x);
        return x;
    };

    EXPECT_NEAR (sineGain (48000.0, 200.0, cascade), 1.0, 1e-3);
    EXPECT_NEAR (sineGain (48000.0, 2000.0, cascade), std::sqrt (0.5), 5e-3);
    EXPECT_LT (sineGain (48000.0, 4000.0, cascade), 0.01);  // about -48 dB an octave up
}

TEST (SvfLowpass, FlushTurnsDecayingStatesIntoExactZeros)
{
    SvfLowpass s;
    s.prepare (48000.0);
    s.setLowpass (5000.0, 0.7);
    s.process (1.0);

    for (int i = 0; i < 20000; ++i)
        s.process (0.0);

    const auto states = s.getStates();
    EXPECT_EQ (states.ic1eq, 0.0);
    EXPECT_EQ (states.ic2eq, 0.0);
    EXPECT_EQ (states.low, 0.0);
    EXPECT_EQ (states.band, 0.0);
}

TEST (SvfLowpass, BypassedSectionPassesInput)
{
    SvfLowpass s;
    s.prepare (48000.0);
    s.setLowpass (100.0, 0.7);
    s.setBypassed (true);
    EXPECT_EQ (s.process (0.123), 0.123);
}

TEST (OnePoleSmoother, TenMillisecondCoefficientAndGlide)
{
    OnePoleSmoother s;
    s.target = 1.0f;
    s.configure (0.010000001f, 44100.0);
    EXPECT_NEAR (s.getCoefficient(), 0.98585f, 1e-5f);
    EXPECT_EQ (s.getState(), 0.0f);
    EXPECT_EQ (s.target, 1.0f);  // configure keeps the target
    // The first step from 0 goes 1 - coefficient of the way.
    OnePoleSmoother first = s;
    EXPECT_EQ (first.next(), 1.0f - s.getCoefficient());

    // One time constant is T / (2 pi) here: after 10 ms the glide is within e^-2pi.
    float y = 0.0f;
    for (int i = 0; i < 441; ++i)
        y = s.next();
    EXPECT_NEAR (y, 1.0f - std::exp (-6.2831855f), 1e-3f);
}

TEST (DiodeClipper, PreBbdTableHasTheRampResponse)
{
    auto c = preBbdClipper (44100.0);
    c.buildTable();
    ASSERT_EQ (c.getTable().size(), 1100u);

    // Index i holds the response to 10 / 1099 * i - 5.
    struct Case { int index; float expected; float tolerance; };
    const Case cases[] {
        { 600, 0.4585f, 5e-4f },   // input 0.4595: close to the identity
        { 800, 1.0012f, 5e-4f },   // input 2.2793: the diodes hold it near 1
        { 1099, 1.5076f, 5e-4f },  // input 5: beyond the point where the solve gives up
        { 0, -1.24f, 0.01f },      // the first entries swing while the state settles
        { 1, -1.68f, 0.01f },
        { 2, -1.38f, 0.01f },
        { 3, -1.55f, 0.01f },
    };

    for (const auto& k : cases)
        EXPECT_NEAR (c.getTable()[(size_t) k.index], k.expected, k.tolerance) << "entry " << k.index;
}

TEST (DiodeClipper, TableBuildStopsAtTheStepLimitOnlyAtTheEndsOfTheRange)
{
    // From 0.0 Newton overshoots far up the exponential for large inputs and then
    // creeps back about n Vt per step; only near the ends of the -5..5 ramp does
    // it run out of steps. How far in that reaches depends on the rate (through G).
    struct Case { double rate; int firstLimitedLow, lastLimitedLow; int firstLimitedHigh; };
    const Case cases[] {
        { 44100.0, 0, 70, 1029 },   // inputs up to about -4.36 and from about 4.36 up
        { 48000.0, 1, 34, 1065 },   // from about 4.69 up
        { 96000.0, 0, -1, 1100 },   // never
    };

    for (const auto& k : cases)
    {
        auto c = preBbdClipper (k.rate);
        std::vector<int> limited;

        for (int i = 0; i < 1100; ++i)
        {
            const float x = 10.0f / 1099.0f * (float) i + -5.0f;
            const double v = ((double) x - c.getState()) * c.getG() + c.getState();
            const double h = c.solve (v, 0.0);
            c.setState (2.0 * h - c.getState());
            ASSERT_LE (c.getLastSolveSteps(), 101);

            if (c.getLastSolveSteps() == 101)
                limited.push_back (i);
        }

        std::vector<int> expected;
        for (int i = k.firstLimitedLow; i <= k.lastLimitedLow; ++i)
            expected.push_back (i);
        for (int i = k.firstLimitedHigh; i < 1100; ++i)
            expected.push_back (i);

        EXPECT_EQ (limited, expected) << k.rate;

        // The table built the ordinary way holds the same values.
        auto built = preBbdClipper (k.rate);
        built.buildTable();
        EXPECT_EQ (built.getState(), c.getState());
    }
}

TEST (DiodeClipper, LookupClampsAndInterpolates)
{
    DiodeClipper c;
    c.setTable ({ -1.0f, 0.0f, 2.0f, 4.0f, 5.0f });  // entries at -5, -2.5, 0, 2.5, 5

    EXPECT_EQ (c.lookup (-7.0f), -1.0f);
    EXPECT_EQ (c.lookup (-5.0f), -1.0f);
    EXPECT_EQ (c.lookup (5.0f), 5.0f);
    EXPECT_EQ (c.lookup (1e9f), 5.0f);
    EXPECT_EQ (c.lookup (std::nanf ("")), 5.0f);
    EXPECT_FLOAT_EQ (c.lookup (-3.75f), -0.5f);
    EXPECT_FLOAT_EQ (c.lookup (1.25f), 3.0f);
    EXPECT_FLOAT_EQ (c.lookup (0.0f), 2.0f);
}

TEST (DiodeClipper, OutputStageIsNearlyLinearWhenSmallAndClipsNearOnePointSix)
{
    struct Case { double input; double low, high; };
    const Case cases[] {
        { 0.1, 0.099, 0.101 },
        { -0.1, -0.101, -0.099 },
        { 3.0, 1.4, 1.75 },
        { -3.0, -1.75, -1.4 },
    };

    for (const auto& k : cases)
    {
        DiodeClipper c;
        c.configure (48000.0, fcMax (48000.0));
        c.setDiode (outputDiode);
        double y = 0.0;

        for (int i = 0; i < 2000; ++i)
            y = c.processSample (k.input);

        EXPECT_GT (y, k.low) << k.input;
        EXPECT_LT (y, k.high) << k.input;
        EXPECT_EQ (c.getIterationCount(), 0);
    }
}

TEST (DiodeClipper, OutputStageRunsOutOfStepsForVeryLoudInput)
{
    // Each solve starts at 1.0 and Newton creeps down the exponential about n Vt
    // (0.062) per step, so from an input of about 10 up the 101 steps are not
    // enough and the output follows the input instead of clipping.
    struct Case { double input; double output; int steps; };
    const Case cases[] { { 8.0, 1.6428, 81 }, { 12.0, 3.6296, 101 }, { 20.0, 11.6029, 101 } };

    for (const auto& k : cases)
    {
        DiodeClipper c;
        c.configure (48000.0, fcMax (48000.0));
        c.setDiode (outputDiode);
        double y = 0.0;

        for (int i = 0; i < 4000; ++i)
            y = c.processSample (k.input);

        EXPECT_NEAR (y, k.output, 1e-3) << k.input;
        EXPECT_EQ (c.getLastSolveSteps(), k.steps) << k.input;
    }
}

TEST (DiodeClipper, SolveStopsAfterOneHundredAndOneSteps)
{
    DiodeClipper c;
    c.configure (48000.0, fcMax (48000.0));
    c.setDiode (outputDiode);

    // A huge input starts Newton far up the exponential; it creeps down n Vt per step.
    const double h = c.solve (40.0, 40.0);
    EXPECT_EQ (c.getLastSolveSteps(), 101);
    EXPECT_EQ (c.getIterationCount(), 0);
    EXPECT_TRUE (std::isfinite (h));
    EXPECT_GT (h, 30.0);

    c.solve (0.2, 1.0);
    EXPECT_LT (c.getLastSolveSteps(), 8);
}

TEST (DiodeClipper, PairedSolveMatchesSingleSolvesBitForBit)
{
    DiodeClipper a1, b1, a2, b2;

    for (auto* c : { &a1, &b1, &a2, &b2 })
    {
        c->configure (96000.0, fcMax (96000.0));
        c->setDiode (outputDiode);
    }

    // Mixed easy and hard inputs, so the lanes stop after different step counts.
    const double inputs[][2] { { 0.0, 0.5 }, { 2.5, -0.01 }, { -8.0, 8.0 }, { 1e-9, 30.0 }, { -0.3, 0.3 } };

    for (int rep = 0; rep < 200; ++rep)
    {
        for (const auto& in : inputs)
        {
            double ya, yb;
            DiodeClipper::processPair (a1, in[0], ya, b1, in[1], yb);
            EXPECT_EQ (ya, a2.processSample (in[0]));
            EXPECT_EQ (yb, b2.processSample (in[1]));
            EXPECT_EQ (a1.getState(), a2.getState());
            EXPECT_EQ (b1.getState(), b2.getState());
        }
    }
}

TEST (SaturationStage, RailsClampTheInputBuffer)
{
    SaturationStage s;
    s.prepare (48000.0);
    EXPECT_EQ (s.getGain(), 2.0);

    float hi = 0.0f, lo = 0.0f;
    for (int i = 0; i < 20000; ++i)
        hi = s.clipAndFilter (100.0f);
    EXPECT_NEAR (hi, (float) SaturationStage::defaultRailHigh, 1e-4f);

    for (int i = 0; i < 20000; ++i)
        lo = s.clipAndFilter (-100.0f);
    EXPECT_NEAR (lo, (float) SaturationStage::defaultRailLow, 1e-4f);

    // Small signals see the plain gain.
    float y = 0.0f;
    for (int i = 0; i < 20000; ++i)
        y = s.clipAndFilter (0.01f);
    EXPECT_NEAR (y, 0.02f, 1e-6f);
}

TEST (SaturationStage, DiodeCurveHasGainTwoForSmallSignalsAndLimitsLoudOnes)
{
    SaturationStage s;
    s.prepare (48000.0);

    auto settle = [&s] (float x)
    {
        float y = 0.0f;
        for (int i = 0; i < 20000; ++i)
            y = s.shapeAndFilter (x);
        return y;
    };

    // Near the identity (the ramp response lags about 0.001 behind its input,
    // which the rail scaling turns into a small offset).
    EXPECT_NEAR (settle (1.0f) / 2.0f, 1.0f, 0.01f);
    EXPECT_NEAR (settle (0.0f), -0.0197f, 0.001f);
    const float loud = settle (8.0f);  // table input 1.25: held near 1, times the rail
    EXPECT_GT (loud, 11.0f);
    EXPECT_LT (loud, 14.0f);
    EXPECT_TRUE (std::isfinite (settle (1e30f)));
}
