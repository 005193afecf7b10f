/*
 * Turns the render tool's command-line arguments into a RenderOptions in one left-to-right pass,
 * checking each value's form and range, and supplies the usage text and the mapping between output
 * file types and extensions. The pass ends at the first error; an option that takes a value
 * consumes the next argument. Options that shape each file's sound or sample format are also
 * recorded, as given, in perFileArguments, so that a batch can hand them on to the program that
 * renders one of its files.
 */
#include "RenderOptions.h"

namespace hollowtide::render
{

namespace
{
    // Accepts only text that strtod consumes whole after trimming and that is finite: "1e3" gives
    // 1000, while "", "12abc", "inf" and "nan" are refused. The trim matters because trailing
    // space would otherwise stop strtod short of the end.
    bool parseNumber (const juce::String& text, double& result)
    {
        const auto trimmed = text.trim();
        if (trimmed.isEmpty())
            return false;

        const auto utf8 = trimmed.toStdString();
        char* end = nullptr;
        result = std::strtod (utf8.c_str(), &end);
        return end != nullptr && *end == '\0' && std::isfinite (result);
    }

    juce::File fileFromArgument (const juce::String& path)
    {
        // A relative argument such as "take.wav" is resolved against the working directory at the
        // moment of parsing.
        return juce::File::getCurrentWorkingDirectory().getChildFile (path);
    }
}

juce::String renderUsage()
{
    return "usage: hollowtide_render [input ...] [-o output] [--preset file.ovp]\n"
           "                         [--set ID=normalised]... [--value ID=range-units]...\n"
           "                         [--rate Hz] [--block samples] [--tempo bpm] [--tail seconds]\n"
           "                         [--bits 16|24|32f] [--format wav|flac] [--jobs N] [--quiet]\n"
           "Without an input the built-in demo phrase (strummed guitar, stereo) is rendered.\n"
           "Inputs are WAV or FLAC files; \"-\" reads a WAV stream from standard input.\n"
           "-o names a file (.wav, or .flac for FLAC), a folder, or \"-\" for a WAV stream on standard output.\n"
           "Several inputs make a batch: with -o naming a folder each result is <folder>/<input name>.wav\n"
           "(--format flac for .flac), without -o it goes beside its input as <name>-hollowtide.wav;\n"
           "--jobs renders that many files at a time (default: one per core).\n"
           "--bits sets the output's samples: 16, 24 (the default) or 32f (32-bit float, WAV only).\n"
           "--set takes 0..1 (ETIME=0.5); --value takes the parameter's own units (IGAIN=-6, EFBK=40).\n"
           "Parameter IDs: HQ POWER EBOOST EMODE EBLEND EFBK ETIME EMOD ESYNC ESTEREO ESPREAD DUCK EEXT IGAIN OGAIN MIX";
}

FileType fileTypeFor (const juce::File& output)
{
    // Only a .flac extension selects FLAC; any other extension, or none, gives WAV.
    return output.hasFileExtension ("flac") ? FileType::flac : FileType::wav;
}

juce::String extensionFor (FileType type)
{
    return type == FileType::flac ? ".flac" : ".wav";
}

RenderOptions parseRenderOptions (const juce::StringArray& args, juce::String& error)
{
    RenderOptions options;
    // Cleared first, because the loop and every branch test this string to know whether an error
    // has occurred.
    error = {};

    // Advances i past the value, so the loop never reads it as an input. At the last argument it
    // sets error and returns empty text, which ends the loop.
    const auto needValue = [&] (int& i, const juce::String& flag) -> juce::String
    {
        if (i + 1 >= args.size())
        {
            error = "missing value after " + flag;
            return {};
        }
        return args[++i];
    };

    // Flag and value go in as two separate entries, in the order given, so that they can be passed
    // as arguments again.
    const auto keepForEachFile = [&] (const juce::String& flag, const juce::String& value)
    {
        options.perFileArguments.add (flag);
        options.perFileArguments.add (value);
    };

    // Stopping on error also ends the branches that set error without a break, such as --preset
    // and the --rate check chain.
    for (int i = 0; i < args.size() && error.isEmpty(); ++i)
    {
        const auto& arg = args[i];

        if (arg == "-h" || arg == "--help")
        {
            options.showHelp = true;
        }
        else if (arg == "-o" || arg == "--output")
        {
            const auto path = needValue (i, arg);
            if (error.isNotEmpty())
                break;
            if (path == "-")
                options.outputToStdout = true;
            else
                options.output = fileFromArgument (path);
        }
        else if (arg == "--preset")
        {
            const auto path = needValue (i, arg);
            if (error.isEmpty())
            {
                options.preset = fileFromArgument (path);
                // The full path is kept rather than the argument as typed, so a program started in
                // another working directory finds the same file.
                keepForEachFile (arg, options.preset.getFullPathName());
            }
        }
        else if (arg == "--set" || arg == "--value")
        {
            const auto assignment = needValue (i, arg);
            if (error.isNotEmpty())
                break;

            if (! assignment.contains ("="))
            {
                error = "expected ID=value after " + arg + ", got \"" + assignment + "\"";
                break;
            }

            ParameterSetting setting;
            // Split at the first '=': "IGAIN=-6" gives the id "IGAIN" and the value text "-6". The
            // id is trimmed but is not checked against known IDs here.
            setting.id = assignment.upToFirstOccurrenceOf ("=", false, false).trim();
            setting.inRangeUnits = arg == "--value";

            const auto valueText = assignment.fromFirstOccurrenceOf ("=", false, false);
            if (! parseNumber (valueText, setting.value))
            {
                error = "value for " + setting.id + " is not a number: \"" + valueText + "\"";
                break;
            }

            options.settings.push_back (setting);
            keepForEachFile (arg, assignment);
        }
        else if (arg == "--rate" || arg == "--block" || arg == "--tempo" || arg == "--tail" || arg == "--jobs")
        {
            const auto text = needValue (i, arg);
            double number = 0.0;
            if (error.isNotEmpty())
                break;

            // The first failing check sets error; only when all checks pass does the matching
            // assignment run. For example, "--block 256.5" fails the whole-number test, while
            // "--rate 44100" sets sampleRate.
            if (! parseNumber (text, number))
                error = arg + " needs a number, got \"" + text + "\"";
            else if (arg == "--rate" && (number < 8000.0 || number > 384000.0))
                error = "--rate must lie between 8000 and 384000 Hz";
            else if (arg == "--block" && (number < 1.0 || number > 65536.0 || number != std::floor (number)))
                error = "--block must be a whole number of samples between 1 and 65536";
            else if (arg == "--tempo" && (number < 1.0 || number > 999.0))
                error = "--tempo must lie between 1 and 999 bpm";
            else if (arg == "--tail" && (number < 0.0 || number > 600.0))
                error = "--tail must lie between 0 and 600 seconds";
            else if (arg == "--jobs" && (number < 1.0 || number > 256.0 || number != std::floor (number)))
                error = "--jobs must be a whole number from 1 to 256";
            else if (arg == "--rate")  options.sampleRate = number;
            else if (arg == "--block") options.blockSize = (int) number;
            else if (arg == "--tempo") options.tempo = number;
            else if (arg == "--tail")  options.tailSeconds = number;
            else                       options.jobs = (int) number;

            // --jobs is left out because it sets how many files run at once, not how one file is
            // rendered; a rejected value is not kept either.
            if (error.isEmpty() && arg != "--jobs")
                keepForEachFile (arg, text);
        }
        else if (arg == "--bits")
        {
            const auto text = needValue (i, arg);
            if (error.isNotEmpty())
                break;
            if (text == "16")       options.sampleFormat = SampleFormat::int16;
            else if (text == "24")  options.sampleFormat = SampleFormat::int24;
            else if (text == "32f") options.sampleFormat = SampleFormat::float32;
            else                    error = "--bits takes 16, 24 or 32f, got \"" + text + "\"";
            keepForEachFile (arg, text);
        }
        else if (arg == "--format")
        {
            const auto text = needValue (i, arg);
            if (error.isNotEmpty())
                break;
            // Unlike --bits, --format is not added to perFileArguments; it names the type of the
            // files written into a folder.
            if (text == "wav")       options.format = FileType::wav;
            else if (text == "flac") options.format = FileType::flac;
            else                     error = "--format takes wav or flac, got \"" + text + "\"";
        }
        else if (arg == "--quiet")
        {
            options.quiet = true;
        }
        else if (arg == "--batch-member")
        {
            // Implies quiet, so the progress lines are the only thing written to standard output.
            options.reportProgressForBatch = true;
            options.quiet = true;
        }
        else if (arg == "-")
        {
            // A bare "-" is matched before the unknown-option test below, which requires more than
            // one character.
            options.inputFromStdin = true;
        }
        else if (arg.startsWith ("-") && arg.length() > 1)
        {
            // A file whose name starts with "-" cannot be given as-is; a form like "./-x" reaches
            // the input branch instead.
            error = "unknown option " + arg;
        }
        else
        {
            options.inputs.push_back (fileFromArgument (arg));
        }
    }

    // Checked after the loop, since "-" and file names may appear in any order.
    if (error.isEmpty() && options.inputFromStdin && ! options.inputs.empty())
        error = "\"-\" (standard input) cannot be part of a batch of files";

    // Returned even on error, half-filled, so callers must check error before using the options.
    return options;
}

} // namespace hollowtide::render
