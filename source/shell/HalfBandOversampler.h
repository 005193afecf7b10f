#pragma once

#include <juce_dsp/juce_dsp.h>

#include <vector>

/** Twice the rate and back for HQ: the half-band polyphase allpass filters of
    juce::dsp::Oversampling<float> (one stage, filterHalfBandPolyphaseIIR, not of maximum
    quality), with the same arithmetic, the same snapping of tiny allpass states to zero at
    the end of each call and the same latency, so that its samples are JUCE's bit for bit
    (the tests compare them). The difference is speed: both channels run in two-lane
    registers with the allpass states in locals for the block, where JUCE's loop takes one
    channel at a time and loads and stores every state at every sample.

    Up to two channels; a block may have one (the second lane then runs on silence and its
    states stay zero). */
class HalfBandOversampler
{
public:
    HalfBandOversampler();

    /** Makes room for blocks of up to maxSamplesPerBlock input samples and clears the
        states. Allocates. */
    void initProcessing (size_t maxSamplesPerBlock);

    /** Clears the filter states. */
    void reset() noexcept;

    /** The latency of the round trip, in samples at the lower rate (fractional). */
    float getLatencyInSamples() const noexcept { return latency; }

    /** Filters a block up to twice its rate into the oversampler's own buffer and returns
        that (its first 2 x numSamples samples; as many channels as the buffer has). */
    juce::dsp::AudioBlock<float> processSamplesUp (const juce::dsp::AudioBlock<const float>& input) noexcept;

    /** Filters the buffer's first 2 x numSamples samples down into the block. */
    void processSamplesDown (juce::dsp::AudioBlock<float>& output) noexcept;

    /** Most allpass sections a path may have (the design gives far fewer). */
    static constexpr int maxSections = 16;

private:
    std::vector<float> coefficientsUp, coefficientsDown;  // direct path first, then delayed
    int directUp = 0, directDown = 0;                     // sections in the direct paths
    float statesUp[2][maxSections] {};
    float statesDown[2][maxSections] {};
    float delayDown[2] {};
    juce::AudioBuffer<float> buffer;
    float latency = 0.0f;
};
