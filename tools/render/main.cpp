// hollowtide_render: runs the plug-in over a WAV file (or a built-in demo phrase) the way
// a host does, and writes the result as a WAV file.
#include "DemoPhrase.h"
#include "RenderOptions.h"

#include "shell/DocumentBounds.h"
#include "shell/HollowtideAudioProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
using namespace hollowtide::render;

int fail (const juce::String& message)
{
    std::cerr << "hollowtide_render: error: " << message << std::endl;
    return 1;
}

/** A transport that plays from bar one at a fixed tempo in 4/4. */
class RenderPlayHead final : public juce::AudioPlayHead
{
public:
    RenderPlayHead (double bpmToUse, double rate) : bpm (bpmToUse), sampleRate (rate) {}

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setTimeSignature (TimeSignature { 4, 4 });
        info.setTimeInSamples (samplePosition);
        info.setTimeInSeconds ((double) samplePosition / sampleRate);
        info.setPpqPosition ((double) samplePosition / sampleRate * bpm / 60.0);
        info.setIsPlaying (true);
        return info;
    }

    void advance (int samples) { samplePosition += samples; }

private:
    double bpm, sampleRate;
    juce::int64 samplePosition = 0;
};

constexpr std::int64_t noiseSeed = 0x4f7276616c6973LL;

/** The setting the demo is rendered with when the user gives no preset or parameters:
    a warm, slightly wobbly dotted echo with a few repeats. */
const ParameterSetting demoSettings[] = {
    { "ETIME", 0.42, false }, { "EFBK", 45.0, true }, { "EMOD", 18.0, true },
    { "EBLEND", 45.0, true }, { "ESPREAD", 30.0, true },
};

bool applySetting (HollowtideAudioProcessor& processor, const ParameterSetting& setting, juce::String& error)
{
    auto* parameter = processor.getParameterByID (setting.id);
    if (parameter == nullptr)
    {
        error = "unknown parameter ID \"" + setting.id + "\" (see --help for the list)";
        return false;
    }

    const auto& range = parameter->getRange();
    if (setting.inRangeUnits && (setting.value < range.start || setting.value > range.end))
    {
        error = setting.id + " takes " + juce::String (range.start) + " to " + juce::String (range.end)
              + (parameter->getUnitLabel().isEmpty() ? "" : " " + parameter->getUnitLabel());
        return false;
    }
    if (! setting.inRangeUnits && (setting.value < 0.0 || setting.value > 1.0))
    {
        error = "--set " + setting.id + " takes a normalised value from 0 to 1 (use --value for "
              + juce::String (range.start) + " to " + juce::String (range.end) + ")";
        return false;
    }

    const auto normalised = setting.inRangeUnits ? range.convertTo0to1 ((float) setting.value) : (float) setting.value;
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (normalised);
    parameter->endChangeGesture();
    return true;
}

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

/** The output must be a new name or a regular file: anything else (a device, a pipe, a
    link, a folder) is never removed or replaced. */
bool isNewOrRegularFile (const juce::File& file)
{
    struct stat info;
    if (::lstat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return errno == ENOENT;
    return S_ISREG (info.st_mode);
}

/** A stream that writes through to a file stream it does not own, so that the WAV writer
    can own and delete it while the caller still sees the file stream's write status. */
class ForwardingStream final : public juce::OutputStream
{
public:
    explicit ForwardingStream (juce::FileOutputStream& targetToUse) : target (targetToUse) {}

    void flush() override { target.flush(); }
    bool setPosition (juce::int64 position) override { return target.setPosition (position); }
    juce::int64 getPosition() override { return target.getPosition(); }
    bool write (const void* data, size_t numBytes) override { return target.write (data, numBytes); }

private:
    juce::FileOutputStream& target;
};

/** Writes the rendered audio to a temporary file beside the output, and renames it over the
    output only once it is complete; on any failure the temporary file goes and the output
    keeps its previous contents. */
bool writeOutput (const juce::AudioBuffer<float>& rendered, double sampleRate, const juce::File& temporary,
                  const juce::File& output, juce::String& error)
{
    bool complete = false;
    {
        juce::FileOutputStream stream (temporary);
        if (stream.failedToOpen())
        {
            error = "cannot write " + temporary.getFullPathName() + ": " + stream.getStatus().getErrorMessage();
            return false;
        }
        stream.truncate();

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new ForwardingStream (stream), sampleRate, (unsigned int) rendered.getNumChannels(), 24, {}, 0));
        if (writer == nullptr)
        {
            error = "cannot write WAV at " + juce::String (sampleRate) + " Hz";
            return false;
        }

        const bool written = writer->writeFromAudioSampleBuffer (rendered, 0, rendered.getNumSamples());
        writer.reset(); // completes the header
        stream.flush();
        complete = written && stream.getStatus().wasOk();

        if (! complete)
            error = "writing " + output.getFullPathName() + " failed"
                  + (stream.getStatus().failed() ? ": " + stream.getStatus().getErrorMessage() : juce::String())
                  + " (the previous file, if any, is unchanged)";
    }

    // The new file keeps the permissions of the one it replaces.
    struct stat previous;
    if (complete && ::stat (output.getFullPathName().toRawUTF8(), &previous) == 0)
        ::chmod (temporary.getFullPathName().toRawUTF8(), previous.st_mode & 07777);

    if (complete && ::rename (temporary.getFullPathName().toRawUTF8(), output.getFullPathName().toRawUTF8()) != 0)
    {
        error = "cannot replace " + output.getFullPathName() + ": " + juce::String (std::strerror (errno));
        complete = false;
    }

    return complete;
}

bool sameFile (const juce::File& a, const juce::File& b)
{
    return a == b || (a.exists() && b.exists() && a.getLinkedTarget() == b.getLinkedTarget())
        || (a.exists() && b.exists() && a.getFileIdentifier() == b.getFileIdentifier() && a.getFileIdentifier() != 0);
}

int run (const RenderOptions& options)
{
    juce::AudioBuffer<float> audio;
    double sampleRate = options.sampleRate.value_or (48000.0);
    juce::String sourceName = "built-in demo phrase (strummed guitar)";

    if (options.input != juce::File())
    {
        if (! options.input.existsAsFile())
            return fail ("input file not found: " + options.input.getFullPathName());

        juce::AudioFormatManager formats;
        formats.registerFormat (new juce::WavAudioFormat(), true);
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (options.input));

        if (reader == nullptr)
            return fail ("cannot read " + options.input.getFullPathName() + " as WAV audio");
        if (reader->numChannels < 1 || reader->numChannels > 2)
            return fail ("unsupported channel count " + juce::String (reader->numChannels) + " (mono or stereo only)");
        if (reader->lengthInSamples <= 0 || reader->lengthInSamples > (juce::int64) std::numeric_limits<int>::max() / 2)
            return fail ("unsupported length: " + juce::String (reader->lengthInSamples) + " samples");
        if (reader->sampleRate < 8000.0 || reader->sampleRate > 384000.0)
            return fail ("unsupported sample rate " + juce::String (reader->sampleRate) + " Hz");
        if (options.sampleRate && *options.sampleRate != reader->sampleRate)
            return fail ("the input runs at " + juce::String (reader->sampleRate) + " Hz; --rate "
                         + juce::String (*options.sampleRate) + " would need resampling, which this tool does not do");

        // A header may declare more audio than the file holds (a cut-off download or copy);
        // the reader would make up the rest as silence.
        const auto dataStart = findDataChunk (options.input);
        const auto frameBytes = (juce::int64) reader->numChannels * (juce::int64) (reader->bitsPerSample / 8);
        if (dataStart >= 0 && frameBytes > 0)
        {
            const auto framesPresent = juce::jmax ((juce::int64) 0, options.input.getSize() - dataStart) / frameBytes;
            if (framesPresent < reader->lengthInSamples)
                return fail ("the input is cut short: its header declares " + juce::String (reader->lengthInSamples)
                             + " frames, the file holds " + juce::String (framesPresent) + ": "
                             + options.input.getFullPathName());
        }

        sampleRate = reader->sampleRate;
        audio.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
        if (! reader->read (&audio, 0, audio.getNumSamples(), 0, true, true))
            return fail ("reading " + options.input.getFullPathName() + " failed");

        sourceName = options.input.getFullPathName();
    }
    else
    {
        audio = makeDemoPhrase (sampleRate);
    }

    auto output = options.output;
    if (output == juce::File())
        output = options.input != juce::File()
                     ? options.input.getSiblingFile (options.input.getFileNameWithoutExtension() + "-hollowtide.wav")
                     : juce::File::getCurrentWorkingDirectory().getChildFile ("hollowtide-demo.wav");

    if (options.input != juce::File() && sameFile (options.input, output))
        return fail ("refusing to overwrite the input file " + options.input.getFullPathName());
    if (output.isDirectory())
        return fail ("output is a folder: " + output.getFullPathName());
    if (! isNewOrRegularFile (output))
        return fail ("will not replace " + output.getFullPathName() + ": it is not a regular file");

    // The result goes to a temporary file in the output's folder first; creating it now
    // shows that the folder exists and is writable before any time goes into rendering.
    const auto outputFolder = output.getParentDirectory();
    if (! outputFolder.isDirectory())
        return fail ("the output folder does not exist: " + outputFolder.getFullPathName());

    const auto temporary = outputFolder.getNonexistentChildFile ("." + output.getFileName() + ".partial", ".tmp", false);
    if (! temporary.create().wasOk())
        return fail ("cannot write in the output folder " + outputFolder.getFullPathName());

    // Removes the temporary file on every way out that does not rename it into place.
    const std::unique_ptr<const juce::File, void (*) (const juce::File*)> removeTemporary (
        &temporary, [] (const juce::File* file) { if (file->existsAsFile()) file->deleteFile(); });

    const auto channels = audio.getNumChannels();

    HollowtideAudioProcessor processor;

    // A host chooses the layout before it prepares the plug-in.
    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    if (! processor.setBusesLayout (layout))
        return fail ("the plug-in refused a " + set.getDescription() + " layout");

    if (options.preset != juce::File())
    {
        if (! options.preset.existsAsFile())
            return fail ("preset file not found: " + options.preset.getFullPathName());
        const auto text = orvalis::DocumentBounds::readTextFile (options.preset);
        if (! text.has_value())
            return fail ("cannot read " + options.preset.getFullPathName() + " as a preset (unreadable, or larger than "
                         + juce::String (orvalis::DocumentBounds::maximumXmlBytes / 1024) + " KiB)");
        const auto document = HollowtideAudioProcessor::parseDocument (*text);
        if (document == nullptr || ! document->hasTagName (HollowtideAudioProcessor::stateTag))
            return fail (options.preset.getFullPathName() + " is not a Hollowtide preset");
        processor.loadPresetFile (options.preset);
    }

    juce::String error;
    const bool useDemoSettings = options.input == juce::File() && options.preset == juce::File() && options.settings.empty();
    if (useDemoSettings)
        for (const auto& setting : demoSettings)
            applySetting (processor, setting, error);

    for (const auto& setting : options.settings)
        if (! applySetting (processor, setting, error))
            return fail (error);

    // Save and restore the state once, as a host reopening a project would.
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    processor.setStateInformation (state.getData(), (int) state.getSize());

    RenderPlayHead playHead (options.tempo, sampleRate);
    processor.setPlayHead (&playHead);
    processor.setRateAndBufferSizeDetails (sampleRate, options.blockSize);
    processor.prepareToPlay (sampleRate, options.blockSize);

    // The model's noise floor starts from the same seed on every run, so that the same input
    // and settings always give the same file, whether rendered alone or in a batch.
    for (int c = 0; c < 2; ++c)
        processor.getChannel (c).setNoiseSeed (noiseSeed + c);

    const auto inputLength = audio.getNumSamples();
    const auto tailLength = (int) (options.tailSeconds * sampleRate);
    const auto totalLength = (juce::int64) inputLength + tailLength;
    const bool showProgress = ! options.quiet && totalLength > (juce::int64) (30.0 * sampleRate);

    if (! options.quiet)
    {
        std::cout << "Hollowtide " << HollowtideAudioProcessor::versionString << " offline render\n"
                  << "  source:      " << sourceName << "\n"
                  << "  format:      " << channels << (channels == 1 ? " channel, " : " channels, ")
                  << sampleRate << " Hz, block " << options.blockSize << ", tempo " << options.tempo << " bpm\n";
        if (options.preset != juce::File())
            std::cout << "  preset:      " << options.preset.getFullPathName() << " (\"" << processor.getPresetName() << "\")\n";
        if (useDemoSettings)
            std::cout << "  setting:     demo echo (Delay 42 %, Feedback 45 %, Modulation 18 %, Blend 45 %, Spread 30 %)\n";
        std::cout << "  parameters: ";
        for (auto* parameter : processor.getParameters())
            std::cout << " " << static_cast<orvalis::KP_NewFloatParameter*> (parameter)->getParameterID()
                      << "=" << parameter->getText (parameter->getValue(), 64);
        std::cout << std::endl;
    }

    juce::AudioBuffer<float> rendered (channels, (int) totalLength);
    juce::AudioBuffer<float> block (channels, options.blockSize);
    juce::MidiBuffer midi;
    int lastProgress = -1;
    int latency = 0;
    juce::int64 written = 0;

    // Runs the input, then silence for the tail, then as many extra samples as the
    // plug-in's latency so that the trimmed output lines up with the input.
    for (juce::int64 position = 0; written < totalLength; position += options.blockSize)
    {
        const auto count = options.blockSize;
        block.clear();
        if (position < inputLength)
            for (int ch = 0; ch < channels; ++ch)
                block.copyFrom (ch, 0, audio, ch, (int) position, (int) juce::jmin ((juce::int64) count, inputLength - position));

        processor.processBlock (block, midi);
        playHead.advance (count);
        latency = processor.getLatencySamples();

        const auto start = position - latency;
        for (int n = 0; n < count; ++n)
        {
            const auto index = start + n;
            if (index < 0 || index >= totalLength)
                continue;
            for (int ch = 0; ch < channels; ++ch)
                rendered.setSample (ch, (int) index, block.getSample (ch, n));
            written = index + 1;
        }

        if (showProgress)
        {
            const auto percent = (int) (100 * written / totalLength);
            if (percent / 10 != lastProgress / 10)
            {
                std::cout << "  progress:    " << percent << " %" << std::endl;
                lastProgress = percent;
            }
        }
    }

    processor.releaseResources();
    processor.setPlayHead (nullptr);

    if (! isNewOrRegularFile (output))
        return fail ("will not replace " + output.getFullPathName() + ": it is not a regular file");
    if (! writeOutput (rendered, sampleRate, temporary, output, error))
        return fail (error);

    const auto peak = rendered.getMagnitude (0, rendered.getNumSamples());
    if (! options.quiet)
        std::cout << "  length:      " << juce::String ((double) totalLength / sampleRate, 2) << " s ("
                  << inputLength << " input samples + " << tailLength << " tail)\n"
                  << "  latency:     " << latency << " samples (compensated)\n"
                  << "  peak:        " << juce::String (juce::Decibels::gainToDecibels (peak, -200.0f), 2) << " dBFS\n"
                  << "  output:      " << output.getFullPathName() << std::endl;
    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    juce::String error;
    const auto options = parseRenderOptions (args, error);

    if (error.isNotEmpty())
        return fail (error);

    if (options.showHelp)
    {
        std::cout << renderUsage() << std::endl;
        return 0;
    }

    return run (options);
}
