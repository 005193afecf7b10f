#pragma once

#include <cstddef>
#include <vector>

namespace hollowtide::engine
{

/** Twice the rate and back for HQ: half-band polyphase allpass filters, one stage up and
    one down, for up to two channels. With the design of juce::dsp::Oversampling<float>
    (one stage, filterHalfBandPolyphaseIIR, not of maximum quality; the shell's
    HalfBandDesign.h takes it from JUCE) it does JUCE's arithmetic, snaps tiny allpass
    states to zero at the end of each call as JUCE does and has its latency, so that its
    samples are JUCE's bit for bit (the tests compare them). The difference is speed: both
    channels run in two-lane registers with the allpass states in locals for the block,
    where JUCE's loop takes one channel at a time and loads and stores every state at
    every sample.

    A block may have one channel (the second lane then runs on silence and its states
    stay zero). */
class HalfBandOversampler
{
public:
    /** The allpass coefficient of each section of the up and the down filter (the direct
        path's, then the delayed path's after its first, which is a plain delay; the
        larger half is the direct path) and the latency of the round trip in samples at
        the lower rate (fractional). */
    struct Design
    {
        std::vector<float> up, down;
        float latency = 0.0f;
    };

    explicit HalfBandOversampler (Design design);

    /** Makes room for blocks of up to maxSamplesPerBlock input samples and clears the
        states. Allocates. */
    void initProcessing (size_t maxSamplesPerBlock);

    /** Clears the filter states. */
    void reset() noexcept;

    /** The latency of the round trip, in samples at the lower rate (fractional). */
    float getLatencyInSamples() const noexcept { return latency; }

    /** Filters a block (right: nullptr for one channel) up to twice its rate into the
        oversampler's own buffer, whose channels getUpsampled gives (their first
        2 x numSamples samples). */
    void processSamplesUp (const float* left, const float* right, int numSamples) noexcept;

    /** A channel (0 or 1) of the buffer the up filter wrote. */
    float* getUpsampled (int channel) noexcept { return upsampled[channel].data(); }

    /** Filters the buffer's first 2 x numSamples samples down into the block (right:
        nullptr for one channel). */
    void processSamplesDown (float* left, float* right, int numSamples) noexcept;

    /** Most allpass sections a path may have (the design gives far fewer). */
    static constexpr int maxSections = 16;

private:
    std::vector<float> coefficientsUp, coefficientsDown;  // direct path first, then delayed
    int directUp = 0, directDown = 0;                     // sections in the direct paths
    float statesUp[2][maxSections] {};
    float statesDown[2][maxSections] {};
    float delayDown[2] {};
    std::vector<float> upsampled[2];
    float latency = 0.0f;
};

} // namespace hollowtide::engine
