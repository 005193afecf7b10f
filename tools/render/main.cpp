// hollowtide_render: runs the plug-in over audio files, a stream or the built-in demo phrase
// the way a host does, and writes the results as WAV or FLAC files or a stream.
#include "Batch.h"
#include "RenderInput.h"
#include "RenderOptions.h"
#include "RenderOutput.h"

#include "shell/documents/DocumentBounds.h"
#include "shell/HollowtideAudioProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <cmath>
#include <iostream>

#include <fcntl.h>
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

/** The tail when --tail gives none: the plug-in's own, at most the longest --tail takes,
    and a minute for echoes that sustain themselves. */
constexpr double maximumOwnTailSeconds = 600.0, sustainedTailSeconds = 60.0;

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

/** Lines the plug-in's output up with its input: the samples a block returns belong
    `latency` samples earlier in the result. A sample is handed to the output once no later
    block can land on it; until then it waits in a ring that spans far more than any latency
    the plug-in reports, so the result is the same as if the whole render were held at once. */
class LatencyAligner
{
public:
    LatencyAligner (int channels, int blockSize) : ring (channels, blockSize + holdBack) { ring.clear(); }

    static constexpr int holdBack = 1 << 16;

    /** Puts count samples of the block at [start, start + count), within [0, limit). Returns
        the index after the last one placed, or -1 when none fell within. */
    juce::int64 place (const juce::AudioBuffer<float>& block, int count, juce::int64 start, juce::int64 limit)
    {
        const auto first = juce::jmax (start, (juce::int64) 0);
        const auto end = juce::jmin (start + count, limit);
        if (end <= first)
            return -1;

        // Latency never grows by more than the hold-back within a render; if it did, part of
        // the result would already be gone.
        jassert (first >= released);
        const auto capacity = (juce::int64) ring.getNumSamples();
        for (auto index = juce::jmax (first, released); index < end;)
        {
            const auto slot = (int) (index % capacity);
            const auto n = (int) juce::jmin (end - index, capacity - slot);
            for (int ch = 0; ch < ring.getNumChannels(); ++ch)
                ring.copyFrom (ch, slot, block, ch, (int) (index - start), n);
            index += n;
        }
        return end;
    }

    /** Hands the samples before upTo to the output, and notes their peak. */
    bool release (juce::int64 upTo, RenderOutput& output)
    {
        const auto capacity = (juce::int64) ring.getNumSamples();
        while (released < upTo)
        {
            const auto slot = (int) (released % capacity);
            const auto n = (int) juce::jmin (upTo - released, capacity - slot);
            peak = juce::jmax (peak, ring.getMagnitude (slot, n));
            if (! output.write (ring, slot, n))
                return false;
            ring.clear (slot, n);
            released += n;
        }
        return true;
    }

    float getPeak() const noexcept { return peak; }

private:
    juce::AudioBuffer<float> ring;
    juce::int64 released = 0;
    float peak = 0.0f;
};

bool sameFile (const juce::File& a, const juce::File& b)
{
    return a == b || (a.exists() && b.exists() && a.getLinkedTarget() == b.getLinkedTarget())
        || (a.exists() && b.exists() && a.getFileIdentifier() == b.getFileIdentifier() && a.getFileIdentifier() != 0);
}

/** Where a single render writes: the file named, a file in the folder named, or beside
    the input. An empty file with no error means standard output. */
juce::File outputFileFor (const RenderOptions& options, const juce::File& input, juce::String& error)
{
    if (options.outputToStdout)
        return {};

    const auto extension = extensionFor (options.format.value_or (FileType::wav));
    const auto baseName = input != juce::File() ? input.getFileNameWithoutExtension() : juce::String ("hollowtide-demo");

    if (options.output == juce::File())
    {
        if (options.inputFromStdin)
            error = "with standard input as the input, -o names the output (\"-o -\" for standard output)";
        else if (input != juce::File())
            return input.getSiblingFile (baseName + "-hollowtide" + extension);
        return juce::File::getCurrentWorkingDirectory().getChildFile (baseName + extension);
    }

    if (options.output.isDirectory())
        return options.output.getChildFile ((options.inputFromStdin ? juce::String ("stdin") : baseName) + extension);

    if (options.format && *options.format != fileTypeFor (options.output))
        error = "--format " + extensionFor (*options.format).substring (1) + " does not match the output "
              + options.output.getFullPathName();
    return options.output;
}

int run (const RenderOptions& options)
{
    // Messages go where the audio does not.
    auto& messages = options.outputToStdout ? std::cerr : std::cout;

    const auto inputFile = options.inputs.empty() ? juce::File() : options.inputs.front();
    juce::String error;
    std::unique_ptr<RenderInput> input;
    if (options.inputFromStdin)
        input = openStandardInput (error);
    else if (inputFile != juce::File())
        input = openInputFile (inputFile, error);
    else
        input = makeDemoInput (options.sampleRate.value_or (48000.0));

    if (input == nullptr)
        return fail (error);

    const auto channels = input->getNumChannels();
    const auto sampleRate = input->getSampleRate();
    const auto inputLength = input->getLength();

    if (channels < 1 || channels > 2)
        return fail ("unsupported channel count " + juce::String (channels) + " (mono or stereo only)");
    if (inputLength.has_value() && *inputLength <= 0)
        return fail ("unsupported length: " + juce::String (*inputLength) + " samples");
    if (sampleRate < 8000.0 || sampleRate > 384000.0)
        return fail ("unsupported sample rate " + juce::String (sampleRate) + " Hz");
    if (options.sampleRate && *options.sampleRate != sampleRate)
        return fail ("the input runs at " + juce::String (sampleRate) + " Hz; --rate "
                     + juce::String (*options.sampleRate) + " would need resampling, which this tool does not do");

    const auto outputFile = outputFileFor (options, inputFile, error);
    if (error.isNotEmpty())
        return fail (error);
    if (inputFile != juce::File() && sameFile (inputFile, outputFile))
        return fail ("refusing to overwrite the input file " + inputFile.getFullPathName());

    auto output = options.outputToStdout ? prepareStandardOutput (options.sampleFormat, error)
                                         : prepareOutputFile (outputFile, options.sampleFormat, error);
    if (output == nullptr)
        return fail (error);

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

    const bool useDemoSettings = inputFile == juce::File() && ! options.inputFromStdin
                              && options.preset == juce::File() && options.settings.empty();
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

    // After the input, the echoes it leaves: as long as the plug-in reports they take to
    // die away below -90 dBFS at these settings, unless --tail says otherwise. Echoes that
    // sustain themselves (Feedback at full turn) get a minute.
    processor.setTempoInUse (options.tempo);
    const auto ownTail = processor.getTailLengthSeconds();
    const auto tailSeconds = options.tailSeconds.value_or (std::isfinite (ownTail) ? juce::jmin (ownTail, maximumOwnTailSeconds)
                                                                                    : sustainedTailSeconds);
    const auto tailLength = (int) std::ceil (tailSeconds * sampleRate);
    auto totalLength = inputLength ? std::optional<juce::int64> (*inputLength + tailLength) : std::nullopt;
    const bool showProgress = ! options.quiet && (! totalLength || *totalLength > (juce::int64) (30.0 * sampleRate));
    const bool showPercent = totalLength.has_value();

    if (! options.quiet)
    {
        messages << "Hollowtide " << HollowtideAudioProcessor::versionString << " offline render\n"
                 << "  source:      " << input->describe() << "\n"
                 << "  format:      " << channels << (channels == 1 ? " channel, " : " channels, ")
                 << sampleRate << " Hz, block " << options.blockSize << ", tempo " << options.tempo << " bpm\n"
                 << "  tail:        " << juce::String (tailSeconds, 2) << " s"
                 << (options.tailSeconds ? "" : std::isfinite (ownTail) ? " (until the echoes are below -90 dBFS)"
                                                                         : " (the echoes sustain themselves)") << "\n";
        if (options.preset != juce::File())
            messages << "  preset:      " << options.preset.getFullPathName() << " (\"" << processor.getPresetSession().getName() << "\")\n";
        if (useDemoSettings)
            messages << "  setting:     demo echo (Delay 42 %, Feedback 45 %, Modulation 18 %, Blend 45 %, Spread 30 %)\n";
        messages << "  parameters: ";
        for (auto* parameter : processor.getParameters())
            messages << " " << static_cast<orvalis::KP_NewFloatParameter*> (parameter)->getParameterID()
                     << "=" << parameter->getText (parameter->getValue(), 64);
        messages << std::endl;
    }

    if (! output->begin (sampleRate, channels, totalLength, error))
        return fail (error);

    const auto blockSize = options.blockSize;
    juce::AudioBuffer<float> block (channels, blockSize);
    juce::MidiBuffer midi;
    LatencyAligner aligner (channels, blockSize);
    auto knownInputLength = inputLength;
    int lastProgress = -1;
    int latency = 0;
    juce::int64 written = 0;
    bool writing = true;

    // Runs the input, then silence for the tail, then as many extra samples as the
    // plug-in's latency so that the trimmed output lines up with the input.
    for (juce::int64 position = 0; writing && (! totalLength || written < *totalLength); position += blockSize)
    {
        block.clear();
        if (! knownInputLength || position < *knownInputLength)
        {
            const auto frames = input->readNext (block, blockSize, error);
            if (frames < 0)
                return fail (error);
            if (! knownInputLength && frames < blockSize)
            {
                // A stream's length is known at its end.
                knownInputLength = position + frames;
                totalLength = *knownInputLength + tailLength;
            }
        }

        processor.processBlock (block, midi);
        playHead.advance (blockSize);
        latency = processor.getLatencySamples();

        const auto limit = totalLength.value_or (std::numeric_limits<juce::int64>::max());
        const auto placedUpTo = aligner.place (block, blockSize, position - latency, limit);
        if (placedUpTo >= 0)
            written = placedUpTo;

        writing = aligner.release (juce::jmin (position + blockSize - LatencyAligner::holdBack, limit), *output);

        if (options.reportProgressForBatch && showPercent)
        {
            const auto percent = (int) (100 * written / *totalLength);
            if (percent != lastProgress)
            {
                std::cout << "progress " << written << " " << *totalLength << std::endl;
                lastProgress = percent;
            }
        }
        else if (showProgress && showPercent)
        {
            const auto percent = (int) (100 * written / *totalLength);
            if (percent / 10 != lastProgress / 10)
            {
                messages << "  progress:    " << percent << " %" << std::endl;
                lastProgress = percent;
            }
        }
        else if (showProgress)
        {
            // A stream's length is not known before its end: progress in minutes rendered,
            // every ten.
            const auto minutes = (int) ((double) written / (600.0 * sampleRate)) * 10;
            if (minutes > 0 && minutes != lastProgress)
            {
                messages << "  progress:    " << minutes << " min" << std::endl;
                lastProgress = minutes;
            }
        }
    }

    processor.releaseResources();
    processor.setPlayHead (nullptr);

    if (knownInputLength.value_or (0) <= 0)
        return fail ("standard input holds no audio");
    if (writing)
        writing = aligner.release (*totalLength, *output);
    if (! input->finish (error))
        return fail (error);
    if (! output->finish (error))
        return fail (error);

    if (! options.quiet)
        messages << "  length:      " << juce::String ((double) *totalLength / sampleRate, 2) << " s ("
                 << *knownInputLength << " input samples + " << tailLength << " tail)\n"
                 << "  latency:     " << latency << " samples (compensated)\n"
                 << "  peak:        " << juce::String (juce::Decibels::gainToDecibels (aligner.getPeak(), -200.0f), 2) << " dBFS\n"
                 << "  output:      " << (options.outputToStdout ? juce::String ("standard output (WAV stream)") : outputFile.getFullPathName())
                 << std::endl;
    return 0;
}

/** The standard descriptors (0, 1, 2) that were closed when the program started. Each is
    opened on /dev/null at once, before the framework opens anything: otherwise its message
    socket takes the lowest free number, and a stream meant for standard output would go
    into that socket, or a read of standard input would wait on it forever. */
struct ClosedStandardDescriptors
{
    bool input = false, output = false;

    static ClosedStandardDescriptors takeOver()
    {
        ClosedStandardDescriptors closed;
        for (const auto fd : { STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO })
        {
            if (::fcntl (fd, F_GETFD) != -1 || errno != EBADF)
                continue;
            // The lowest free number is this one, since those below it are open by now.
            const auto opened = ::open ("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
            if (opened >= 0 && opened != fd)
            {
                ::dup2 (opened, fd);
                ::close (opened);
            }
            closed.input = closed.input || fd == STDIN_FILENO;
            closed.output = closed.output || fd == STDOUT_FILENO;
        }
        return closed;
    }
};
} // namespace

int main (int argc, char* argv[])
{
    const auto closed = ClosedStandardDescriptors::takeOver();
    removeTemporaryFileOnSignals();

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    juce::String error;
    const auto options = parseRenderOptions (args, error);

    if (error.isNotEmpty())
        return fail (error);

    if (closed.input && options.inputFromStdin)
        return fail ("standard input is closed: there is no WAV stream to read (\"-\" reads one from a pipe or a file)");
    if (closed.output && options.outputToStdout)
        return fail ("standard output is closed: there is nowhere to write the WAV stream (-o names a file instead)");

    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    if (options.showHelp)
    {
        std::cout << renderUsage() << std::endl;
        return 0;
    }

    if (options.inputs.size() > 1)
        return runBatch (options);

    return run (options);
}
