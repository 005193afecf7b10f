#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <optional>

namespace hollowtide::render
{

/** The audio a render plays through the plug-in, read front to back, a block at a time, so
    that nothing is held beyond the block in hand. */
class RenderInput
{
public:
    virtual ~RenderInput() = default;

    virtual int getNumChannels() const = 0;
    virtual double getSampleRate() const = 0;

    /** The number of frames, when the source gives it in advance (a stream on standard input
        is read to its end instead). */
    virtual std::optional<juce::int64> getLength() const = 0;

    /** Reads the next frames into the start of the block: count of them, or fewer at the end
        (0 once the audio is over), or -1 with a one-line message when reading fails. */
    virtual int readNext (juce::AudioBuffer<float>& block, int count, juce::String& error) = 0;

    /** Confirms, once the last frame has been read, that the source was whole and intact
        (a FLAC file's MD5 signature, say); false with a one-line message when it was not. */
    virtual bool finish (juce::String&) { return true; }

    /** How the render names its source. */
    virtual juce::String describe() const = 0;
};

/** A WAV or FLAC file; nullptr with a message when it cannot be rendered. Anything but a
    regular file (a folder, a named pipe, a device) is refused, and so is a file that cannot
    be read exactly: WAV files follow the rules of the stream reader. */
std::unique_ptr<RenderInput> openInputFile (const juce::File& file, juce::String& error);

/** A WAV stream on standard input (a pipe from sox, ffmpeg, another render...). */
std::unique_ptr<RenderInput> openStandardInput (juce::String& error);

/** The built-in demo phrase at the given rate. */
std::unique_ptr<RenderInput> makeDemoInput (double sampleRate);

} // namespace hollowtide::render
