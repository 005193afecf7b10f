// The whole processor as a host runs it: stereo, 48 kHz, 512-sample blocks. Each case
// reports "rtf", seconds of audio processed per second of CPU time.
#include "shell/HollowtideAudioProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <vector>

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

/** CPU time of the calling thread, in microseconds: other load on the machine does not
    count, as it would in wall-clock time. */
double threadCpuMicroseconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec * 1.0e6 + (double) t.tv_nsec * 1.0e-3;
}

/** The longest block: 256-sample blocks at 48 kHz with the echo defaults and some input,
    HQ switched every 100 blocks (argument 1) or never (0). Each block is timed alone (CPU
    time of this thread); reports the longest, the 99.9th and 99th percentile and the mean
    in microseconds, over 12,000 blocks (64 s of audio, 120 switches), and the longest of the
    blocks that take a switch. The block period is 5333 us. */
void longestBlock (benchmark::State& state)
{
    constexpr double rate = 48000.0;
    constexpr int block = 256;
    constexpr int blocks = 12000;
    const bool switchHq = state.range (0) != 0;

    for (auto _ : state)
    {
        HollowtideAudioProcessor processor;
        processor.getParameterByID ("EFBK")->setValueNotifyingHost (0.5f);
        processor.setRateAndBufferSizeDetails (rate, block);
        processor.prepareToPlay (rate, block);

        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;
        juce::Random random (3);
        std::vector<double> times;
        times.reserve (blocks);
        double longestSwitchBlock = 0.0;  // the blocks that take an HQ switch (or would)
        auto* hq = processor.getParameterByID ("HQ");

        for (int b = 0; b < blocks; ++b)
        {
            if (switchHq && b % 100 == 50)
                hq->setValueNotifyingHost (hq->getValue() < 0.5f ? 1.0f : 0.0f);

            for (int ch = 0; ch < 2; ++ch)
                for (int n = 0; n < block; ++n)
                    buffer.setSample (ch, n, 0.1f * (random.nextFloat() - 0.5f));

            const auto start = threadCpuMicroseconds();
            processor.processBlock (buffer, midi);
            times.push_back (threadCpuMicroseconds() - start);

            if (b % 100 == 50)
                longestSwitchBlock = std::max (longestSwitchBlock, times.back());
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }

        std::vector<double> sorted (times);
        std::sort (sorted.begin(), sorted.end());
        const auto percentile = [&sorted] (double p) { return sorted[(size_t) std::min ((double) sorted.size() - 1.0, p * (double) sorted.size())]; };
        double sum = 0.0;
        for (auto t : times)
            sum += t;

        state.counters["max_us"] = sorted.back();
        state.counters["max_switch_block_us"] = longestSwitchBlock;
        state.counters["p99.9_us"] = percentile (0.999);
        state.counters["p99_us"] = percentile (0.99);
        state.counters["mean_us"] = sum / (double) times.size();
    }
}

BENCHMARK (longestBlock)->ArgName ("hq_switch_every_100")->Arg (0)->Arg (1)->Iterations (1)->Unit (benchmark::kMillisecond);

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
