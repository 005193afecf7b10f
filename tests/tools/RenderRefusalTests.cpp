// The renderer never calls damaged or lost audio a success: a full disk, a damaged or odd
// input, a closed standard descriptor, a named pipe or a signal each end in a non-zero exit
// with the reason named, the previous output kept and nothing left behind.
#include "RenderToolTest.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{
juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}

/** The names in a folder, hidden ones too, sorted and joined by spaces. */
juce::String namesIn (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& entry : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
        names.add (entry.getFileName());
    names.sort (false);
    return names.joinIntoString (" ");
}

/** A tmpfs mounted for the test's lifetime: a disk that really fills up. */
class SmallDisk
{
public:
    SmallDisk (const juce::File& folderToUse, const char* options) : folder (folderToUse)
    {
        folder.createDirectory();
        juce::ChildProcess mount;
        mounted = mount.start (juce::StringArray { "mount", "-t", "tmpfs", "-o", options, "tmpfs", folder.getFullPathName() },
                               juce::ChildProcess::wantStdErr)
               && (mount.readAllProcessOutput(), mount.waitForProcessToFinish (10000)) && mount.getExitCode() == 0;
    }

    ~SmallDisk()
    {
        if (mounted)
        {
            juce::ChildProcess umount;
            if (umount.start (juce::StringArray { "umount", folder.getFullPathName() }))
                umount.waitForProcessToFinish (10000);
        }
    }

    juce::int64 freeBytes() const
    {
        struct statvfs info;
        return ::statvfs (folder.getFullPathName().toRawUTF8(), &info) == 0 ? (juce::int64) info.f_bavail * (juce::int64) info.f_frsize : 0;
    }

    bool mounted = false;

private:
    juce::File folder;
};

/** A WAV file with the format fields given (and the extension of an extensible format),
    its audio a byte pattern, so that garbage shows. */
juce::MemoryBlock wavBytes (juce::uint16 tag, int channels, int bits, int blockAlign, int frames,
                            juce::uint32 declaredDataBytes, const juce::MemoryBlock& extension = {}, bool formatFirst = true)
{
    juce::MemoryOutputStream out;
    const auto dataBytes = (juce::uint32) (frames * juce::jmax (1, blockAlign));
    const auto formatChunkSize = 16 + (int) extension.getSize();
    out.write ("RIFF", 4);
    out.writeInt ((int) (4 + 8 + (juce::uint32) formatChunkSize + 8 + dataBytes));
    out.write ("WAVE", 4);

    const auto formatChunk = [&]
    {
        out.write ("fmt ", 4);
        out.writeInt (formatChunkSize);
        out.writeShort ((short) tag);
        out.writeShort ((short) channels);
        out.writeInt (48000);
        out.writeInt (48000 * blockAlign);
        out.writeShort ((short) blockAlign);
        out.writeShort ((short) bits);
        out << extension;
    };

    if (formatFirst)
        formatChunk();
    out.write ("data", 4);
    out.writeInt ((int) declaredDataBytes);
    for (juce::uint32 i = 0; i < dataBytes; ++i)
        out.writeByte ((char) ((i * 37) & 0xff));
    if (! formatFirst)
        formatChunk();
    return out.getMemoryBlock();
}

/** The extension of WAVE_FORMAT_EXTENSIBLE: valid bits, channel mask and the sub-format
    (1 PCM, 3 float) in the standard GUID. */
juce::MemoryBlock extensibleFormat (juce::uint16 subFormat, int validBits)
{
    juce::MemoryOutputStream out;
    out.writeShort (22);
    out.writeShort ((short) validBits);
    out.writeInt (3);
    out.writeShort ((short) subFormat);
    const juce::uint8 guidTail[] = { 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71 };
    out.write (guidTail, sizeof (guidTail));
    return out.getMemoryBlock();
}

/** Starts a program with its output thrown away; the pid, or -1. */
pid_t spawnQuietly (const juce::StringArray& args)
{
    std::vector<std::string> storage;
    for (const auto& arg : args)
        storage.push_back (arg.toStdString());
    std::vector<char*> argv;
    for (auto& arg : storage)
        argv.push_back (arg.data());
    argv.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const auto result = ::posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy (&actions);
    return result == 0 ? pid : -1;
}

/** Waits up to the time given for a condition; whether it came. */
bool waitFor (const std::function<bool()>& condition, int milliseconds)
{
    for (int waited = 0; waited < milliseconds; waited += 20)
    {
        if (condition())
            return true;
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }
    return condition();
}
} // namespace

// A full disk, or a file-size limit, stops the writing before the end: the render fails, the
// message names the cause, the previous output stays byte for byte and the temporary file
// goes. A shortfall of a few KB is the case that used to pass as a success with a short file.
TEST_F (RenderToolTest, AFullDiskIsNeverASuccess)
{
    const auto input = writeSignal ("in.wav", 2, 48000.0, 48000);

    // The disk's space comes in pages of 4 KB; a case leaves room for all but a few of the
    // pages the result needs.
    struct Case { const char* description; const char* extension; int pagesShort; };
    const Case cases[] = {
        { "WAV, one page short", ".wav", 1 },
        { "FLAC, two pages short", ".flac", 2 },
        { "WAV, 64 KB short", ".wav", 16 },
    };

    const auto folder = home.folder().getChildFile ("small disk");
    SmallDisk disk (folder, "size=2m");
    if (! disk.mounted)
        GTEST_SKIP() << "mounting a tmpfs is not permitted here (the file-size limit test covers the same code)";

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        const juce::StringArray options { "--tail", "0.5", "--quiet" };

        // The size of the result, rendered where there is room.
        const auto roomy = home.folder().getChildFile (juce::String ("roomy") + c.extension);
        auto args = juce::StringArray { input.getFullPathName(), "-o", roomy.getFullPathName() };
        args.addArray (options);
        ASSERT_EQ (run (args).exitCode, 0);
        constexpr juce::int64 page = 4096;
        const auto pagesNeeded = (roomy.getSize() + page - 1) / page;

        // A previous render, and a filler that leaves room for all but the shortfall.
        for (const auto& entry : folder.findChildFiles (juce::File::findFiles, false, "*"))
            entry.deleteFile();
        const auto output = folder.getChildFile (juce::String ("render") + c.extension);
        ASSERT_TRUE (output.replaceWithText ("the previous render"));
        const auto filler = folder.getChildFile ("filler");
        const auto room = (pagesNeeded - c.pagesShort) * page;
        ASSERT_GT (disk.freeBytes(), room);
        {
            juce::FileOutputStream out (filler);
            ASSERT_TRUE (out.writeRepeatedByte (0, (size_t) (disk.freeBytes() - room)));
            out.flush();
            ASSERT_TRUE (out.getStatus().wasOk());
        }
        ASSERT_EQ (disk.freeBytes(), room);

        args = { input.getFullPathName(), "-o", output.getFullPathName() };
        args.addArray (options);
        const auto result = run (args);
        EXPECT_EQ (result.exitCode, 1) << result.output;
        EXPECT_TRUE (result.output.contains ("writing " + output.getFullPathName() + " failed: No space left on device"))
            << result.output;
        EXPECT_EQ (output.loadFileAsString(), "the previous render");
        EXPECT_EQ (namesIn (folder), "filler " + output.getFileName()) << "no temporary file is left";
    }
}

TEST_F (RenderToolTest, AFileSizeLimitIsNeverASuccess)
{
    // RLIMIT_FSIZE with SIGXFSZ ignored: writes past the limit fail with EFBIG, at the byte
    // chosen, on any file system.
    const auto input = writeSignal ("in.wav", 2, 48000.0, 24000);

    struct Case { const char* description; const char* extension; juce::int64 missingBytes; };
    const Case cases[] = {
        { "WAV, the last 512-byte block", ".wav", 1 },
        { "WAV, 8 KB", ".wav", 8192 },
        { "FLAC, the last 512-byte block", ".flac", 1 },
        { "FLAC, 8 KB", ".flac", 8192 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        const auto roomy = home.folder().getChildFile (juce::String ("roomy") + c.extension);
        ASSERT_EQ (run ({ input.getFullPathName(), "-o", roomy.getFullPathName(), "--tail", "0.5", "--quiet" }).exitCode, 0);
        const auto blocks = (roomy.getSize() - c.missingBytes) / 512;

        const auto folder = home.folder().getChildFile (juce::String ("limited") + c.extension);
        folder.createDirectory();
        const auto output = folder.getChildFile (juce::String ("render") + c.extension);
        ASSERT_TRUE (output.replaceWithText ("the previous render"));

        const auto result = runShell ("trap '' XFSZ; ulimit -f " + juce::String (blocks) + "; exec " + renderer() + " "
                                      + input.getFullPathName().quoted() + " -o " + output.getFullPathName().quoted()
                                      + " --tail 0.5 --quiet");
        EXPECT_EQ (result.exitCode, 1) << result.output;
        EXPECT_TRUE (result.output.contains ("writing " + output.getFullPathName() + " failed: File too large")) << result.output;
        EXPECT_EQ (output.loadFileAsString(), "the previous render");
        EXPECT_EQ (namesIn (folder), output.getFileName()) << "no temporary file is left";
    }

    // A stream into a full device says so too.
    const auto full = runShell (renderer() + " " + input.getFullPathName().quoted() + " -o - --quiet > /dev/full");
    EXPECT_EQ (full.exitCode, 1) << full.output;
    EXPECT_TRUE (full.output.contains ("writing standard output failed: No space left on device")) << full.output;
}

// One damaged frame, a stream information that lies, or audio that does not match its MD5
// signature: the file is refused, naming where it broke, and no output is written.
TEST_F (RenderToolTest, RefusesADamagedFlacFile)
{
    const auto original = writeSignal ("take.wav", 2, 48000.0, 96000);
    const auto flac = home.folder().getChildFile ("take.flac");
    ASSERT_EQ (runShell ("flac -s -o " + flac.getFullPathName().quoted() + " " + original.getFullPathName().quoted()).exitCode, 0);
    const auto whole = bytesOf (flac);
    const auto middle = whole.getSize() / 2;

    // STREAMINFO's fields: the byte that holds the channel count and the top bit of the
    // bit depth, and the 16 bytes of the MD5 signature.
    constexpr size_t channelsAndDepth = 8 + 12, totalHigh = 8 + 13, md5 = 8 + 18;
    ASSERT_EQ ((std::uint8_t) whole[channelsAndDepth] & 0x0f, 0x03) << "stereo, 24-bit";

    struct Case
    {
        const char* description;
        std::function<void (juce::MemoryBlock&)> damage;
        const char* message;
    };
    const Case cases[] = {
        { "40 bytes overwritten", [&] (auto& b) { std::memset ((char*) b.getData() + middle, 0x5a, 40); }, "the input is damaged at sample " },
        { "one flipped bit", [&] (auto& b) { b[middle] = (char) (b[middle] ^ 0x10); }, "the input is damaged at sample " },
        { "3000 bytes removed", [&] (auto& b) { b.removeSection (middle, 3000); }, "the input is damaged at sample " },
        { "stream information says mono", [&] (auto& b) { b[channelsAndDepth] = (char) (b[channelsAndDepth] & ~0x02); },
          "a frame holds 2 channels where its stream information declares 1" },
        { "stream information says 8-bit", [&] (auto& b) { b[channelsAndDepth] = (char) (b[channelsAndDepth] & ~0x01); },
          "a frame holds 24-bit samples where its stream information declares 8-bit" },
        { "MD5 signature does not match", [&] (auto& b) { b[md5 + 3] = (char) (b[md5 + 3] ^ 0xff); },
          "does not match the MD5 signature" },
        { "over 2^32 frames declared", [&] (auto& b) { b[totalHigh] = (char) (b[totalHigh] | 0x01); },
          "declares 4295063296 frames, and its audio does not reach the last of them" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        auto bytes = whole;
        c.damage (bytes);
        const auto damaged = home.folder().getChildFile ("damaged.flac");
        ASSERT_TRUE (damaged.replaceWithData (bytes.getData(), bytes.getSize()));
        EXPECT_NE (runShell ("flac -t -s " + damaged.getFullPathName().quoted()).exitCode, 0) << "the reference decoder agrees";

        const auto output = home.folder().getChildFile ("out.wav");
        const auto result = run ({ damaged.getFullPathName(), "-o", output.getFullPathName(), "--tail", "0" });
        EXPECT_EQ (result.exitCode, 1) << result.output;
        EXPECT_TRUE (result.output.contains (c.message)) << result.output;
        EXPECT_TRUE (result.output.contains (damaged.getFullPathName())) << result.output;
        EXPECT_FALSE (output.exists());
        EXPECT_FALSE (namesIn (home.folder()).contains (".partial"));
    }

    // Where it broke is a time in the audio, before the end.
    auto bytes = whole;
    bytes[middle] = (char) (bytes[middle] ^ 0x10);
    const auto damaged = home.folder().getChildFile ("flipped.flac");
    ASSERT_TRUE (damaged.replaceWithData (bytes.getData(), bytes.getSize()));
    const auto result = run ({ damaged.getFullPathName(), "-o", home.folder().getChildFile ("x.wav").getFullPathName() });
    const auto frame = result.output.fromFirstOccurrenceOf ("damaged at sample ", false, false).getLargeIntValue();
    EXPECT_GT (frame, 0) << result.output;
    EXPECT_LT (frame, 96000) << result.output;

    // A FLAC file whose encoder could not know its length (it wrote to a pipe) still renders.
    const auto unknown = home.folder().getChildFile ("from-a-pipe.flac");
    ASSERT_EQ (runShell ("cat " + original.getFullPathName().quoted() + " | flac -s - -o - > " + unknown.getFullPathName().quoted()).exitCode, 0);
    const auto fromPipe = home.folder().getChildFile ("from-pipe.wav");
    const auto rendered = run ({ unknown.getFullPathName(), "-o", fromPipe.getFullPathName(), "--tail", "0" });
    ASSERT_EQ (rendered.exitCode, 0) << rendered.output;
    EXPECT_EQ (open (fromPipe)->lengthInSamples, 96000);
}

// Over 2^32 frames, for real: about 25 hours of mono 48 kHz. Opt-in, since it renders for a
// long time: HOLLOWTIDE_LONG_TESTS=1.
TEST_F (RenderToolTest, RendersAFlacFileOverTwoToTheThirtyTwoFramesWhole)
{
    if (juce::SystemStats::getEnvironmentVariable ("HOLLOWTIDE_LONG_TESTS", {}).isEmpty())
        GTEST_SKIP() << "set HOLLOWTIDE_LONG_TESTS=1 to render 4,295,015,296 frames";

    const juce::int64 frames = (1LL << 32) + 48000;
    const auto big = home.folder().getChildFile ("long.flac");
    ASSERT_EQ (runShell ("head -c " + juce::String (frames * 2) + " /dev/zero | flac -s --force-raw-format --endian=little --sign=signed"
                         " --channels=1 --bps=16 --sample-rate=48000 -o " + big.getFullPathName().quoted() + " -").exitCode, 0);
    const auto result = runShell (renderer() + " " + big.getFullPathName().quoted() + " -o - --bits 16 --tail 0 --quiet | wc -c");
    ASSERT_EQ (result.exitCode, 0) << result.output;
    EXPECT_EQ (result.output.trim().getLargeIntValue(), 104 + frames * 2) << "RF64 header and every frame";
}

// WAV files and WAV streams follow one set of rules: a sample format that is not read
// exactly, or a damaged header, is refused in both, with the same reason.
TEST_F (RenderToolTest, ReadsWavFilesAndStreamsByOneSetOfRules)
{
    struct Case { const char* description; juce::MemoryBlock bytes; const char* message; };
    const Case cases[] = {
        { "12-bit PCM", wavBytes (1, 2, 12, 3, 4800, 4800 * 3), "sample format (12-bit PCM) is not supported" },
        { "20-bit PCM", wavBytes (1, 2, 20, 5, 4800, 4800 * 5), "sample format (20-bit PCM) is not supported" },
        { "float tag, 24-bit samples", wavBytes (3, 2, 24, 6, 4800, 4800 * 6), "sample format (24-bit float) is not supported" },
        { "float tag, 16-bit samples", wavBytes (3, 1, 16, 2, 4800, 4800 * 2), "sample format (16-bit float) is not supported" },
        { "extensible, 12-bit PCM", wavBytes (0xfffe, 2, 12, 4, 4800, 4800 * 4, extensibleFormat (1, 12)), "sample format (12-bit PCM) is not supported" },
        { "extensible, 24-bit float", wavBytes (0xfffe, 2, 24, 6, 4800, 4800 * 6, extensibleFormat (3, 24)), "sample format (24-bit float) is not supported" },
        { "block size that is not a frame", wavBytes (1, 2, 16, 6, 4800, 4800 * 6), "format chunk is damaged" },
        { "8-bit mono in 2-byte blocks", wavBytes (1, 1, 8, 2, 4800, 4800 * 2), "format chunk is damaged" },
        { "format chunk after the audio", wavBytes (1, 2, 16, 4, 4800, 4800 * 4, {}, false), "has no format chunk before its audio" },
    };

    const auto output = home.folder().getChildFile ("out.wav");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        const auto file = home.folder().getChildFile ("odd.wav");
        ASSERT_TRUE (file.replaceWithData (c.bytes.getData(), c.bytes.getSize()));

        const auto asFile = run ({ file.getFullPathName(), "-o", output.getFullPathName(), "--tail", "0" });
        EXPECT_EQ (asFile.exitCode, 1) << asFile.output;
        EXPECT_TRUE (asFile.output.contains (c.message)) << asFile.output;
        EXPECT_FALSE (output.exists());

        const auto asStream = runShell ("cat " + file.getFullPathName().quoted() + " | " + renderer() + " - -o "
                                        + output.getFullPathName().quoted() + " --tail 0");
        EXPECT_EQ (asStream.exitCode, 1) << asStream.output;
        EXPECT_TRUE (asStream.output.contains (c.message)) << asStream.output;
        EXPECT_FALSE (output.exists());
    }

    // A stream from a pipe into a file gets its length written into its header at the end:
    // it is the very file a render to disk gives. Through another pipe the header keeps
    // "length unknown", and the saved file is read to its end, as the stream was.
    const auto input = writeSignal ("in.wav", 2, 44100.0, 22050);
    const auto toDisk = home.folder().getChildFile ("disk.wav");
    ASSERT_EQ (run ({ input.getFullPathName(), "-o", toDisk.getFullPathName(), "--tail", "0.5" }).exitCode, 0);
    const auto saved = home.folder().getChildFile ("saved.wav");
    ASSERT_EQ (runShell ("cat " + input.getFullPathName().quoted() + " | " + renderer() + " - -o - --tail 0.5 > "
                         + saved.getFullPathName().quoted()).exitCode, 0);
    EXPECT_TRUE (bytesOf (saved) == bytesOf (toDisk));

    const auto throughCat = home.folder().getChildFile ("through-cat.wav");
    ASSERT_EQ (runShell ("cat " + input.getFullPathName().quoted() + " | " + renderer() + " - -o - --tail 0.5 | cat > "
                         + throughCat.getFullPathName().quoted()).exitCode, 0);
    for (const auto& file : { saved, throughCat })
    {
        SCOPED_TRACE (file.getFileName());
        const auto again = home.folder().getChildFile ("again.wav");
        const auto result = run ({ file.getFullPathName(), "-o", again.getFullPathName(), "--tail", "0" });
        ASSERT_EQ (result.exitCode, 0) << result.output;
        EXPECT_EQ (open (again)->lengthInSamples, 22050 + 22050);
    }
}

// A closed standard input or output is noticed before the framework opens anything: the
// render that needs it is refused at once, one that does not goes on.
TEST_F (RenderToolTest, NoticesAClosedStandardInputOrOutput)
{
    const auto input = writeSignal ("in.wav", 2, 48000.0, 4800);
    const auto output = home.folder().getChildFile ("out.wav");
    const auto in = input.getFullPathName().quoted(), out = output.getFullPathName().quoted();

    struct Case { const char* description; juce::String commandLine; const char* message; };
    const Case cases[] = {
        { "stream from a closed standard input", renderer() + " - -o " + out + " <&-", "standard input is closed" },
        { "stream to a closed standard output", renderer() + " " + in + " -o - >&-", "standard output is closed" },
        { "stream from and to closed descriptors", renderer() + " - -o - <&- >&-", "standard input is closed" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        output.deleteFile();
        const auto result = runShell ("timeout 15 " + c.commandLine);
        EXPECT_EQ (result.exitCode, 1) << result.output;
        EXPECT_TRUE (result.output.contains (c.message)) << result.output;
        EXPECT_FALSE (output.existsAsFile());
    }

    // Closed standard output with the result going to a file: the render goes on (its
    // messages have nowhere to go), and the file is whole.
    output.deleteFile();
    const auto quietRender = runShell ("timeout 15 " + renderer() + " " + in + " -o " + out + " --tail 0 >&-");
    EXPECT_EQ (quietRender.exitCode, 0) << quietRender.output;
    ASSERT_TRUE (output.existsAsFile());
    EXPECT_EQ (open (output)->lengthInSamples, 4800);
}

// Inputs are regular files or "-": a named pipe, a folder or a device is refused before any
// rendering, alone or in a batch, and the batch renders the others.
TEST_F (RenderToolTest, RefusesInputsThatAreNotRegularFiles)
{
    const auto fifo = home.folder().getChildFile ("pipe.wav");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    const auto folder = home.folder().getChildFile ("takes.wav");
    folder.createDirectory();
    const auto good = writeSignal ("good.wav", 2, 48000.0, 4800);
    const auto outputs = home.folder().getChildFile ("rendered");
    outputs.createDirectory();

    struct Case { const char* description; juce::String input; const char* message; };
    const Case cases[] = {
        { "named pipe", fifo.getFullPathName(), "is a named pipe (FIFO), not an audio file" },
        { "folder", folder.getFullPathName(), "is a folder, not an audio file" },
        { "device", "/dev/zero", "is a device, not an audio file" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        const auto alone = runShell ("timeout 15 " + renderer() + " " + c.input.quoted() + " -o "
                                     + outputs.getChildFile ("alone.wav").getFullPathName().quoted() + " 2>&1");
        EXPECT_EQ (alone.exitCode, 1) << alone.output;
        EXPECT_TRUE (alone.output.contains (c.input + " " + c.message)) << alone.output;
        EXPECT_FALSE (alone.output.contains ("offline render")) << "refused before rendering: " << alone.output;

        const auto batch = runShell ("timeout 15 " + renderer() + " " + good.getFullPathName().quoted() + " " + c.input.quoted()
                                     + " -o " + outputs.getFullPathName().quoted() + " --tail 0 2>&1");
        EXPECT_EQ (batch.exitCode, 1) << batch.output;
        EXPECT_TRUE (batch.output.contains (c.message)) << batch.output;
        EXPECT_TRUE (batch.output.contains ("1 of 2 files rendered (1 failed)")) << batch.output;
        EXPECT_EQ (namesIn (outputs), "good.wav");
        outputs.getChildFile ("good.wav").deleteFile();
    }
}

// A signal that stops a render, or a batch, removes the temporary files; the previous
// output stays as it was.
TEST_F (RenderToolTest, AStoppedRenderLeavesNothingBehind)
{
    // Long silent inputs as sparse files: 23 minutes each, on no disk space.
    const auto silence = [&] (const juce::String& name)
    {
        const auto file = home.folder().getChildFile (name);
        const juce::int64 frames = 1 << 26;
        const auto header = wavBytes (1, 2, 16, 4, 0, (juce::uint32) (frames * 4));
        EXPECT_TRUE (file.replaceWithData (header.getData(), header.getSize()));
        EXPECT_EQ (::truncate (file.getFullPathName().toRawUTF8(), (off_t) (header.getSize() + frames * 4)), 0);
        return file;
    };
    const auto input = silence ("long.wav");
    const auto second = silence ("long2.wav");
    const auto folder = home.folder().getChildFile ("out");
    folder.createDirectory();
    const auto output = folder.getChildFile ("long.wav");

    const auto hiddenFiles = [&] { return folder.getNumberOfChildFiles (juce::File::findFiles, ".*"); };
    const auto writing = [&] (int temporaries)
    {
        const auto files = folder.findChildFiles (juce::File::findFiles, false, ".*");
        return files.size() == temporaries
            && std::all_of (files.begin(), files.end(), [] (const juce::File& f) { return f.getSize() > (1 << 20); });
    };
    const auto stop = [&] (const juce::StringArray& args, int temporaries, int signalNumber)
    {
        const auto pid = spawnQuietly (args);
        EXPECT_GT (pid, 0);
        EXPECT_TRUE (waitFor ([&] { return writing (temporaries); }, 20000)) << "the render is under way";
        ::kill (pid, signalNumber);
        int status = 0;
        while (::waitpid (pid, &status, 0) < 0 && errno == EINTR) {}
        return status;
    };

    for (const auto signalNumber : { SIGINT, SIGTERM, SIGHUP, SIGQUIT })
    {
        SCOPED_TRACE (::strsignal (signalNumber));
        ASSERT_TRUE (output.replaceWithText ("the previous render"));
        const auto status = stop ({ "/bin/sh", "-c", "ulimit -c 0; exec " + renderer() + " " + input.getFullPathName().quoted()
                                                         + " -o " + output.getFullPathName().quoted() }, 1, signalNumber);
        EXPECT_TRUE (WIFSIGNALED (status) && WTERMSIG (status) == signalNumber) << "it ends as the signal asks";
        EXPECT_EQ (hiddenFiles(), 0);
        EXPECT_EQ (output.loadFileAsString(), "the previous render");
    }

    // A batch stopped while two renders run: both temporary files go.
    output.deleteFile();
    const auto status = stop ({ HOLLOWTIDE_RENDER_EXE, input.getFullPathName(), second.getFullPathName(), "-o",
                                folder.getFullPathName(), "--jobs", "2" }, 2, SIGTERM);
    EXPECT_TRUE (WIFSIGNALED (status) && WTERMSIG (status) == SIGTERM);
    EXPECT_EQ (hiddenFiles(), 0);
    EXPECT_EQ (namesIn (folder), "");
}
