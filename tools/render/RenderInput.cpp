#include "RenderInput.h"

#include "DemoPhrase.h"

#include <FLAC/stream_decoder.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace hollowtide::render
{

namespace
{
juce::String timeOf (juce::int64 frames, double sampleRate)
{
    return juce::String ((double) frames / juce::jmax (1.0, sampleRate), 3) + " s";
}

/** Why a FLAC frame could not be decoded, in words. */
juce::String describeFlacError (FLAC__StreamDecoderErrorStatus status)
{
    switch (status)
    {
        case FLAC__STREAM_DECODER_ERROR_STATUS_LOST_SYNC:          return "lost sync (bytes that are not a frame)";
        case FLAC__STREAM_DECODER_ERROR_STATUS_BAD_HEADER:         return "a damaged frame header";
        case FLAC__STREAM_DECODER_ERROR_STATUS_FRAME_CRC_MISMATCH: return "a frame whose CRC does not match its contents";
        case FLAC__STREAM_DECODER_ERROR_STATUS_UNPARSEABLE_STREAM: return "a frame that cannot be decoded";
        case FLAC__STREAM_DECODER_ERROR_STATUS_BAD_METADATA:       return "damaged metadata";
        default:                                                   return "a decoding error";
    }
}

/** Whether a FLAC file reaches the last frame its stream information declares, so that a
    cut-off file is refused before any rendering. The decoder seeks to the last sample (a
    binary search through the file, not a decode of it) and decodes that frame. Damage on
    the way is left to the decode, which says where it is. Reads through a duplicate of fd
    and leaves it at the start of the file. */
bool flacReachesItsEnd (int fd, FLAC__uint64& declaredFrames)
{
    struct Decoder
    {
        FLAC__StreamDecoder* decoder = FLAC__stream_decoder_new();
        FLAC__uint64 frames = 0;
        ~Decoder() { FLAC__stream_decoder_delete (decoder); }
    } state;

    auto* file = ::fdopen (::dup (fd), "rb");
    if (state.decoder == nullptr || file == nullptr)
    {
        if (file != nullptr)
            std::fclose (file);
        return false;
    }

    const auto write = [] (const FLAC__StreamDecoder*, const FLAC__Frame*, const FLAC__int32* const[], void*)
    { return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE; };
    const auto metadata = [] (const FLAC__StreamDecoder*, const FLAC__StreamMetadata* block, void* data)
    {
        if (block->type == FLAC__METADATA_TYPE_STREAMINFO)
            static_cast<Decoder*> (data)->frames = block->data.stream_info.total_samples;
    };
    const auto error = [] (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {};

    // The decoder owns the FILE from here on, and closes it in finish().
    if (FLAC__stream_decoder_init_FILE (state.decoder, file, write, metadata, error, &state) != FLAC__STREAM_DECODER_INIT_STATUS_OK)
        return false;

    bool reached = FLAC__stream_decoder_process_until_end_of_metadata (state.decoder);
    declaredFrames = state.frames;
    if (reached && state.frames > 0)
        reached = FLAC__stream_decoder_seek_absolute (state.decoder, state.frames - 1);
    FLAC__stream_decoder_finish (state.decoder);
    return ::lseek (fd, 0, SEEK_SET) == 0 && reached;
}

/** A FLAC file decoded front to back by libFLAC, which checks each frame's CRC and, at the
    end, the MD5 signature of the whole audio. Any damage refuses the file, naming where it
    broke: a frame the decoder had to skip would otherwise come out as silence, and the rest
    of the audio early. The length is the 36-bit count of the stream information. */
class FlacInput final : public RenderInput
{
public:
    ~FlacInput() override
    {
        if (decoder != nullptr)
        {
            FLAC__stream_decoder_finish (decoder);
            FLAC__stream_decoder_delete (decoder);
        }
    }

    /** Opens the file (fd, which it takes over); nullptr with a message when it cannot be rendered. */
    static std::unique_ptr<FlacInput> open (int fd, const juce::File& file, juce::String& error)
    {
        FLAC__uint64 declaredFrames = 0;
        if (! flacReachesItsEnd (fd, declaredFrames))
        {
            ::close (fd);
            error = declaredFrames == 0 ? "cannot read " + file.getFullPathName() + " as FLAC audio"
                                        : "the input is cut short or damaged: its stream information declares "
                                              + juce::String ((juce::int64) declaredFrames)
                                              + " frames, and its audio does not reach the last of them: " + file.getFullPathName();
            return nullptr;
        }

        std::unique_ptr<FlacInput> input (new FlacInput (file));
        auto* stream = ::fdopen (fd, "rb");
        if (input->decoder == nullptr || stream == nullptr)
        {
            if (stream != nullptr)
                std::fclose (stream);
            else
                ::close (fd);
            error = "cannot read " + file.getFullPathName() + " as FLAC audio";
            return nullptr;
        }

        FLAC__stream_decoder_set_md5_checking (input->decoder, true);
        if (FLAC__stream_decoder_init_FILE (input->decoder, stream, writeCallback, metadataCallback, errorCallback, input.get())
                != FLAC__STREAM_DECODER_INIT_STATUS_OK
            || ! FLAC__stream_decoder_process_until_end_of_metadata (input->decoder) || ! input->haveInfo)
        {
            error = input->failure.isNotEmpty() ? input->failure : "cannot read " + file.getFullPathName() + " as FLAC audio";
            return nullptr;
        }

        if (input->failure.isNotEmpty())
        {
            error = input->failure;
            return nullptr;
        }

        return input;
    }

    int getNumChannels() const override { return (int) channels; }
    double getSampleRate() const override { return (double) sampleRate; }
    juce::String describe() const override { return file.getFullPathName(); }

    std::optional<juce::int64> getLength() const override
    {
        // 0 in the stream information: the encoder did not know the length (it wrote to a pipe).
        return totalFrames > 0 ? std::optional<juce::int64> ((juce::int64) totalFrames) : std::nullopt;
    }

    int readNext (juce::AudioBuffer<float>& block, int count, juce::String& error) override
    {
        if (totalFrames > 0)
            count = (int) juce::jmin ((juce::int64) count, (juce::int64) totalFrames - framesDelivered);
        int done = 0;
        while (done < count)
        {
            if (pendingStart < pendingCount)
            {
                const auto n = juce::jmin (count - done, pendingCount - pendingStart);
                for (int ch = 0; ch < (int) channels; ++ch)
                    block.copyFrom (ch, done, pending, ch, pendingStart, n);
                pendingStart += n;
                done += n;
                continue;
            }
            if (ended)
                break;
            if (! decodeNextFrame (error))
                return -1;
        }

        if (done < count && totalFrames > 0 && framesDelivered + done < (juce::int64) totalFrames)
        {
            error = "the input ends after " + juce::String (framesDelivered + done) + " of the "
                  + juce::String ((juce::int64) totalFrames) + " frames its stream information declares: " + file.getFullPathName();
            return -1;
        }
        framesDelivered += done;
        return done;
    }

    bool finish (juce::String& error) override
    {
        // Nothing may follow the declared end but the end of the file, and the audio must
        // match the signature the encoder computed.
        while (pendingStart == pendingCount && ! ended)
            if (! decodeNextFrame (error))
                return false;
        if (pendingStart < pendingCount)
            return refuse ("holds more audio than the " + juce::String ((juce::int64) totalFrames)
                           + " frames its stream information declares", error);

        const bool signatureMatches = FLAC__stream_decoder_finish (decoder);
        if (failure.isNotEmpty())
        {
            error = failure;
            return false;
        }
        if (! signatureMatches)
            return refuse ("its audio does not match the MD5 signature in its stream information", error);
        return true;
    }

private:
    explicit FlacInput (const juce::File& fileToRead) : file (fileToRead) {}

    juce::File file;
    FLAC__StreamDecoder* decoder = FLAC__stream_decoder_new();
    bool haveInfo = false, ended = false;
    unsigned int channels = 0, bitsPerSample = 0, sampleRate = 0;
    FLAC__uint64 totalFrames = 0;
    juce::int64 framesDecoded = 0, framesDelivered = 0;
    juce::AudioBuffer<float> pending;
    int pendingStart = 0, pendingCount = 0;
    juce::String failure;

    bool refuse (const juce::String& why, juce::String& error) const
    {
        error = "the input is damaged: " + why + ": " + file.getFullPathName();
        return false;
    }

    void noteFailure (const juce::String& why)
    {
        if (failure.isEmpty())
            failure = "the input is damaged at sample " + juce::String (framesDecoded) + " (" + timeOf (framesDecoded, sampleRate)
                    + "): " + why + ": " + file.getFullPathName();
    }

    /** Decodes one frame into the pending samples; false with a message on any damage. */
    bool decodeNextFrame (juce::String& error)
    {
        pendingStart = pendingCount = 0;
        const bool ok = FLAC__stream_decoder_process_single (decoder);
        if (failure.isNotEmpty() || ! ok)
        {
            error = failure.isNotEmpty() ? failure
                                         : "reading " + file.getFullPathName() + " failed ("
                                               + FLAC__StreamDecoderStateString[FLAC__stream_decoder_get_state (decoder)] + ")";
            return false;
        }
        ended = FLAC__stream_decoder_get_state (decoder) == FLAC__STREAM_DECODER_END_OF_STREAM;
        return true;
    }

    static void metadataCallback (const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* data)
    {
        auto& self = *static_cast<FlacInput*> (data);
        if (metadata->type != FLAC__METADATA_TYPE_STREAMINFO)
            return;
        const auto& info = metadata->data.stream_info;
        self.haveInfo = true;
        self.channels = info.channels;
        self.bitsPerSample = info.bits_per_sample;
        self.sampleRate = info.sample_rate;
        self.totalFrames = info.total_samples;
        self.pending.setSize ((int) info.channels, (int) juce::jmax (info.max_blocksize, 16u));
    }

    static FLAC__StreamDecoderWriteStatus writeCallback (const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                                         const FLAC__int32* const buffer[], void* data)
    {
        auto& self = *static_cast<FlacInput*> (data);
        const auto& header = frame->header;

        // Every frame says again how it is coded; a stream information that disagrees would
        // have the samples read as something they are not.
        juce::String mismatch;
        if (header.channels != self.channels)
            mismatch = juce::String (header.channels) + " channels where its stream information declares " + juce::String (self.channels);
        else if (header.bits_per_sample != self.bitsPerSample)
            mismatch = juce::String (header.bits_per_sample) + "-bit samples where its stream information declares "
                     + juce::String (self.bitsPerSample) + "-bit";
        else if (header.sample_rate != self.sampleRate)
            mismatch = juce::String (header.sample_rate) + " Hz where its stream information declares " + juce::String (self.sampleRate) + " Hz";
        else if ((int) header.blocksize > self.pending.getNumSamples())
            mismatch = juce::String (header.blocksize) + " samples, more than its stream information allows";

        if (mismatch.isNotEmpty())
        {
            self.noteFailure ("a frame holds " + mismatch);
            return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
        }

        // Left-aligned in 32 bits and scaled as the WAV reader scales its integers, so that a
        // FLAC file and its WAV original give the same samples.
        const auto shift = 32 - (int) header.bits_per_sample;
        const auto n = (int) header.blocksize;
        for (int ch = 0; ch < (int) header.channels; ++ch)
        {
            auto* out = self.pending.getWritePointer (ch);
            for (int i = 0; i < n; ++i)
                out[i] = (float) (juce::int32) ((juce::uint32) buffer[ch][i] << shift) * (1.0f / (float) 0x7fffffff);
        }
        self.pendingStart = 0;
        self.pendingCount = n;
        self.framesDecoded += n;
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }

    static void errorCallback (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus status, void* data)
    {
        static_cast<FlacInput*> (data)->noteFailure (describeFlacError (status));
    }
};

/** A file descriptor (standard input, or a file opened by us) as a stream that only goes
    forward: a pipe and a file are read alike. */
class DescriptorInputStream final : public juce::InputStream
{
public:
    /** Reads fd; closes it at the end when owned. */
    DescriptorInputStream (int fdToRead, bool owned) : fd (fdToRead), ownsDescriptor (owned) {}

    ~DescriptorInputStream() override
    {
        if (ownsDescriptor)
            ::close (fd);
    }

    juce::int64 getTotalLength() override { return -1; }
    bool isExhausted() override { return ended; }
    juce::int64 getPosition() override { return position; }

    int read (void* destination, int bytes) override
    {
        auto* out = static_cast<char*> (destination);
        int done = 0;
        while (done < bytes && ! ended)
        {
            const auto got = ::read (fd, out + done, (size_t) (bytes - done));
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
    int fd;
    bool ownsDescriptor;
    juce::int64 position = 0;
    bool ended = false;
};

/** A WAV stream read in one pass: the header up to the data chunk, then the samples as
    they come. A pipe's writer cannot know its length when it starts, so the length in the
    header is only an upper limit; the end of the stream ends the audio. WAV files are read
    by the same code, so that a file and the same bytes through a pipe follow one set of
    rules: what it cannot read exactly it refuses. The samples are converted as JUCE's WAV
    file reader converts them. */
class WavStreamReader final : public juce::AudioFormatReader
{
public:
    /** subjectName names the source in messages ("standard input", "the file"), kindName
        what it should be ("stream", "file"). */
    WavStreamReader (DescriptorInputStream* source, juce::String subjectName, juce::String kindName)
        : juce::AudioFormatReader (source, "WAV stream"), stream (*source), subject (std::move (subjectName)),
          noun ("the WAV " + kindName), kind (std::move (kindName)) {}

    /** Reads the header; false with a message when the stream is not WAV audio we can take. */
    bool readHeader (juce::String& error)
    {
        char id[4];
        if (input->read (id, 4) != 4 || (std::memcmp (id, "RIFF", 4) != 0 && std::memcmp (id, "RF64", 4) != 0))
            return refuse (subject + " is not a WAV " + kind, error);
        const bool isRF64 = std::memcmp (id, "RF64", 4) == 0;
        input->readInt();
        if (input->read (id, 4) != 4 || std::memcmp (id, "WAVE", 4) != 0)
            return refuse (subject + " is not a WAV " + kind, error);

        std::optional<juce::uint64> rf64DataLength;
        bool haveFormat = false;
        juce::int64 skipped = 0;

        for (;;)
        {
            if (input->read (id, 4) != 4)
                return refuse (noun + " ends before its audio", error);
            const auto size = (juce::uint32) input->readInt();
            const auto padded = (juce::int64) size + (size & 1);

            if (std::memcmp (id, "data", 4) == 0)
            {
                if (! haveFormat)
                    return refuse (noun + " has no format chunk before its audio", error);
                const auto declared = isRF64 ? rf64DataLength.value_or (0) : (juce::uint64) size;
                // What writers put when they cannot know the length: 0, all ones, or sox's
                // 0x7ffff000.
                const bool known = declared != 0 && declared != 0xffffffffULL && declared != ~(juce::uint64) 0
                                && declared != 0x7ffff000ULL;
                framesLeft = known ? (juce::int64) (declared / (juce::uint64) bytesPerFrame) : std::numeric_limits<juce::int64>::max();
                if (known)
                    declaredFrames = framesLeft;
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
                    return refuse (noun + "'s format chunk is damaged", error);
                juce::MemoryBlock chunk;
                if (input->readIntoMemoryBlock (chunk, (ssize_t) padded) != (size_t) padded)
                    return refuse (noun + " ends before its audio", error);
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
                    return refuse (noun + " carries more than 64 MB before its audio", error);
                input->skipNextBytes (padded);
            }

            if (stream.isExhausted())
                return refuse (stream.failure.isNotEmpty() ? "reading " + subject + " failed: " + stream.failure
                                                           : noun + " ends before its audio", error);
        }
    }

    /** The frames the header declares, unless it says "as long as the stream". */
    std::optional<juce::int64> declaredFrames;

    /** The bytes of one frame of audio. */
    int getBytesPerFrame() const noexcept { return bytesPerFrame; }

    /** Ends the audio after this many frames (a file's audio ends where the file does). */
    void limitFrames (juce::int64 frames) noexcept { framesLeft = frames - framesRead; }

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
    DescriptorInputStream& stream;
    juce::String subject, noun, kind;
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
        {
            const auto format = tag == 1 ? juce::String (bitsPerSample) + "-bit PCM"
                              : tag == 3 ? juce::String (bitsPerSample) + "-bit float"
                                         : "format tag 0x" + juce::String::toHexString ((int) tag);
            return refuse (noun + "'s sample format (" + format + ") is not supported: 8, 16, 24 or 32-bit PCM, or 32-bit float", error);
        }

        bytesPerFrame = (int) (numChannels * bitsPerSample / 8);
        if (numChannels == 0 || blockAlign != bytesPerFrame)
            return refuse (noun + "'s format chunk is damaged", error);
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

/** WAV audio read in one pass: a stream, read to its end, or a file, whose length is known
    before rendering. */
class StreamInput final : public RenderInput
{
public:
    StreamInput (std::unique_ptr<WavStreamReader> readerToUse, std::optional<juce::int64> lengthToUse, juce::String name)
        : reader (std::move (readerToUse)), length (lengthToUse), description (std::move (name)) {}

    int getNumChannels() const override { return (int) reader->numChannels; }
    double getSampleRate() const override { return reader->sampleRate; }
    std::optional<juce::int64> getLength() const override { return length; }
    juce::String describe() const override { return description; }

    int readNext (juce::AudioBuffer<float>& block, int count, juce::String& error) override
    {
        if (length)
            count = (int) juce::jmin ((juce::int64) count, *length - position);
        if (ended || count <= 0)
            return 0;
        const bool read = reader->read (&block, 0, count, position, true, true);
        const auto frames = reader->framesFoundByLastRead;
        if (! read || (length && frames < count))
        {
            // A file that shrinks while it is read is as damaged as one that is cut short.
            error = "reading " + description + " failed"
                  + (reader->getFailure().isNotEmpty() ? ": " + reader->getFailure()
                     : length ? ": it ended after " + juce::String (position + frames) + " of " + juce::String (*length) + " frames"
                              : juce::String());
            return -1;
        }
        ended = frames < count;
        position += frames;
        return frames;
    }

private:
    std::unique_ptr<WavStreamReader> reader;
    std::optional<juce::int64> length;
    juce::String description;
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
    const auto path = file.getFullPathName();

    // Opened without waiting, so that a named pipe with no writer cannot hold the render up
    // before it is refused.
    const auto fd = ::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
    {
        error = errno == ENOENT ? "input file not found: " + path : "cannot open " + path + ": " + juce::String (std::strerror (errno));
        return nullptr;
    }

    struct stat info;
    if (::fstat (fd, &info) != 0 || ! S_ISREG (info.st_mode))
    {
        const auto what = S_ISDIR (info.st_mode)  ? "a folder"
                        : S_ISFIFO (info.st_mode) ? "a named pipe (FIFO)"
                        : S_ISSOCK (info.st_mode) ? "a socket"
                                                  : "a device";
        error = path + " is " + what + ", not an audio file: inputs are WAV or FLAC files, or \"-\" for a WAV stream on standard input";
        ::close (fd);
        return nullptr;
    }
    ::fcntl (fd, F_SETFL, ::fcntl (fd, F_GETFL) & ~O_NONBLOCK);

    char magic[12] = {};
    const auto got = ::pread (fd, magic, sizeof (magic), 0);
    if (got >= 4 && (std::memcmp (magic, "fLaC", 4) == 0 || std::memcmp (magic, "ID3", 3) == 0))
        return FlacInput::open (fd, file, error);

    if (got != 12 || (std::memcmp (magic, "RIFF", 4) != 0 && std::memcmp (magic, "RF64", 4) != 0)
        || std::memcmp (magic + 8, "WAVE", 4) != 0)
    {
        ::close (fd);
        error = "cannot read " + path + " as WAV or FLAC audio";
        return nullptr;
    }

    auto* stream = new DescriptorInputStream (fd, true);
    auto reader = std::make_unique<WavStreamReader> (stream, "the file", "file");
    if (! reader->readHeader (error))
    {
        error << ": " << path;
        return nullptr;
    }

    // The header may declare more audio than the file holds (a cut-off download or copy),
    // which is refused rather than made up as silence; where it says "as long as the
    // stream" (a stream saved to a file) the audio ends where the file does.
    const auto framesPresent = juce::jmax ((juce::int64) 0, (juce::int64) info.st_size - stream->getPosition()) / reader->getBytesPerFrame();
    if (reader->declaredFrames && *reader->declaredFrames > framesPresent)
    {
        error = "the input is cut short: its header declares " + juce::String (*reader->declaredFrames)
              + " frames, the file holds " + juce::String (framesPresent) + ": " + path;
        return nullptr;
    }

    const auto length = reader->declaredFrames.value_or (framesPresent);
    reader->limitFrames (length);
    return std::make_unique<StreamInput> (std::move (reader), length, path);
}

std::unique_ptr<RenderInput> openStandardInput (juce::String& error)
{
    auto reader = std::make_unique<WavStreamReader> (new DescriptorInputStream (STDIN_FILENO, false), "standard input", "stream");
    if (! reader->readHeader (error))
        return nullptr;
    return std::make_unique<StreamInput> (std::move (reader), std::nullopt, "standard input (WAV stream)");
}

std::unique_ptr<RenderInput> makeDemoInput (double sampleRate)
{
    return std::make_unique<DemoInput> (sampleRate);
}

} // namespace hollowtide::render
