#include "RenderOutput.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace hollowtide::render
{

bool isNewOrRegularFile (const juce::File& file)
{
    struct stat info;
    if (::lstat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return errno == ENOENT;
    return S_ISREG (info.st_mode);
}

namespace
{
int bitsFor (SampleFormat format)
{
    return format == SampleFormat::int16 ? 16 : format == SampleFormat::int24 ? 24 : 32;
}

/** The temporary file of the render in progress, removed when a signal stops the render.
    Set and cleared only outside the handler; read by it. */
char pendingTemporary[4096];
volatile std::sig_atomic_t havePendingTemporary = 0;

void removePendingTemporaryAndStop (int signalNumber)
{
    if (havePendingTemporary != 0)
        ::unlink (pendingTemporary);
    ::signal (signalNumber, SIG_DFL);
    ::raise (signalNumber);
}

/** A file written through its descriptor, in large blocks, that keeps the first failure and
    its cause: a full disk shows at the write that meets it, at the header's update, or at
    the flush, and nothing after a failure is taken for written. */
class CheckedFileStream final : public juce::OutputStream
{
public:
    explicit CheckedFileStream (int fdToWrite) : fd (fdToWrite) { buffer.reserve (bufferSize); }

    ~CheckedFileStream() override
    {
        if (fd >= 0)
            ::close (fd);
    }

    void flush() override { flushBuffer(); }
    juce::int64 getPosition() override { return bufferStart + (juce::int64) buffer.size(); }

    bool setPosition (juce::int64 position) override
    {
        if (! flushBuffer())
            return false;
        bufferStart = position;
        return true;
    }

    bool write (const void* data, size_t numBytes) override
    {
        if (failure.isNotEmpty())
            return false;
        const auto* bytes = static_cast<const char*> (data);
        if (buffer.size() + numBytes > bufferSize && ! flushBuffer())
            return false;
        if (numBytes >= bufferSize)
        {
            if (! writeAt (bufferStart, bytes, numBytes))
                return false;
            bufferStart += (juce::int64) numBytes;
            return true;
        }
        buffer.insert (buffer.end(), bytes, bytes + numBytes);
        return true;
    }

    /** Writes what is buffered, puts the data on the disk and closes the file; false when any
        step so far has failed (failure says why). */
    bool close()
    {
        flushBuffer();
        if (failure.isEmpty() && ::fsync (fd) != 0)
            failure = std::strerror (errno);
        if (::close (fd) != 0 && failure.isEmpty())
            failure = std::strerror (errno);
        fd = -1;
        return failure.isEmpty();
    }

    juce::String failure;

private:
    static constexpr size_t bufferSize = 1 << 16;
    int fd;
    std::vector<char> buffer;
    juce::int64 bufferStart = 0;

    bool flushBuffer()
    {
        const bool written = failure.isEmpty() && writeAt (bufferStart, buffer.data(), buffer.size());
        if (written)
            bufferStart += (juce::int64) buffer.size();
        buffer.clear();
        return written;
    }

    bool writeAt (juce::int64 position, const char* bytes, size_t numBytes)
    {
        while (numBytes > 0)
        {
            const auto done = ::pwrite (fd, bytes, numBytes, (off_t) position);
            if (done < 0 && errno == EINTR)
                continue;
            if (done <= 0)
            {
                // A write that takes nothing without an error cannot go on either.
                if (failure.isEmpty())
                    failure = done < 0 ? juce::String (std::strerror (errno)) : juce::String ("the file system took no more data");
                return false;
            }
            bytes += done;
            numBytes -= (size_t) done;
            position += done;
        }
        return true;
    }
};

/** A stream that writes through to the checked file stream, so that a format writer can own
    and delete it while the file output still closes the file and sees its failures. */
class ForwardingStream final : public juce::OutputStream
{
public:
    explicit ForwardingStream (CheckedFileStream& targetToUse) : target (targetToUse) {}

    void flush() override { target.flush(); }
    bool setPosition (juce::int64 position) override { return target.setPosition (position); }
    juce::int64 getPosition() override { return target.getPosition(); }
    bool write (const void* data, size_t numBytes) override { return target.write (data, numBytes); }

private:
    CheckedFileStream& target;
};

/** Writes to a temporary file beside the output and renames it over the output only once it
    is complete and on the disk; on any failure, or a signal that stops the render, the
    temporary file goes and the output keeps its contents. */
class FileOutput final : public RenderOutput
{
public:
    FileOutput (const juce::File& outputToUse, const juce::File& temporaryToUse, SampleFormat formatToUse)
        : output (outputToUse), temporary (temporaryToUse), format (formatToUse) {}

    ~FileOutput() override
    {
        writer.reset();
        stream.reset();
        if (temporary.existsAsFile())
            temporary.deleteFile();
        havePendingTemporary = 0;
    }

    bool begin (double sampleRate, int channels, std::optional<juce::int64>, juce::String& error) override
    {
        const auto fd = ::open (temporary.getFullPathName().toRawUTF8(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (fd < 0)
        {
            error = "cannot write " + temporary.getFullPathName() + ": " + juce::String (std::strerror (errno));
            return false;
        }
        stream = std::make_unique<CheckedFileStream> (fd);

        std::unique_ptr<juce::AudioFormat> kind;
        if (fileTypeFor (output) == FileType::flac)
            kind = std::make_unique<juce::FlacAudioFormat>();
        else
            kind = std::make_unique<juce::WavAudioFormat>();

        constexpr int flacDefaultCompression = 5;
        writer.reset (kind->createWriterFor (new ForwardingStream (*stream), sampleRate, (unsigned int) channels,
                                             bitsFor (format), {}, flacDefaultCompression));
        if (writer == nullptr)
        {
            error = "cannot write " + kind->getFormatName() + " at " + juce::String (sampleRate) + " Hz";
            return false;
        }
        return true;
    }

    bool write (const juce::AudioBuffer<float>& source, int startSample, int count) override
    {
        return writer->writeFromAudioSampleBuffer (source, startSample, count) && stream->failure.isEmpty();
    }

    bool finish (juce::String& error) override
    {
        writer.reset(); // completes the header
        const bool complete = stream->close();
        const auto failure = stream->failure;
        stream.reset();

        if (! complete)
        {
            error = "writing " + output.getFullPathName() + " failed: " + failure + " (the previous file, if any, is unchanged)";
            return false;
        }

        if (! isNewOrRegularFile (output))
        {
            error = "will not replace " + output.getFullPathName() + ": it is not a regular file";
            return false;
        }

        // The new file keeps the permissions of the one it replaces.
        struct stat previous;
        if (::stat (output.getFullPathName().toRawUTF8(), &previous) == 0)
            ::chmod (temporary.getFullPathName().toRawUTF8(), previous.st_mode & 07777);

        if (::rename (temporary.getFullPathName().toRawUTF8(), output.getFullPathName().toRawUTF8()) != 0)
        {
            error = "cannot replace " + output.getFullPathName() + ": " + juce::String (std::strerror (errno));
            return false;
        }
        havePendingTemporary = 0;

        // The new name on the disk too.
        const auto folder = ::open (output.getParentDirectory().getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder >= 0)
        {
            ::fsync (folder);
            ::close (folder);
        }
        return true;
    }

private:
    juce::File output, temporary;
    SampleFormat format;
    std::unique_ptr<CheckedFileStream> stream;
    std::unique_ptr<juce::AudioFormatWriter> writer;
};

/** Standard output as a stream that only goes forward. */
class StandardOutputStream final : public juce::OutputStream
{
public:
    void flush() override {}
    bool setPosition (juce::int64) override { return false; }
    juce::int64 getPosition() override { return position; }

    bool write (const void* data, size_t numBytes) override
    {
        const auto* bytes = static_cast<const char*> (data);
        while (numBytes > 0)
        {
            const auto done = ::write (STDOUT_FILENO, bytes, numBytes);
            if (done < 0 && errno == EINTR)
                continue;
            if (done <= 0)
            {
                if (failure.isEmpty())
                    failure = std::strerror (errno);
                return false;
            }
            bytes += done;
            numBytes -= (size_t) done;
            position += done;
        }
        return true;
    }

    juce::String failure;

private:
    juce::int64 position = 0;
};

/** A WAV stream whose header goes first, since a pipe cannot be rewound to finish it. With
    the length known the header is the one a WAV file of ours has (RF64 beyond 4 GB); without
    it the data size is the value sox writes into pipes for "as long as the stream", which
    sox and other readers take without complaint. The samples are converted exactly as for
    a file. */
class WavStreamWriter final : public juce::AudioFormatWriter
{
public:
    WavStreamWriter (StandardOutputStream* out, double rate, int channels, int bits)
        : juce::AudioFormatWriter (out, "WAV stream", rate, (unsigned int) channels, (unsigned int) bits)
    {
        usesFloatingPointData = bits == 32;
    }

    static constexpr juce::uint64 unknownDataSize = 0x7ffff000;

    /** Writes the header, to the stream or to another place (a header rewritten later). */
    void writeHeader (std::optional<juce::int64> totalFrames) { writeHeader (totalFrames, *output); }

    void writeHeader (std::optional<juce::int64> totalFrames, juce::OutputStream& out)
    {
        const auto bytesPerFrame = (juce::uint64) (numChannels * bitsPerSample / 8);
        auto dataSize = totalFrames ? (juce::uint64) *totalFrames * bytesPerFrame : (juce::uint64) 0;
        const bool isRF64 = totalFrames && dataSize >= 0x100000000ULL;
        if (! totalFrames)
            dataSize = unknownDataSize;
        auto riffSize = (juce::int64) (96 + dataSize + (dataSize & 1));
        riffSize += riffSize & 1;

        const auto chunkHeader = [&out] (const char* id, int size)
        {
            out.write (id, 4);
            out.writeInt (size);
        };

        chunkHeader (isRF64 ? "RF64" : "RIFF", isRF64 ? -1 : (int) riffSize);
        out.write ("WAVE", 4);

        if (isRF64)
        {
            chunkHeader ("ds64", 28);
            out.writeInt64 (riffSize);
            out.writeInt64 ((juce::int64) dataSize);
            out.writeRepeatedByte (0, 12);
            chunkHeader ("fmt ", 40);
            out.writeShort ((short) (juce::uint16) 0xfffe);
        }
        else
        {
            // Room for a ds64 chunk, as in our WAV files.
            chunkHeader ("JUNK", 52);
            out.writeRepeatedByte (0, 52);
            chunkHeader ("fmt ", 16);
            out.writeShort (usesFloatingPointData ? (short) 3 : (short) 1);
        }

        out.writeShort ((short) numChannels);
        out.writeInt ((int) sampleRate);
        out.writeInt ((int) ((double) bytesPerFrame * sampleRate));
        out.writeShort ((short) bytesPerFrame);
        out.writeShort ((short) bitsPerSample);

        if (isRF64)
        {
            const juce::uint8 subFormatTail[] = { 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71 };
            out.writeShort (22);
            out.writeShort ((short) bitsPerSample);
            out.writeInt (0);
            out.writeInt (usesFloatingPointData ? 3 : 1);
            out.write (subFormatTail, sizeof (subFormatTail));
        }

        chunkHeader ("data", isRF64 ? -1 : (int) dataSize);
    }

    bool write (const int** data, int numSamples) override
    {
        const auto bytes = numChannels * (size_t) numSamples * bitsPerSample / 8;
        block.ensureSize (bytes, false);

        switch (bitsPerSample)
        {
            case 16: WriteHelper<juce::AudioData::Int16, juce::AudioData::Int32, juce::AudioData::LittleEndian>::write (block.getData(), (int) numChannels, data, numSamples); break;
            case 24: WriteHelper<juce::AudioData::Int24, juce::AudioData::Int32, juce::AudioData::LittleEndian>::write (block.getData(), (int) numChannels, data, numSamples); break;
            default: WriteHelper<juce::AudioData::Int32, juce::AudioData::Int32, juce::AudioData::LittleEndian>::write (block.getData(), (int) numChannels, data, numSamples); break;
        }

        bytesWritten += bytes;
        return output->write (block.getData(), bytes);
    }

    bool finishData()
    {
        return (bytesWritten & 1) == 0 || output->writeByte (0);
    }

    juce::int64 getFramesWritten() const noexcept { return (juce::int64) (bytesWritten / (numChannels * bitsPerSample / 8)); }

private:
    juce::MemoryBlock block;
    juce::uint64 bytesWritten = 0;
};

class StandardOutput final : public RenderOutput
{
public:
    explicit StandardOutput (SampleFormat formatToUse) : format (formatToUse) {}

    bool begin (double sampleRate, int channels, std::optional<juce::int64> totalFrames, juce::String& error) override
    {
        // Standard output may be a file (`-o - > saved.wav`): the header can then be given the
        // length at the end, where it was not known at the start.
        struct stat info;
        if (! totalFrames && ::fstat (STDOUT_FILENO, &info) == 0 && S_ISREG (info.st_mode)
            && (::fcntl (STDOUT_FILENO, F_GETFL) & O_APPEND) == 0)
            headerOffset = ::lseek (STDOUT_FILENO, 0, SEEK_CUR);

        stream = new StandardOutputStream();
        writer = std::make_unique<WavStreamWriter> (stream, sampleRate, channels, bitsFor (format));
        writer->writeHeader (totalFrames);
        if (stream->failure.isEmpty())
            return true;
        error = "writing standard output failed: " + stream->failure;
        return false;
    }

    bool write (const juce::AudioBuffer<float>& source, int startSample, int count) override
    {
        return writer->writeFromAudioSampleBuffer (source, startSample, count);
    }

    bool finish (juce::String& error) override
    {
        if (! writer->finishData() || stream->failure.isNotEmpty())
        {
            error = "writing standard output failed: " + stream->failure;
            return false;
        }

        // A header that says "as long as the stream" is read correctly too, so a rewrite
        // that fails leaves a good file; it is the same size either way.
        if (headerOffset >= 0)
        {
            juce::MemoryOutputStream header;
            writer->writeHeader (writer->getFramesWritten(), header);
            ::pwrite (STDOUT_FILENO, header.getData(), header.getDataSize(), (off_t) headerOffset);
        }
        return true;
    }

private:
    SampleFormat format;
    off_t headerOffset = -1;
    StandardOutputStream* stream = nullptr; // owned by the writer
    std::unique_ptr<WavStreamWriter> writer;
};
} // namespace

std::unique_ptr<RenderOutput> prepareOutputFile (const juce::File& output, SampleFormat format, juce::String& error)
{
    if (output.isDirectory())
    {
        error = "output is a folder: " + output.getFullPathName();
        return nullptr;
    }
    if (! isNewOrRegularFile (output))
    {
        error = "will not replace " + output.getFullPathName() + ": it is not a regular file";
        return nullptr;
    }
    if (fileTypeFor (output) == FileType::flac && format == SampleFormat::float32)
    {
        error = "FLAC holds 16 or 24-bit samples: --bits 32f is for WAV output";
        return nullptr;
    }

    // The result goes to a temporary file in the output's folder first; creating it now
    // shows that the folder exists and is writable before any time goes into rendering.
    const auto folder = output.getParentDirectory();
    if (! folder.isDirectory())
    {
        error = "the output folder does not exist: " + folder.getFullPathName();
        return nullptr;
    }

    // Named for the signal handler before it exists, so that no moment is left in which a
    // signal would leave it behind.
    const auto temporary = folder.getNonexistentChildFile ("." + output.getFileName() + ".partial", ".tmp", false);
    const auto path = temporary.getFullPathName().toStdString();
    if (path.size() < sizeof (pendingTemporary))
    {
        std::memcpy (pendingTemporary, path.c_str(), path.size() + 1);
        havePendingTemporary = 1;
    }
    if (! temporary.create().wasOk())
    {
        havePendingTemporary = 0;
        error = "cannot write in the output folder " + folder.getFullPathName();
        return nullptr;
    }

    return std::make_unique<FileOutput> (output, temporary, format);
}

void removeTemporaryFileOnSignals()
{
    for (const auto signalNumber : { SIGINT, SIGTERM, SIGHUP, SIGQUIT })
    {
        struct sigaction action {};
        action.sa_handler = removePendingTemporaryAndStop;
        sigemptyset (&action.sa_mask);
        ::sigaction (signalNumber, &action, nullptr);
    }
}

std::unique_ptr<RenderOutput> prepareStandardOutput (SampleFormat format, juce::String&)
{
    return std::make_unique<StandardOutput> (format);
}

} // namespace hollowtide::render
