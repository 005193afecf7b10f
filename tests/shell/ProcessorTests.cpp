/*
 * Tests the processor shell with GoogleTest: its identity, single program, bus layouts, bypass,
 * default parameter values, how an init preset is found and loaded at construction, and the flag
 * that tells the audio path parameters changed. Each test builds its own processor after the
 * fixture's TempHome exists, so preset files written into the temporary presets folder beforehand
 * are what the constructor sees. writeInitPreset writes a minimal preset document for that scan,
 * and layout builds the bus layouts that checkBusesLayoutSupported is asked about.
 */
#include "TempHome.h"

#include "shell/HollowtideAudioProcessor.h"

#include <gtest/gtest.h>

namespace
{
class ProcessorTest : public ::testing::Test
{
protected:
    // Fixture member, so it exists before any processor a test body constructs; the init-preset
    // tests write their files into its presets folder before building the processor.
    TempHome home;

    // One input bus and one output bus, the only shape the layout checks below ask about.
    static juce::AudioProcessor::BusesLayout layout (juce::AudioChannelSet in, juce::AudioChannelSet out)
    {
        juce::AudioProcessor::BusesLayout l;
        l.inputBuses.add (in);
        l.outputBuses.add (out);
        return l;
    }

    // Writes a preset named "<subFolder> init" with a Feedback value and isHQ set to 1, so tests
    // can see both that the preset was loaded and that its HQ value was ignored. An empty
    // subFolder puts the file straight into the presets folder, which the search rules must
    // reject.
    juce::File writeInitPreset (const juce::String& subFolder, float feedback, const juce::String& fileName = "00 - INIT.ovp")
    {
        auto file = home.presetsFolder().getChildFile (subFolder).getChildFile (fileName);
        // Creates the parent folders first, so nested sub-folders such as "Factory/Deep" can be
        // written.
        file.getParentDirectory().createDirectory();
        juce::XmlElement element ("Hollowtide_Preset");
        element.setAttribute ("presetName", subFolder + " init");
        element.setAttribute ("Feedback", (double) feedback);
        element.setAttribute ("isHQ", 1.0);
        element.writeTo (file, {});
        return file;
    }
};
} // namespace

TEST_F (ProcessorTest, Identity)
{
    HollowtideAudioProcessor processor;
    EXPECT_EQ (processor.getName(), "Hollowtide");
    EXPECT_STREQ (JucePlugin_Manufacturer, "Orvalis");
    EXPECT_STREQ (JucePlugin_VersionString, "1.1.1");
    EXPECT_EQ (JucePlugin_VersionCode, 0x10101);
    // Packs four characters into one 32-bit code, the first in the top byte.
    EXPECT_EQ (JucePlugin_PluginCode, ('T' << 24) | ('q' << 16) | ('4' << 8) | 'w');
    // Sixteen parameters, the same count DefaultsWithoutInitPreset walks through.
    EXPECT_EQ (processor.getParameters().size(), 16);
    EXPECT_GT (processor.getTailLengthSeconds(), 0.0) << "the echoes go on after the input";
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getLatencySamples(), 0);
    EXPECT_FALSE (processor.supportsDoublePrecisionProcessing());
    // With no bypass parameter, bypass goes through processBlockBypassed, which
    // BypassPassesInputUnchanged checks.
    EXPECT_EQ (processor.getBypassParameter(), nullptr);
    // Indices 0 to 2 give 1, matching the three parts of "1.1.1"; index 3 is past them and gives
    // 0.
    EXPECT_EQ (HollowtideAudioProcessor::getVersionNumber (0), 1);
    EXPECT_EQ (HollowtideAudioProcessor::getVersionNumber (2), 1);
    EXPECT_EQ (HollowtideAudioProcessor::getVersionNumber (3), 0);
}

TEST_F (ProcessorTest, TheOneProgramIsNamedAfterThePreset)
{
    HollowtideAudioProcessor processor;
    // Neither call has any effect: the expectations below still see one program at index 0 named
    // "Default".
    processor.setCurrentProgram (5);
    processor.changeProgramName (0, "renamed");
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0).toStdString(), "Default") << "no preset yet: hosts never show an empty entry";

    // The name follows the sound: a loaded preset file, a host restore, a plain rename.
    processor.loadPresetFile (writeInitPreset ("Mine", 0.3f, "Dark Room.ovp"));
    // The name comes from the document's presetName attribute, not from the file name "Dark
    // Room.ovp".
    EXPECT_EQ (processor.getProgramName (0).toStdString(), "Mine init");

    juce::MemoryBlock state;
    {
        // Scoped so the donor processor is destroyed before its state is restored into another
        // instance.
        HollowtideAudioProcessor other;
        other.getPresetSession().setName ("07 Canyon");
        other.getStateInformation (state);
    }
    processor.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (processor.getProgramName (0).toStdString(), "07 Canyon");

    processor.getPresetSession().setName ("Renamed in the bar");
    EXPECT_EQ (processor.getProgramName (0).toStdString(), "Renamed in the bar");
    processor.getPresetSession().setName ({});
    EXPECT_EQ (processor.getProgramName (0).toStdString(), "Default");

    // Any index other than 0 gives an empty name, including negative ones.
    for (const int outside : { -1, 1, 5 })
        EXPECT_EQ (processor.getProgramName (outside).toStdString(), "") << outside;
}

TEST_F (ProcessorTest, BusLayouts)
{
    HollowtideAudioProcessor processor;
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();
    const auto none = juce::AudioChannelSet::disabled();

    EXPECT_TRUE (processor.checkBusesLayoutSupported (layout (mono, mono)));
    EXPECT_TRUE (processor.checkBusesLayoutSupported (layout (stereo, stereo)));
    EXPECT_FALSE (processor.checkBusesLayoutSupported (layout (mono, stereo)));
    EXPECT_FALSE (processor.checkBusesLayoutSupported (layout (stereo, mono)));
    // A disabled input is rejected even though the output is stereo.
    EXPECT_FALSE (processor.checkBusesLayoutSupported (layout (none, stereo)));
    EXPECT_FALSE (processor.checkBusesLayoutSupported (layout (juce::AudioChannelSet::createLCR(), juce::AudioChannelSet::createLCR())));

    // Without any layout request the main bus is stereo.
    EXPECT_EQ (processor.getMainBusNumInputChannels(), 2);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
}

TEST_F (ProcessorTest, BypassPassesInputUnchanged)
{
    HollowtideAudioProcessor processor;
    processor.prepareToPlay (44100.0, 256);
    // HQ is switched on so the bypassed path is also checked while the HQ setting is active.
    processor.getParameterByID ("HQ")->setValueNotifyingHost (1.0f);

    juce::AudioBuffer<float> buffer (2, 256);
    // A fixed seed makes the noise the same on every run; the values lie in [-1, 1).
    juce::Random random (7);
    for (int ch = 0; ch < 2; ++ch)
        for (int n = 0; n < 256; ++n)
            buffer.setSample (ch, n, random.nextFloat() * 2.0f - 1.0f);
    const juce::AudioBuffer<float> original (buffer);

    juce::MidiBuffer midi;
    processor.processBlockBypassed (buffer, midi);

    for (int ch = 0; ch < 2; ++ch)
        for (int n = 0; n < 256; ++n)
            ASSERT_EQ (buffer.getSample (ch, n), original.getSample (ch, n));
}

TEST_F (ProcessorTest, DefaultsWithoutInitPreset)
{
    HollowtideAudioProcessor processor;
    // Normalised default of each parameter in getParameters order, for a presets folder with no
    // init preset.
    const float expected[] = { 0, 1, 0, 0, 0.5f, 0, 0.5f, 0, 0, 0, 0, 0, 0, 0.5f, 0.5f, 1 };
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (processor.getParameters()[i]->getValue(), expected[i]) << i;
    EXPECT_EQ (processor.getPresetSession().getName(), "");
    EXPECT_EQ (processor.getPresetSession().getPosition(), 0);
    // No init preset found leaves the recorded path empty.
    EXPECT_EQ (processor.getSettings().initPresetPath, "");
}

TEST_F (ProcessorTest, InitPresetIsLoadedFromASubFolder)
{
    const auto file = writeInitPreset ("Factory", 0.4f);
    HollowtideAudioProcessor processor;

    // Feedback 0.4 in the file reads back as a normalised EFBK of 0.4.
    EXPECT_FLOAT_EQ (processor.getParameterByID ("EFBK")->getValue(), 0.4f);
    EXPECT_EQ (processor.getParameterByID ("HQ")->getValue(), 0.0f) << "a preset never sets HQ";
    EXPECT_EQ (processor.getPresetSession().getName(), "Factory init");
    // The full path of the file that was loaded is kept in the settings.
    EXPECT_EQ (processor.getSettings().initPresetPath, file.getFullPathName());
}

TEST_F (ProcessorTest, InitPresetSearchRules)
{
    struct Case { const char* description; const char* folder; const char* fileName; bool found; };
    // An init preset counts only when it sits exactly one folder below the presets folder with the
    // exact name "00 - INIT"; the extension is matched regardless of case.
    const Case cases[] = {
        { "directly in the presets folder", "", "00 - INIT.ovp", false },
        { "two levels down", "Factory/Deep", "00 - INIT.ovp", false },
        { "name differs in case", "Factory", "00 - init.ovp", false },
        { "other extension", "Factory", "00 - INIT.xml", false },
        { "extension in capitals", "Factory", "00 - INIT.OVP", true },
        { "one level down", "User", "00 - INIT.ovp", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        // Cleared before each case, so a file written by an earlier case cannot satisfy a later
        // one.
        home.presetsFolder().deleteRecursively();
        writeInitPreset (c.folder, 0.6f, c.fileName);
        HollowtideAudioProcessor processor;
        // 0.6 differs from the default of 0, so the value tells whether this case's file was
        // loaded.
        EXPECT_EQ (processor.getParameterByID ("EFBK")->getValue() == 0.6f, c.found);
        EXPECT_EQ (processor.getSettings().initPresetPath.isNotEmpty(), c.found);
    }
}

TEST_F (ProcessorTest, OneOfTwoInitPresetsWins)
{
    const auto a = writeInitPreset ("A", 0.2f);
    const auto b = writeInitPreset ("B", 0.7f);
    HollowtideAudioProcessor processor;
    const auto feedback = processor.getParameterByID ("EFBK")->getValue();
    const auto& path = processor.getSettings().initPresetPath;

    // Either file may win; what must hold is that the recorded path and the loaded value come from
    // the same file.
    EXPECT_TRUE ((path == a.getFullPathName() && feedback == 0.2f) || (path == b.getFullPathName() && feedback == 0.7f))
        << path << " " << feedback;
}

TEST_F (ProcessorTest, BrokenInitPresetIsIgnored)
{
    auto file = home.presetsFolder().getChildFile ("Factory/00 - INIT.ovp");
    file.getParentDirectory().createDirectory();
    // The root tag is never closed, so the document fails to parse and the defaults and empty name
    // remain.
    file.replaceWithText ("<Hollowtide_Preset Feedback=\"0.5\" Mix=\"0.2\"");
    HollowtideAudioProcessor processor;
    EXPECT_EQ (processor.getParameterByID ("EFBK")->getValue(), 0.0f);
    EXPECT_EQ (processor.getPresetSession().getName(), "");
}

TEST_F (ProcessorTest, ParameterChangesFlagTheAudioPath)
{
    HollowtideAudioProcessor processor;
    // A new processor starts with the flag set, so its first block reads every parameter.
    EXPECT_TRUE (processor.isParameterChangePending());

    processor.prepareToPlay (48000.0, 64);
    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    EXPECT_FALSE (processor.isParameterChangePending()) << "the block has read them";

    // A later host change to any parameter sets the flag again.
    processor.getParameters()[5]->setValueNotifyingHost (0.5f);
    EXPECT_TRUE (processor.isParameterChangePending());
}
