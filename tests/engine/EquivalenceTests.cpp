// The engine is tuned for speed (shared tangents, skipped redesigns, inline
// dither and rounding). These tests hold it to bit-identical output against the
// plain model in ReferenceModel.h over long runs that visit every feature.

#include "ReferenceModel.h"
#include "TestSignals.h"

#include "engine/BbdChannel.h"
#include "engine/EngineParameters.h"
#include "engine/FcMax.h"
#include "engine/KP_EasyComp.h"
#include "engine/LaneMath.h"
#include "engine/SyncDivisions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>
#include <random>
#include <cstring>
#include <string>
#include <type_traits>

using namespace hollowtide::engine;

namespace
{
struct Segment
{
    const char* name;
    EngineParameters params;
    int syncTempo;       // 0 = free delay time
    TestSignal signal;
    float seconds;
    bool resetLfo;
};

std::vector<Segment> scenario()
{
    std::vector<Segment> s;
    auto add = [&s] (const char* name, auto edit, int tempo, TestSignal sig, float seconds, bool reset = false)
    {
        EngineParameters p;
        edit (p);
        s.push_back ({ name, p, tempo, sig, seconds, reset });
    };

    add ("echo defaults", [] (auto&) {}, 0, TestSignal::plucks, 0.6f);
    add ("feedback and wobble", [] (auto& p) { p.feedback = 0.9f; p.modulation = 0.6f; p.time = 0.3f; }, 0, TestSignal::plucks, 0.8f);
    add ("full feedback, loud", [] (auto& p) { p.feedback = 1.0f; p.boost = 1.0f; p.inputGainDb = 18.0f; }, 0, TestSignal::loudNoise, 0.4f);
    add ("chorus, ducking, spread, stereo", [] (auto& p) { p.mode = 1.0f; p.modulation = 0.8f; p.ducking = 0.7f; p.spread = 1.0f; p.stereo = 1.0f; p.blend = 0.8f; }, 0, TestSignal::plucks, 0.6f, true);
    add ("chorus, no modulation", [] (auto& p) { p.mode = 1.0f; p.modulation = 0.0f; p.blend = 1.0f; }, 0, TestSignal::sweep, 0.4f);
    add ("extension, 1 s", [] (auto& p) { p.extension = 1.0f; p.time = 0.49f; p.feedback = 0.6f; p.ducking = 0.3f; }, 0, TestSignal::plucks, 0.8f);
    add ("extension, shortest, modulated", [] (auto& p) { p.extension = 1.0f; p.time = 0.0f; p.modulation = 1.0f; }, 0, TestSignal::sweep, 0.3f);
    add ("extension off again, longest", [] (auto& p) { p.time = 1.0f; p.modulation = 0.2f; p.spread = 0.37f; }, 0, TestSignal::silence, 0.5f);
    add ("tempo sync", [] (auto& p) { p.sync = 1.0f; p.time = 0.8f; p.feedback = 0.5f; p.modulation = 0.4f; }, 133, TestSignal::plucks, 0.5f, true);
    add ("tempo sync, extension", [] (auto& p) { p.sync = 1.0f; p.time = 1.0f; p.extension = 1.0f; p.ducking = 1.0f; }, 90, TestSignal::loudNoise, 0.4f);
    add ("quiet, gains", [] (auto& p) { p.inputGainDb = -24.0f; p.outputGainDb = 24.0f; p.modulation = 0.001f; p.blend = 0.0f; }, 0, TestSignal::plucks, 0.3f);
    add ("ducking only", [] (auto& p) { p.ducking = 0.5f; p.feedback = 0.3f; p.time = 0.1f; }, 0, TestSignal::plucks, 0.4f);
    return s;
}

template <typename Channel, typename Apply>
std::vector<float> run (double rate, Apply apply, bool rePrepareHalfway, bool stereo = false)
{
    Channel channels[2];
    std::vector<float> out;
    const auto segments = scenario();

    for (int c = 0; c < 2; ++c)
    {
        channels[c].prepare (rate);
        channels[c].setNoiseSeed (0x1234567 + c);
    }

    for (size_t si = 0; si < segments.size(); ++si)
    {
        const auto& seg = segments[si];

        if (rePrepareHalfway && si == segments.size() / 2)
            for (auto& ch : channels)
                ch.prepare (rate);

        const bool syncOn = seg.syncTempo > 0;
        const TempoSync sync { syncOn, syncOn ? seg.syncTempo : 120, syncIndexFor (seg.params.time) };

        for (int c = 0; c < 2; ++c)
        {
            apply (channels[c], seg.params, c == 1, sync);

            if (seg.resetLfo)
                channels[c].resetLfoPhase();
        }

        const int length = (int) (rate * seg.seconds);
        std::vector<float> io[2];

        for (int c = 0; c < 2; ++c)
            io[c] = makeTestSignal (seg.signal, rate, length, (unsigned) (si * 2 + (size_t) c));

        // A tempo change in the middle of a synced segment re-times the lines directly.
        auto retime = [&] (int c)
        {
            if (syncOn)
                channels[c].setSyncedDelay (seg.syncTempo + 7, sync.divisionIndex);
        };

        if constexpr (std::is_same_v<Channel, BbdChannel>)
        {
            if (stereo)
            {
                // Host-sized blocks of varying length, the retime on a block boundary.
                const int half = length / 2;
                int done = 0, blockLength = 37;

                while (done < length)
                {
                    if (done == half)
                        for (int c = 0; c < 2; ++c)
                            retime (c);

                    const int end = done < half ? half : length;
                    const int count = std::min (blockLength, end - done);
                    BbdChannel::processStereo (channels[0], channels[1], io[0].data() + done, io[1].data() + done, count);
                    done += count;
                    blockLength = blockLength * 7 % 1031 + 1;
                }

                out.insert (out.end(), io[0].begin(), io[0].end());
                out.insert (out.end(), io[1].begin(), io[1].end());
                continue;
            }
        }

        for (int c = 0; c < 2; ++c)
        {
            for (int n = 0; n < length; ++n)
            {
                if (n == length / 2)
                    retime (c);

                out.push_back (channels[c].processSample (io[c][(size_t) n]));
            }
        }
    }

    return out;
}

void expectBitIdentical (const std::vector<float>& a, const std::vector<float>& b)
{
    ASSERT_EQ (a.size(), b.size());
    size_t mismatches = 0, first = a.size();

    for (size_t i = 0; i < a.size(); ++i)
    {
        if (std::memcmp (&a[i], &b[i], sizeof (float)) != 0)
        {
            if (mismatches++ == 0)
                first = i;
        }
    }

    EXPECT_EQ (mismatches, 0u) << "first mismatch at sample " << first << ": "
                               << (first < a.size() ? a[first] : 0.0f) << " vs " << (first < b.size() ? b[first] : 0.0f);
}

/** Shortcuts that may move the last bits: the output stage takes sinh and cosh from one
    exponential, multiplies by 1 / (n Vt) rather than dividing twice and folds the Newton
    step into one division, and the ducker's
    gain is exp (x ln 10) rather than powf (10, x). None is inside the feedback loop, so
    the differences cannot grow; everything else is exact. Reports the largest difference. */
void expectWithinOutputStageBound (const std::vector<float>& a, const std::vector<float>& b, float bound)
{
    ASSERT_EQ (a.size(), b.size());
    float largest = 0.0f;
    size_t differing = 0;

    for (size_t i = 0; i < a.size(); ++i)
    {
        ASSERT_TRUE (std::isfinite (a[i])) << i;
        const auto difference = std::abs (a[i] - b[i]);
        largest = std::max (largest, difference);
        differing += difference != 0.0f ? 1 : 0;
    }

    std::cout << "output stage and ducker gain: " << differing << " of " << a.size() << " samples differ, largest difference "
              << largest << std::endl;
    EXPECT_LE (largest, bound);
}

class EngineMatchesReference : public ::testing::TestWithParam<double> {};

TEST_P (EngineMatchesReference, LongVariedRunMatches)
{
    const double rate = GetParam();
    const auto engine = run<BbdChannel> (rate, [] (auto&&... a) { ::applyChannelSettings (a...); }, true);
    const auto plain = run<reference::BbdChannel> (rate, [] (auto&&... a) { reference::applyChannelSettings (a...); }, true);

    // The run must actually make sound for the comparison to mean something.
    double energy = 0.0;
    for (float v : engine)
        energy += (double) v * v;
    EXPECT_GT (energy / (double) engine.size(), 1e-4);

    expectWithinOutputStageBound (engine, plain, 1.0e-6f);

    // The stereo path (both output stages solved side by side) gives exactly the
    // samples of the one-channel path.
    const auto stereo = run<BbdChannel> (rate, [] (auto&&... a) { ::applyChannelSettings (a...); }, true, true);
    expectBitIdentical (stereo, engine);
}

// 32 kHz exercises the cutoff ceiling below 44.1 kHz; 96 kHz is the HQ rate.
INSTANTIATE_TEST_SUITE_P (Rates, EngineMatchesReference, ::testing::Values (32000.0, 44100.0, 48000.0, 96000.0));
} // namespace

TEST (EngineMatchesReference, EveryChipRowGivesThePlainLinesOutput)
{
    // The plain line picks each chip's cutoff rule by the chip's name; the engine's line
    // reads it from the table's columns. Every row, with the delay swept across its whole
    // range at every sample (the cutoff moving with the clock), at a rate below 44.1 kHz
    // (cutoff ceiling at 43 % of the rate) and one above.
    for (const auto& row : bbdChipTable)
    {
        for (const double rate : { 32000.0, 48000.0 })
        {
            BbdLine line;
            reference::BbdLine plain;
            line.prepare (row, rate);
            plain.prepare (row, rate);
            line.setNoiseSeed (21);
            plain.setNoiseSeed (21);

            const int length = (int) (rate * 0.5);
            const auto input = makeTestSignal (TestSignal::plucks, rate, length, 7);
            std::vector<float> ours, theirs;

            for (int n = 0; n < length; ++n)
            {
                const float sweep = 0.5f + 0.5f * (float) std::sin ((double) n * 2.0e-4);
                const float ms = row.minDelay + (row.maxDelay - row.minDelay) * sweep;
                line.setDelayTime (ms, n > 0);
                plain.setDelayTime (ms, n > 0);
                ours.push_back (line.processSample (input[(size_t) n]));
                theirs.push_back (plain.processSample (input[(size_t) n]));
            }

            SCOPED_TRACE (std::string (row.name) + " at " + std::to_string ((int) rate) + " Hz");
            expectBitIdentical (ours, theirs);
        }
    }
}

TEST (EngineMatchesReference, StereoLoopMatchesChannelByChannelWhenTheSidesDiffer)
{
    // Each lane of the two-channel loop carries its own side's settings: an extended,
    // ducked echo on one side and a modulated chorus on the other, then the other way
    // round; different signals (with a NaN and an infinity), seeds and gains, blocks of
    // varying length. The one-channel loop on each side gives the reference.
    for (const double rate : { 48000.0, 96000.0 })
    {
        BbdChannel pair[2], single[2];
        for (int c = 0; c < 2; ++c)
        {
            pair[c].prepare (rate);
            single[c].prepare (rate);
            pair[c].setNoiseSeed (77 + c);
            single[c].setNoiseSeed (77 + c);
        }

        EngineParameters echo, chorus;
        echo.extension = 1.0f;
        echo.time = 0.2f;
        echo.feedback = 0.8f;
        echo.ducking = 0.6f;
        echo.modulation = 0.3f;
        echo.inputGainDb = 6.0f;
        chorus.mode = 1.0f;
        chorus.modulation = 0.9f;
        chorus.stereo = 1.0f;
        chorus.spread = 0.6f;
        chorus.boost = 1.0f;
        chorus.outputGainDb = -3.0f;
        const TempoSync sync { false, 120, 0 };

        const int length = (int) rate;
        std::vector<float> input[2] { makeTestSignal (TestSignal::plucks, rate, length, 5),
                                      makeTestSignal (TestSignal::loudNoise, rate, length, 6) };
        input[0][1000] = std::numeric_limits<float>::quiet_NaN();
        input[1][2000] = std::numeric_limits<float>::infinity();
        std::vector<float> paired[2] { input[0], input[1] };
        std::vector<float> alone[2] { input[0], input[1] };

        int done = 0, blockLength = 19;
        while (done < length)
        {
            const bool swapped = done >= length / 2;
            for (auto* channels : { pair, single })
            {
                ::applyChannelSettings (channels[0], swapped ? chorus : echo, false, sync);
                ::applyChannelSettings (channels[1], swapped ? echo : chorus, true, sync);
            }

            const int count = std::min (blockLength, length - done);
            BbdChannel::processStereo (pair[0], pair[1], paired[0].data() + done, paired[1].data() + done, count);
            for (int c = 0; c < 2; ++c)
                single[c].processBlock (alone[c].data() + done, count);

            done += count;
            blockLength = blockLength * 5 % 517 + 1;
        }

        for (int c = 0; c < 2; ++c)
        {
            SCOPED_TRACE ((c == 0 ? "left at " : "right at ") + std::to_string ((int) rate) + " Hz");
            expectBitIdentical (paired[c], alone[c]);
        }
    }
}

TEST (EngineMatchesReference, StereoLoopMatchesChannelByChannelWhenTheDelayOutrunsTheMemory)
{
    // Tempo sync at a very slow tempo asks for more delay than the memory holds: the read
    // position then wraps round the memory to just behind the write. The two-channel loop
    // must still read each entry as it stands at that sample (the one-channel loop is the
    // reference), while the delay glides from zero past the memory's length.
    const double rate = 48000.0;
    BbdChannel pair[2], single[2];
    for (int c = 0; c < 2; ++c)
    {
        for (auto* channel : { &pair[c], &single[c] })
        {
            channel->prepare (rate);
            channel->setNoiseSeed (5 + c);
            EngineParameters p;
            p.feedback = 0.7f;
            ::applyChannelSettings (*channel, p, c == 1, TempoSync {});
            channel->setSyncedDelay (10, 10);  // a whole note at 10 bpm: 24 s
        }
    }
    ASSERT_GT (pair[0].selectedLine().getTargetDelay(), (float) pair[0].selectedLine().getSize());

    const int length = (int) (rate * 0.5);
    std::vector<float> paired[2] { makeTestSignal (TestSignal::loudNoise, rate, length, 8),
                                   makeTestSignal (TestSignal::loudNoise, rate, length, 9) };
    std::vector<float> alone[2] { paired[0], paired[1] };

    for (int done = 0; done < length; done += 256)
    {
        const int count = std::min (256, length - done);
        BbdChannel::processStereo (pair[0], pair[1], paired[0].data() + done, paired[1].data() + done, count);
        for (int c = 0; c < 2; ++c)
            single[c].processBlock (alone[c].data() + done, count);
    }

    for (int c = 0; c < 2; ++c)
        expectBitIdentical (paired[c], alone[c]);
}

/** The engine's anti-alias sections leave out the model's rounding of their states to
    multiples of about 1.4e-17 (adding and subtracting 0.1); the processor flushes
    subnormals instead. Their output stays within this distance of the model's. */
constexpr double antiAliasRoundingBound = 1.0e-13;

TEST (AntiAlias, LeavingOutTheStateRoundingStaysWithinItsBound)
{
    // The four sections in series, as in a line, with the cutoff moving as a modulated
    // clock moves it, from far below the audio band to the ceiling; loud and quiet input,
    // then silence, at the rates the engine runs at.
    for (const double rate : { 32000.0, 48000.0, 96000.0 })
    {
        SvfLowpass fast[4];
        reference::SvfLowpass exact[4];
        for (int i = 0; i < 4; ++i)
        {
            fast[i].prepare (rate);
            exact[i].prepare (rate);
        }

        std::vector<float> input = makeTestSignal (TestSignal::loudNoise, rate, (int) rate, 3);
        const auto plucks = makeTestSignal (TestSignal::plucks, rate, (int) rate, 4);
        input.insert (input.end(), plucks.begin(), plucks.end());
        input.resize (input.size() + (size_t) rate, 0.0f);

        double largest = 0.0;
        for (size_t n = 0; n < input.size(); ++n)
        {
            if (n % 32 == 0)
            {
                const double requested = 20.0 * std::pow (1000.0, 0.5 + 0.5 * std::sin ((double) n * 1.0e-4));
                const double c = fast[0].limitCutoff (requested);
                const double g = fast[0].gainFor (c);
                for (int i = 0; i < 4; ++i)
                {
                    fast[i].setFromGain (c, g, SvfLowpass::butterworthQ[i], SvfLowpass::butterworthInverseQ[i]);
                    exact[i].setFromGain (c, g, reference::SvfLowpass::butterworthQ[i]);
                }
            }

            double a = input[n], b = input[n];
            for (int i = 0; i < 4; ++i)
            {
                a = fast[i].processLowpass (a);
                b = exact[i].process (b);
                ASSERT_TRUE (std::isfinite (a));
                largest = std::max (largest, std::abs (a - b));
            }
        }

        std::cout << "anti-alias without the state rounding, " << rate << " Hz: largest difference " << largest << std::endl;
        EXPECT_LE (largest, antiAliasRoundingBound) << rate;
    }
}

TEST (OutputStage, LoudInputStaysWithinTheBoundOfTheExactSolve)
{
    // Far beyond anything the chain can feed it, the output stage's shortened step must
    // still agree with the exact solve: the same limit where it limits, and the same
    // pass-through where the 101-step limit lets the input through.
    DiodeClipper fast, exact;
    for (auto* c : { &fast, &exact })
    {
        c->configure (48000.0, 19000.0);
        c->setDiode (outputDiode);
        c->setState (0.0);
    }

    for (const double x : { 0.5, -0.5, 2.0, -2.0, 9.0, -9.0, 18.0, -18.0, 30.0, -30.0, 100.0, -100.0, 1.0e4, -1.0e4 })
    {
        for (int n = 0; n < 64; ++n)
        {
            const double y = fast.processSample (x);

            const double v = (x - exact.getState()) * exact.getG() + exact.getState();
            const double h = exact.solve (v, 1.0);
            exact.setState (2.0 * h - exact.getState());

            if (! std::isfinite (h))
            {
                // Beyond about 44 the exact solve's sinh overflows too: the model has no
                // answer there, and nothing in the chain gets near it (the rails and the
                // feedback stage keep the output stage's input within about 30).
                ASSERT_FALSE (std::isfinite (y)) << "input " << x;
                break;
            }

            ASSERT_TRUE (std::isfinite (y)) << x;
            ASSERT_NEAR (y, h, 1.0e-6 * std::max (1.0, std::abs (h))) << "input " << x << " sample " << n;
        }
    }
}

/** The output stage starts a solve for a small integrator output at that output itself
    rather than at 1.0. Both starts stop within Newton's tolerance of the same root; the
    two answers stay within this distance of each other. */
constexpr double outputStageStartBound = 1.0e-11;

TEST (OutputStage, StartingAtTheInputStaysWithinItsBoundOfTheExactSolve)
{
    // Every integrator output the shortcut takes, in fine steps across (-1, 1) and densely
    // near 0, against the exact solve from 1.0 with the library's sinh and cosh; at the
    // engine's rates (the integrator gain sets the diode term's weight).
    for (const double rate : { 32000.0, 48000.0, 96000.0 })
    {
        DiodeClipper fast;
        fast.configure (rate, fcMax (rate));
        fast.setDiode (outputDiode);
        DiodeClipper exact = fast;

        double largest = 0.0;
        int shortcuts = 0;

        std::vector<double> inputs;
        for (int i = -100000; i <= 100000; ++i)
        {
            inputs.push_back ((double) i / 100001.0);                          // linear across (-1, 1)
            const double tiny = std::pow (10.0, -9.0 * std::abs (i) / 100000.0);  // 1 down to 1e-9
            inputs.push_back (i < 0 ? -tiny : tiny);
        }

        for (const double input : inputs)
        {
            if (! fast.startsAtInput (input))
                continue;

            ++shortcuts;
            // With a zero state the integrator output is G times the input.
            fast.setState (0.0);
            exact.setState (0.0);
            const double x = input / fast.getG();
            const double y = fast.processSample (x);
            const double v = (x - exact.getState()) * exact.getG() + exact.getState();
            const double h = exact.solve (v, 1.0);
            ASSERT_TRUE (std::isfinite (y)) << input;
            largest = std::max (largest, std::abs (y - h));
        }

        std::cout << "output stage started at its input, " << rate << " Hz: " << shortcuts
                  << " solves, largest difference from the exact solve " << largest << std::endl;
        EXPECT_GT (shortcuts, 300000);
        EXPECT_LE (largest, outputStageStartBound) << rate;
    }
}

namespace
{
/** Distance in units in the last place between two finite values of the same sign. */
template <typename Real>
double ulpsApart (Real a, Real b)
{
    if (a == b)
        return 0.0;

    const Real ulp = std::nextafter (std::abs (b), std::numeric_limits<Real>::infinity()) - std::abs (b);
    return (double) (std::abs (a - b) / ulp);
}
} // namespace

TEST (LaneMath, ExponentialStaysWithinItsUnitsOfTheLibrarys)
{
    // Every region of the argument: the output stage's range, the ducker's, the far ends
    // of the table's range and beyond it (where the library's exp serves), in both lane
    // forms, which must agree exactly.
    std::mt19937_64 random (11);
    std::uniform_real_distribution<double> uniform (-1.0, 1.0);
    double largest = 0.0;
    std::vector<double> arguments { 0.0, -0.0, 1.0, -1.0, 700.0, -700.0, 700.5, -700.5, 709.7, -745.0, 800.0,
                                    std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity() };
    for (int i = 0; i < 400000; ++i)
    {
        const double scale = i % 4 == 0 ? 700.0 : (i % 4 == 1 ? 40.0 : (i % 4 == 2 ? 4.0 : 1.0e-3));
        arguments.push_back (scale * uniform (random));
    }

    for (size_t i = 0; i + 1 < arguments.size(); i += 2)
    {
        const double x0 = arguments[i], x1 = arguments[i + 1];
        const Double2 both = expSolve (Double2 { x0, x1 });
        ASSERT_EQ (both[0], expSolve (x0)) << x0;
        ASSERT_EQ (both[1], expSolve (x1)) << x1;

        for (const double x : { x0, x1 })
        {
            const double exact = std::exp (x);
            if (! (std::abs (x) <= expSolveRange))
            {
                ASSERT_EQ (expSolve (x), exact) << x;  // the library's own, beyond the range
                continue;
            }
            largest = std::max (largest, ulpsApart (expSolve (x), exact));
        }
    }

    std::cout << "exponential: largest distance from the library's " << largest << " ulp" << std::endl;
    EXPECT_LE (largest, expSolveUlps);
    EXPECT_TRUE (std::isnan (expSolve (std::numeric_limits<double>::quiet_NaN())));
}

TEST (LaneMath, FloatLogarithmAndGainStayWithinTheirUnitsOfTheLibrarys)
{
    // log10 of every 61st float from the smallest subnormal to the largest finite float
    // (all binades, every mantissa pattern in turn), and the special values; the ducker's
    // gain (10 to the power x) across its whole range of x and beyond.
    double largestLog = 0.0;
    int differingLogs = 0, logs = 0;
    for (std::uint32_t bits = 1; bits < 0x7f800000u; bits += 61)
    {
        float x;
        std::memcpy (&x, &bits, sizeof x);
        const float ours = log10Float (x);
        const float theirs = std::log10 (x);
        ASSERT_EQ (log10Float (Float2 { x, 1.0f })[0], ours);
        largestLog = std::max (largestLog, ulpsApart (ours, theirs));
        differingLogs += ours != theirs ? 1 : 0;
        ++logs;
    }

    for (const float special : { 0.0f, -0.0f, -1.0f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN() })
    {
        const float ours = log10Float (special), theirs = std::log10 (special);
        EXPECT_TRUE (ours == theirs || (std::isnan (ours) && std::isnan (theirs))) << special;
    }

    double largestGain = 0.0;
    int differingGains = 0, gains = 0;
    for (float x = -3.0f; x <= 1.0f; x = std::nextafter (x, 2.0f) + 1.0e-6f)
    {
        const float ours = orvalis::KP_EasyComp::decibelsToGain (x);
        const float theirs = std::exp (x * orvalis::KP_EasyComp::ln10);
        largestGain = std::max (largestGain, ulpsApart (ours, theirs));
        differingGains += ours != theirs ? 1 : 0;
        ++gains;
    }

    std::cout << "float log10: " << differingLogs << " of " << logs << " differ from the library's, largest by "
              << largestLog << " ulp; gain: " << differingGains << " of " << gains << ", largest " << largestGain << " ulp" << std::endl;
    EXPECT_LE (largestLog, log10FloatUlps);
    EXPECT_LE (largestGain, 1.0);
}
