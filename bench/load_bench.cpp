// What a big session meets before it plays: many instances of one plug-in opened in one
// process through JUCE's hosting code, as a DAW opens them. For each instance the wall-clock
// time to create it, prepare it (the host's activate) and run one block; then the resident
// memory the instances hold, right after loading and after each has played long enough to
// write its whole delay memory.
//
//     hollowtide_load_bench [--format lv2|vst3|calf] [--instances N] [--play SECONDS] [--hq]
//                           [--vst3 BUNDLE] [--lv2 BUNDLE] [--rate HZ]
//
// One format per run, so that each gets a process of its own (bench/load_bench.sh runs
// Hollowtide's LV2 and VST3 and, when installed, Calf's Vintage Delay, interleaved). "calf"
// loads Calf's Vintage Delay from the system's LV2 folders; it is skipped when not installed.
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <chrono>
#include <iostream>
#include <unistd.h>
#include <vector>

namespace
{
const char* const hollowtideUri = "https://orvalis.com/plugins/hollowtide";
const char* const calfDelayUri = "http://calf.sourceforge.net/plugins/VintageDelay";

/** Resident memory of this process, in bytes. */
double residentBytes()
{
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen ("/proc/self/statm", "r"))
    {
        if (std::fscanf (f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose (f);
    }
    return (double) resident * (double) sysconf (_SC_PAGESIZE);
}

double mebibytes (double bytes) { return bytes / (1024.0 * 1024.0); }

juce::File installBundle (const juce::File& bundle, const juce::String& folderName)
{
    auto target = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                      .getChildFile (folderName)
                      .getChildFile (bundle.getFileName());
    target.deleteRecursively();
    target.getParentDirectory().createDirectory();
    if (! bundle.copyDirectoryTo (target))
        std::cerr << "cannot copy " << bundle.getFullPathName() << std::endl;
    return target;
}

juce::String option (const juce::StringArray& args, const juce::String& name, const juce::String& fallback)
{
    const auto i = args.indexOf (name);
    return i >= 0 && i + 1 < args.size() ? args[i + 1] : fallback;
}

void setParameter (juce::AudioPluginInstance& instance, const juce::String& name, float value)
{
    for (auto* p : instance.getParameters())
        if (p->getName (128) == name)
        {
            p->setValueNotifyingHost (value);
            return;
        }
}
} // namespace

int main (int argc, char** argv)
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (argv[i]);

    const auto formatName = option (args, "--format", "lv2");
    const auto count = std::max (1, option (args, "--instances", "10").getIntValue());
    const auto playSeconds = option (args, "--play", "16").getDoubleValue();
    const auto rate = option (args, "--rate", "48000").getDoubleValue();
    const bool hq = args.contains ("--hq");
    constexpr int block = 512;

    // A scratch HOME, as a user's first start: the bundles are installed where a host finds
    // them, and the plug-in's settings and presets stay away from the user's. Calf is found
    // in the system's folders (LV2_PATH is left as it is).
    const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("hollowtide-load-bench-home-" + juce::String (getpid()));
    home.deleteRecursively();
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    std::unique_ptr<juce::AudioPluginFormat> format;
    juce::OwnedArray<juce::PluginDescription> found;

    if (formatName == "vst3")
    {
        const juce::File bundle (option (args, "--vst3", juce::File (HOLLOWTIDE_VST3_BUNDLE).getLinkedTarget().getFullPathName()));
        const auto installed = installBundle (bundle, ".vst3");
        format = std::make_unique<juce::VST3PluginFormat>();
        format->findAllTypesForFile (found, installed.getFullPathName());
    }
    else
    {
        if (formatName == "lv2")
            installBundle (juce::File (option (args, "--lv2", HOLLOWTIDE_LV2_BUNDLE)), ".lv2");
        format = std::make_unique<juce::LV2PluginFormat>();
        format->findAllTypesForFile (found, formatName == "calf" ? calfDelayUri : hollowtideUri);
    }

    if (found.size() != 1)
    {
        std::cout << formatName << ": not installed, skipped" << std::endl;
        home.deleteRecursively();
        return formatName == "calf" ? 0 : 1;
    }

    const auto description = *found[0];
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    std::vector<std::unique_ptr<juce::AudioPluginInstance>> instances;
    std::vector<double> loadMs;

    const auto startResident = residentBytes();
    double firstResident = 0.0;

    // Instantiate, prepare (activate) and one block, as a host opening a session does.
    for (int i = 0; i < count; ++i)
    {
        const auto start = std::chrono::steady_clock::now();
        juce::String error;
        auto instance = format->createInstanceFromDescription (description, rate, block, error);
        if (instance == nullptr)
        {
            std::cerr << "cannot create " << formatName << ": " << error << std::endl;
            return 1;
        }
        instance->setPlayConfigDetails (2, 2, rate, block);
        instance->setRateAndBufferSizeDetails (rate, block);
        instance->prepareToPlay (rate, block);
        buffer.clear();
        instance->processBlock (buffer, midi);
        loadMs.push_back (std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count());
        instances.push_back (std::move (instance));

        if (i == 0)
            firstResident = residentBytes();
    }

    const auto loadedResident = residentBytes();

    // Played long enough for every delay memory in use to have been written all through.
    if (hq)
        for (auto& instance : instances)
            setParameter (*instance, "HQ", 1.0f);

    juce::Random random (3);
    double firstPlayedResident = 0.0;
    for (auto& instance : instances)
    {
        for (int n = 0; n + block <= (int) (rate * playSeconds); n += block)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int k = 0; k < block; ++k)
                    buffer.setSample (ch, k, 0.1f * (random.nextFloat() - 0.5f));
            instance->processBlock (buffer, midi);

            // The plug-in's own message thread may take HQ's memory in the first blocks.
            if (hq && n < (int) rate)
                juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        }

        if (instance == instances.front())
            firstPlayedResident = residentBytes();
    }

    const auto playedResident = residentBytes();

    double total = 0.0, others = 0.0;
    for (size_t i = 0; i < loadMs.size(); ++i)
    {
        total += loadMs[i];
        if (i > 0)
            others += loadMs[i];
    }

    std::cout << formatName << (hq ? " (HQ)" : "") << ", " << count << " instances at " << rate << " Hz" << std::endl
              << "  load per instance: mean " << juce::String (total / count, 1) << " ms, first "
              << juce::String (loadMs[0], 1) << " ms, others "
              << (count > 1 ? juce::String (others / (count - 1), 1) : juce::String ("-")) << " ms" << std::endl
              << "  resident per instance after loading: " << juce::String (mebibytes (loadedResident - startResident) / count, 2)
              << " MiB (each after the first: "
              << (count > 1 ? juce::String (mebibytes (loadedResident - firstResident) / (count - 1), 2) : juce::String ("-"))
              << " MiB)" << std::endl
              << "  resident per instance after " << playSeconds << " s of play each: "
              << juce::String (mebibytes (playedResident - startResident) / count, 2) << " MiB (each after the first: "
              << (count > 1 ? juce::String (mebibytes (playedResident - firstPlayedResident) / (count - 1), 2) : juce::String ("-"))
              << " MiB)" << std::endl;

    instances.clear();
    home.deleteRecursively();
    return 0;
}
