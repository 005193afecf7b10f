// The factory bank shipped in presets/Factory: complete, in the plug-in's own file format,
// and every preset playable at ordinary levels.
#include "TempHome.h"

#include "presets/KP_PresetLibrary.h"
#include "shell/HollowtideAudioProcessor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// The shipped bank in the source tree, at the path the build defines.
juce::File factoryFolder() { return juce::File (HOLLOWTIDE_FACTORY_PRESETS); }

juce::Array<juce::File> factoryPresets()
{
    // Sorted so that every run goes through the presets in the same order.
    auto files = factoryFolder().findChildFiles (juce::File::findFiles, false, "*.ovp");
    files.sort();
    return files;
}

/** A few plucked strings (Karplus-Strong) at a guitar's level, stereo. */
juce::AudioBuffer<float> plucks (double rate, double seconds)
{
    // Stereo, with the length in samples rounded down. The buffer is cleared because each string
    // is added on top.
    juce::AudioBuffer<float> out (2, (int) (rate * seconds));
    out.clear();
    // The fixed seed makes the same buffer on every run.
    juce::Random random (7);
    // Frequencies of the seven strings, in Hz.
    const double notes[] = { 82.41, 110.0, 146.83, 196.0, 246.94, 329.63, 440.0 };

    for (int k = 0; k < 7; ++k)
    {
        // One delay line per string, one period long. At 48000 Hz the lowest note gives 48000 /
        // 82.41 ≈ 582.5, which rounds to 582 samples.
        const auto period = (int) std::lround (rate / notes[k]);
        std::vector<float> line ((size_t) period);
        // Filled with noise in [-1, 1), the starting burst of the pluck.
        for (auto& s : line)
            s = random.nextFloat() * 2.0f - 1.0f;

        // Each string starts a quarter second after the one before. The last starts at 1.5 s,
        // within the 2.5 s the tests ask for.
        const auto start = (int) (rate * 0.25 * k);
        for (int n = start, i = 0; n < out.getNumSamples(); ++n, i = (i + 1) % period)
        {
            const auto y = line[(size_t) i];
            // Each sample is replaced by the mean of itself and the next one, times 0.996. The
            // loop loses treble and level on every pass, so the string dies away.
            line[(size_t) i] = 0.996f * 0.5f * (y + line[(size_t) ((i + 1) % period)]);
            // Left and right gains differ, so the two channels are not identical.
            out.addSample (0, n, 0.18f * y);
            out.addSample (1, n, 0.15f * y);
        }
    }
    return out;
}

/** White noise at about -20 dBFS RMS. */
juce::AudioBuffer<float> noise (double rate, double seconds)
{
    juce::AudioBuffer<float> out (2, (int) (rate * seconds));
    juce::Random random (11);
    for (int ch = 0; ch < 2; ++ch)
        for (int n = 0; n < out.getNumSamples(); ++n)
            out.setSample (ch, n, 0.17f * (random.nextFloat() * 2.0f - 1.0f));
    return out;
}

// What play measures: the largest absolute sample, the RMS over both channels, and whether any
// sample was NaN or infinite.
struct Levels
{
    float peak = 0.0f;
    double rms = 0.0;
    bool finite = true;
};

/** Runs input and then as much silence through a fresh processor holding the preset. */
Levels play (const juce::File& preset, const juce::AudioBuffer<float>& input, double tailSeconds)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;

    // A new processor on each call, so nothing from the previous preset or input remains in its
    // state.
    HollowtideAudioProcessor processor;
    // The preset is loaded before prepareToPlay is called.
    processor.loadPresetFile (preset);
    processor.prepareToPlay (rate, blockSize);

    // The silent tail lets an echo that continues after the input ends show up in the levels.
    const auto total = input.getNumSamples() + (int) (rate * tailSeconds);
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    Levels levels;
    double sum = 0.0;

    for (int position = 0; position < total; position += blockSize)
    {
        block.clear();
        // This goes negative once the input is used up, which skips the copy and leaves the
        // cleared block as silence. With 2.5 s at 48000 Hz (120000 samples), the block at 119808
        // gets 192 samples and the next block gets none.
        const auto available = juce::jmin (blockSize, input.getNumSamples() - position);
        for (int ch = 0; ch < 2 && available > 0; ++ch)
            block.copyFrom (ch, 0, input, ch, position, available);

        processor.processBlock (block, midi);

        for (int ch = 0; ch < 2; ++ch)
            for (int n = 0; n < blockSize; ++n)
            {
                const auto s = block.getSample (ch, n);
                // Once false, it stays false.
                levels.finite = levels.finite && std::isfinite (s);
                levels.peak = juce::jmax (levels.peak, std::abs (s));
                sum += (double) s * s;
            }
    }

    levels.rms = std::sqrt (sum / (2.0 * total));
    return levels;
}
} // namespace

TEST (FactoryPresets, BankIsComplete)
{
    const auto files = factoryPresets();
    // The bank must hold at least 24 presets.
    EXPECT_GE (files.size(), 24);

    const auto init = factoryFolder().getChildFile ("00 - INIT.ovp");
    ASSERT_TRUE (init.existsAsFile());

    // The init preset holds the plug-in's defaults.
    TempHome home;
    HollowtideAudioProcessor processor;
    for (auto* parameter : processor.getParameters())
        parameter->setValueNotifyingHost (parameter->getDefaultValue() > 0.5f ? 0.0f : 1.0f);
    processor.loadPresetFile (init);
    EXPECT_EQ (processor.getPresetSession().getName(), "00 - INIT");
    for (auto* parameter : processor.getParameters())
    {
        // HQ is left out of the comparison, because preset files written by the plug-in carry no
        // HQ attribute.
        if (parameter != processor.getParameterByID ("HQ"))
        {
            EXPECT_EQ (parameter->getValue(), parameter->getDefaultValue()) << parameter->getName (64);
        }
    }
}

TEST (FactoryPresets, FilesAreWhatThePlugInWrites)
{
    TempHome home;
    // One processor serves the whole bank, so each preset is loaded over the previous one.
    HollowtideAudioProcessor processor;

    for (const auto& file : factoryPresets())
    {
        SCOPED_TRACE (file.getFileName());
        processor.loadPresetFile (file);
        EXPECT_EQ (processor.getPresetSession().getName(), file.getFileNameWithoutExtension());

        for (auto* parameter : processor.getParameters())
            EXPECT_TRUE (parameter->getValue() >= 0.0f && parameter->getValue() <= 1.0f) << parameter->getName (64);

        // Loaded and saved again, a preset comes out byte for byte the same.
        const auto copy = home.folder().getChildFile (file.getFileName());
        // The copy is saved into the temporary home under the same file name, then compared with
        // the shipped bytes.
        ASSERT_TRUE (processor.savePresetFile (copy));
        juce::MemoryBlock original, written;
        file.loadFileAsData (original);
        copy.loadFileAsData (written);
        EXPECT_TRUE (original == written) << "written:\n" << copy.loadFileAsString();
    }
}

TEST (FactoryPresets, EveryPresetPlaysAtOrdinaryLevels)
{
    TempHome home;
    // The inputs are made once and reused for every preset.
    const auto guitar = plucks (48000.0, 2.5);
    const auto hiss = noise (48000.0, 1.0);

    for (const auto& file : factoryPresets())
    {
        SCOPED_TRACE (file.getFileName());

        for (const auto* input : { &guitar, &hiss })
        {
            // Each input is followed by 1.5 s of silence.
            const auto levels = play (file, *input, 1.5);
            const auto peakDb = juce::Decibels::gainToDecibels (levels.peak);
            const auto rmsDb = juce::Decibels::gainToDecibels ((float) levels.rms);

            EXPECT_TRUE (levels.finite);
            // The peak must stay below -1 dBFS, about 0.891 as a linear gain.
            EXPECT_LT (peakDb, -1.0f) << "near or into the output clipper";
            // The RMS must stay above -45 dBFS, about 0.0056, so the preset must pass sound
            // through.
            EXPECT_GT (rmsDb, -45.0f) << "silent";
        }
    }
}
