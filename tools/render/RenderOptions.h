#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace hollowtide::render
{

/** One parameter setting from the command line. */
struct ParameterSetting
{
    juce::String id;
    double value = 0.0;
    bool inRangeUnits = false; // --value ID=x (range units) rather than --set ID=x (0..1)
};

/** How the output stores its samples (--bits). */
enum class SampleFormat { int16, int24, float32 };

/** The kind of file written (by the output's extension, or --format for a folder). */
enum class FileType { wav, flac };

struct RenderOptions
{
    std::vector<juce::File> inputs;   // none: render the built-in demo phrase
    bool inputFromStdin = false;      // "-": a WAV stream on standard input
    juce::File output;                // a file, or a folder for several inputs
    bool outputToStdout = false;      // "-o -": a WAV stream on standard output
    juce::File preset;
    std::vector<ParameterSetting> settings;
    std::optional<double> sampleRate; // default 48000 for the demo, the file's rate otherwise
    int blockSize = 512;
    double tempo = 120.0;
    std::optional<double> tailSeconds; // --tail; the plug-in's own tail for its settings otherwise
    SampleFormat sampleFormat = SampleFormat::int24;
    std::optional<FileType> format;   // --format: the type of the files written into a folder
    int jobs = 0;                     // files rendered at a time; 0: one per core
    bool quiet = false;
    bool showHelp = false;

    /** Set when a batch runs this program for one of its files: progress goes to standard
        output as "progress <frames done> <frames in all>" lines, and nothing else does. */
    bool reportProgressForBatch = false;

    /** The options that shape each file's sound and format, as given, so that a batch can
        hand them to the program that renders one of its files. */
    juce::StringArray perFileArguments;
};

/** Parses the arguments (without the program name). On bad input returns a one-line
    message in error and leaves the options half-filled. */
RenderOptions parseRenderOptions (const juce::StringArray& args, juce::String& error);

juce::String renderUsage();

/** The file type an output path asks for by its extension (.flac, anything else WAV). */
FileType fileTypeFor (const juce::File& output);

juce::String extensionFor (FileType type);

} // namespace hollowtide::render
