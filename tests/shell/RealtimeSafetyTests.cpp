// The audio thread must never allocate: every operator new is counted while a block
// is processed.
#include "AllocationCounter.h"
#include "TempHome.h"

#include "shell/HollowtideAudioProcessor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <thread>
#include <vector>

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

/** A host that automates HQ on its audio thread: the delay memories of the other rate are
    made on the engine memory worker's thread while the output fades, the switch waits at
    the dry signal until they are there, and the memories given up are freed off the audio
    thread. Neither switch allocates on the audio thread; the instance holds the memories of
    the rate in use alone (twice as large with HQ), and once the worker has freed HQ's, no
    more than before HQ was switched on. */
TEST_F (RealtimeSafetyTest, HqAutomatedOnTheAudioThreadTakesAndGivesBackItsMemory)
{
    using BbdChannel = HollowtideAudioProcessor::BbdChannel;
    processor.prepareToPlay (48000.0, 512);

    const auto lineBytes = [this]
    {
        std::vector<size_t> bytes;
        for (int c = 0; c < 2; ++c)
            for (const auto& line : processor.getChannel (c).lines)
                bytes.push_back (line.memoryBytes());
        return bytes;
    };
    const auto bytesAt = [] (double rate) { return std::vector<size_t> (4, (size_t) BbdChannel::memoryEntriesFor (rate) * sizeof (float)); };

    ASSERT_EQ (lineBytes(), bytesAt (48000.0));
    const auto before = processor.engineMemoryBytes();

    std::vector<size_t> whileOn;
    int blocksToSwitch[2] {};
    bool switched[2] {};
    allocationsWhileCounting = 0;

    std::thread audioThread ([&]
    {
        juce::Random random (5);
        juce::AudioBuffer<float> buffer (2, 512);

        for (int i = 0; i < 2; ++i)
        {
            const bool on = i == 0;
            processor.getParameterByID ("HQ")->setValue (on ? 1.0f : 0.0f);

            for (int block = 0; block < 2000 && processor.isHqActive() != on; ++block)
            {
                for (int ch = 0; ch < 2; ++ch)
                    for (int n = 0; n < 512; ++n)
                        buffer.setSample (ch, n, 0.5f * (random.nextFloat() - 0.5f));

                countingAllocations = true;
                processor.processBlock (buffer, midi);
                countingAllocations = false;
                blocksToSwitch[i] = block + 1;
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }

            switched[i] = processor.isHqActive() == on;
            if (on)
                whileOn = lineBytes();
        }
    });
    audioThread.join();

    EXPECT_EQ (allocationsWhileCounting.load(), 0);
    EXPECT_TRUE (switched[0]) << "HQ never came on";
    EXPECT_TRUE (switched[1]) << "HQ never went off";
    EXPECT_EQ (whileOn, bytesAt (96000.0));
    std::cout << "blocks to the switch on: " << blocksToSwitch[0] << ", off: " << blocksToSwitch[1] << std::endl;

    for (int wait = 0; wait < 2000 && processor.holdsGivenBackMemory(); ++wait)
        juce::Thread::sleep (1);

    EXPECT_EQ (lineBytes(), bytesAt (48000.0));
    EXPECT_EQ (processor.engineMemoryBytes(), before) << "HQ's memories were not given back";
}
