// The whole processor as a host runs it: stereo, 48 kHz, 512-sample blocks. Each case
// reports "rtf", seconds of audio processed per second of CPU time.
#include "shell/HollowtideAudioProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <cmath>

namespace
{
struct Setting { const char* id; float normalised; };

/** ETIME that puts the extended line at 1 s: J = (1000 - 2.048) / (4096 - 2.048), and
    9^t / 8 - 1 / 8 = J. */
float extensionTimeForOneSecond()
{
    const auto J = (1000.0 - 2.048) / (4096.0 - 2.048);
    return (float) (std::log (1.0 + 8.0 * J) / std::log (9.0));
}

void runProcessor (benchmark::State& state, std::vector<Setting> settings)
{
    constexpr double rate = 48000.0;
    constexpr int block = 512;

    HollowtideAudioProcessor processor;
    for (const auto& s : settings)
        processor.getParameterByID (s.id)->setValueNotifyingHost (s.normalised);
    processor.setRateAndBufferSizeDetails (rate, block);
    processor.prepareToPlay (rate, block);

    // Plucked-string-like input: decaying noise bursts every half second.
    juce::AudioBuffer<float> input (2, (int) rate);
    juce::Random random (1);
    for (int n = 0; n < input.getNumSamples(); ++n)
    {
        const auto envelope = std::exp (-(float) (n % 24000) / 2400.0f);
        for (int ch = 0; ch < 2; ++ch)
            input.setSample (ch, n, 0.3f * envelope * (random.nextFloat() * 2.0f - 1.0f));
    }

    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;

    // Let the delay glide settle and the HQ switch happen outside the timing.
    for (int i = 0; i < 200; ++i)
    {
        buffer.clear();
        processor.processBlock (buffer, midi);
    }

    int position = 0;
    for (auto _ : state)
    {
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, input, ch, position, block);
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        position = (position + block) % (input.getNumSamples() - block);
    }

    state.counters["rtf"] = benchmark::Counter ((double) state.iterations() * block / rate, benchmark::Counter::kIsRate);
}
} // namespace

/** Heap memory of one instance after preparation: the two channels' delay memories
    (15 s per BBD line, two lines per channel) are nearly all of it. Reported as "MiB". */
void instanceMemory (benchmark::State& state)
{
    const auto rate = (double) state.range (0);
    const bool hq = state.range (1) != 0;

    for (auto _ : state)
    {
        HollowtideAudioProcessor processor;
        processor.getParameterByID ("HQ")->setValueNotifyingHost (hq ? 1.0f : 0.0f);
        processor.setRateAndBufferSizeDetails (rate, 512);
        processor.prepareToPlay (rate, 512);
        juce::AudioBuffer<float> buffer (2, 512);
        buffer.clear();
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);

        const auto bytes = processor.getChannel (0).memoryBytes() + processor.getChannel (1).memoryBytes();
        state.counters["MiB"] = (double) bytes / (1024.0 * 1024.0);
    }
}

BENCHMARK (instanceMemory)->ArgsProduct ({ { 44100, 48000, 96000 }, { 0, 1 } })->Iterations (1)->Unit (benchmark::kMillisecond);

BENCHMARK_CAPTURE (runProcessor, echo_defaults, std::vector<Setting> {});
BENCHMARK_CAPTURE (runProcessor, echo_feedback50_mod50, std::vector<Setting> { { "EFBK", 0.5f }, { "EMOD", 0.5f } });
BENCHMARK_CAPTURE (runProcessor, chorus_mod50_duck50, std::vector<Setting> { { "EMODE", 1.0f }, { "EMOD", 0.5f }, { "DUCK", 0.5f } });
BENCHMARK_CAPTURE (runProcessor, extension_1s, std::vector<Setting> { { "EEXT", 1.0f }, { "ETIME", extensionTimeForOneSecond() } });
BENCHMARK_CAPTURE (runProcessor, hq_defaults, std::vector<Setting> { { "HQ", 1.0f } });
BENCHMARK_CAPTURE (runProcessor, hq_feedback50_mod50, std::vector<Setting> { { "HQ", 1.0f }, { "EFBK", 0.5f }, { "EMOD", 0.5f } });

int main (int argc, char** argv)
{
    // A scratch HOME keeps the benchmark away from the user's settings and presets.
    const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("hollowtide-bench-home");
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
