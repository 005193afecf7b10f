// The audio thread must never allocate: every operator new is counted while a block
// is processed.
#include "AllocationCounter.h"
#include "TempHome.h"

#include "shell/HollowtideAudioProcessor.h"

#include <gtest/gtest.h>

namespace
{
class RealtimeSafetyTest : public ::testing::Test
{
protected:
    TempHome home;
    HollowtideAudioProcessor processor;
    juce::MidiBuffer midi;

    struct PlayHead final : juce::AudioPlayHead
    {
        double bpm = 120.0;
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setBpm (bpm);
            info.setIsPlaying (true);
            info.setPpqPosition (1.0);
            return info;
        }
    } playHead;

    /** Processes one block with allocation counting on and checks the output is finite,
        bounded and free of subnormals. */
    void processCounted (juce::AudioBuffer<float>& buffer)
    {
        countingAllocations = true;
        processor.processBlock (buffer, midi);
        countingAllocations = false;

        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int n = 0; n < buffer.getNumSamples(); ++n)
            {
                const auto x = buffer.getSample (ch, n);
                ASSERT_TRUE (std::isfinite (x));
                ASSERT_NE (std::fpclassify (x), FP_SUBNORMAL);
                ASSERT_LT (std::abs (x), 1.7f * 15.85f + 1.0f) << "the output clipper times the largest output gain, plus dry";
            }
    }
};
} // namespace

TEST_F (RealtimeSafetyTest, ProcessingNeverAllocates)
{
    // Only prepareToPlay may allocate: counting starts with the very first block, and
    // covers HQ switches (the engine changes rate), tempo changes with sync on, every
    // other parameter, and blocks longer than announced.
    processor.setPlayHead (&playHead);
    processor.prepareToPlay (48000.0, 512);

    juce::Random random (1);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::AudioBuffer<float> oversized (2, 1700);

    const auto fill = [&random] (juce::AudioBuffer<float>& b)
    {
        for (int ch = 0; ch < b.getNumChannels(); ++ch)
            for (int n = 0; n < b.getNumSamples(); ++n)
                b.setSample (ch, n, 0.5f * (random.nextFloat() - 0.5f));
    };

    auto* hq = processor.getParameterByID ("HQ");
    auto* power = processor.getParameterByID ("POWER");

    struct Phase
    {
        const char* name;
        int blocks;
        int hqEvery;       // HQ toggles every this many blocks (0: never)
        int tempoEvery;    // a new host tempo every this many blocks
        bool syncOn;       // ESYNC held on, so that every tempo change re-times the delay
        bool anyParameter; // random automation of the other fifteen parameters
    };
    const Phase phases[] {
        { "every parameter, HQ switching", 600, 7, 50, false, true },
        { "tempo changes with sync on, HQ switching", 200, 13, 1, true, false },
        { "HQ held on, feedback automated", 100, 0, 25, false, false },
    };

    int blockNumber = 0;
    for (const auto& phase : phases)
    {
        SCOPED_TRACE (phase.name);
        if (phase.syncOn)
        {
            processor.getParameterByID ("ESYNC")->setValueNotifyingHost (1.0f);
            processor.getParameterByID ("DUCK")->setValueNotifyingHost (0.5f);
        }
        if (phase.hqEvery == 0)
            hq->setValueNotifyingHost (1.0f);

        allocationsWhileCounting = 0;
        int switches = 0;
        for (int block = 0; block < phase.blocks; ++block, ++blockNumber)
        {
            // Automation between blocks, as a host sends it.
            if (phase.anyParameter)
            {
                auto* parameter = processor.getParameters()[1 + random.nextInt (15)];
                parameter->setValueNotifyingHost (parameter == power ? 1.0f : random.nextFloat());
                if (phase.syncOn)
                    processor.getParameterByID ("ESYNC")->setValueNotifyingHost (1.0f);
            }
            else
            {
                processor.getParameterByID ("EFBK")->setValueNotifyingHost (random.nextFloat());
            }

            if (phase.hqEvery > 0 && block % phase.hqEvery == 0)
            {
                hq->setValueNotifyingHost (hq->getValue() < 0.5f ? 1.0f : 0.0f);
                ++switches;
            }
            if (block % phase.tempoEvery == 0)
                playHead.bpm = 60.0 + random.nextInt (120);

            auto& target = blockNumber % 10 == 0 ? oversized : buffer;
            fill (target);
            processCounted (target);
            ASSERT_EQ (processor.isHqActive(), hq->getValue() >= 0.5f);
            if (phase.syncOn)
                ASSERT_EQ (processor.getHostTempo(), (int) playHead.bpm);
        }
        EXPECT_EQ (allocationsWhileCounting.load(), 0);
        EXPECT_EQ (switches, phase.hqEvery > 0 ? (phase.blocks + phase.hqEvery - 1) / phase.hqEvery : 0);
    }
    processor.setPlayHead (nullptr);
}

TEST_F (RealtimeSafetyTest, TheCounterSeesBothKindsOfAllocation)
{
    allocationsWhileCounting = 0;
    countingAllocations = true;
    juce::HeapBlock<float> block (1000);
    auto vector = std::make_unique<std::vector<int>> (100);
    countingAllocations = false;
    EXPECT_GE (allocationsWhileCounting.load(), 2);
}
