#include "TempHome.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

namespace
{
struct RunResult
{
    int exitCode = -1;
    juce::String output;
};

class RenderToolTest : public ::testing::Test
{
protected:
    TempHome home;

    RunResult run (juce::StringArray args)
    {
        args.insert (0, HOLLOWTIDE_RENDER_EXE);
        juce::ChildProcess process;
        RunResult result;
        if (! process.start (args, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
            return result;
        result.output = process.readAllProcessOutput();
        process.waitForProcessToFinish (120000);
        result.exitCode = (int) process.getExitCode();
        return result;
    }

    std::unique_ptr<juce::AudioFormatReader> open (const juce::File& file)
    {
        juce::WavAudioFormat wav;
        return std::unique_ptr<juce::AudioFormatReader> (wav.createReaderFor (file.createInputStream().release(), true));
    }

    juce::File writeWav (const juce::String& name, int channels, double rate, int length)
    {
        auto file = home.folder().getChildFile (name);
        juce::AudioBuffer<float> buffer (channels, length);
        buffer.clear();
        for (int ch = 0; ch < channels; ++ch)
            buffer.setSample (ch, 100, 0.5f);
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (file.createOutputStream().release(), rate, (unsigned) channels, 24, {}, 0));
        writer->writeFromAudioSampleBuffer (buffer, 0, length);
        return file;
    }
};
} // namespace

TEST_F (RenderToolTest, RendersTheDemoPhrase)
{
    const auto out = home.folder().getChildFile ("demo.wav");
    const auto result = run ({ "-o", out.getFullPathName(), "--tail", "1" });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    EXPECT_TRUE (result.output.contains ("built-in demo phrase")) << result.output;
    EXPECT_TRUE (result.output.contains ("peak:")) << result.output;
    EXPECT_TRUE (result.output.contains ("latency:")) << result.output;

    auto reader = open (out);
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->sampleRate, 48000.0);
    EXPECT_EQ (reader->lengthInSamples, 7 * 48000);

    juce::AudioBuffer<float> audio (2, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    EXPECT_GT (audio.getMagnitude (0, audio.getNumSamples()), 0.01f);
}

TEST_F (RenderToolTest, RendersAMonoFileWithSettings)
{
    const auto in = writeWav ("mono.wav", 1, 44100.0, 4410);
    const auto result = run ({ in.getFullPathName(), "--value", "IGAIN=-6", "--set", "EFBK=0.25", "--tail", "0.5", "--block", "100" });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    EXPECT_TRUE (result.output.contains ("IGAIN=-6.0 dB")) << result.output;
    EXPECT_TRUE (result.output.contains ("EFBK=25.0 %")) << result.output;

    auto reader = open (home.folder().getChildFile ("mono-hollowtide.wav"));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->numChannels, 1u);
    EXPECT_EQ (reader->sampleRate, 44100.0);
    EXPECT_EQ (reader->lengthInSamples, 4410 + 22050);
}

TEST_F (RenderToolTest, LoadsAPreset)
{
    const auto preset = home.folder().getChildFile ("Warm.ovp");
    preset.replaceWithText ("<Hollowtide_Preset presetName=\"Warm\" Feedback=\"0.6\"/>");
    const auto result = run ({ "--preset", preset.getFullPathName(), "-o", home.folder().getChildFile ("p.wav").getFullPathName(), "--tail", "0" });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    EXPECT_TRUE (result.output.contains ("(\"Warm\")")) << result.output;
    EXPECT_TRUE (result.output.contains ("EFBK=60.0 %")) << result.output;
}

TEST_F (RenderToolTest, BadInputGivesOneLineErrorAndNonZeroExit)
{
    const auto notAudio = home.folder().getChildFile ("notes.wav");
    notAudio.replaceWithText ("this is not a wav file");
    const auto input = writeWav ("in.wav", 2, 48000.0, 480);
    const auto input3 = writeWav ("three.wav", 3, 48000.0, 480);
    const auto notPreset = home.folder().getChildFile ("bad.ovp");
    notPreset.replaceWithText ("<Other/>");

    struct Case { const char* description; juce::StringArray args; const char* message; };
    const Case cases[] = {
        { "missing file", { home.folder().getChildFile ("nope.wav").getFullPathName() }, "input file not found" },
        { "not audio", { notAudio.getFullPathName() }, "cannot read" },
        { "too many channels", { input3.getFullPathName() }, "unsupported channel count" },
        { "unknown parameter", { "--set", "FOO=1" }, "unknown parameter ID \"FOO\"" },
        { "value not a number", { "--set", "EFBK=lots" }, "is not a number" },
        { "normalised value out of range", { "--set", "EFBK=40" }, "normalised value" },
        { "range value out of range", { "--value", "IGAIN=30" }, "IGAIN takes -24 to 24 dB" },
        { "no assignment", { "--set", "EFBK" }, "expected ID=value" },
        { "block not a number", { "--block", "big" }, "--block needs a number" },
        { "rate mismatch", { input.getFullPathName(), "--rate", "44100" }, "would need resampling" },
        { "overwriting the input", { input.getFullPathName(), "-o", input.getFullPathName() }, "refusing to overwrite" },
        { "missing preset", { "--preset", "/nonexistent/x.ovp" }, "preset file not found" },
        { "not a preset", { "--preset", notPreset.getFullPathName() }, "is not a Hollowtide preset" },
        { "unknown option", { "--frobnicate" }, "unknown option" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        juce::MemoryBlock before;
        input.loadFileAsData (before);
        const auto result = run (c.args);
        EXPECT_NE (result.exitCode, 0);
        EXPECT_TRUE (result.output.contains (c.message)) << result.output;
        EXPECT_EQ (juce::StringArray::fromLines (result.output.trim()).size(), 1) << result.output;
        juce::MemoryBlock after;
        input.loadFileAsData (after);
        EXPECT_TRUE (after == before) << "the input is never changed";
    }
}

TEST_F (RenderToolTest, ADamagedSettingsFileSurvivesARender)
{
    const juce::String damaged = "<ORVPLG_1416705143_Plugin_Settings pluginName=\"Hollowtide\" settingsVersion=\"3\""
                                 " presetsPath=\"/Tom & Jerry/\" newsfeedDisabled=\"1\" savedWidth=\"1200\"/>";
    home.settingsFolder().createDirectory();
    ASSERT_TRUE (home.settingsFile().replaceWithText (damaged));

    const auto result = run ({ "-o", home.folder().getChildFile ("d.wav").getFullPathName(), "--tail", "0" });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    const auto backups = home.settingsFolder().findChildFiles (juce::File::findFiles, false, "Hollowtide.ovs.damaged-*");
    ASSERT_EQ (backups.size(), 1);
    EXPECT_EQ (backups[0].loadFileAsString(), damaged) << "the user's file is kept";
}
