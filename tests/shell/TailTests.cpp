// The tail the plug-in reports: hosts that stop calling a plug-in whose input went silent,
// or end a render when the input ends, keep exactly that much. Every echo the input leaves
// above -90 dBFS must be inside it.
#include "TempHome.h"

#include "shell/HollowtideAudioProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <limits>

namespace
{
struct Setting
{
    const char* what;
    std::vector<std::pair<const char*, float>> values; // parameter ID, normalised value
};

/** Plays a full-scale 150 Hz burst (where the loop loses little) through a fresh processor,
    then silence for the reported tail and a second more, and gives the time after the
    input's end at which an echo was last above -90 dBFS: the RMS over 50 ms, its mean taken
    out, above -90 dBFS and above twice the setting's own noise (the long line's noise is
    about -88 dBFS RMS, so there an echo ends where it sinks into the noise). */
struct TailRun
{
    double reportedSeconds = 0.0, lastEchoSeconds = 0.0;
};

constexpr double rate = 48000.0;
constexpr int block = 512;

void setUp (HollowtideAudioProcessor& processor, const Setting& setting)
{
    for (const auto& [id, value] : setting.values)
        processor.getParameterByID (id)->setValueNotifyingHost (value);
    processor.prepareToPlay (rate, block);
}

/** The RMS of the setting's output with silence in, its mean taken out. */
double noiseOf (const Setting& setting)
{
    HollowtideAudioProcessor processor;
    setUp (processor, setting);
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    double sum = 0.0, sumSquares = 0.0;
    int count = 0;
    for (int b = 0; b < (int) (2.0 * rate) / block; ++b)
    {
        buffer.clear();
        processor.processBlock (buffer, midi);
        if (b < (int) rate / block)
            continue;
        for (int n = 0; n < block; ++n, ++count)
        {
            sum += buffer.getSample (0, n);
            sumSquares += (double) buffer.getSample (0, n) * buffer.getSample (0, n);
        }
    }
    const auto mean = sum / count;
    return std::sqrt (std::max (0.0, sumSquares / count - mean * mean));
}

TailRun runTail (const Setting& setting)
{
    const auto threshold = std::max (std::pow (10.0, -90.0 / 20.0), 2.0 * noiseOf (setting));
    HollowtideAudioProcessor processor;
    setUp (processor, setting);

    TailRun run;
    run.reportedSeconds = processor.getTailLengthSeconds();
    if (! std::isfinite (run.reportedSeconds))
        return run;

    const int burst = (int) (rate * 4.0 / 150.0);
    const auto total = burst + (juce::int64) ((run.reportedSeconds + 1.0) * rate);
    const int window = (int) (rate * 0.05);

    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    double sum = 0.0, sumSquares = 0.0;
    int inWindow = 0;
    for (juce::int64 start = 0; start < total; start += block)
    {
        for (int n = 0; n < block; ++n)
        {
            const auto t = start + n;
            const float x = t < burst ? (float) (std::sin (2.0 * juce::MathConstants<double>::pi * 150.0 * (double) t / rate)
                                                 * std::sin (juce::MathConstants<double>::pi * (double) t / burst))
                                      : 0.0f;
            buffer.setSample (0, n, x);
            buffer.setSample (1, n, x);
        }
        processor.processBlock (buffer, midi);

        for (int n = 0; n < block; ++n)
        {
            const double y = buffer.getSample (0, n);
            sum += y;
            sumSquares += y * y;
            if (++inWindow < window)
                continue;
            const auto mean = sum / window;
            const auto rms = std::sqrt (std::max (0.0, sumSquares / window - mean * mean));
            if (rms > threshold && start + n > burst)
                run.lastEchoSeconds = (double) (start + n - burst) / rate;
            sum = sumSquares = 0.0;
            inWindow = 0;
        }
    }
    return run;
}
} // namespace

TEST (Tail, EveryEchoAboveMinus90dBFitsInTheReportedTail)
{
    TempHome home;
    const Setting settings[] = {
        { "the defaults (no feedback)", {} },
        { "short delay, half feedback", { { "ETIME", 0.2f }, { "EFBK", 0.5f } } },
        { "long delay, much feedback", { { "ETIME", 0.9f }, { "EFBK", 0.85f } } },
        { "much feedback, Boost and both gains up", { { "ETIME", 0.05f }, { "EFBK", 0.9f }, { "EBOOST", 1.0f }, { "IGAIN", 0.75f }, { "OGAIN", 0.75f } } },
        { "chorus, much feedback", { { "EMODE", 1.0f }, { "EFBK", 0.9f }, { "EMOD", 1.0f } } },
        { "modulated echo with spread", { { "ETIME", 0.3f }, { "EFBK", 0.7f }, { "EMOD", 1.0f }, { "ESPREAD", 1.0f } } },
        { "long line", { { "EEXT", 1.0f }, { "ETIME", 0.3f }, { "EFBK", 0.6f } } },
        { "long line, much feedback", { { "EEXT", 1.0f }, { "ETIME", 0.1f }, { "EFBK", 0.9f } } },
        { "tempo sync at 120 bpm", { { "ESYNC", 1.0f }, { "ETIME", 0.5f }, { "EFBK", 0.7f } } },
    };

    for (const auto& setting : settings)
    {
        SCOPED_TRACE (setting.what);
        const auto run = runTail (setting);
        ASSERT_TRUE (std::isfinite (run.reportedSeconds));
        EXPECT_GT (run.lastEchoSeconds, 0.0) << "the setting leaves echoes";
        EXPECT_LE (run.lastEchoSeconds, run.reportedSeconds)
            << "an echo above -90 dBFS " << run.lastEchoSeconds << " s after the input, the tail reported is " << run.reportedSeconds << " s";
        // Not so long that a host renders minutes of silence for a few echoes. (The tail
        // allows for the loudest input the gains and Boost can make, and for the loop's
        // loudest frequency; a 0 dBFS burst at 150 Hz leaves somewhat less.)
        EXPECT_LT (run.reportedSeconds, 8.0 * run.lastEchoSeconds + 1.0) << run.lastEchoSeconds << " s of echoes";
        std::cout << "    " << setting.what << ": echoes for " << run.lastEchoSeconds << " s, tail " << run.reportedSeconds << " s" << std::endl;
    }
}

TEST (Tail, FollowsDelayFeedbackAndPower)
{
    TempHome home;
    HollowtideAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    auto& feedback = *processor.getParameterByID ("EFBK");
    auto& delay = *processor.getParameterByID ("ETIME");

    feedback.setValueNotifyingHost (0.0f);
    delay.setValueNotifyingHost (0.5f);
    const auto oneEcho = processor.getTailLengthSeconds();
    EXPECT_NEAR (oneEcho, (processor.getDelayInUseMs() + HollowtideAudioProcessor::loopExtraMs) * 0.001
                              + HollowtideAudioProcessor::settleSeconds, 1.0e-9);

    feedback.setValueNotifyingHost (0.5f);
    const auto someEchoes = processor.getTailLengthSeconds();
    EXPECT_GT (someEchoes, 3.0 * oneEcho);

    delay.setValueNotifyingHost (1.0f);
    EXPECT_GT (processor.getTailLengthSeconds(), someEchoes) << "a longer delay takes longer to die away";

    feedback.setValueNotifyingHost (0.95f);
    EXPECT_GT (processor.getTailLengthSeconds(), 60.0) << "near full turn the echoes take minutes";
    feedback.setValueNotifyingHost (1.0f);
    EXPECT_EQ (processor.getTailLengthSeconds(), std::numeric_limits<double>::infinity())
        << "at full turn the loop sustains itself";

    processor.getParameterByID ("POWER")->setValueNotifyingHost (0.0f);
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0) << "bypassed, only the input comes out";
}
