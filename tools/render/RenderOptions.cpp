#include "RenderOptions.h"

namespace hollowtide::render
{

namespace
{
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
        return juce::File::getCurrentWorkingDirectory().getChildFile (path);
    }
}

juce::String renderUsage()
{
    return "usage: hollowtide_render [input.wav] [-o output.wav] [--preset file.ovp]\n"
           "                         [--set ID=normalised]... [--value ID=range-units]...\n"
           "                         [--rate Hz] [--block samples] [--tempo bpm] [--tail seconds] [--quiet]\n"
           "Without an input file a built-in demo phrase (strummed guitar, stereo) is rendered.\n"
           "--set takes 0..1 (ETIME=0.5); --value takes the parameter's own units (IGAIN=-6, EFBK=40).\n"
           "Parameter IDs: HQ POWER EBOOST EMODE EBLEND EFBK ETIME EMOD ESYNC ESTEREO ESPREAD DUCK EEXT IGAIN OGAIN MIX";
}

RenderOptions parseRenderOptions (const juce::StringArray& args, juce::String& error)
{
    RenderOptions options;
    error = {};

    const auto needValue = [&] (int& i, const juce::String& flag) -> juce::String
    {
        if (i + 1 >= args.size())
        {
            error = "missing value after " + flag;
            return {};
        }
        return args[++i];
    };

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
            if (error.isEmpty())
                options.output = fileFromArgument (path);
        }
        else if (arg == "--preset")
        {
            const auto path = needValue (i, arg);
            if (error.isEmpty())
                options.preset = fileFromArgument (path);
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
            setting.id = assignment.upToFirstOccurrenceOf ("=", false, false).trim();
            setting.inRangeUnits = arg == "--value";

            const auto valueText = assignment.fromFirstOccurrenceOf ("=", false, false);
            if (! parseNumber (valueText, setting.value))
            {
                error = "value for " + setting.id + " is not a number: \"" + valueText + "\"";
                break;
            }

            options.settings.push_back (setting);
        }
        else if (arg == "--rate" || arg == "--block" || arg == "--tempo" || arg == "--tail")
        {
            const auto text = needValue (i, arg);
            double number = 0.0;
            if (error.isNotEmpty())
                break;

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
            else if (arg == "--rate")  options.sampleRate = number;
            else if (arg == "--block") options.blockSize = (int) number;
            else if (arg == "--tempo") options.tempo = number;
            else                       options.tailSeconds = number;
        }
        else if (arg == "--quiet")
        {
            options.quiet = true;
        }
        else if (arg.startsWith ("-") && arg.length() > 1)
        {
            error = "unknown option " + arg;
        }
        else if (options.input == juce::File())
        {
            options.input = fileFromArgument (arg);
        }
        else
        {
            error = "more than one input file given (\"" + arg + "\")";
        }
    }

    return options;
}

} // namespace hollowtide::render
