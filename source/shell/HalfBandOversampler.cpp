#include "shell/HalfBandOversampler.h"

#include "engine/Lanes.h"

#include <algorithm>

using namespace hollowtide::engine;

namespace
{
// The design JUCE's oversampler makes for one stage of filterHalfBandPolyphaseIIR when it
// is not of maximum quality: transition widths (half of them for the first stage) and
// stopband levels of the up and down filters.
constexpr float transitionWidthUp = 0.12f * 0.5f;
constexpr float stopbandUpDb = -70.0f;
constexpr float transitionWidthDown = 0.15f * 0.5f;
constexpr float stopbandDownDb = -60.0f;

/** The allpass coefficient of each section: the direct path's, then the delayed path's
    after its first (a plain delay), as JUCE's stage lists them. */
std::vector<float> coefficientsOf (const juce::dsp::FilterDesign<float>::IIRPolyphaseAllpassStructure& structure)
{
    std::vector<float> coefficients;
    for (int i = 0; i < structure.directPath.size(); ++i)
        coefficients.push_back (structure.directPath.getObjectPointer (i)->coefficients[0]);
    for (int i = 1; i < structure.delayedPath.size(); ++i)
        coefficients.push_back (structure.delayedPath.getObjectPointer (i)->coefficients[0]);
    return coefficients;
}

/** A state below 1e-8 in magnitude becomes 0, as JUCE leaves its states after each call. */
void snapToZero (float* states, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        if (! (states[i] < -1.0e-8f || states[i] > 1.0e-8f))
            states[i] = 0.0f;
}

/** One allpass section of both channels: out = a x + s, s' = x - a out. */
inline Float2 allpass (float alpha, Float2 input, Float2& state) noexcept
{
    const Float2 output = alpha * input + state;
    state = input - alpha * output;
    return output;
}
} // namespace

HalfBandOversampler::HalfBandOversampler()
{
    using Design = juce::dsp::FilterDesign<float>;
    coefficientsUp = coefficientsOf (Design::designIIRLowpassHalfBandPolyphaseAllpassMethod (transitionWidthUp, stopbandUpDb));
    coefficientsDown = coefficientsOf (Design::designIIRLowpassHalfBandPolyphaseAllpassMethod (transitionWidthDown, stopbandDownDb));
    jassert ((int) coefficientsUp.size() <= maxSections && (int) coefficientsDown.size() <= maxSections);

    // JUCE's stage splits its list in two halves, the larger first.
    directUp = (int) coefficientsUp.size() - (int) coefficientsUp.size() / 2;
    directDown = (int) coefficientsDown.size() - (int) coefficientsDown.size() / 2;

    // The latency: JUCE's own oversampler for the same design works it out.
    juce::dsp::Oversampling<float> reference (2, 1, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, false, false);
    latency = reference.getLatencyInSamples();
}

void HalfBandOversampler::initProcessing (size_t maxSamplesPerBlock)
{
    buffer.setSize (2, (int) (maxSamplesPerBlock * 2), false, false, true);
    reset();
}

void HalfBandOversampler::reset() noexcept
{
    std::fill (&statesUp[0][0], &statesUp[0][0] + 2 * maxSections, 0.0f);
    std::fill (&statesDown[0][0], &statesDown[0][0] + 2 * maxSections, 0.0f);
    delayDown[0] = delayDown[1] = 0.0f;
    buffer.clear();
}

juce::dsp::AudioBlock<float> HalfBandOversampler::processSamplesUp (const juce::dsp::AudioBlock<const float>& input) noexcept
{
    const auto numSamples = (int) input.getNumSamples();
    const bool stereo = input.getNumChannels() > 1;
    const float* left = input.getChannelPointer (0);
    const float* right = stereo ? input.getChannelPointer (1) : nullptr;
    float* upLeft = buffer.getWritePointer (0);
    float* upRight = buffer.getWritePointer (1);

    const int sections = (int) coefficientsUp.size();
    const float* alpha = coefficientsUp.data();
    Float2 state[maxSections];
    for (int n = 0; n < sections; ++n)
        state[n] = Float2 { statesUp[0][n], statesUp[1][n] };

    for (int i = 0; i < numSamples; ++i)
    {
        const Float2 x { left[i], stereo ? right[i] : 0.0f };

        Float2 even = x;
        for (int n = 0; n < directUp; ++n)
            even = allpass (alpha[n], even, state[n]);

        Float2 odd = x;
        for (int n = directUp; n < sections; ++n)
            odd = allpass (alpha[n], odd, state[n]);

        upLeft[2 * i] = even[0];
        upLeft[2 * i + 1] = odd[0];
        upRight[2 * i] = even[1];
        upRight[2 * i + 1] = odd[1];
    }

    for (int n = 0; n < sections; ++n)
    {
        statesUp[0][n] = state[n][0];
        statesUp[1][n] = state[n][1];
    }
    snapToZero (statesUp[0], sections);
    snapToZero (statesUp[1], sections);

    return juce::dsp::AudioBlock<float> (buffer).getSubBlock (0, (size_t) numSamples * 2);
}

void HalfBandOversampler::processSamplesDown (juce::dsp::AudioBlock<float>& output) noexcept
{
    const auto numSamples = (int) output.getNumSamples();
    const bool stereo = output.getNumChannels() > 1;
    float* left = output.getChannelPointer (0);
    float* right = stereo ? output.getChannelPointer (1) : nullptr;
    const float* upLeft = buffer.getReadPointer (0);
    const float* upRight = buffer.getReadPointer (1);

    const int sections = (int) coefficientsDown.size();
    const float* alpha = coefficientsDown.data();
    Float2 state[maxSections];
    for (int n = 0; n < sections; ++n)
        state[n] = Float2 { statesDown[0][n], statesDown[1][n] };
    Float2 delay { delayDown[0], delayDown[1] };

    for (int i = 0; i < numSamples; ++i)
    {
        Float2 direct { upLeft[2 * i], upRight[2 * i] };
        for (int n = 0; n < directDown; ++n)
            direct = allpass (alpha[n], direct, state[n]);

        Float2 delayed { upLeft[2 * i + 1], upRight[2 * i + 1] };
        for (int n = directDown; n < sections; ++n)
            delayed = allpass (alpha[n], delayed, state[n]);

        const Float2 y = (delay + direct) * 0.5f;
        delay = delayed;
        left[i] = y[0];
        if (stereo)
            right[i] = y[1];
    }

    for (int n = 0; n < sections; ++n)
    {
        statesDown[0][n] = state[n][0];
        statesDown[1][n] = state[n][1];
    }
    delayDown[0] = delay[0];
    delayDown[1] = delay[1];
    snapToZero (statesDown[0], sections);
    snapToZero (statesDown[1], sections);
}
