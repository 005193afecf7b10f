// The HQ oversampler (the engine's, with the design the shell takes from JUCE) against
// JUCE's own: the same samples, bit for bit.
#include "engine/HalfBandOversampler.h"
#include "shell/HalfBandDesign.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <cstring>

namespace
{
using Block = juce::dsp::AudioBlock<float>;
using ConstBlock = juce::dsp::AudioBlock<const float>;

bool sameBits (float a, float b)
{
    return std::memcmp (&a, &b, sizeof a) == 0;
}
} // namespace

TEST (HalfBandOversampler, GivesTheSamplesOfJucesOversamplerBitForBit)
{
    // Stereo and mono; blocks of every length up to the prepared size; loud noise, then
    // a quiet signal whose filter states decay into the range JUCE snaps to zero at the
    // end of each block, then silence, a reset, and noise again. Between up and down the
    // oversampled signal is shaped the same way in both, as the engine would shape it.
    constexpr int maxBlock = 512;

    for (const int channels : { 2, 1 })
    {
        juce::dsp::Oversampling<float> theirs (2, 1, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, false, false);
        hollowtide::engine::HalfBandOversampler ours (hqHalfBandDesign());
        theirs.initProcessing (maxBlock);
        ours.initProcessing (maxBlock);
        ASSERT_EQ (ours.getLatencyInSamples(), theirs.getLatencyInSamples());

        juce::Random random (7 + channels);
        int mismatches = 0;

        for (int block = 0; block < 600; ++block)
        {
            if (block == 400)
            {
                theirs.reset();
                ours.reset();
            }

            const int length = 1 + (block * 37) % maxBlock;
            const float level = block < 150 ? 0.8f : (block < 250 ? 1.0e-7f : (block < 330 ? 0.0f : 0.3f));
            juce::AudioBuffer<float> input (channels, length);
            for (int c = 0; c < channels; ++c)
                for (int n = 0; n < length; ++n)
                    input.setSample (c, n, level * (2.0f * random.nextFloat() - 1.0f));

            auto upTheirs = theirs.processSamplesUp (ConstBlock (input));
            ours.processSamplesUp (input.getReadPointer (0), channels > 1 ? input.getReadPointer (1) : nullptr, length);
            ASSERT_EQ (upTheirs.getNumSamples(), (size_t) length * 2);

            for (int c = 0; c < channels; ++c)
            {
                float* const upOurs = ours.getUpsampled (c);
                for (size_t n = 0; n < upTheirs.getNumSamples(); ++n)
                {
                    mismatches += sameBits (upOurs[n], upTheirs.getSample (c, (int) n)) ? 0 : 1;
                    const float shaped = std::tanh (1.5f * upTheirs.getSample (c, (int) n));
                    upTheirs.setSample (c, (int) n, shaped);
                    upOurs[n] = shaped;
                }
            }

            juce::AudioBuffer<float> downTheirs (channels, length), downOurs (channels, length);
            Block theirsOut (downTheirs);
            theirs.processSamplesDown (theirsOut);
            ours.processSamplesDown (downOurs.getWritePointer (0), channels > 1 ? downOurs.getWritePointer (1) : nullptr, length);

            for (int c = 0; c < channels; ++c)
                for (int n = 0; n < length; ++n)
                    mismatches += sameBits (downOurs.getSample (c, n), downTheirs.getSample (c, n)) ? 0 : 1;
        }

        EXPECT_EQ (mismatches, 0) << channels << " channel(s)";
    }
}
