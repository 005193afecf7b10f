/*
 * End-to-end tests of the render command-line tool: each test builds its input files, presets or
 * settings in the fixture's temporary home, runs the executable through run and checks the exit
 * code, the text it prints and the files it leaves. Errors are expected as a single line with a
 * non-zero exit, and several tests check that inputs, earlier outputs, links, pipes and settings
 * survive both failure and success. The read-only and disk-full cases mount a real tmpfs through
 * SmallDisk and skip themselves when mounting is not permitted.
 */
#include "RenderToolTest.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <sys/stat.h>


TEST_F (RenderToolTest, RendersTheDemoPhrase)
{
    const auto out = home.folder().getChildFile ("demo.wav");
    // No input file is given, so the tool falls back to its built-in demo phrase, as the printed
    // text confirms.
    const auto result = run ({ "-o", out.getFullPathName(), "--tail", "1" });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    EXPECT_TRUE (result.output.contains ("built-in demo phrase")) << result.output;
    EXPECT_TRUE (result.output.contains ("peak:")) << result.output;
    EXPECT_TRUE (result.output.contains ("latency:")) << result.output;

    auto reader = open (out);
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->sampleRate, 48000.0);
    // 7 × 48000 = 336000 frames: the phrase plus the 1 s tail asked for, at 48 kHz.
    EXPECT_EQ (reader->lengthInSamples, 7 * 48000);

    juce::AudioBuffer<float> audio (2, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    // Any sample above 0.01 in magnitude shows the render is not silent.
    EXPECT_GT (audio.getMagnitude (0, audio.getNumSamples()), 0.01f);
}

TEST_F (RenderToolTest, RendersAMonoFileWithSettings)
{
    const auto in = writeWav ("mono.wav", 1, 44100.0, 4410);
    // --value takes plain units (-6 dB) while --set takes a normalised 0 to 1 value, which the
    // tool prints back as 25.0 %.
    const auto result = run ({ in.getFullPathName(), "--value", "IGAIN=-6", "--set", "EFBK=0.25", "--tail", "0.5", "--block", "100" });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    EXPECT_TRUE (result.output.contains ("IGAIN=-6.0 dB")) << result.output;
    EXPECT_TRUE (result.output.contains ("EFBK=25.0 %")) << result.output;

    // With no -o the output lands beside the input, named after it with a -hollowtide suffix.
    auto reader = open (home.folder().getChildFile ("mono-hollowtide.wav"));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->numChannels, 1u);
    EXPECT_EQ (reader->sampleRate, 44100.0);
    // 4410 input frames plus a 0.5 s tail, 0.5 × 44100 = 22050; the mono layout and the input's
    // rate are kept.
    EXPECT_EQ (reader->lengthInSamples, 4410 + 22050);
}

TEST_F (RenderToolTest, LoadsAPreset)
{
    const auto preset = home.folder().getChildFile ("Warm.ovp");
    // The preset's Feedback of 0.6 must show up as EFBK at 60.0 %, and its name must appear in the
    // printout.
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
    // EFBK=40 fails as a normalised value outside 0 to 1, while IGAIN=30 fails against the -24 to
    // 24 dB range; the rate case fails because 44100 differs from the input's 48000.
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
        // The input's bytes are compared before and after every run, so even a refused overwrite
        // of the input must leave it byte for byte the same.
        input.loadFileAsData (before);
        const auto result = run (c.args);
        EXPECT_NE (result.exitCode, 0);
        EXPECT_TRUE (result.output.contains (c.message)) << result.output;
        // Trimming first drops the trailing newline, so exactly one printed line is counted.
        EXPECT_EQ (juce::StringArray::fromLines (result.output.trim()).size(), 1) << result.output;
        juce::MemoryBlock after;
        input.loadFileAsData (after);
        EXPECT_TRUE (after == before) << "the input is never changed";
    }
}

TEST_F (RenderToolTest, HqSetOnTheCommandLineStaysOn)
{
    // With the factory bank installed the plug-in loads its init preset at construction;
    // neither that nor a preset given to the tool may switch HQ back off.
    ASSERT_TRUE (juce::File (HOLLOWTIDE_FACTORY_PRESETS).copyDirectoryTo (home.presetsFolder().getChildFile ("Factory")));
    const auto preset = juce::File (HOLLOWTIDE_FACTORY_PRESETS).getChildFile ("07 Canyon.ovp");
    const auto in = writeWav ("hq.wav", 2, 48000.0, 4800);

    struct Case { const char* description; juce::StringArray args; };
    const Case cases[] = {
        { "init preset only", { in.getFullPathName(), "--set", "HQ=1" } },
        { "with a preset", { in.getFullPathName(), "--preset", preset.getFullPathName(), "--set", "HQ=1" } },
        { "demo phrase with a preset", { "--preset", preset.getFullPathName(), "--value", "HQ=1" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        auto args = c.args;
        // Every case renders into the same output file, replaced each time, with a 0.2 s tail.
        args.addArray ({ "--tail", "0.2", "-o", home.folder().getChildFile ("hq-out.wav").getFullPathName() });
        const auto result = run (args);
        ASSERT_EQ (result.exitCode, 0) << result.output;
        EXPECT_TRUE (result.output.contains (" HQ=On ")) << result.output;

        // The text after the first latency: is trimmed and getIntValue reads its leading integer,
        // so "latency: 12 samples" gives 12; a missing label gives an empty string and 0, failing
        // the check.
        const auto latencyLine = result.output.fromFirstOccurrenceOf ("latency:", false, false).trim();
        EXPECT_GT (latencyLine.getIntValue(), 0) << "HQ announces the oversampler's latency: " << result.output;
    }
}

TEST_F (RenderToolTest, NeverRemovesOrReplacesWhatIsNotARegularFile)
{
    const auto folder = home.folder().getChildFile ("outputs");
    folder.createDirectory();
    const auto target = folder.getChildFile ("kept.wav");
    target.replaceWithText ("the file a link points to");

    const auto fifo = folder.getChildFile ("pipe.wav");
    // Opening a FIFO for writing blocks until a reader opens it, so a render into it would hang
    // rather than fail.
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    const auto link = folder.getChildFile ("link.wav");
    ASSERT_TRUE (target.createSymbolicLink (link, false));

    const auto isFifo = [] (const juce::File& file)
    {
        // lstat does not follow links, so the entry itself is tested rather than what it points
        // to.
        struct stat info;
        return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISFIFO (info.st_mode);
    };

    for (const auto& output : { fifo, link })
    {
        SCOPED_TRACE (output.getFileName());
        // Both the FIFO and the symbolic link must be refused with exit code 1 and a single line.
        const auto result = run ({ "-o", output.getFullPathName(), "--tail", "0" });
        EXPECT_EQ (result.exitCode, 1) << result.output;
        EXPECT_TRUE (result.output.contains ("not a regular file")) << result.output;
        EXPECT_EQ (juce::StringArray::fromLines (result.output.trim()).size(), 1) << result.output;
    }

    // Afterwards each entry must be unchanged: the pipe still a pipe, the link still pointing at
    // the same target, and the target's text intact.
    EXPECT_TRUE (isFifo (fifo));
    EXPECT_TRUE (link.isSymbolicLink());
    EXPECT_EQ (link.getLinkedTarget(), target);
    EXPECT_EQ (target.loadFileAsString(), "the file a link points to");
    // Exactly kept.wav, pipe.wav and link.wav remain, and the second count, taken without ignoring
    // hidden entries and matching .*, shows no hidden leftover either.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories + juce::File::ignoreHiddenFiles, "*"), 3)
        << "and nothing is left behind";
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, ".*"), 0);
}

namespace
{
/** A tmpfs mounted for the test's lifetime: a disk that fills up, or refuses writes, for real. */
class SmallDisk
{
public:
    SmallDisk (const juce::File& folderToUse, const char* options) : folder (folderToUse)
    {
        // The folder must exist before it can serve as a mount point. mounted is true only if
        // mount started, finished within 10 s and exited 0; the comma operator drains its stderr
        // and keeps the wait's result.
        folder.createDirectory();
        juce::ChildProcess mount;
        mounted = mount.start (juce::StringArray { "mount", "-t", "tmpfs", "-o", options, "tmpfs", folder.getFullPathName() },
                               juce::ChildProcess::wantStdErr)
               && (mount.readAllProcessOutput(), mount.waitForProcessToFinish (10000)) && mount.getExitCode() == 0;
    }

    ~SmallDisk()
    {
        // Unmounts only what this object mounted, waiting up to 10 s; a failed unmount is not
        // reported.
        if (mounted)
        {
            juce::ChildProcess umount;
            if (umount.start (juce::StringArray { "umount", folder.getFullPathName() }))
                umount.waitForProcessToFinish (10000);
        }
    }

    // Tests check this and skip when mounting failed.
    bool mounted = false;

private:
    juce::File folder;
};
} // namespace

TEST_F (RenderToolTest, ChecksTheOutputFolderBeforeRendering)
{
    // The parent folder does not exist; the tool must refuse and must not create it.
    const auto output = home.folder().getChildFile ("no such folder/out.wav");
    const auto result = run ({ "-o", output.getFullPathName(), "--tail", "0" });
    EXPECT_EQ (result.exitCode, 1) << result.output;
    EXPECT_TRUE (result.output.contains ("the output folder does not exist")) << result.output;
    // The absence of the render's announcement shows the check runs before any rendering starts.
    EXPECT_FALSE (result.output.contains ("offline render")) << "refused before any rendering: " << result.output;
    EXPECT_FALSE (output.getParentDirectory().exists());

    // A folder that exists but takes no writes (a read-only file system stops root too).
    const auto readOnly = home.folder().getChildFile ("read-only");
    // A 64 KiB tmpfs mounted read-only; it stays mounted until the end of the test, when the
    // destructor unmounts it.
    SmallDisk disk (readOnly, "ro,size=64k");
    if (! disk.mounted)
        GTEST_SKIP() << "mounting a tmpfs is not permitted here";

    const auto refused = run ({ "-o", readOnly.getChildFile ("out.wav").getFullPathName(), "--tail", "0" });
    EXPECT_EQ (refused.exitCode, 1) << refused.output;
    EXPECT_TRUE (refused.output.contains ("cannot write in the output folder")) << refused.output;
    EXPECT_FALSE (refused.output.contains ("offline render")) << "refused before any rendering: " << refused.output;
}

TEST_F (RenderToolTest, ReplacesAnOutputOnlyWithACompleteFile)
{
    const auto folder = home.folder().getChildFile ("renders");
    folder.createDirectory();
    const auto output = folder.getChildFile ("song-echo.wav");
    // writeWav resolves the relative path under the home, and the assert confirms it is the very
    // file the tool will replace.
    const auto previous = writeWav ("renders/song-echo.wav", 1, 48000.0, 480);
    ASSERT_EQ (previous, output);
    ::chmod (output.getFullPathName().toRawUTF8(), 0640);

    // One second of stereo input.
    const auto in = writeWav ("song.wav", 2, 48000.0, 48000);
    const auto result = run ({ in.getFullPathName(), "-o", output.getFullPathName(), "--tail", "0.5" });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    auto reader = open (output);
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->numChannels, 2u);
    // 48000 input frames plus 0.5 s of tail, 24000 frames; the channel count now follows the
    // stereo input, not the mono file it replaced.
    EXPECT_EQ (reader->lengthInSamples, 48000 + 24000);
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1) << "no temporary file left";

    struct stat info;
    ASSERT_EQ (::stat (output.getFullPathName().toRawUTF8(), &info), 0);
    // Only the permission bits are compared, so the file type bits in st_mode do not matter.
    EXPECT_EQ (info.st_mode & 0777, 0640u) << "the new file keeps the old one's permissions";
}


TEST_F (RenderToolTest, AFullDiskKeepsThePreviousRender)
{
    const auto folder = home.folder().getChildFile ("small disk");
    // A 256 KiB tmpfs.
    SmallDisk disk (folder, "size=256k");
    if (! disk.mounted)
        GTEST_SKIP() << "mounting a tmpfs is not permitted here";

    // A previous render that fits, and a new one (about 1.4 MB) that does not.
    const auto output = folder.getChildFile ("render.wav");
    // 24000 mono 24-bit frames are 72000 bytes of samples, which fits on the 256 KiB disk.
    ASSERT_EQ (writeWav ("small disk/render.wav", 1, 48000.0, 24000), output);
    juce::MemoryBlock before;
    ASSERT_TRUE (output.loadFileAsData (before));

    const auto in = writeWav ("long.wav", 2, 48000.0, 4 * 48000);
    // 4 s of input plus a 1 s tail is 240000 stereo 24-bit frames of 6 bytes, 1440000 bytes, far
    // beyond 256 KiB, so the write must fail partway.
    const auto result = run ({ in.getFullPathName(), "-o", output.getFullPathName(), "--tail", "1" });
    EXPECT_EQ (result.exitCode, 1) << result.output;
    // The message must name the output path exactly.
    EXPECT_TRUE (result.output.contains ("error: writing " + output.getFullPathName() + " failed")) << result.output;

    juce::MemoryBlock after;
    ASSERT_TRUE (output.loadFileAsData (after));
    EXPECT_TRUE (after == before) << "the previous render is untouched";
    // The folder still holds only the old render, so nothing of the failed write remains.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1) << "no partial file is left";
}

TEST_F (RenderToolTest, RefusesAWavFileThatIsCutShort)
{
    // The header declares 288,000 frames; only the first 16,649 made it into the file.
    const auto in = writeWav ("cut.wav", 2, 48000.0, 288000);
    juce::MemoryBlock bytes;
    ASSERT_TRUE (in.loadFileAsData (bytes));
    const auto* begin = static_cast<const char*> (bytes.getData());
    const char dataId[] = { 'd', 'a', 't', 'a' };
    // Looks for the data chunk's ID in the first 128 bytes; its samples start 8 bytes later, after
    // the 4-byte ID and the 4-byte size. If the ID is not found, std::search returns the end of
    // the window, dataStart becomes 136, and the next assert fails.
    const auto dataStart = (int) (std::search (begin, begin + 128, dataId, dataId + 4) - begin) + 8;
    ASSERT_LT (dataStart, 128 + 8);
    {
        // The stream lives in its own scope, so the file is closed before the tool opens it.
        juce::FileOutputStream stream (in);
        ASSERT_TRUE (stream.openedOk());
        // 16649 whole frames of 6 bytes (2 channels × 3 bytes), 99894 bytes past the data start,
        // stay; the rest is cut off while the header still declares 288000 frames.
        ASSERT_TRUE (stream.setPosition (dataStart + 16649 * 6));
        ASSERT_TRUE (stream.truncate().wasOk());
    }

    const auto output = home.folder().getChildFile ("cut-out.wav");
    const auto result = run ({ in.getFullPathName(), "-o", output.getFullPathName() });
    EXPECT_EQ (result.exitCode, 1) << result.output;
    EXPECT_TRUE (result.output.contains ("declares 288000 frames, the file holds 16649")) << result.output;
    EXPECT_EQ (juce::StringArray::fromLines (result.output.trim()).size(), 1) << result.output;
    // A refused input must produce no output file at all.
    EXPECT_FALSE (output.exists());

    // A whole file of the same kind still renders.
    const auto whole = writeWav ("whole.wav", 2, 48000.0, 16649);
    // 16649 frames in a complete file render normally, so only the mismatch with the header causes
    // the refusal.
    EXPECT_EQ (run ({ whole.getFullPathName(), "-o", output.getFullPathName(), "--tail", "0" }).exitCode, 0);
}

TEST_F (RenderToolTest, ADamagedSettingsFileSurvivesARender)
{
    // The bare ampersand inside an attribute value makes this text invalid XML.
    const juce::String damaged = "<ORVPLG_1416705143_Plugin_Settings pluginName=\"Hollowtide\" settingsVersion=\"3\""
                                 " presetsPath=\"/Tom & Jerry/\" newsfeedDisabled=\"1\" savedWidth=\"1200\"/>";
    // A fresh home may lack the settings folder, so it is created before the file is written.
    home.settingsFolder().createDirectory();
    ASSERT_TRUE (home.settingsFile().replaceWithText (damaged));

    const auto result = run ({ "-o", home.folder().getChildFile ("d.wav").getFullPathName(), "--tail", "0" });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    // The damaged file must be kept as exactly one backup matching Hollowtide.ovs.damaged-*,
    // holding the original text, while the render itself still succeeds.
    const auto backups = home.settingsFolder().findChildFiles (juce::File::findFiles, false, "Hollowtide.ovs.damaged-*");
    ASSERT_EQ (backups.size(), 1);
    EXPECT_EQ (backups[0].loadFileAsString(), damaged) << "the user's file is kept";
}

TEST_F (RenderToolTest, WithoutTailGivenTheRenderKeepsEveryEchoAboveMinus90dB)
{
    // A loud low burst, then the file ends: the render goes on for the tail the plug-in
    // reports at these settings, and the echoes have died away below -90 dBFS at its end.
    const auto in = home.folder().getChildFile ("burst.wav");
    {
        juce::AudioBuffer<float> buffer (2, 48000);
        buffer.clear();
        // The burst is 1280 samples (about 26.7 ms at 48 kHz) of a 150 Hz sine under a half-sine
        // envelope that rises from 0 and returns to 0, so it starts and ends without a step; the
        // rest of the 1 s file is silence.
        for (int n = 0; n < 1280; ++n)
            for (int ch = 0; ch < 2; ++ch)
                buffer.setSample (ch, n, 0.9f * std::sin (2.0f * juce::MathConstants<float>::pi * 150.0f * (float) n / 48000.0f)
                                             * std::sin (juce::MathConstants<float>::pi * (float) n / 1280.0f));
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (in.createOutputStream().release(), 48000.0, 2, 24, {}, 0));
        writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    }

    struct Case { const char* what; juce::StringArray settings; };
    const Case cases[] = {
        { "no feedback", {} },
        { "a long delay with much feedback", { "--set", "ETIME=0.9", "--set", "EFBK=0.8" } },
        { "tempo sync, a dotted quarter at 90 bpm", { "--set", "ESYNC=1", "--set", "ETIME=0.45", "--set", "EFBK=0.6", "--tempo", "90" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto out = home.folder().getChildFile ("tail.wav");
        // No --tail is passed, so the tool chooses the tail length itself; the output is written
        // as 32-bit float.
        juce::StringArray args { in.getFullPathName(), "-o", out.getFullPathName(), "--bits", "32f" };
        args.addArray (c.settings);
        const auto result = run (args);
        ASSERT_EQ (result.exitCode, 0) << result.output;

        auto reader = open (out);
        ASSERT_NE (reader, nullptr);
        // More than 100 ms beyond the 48000 input frames, the same 4800 frames measured below.
        EXPECT_GT (reader->lengthInSamples, 48000 + 4800) << "a tail after the input";
        juce::AudioBuffer<float> audio (1, (int) reader->lengthInSamples);
        // Only the left channel is read; both channels carry the same burst.
        reader->read (&audio, 0, audio.getNumSamples(), 0, true, false);

        // The RMS of the last 100 ms, its mean taken out: below -90 dBFS.
        const int last = 4800, from = audio.getNumSamples() - last;
        double sum = 0.0, squares = 0.0;
        for (int n = from; n < audio.getNumSamples(); ++n)
        {
            sum += audio.getSample (0, n);
            squares += (double) audio.getSample (0, n) * audio.getSample (0, n);
        }
        const auto mean = sum / last;
        // The RMS comes from the variance, the mean of the squares less the square of the mean;
        // the max with 0 stops rounding from putting a negative under the square root.
        const auto rms = std::sqrt (std::max (0.0, squares / last - mean * mean));
        // The 1e-12 floor keeps log10 finite for a silent end, which reads as -240 dB and passes.
        EXPECT_LT (20.0 * std::log10 (rms + 1.0e-12), -90.0) << "the render ends while an echo still sounds";
    }
}
