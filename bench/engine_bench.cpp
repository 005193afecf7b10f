// Speed of the analog model alone: a stereo pair of channels on a plucked,
// noisy test signal, block by block as the processor runs them. The counter
// "rtf" is seconds of audio rendered per second of CPU time.

#include "engine/BbdChannel.h"
#include "engine/EngineParameters.h"
#include "engine/EngineRandom.h"

// The plain implementation the tests hold the engine to, measured alongside
// as the "before" figure.
#include "ReferenceModel.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <type_traits>
#include <vector>

using namespace hollowtide::engine;

namespace
{
constexpr int blockSize = 512;

/** A few seconds of stereo test audio: plucks (decaying noise bursts through a
    resonant comb) every 0.3 s on a faint noise bed; the right channel is offset. */
std::vector<float> makeTestSignal (double rate, int channel)
{
    const int length = (int) (rate * 3.0);
    std::vector<float> out ((size_t) length);
    EngineRandom random (1234 + channel);
    const int pluckEvery = (int) (rate * 0.3);
    const int combLength = (int) (rate / (196.0 * (1 + channel)));
    std::vector<float> comb ((size_t) combLength, 0.0f);
    int combIndex = 0;

    for (int n = 0; n < length; ++n)
    {
        const int sinceTrigger = (n + channel * pluckEvery / 3) % pluckEvery;
        const float burst = sinceTrigger < combLength ? random.nextFloat() * 2.0f - 1.0f : 0.0f;
        float& c = comb[(size_t) combIndex];
        c = burst + 0.996f * c;
        combIndex = (combIndex + 1) % combLength;
        out[(size_t) n] = 0.25f * c + 0.002f * (random.nextFloat() * 2.0f - 1.0f);
    }

    return out;
}

/** Delay knob position that gives ms on the Delay Extension line. */
float extensionTimeFor (float ms)
{
    const float J = (ms - 2.048f) / (4096.0f - 2.048f);
    return (float) (std::log (8.0 * J + 1.0) / std::log (9.0));
}

enum class Setting { echoDefaults, echoFeedbackModulation, chorusModulationDucking, extensionOneSecond };

EngineParameters parametersFor (Setting setting)
{
    EngineParameters p;

    switch (setting)
    {
        case Setting::echoDefaults: break;
        case Setting::echoFeedbackModulation: p.feedback = 0.5f; p.modulation = 0.5f; break;
        case Setting::chorusModulationDucking: p.mode = 1.0f; p.modulation = 0.5f; p.ducking = 0.5f; break;
        case Setting::extensionOneSecond: p.extension = 1.0f; p.time = extensionTimeFor (1000.0f); break;
    }

    return p;
}

/** Two channels set up for a setting, and the stereo test signal they play. */
template <typename Channel>
struct StereoRig
{
    StereoRig (Setting setting, double rateToUse, bool channelByChannel = false)
        : rate (rateToUse), perChannel (channelByChannel), input { makeTestSignal (rate, 0), makeTestSignal (rate, 1) }
    {
        const auto p = parametersFor (setting);

        for (int c = 0; c < 2; ++c)
        {
            channels[c].prepare (rate);
            channels[c].setNoiseSeed (77 + c);

            if constexpr (std::is_same_v<Channel, BbdChannel>)
                applyChannelSettings (channels[c], p, c == 1, {});
            else
                reference::applyChannelSettings (channels[c], p, c == 1, {});
        }

        // Let the delay glide settle and the memory fill before anything is timed.
        for (int i = 0; i < (int) (rate * 1.5) / blockSize; ++i)
            renderBlock();
    }

    void renderBlock()
    {
        if constexpr (std::is_same_v<Channel, BbdChannel>)
        {
            if (! perChannel)
            {
                std::copy_n (input[0].data() + position, blockSize, block[0]);
                std::copy_n (input[1].data() + position, blockSize, block[1]);
                BbdChannel::processStereo (channels[0], channels[1], block[0], block[1], blockSize);
                finishBlock();
                return;
            }
        }

        for (int c = 0; c < 2; ++c)
        {
            auto& channel = channels[c];
            const float* in = input[c].data() + position;
            float* out = block[c];

            for (int n = 0; n < blockSize; ++n)
                out[n] = channel.processSample (in[n]);
        }

        finishBlock();
    }

    void finishBlock()
    {
        benchmark::DoNotOptimize (block[0]);
        benchmark::DoNotOptimize (block[1]);
        position += blockSize;

        if (position + blockSize > (int) input[0].size())
            position = 0;
    }

    double rate;
    bool perChannel;  // processSample per channel instead of BbdChannel::processStereo
    Channel channels[2];
    std::vector<float> input[2];
    float block[2][blockSize] {};
    int position = 0;
};

template <typename Channel>
void renderStereo (benchmark::State& state, Setting setting, double rate, bool perChannel = false)
{
    auto rig = std::make_unique<StereoRig<Channel>> (setting, rate, perChannel);

    for (auto _ : state)
        rig->renderBlock();

    state.counters["rtf"] = benchmark::Counter ((double) blockSize / rate, benchmark::Counter::kIsIterationInvariantRate);
}

/** Fixed amount of work (all four settings at 48 kHz, 400 blocks each, set-up
    included), for counting instructions with perf stat or callgrind whatever
    the machine's load. */
template <typename Channel>
void fixedWork (benchmark::State& state)
{
    for (auto _ : state)
    {
        for (auto setting : { Setting::echoDefaults, Setting::echoFeedbackModulation,
                              Setting::chorusModulationDucking, Setting::extensionOneSecond })
        {
            auto rig = std::make_unique<StereoRig<Channel>> (setting, 48000.0);

            for (int i = 0; i < 400; ++i)
                rig->renderBlock();
        }
    }
}

void BM_EchoDefaults (benchmark::State& s)             { renderStereo<BbdChannel> (s, Setting::echoDefaults, (double) s.range (0)); }
void BM_EchoFeedbackModulation (benchmark::State& s)   { renderStereo<BbdChannel> (s, Setting::echoFeedbackModulation, (double) s.range (0)); }
void BM_ChorusModulationDucking (benchmark::State& s)  { renderStereo<BbdChannel> (s, Setting::chorusModulationDucking, (double) s.range (0)); }
void BM_ExtensionOneSecond (benchmark::State& s)       { renderStereo<BbdChannel> (s, Setting::extensionOneSecond, (double) s.range (0)); }

// The same through processSample, one channel after the other.
void BM_PerChannel_EchoFeedbackModulation (benchmark::State& s) { renderStereo<BbdChannel> (s, Setting::echoFeedbackModulation, (double) s.range (0), true); }
void BM_PerChannel_ChorusModulationDucking (benchmark::State& s) { renderStereo<BbdChannel> (s, Setting::chorusModulationDucking, (double) s.range (0), true); }

void BM_Plain_EchoDefaults (benchmark::State& s)            { renderStereo<reference::BbdChannel> (s, Setting::echoDefaults, (double) s.range (0)); }
void BM_Plain_EchoFeedbackModulation (benchmark::State& s)  { renderStereo<reference::BbdChannel> (s, Setting::echoFeedbackModulation, (double) s.range (0)); }
void BM_Plain_ChorusModulationDucking (benchmark::State& s) { renderStereo<reference::BbdChannel> (s, Setting::chorusModulationDucking, (double) s.range (0)); }
void BM_Plain_ExtensionOneSecond (benchmark::State& s)      { renderStereo<reference::BbdChannel> (s, Setting::extensionOneSecond, (double) s.range (0)); }

void BM_FixedWork (benchmark::State& s)       { fixedWork<BbdChannel> (s); }
void BM_Plain_FixedWork (benchmark::State& s) { fixedWork<reference::BbdChannel> (s); }

/** Heap memory of one prepared channel (the two 15 s delay memories are the bulk). */
void BM_ChannelMemory (benchmark::State& state)
{
    BbdChannel channel;

    for (auto _ : state)
    {
        channel.prepare ((double) state.range (0));
        benchmark::ClobberMemory();
    }

    state.counters["MiB"] = (double) channel.memoryBytes() / (1024.0 * 1024.0);
    state.counters["bytes"] = (double) channel.memoryBytes();
}
} // namespace

BENCHMARK (BM_EchoDefaults)->Arg (48000)->Arg (96000)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_EchoFeedbackModulation)->Arg (48000)->Arg (96000)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_ChorusModulationDucking)->Arg (48000)->Arg (96000)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_ExtensionOneSecond)->Arg (48000)->Arg (96000)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_PerChannel_EchoFeedbackModulation)->Arg (48000)->Arg (96000)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_PerChannel_ChorusModulationDucking)->Arg (48000)->Arg (96000)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_Plain_EchoDefaults)->Arg (48000)->Arg (96000)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_Plain_EchoFeedbackModulation)->Arg (48000)->Arg (96000)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_Plain_ChorusModulationDucking)->Arg (48000)->Arg (96000)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_Plain_ExtensionOneSecond)->Arg (48000)->Arg (96000)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_FixedWork)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_Plain_FixedWork)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_ChannelMemory)->Arg (44100)->Arg (48000)->Arg (88200)->Arg (96000)->Arg (192000)->Unit (benchmark::kMillisecond)->Iterations (3);
