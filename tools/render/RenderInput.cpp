#include "RenderInput.h"

#include "DemoPhrase.h"

#include <FLAC/stream_decoder.h>

#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace hollowtide::render
{

namespace
{
/** Where the data chunk of a RIFF/RF64 WAV file starts, or -1 when it cannot be found. */
juce::int64 findDataChunk (const juce::File& file)
{
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return -1;

    char id[4];
    if (in.read (id, 4) != 4 || (std::memcmp (id, "RIFF", 4) != 0 && std::memcmp (id, "RF64", 4) != 0))
        return -1;

    in.setPosition (12);
    while (! in.isExhausted())
    {
        if (in.read (id, 4) != 4)
            return -1;
        const auto size = (juce::uint32) in.readInt();
        const auto start = in.getPosition();
        if (std::memcmp (id, "data", 4) == 0)
            return start;
        if (! in.setPosition (start + size + (size & 1)))
            return -1;
    }
    return -1;
}

/** Whether a FLAC file reaches the last frame its stream information declares: the file
    reader would make up a missing end as silence. The decoder seeks to the last sample (a
    binary search through the file, not a decode of it) and decodes that frame. */
bool flacReachesItsEnd (const juce::File& file, juce::int64 declaredFrames)
{
    struct Decoder
    {
        FLAC__StreamDecoder* decoder = FLAC__stream_decoder_new();
        bool damaged = false;
        ~Decoder() { FLAC__stream_decoder_delete (decoder); }
    } state;

    if (state.decoder == nullptr || declaredFrames <= 0)
        return false;

    const auto write = [] (const FLAC__StreamDecoder*, const FLAC__Frame*, const FLAC__int32* const[], void*)
    { return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE; };
    const auto error = [] (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* data)
    { static_cast<Decoder*> (data)->damaged = true; };

    if (FLAC__stream_decoder_init_file (state.decoder, file.getFullPathName().toRawUTF8(), write, nullptr, error, &state)
        != FLAC__STREAM_DECODER_INIT_STATUS_OK)
        return false;

    const bool reached = FLAC__stream_decoder_process_until_end_of_metadata (state.decoder)
                      && FLAC__stream_decoder_seek_absolute (state.decoder, (FLAC__uint64) (declaredFrames - 1));
    FLAC__stream_decoder_finish (state.decoder);
    return reached && ! state.damaged;
}

/** Reads through a format reader, front to back. */
class ReaderInput final : public RenderInput
{
public:
    ReaderInput (std::unique_ptr<juce::AudioFormatReader> readerToUse, juce::String name)
        : reader (std::move (readerToUse)), description (std::move (name)) {}

    int getNumChannels() const override { return (int) reader->numChannels; }
    double getSampleRate() const override { return reader->sampleRate; }
    std::optional<juce::int64> getLength() const override { return reader->lengthInSamples; }
    juce::String describe() const override { return description; }

    int readNext (juce::AudioBuffer<float>& block, int count, juce::String& error) override
    {
        const auto frames = (int) juce::jmin ((juce::int64) count, reader->lengthInSamples - position);
        if (frames <= 0)
            return 0;
        if (! reader->read (&block, 0, frames, position, true, true))
        {
            error = "reading " + description + " failed";
            return -1;
        }
        position += frames;
        return frames;
    }

private:
    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::String description;
    juce::int64 position = 0;
};

/** Standard input as a stream that only goes forward. */
class StandardInputStream final : public juce::InputStream
{
public:
    juce::int64 getTotalLength() override { return -1; }
    bool isExhausted() override { return ended; }
    juce::int64 getPosition() override { return position; }

    int read (void* destination, int bytes) override
    {
        auto* out = static_cast<char*> (destination);
        int done = 0;
        while (done < bytes && ! ended)
        {
            const auto got = ::read (STDIN_FILENO, out + done, (size_t) (bytes - done));
            if (got > 0)
                done += (int) got;
            else if (got == 0)
                ended = true;
            else if (errno != EINTR)
            {
                failure = std::strerror (errno);
                ended = true;
            }
        }
        position += done;
        return done;
    }

    /** Forward only: skipping reads and discards. */
    bool setPosition (juce::int64 newPosition) override
    {
        if (newPosition < position)
            return false;
        skipNextBytes (newPosition - position);
        return position == newPosition;
    }

    juce::String failure;

private:
    juce::int64 position = 0;
    bool ended = false;
};

/** A WAV stream read in one pass: the header up to the data chunk, then the samples as
    they come. A pipe's writer cannot know its length when it starts, so the length in the
    header is only an upper limit; the end of the stream ends the audio. The samples are
    converted exactly as the WAV file reader converts them, so a file and the same file
    through a pipe render alike. */
class WavStreamReader final : public juce::AudioFormatReader
{
public:
    explicit WavStreamReader (StandardInputStream* source) : juce::AudioFormatReader (source, "WAV stream"), stream (*source) {}

    /** Reads the header; false with a message when the stream is not WAV audio we can take. */
    bool readHeader (juce::String& error)
    {
        char id[4];
        if (input->read (id, 4) != 4 || (std::memcmp (id, "RIFF", 4) != 0 && std::memcmp (id, "RF64", 4) != 0))
            return refuse ("standard input is not a WAV stream", error);
        const bool isRF64 = std::memcmp (id, "RF64", 4) == 0;
        input->readInt();
        if (input->read (id, 4) != 4 || std::memcmp (id, "WAVE", 4) != 0)
            return refuse ("standard input is not a WAV stream", error);

        std::optional<juce::uint64> rf64DataLength;
        bool haveFormat = false;
        juce::int64 skipped = 0;

        for (;;)
        {
            if (input->read (id, 4) != 4)
                return refuse ("the WAV stream ends before its audio", error);
            const auto size = (juce::uint32) input->readInt();
            const auto padded = (juce::int64) size + (size & 1);

            if (std::memcmp (id, "data", 4) == 0)
            {
                if (! haveFormat)
                    return refuse ("the WAV stream has no format chunk before its audio", error);
                const auto declared = isRF64 ? rf64DataLength.value_or (0) : (juce::uint64) size;
                // What writers put when they cannot know the length: 0, all ones, or sox's
                // 0x7ffff000.
                const bool known = declared != 0 && declared != 0xffffffffULL && declared != ~(juce::uint64) 0
                                && declared != 0x7ffff000ULL;
                framesLeft = known ? (juce::int64) (declared / (juce::uint64) bytesPerFrame) : std::numeric_limits<juce::int64>::max();
                lengthInSamples = std::numeric_limits<juce::int64>::max();
                return true;
            }

            if (std::memcmp (id, "ds64", 4) == 0 && isRF64 && size >= 16)
            {
                input->readInt64();
                rf64DataLength = (juce::uint64) input->readInt64();
                input->skipNextBytes (padded - 16);
            }
            else if (std::memcmp (id, "fmt ", 4) == 0)
            {
                if (size < 16 || size > 1024)
                    return refuse ("the WAV stream's format chunk is damaged", error);
                juce::MemoryBlock chunk;
                if (input->readIntoMemoryBlock (chunk, (ssize_t) padded) != (size_t) padded)
                    return refuse ("the WAV stream ends before its audio", error);
                if (! readFormat (chunk, size, error))
                    return false;
                haveFormat = true;
            }
            else
            {
                // Other chunks (lists, cues, padding) are skipped unread; a stream that sends
                // more than this before its audio is not a recording.
                skipped += padded;
                if (skipped > 64 * 1024 * 1024)
                    return refuse ("the WAV stream carries more than 64 MB before its audio", error);
                input->skipNextBytes (padded);
            }

            if (stream.isExhausted())
                return refuse (stream.failure.isNotEmpty() ? "reading standard input failed: " + stream.failure
                                                           : "the WAV stream ends before its audio", error);
        }
    }

    /** The frames the last read found before the stream ended. */
    int framesFoundByLastRead = 0;

    bool readSamples (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override
    {
        framesFoundByLastRead = 0;
        if (startSampleInFile != framesRead)
            return false; // a stream is read in order

        while (numSamples > 0)
        {
            constexpr int bufferBytes = 480 * 3 * 4 * 2;
            char buffer[bufferBytes];
            const auto wanted = (int) juce::jmin ((juce::int64) juce::jmin (bufferBytes / bytesPerFrame, numSamples), framesLeft);
            const auto bytes = wanted > 0 ? input->read (buffer, wanted * bytesPerFrame) : 0;
            const auto frames = bytes / bytesPerFrame;

            copySampleData (destSamples, startOffsetInDestBuffer, numDestChannels, buffer, frames);
            startOffsetInDestBuffer += frames;
            numSamples -= frames;
            framesRead += frames;
            framesLeft -= frames;
            framesFoundByLastRead += frames;

            if (frames < wanted || wanted == 0)
            {
                for (int ch = 0; ch < numDestChannels; ++ch)
                    if (destSamples[ch] != nullptr)
                        juce::zeromem (destSamples[ch] + startOffsetInDestBuffer, (size_t) numSamples * sizeof (int));
                break;
            }
        }
        return stream.failure.isEmpty();
    }

    juce::String getFailure() const { return stream.failure; }

private:
    StandardInputStream& stream;
    int bytesPerFrame = 0;
    juce::int64 framesRead = 0, framesLeft = 0;

    static bool refuse (const juce::String& message, juce::String& error)
    {
        error = message;
        return false;
    }

    bool readFormat (const juce::MemoryBlock& chunk, juce::uint32 size, juce::String& error)
    {
        juce::MemoryInputStream in (chunk, false);
        auto tag = (juce::uint16) in.readShort();
        numChannels = (unsigned int) (juce::uint16) in.readShort();
        sampleRate = (double) (juce::uint32) in.readInt();
        in.readInt();
        const auto blockAlign = (int) (juce::uint16) in.readShort();
        bitsPerSample = (unsigned int) (juce::uint16) in.readShort();

        if (tag == 0xfffe && size >= 40)
        {
            in.readShort();                     // extension size
            in.readShort();                     // valid bits
            in.readInt();                       // channel mask
            tag = (juce::uint16) in.readShort(); // the sub-format's first two bytes
        }

        usesFloatingPointData = tag == 3;
        const bool supported = (tag == 1 && (bitsPerSample == 8 || bitsPerSample == 16 || bitsPerSample == 24 || bitsPerSample == 32))
                            || (tag == 3 && bitsPerSample == 32);
        if (! supported)
            return refuse ("the WAV stream's sample format is not supported (8, 16, 24 or 32-bit PCM, or 32-bit float)", error);

        bytesPerFrame = (int) (numChannels * bitsPerSample / 8);
        if (numChannels == 0 || blockAlign != bytesPerFrame)
            return refuse ("the WAV stream's format chunk is damaged", error);
        return true;
    }

    void copySampleData (int* const* dest, int offset, int numDest, const void* source, int frames) const noexcept
    {
        const auto channels = (int) numChannels;
        switch (bitsPerSample)
        {
            case 8:  ReadHelper<juce::AudioData::Int32, juce::AudioData::UInt8, juce::AudioData::LittleEndian>::read (dest, offset, numDest, source, channels, frames); break;
            case 16: ReadHelper<juce::AudioData::Int32, juce::AudioData::Int16, juce::AudioData::LittleEndian>::read (dest, offset, numDest, source, channels, frames); break;
            case 24: ReadHelper<juce::AudioData::Int32, juce::AudioData::Int24, juce::AudioData::LittleEndian>::read (dest, offset, numDest, source, channels, frames); break;
            default:
                if (usesFloatingPointData)
                    ReadHelper<juce::AudioData::Float32, juce::AudioData::Float32, juce::AudioData::LittleEndian>::read (dest, offset, numDest, source, channels, frames);
                else
                    ReadHelper<juce::AudioData::Int32, juce::AudioData::Int32, juce::AudioData::LittleEndian>::read (dest, offset, numDest, source, channels, frames);
                break;
        }
    }
};

class StreamInput final : public RenderInput
{
public:
    explicit StreamInput (std::unique_ptr<WavStreamReader> readerToUse) : reader (std::move (readerToUse)) {}

    int getNumChannels() const override { return (int) reader->numChannels; }
    double getSampleRate() const override { return reader->sampleRate; }
    std::optional<juce::int64> getLength() const override { return std::nullopt; }
    juce::String describe() const override { return "standard input (WAV stream)"; }

    int readNext (juce::AudioBuffer<float>& block, int count, juce::String& error) override
    {
        if (ended)
            return 0;
        if (! reader->read (&block, 0, count, position, true, true))
        {
            error = "reading standard input failed" + (reader->getFailure().isNotEmpty() ? ": " + reader->getFailure() : juce::String());
            return -1;
        }
        const auto frames = reader->framesFoundByLastRead;
        ended = frames < count;
        position += frames;
        return frames;
    }

private:
    std::unique_ptr<WavStreamReader> reader;
    juce::int64 position = 0;
    bool ended = false;
};

class DemoInput final : public RenderInput
{
public:
    explicit DemoInput (double rate) : audio (makeDemoPhrase (rate)), sampleRate (rate) {}

    int getNumChannels() const override { return audio.getNumChannels(); }
    double getSampleRate() const override { return sampleRate; }
    std::optional<juce::int64> getLength() const override { return audio.getNumSamples(); }
    juce::String describe() const override { return "built-in demo phrase (strummed guitar)"; }

    int readNext (juce::AudioBuffer<float>& block, int count, juce::String&) override
    {
        const auto frames = juce::jmin (count, audio.getNumSamples() - position);
        for (int ch = 0; ch < audio.getNumChannels() && frames > 0; ++ch)
            block.copyFrom (ch, 0, audio, ch, position, frames);
        position += juce::jmax (0, frames);
        return juce::jmax (0, frames);
    }

private:
    juce::AudioBuffer<float> audio;
    double sampleRate;
    int position = 0;
};
} // namespace

std::unique_ptr<RenderInput> openInputFile (const juce::File& file, juce::String& error)
{
    if (! file.existsAsFile())
    {
        error = "input file not found: " + file.getFullPathName();
        return nullptr;
    }

    juce::AudioFormatManager formats;
    formats.registerFormat (new juce::WavAudioFormat(), true);
    formats.registerFormat (new juce::FlacAudioFormat(), false);
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    if (reader == nullptr)
    {
        error = "cannot read " + file.getFullPathName() + " as WAV or FLAC audio";
        return nullptr;
    }

    // A WAV header may declare more audio than the file holds (a cut-off download or copy);
    // the reader would make up the rest as silence.
    if (reader->getFormatName() == juce::WavAudioFormat().getFormatName())
    {
        const auto dataStart = findDataChunk (file);
        const auto frameBytes = (juce::int64) reader->numChannels * (juce::int64) (reader->bitsPerSample / 8);
        if (dataStart >= 0 && frameBytes > 0)
        {
            const auto framesPresent = juce::jmax ((juce::int64) 0, file.getSize() - dataStart) / frameBytes;
            if (framesPresent < reader->lengthInSamples)
            {
                error = "the input is cut short: its header declares " + juce::String (reader->lengthInSamples)
                      + " frames, the file holds " + juce::String (framesPresent) + ": " + file.getFullPathName();
                return nullptr;
            }
        }
    }

    if (reader->getFormatName() == juce::FlacAudioFormat().getFormatName() && ! flacReachesItsEnd (file, reader->lengthInSamples))
    {
        error = "the input is cut short or damaged: its stream information declares " + juce::String (reader->lengthInSamples)
              + " frames, and its audio does not reach the last of them: " + file.getFullPathName();
        return nullptr;
    }

    return std::make_unique<ReaderInput> (std::move (reader), file.getFullPathName());
}

std::unique_ptr<RenderInput> openStandardInput (juce::String& error)
{
    auto reader = std::make_unique<WavStreamReader> (new StandardInputStream());
    if (! reader->readHeader (error))
        return nullptr;
    return std::make_unique<StreamInput> (std::move (reader));
}

std::unique_ptr<RenderInput> makeDemoInput (double sampleRate)
{
    return std::make_unique<DemoInput> (sampleRate);
}

} // namespace hollowtide::render
