/*
 * Doubles the sample rate of one or two channels with a polyphase half-band filter made of
 * first-order allpass sections, then halves it again. processSamplesUp sends each input sample
 * through two parallel allpass chains and interleaves their outputs into the upsampled buffers,
 * which the caller processes in place. processSamplesDown runs each pair back through two chains,
 * delays one branch by a sample and averages the two. Both directions keep per-channel section
 * states between blocks, so initProcessing must come first and each block's up call must precede
 * its down call.
 */
#include "engine/HalfBandOversampler.h"

#include "engine/Lanes.h"

#include <algorithm>
#include <cassert>
#include <utility>

namespace hollowtide::engine
{

namespace
{
/** A state below 1e-8 in magnitude becomes 0, as JUCE leaves its states after each call. */
void snapToZero (float* states, int count) noexcept
{
    // The test is negated so that NaN, which fails both comparisons, is also reset to 0.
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

HalfBandOversampler::HalfBandOversampler (Design design)
    : coefficientsUp (std::move (design.up)), coefficientsDown (std::move (design.down)), latency (design.latency)
{
    assert ((int) coefficientsUp.size() <= maxSections && (int) coefficientsDown.size() <= maxSections);

    // The direct path takes the larger half of each list.
    directUp = (int) coefficientsUp.size() - (int) coefficientsUp.size() / 2;
    directDown = (int) coefficientsDown.size() - (int) coefficientsDown.size() / 2;
}

void HalfBandOversampler::initProcessing (size_t maxSamplesPerBlock)
{
    // Each buffer holds twice the block length, since every input sample yields two upsampled
    // samples; blocks must not exceed maxSamplesPerBlock.
    for (auto& channel : upsampled)
        channel.resize (maxSamplesPerBlock * 2);
    reset();
}

void HalfBandOversampler::reset() noexcept
{
    std::fill (&statesUp[0][0], &statesUp[0][0] + 2 * maxSections, 0.0f);
    std::fill (&statesDown[0][0], &statesDown[0][0] + 2 * maxSections, 0.0f);
    delayDown[0] = delayDown[1] = 0.0f;
    for (auto& channel : upsampled)
        std::fill (channel.begin(), channel.end(), 0.0f);
}

void HalfBandOversampler::processSamplesUp (const float* left, const float* right, int numSamples) noexcept
{
    const bool stereo = right != nullptr;
    float* upLeft = upsampled[0].data();
    float* upRight = upsampled[1].data();

    const int sections = (int) coefficientsUp.size();
    const float* alpha = coefficientsUp.data();
    // States are copied into locals for the loop and written back afterwards, so the members are
    // read and written once per block.
    Float2 state[maxSections];
    for (int n = 0; n < sections; ++n)
        state[n] = Float2 { statesUp[0][n], statesUp[1][n] };

    for (int i = 0; i < numSamples; ++i)
    {
        // Without a right input, the second lane runs on silence, so the paired arithmetic is the
        // same for mono.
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
}

void HalfBandOversampler::processSamplesDown (float* left, float* right, int numSamples) noexcept
{
    const bool stereo = right != nullptr;
    const float* upLeft = upsampled[0].data();
    const float* upRight = upsampled[1].data();

    const int sections = (int) coefficientsDown.size();
    const float* alpha = coefficientsDown.data();
    Float2 state[maxSections];
    for (int n = 0; n < sections; ++n)
        state[n] = Float2 { statesDown[0][n], statesDown[1][n] };
    // One-sample delay of the second branch, carried across blocks so the output stays continuous
    // at block boundaries.
    Float2 delay { delayDown[0], delayDown[1] };

    for (int i = 0; i < numSamples; ++i)
    {
        Float2 direct { upLeft[2 * i], upRight[2 * i] };
        for (int n = 0; n < directDown; ++n)
            direct = allpass (alpha[n], direct, state[n]);

        Float2 delayed { upLeft[2 * i + 1], upRight[2 * i + 1] };
        for (int n = directDown; n < sections; ++n)
            delayed = allpass (alpha[n], delayed, state[n]);

        // The previous sample's second-branch output is added to this sample's direct output, and
        // the sum of the two allpass branches is halved so the passband keeps unit gain.
        const Float2 y = (delay + direct) * 0.5f;
        delay = delayed;
        left[i] = y[0];
        // In mono, only the left output is written.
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

} // namespace hollowtide::engine
