#pragma once

#include "RenderOptions.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <optional>

namespace hollowtide::render
{

/** Where a render's result goes, written as it is rendered. */
class RenderOutput
{
public:
    virtual ~RenderOutput() = default;

    /** Starts the file once the format is known; totalFrames when the length is known in
        advance (a stream on standard output can then give its real length). */
    virtual bool begin (double sampleRate, int channels, std::optional<juce::int64> totalFrames, juce::String& error) = 0;

    /** Appends frames; false once writing has failed (finish() then says why). */
    virtual bool write (const juce::AudioBuffer<float>& source, int startSample, int count) = 0;

    /** Completes the output: a file replaces the previous one only now, and only when it is
        whole. On failure the message says why and the previous file is kept. */
    virtual bool finish (juce::String& error) = 0;
};

/** A WAV or FLAC file. Checks the place before anything is rendered: the output is a new
    name or a regular file, its folder exists and takes a temporary file, which becomes the
    output in finish(). nullptr with a message when the output cannot be written there. */
std::unique_ptr<RenderOutput> prepareOutputFile (const juce::File& output, SampleFormat format, juce::String& error);

/** A WAV stream on standard output. When standard output is a file and the length was not
    known at the start, the header gets the length at the end. */
std::unique_ptr<RenderOutput> prepareStandardOutput (SampleFormat format, juce::String& error);

/** A render stopped by SIGINT, SIGTERM, SIGHUP or SIGQUIT removes its temporary file before
    it ends as the signal asks, so that nothing of it is left beside the output. */
void removeTemporaryFileOnSignals();

/** The output must be a new name or a regular file: anything else (a device, a pipe, a
    link, a folder) is never removed or replaced. */
bool isNewOrRegularFile (const juce::File& file);

} // namespace hollowtide::render
