// The speed users get: loads the built VST3 and LV2 bundles through JUCE's hosting code, as
// a DAW does, and reports the real-time factor of each configuration, HQ off and on, at
// several block sizes. The time counted is the CPU time of the processing thread over the
// run of blocks (the wrapper included), so other load on the machine does not blur it.
//
//     hollowtide_hosted_bench [--vst3 BUNDLE] [--lv2 BUNDLE] [--seconds S] [--repeats N]
//                             [--blocks 64,256,512] [--formats vst3,lv2] [--signals pink,quiet,loud]
//
// Each figure is the best of the repeats (seconds of audio per second of CPU time).
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <iostream>
#include <map>
#include <vector>

namespace
{
const char* const lv2Uri = "https://orvalis.com/plugins/hollowtide";
constexpr double rate = 48000.0;

double threadCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1.0e-9;
}

/** Delay knob position that puts the extended line at 1 s. */
float extensionTimeForOneSecond()
{
    const auto J = (1000.0 - 2.048) / (4096.0 - 2.048);
    return (float) (std::log (1.0 + 8.0 * J) / std::log (9.0));
}

struct Setting { const char* name; float value; };
struct Configuration { const char* name; std::vector<Setting> settings; };

const std::vector<Configuration>& configurations()
{
    static const std::vector<Configuration> list {
        { "echo", {} },
        { "feedback+modulation", { { "Feedback", 0.5f }, { "Modulation Amount", 0.5f } } },
        { "chorus+ducking", { { "Echo Mode", 1.0f }, { "Modulation Amount", 0.5f }, { "Ducking", 0.5f } } },
        { "extension", { { "Delay Extension", 1.0f }, { "Delay", extensionTimeForOneSecond() } } },
    };
    return list;
}

/** Stereo pink noise (a sum of first-order filtered white noise, -3 dB per octave across
    the audio band) scaled to an RMS level in dBFS; independent channels. */
juce::AudioBuffer<float> pinkNoise (int length, float rmsDb, int seed)
{
    juce::AudioBuffer<float> buffer (2, length);
    juce::Random random (seed);

    for (int ch = 0; ch < 2; ++ch)
    {
        double b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0;
        double sumSquares = 0.0;
        auto* x = buffer.getWritePointer (ch);

        for (int n = 0; n < length; ++n)
        {
            const double white = random.nextDouble() * 2.0 - 1.0;
            b0 = 0.99886 * b0 + white * 0.0555179;
            b1 = 0.99332 * b1 + white * 0.0750759;
            b2 = 0.96900 * b2 + white * 0.1538520;
            b3 = 0.86650 * b3 + white * 0.3104856;
            b4 = 0.55000 * b4 + white * 0.5329522;
            b5 = -0.7616 * b5 - white * 0.0168980;
            const double pink = b0 + b1 + b2 + b3 + b4 + b5 + b6 + white * 0.5362;
            b6 = white * 0.115926;
            x[n] = (float) pink;
            sumSquares += pink * pink;
        }

        const auto gain = (float) (std::pow (10.0, rmsDb / 20.0) / std::sqrt (sumSquares / length));
        buffer.applyGain (ch, 0, length, gain);
    }

    return buffer;
}

struct Signal { const char* name; float rmsDb; };
const Signal signals[] { { "pink", -14.0f }, { "quiet", -60.0f }, { "loud", -3.0f } };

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

struct Host
{
    std::unique_ptr<juce::AudioPluginFormat> format;
    juce::PluginDescription description;

    bool load (bool vst3, const juce::File& bundle)
    {
        juce::OwnedArray<juce::PluginDescription> found;

        if (vst3)
        {
            const auto installed = installBundle (bundle, ".vst3");
            format = std::make_unique<juce::VST3PluginFormat>();
            format->findAllTypesForFile (found, installed.getFullPathName());
        }
        else
        {
            installBundle (bundle, ".lv2");
            format = std::make_unique<juce::LV2PluginFormat>();
            format->findAllTypesForFile (found, lv2Uri);
        }

        if (found.size() != 1)
            return false;

        description = *found[0];
        return true;
    }

    std::unique_ptr<juce::AudioPluginInstance> create (int block)
    {
        juce::String error;
        auto instance = format->createInstanceFromDescription (description, rate, block, error);
        if (instance == nullptr)
            std::cerr << "cannot create the plug-in: " << error << std::endl;
        return instance;
    }
};

void setParameter (juce::AudioPluginInstance& instance, const juce::String& name, float value)
{
    // The LV2's Delay port names itself as the knob's position.
    for (auto* p : instance.getParameters())
        if (p->getName (128) == name || p->getName (128) == name + " (knob position)")
        {
            p->setValueNotifyingHost (value);
            return;
        }

    std::cerr << "no parameter " << name << std::endl;
}

/** Seconds of audio per second of CPU time for one run of the input through a fresh instance. */
double measure (Host& host, const Configuration& configuration, bool hq, int block, const juce::AudioBuffer<float>& input)
{
    auto instance = host.create (block);
    if (instance == nullptr)
        return 0.0;

    instance->setPlayConfigDetails (2, 2, rate, block);
    instance->setRateAndBufferSizeDetails (rate, block);
    instance->prepareToPlay (rate, block);

    setParameter (*instance, "HQ", hq ? 1.0f : 0.0f);
    for (const auto& s : configuration.settings)
        setParameter (*instance, s.name, s.value);

    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;

    // Half a second of warm-up: the parameters arrive (LV2 carries them in the first
    // blocks), HQ is switched and the delay glide settles.
    for (int n = 0; n + block <= (int) (rate * 0.5); n += block)
    {
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, input, ch, n, block);
        instance->processBlock (buffer, midi);
    }

    // The clock is read once for the whole run: on this machine a read of the thread's CPU
    // clock is a system call of about a microsecond, which would add some 10 % to a block of
    // 64 samples if each block were timed. The copy of the input into the block (a few
    // hundred bytes) is counted with it.
    int samples = 0;
    const auto start = threadCpuSeconds();

    for (int n = 0; n + block <= input.getNumSamples(); n += block)
    {
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, input, ch, n, block);

        instance->processBlock (buffer, midi);
        samples += block;
    }

    const auto cpu = threadCpuSeconds() - start;

    instance->releaseResources();
    return cpu > 0.0 ? (double) samples / rate / cpu : 0.0;
}

juce::String option (const juce::StringArray& args, const juce::String& name, const juce::String& fallback)
{
    const auto i = args.indexOf (name);
    return i >= 0 && i + 1 < args.size() ? args[i + 1] : fallback;
}
} // namespace

int main (int argc, char** argv)
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (argv[i]);

    // A scratch HOME: the bundles are installed where a user's host finds them, and the
    // plug-in's settings and presets stay away from the user's.
    const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("hollowtide-hosted-bench-home");
    home.deleteRecursively();
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    const juce::File vst3Bundle (option (args, "--vst3", juce::File (HOLLOWTIDE_VST3_BUNDLE).getLinkedTarget().getFullPathName()));
    const juce::File lv2Bundle (option (args, "--lv2", HOLLOWTIDE_LV2_BUNDLE));
    const auto seconds = option (args, "--seconds", "10").getDoubleValue();
    const auto repeats = std::max (1, option (args, "--repeats", "3").getIntValue());
    auto blocks = juce::StringArray::fromTokens (option (args, "--blocks", "64,256,512"), ",", "");
    auto formats = juce::StringArray::fromTokens (option (args, "--formats", "vst3,lv2"), ",", "");
    auto signalNames = juce::StringArray::fromTokens (option (args, "--signals", "pink,quiet,loud"), ",", "");

    std::cout << "format\tsignal\tconfiguration\tHQ\tblock\trtf" << std::endl;

    for (const auto& formatName : formats)
    {
        Host host;
        const bool vst3 = formatName == "vst3";
        if (! host.load (vst3, vst3 ? vst3Bundle : lv2Bundle))
        {
            std::cerr << "cannot load the " << formatName << " bundle" << std::endl;
            return 1;
        }

        for (const auto& signal : signals)
        {
            if (! signalNames.contains (signal.name))
                continue;

            const auto input = pinkNoise ((int) (rate * seconds), signal.rmsDb, 7);

            for (const auto& configuration : configurations())
                for (const bool hq : { false, true })
                    for (const auto& blockText : blocks)
                    {
                        const auto block = blockText.getIntValue();
                        double best = 0.0;
                        for (int r = 0; r < repeats; ++r)
                            best = std::max (best, measure (host, configuration, hq, block, input));

                        std::cout << formatName << "\t" << signal.name << "\t" << configuration.name << "\t"
                                  << (hq ? "on" : "off") << "\t" << block << "\t"
                                  << juce::String (best, 1) << std::endl;
                    }
        }
    }

    return 0;
}
