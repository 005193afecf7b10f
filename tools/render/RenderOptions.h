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

struct RenderOptions
{
    juce::File input;                 // none: render the built-in demo phrase
    juce::File output;
    juce::File preset;
    std::vector<ParameterSetting> settings;
    std::optional<double> sampleRate; // default 48000 for the demo, the file's rate otherwise
    int blockSize = 512;
    double tempo = 120.0;
    double tailSeconds = 3.0;
    bool quiet = false;
    bool showHelp = false;
};

/** Parses the arguments (without the program name). On bad input returns a one-line
    message in error and leaves the options half-filled. */
RenderOptions parseRenderOptions (const juce::StringArray& args, juce::String& error);

juce::String renderUsage();

} // namespace hollowtide::render
