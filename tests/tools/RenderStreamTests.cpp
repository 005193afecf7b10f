// The renderer as a tool for long recordings, whole folders and pipes.
#include "RenderToolTest.h"

#include <cstring>
#include <functional>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// Files rendered before the renderer streamed, when it held the whole input and the whole
// result in memory: every option that shapes the output must still give the same bytes.
TEST_F (RenderToolTest, GivesTheSameFilesAsTheWholeBufferRenderer)
{
    // The synced preset those files were rendered with ("13 Sixteenth Ping Sync" as the bank
    // had it then, its values on a 1/1024 grid), so that only the renderer is compared.
    const auto preset = home.folder().getChildFile ("13 Sixteenth Ping Sync.ovp");
    // The preset is written out in full here, so the hashes depend on the renderer alone and not
    // on the bank's current contents.
    ASSERT_TRUE (preset.replaceWithText (
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n"
        "<Hollowtide_Preset presetName=\"13 Sixteenth Ping Sync\" majorVersion=\"1\" minorVersion=\"1\" revisionVersion=\"1\""
        " Power=\"1.0\" Boost=\"0.0\" EchoMode=\"0.0\" Blend=\"0.3798828125\" Feedback=\"0.2998046875\" Delay=\"0.21875\""
        " ModulationAmount=\"0.0\" TempoSync=\"1.0\" StereoMode=\"1.0\" StereoSpread=\"0.400390625\" Ducking=\"0.0\""
        " DelayExtension=\"0.0\" InputGain=\"0.5\" OutputGain=\"0.5\" Mix=\"1.0\"/>\n"));

    // args is a function, so each case writes its input file only when the loop reaches it; hash
    // is the expected fileHash of the output.
    struct Case { const char* description; std::function<juce::StringArray()> args; const char* hash; };
    // The demo case passes no input path, only a tail of half a second.
    const Case cases[] = {
        { "demo phrase", [&] { return juce::StringArray { "--tail", "0.5" }; }, "b871c20453c24231" },
        { "stereo, HQ latency, odd block and tail", [&] {
              // 22050 frames at 44.1 kHz is half a second of stereo; a block of 100 frames divides
              // no power of two, so the last block is partial.
              return juce::StringArray { writeSignal ("a.wav", 2, 44100.0, 22050).getFullPathName(), "--set", "HQ=1",
                                         "--value", "EFBK=70", "--block", "100", "--tail", "0.37" }; }, "d20d8470439db011" },
        { "mono 16-bit, input shorter than a block, no tail", [&] {
              // 1920 frames at 96 kHz is 20 ms, under one 4096-frame block, and with no tail the
              // whole render fits in a single partial block.
              return juce::StringArray { writeSignal ("b.wav", 1, 96000.0, 1920, 16).getFullPathName(), "--set", "HQ=1",
                                         "--block", "4096", "--tail", "0" }; }, "914905d28af6e05e" },
        { "float input, a synced preset at 97 bpm", [&] {
              // 30000 frames at 48 kHz is 0.625 s of 32-bit input, rendered one frame per block
              // with the tempo driving the synced preset.
              return juce::StringArray { writeSignal ("c.wav", 2, 48000.0, 30000, 32).getFullPathName(), "--preset",
                                         preset.getFullPathName(), "--tempo", "97", "--block", "1", "--tail", "0.2" }; }, "a74232a37456829d" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        const auto output = home.folder().getChildFile ("out.wav");
        // The same out.wav is named for every case, so each render replaces the last one's output
        // before it is hashed.
        auto args = c.args();
        args.addArray ({ "-o", output.getFullPathName(), "--quiet" });
        const auto result = run (args);
        ASSERT_EQ (result.exitCode, 0) << result.output;
        // A hash mismatch on any case means some option now changes the bytes written.
        EXPECT_EQ (fileHash (output), juce::String (c.hash));
    }
}

namespace
{
/** Runs the renderer and returns its exit code and peak resident memory in KiB. */
std::pair<int, long> runMeasured (const juce::StringArray& args)
{
    // argv[0] is the renderer's path; execv does no PATH search, so a bare name would not start.
    std::vector<std::string> storage { HOLLOWTIDE_RENDER_EXE };
    for (const auto& arg : args)
        storage.push_back (arg.toStdString());
    // The char pointers point into storage's strings, so storage must stay alive and unchanged
    // until execv.
    std::vector<char*> argv;
    for (auto& arg : storage)
        argv.push_back (arg.data());
    argv.push_back (nullptr);

    // Forked directly rather than through a shell, so that wait4 reports the resource usage of
    // this one child.
    const auto pid = ::fork();
    if (pid == 0)
    {
        ::execv (argv[0], argv.data());
        ::_exit (127);
    }
    // A child that could not exec exits with 127; one ended by a signal gives -1 here, and either
    // fails the ASSERT_EQ checks.
    int status = 0;
    struct rusage usage {};
    ::wait4 (pid, &status, 0, &usage);
    // On Linux ru_maxrss is in KiB, which is the unit the comparison below uses.
    return { WIFEXITED (status) ? WEXITSTATUS (status) : -1, usage.ru_maxrss };
}

juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}
} // namespace

// The peak of a 4-minute render may exceed that of a 10-second one by at most 8 MiB.
TEST_F (RenderToolTest, MemoryDoesNotGrowWithTheInputsLength)
{
    const auto shortInput = home.folder().getChildFile ("short.wav");
    const auto longInput = home.folder().getChildFile ("long.wav");
    // 24-bit stereo pink noise at 48 kHz: 10 s for the short input and 240 s for the long one.
    ASSERT_EQ (runShell ("sox -n -r 48000 -c 2 -b 24 " + shortInput.getFullPathName().quoted() + " synth 10 pinknoise vol 0.3").exitCode, 0);
    ASSERT_EQ (runShell ("sox -n -r 48000 -c 2 -b 24 " + longInput.getFullPathName().quoted() + " synth 240 pinknoise vol 0.3").exitCode, 0);

    const auto [shortExit, shortPeak] = runMeasured ({ shortInput.getFullPathName(), "-o", home.folder().getChildFile ("s.wav").getFullPathName(), "--quiet" });
    // Only the long render adds a 3 s tail, which the length check at the end counts.
    const auto [longExit, longPeak] = runMeasured ({ longInput.getFullPathName(), "-o", home.folder().getChildFile ("l.wav").getFullPathName(), "--tail", "3", "--quiet" });
    ASSERT_EQ (shortExit, 0);
    ASSERT_EQ (longExit, 0);

    // Holding four minutes of stereo in memory would take 90 MB for the input alone.
    EXPECT_LT (longPeak, shortPeak + 8 * 1024) << "peak resident memory, KiB: 10 s " << shortPeak << ", 4 min " << longPeak;

    auto reader = open (home.folder().getChildFile ("l.wav"));
    ASSERT_NE (reader, nullptr);
    // 240 s of input plus the 3 s tail at 48 kHz is 243 × 48000 = 11,664,000 frames, so the whole
    // long input went through.
    EXPECT_EQ (reader->lengthInSamples, (240 + 3) * 48000);
}

TEST_F (RenderToolTest, StandsInAPipe)
{
    // sox writes 5 s of noise as a WAV stream, the renderer reads "-" and writes "-", and a second
    // sox reports on what arrives.
    const auto stat = runShell ("sox -n -t wav - synth 5 pinknoise vol 0.3 | " + renderer() + " - -o - --tail 3 | sox -t wav - -n stat");
    ASSERT_EQ (stat.exitCode, 0) << stat.output;
    EXPECT_TRUE (stat.output.contains ("source:      standard input")) << "messages go to stderr: " << stat.output;
    // 5 s of input plus the 3 s tail gives 8 s.
    EXPECT_TRUE (stat.output.containsIgnoreCase ("Length (seconds):      8.000000")) << "5 s and the 3 s tail: " << stat.output;
    // The word checked for would show that the stream ended before the length it declared.
    EXPECT_FALSE (stat.output.containsIgnoreCase ("premature")) << stat.output;

    // Through a pipe, a file renders to the same samples as from disk; with a file as the
    // input the stream is the very file the renderer writes to disk.
    const auto input = writeSignal ("in.wav", 2, 44100.0, 30000);
    const auto fromDisk = home.folder().getChildFile ("disk.wav");
    // The reference: the same input and options rendered file to file.
    ASSERT_EQ (run ({ input.getFullPathName(), "-o", fromDisk.getFullPathName(), "--tail", "0.5", "--set", "HQ=1" }).exitCode, 0);

    const auto piped = home.folder().getChildFile ("piped.wav");
    const auto toStdout = home.folder().getChildFile ("stdout.wav");
    const auto options = juce::String (" --tail 0.5 --set HQ=1");
    // Input arriving through cat, so the renderer cannot seek in it.
    ASSERT_EQ (runShell ("cat " + input.getFullPathName().quoted() + " | " + renderer() + " - -o -" + options + " > " + piped.getFullPathName().quoted()).exitCode, 0);
    ASSERT_EQ (runShell (renderer() + " " + input.getFullPathName().quoted() + " -o -" + options + " > " + toStdout.getFullPathName().quoted()).exitCode, 0);

    const auto disk = bytesOf (fromDisk);
    // A file input written to stdout must equal the disk render byte for byte, header included, so
    // stdout carries nothing but the WAV stream.
    EXPECT_TRUE (bytesOf (toStdout) == disk) << "nothing but the WAV stream on stdout";

    const auto stream = bytesOf (piped);
    // For the piped input only the audio after the header is compared; the sizes must still agree.
    ASSERT_EQ (stream.getSize(), disk.getSize());
    // 104 bytes is the header length used throughout this file: the RF64 check below ends its data
    // chunk header at 104, and the long FLAC test adds 104 to the audio bytes.
    constexpr size_t headerBytes = 104;
    EXPECT_EQ (std::memcmp (stream.begin() + headerBytes, disk.begin() + headerBytes, disk.getSize() - headerBytes), 0);

    // Over 4 GB the stream is RF64, its sizes in the ds64 chunk. The input is a sparse file
    // whose header declares 2^29 frames of 8-bit stereo: 4 GiB as 32-bit float.
    const auto huge = home.folder().getChildFile ("huge.wav");
    {
        juce::FileOutputStream out (huge);
        // 2^29 frames of 8-bit stereo take 2^30 bytes; as 32-bit float stereo they take 2^29 × 2 ×
        // 4 = 2^32 bytes, one past the largest 32-bit size.
        const juce::int64 frames = 1 << 29;
        out.write ("RIFF", 4);
        // RIFF size: 4 for WAVE, 24 for the fmt chunk and 8 for the data chunk header make 36,
        // plus the audio bytes.
        out.writeInt ((int) (36 + frames * 2));
        out.write ("WAVEfmt ", 8);
        out.writeInt (16);
        out.writeShort (1);
        out.writeShort (2);
        out.writeInt (48000);
        // Byte rate 48000 × 2 bytes per frame; the block is 2 bytes (two 8-bit channels).
        out.writeInt (96000);
        out.writeShort (2);
        out.writeShort (8);
        out.write ("data", 4);
        out.writeInt ((int) (frames * 2));
        out.flush();
        // The header is flushed first, then truncate extends the file to 44 + 2^30 bytes of zeros
        // without using disk space for them.
        ASSERT_EQ (::truncate (huge.getFullPathName().toRawUTF8(), 44 + frames * 2), 0);
    }
    const auto header = home.folder().getChildFile ("huge-header.bin");
    // head keeps the first 104 bytes and closes the pipe, which cuts the render short; its exit
    // code is not checked and its messages are discarded.
    runShell (renderer() + " " + huge.getFullPathName().quoted() + " -o - --bits 32f --tail 0 2>/dev/null | head -c 104 > "
              + header.getFullPathName().quoted());
    const auto rf64 = bytesOf (header);
    ASSERT_EQ (rf64.getSize(), headerBytes);
    // In RF64 the ds64 chunk starts at byte 12; its 64-bit RIFF size sits at 20 and the data size
    // at 28, and the data chunk header at 96 ends the 104-byte header.
    EXPECT_EQ (std::memcmp (rf64.begin(), "RF64", 4), 0);
    EXPECT_EQ (std::memcmp (rf64.begin() + 12, "ds64", 4), 0);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt64 (rf64.begin() + 28), (juce::int64) 1 << 32) << "the data size";
    EXPECT_EQ (std::memcmp (rf64.begin() + 96, "data", 4), 0);

    // What cannot be a stream is refused in one line.
    struct Case { const char* description; juce::String commandLine; const char* message; };
    // Each case must fail with a message; "header only" feeds the first 104 bytes of a real
    // render, a valid header with no samples after it.
    const Case cases[] = {
        { "not WAV", "echo hello | " + renderer() + " - -o -", "not a WAV stream" },
        { "no output named", "cat " + input.getFullPathName().quoted() + " | " + renderer() + " -", "-o names the output" },
        { "empty", renderer() + " - -o - < /dev/null", "not a WAV stream" },
        { "header only", "head -c 104 " + fromDisk.getFullPathName().quoted() + " | " + renderer() + " - -o " + home.folder().getChildFile ("x.wav").getFullPathName().quoted(), "holds no audio" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        const auto result = runShell (c.commandLine);
        // Any non-zero exit is accepted; only the message is pinned.
        EXPECT_NE (result.exitCode, 0);
        EXPECT_TRUE (result.output.contains (c.message)) << result.output;
    }
}

TEST_F (RenderToolTest, ReadsAndWritesFlac)
{
    // 24000 frames at 48 kHz plus a 0.5 s tail gives 48000 frames per channel in each output.
    const auto input = writeSignal ("take.wav", 2, 48000.0, 24000);
    const auto wav = home.folder().getChildFile ("take-out.wav");
    const auto flac = home.folder().getChildFile ("take-out.flac");
    const auto flac16 = home.folder().getChildFile ("take-16.flac");
    ASSERT_EQ (run ({ input.getFullPathName(), "-o", wav.getFullPathName(), "--tail", "0.5" }).exitCode, 0);
    ASSERT_EQ (run ({ input.getFullPathName(), "-o", flac.getFullPathName(), "--tail", "0.5" }).exitCode, 0);
    ASSERT_EQ (run ({ input.getFullPathName(), "-o", flac16.getFullPathName(), "--tail", "0.5", "--bits", "16" }).exitCode, 0);

    for (const auto& file : { flac, flac16 })
    {
        SCOPED_TRACE (file.getFileName());
        const auto test = runShell ("flac -t -s " + file.getFullPathName().quoted());
        EXPECT_EQ (test.exitCode, 0) << test.output;
        const auto stat = runShell ("sox " + file.getFullPathName().quoted() + " -n stat");
        EXPECT_EQ (stat.exitCode, 0) << stat.output;
        // 96000 samples are 48000 frames × 2 channels.
        EXPECT_TRUE (stat.output.contains ("Samples read:             96000")) << "2 channels of 48,000: " << stat.output;
    }
    // soxi -b prints the bits per sample; only the file rendered with --bits 16 is checked.
    EXPECT_TRUE (runShell ("soxi -b " + flac16.getFullPathName().quoted()).output.trim() == "16");

    // 24-bit FLAC is lossless: it decodes to the very samples of the 24-bit WAV.
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    // A file that cannot be opened yields an empty buffer, so the size checks below fail instead
    // of dereferencing null.
    const auto samplesOf = [&] (const juce::File& file)
    {
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        juce::AudioBuffer<float> audio (2, reader != nullptr ? (int) reader->lengthInSamples : 0);
        if (reader != nullptr)
            reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
        return audio;
    };
    const auto fromWav = samplesOf (wav);
    const auto fromFlac = samplesOf (flac);
    ASSERT_EQ (fromFlac.getNumSamples(), 48000);
    ASSERT_EQ (fromWav.getNumSamples(), 48000);
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (std::memcmp (fromWav.getReadPointer (ch), fromFlac.getReadPointer (ch), 48000 * sizeof (float)), 0);

    // A FLAC input renders as its WAV original does.
    const auto flacInput = home.folder().getChildFile ("take-in.flac");
    ASSERT_EQ (runShell ("flac -s -o " + flacInput.getFullPathName().quoted() + " " + input.getFullPathName().quoted()).exitCode, 0);
    const auto fromFlacInput = home.folder().getChildFile ("from-flac.wav");
    ASSERT_EQ (run ({ flacInput.getFullPathName(), "-o", fromFlacInput.getFullPathName(), "--tail", "0.5" }).exitCode, 0);
    // Rendering from the FLAC copy must give the same WAV bytes as rendering from the WAV input.
    EXPECT_TRUE (bytesOf (fromFlacInput) == bytesOf (wav));

    // A FLAC file cut off (a broken download) is refused, as a WAV file that is cut short is.
    juce::MemoryBlock whole;
    ASSERT_TRUE (flacInput.loadFileAsData (whole));
    const auto cut = home.folder().getChildFile ("cut.flac");
    // Keeps the first two thirds of the file, ending it mid-stream.
    ASSERT_TRUE (cut.replaceWithData (whole.getData(), whole.getSize() * 2 / 3));
    const auto refused = run ({ cut.getFullPathName(), "-o", home.folder().getChildFile ("cut.wav").getFullPathName() });
    EXPECT_EQ (refused.exitCode, 1) << refused.output;
    EXPECT_TRUE (refused.output.contains ("the input is cut short or damaged")) << refused.output;
    EXPECT_FALSE (home.folder().getChildFile ("cut.wav").exists());

    // 32-bit float is refused for FLAC output but accepted for WAV below.
    const auto floatFlac = run ({ input.getFullPathName(), "-o", home.folder().getChildFile ("f.flac").getFullPathName(), "--bits", "32f" });
    EXPECT_NE (floatFlac.exitCode, 0);
    EXPECT_TRUE (floatFlac.output.contains ("FLAC holds 16 or 24-bit samples")) << floatFlac.output;

    const auto floatWav = home.folder().getChildFile ("float.wav");
    ASSERT_EQ (run ({ input.getFullPathName(), "-o", floatWav.getFullPathName(), "--bits", "32f" }).exitCode, 0);
    auto reader = open (floatWav);
    ASSERT_NE (reader, nullptr);
    EXPECT_TRUE (reader->usesFloatingPointData);
    EXPECT_EQ (reader->bitsPerSample, 32u);
}

TEST_F (RenderToolTest, RendersABatchAndNamesTheFileThatFailed)
{
    const auto inputs = home.folder().getChildFile ("takes");
    ASSERT_TRUE (inputs.createDirectory());
    const auto first = writeSignal ("takes/one.wav", 2, 48000.0, 20000);
    const auto second = writeSignal ("takes/two.wav", 1, 44100.0, 9000);
    const auto broken = inputs.getChildFile ("broken.wav");
    // Starts with "RIFF" but is not a WAV file, so it fails only once it is read.
    broken.replaceWithText ("RIFF, but not really");

    const auto folder = home.folder().getChildFile ("rendered");
    ASSERT_TRUE (folder.createDirectory());
    // The broken file sits between the good ones, and two jobs run at once; it must not stop the
    // third file.
    const auto result = run ({ first.getFullPathName(), broken.getFullPathName(), second.getFullPathName(), "-o", folder.getFullPathName(),
                               "--jobs", "2", "--value", "EFBK=55", "--tail", "0.4" });
    EXPECT_EQ (result.exitCode, 1) << result.output;
    EXPECT_TRUE (result.output.contains ("error: " + broken.getFullPathName() + ": cannot read")) << result.output;
    EXPECT_TRUE (result.output.contains ("2 of 3 files rendered (1 failed)")) << result.output;

    for (const auto& input : { first, second })
    {
        SCOPED_TRACE (input.getFileName());
        const auto alone = home.folder().getChildFile ("alone.wav");
        // Rendered alone with the same options, each file must match its batch output byte for
        // byte, so running in parallel changes nothing.
        ASSERT_EQ (run ({ input.getFullPathName(), "-o", alone.getFullPathName(), "--value", "EFBK=55", "--tail", "0.4" }).exitCode, 0);
        const auto inBatch = folder.getChildFile (input.getFileName());
        ASSERT_TRUE (inBatch.existsAsFile());
        EXPECT_TRUE (bytesOf (inBatch) == bytesOf (alone)) << "a file renders in a batch as it does alone";
    }
    // Exactly the two good outputs: nothing for the broken input and no temporary files.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 2) << "nothing else is left";

    // A batch that would write one file twice, or over one of its inputs, writes nothing.
    const auto other = home.folder().getChildFile ("other");
    ASSERT_TRUE (other.createDirectory());
    // one.flac shares its base name with one.wav, so both would map to the same output file in the
    // batch folder.
    const auto twin = writeSignal ("other/one.flac", 1, 48000.0, 100);
    struct Case { const char* description; juce::StringArray args; const char* message; };
    const Case cases[] = {
        { "same name twice", { first.getFullPathName(), twin.getFullPathName(), "-o", folder.getFullPathName() }, "would both be written to" },
        { "output over an input", { first.getFullPathName(), second.getFullPathName(), "-o", inputs.getFullPathName() }, "would replace the input" },
        { "output not a folder", { first.getFullPathName(), second.getFullPathName(), "-o", home.folder().getChildFile ("x.wav").getFullPathName() }, "-o names a folder" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        // Comparing the first input's bytes before and after shows that a refused batch writes
        // over nothing.
        const auto before = bytesOf (first);
        const auto refused = run (c.args);
        EXPECT_EQ (refused.exitCode, 1) << refused.output;
        EXPECT_TRUE (refused.output.contains (c.message)) << refused.output;
        EXPECT_TRUE (bytesOf (first) == before);
    }
}
