// Switching the engine rate (HQ) on the audio thread: once both rates have been prepared,
// preparing again for either allocates nothing, builds no table and does not sweep the
// delay memories. The memories start over lazily (what was not written since reads as
// silence); these tests hold that to the plain model, whose memories are really zeroed.

#include "ReferenceModel.h"
#include "TestSignals.h"

#include "engine/BbdChannel.h"
#include "engine/BbdLine.h"
#include "engine/EngineRandom.h"
#include "engine/EngineParameters.h"
#include "engine/SaturationStage.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace hollowtide::engine;

namespace
{
size_t countDifferentBits (const std::vector<float>& a, const std::vector<float>& b)
{
    size_t differing = 0;
    for (size_t i = 0; i < a.size(); ++i)
        differing += std::memcmp (&a[i], &b[i], sizeof (float)) != 0 ? 1 : 0;
    return differing;
}
} // namespace

TEST (RateSwitch, LineStartsOverAsAZeroedMemoryWould)
{
    // A small memory that wraps several times between switches, so that the read position
    // right after each switch lies in entries written before it.
    const auto& row = bbdChipTable[bbdChipNormal];
    constexpr float memoryMs = 1000.0f;

    BbdLine line;
    line.prepare (row, 16000.0);
    line.setMemoryLength (memoryMs);
    line.prepare (row, 8000.0);
    line.setMemoryLength (memoryMs);
    const auto bytes = line.memoryBytes();

    reference::BbdLine plain;
    plain.prepare (row, 8000.0);
    plain.setMemoryLength (memoryMs);

    line.setNoiseSeed (77);
    plain.setNoiseSeed (77);

    EngineRandom random (5);
    std::vector<float> ours, theirs;

    const auto run = [&] (float ms, int samples)
    {
        line.setDelayTime (ms, false);
        plain.setDelayTime (ms, false);
        for (int n = 0; n < samples; ++n)
        {
            const float x = random.nextFloat() - 0.5f;
            ours.push_back (line.processSample (x));
            theirs.push_back (plain.processSample (x));
        }
    };

    run (150.0f, 20000);

    struct Switch { const char* name; double rate; float ms; };
    const Switch switches[] {
        { "the same rate again", 8000.0, 150.0f },
        { "up to twice the rate", 16000.0, 250.0f },
        { "down again", 8000.0, 40.0f },
        { "down, longest delay", 8000.0, 310.0f },
    };

    for (const auto& s : switches)
    {
        line.prepare (row, s.rate);
        line.setMemoryLength (memoryMs);
        plain.prepare (row, s.rate);
        plain.setMemoryLength (memoryMs);

        EXPECT_EQ (line.memoryBytes(), bytes) << s.name << ": the memory was reallocated";
        EXPECT_EQ (line.getFilled(), 0) << s.name;

        const auto before = ours.size();
        run (s.ms, (int) (3.5 * s.rate * memoryMs * 0.001));

        const std::vector<float> a (ours.begin() + (long) before, ours.end());
        const std::vector<float> b (theirs.begin() + (long) before, theirs.end());
        EXPECT_EQ (countDifferentBits (a, b), 0u) << s.name;
        EXPECT_EQ (line.getFilled(), line.getSize()) << s.name << ": the memory has wrapped";
    }
}

TEST (RateSwitch, SaturationStageKeepsTheTablesOfTwoRates)
{
    SaturationStage stage;
    stage.prepare (96000.0);
    stage.prepare (48000.0);

    for (const double rate : { 96000.0, 48000.0, 96000.0 })
    {
        const auto* storage = stage.getClipper().getTable().data();
        stage.prepare (rate);
        EXPECT_EQ (stage.getClipper().getTable().data(), storage) << rate << ": the table was reallocated";

        SaturationStage fresh;
        fresh.prepare (rate);
        EXPECT_EQ (stage.getClipper().getTable(), fresh.getClipper().getTable()) << rate;
        EXPECT_EQ (stage.getClipper().getState(), fresh.getClipper().getState()) << rate;
        EXPECT_EQ (stage.getClipper().getG(), fresh.getClipper().getG()) << rate;
    }

    // A third rate replaces the rate used less recently (48 kHz here).
    stage.prepare (44100.0);
    EXPECT_TRUE (stage.holdsTableFor (96000.0));
    EXPECT_TRUE (stage.holdsTableFor (44100.0));
    EXPECT_FALSE (stage.holdsTableFor (48000.0));
}

TEST (RateSwitch, ChannelSwitchesAsThePlainModelDoes)
{
    // The channel runs past its 15 s memories at 48 kHz, switches to the HQ rate and back.
    // The switch back reads, right away, entries that held echoes before the switches: a
    // memory that was not started over correctly would bring them back.
    EngineParameters p;
    p.feedback = 0.9f;
    p.time = 0.8f;
    p.modulation = 0.5f;
    p.ducking = 0.3f;

    BbdChannel channel;
    channel.prepare (96000.0);
    channel.prepare (48000.0);
    const auto bytes = channel.memoryBytes();

    reference::BbdChannel plain;
    plain.prepare (48000.0);

    channel.setNoiseSeed (11);
    plain.setNoiseSeed (11);

    struct Phase { double rate; float seconds; };
    const Phase phases[] { { 48000.0, 16.0f }, { 96000.0, 1.0f }, { 48000.0, 1.5f }, { 48000.0, 1.0f } };

    unsigned seed = 1;
    bool first = true;

    for (const auto& phase : phases)
    {
        if (! first)
        {
            channel.prepare (phase.rate);
            plain.prepare (phase.rate);
            EXPECT_EQ (channel.memoryBytes(), bytes) << "the switch to " << phase.rate << " allocated";
        }
        first = false;

        ::applyChannelSettings (channel, p, false, {});
        reference::applyChannelSettings (plain, p, false, {});

        const auto input = makeTestSignal (TestSignal::plucks, phase.rate, (int) (phase.rate * phase.seconds), seed++);
        float largest = 0.0f;
        double energy = 0.0;

        for (const float x : input)
        {
            const float a = channel.processSample (x);
            const float b = plain.processSample (x);
            ASSERT_TRUE (std::isfinite (a));
            largest = std::max (largest, std::abs (a - b));
            energy += (double) a * a;
        }

        // The output stage's and the ducker's shortcuts are the only differences (see
        // EquivalenceTests); echoes left over from before the switch would be far larger.
        EXPECT_LE (largest, 1.0e-6f) << phase.rate;
        EXPECT_GT (energy, 1.0) << phase.rate;
    }
}
