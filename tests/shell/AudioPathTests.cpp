// The audio path end to end, through the processor as a host drives it.
#include "TempHome.h"

#include "shell/HollowtideAudioProcessor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>

namespace
{
/** A transport whose tempo, signature, position and play state a test sets. */
class TestPlayHead final : public juce::AudioPlayHead
{
public:
    // Returns an empty optional while reports is false, so the processor sees a host with no
    // position at all. Otherwise it reports the fields below, which are read afresh on every call,
    // so a test can change them between blocks. The signature's denominator is always 4.
    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! reports)
            return {};
        PositionInfo info;
        info.setBpm (bpm);
        info.setTimeSignature (TimeSignature { numerator, 4 });
        info.setPpqPosition (ppq);
        info.setIsPlaying (playing);
        return info;
    }

    bool reports = true;
    double bpm = 120.0;
    int numerator = 4;
    double ppq = 1.0;
    bool playing = false;
};

// Members are built in declaration order, so home exists before the processor and outlives it.
// midi stays empty and is passed to every processBlock call.
class AudioPathTest : public ::testing::Test
{
protected:
    TempHome home;
    std::unique_ptr<HollowtideAudioProcessor> processor = std::make_unique<HollowtideAudioProcessor>();
    juce::MidiBuffer midi;

    // The id must name an existing parameter, because the pointer returned by getParameterByID is
    // dereferenced without a check.
    void set (const char* id, float normalised)
    {
        processor->getParameterByID (id)->setValueNotifyingHost (normalised);
    }

    // setRateAndBufferSizeDetails comes before prepareToPlay so the processor's own rate and block
    // size agree with what it is prepared for. Fixed noise seeds make every run repeatable.
    // Channel 1 gets seed + 1 so the two channels' noise differs.
    void prepare (double rate = 48000.0, int block = 512, juce::int64 seed = 1)
    {
        processor->setRateAndBufferSizeDetails (rate, block);
        processor->prepareToPlay (rate, block);
        processor->getChannel (0).setNoiseSeed (seed);
        processor->getChannel (1).setNoiseSeed (seed + 1);
    }

    /** Runs a whole signal through in host blocks and returns the output. */
    juce::AudioBuffer<float> run (const juce::AudioBuffer<float>& input, int block = 512)
    {
        // The output starts as a copy of the input only to get its size; every region is
        // overwritten block by block.
        juce::AudioBuffer<float> output (input);
        juce::AudioBuffer<float> chunk (input.getNumChannels(), block);
        for (int start = 0; start < input.getNumSamples(); start += block)
        {
            // The last block may be shorter. For example, 1.5 s at 48 kHz is 72000 samples, which
            // is 140 full blocks of 512 (71680 samples) and then one block of 320.
            const auto length = juce::jmin (block, input.getNumSamples() - start);
            // avoidReallocating keeps the chunk's memory when it shrinks for the short last block.
            // The content is refilled from the input right after, so it need not be kept.
            chunk.setSize (input.getNumChannels(), length, false, false, true);
            for (int c = 0; c < input.getNumChannels(); ++c)
                chunk.copyFrom (c, 0, input, c, start, length);
            // The processor works in place, so the chunk holds the output after this call.
            processor->processBlock (chunk, midi);
            for (int c = 0; c < input.getNumChannels(); ++c)
                output.copyFrom (c, start, chunk, c, 0, length);
        }
        return output;
    }

    juce::AudioBuffer<float> silence (double seconds, int channels = 2, double rate = 48000.0)
    {
        // The sample count is truncated to an int. For example, 3.0 s at 48 kHz gives 144000
        // samples.
        juce::AudioBuffer<float> buffer (channels, (int) (seconds * rate));
        buffer.clear();
        return buffer;
    }

    // Returns the index of the largest absolute sample at or after from. The strict comparison
    // keeps the earliest index on ties. An all-zero buffer, or a from past the end, returns from
    // itself.
    static int peakIndex (const juce::AudioBuffer<float>& buffer, int channel, int from = 0)
    {
        int best = from;
        for (int n = from; n < buffer.getNumSamples(); ++n)
            if (std::abs (buffer.getSample (channel, n)) > std::abs (buffer.getSample (channel, best)))
                best = n;
        return best;
    }

    static float rms (const juce::AudioBuffer<float>& buffer, int channel, int start, int length)
    {
        return buffer.getRMSLevel (channel, start, length);
    }

    /** The settings that make the output the delayed signal alone. */
    void wetOnly()
    {
        set ("EBLEND", 1.0f);
        set ("MIX", 1.0f);
        set ("EFBK", 0.0f);
        set ("EMOD", 0.0f);
    }
};
} // namespace

TEST_F (AudioPathTest, ImpulseComesBackAtTheSetDelay)
{
    // time is the normalised ETIME value and extension sets EEXT. The expected echo time and its
    // tolerance are in milliseconds; the extension case allows 3 ms instead of 0.5 ms.
    struct Case { float time; bool extension; double expectedMs; double toleranceMs; };
    const Case cases[] = {
        { 0.5f, false, 150.2, 0.5 },
        { 1.0f, false, 310.5, 0.5 },
        { 0.0f, false, 17.4, 0.5 },
        { 0.5f, true, 1025.5, 3.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.time) + (c.extension ? " extension" : ""));
        // A new processor per case, so no delay memory or glide carries over from the previous
        // case.
        processor = std::make_unique<HollowtideAudioProcessor>();
        wetOnly();
        set ("ETIME", c.time);
        set ("EEXT", c.extension ? 1.0f : 0.0f);
        prepare();

        run (silence (3.0)); // the delay glides up from zero length after preparation

        auto input = silence (1.5);
        input.setSample (0, 0, 0.5f);
        input.setSample (1, 0, 0.5f);
        const auto output = run (input);

        // At 48 kHz there are 48 samples per millisecond, so the index divided by 48 is the echo
        // time in ms. The search skips the first 48 samples (1 ms). The shortest expected echo,
        // 17.4 ms, lies well past that.
        const auto echoMs = peakIndex (output, 0, 48) / 48.0;
        EXPECT_NEAR (echoMs, c.expectedMs, c.toleranceMs);
        // Without spread both channels echo alike (their dither noise differs).
        EXPECT_NEAR (peakIndex (output, 1, 48), peakIndex (output, 0, 48), 3);
    }
}

TEST_F (AudioPathTest, FeedbackRepeatsDecayAtTheLoopGain)
{
    // Small signals see 2.0 in the feedback stage and 0.707946 behind the line, so the
    // low-frequency loop gain is the feedback amount times about 1.416.
    struct Case { float feedback; double loopGain; };
    // The expected ratio is the case factor times 1.415892. That gives about 0.3705 for feedback
    // 0.5 and about 0.9785 for feedback 1.0.
    for (const auto& c : { Case { 0.5f, 0.2617 * 2.0 * 0.707946 }, Case { 1.0f, 0.6911 * 2.0 * 0.707946 } })
    {
        SCOPED_TRACE (c.feedback);
        processor = std::make_unique<HollowtideAudioProcessor>();
        wetOnly();
        set ("EFBK", c.feedback);
        set ("ETIME", 1.0f); // 310.5 ms
        prepare();
        run (silence (3.0));

        // A 50 ms burst at 150 Hz, far below every filter in the loop.
        auto input = silence (2.0);
        // 2400 samples is 50 ms at 48 kHz. The amplitude of 0.05 keeps the burst in the
        // small-signal range the comment above relies on.
        for (int n = 0; n < 2400; ++n)
            for (int ch = 0; ch < 2; ++ch)
                input.setSample (ch, n, 0.05f * std::sin (2.0f * juce::MathConstants<float>::pi * 150.0f * (float) n / 48000.0f));
        const auto output = run (input);

        // (int) (310.5 * 48) = 14904 samples, one trip round the loop.
        const auto period = (int) (310.5 * 48.0);
        // Each window starts 300 samples into an echo and lasts 1800 samples. It ends at sample
        // 2100, before the 2400-sample burst's echo does. The second window is one period later,
        // so the ratio of the two levels is one pass of the loop gain.
        const auto first = rms (output, 0, period + 300, 1800);
        const auto second = rms (output, 0, 2 * period + 300, 1800);
        EXPECT_NEAR (second / first, c.loopGain, 0.03);
    }
}

TEST_F (AudioPathTest, ChorusSweepsBetween29_6And32_7Milliseconds)
{
    set ("EMODE", 1.0f);
    set ("ETIME", 0.9f); // the Delay knob plays no part in chorus mode
    prepare();

    // The extremes start at values that the first reading replaces.
    float lowest = 1.0e9f, highest = 0.0f;
    auto block = silence (64.0 / 48000.0);
    // 3 * 48000 / 64 = 2250 blocks of 64 samples, three seconds in all. The line's nominal time is
    // sampled after each block, so the sweep is seen in 64-sample steps; hence the 0.02 ms
    // tolerance.
    for (int b = 0; b < 3 * 48000 / 64; ++b)
    {
        processor->processBlock (block, midi);
        const auto ms = processor->getChannel (0).selectedLine().getNominalTime();
        lowest = std::min (lowest, ms);
        highest = std::max (highest, ms);
    }

    EXPECT_NEAR (lowest, 29.6f, 0.02f);
    EXPECT_NEAR (highest, 32.7f, 0.02f);
}

TEST_F (AudioPathTest, DelayExtensionReachesSeconds)
{
    set ("EEXT", 1.0f);
    set ("ETIME", 1.0f);
    prepare();
    // As in the other tests, the channel's nominalTime is read only after some blocks have run.
    run (silence (0.1));
    EXPECT_FLOAT_EQ (processor->getChannel (0).nominalTime, 4096.0f);
    EXPECT_EQ (processor->getParameterByID ("ETIME")->getCurrentValueAsText(), "4096 ms");
}

TEST_F (AudioPathTest, PowerOffAndMixZeroGiveTheAlignedDryInput)
{
    struct Case { const char* description; const char* id; bool hq; };
    for (const auto& c : { Case { "power off", "POWER", false }, Case { "mix 0", "MIX", false },
                           Case { "power off, HQ", "POWER", true }, Case { "mix 0, HQ", "MIX", true } })
    {
        SCOPED_TRACE (c.description);
        processor = std::make_unique<HollowtideAudioProcessor>();
        // Feedback is raised so that the wet path carries a signal. The output must still match
        // the dry input, sample by sample.
        set ("EFBK", 0.7f);
        set (c.id, 0.0f);
        set ("HQ", c.hq ? 1.0f : 0.0f);
        prepare();

        // A seeded generator gives the same noise, in [-0.5, 0.5), on every run.
        juce::Random random (3);
        auto input = silence (0.5);
        for (int ch = 0; ch < 2; ++ch)
            for (int n = 0; n < input.getNumSamples(); ++n)
                input.setSample (ch, n, random.nextFloat() - 0.5f);
        const auto output = run (input);

        const auto L = processor->getHqLatency();
        // In HQ the reported latency is the HQ latency rounded to whole samples; otherwise it is
        // zero.
        EXPECT_EQ (processor->getLatencySamples(), c.hq ? juce::roundToInt (L) : 0);
        if (c.hq)
            EXPECT_GT (L, 0.0f);

        for (int ch = 0; ch < 2; ++ch)
        {
            for (int n = 0; n < input.getNumSamples(); ++n)
            {
                float expected = input.getSample (ch, n);
                if (c.hq)
                {
                    // The dry path lies L + 1 samples back, linearly interpolated, read
                    // from a 10 ms ring at the engine rate as the ring itself computes it.
                    const int size = (int) (10.0 * 96000.0 * 0.001);
                    // The read position is the current slot minus L, wrapped into 0..size. Its
                    // integer part i and fraction f pick two neighbouring slots to blend.
                    auto p = (float) (n % size) - L;
                    if (p < 0.0f)
                        p += (float) size;
                    const auto i = (int) p;
                    const auto f = p - (float) i;
                    // back (k) is how many samples behind n the ring slot k lies, always in
                    // 1..size. For example, with n = 100 and L = 2.5: p = 97.5, i = 97 and f =
                    // 0.5. Then back (96) = 1923 % 960 + 1 = 4 and back (97) = 1922 % 960 + 1 = 3.
                    // So the expected value is the mean of the inputs 4 and 3 samples back, which
                    // is 3.5 = L + 1 samples back.
                    const auto back = [&] (int k) { return ((n % size) - k + 2 * size - 1) % size + 1; };
                    // Positions before the first input sample count as silence.
                    const auto at = [&] (int k) { return n - back (k) >= 0 ? input.getSample (ch, n - back (k)) : 0.0f; };
                    expected = (1.0f - f) * at (i - 1) + f * at (i);
                }
                // ASSERT_FLOAT_EQ allows only a few units in the last place. The first mismatch
                // ends the test, reporting its channel and sample.
                ASSERT_FLOAT_EQ (output.getSample (ch, n), expected) << "ch " << ch << " n " << n;
            }
        }
    }
}

TEST_F (AudioPathTest, PowerReturnsWithEchoesAlreadyThere)
{
    wetOnly();
    set ("ETIME", 0.5f);
    // Power is off from the start, through preparation and the warm-up.
    set ("POWER", 0.0f);
    prepare();
    run (silence (3.0));

    auto input = silence (0.1);
    // The impulse goes in while the power is still off. Only the left channel is checked.
    input.setSample (0, 0, 0.5f);
    run (input);
    set ("POWER", 1.0f);
    const auto output = run (silence (0.2));

    // The second run starts 4800 samples (0.1 s) after the impulse, so that many samples are added
    // to the peak's index. An echo at 150.2 ms lands near index 2410 of the second run.
    const auto echo = peakIndex (output, 0) + input.getNumSamples();
    EXPECT_NEAR (echo / 48.0, 150.2, 1.0) << "the memories kept filling while the power was off";
    // The peak must have real size, not be a trace of noise.
    EXPECT_GT (std::abs (output.getSample (0, peakIndex (output, 0))), 0.05f);
}

TEST_F (AudioPathTest, ResetKeepsTheEchoes)
{
    // Each render builds a fresh processor with the same settings and the same noise seeds, so the
    // two renders can differ only through the reset.
    const auto render = [this] (bool resetHalfway)
    {
        processor = std::make_unique<HollowtideAudioProcessor>();
        set ("EFBK", 0.5f);
        set ("ETIME", 1.0f); // 310.5 ms: the echoes arrive after the reset
        prepare();
        run (silence (2.0));
        auto input = silence (0.2);
        input.setSample (0, 0, 0.5f);
        input.setSample (1, 0, 0.5f);
        // Only the tail after the possible reset is compared; this output is not used.
        auto first = run (input);
        if (resetHalfway)
            processor->reset();
        return run (silence (0.5));
    };

    const auto plain = render (false);
    const auto withReset = render (true);
    // The tail must hold audible echoes; otherwise two silent tails would match trivially.
    EXPECT_GT (plain.getMagnitude (0, plain.getNumSamples()), 0.01f);
    for (int ch = 0; ch < 2; ++ch)
        for (int n = 0; n < plain.getNumSamples(); ++n)
            ASSERT_EQ (withReset.getSample (ch, n), plain.getSample (ch, n));
}

TEST_F (AudioPathTest, MonoLayoutRunsTheLeftChannelOnly)
{
    juce::Random random (11);
    auto stereoInput = silence (0.5);
    // Only the left channel gets noise; in the stereo run the right input stays silent.
    for (int n = 0; n < stereoInput.getNumSamples(); ++n)
        stereoInput.setSample (0, n, random.nextFloat() - 0.5f);

    set ("EFBK", 0.4f);
    set ("ESPREAD", 0.5f);
    prepare();
    const auto stereoOutput = run (stereoInput);

    processor = std::make_unique<HollowtideAudioProcessor>();
    juce::AudioProcessor::BusesLayout mono;
    mono.inputBuses.add (juce::AudioChannelSet::mono());
    mono.outputBuses.add (juce::AudioChannelSet::mono());
    // The processor must accept mono in and mono out.
    ASSERT_TRUE (processor->setBusesLayout (mono));
    set ("EFBK", 0.4f);
    set ("ESPREAD", 0.5f);
    prepare();
    // The right channel's LFO phase and feedback level are taken after preparation and before any
    // block. If channel 1 never runs, they stay exactly as taken.
    const auto rightPhase = processor->getChannel (1).lfo.phase;
    const auto rightFeedback = processor->getChannel (1).feedbackSignal;  // its level at rest

    juce::AudioBuffer<float> monoInput (1, stereoInput.getNumSamples());
    monoInput.copyFrom (0, 0, stereoInput, 0, 0, stereoInput.getNumSamples());
    const auto monoOutput = run (monoInput);

    // The mono output must match the stereo left channel bit for bit.
    for (int n = 0; n < monoOutput.getNumSamples(); ++n)
        ASSERT_EQ (monoOutput.getSample (0, n), stereoOutput.getSample (0, n)) << n;
    EXPECT_EQ (processor->getChannel (1).lfo.phase, rightPhase) << "the right channel never ran";
    EXPECT_EQ (processor->getChannel (1).feedbackSignal, rightFeedback);
}

TEST_F (AudioPathTest, SampleRateChangeReannouncesEveryParameter)
{
    struct Listener final : juce::AudioProcessorListener
    {
        std::vector<std::pair<int, float>> changes;
        // Records every parameter announcement, in the order it arrives.
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override { changes.emplace_back (index, value); }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    } listener;

    set ("EFBK", 0.3f);
    prepare (44100.0);
    // The listener is attached only after the first preparation, so that preparation's
    // announcements are not counted.
    processor->addListener (&listener);

    processor->prepareToPlay (44100.0, 512);
    EXPECT_TRUE (listener.changes.empty()) << "same rate: nothing to announce";

    processor->prepareToPlay (96000.0, 512);
    // Each of the 16 parameters is announced once, in index order, with its current value.
    ASSERT_EQ (listener.changes.size(), 16u);
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ (listener.changes[(size_t) i].first, i);
        EXPECT_EQ (listener.changes[(size_t) i].second, processor->getParameters()[i]->getValue());
    }
    EXPECT_TRUE (processor->isParameterChangePending());
    // The listener is a local of this test, while the processor is a fixture member that outlives
    // it, so the listener must be removed here.
    processor->removeListener (&listener);
}

TEST_F (AudioPathTest, HqSwitchPreparesAtTwiceTheRate)
{
    prepare (48000.0);
    // 0.05 s is 2400 samples. That is longer than the three 240-sample steps of a switch noted in
    // a later test, so each switch has finished before the checks.
    run (silence (0.05));
    EXPECT_EQ (processor->getLatencySamples(), 0);
    EXPECT_EQ (processor->getChannel (0).selectedLine().getSampleRate(), 48000.0);

    set ("HQ", 1.0f);
    run (silence (0.05));
    EXPECT_TRUE (processor->isHqActive());
    // With HQ on, the line runs at twice the host rate: 96 kHz for 48 kHz.
    EXPECT_EQ (processor->getChannel (0).selectedLine().getSampleRate(), 96000.0);
    EXPECT_EQ (processor->getLatencySamples(), juce::roundToInt (processor->getHqLatency()));
    EXPECT_GT (processor->getLatencySamples(), 0);

    set ("HQ", 0.0f);
    run (silence (0.05));
    EXPECT_EQ (processor->getChannel (0).selectedLine().getSampleRate(), 48000.0);
    EXPECT_EQ (processor->getLatencySamples(), 0);
}

/** HQ switched while playing re-prepares the engine at the other rate; what the settings
    set (the LFO's rate, the ducker's release, the lines' nominal times) must come back
    with it, as in an engine prepared at that rate from the start. Before, they stayed at
    the prepare's starting values (a 0.8 Hz LFO, a 100 ms release) until some parameter
    moved. */
TEST_F (AudioPathTest, HqSwitchedWhilePlayingKeepsWhatTheSettingsSet)
{
    struct Case { const char* what; float mode, modulation, ducking, time; };
    const Case cases[] = {
        { "echo with wobble and ducking", 0.0f, 0.8f, 0.6f, 0.3f },
        { "chorus",                       1.0f, 0.5f, 0.0f, 0.7f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Applies the case's settings, plus the given HQ value, to any processor.
        const auto setUp = [&c] (HollowtideAudioProcessor& p, float hq)
        {
            for (const auto& [id, value] : { std::pair { "EMODE", c.mode }, { "EMOD", c.modulation },
                                             { "DUCK", c.ducking }, { "ETIME", c.time }, { "HQ", hq } })
                p.getParameterByID (id)->setValueNotifyingHost (value);
        };

        processor = std::make_unique<HollowtideAudioProcessor>();
        setUp (*processor, 0.0f);
        // Prepared with HQ off, so HQ is then switched on while audio is running.
        prepare (48000.0);
        run (silence (0.05));
        set ("HQ", 1.0f);
        run (silence (0.1));
        ASSERT_TRUE (processor->isHqActive());

        // The reference processor is prepared with HQ already on, at the same host rate.
        HollowtideAudioProcessor fresh;
        setUp (fresh, 1.0f);
        fresh.setRateAndBufferSizeDetails (48000.0, 512);
        fresh.prepareToPlay (48000.0, 512);
        ASSERT_TRUE (fresh.isHqActive());

        for (int ch = 0; ch < 2; ++ch)
        {
            const auto& switched = processor->getChannel (ch);
            const auto& started = fresh.getChannel (ch);
            EXPECT_EQ (switched.lfo.rate, started.lfo.rate);
            EXPECT_EQ (switched.lfo.increment, started.lfo.increment);
            EXPECT_EQ (switched.ducker.getReleaseCoefficient(), started.ducker.getReleaseCoefficient());
            // (The chorus moves the lines' times itself, sample by sample.)
            if (c.mode < 0.5f)
                for (int line = 0; line < 2; ++line)
                    EXPECT_EQ (switched.lines[line].getNominalTime(), started.lines[line].getNominalTime());
        }
    }
}

/** HQ switched faster than its fades run: changed back during the fade-out (the output
    fades back in and the engine never switches), during the move of the dry signal and
    during the fade-in (the next switch follows it). With a sine in, no output sample steps
    further than 5 % beyond the largest step of the settled output, also when the echoes
    of what each restarted engine recorded come back, and the engine ends in the state the
    parameter asks for. */
TEST_F (AudioPathTest, HqSwitchedDuringItsOwnFadesStaysSmooth)
{
    prepare (48000.0, 64);
    // 220 Hz at 48 kHz, in radians per sample.
    const double omega = 2.0 * juce::MathConstants<double>::pi * 220.0 / 48000.0;
    juce::AudioBuffer<float> block (2, 64);
    // t counts samples across all blocks, so the sine runs on without a jump at block boundaries.
    long long t = 0;
    // last carries the previous output sample into the next block, so steps across block
    // boundaries are measured too.
    float last = 0.0f, largest = 0.0f;

    // Feeds the given number of 64-sample blocks and returns the largest step between consecutive
    // left output samples.
    const auto play = [&] (int blocks)
    {
        float largestHere = 0.0f;
        for (int b = 0; b < blocks; ++b)
        {
            for (int n = 0; n < 64; ++n, ++t)
                for (int ch = 0; ch < 2; ++ch)
                    block.setSample (ch, n, (float) (0.25 * std::sin (omega * (double) t)));
            processor->processBlock (block, midi);
            for (int n = 0; n < 64; ++n)
            {
                largestHere = juce::jmax (largestHere, std::abs (block.getSample (0, n) - last));
                last = block.getSample (0, n);
            }
        }
        return largestHere;
    };

    // 2000 blocks (128000 samples) let the output settle before the reference step is measured
    // over the next 500 blocks.
    play (2000);
    const auto settled = play (500);

    // The whole switch takes three steps of 240 samples here; blocks are 64.
    const int pattern[] = { 2, 1, 5, 1, 9, 2, 13, 1, 3, 4 };
    bool on = false;
    // 6 rounds of 10 toggles is 60 toggles. on starts false, so it ends false, and the engine must
    // end with HQ off.
    for (int round = 0; round < 6; ++round)
        for (const auto blocks : pattern)
        {
            on = ! on;
            set ("HQ", on ? 1.0f : 0.0f);
            largest = juce::jmax (largest, play (blocks));
        }
    // 200 more blocks let the last switch finish and the echoes recorded by the restarted engines
    // come back.
    largest = juce::jmax (largest, play (200));

    EXPECT_GT (settled, 0.0f);
    EXPECT_LE (largest, 1.05f * settled) << "settled " << settled;
    EXPECT_EQ (processor->isHqActive(), on);
    EXPECT_EQ (processor->getHqSwitchStep(), HollowtideAudioProcessor::HqSwitch::none);
}

TEST_F (AudioPathTest, TempoSyncFollowsTheHost)
{
    TestPlayHead head;
    processor->setPlayHead (&head);
    set ("ESYNC", 1.0f);
    set ("ETIME", 1.0f);
    prepare();

    struct Step { double bpm; float expectedMs; const char* text; };
    const Step steps[] = {
        { 120.0, 2000.0f, "1/1" },
        { 120.9, 2000.0f, "1/1" },   // truncated to 120
        { 120.2, 2000.0f, "1/1" },
        { 60.0, 4000.0f, "1/1" },
        { 0.5, 4000.0f, "1/1" },     // below 1 bpm: the last valid tempo stays
        { -10.0, 4000.0f, "1/1" },
        { 90.0, 2666.6667f, "1/1" },
    };

    for (const auto& step : steps)
    {
        head.bpm = step.bpm;
        // 0.02 s is 960 samples: one block of 512 and one of 448.
        run (silence (0.02));
        EXPECT_NEAR (processor->getChannel (0).nominalTime, step.expectedMs, 0.01f) << step.bpm;
        EXPECT_NEAR (processor->getChannel (1).nominalTime, step.expectedMs, 0.01f) << step.bpm;
        EXPECT_EQ (processor->getParameterByID ("ETIME")->getCurrentValueAsText(), step.text);
    }

    head.bpm = 120.0;
    set ("ETIME", 0.0f);
    run (silence (0.02));
    // At 120 bpm a beat is 500 ms, so the smallest value expects 500 × 0.08333, about 41.67 ms.
    EXPECT_NEAR (processor->getChannel (0).nominalTime, 60.0f / 120.0f * 1000.0f * 0.08333f, 0.01f);
    EXPECT_EQ (processor->getParameterByID ("ETIME")->getCurrentValueAsText(), "1/32t");

    // Without a play head the tempo is 120.
    processor->setPlayHead (nullptr);
    // The detached head's new tempo must now have no effect.
    head.bpm = 60.0;
    set ("ETIME", 1.0f);
    run (silence (0.02));
    EXPECT_EQ (processor->getHostTempo(), 120);
    EXPECT_NEAR (processor->getChannel (0).nominalTime, 2000.0f, 0.01f);
}

TEST_F (AudioPathTest, ATempoChangeSetsTheDelayAsAParameterChangeDoes)
{
    // With sync on, a new host tempo re-times the delay without any parameter change. The
    // channels must end up exactly as when the parameters are applied at that tempo: the
    // lines, the nominal time, and the ducker's release, which follows the delay.
    TestPlayHead head;

    struct Case { double fromBpm, toBpm; };
    for (const auto& c : { Case { 120.0, 60.0 }, Case { 60.0, 150.0 } })
    {
        processor = std::make_unique<HollowtideAudioProcessor>();
        set ("ESYNC", 1.0f);
        set ("ETIME", 1.0f);
        set ("DUCK", 0.5f);
        // The play head is attached before preparation, so the first blocks already see the
        // starting tempo.
        processor->setPlayHead (&head);
        head.bpm = c.fromBpm;
        prepare();
        run (silence (0.02));
        head.bpm = c.toBpm;
        // Only the tempo changes between these two runs; no parameter is touched.
        run (silence (0.02));  // the tempo route

        HollowtideAudioProcessor direct;  // the parameter route, at the new tempo
        direct.getParameterByID ("ESYNC")->setValueNotifyingHost (1.0f);
        direct.getParameterByID ("ETIME")->setValueNotifyingHost (1.0f);
        direct.getParameterByID ("DUCK")->setValueNotifyingHost (0.5f);
        direct.setPlayHead (&head);
        direct.setRateAndBufferSizeDetails (48000.0, 512);
        direct.prepareToPlay (48000.0, 512);
        juce::AudioBuffer<float> buffer (2, 512);
        buffer.clear();
        // One block applies the parameters at the new tempo.
        direct.processBlock (buffer, midi);

        for (int ch = 0; ch < 2; ++ch)
        {
            const auto& viaTempo = processor->getChannel (ch);
            const auto& viaParameters = direct.getChannel (ch);
            const auto where = juce::String (c.fromBpm) + " to " + juce::String (c.toBpm) + " bpm, channel " + juce::String (ch);

            EXPECT_EQ (viaTempo.nominalTime, viaParameters.nominalTime) << where;
            EXPECT_EQ (viaTempo.ducker.releaseTime, viaParameters.ducker.releaseTime) << where;
            EXPECT_EQ (viaTempo.ducker.getReleaseCoefficient(), viaParameters.ducker.getReleaseCoefficient()) << where;
            EXPECT_EQ (viaTempo.ducker.releaseTime, viaTempo.nominalTime) << where;
            for (int i = 0; i < 2; ++i)
            {
                EXPECT_EQ (viaTempo.lines[i].getNominalTime(), viaParameters.lines[i].getNominalTime()) << where;
                EXPECT_EQ (viaTempo.lines[i].getTargetDelay(), viaParameters.lines[i].getTargetDelay()) << where;
                EXPECT_EQ (viaTempo.lines[i].getClockRatio(), viaParameters.lines[i].getClockRatio()) << where;
            }
        }

        // The head is a local of this test, while the fixture's processor outlives it, so both
        // processors are detached here.
        direct.setPlayHead (nullptr);
        processor->setPlayHead (nullptr);
    }
}

TEST_F (AudioPathTest, LfoRestartsWithTheTransportAndAtTheSongStart)
{
    TestPlayHead head;
    processor->setPlayHead (&head);
    set ("EMOD", 0.5f);
    prepare();
    // 0.1 s is 4800 samples. The assertion makes sure the phase has moved far from 0 first, so a
    // restart can be told apart.
    run (silence (0.1));
    const auto increment = processor->getChannel (0).lfo.increment;
    ASSERT_GT (processor->getChannel (0).lfo.phase, 100.0f * increment);

    // Transport starts: both LFOs restart from phase 0 at this block.
    head.playing = true;
    auto block = silence (64.0 / 48000.0);
    processor->processBlock (block, midi);
    // After one 64-sample block from a restart, the phase is 64 increments.
    EXPECT_NEAR (processor->getChannel (0).lfo.phase, 64.0f * increment, 1.0e-3f);
    EXPECT_NEAR (processor->getChannel (1).lfo.phase, 64.0f * increment, 1.0e-3f);

    processor->processBlock (block, midi);
    EXPECT_NEAR (processor->getChannel (0).lfo.phase, 128.0f * increment, 1.0e-3f) << "playing on: no restart";

    // With sync on, a host parked at PPQ 0 holds the LFO at phase 0.
    set ("ESYNC", 1.0f);
    processor->processBlock (block, midi);
    // The head's position is not advanced by blocks, so it stays at PPQ 0 for every block below.
    // Each block therefore ends at 64 increments.
    head.ppq = 0.0;
    for (int i = 0; i < 3; ++i)
    {
        processor->processBlock (block, midi);
        EXPECT_NEAR (processor->getChannel (0).lfo.phase, 64.0f * increment, 1.0e-3f);
    }

    // With sync on, a new time signature restarts it too.
    head.ppq = 5.0;
    processor->processBlock (block, midi);
    head.numerator = 3;
    processor->processBlock (block, midi);
    EXPECT_NEAR (processor->getChannel (0).lfo.phase, 64.0f * increment, 1.0e-3f);
    processor->setPlayHead (nullptr);
}

TEST_F (AudioPathTest, OutOfRangeValuesKeepTheEngineInsideItsTables)
{
    TestPlayHead head;
    processor->setPlayHead (&head);
    prepare();

    const float hostile[] = { -3.0f, 5.0f, 1.0e9f, -1.0e9f, std::numeric_limits<float>::quiet_NaN(),
                              std::numeric_limits<float>::infinity() };
    juce::Random random (5);
    for (auto value : hostile)
    {
        // Each parameter but HQ gets either the extreme value or a random valid one, chosen by a
        // seeded coin. setValue does not notify the host.
        for (auto* p : processor->getParameters())
            if (p != processor->getParameterByID ("HQ"))
                p->setValue (random.nextBool() ? value : random.nextFloat());
        processor->getParameterByID ("ESYNC")->setValue (1.0f);
        // ETIME always gets the extreme value, with sync on.
        processor->getParameterByID ("ETIME")->setValue (value);

        auto input = silence (0.05);
        input.setSample (0, 10, 0.5f);
        const auto output = run (input);

        // Whatever ETIME holds, the sync index must stay within 10..26 inclusive.
        EXPECT_GE (processor->getSyncIndex(), 10);
        EXPECT_LE (processor->getSyncIndex(), 26);
        for (int ch = 0; ch < 2; ++ch)
            for (int n = 0; n < output.getNumSamples(); ++n)
                ASSERT_TRUE (std::isfinite (output.getSample (ch, n)) && std::abs (output.getSample (ch, n)) < 40.0f)
                    << value << " ch " << ch << " n " << n;
    }
    processor->setPlayHead (nullptr);
}

TEST_F (AudioPathTest, NonFiniteInputIsHarmless)
{
    for (const bool hq : { false, true })
    {
        SCOPED_TRACE (hq ? "HQ" : "normal");
        processor = std::make_unique<HollowtideAudioProcessor>();
        set ("EFBK", 0.8f);
        set ("HQ", hq ? 1.0f : 0.0f);
        prepare();

        auto input = silence (0.2);
        for (int n = 0; n < input.getNumSamples(); ++n)
            for (int ch = 0; ch < 2; ++ch)
                input.setSample (ch, n, 0.2f * std::sin (0.01f * (float) n));
        // NaN on the left at 100, +inf on the right at 200, and -inf on the left at 300.
        input.setSample (0, 100, std::numeric_limits<float>::quiet_NaN());
        input.setSample (1, 200, std::numeric_limits<float>::infinity());
        input.setSample (0, 300, -std::numeric_limits<float>::infinity());
        run (input);

        const auto after = run (silence (1.0));
        for (int ch = 0; ch < 2; ++ch)
            for (int n = 0; n < after.getNumSamples(); ++n)
                ASSERT_TRUE (std::isfinite (after.getSample (ch, n))) << "ch " << ch << " n " << n;
        // The finite part's echoes must still sound a second later.
        EXPECT_GT (after.getMagnitude (0, after.getNumSamples()), 0.001f) << "the echoes of the finite part remain";
    }
}

TEST_F (AudioPathTest, BlocksLongerThanPreparedRunInPieces)
{
    // The noise is made once, so both HQ settings are fed the same input.
    juce::Random random (9);
    auto input = silence (0.25);
    for (int ch = 0; ch < 2; ++ch)
        for (int n = 0; n < input.getNumSamples(); ++n)
            input.setSample (ch, n, random.nextFloat() - 0.5f);

    for (const bool hq : { false, true })
    {
        SCOPED_TRACE (hq ? "HQ" : "normal");
        processor = std::make_unique<HollowtideAudioProcessor>();
        set ("HQ", hq ? 1.0f : 0.0f);
        set ("EFBK", 0.5f);
        prepare (48000.0, 256);
        const auto inPieces = run (input, 256);

        processor = std::make_unique<HollowtideAudioProcessor>();
        set ("HQ", hq ? 1.0f : 0.0f);
        set ("EFBK", 0.5f);
        prepare (48000.0, 256);
        // 0.25 s is 12000 samples, so four blocks of 3000, against a prepared size of 256.
        const auto oversized = run (input, 3000); // more than ten times the announced size

        for (int ch = 0; ch < 2; ++ch)
            for (int n = 0; n < input.getNumSamples(); ++n)
                ASSERT_EQ (oversized.getSample (ch, n), inPieces.getSample (ch, n)) << "ch " << ch << " n " << n;
    }
}

TEST_F (AudioPathTest, ApplyingOnlyTheChangedParametersGivesTheOutputOfApplyingThemAll)
{
    // Random automation over thousands of blocks of random length, with host tempo changes,
    // the transport starting and stopping, an HQ switch now and then, a rate change, and
    // parameters changed inside a block (from the play head, which the block asks before it
    // applies anything). One processor applies what changed; the other is made to apply
    // every parameter whenever any changed (each set again to its own value), as all were
    // before. The outputs must match bit for bit.
    struct AutomationPlayHead final : juce::AudioPlayHead
    {
        // duringBlock runs first, inside the processBlock call that asked for the position, so its
        // change lands while the block is running. A negative tempo reports no position; zero is
        // reported as it is.
        juce::Optional<PositionInfo> getPosition() const override
        {
            if (duringBlock != nullptr)
                duringBlock();
            if (bpm < 0.0)
                return {};
            PositionInfo info;
            info.setBpm (bpm);
            info.setTimeSignature (TimeSignature { numerator, 4 });
            info.setPpqPosition (ppq);
            info.setIsPlaying (playing);
            return info;
        }

        double bpm = 120.0, ppq = 0.0;
        int numerator = 4;
        bool playing = false;
        std::function<void()> duringBlock;
    };

    // A processor with its own play head. appliesAll decides whether every parameter is touched on
    // each change.
    struct Instance
    {
        std::unique_ptr<HollowtideAudioProcessor> processor = std::make_unique<HollowtideAudioProcessor>();
        AutomationPlayHead head;
        bool appliesAll = false;

        void prepare (double rate)
        {
            processor->setRateAndBufferSizeDetails (rate, 512);
            processor->prepareToPlay (rate, 512);
        }

        // With appliesAll, every parameter is set again to its own value after the one real
        // change, so all of them are announced as changed.
        void set (int index, float value)
        {
            processor->getParameters()[index]->setValueNotifyingHost (value);
            if (appliesAll)
                for (auto* p : processor->getParameters())
                    p->setValueNotifyingHost (p->getValue());
        }
    };

    Instance changedOnly, all;
    all.appliesAll = true;
    for (auto* instance : { &changedOnly, &all })
    {
        instance->processor->setPlayHead (&instance->head);
        instance->prepare (48000.0);
        // The same seeds for both instances, so their noise matches.
        instance->processor->getChannel (0).setNoiseSeed (7);
        instance->processor->getChannel (1).setNoiseSeed (8);
    }

    const auto& catalogue = orvalis::parameterCatalogue;
    // One seeded generator. Each draw is made once and its result is given to both instances, so
    // they always see the same changes.
    std::mt19937 random (2024);
    auto uniform = [&random] { return std::uniform_real_distribution<float> (0.0f, 1.0f) (random); };
    auto chance = [&uniform] (float p) { return uniform() < p; };

    /** A value for parameter i: switches mostly on or off, knobs anywhere. */
    auto valueFor = [&] (int i)
    {
        const auto onOff = catalogue[(size_t) i].text == orvalis::ParameterText::onOff
                        || catalogue[(size_t) i].text == orvalis::ParameterText::echoChorus;
        if (onOff && ! chance (0.1f))
            return chance (0.5f) ? 1.0f : 0.0f;
        return uniform();
    };
    /** Any parameter but HQ, which switches rarely (each switch runs its fades). */
    auto pickParameter = [&]
    {
        if (chance (0.03f))
            return orvalis::indexOf (orvalis::ParamId::hq);
        // (int) (u * (N - 1)) lies in 0..N - 2, and the modulo keeps a product that rounds up to N
        // - 1 in range, so the result is always 1..N - 1. For example, with 16 entries and u = 0.5
        // the result is 1 + 7 = 8.
        return 1 + (int) (uniform() * (float) (catalogue.size() - 1)) % (int) (catalogue.size() - 1);
    };

    // Room for 700 samples; each block is resized below its capacity without reallocating.
    juce::AudioBuffer<float> block[2] { juce::AudioBuffer<float> (2, 700), juce::AudioBuffer<float> (2, 700) };
    juce::MidiBuffer midiBuffer;
    int blocksCompared = 0;

    for (int b = 0; b < 4000; ++b)
    {
        // Both instances are re-prepared at the same block, moving from 48 kHz to 44.1 kHz.
        if (b == 2500)
            for (auto* instance : { &changedOnly, &all })
                instance->prepare (44100.0);

        // Changes before the block: a few parameters at once, or none.
        if (chance (0.35f))
            for (int n = 1 + (int) (uniform() * 3.0f); --n >= 0;)
            {
                const auto index = pickParameter();
                const auto value = valueFor (index);
                changedOnly.set (index, value);
                all.set (index, value);
            }

        // The transport: tempo (now and then none reported, or an unusable one), signature,
        // play state and position.
        const auto tempoChange = chance (0.05f);
        // One draw in ten gives an unusable tempo, -1 (no position) or 0; otherwise 40..240 bpm.
        // It is drawn every block but applied only when tempoChange is drawn.
        const auto bpm = chance (0.1f) ? (chance (0.5f) ? -1.0 : 0.0) : 40.0 + 200.0 * (double) uniform();
        const auto startStop = chance (0.02f);
        const auto atSongStart = chance (0.01f);
        const auto signatureChange = chance (0.005f);

        // A change the block sees when it asks the play head, before it applies anything.
        const auto during = chance (0.05f);
        // Drawn every block, even when no change is made during the block, so the draws stay the
        // same for both instances either way.
        const auto duringIndex = pickParameter();
        const auto duringValue = valueFor (duringIndex);

        for (auto* instance : { &changedOnly, &all })
        {
            auto& head = instance->head;
            if (tempoChange)
                head.bpm = bpm;
            if (startStop)
                head.playing = ! head.playing;
            // The position moves half a beat each block, or goes back to 0 one block in a hundred.
            head.ppq = atSongStart ? 0.0 : head.ppq + 0.5;
            if (signatureChange)
                head.numerator = head.numerator == 4 ? 3 : 4;
            // Cleared each block so an earlier block's change does not fire again.
            head.duringBlock = nullptr;
            if (during)
                head.duringBlock = [instance, duringIndex, duringValue] { instance->set (duringIndex, duringValue); };
        }

        // (int) (u * 699) is 0..698, so blocks are 1..699 samples long.
        const auto length = 1 + (int) (uniform() * 699.0f);
        for (auto& buffer : block)
            buffer.setSize (2, length, false, false, true);
        for (int c = 0; c < 2; ++c)
            for (int n = 0; n < length; ++n)
            {
                // The same sample, in [-0.4, 0.4), goes to both instances.
                const auto x = (uniform() - 0.5f) * 0.8f;
                block[0].setSample (c, n, x);
                block[1].setSample (c, n, x);
            }

        changedOnly.processor->processBlock (block[0], midiBuffer);
        all.processor->processBlock (block[1], midiBuffer);

        // memcmp compares the raw bits, so even a differing NaN or signed zero counts as a
        // mismatch.
        for (int c = 0; c < 2; ++c)
            ASSERT_EQ (std::memcmp (block[0].getReadPointer (c), block[1].getReadPointer (c), sizeof (float) * (size_t) length), 0)
                << "block " << b << ", channel " << c;
        ++blocksCompared;
    }

    // The ASSERT above ends the test at the first mismatch, so this count confirms that all 4000
    // blocks ran.
    EXPECT_EQ (blocksCompared, 4000);
    // Each head is declared after its processor in Instance, so it is destroyed first; detaching
    // here keeps the processor from holding a pointer to a dead head.
    for (auto* instance : { &changedOnly, &all })
        instance->processor->setPlayHead (nullptr);
}
