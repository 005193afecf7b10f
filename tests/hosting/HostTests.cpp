// Loads the shipped VST3 and LV2 bundles through JUCE's own hosting code and drives them
// the way a DAW does. These tests prove the binaries we ship, not just the classes.
#include "OutsideDocuments.h"
#include "TempHome.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <atomic>
#include <iostream>
#include <map>
#include <thread>
#include <tuple>
#include <vector>

namespace
{
const char* const lv2Uri = "https://orvalis.com/plugins/hollowtide";

const char* const parameterNames[] = { "HQ", "Power", "Boost", "Echo Mode", "Blend", "Feedback", "Delay",
                                       "Modulation Amount", "Tempo Sync", "Stereo Mode", "Stereo Spread",
                                       "Ducking", "Delay Extension", "Input Gain", "Output Gain", "Mix" };
const float defaultValues[] = { 0, 1, 0, 0, 0.5f, 0, 0.5f, 0, 0, 0, 0, 0, 0, 0.5f, 0.5f, 1 };

enum class Format { vst3, lv2 };

std::string formatName (const ::testing::TestParamInfo<Format>& info)
{
    return info.param == Format::vst3 ? "VST3" : "LV2";
}

/** The bundle under test: the one just built, or, when HOLLOWTIDE_INSTALLED_LIB names the
    lib folder of an installed tree (a package unpacked by the package test), the one there. */
juce::File shippedBundle (const char* builtPath, const char* installedPath)
{
    if (const auto* lib = std::getenv ("HOLLOWTIDE_INSTALLED_LIB"); lib != nullptr && *lib != 0)
        return juce::File (lib).getChildFile (installedPath);
    return juce::File (builtPath).getLinkedTarget();
}

/** Copies the built bundles where a user's host would find them: ~/.vst3 and ~/.lv2. */
juce::File installBundle (const juce::File& bundle, const juce::String& folderName)
{
    auto target = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                      .getChildFile (folderName)
                      .getChildFile (bundle.getFileName());
    target.deleteRecursively();
    target.getParentDirectory().createDirectory();
    EXPECT_TRUE (bundle.copyDirectoryTo (target)) << bundle.getFullPathName();
    return target;
}

class HostedPlugin : public ::testing::TestWithParam<Format>
{
protected:
    static inline std::unique_ptr<juce::AudioPluginFormat> format;
    static inline juce::PluginDescription description;

    static void SetUpTestSuite() {}

    void SetUp() override
    {
        format.reset();

        if (GetParam() == Format::vst3)
        {
            const auto bundle = installBundle (shippedBundle (HOLLOWTIDE_VST3_BUNDLE, "vst3/Hollowtide.vst3"), ".vst3");
            format = std::make_unique<juce::VST3PluginFormat>();
            juce::OwnedArray<juce::PluginDescription> found;
            format->findAllTypesForFile (found, bundle.getFullPathName());
            ASSERT_EQ (found.size(), 1);
            description = *found[0];
        }
        else
        {
            const auto bundle = installBundle (shippedBundle (HOLLOWTIDE_LV2_BUNDLE, "lv2/Hollowtide.lv2"), ".lv2");
            ASSERT_TRUE (bundle.getChildFile ("manifest.ttl").loadFileAsString().contains (lv2Uri))
                << "the manifest names the plug-in by its absolute URI";
            format = std::make_unique<juce::LV2PluginFormat>();
            juce::OwnedArray<juce::PluginDescription> found;
            format->findAllTypesForFile (found, lv2Uri);
            ASSERT_EQ (found.size(), 1);
            description = *found[0];
        }
    }

    std::unique_ptr<juce::AudioPluginInstance> createInstance (double rate = 48000.0, int block = 512)
    {
        juce::String error;
        auto instance = format->createInstanceFromDescription (description, rate, block, error);
        EXPECT_NE (instance, nullptr) << error;
        return instance;
    }

    static void prepare (juce::AudioPluginInstance& instance, double rate = 48000.0, int block = 512)
    {
        instance.setRateAndBufferSizeDetails (rate, block);
        instance.prepareToPlay (rate, block);
    }

    /** Our parameter at plug-in index i. A VST3 host addresses parameters by index; an
        LV2 host by URI, and JUCE's LV2 host lists them in its own order, so there the
        parameter is found by its name. */
    juce::AudioProcessorParameter& parameter (juce::AudioPluginInstance& instance, int index)
    {
        const auto& parameters = instance.getParameters();
        if (GetParam() == Format::vst3)
            return *parameters[index];

        // The Delay's port is the knob's position, and says so.
        const juce::String name = index == 6 ? "Delay (knob position)" : parameterNames[index];
        for (auto* p : parameters)
            if (p->getName (128) == name)
                return *p;

        ADD_FAILURE() << "no parameter named " << parameterNames[index];
        return *parameters[0];
    }

    /** An LV2 plug-in takes the host's control port values when it runs: one processed
        block delivers them, as in a running DAW. */
    void settle (juce::AudioPluginInstance& instance)
    {
        if (GetParam() != Format::lv2)
            return;

        juce::AudioBuffer<float> silence (2, 64);
        silence.clear();
        juce::MidiBuffer midi;
        instance.processBlock (silence, midi);
    }

    /** The parameter values the plug-in holds. A VST3 host hears of every change the
        plug-in makes; an LV2 host only through the plug-in's UI (which writes the ports),
        so without one the values are read from the state the plug-in saves. */
    std::vector<float> valuesOf (juce::AudioPluginInstance& instance)
    {
        settle (instance);
        std::vector<float> values;
        if (GetParam() == Format::vst3)
        {
            for (int i = 0; i < 16; ++i)
                values.push_back (parameter (instance, i).getValue());
            return values;
        }

        juce::MemoryBlock hostState;
        instance.getStateInformation (hostState);
        const auto turtle = hostState.toString();
        const auto keyAt = turtle.indexOf (juce::String (lv2Uri) + ":StateString>");
        const auto open = turtle.indexOfChar (keyAt, '"');
        juce::MemoryBlock block;
        EXPECT_TRUE (keyAt >= 0 && block.fromBase64Encoding (turtle.substring (open + 1, turtle.indexOfChar (open + 1, '"'))));
        const auto document = block.getSize() > 8 ? juce::parseXML (juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) block.getSize() - 9))
                                                  : nullptr;
        EXPECT_NE (document, nullptr);
        for (int i = 0; i < 16; ++i)
        {
            const auto attribute = i == 0 ? juce::String ("isHQ") : juce::String (parameterNames[i]).removeCharacters (" ");
            values.push_back (document != nullptr ? (float) document->getDoubleAttribute (attribute, -1.0) : -1.0f);
        }
        return values;
    }

    /** Runs a few blocks of a sine and reports whether the output stayed finite and bounded. */
    static bool processesSanely (juce::AudioPluginInstance& instance, int blocks = 4)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        for (int b = 0; b < blocks; ++b)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int n = 0; n < 512; ++n)
                    buffer.setSample (ch, n, 0.5f * std::sin (0.05f * (float) (b * 512 + n)));
            instance.processBlock (buffer, midi);
            for (int ch = 0; ch < 2; ++ch)
                for (int n = 0; n < 512; ++n)
                    if (! std::isfinite (buffer.getSample (ch, n)) || std::abs (buffer.getSample (ch, n)) > 4.0f)
                        return false;
        }
        return true;
    }

    /** Wraps a block of the plug-in's own state in whatever the host format stores around it. */
    juce::MemoryBlock hostStateAround (juce::AudioPluginInstance& instance, const juce::MemoryBlock& pluginState)
    {
        settle (instance);
        juce::MemoryBlock hostState;
        instance.getStateInformation (hostState);

        if (GetParam() == Format::vst3)
        {
            juce::XmlElement state ("VST3PluginState");
            state.createNewChildElement ("IComponent")->addTextElement (pluginState.toBase64Encoding());
            juce::MemoryBlock wrapped;
            juce::AudioProcessor::copyXmlToBinary (state, wrapped);
            return wrapped;
        }

        // LV2 keeps the plug-in's block base64-encoded in a string property of its state.
        auto turtle = hostState.toString();
        const juce::String key = juce::String (lv2Uri) + ":StateString>";
        const auto keyAt = turtle.indexOf (key);
        EXPECT_GE (keyAt, 0) << turtle;
        const auto open = turtle.indexOfChar (keyAt, '"');
        const auto close = turtle.indexOfChar (open + 1, '"');
        turtle = turtle.substring (0, open + 1) + pluginState.toBase64Encoding() + turtle.substring (close);
        return juce::MemoryBlock (turtle.toRawUTF8(), turtle.getNumBytesAsUTF8());
    }

    /** The document our plug-in saved inside the host's state, in either format. */
    std::unique_ptr<juce::XmlElement> savedDocument (juce::AudioPluginInstance& instance)
    {
        settle (instance);
        juce::MemoryBlock hostState;
        instance.getStateInformation (hostState);

        juce::MemoryBlock block;
        if (GetParam() == Format::vst3)
        {
            const auto state = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
            const auto* component = state != nullptr ? state->getChildByName ("IComponent") : nullptr;
            if (component == nullptr || ! block.fromBase64Encoding (component->getAllSubText().trim()))
                return nullptr;
        }
        else
        {
            const auto turtle = hostState.toString();
            const auto keyAt = turtle.indexOf (juce::String (lv2Uri) + ":StateString>");
            const auto open = turtle.indexOfChar (keyAt, '"');
            if (keyAt < 0 || ! block.fromBase64Encoding (turtle.substring (open + 1, turtle.indexOfChar (open + 1, '"'))))
                return nullptr;
        }

        if (block.getSize() <= 8)
            return nullptr;
        return juce::parseXML (juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) block.getSize() - 8).trimCharactersAtEnd (juce::String::charToString (0)));
    }

    /** The host's LV2 state with the plug-in's state string replaced by any text. */
    juce::MemoryBlock lv2StateWithString (juce::AudioPluginInstance& instance, const juce::String& stateString)
    {
        settle (instance);
        juce::MemoryBlock hostState;
        instance.getStateInformation (hostState);
        auto turtle = hostState.toString();
        const auto keyAt = turtle.indexOf (juce::String (lv2Uri) + ":StateString>");
        EXPECT_GE (keyAt, 0) << turtle;
        const auto open = turtle.indexOfChar (keyAt, '"');
        const auto close = turtle.indexOfChar (open + 1, '"');
        turtle = turtle.substring (0, open + 1) + stateString + turtle.substring (close);
        return juce::MemoryBlock (turtle.toRawUTF8(), turtle.getNumBytesAsUTF8());
    }

    static juce::MemoryBlock pluginBlock (const juce::String& documentText)
    {
        juce::MemoryBlock block;
        block.append ("VC2!", 4);
        const auto count = juce::ByteOrder::swapIfBigEndian ((juce::uint32) documentText.getNumBytesAsUTF8());
        block.append (&count, 4);
        block.append (documentText.toRawUTF8(), documentText.getNumBytesAsUTF8() + 1);
        return block;
    }
};
} // namespace

TEST_P (HostedPlugin, IdentityAndParameters)
{
    EXPECT_EQ (description.name, "Hollowtide");
    EXPECT_EQ (description.manufacturerName, "Orvalis");
    if (GetParam() == Format::vst3)
        EXPECT_EQ (description.version, "1.1.1");
    else // JUCE's LV2 host does not read the version; the bundle states it.
        EXPECT_TRUE (shippedBundle (HOLLOWTIDE_LV2_BUNDLE, "lv2/Hollowtide.lv2").getChildFile ("dsp.ttl").loadFileAsString().contains ("doap:revision \"1.1.1\""));
    EXPECT_FALSE (description.isInstrument);

    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    EXPECT_EQ (instance->getName(), "Hollowtide");
    EXPECT_EQ (instance->getTotalNumInputChannels(), 2);
    EXPECT_EQ (instance->getTotalNumOutputChannels(), 2);
    EXPECT_FALSE (instance->acceptsMidi());

    // The plug-in's sixteen, and the host's bypass switch that JUCE's VST3 and LV2
    // wrappers add for hosts.
    const auto& parameters = instance->getParameters();
    ASSERT_EQ (parameters.size(), 17);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR (parameter (*instance, i).getValue(), defaultValues[i], 1.0e-6f) << parameterNames[i];

    if (GetParam() == Format::vst3)
    {
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ (parameters[i]->getName (128), parameterNames[i]) << "host index " << i;
        EXPECT_EQ (parameters[16]->getName (64), "Bypass");
    }
    else
    {
        // A control port per parameter, after the audio, transport, latency, free-wheeling
        // and bypass ports, in the plug-in's order: port indices are what hosts keep in
        // projects along with the symbols.
        const auto ttl = shippedBundle (HOLLOWTIDE_LV2_BUNDLE, "lv2/Hollowtide.lv2").getChildFile ("dsp.ttl").loadFileAsString();
        const char* const ids[] = { "HQ", "POWER", "EBOOST", "EMODE", "EBLEND", "EFBK", "ETIME", "EMOD",
                                    "ESYNC", "ESTEREO", "ESPREAD", "DUCK", "EEXT", "IGAIN", "OGAIN", "MIX" };
        for (int i = 0; i < 16; ++i)
            EXPECT_TRUE (ttl.contains ("lv2:index " + juce::String (8 + i) + " ;\n\t\tlv2:symbol \"" + ids[i] + "\""))
                << ids[i];

        // In the units the editor shows: the host's range is the port's.
        for (const auto& [index, minimum, maximum] : { std::tuple { 4, 0.0f, 100.0f }, { 13, -24.0f, 24.0f },
                                                        { 6, 0.0f, 1.0f }, { 1, 0.0f, 1.0f } })
        {
            const auto block = ttl.fromFirstOccurrenceOf ("lv2:symbol \"" + juce::String (ids[index]) + "\"", false, false)
                                   .upToFirstOccurrenceOf ("]", false, false);
            EXPECT_TRUE (block.contains ("lv2:minimum " + juce::String (minimum, 1) + " ;")) << ids[index] << block;
            EXPECT_TRUE (block.contains ("lv2:maximum " + juce::String (maximum, 1) + " ;")) << ids[index] << block;
        }
        EXPECT_TRUE (ttl.contains ("a lv2:Plugin , lv2:DelayPlugin"));
        ASSERT_NE (instance->getBypassParameter(), nullptr) << "the enabled port is the host's bypass";
        EXPECT_EQ (instance->getBypassParameter()->getName (64), "Bypass");
    }

    if (GetParam() == Format::vst3)
    {
        // The VST3 host asks the plug-in itself for its texts.
        EXPECT_EQ (parameters[1]->getCurrentValueAsText(), "On");
        EXPECT_EQ (parameters[3]->getCurrentValueAsText(), "Echo");
        EXPECT_EQ (parameters[4]->getCurrentValueAsText(), "50.0 %");
        EXPECT_EQ (parameters[13]->getText (0.25f, 64), "-12.0 dB");
        EXPECT_EQ (parameters[15]->getCurrentValueAsText(), "100.0 %");
        EXPECT_TRUE (parameters[6]->getCurrentValueAsText().endsWith (" ms"));
        EXPECT_EQ (parameters[0]->getNumSteps(), 2);
    }
}

TEST_P (HostedPlugin, ParameterTextsReadBackAndTypedValuesAreUnderstood)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);

    if (GetParam() == Format::lv2)
    {
        // An LV2 host makes its texts itself from the bundle's description, in the units
        // the editor shows: switches read On and Off, the mode Echo and Chorus (both
        // ways), percentages 0 to 100 and gains in dB.
        for (const int index : { 0, 1, 2 })
        {
            auto& p = parameter (*instance, index);
            EXPECT_EQ (p.getText (1.0f, 64), "On") << parameterNames[index];
            EXPECT_EQ (p.getText (0.0f, 64), "Off") << parameterNames[index];
        }
        auto& mode = parameter (*instance, 3);
        EXPECT_EQ (mode.getText (1.0f, 64), "Chorus");
        EXPECT_EQ (mode.getValueForText ("Chorus"), 1.0f);
        EXPECT_EQ (mode.getValueForText ("Echo"), 0.0f);
        EXPECT_EQ (parameter (*instance, 4).getText (0.4f, 64), "40");
        EXPECT_NEAR (parameter (*instance, 4).getValueForText ("40"), 0.4f, 1.0e-6f);
        EXPECT_EQ (parameter (*instance, 13).getText (0.375f, 64), "-6");
        EXPECT_NEAR (parameter (*instance, 13).getValueForText ("-6"), 0.375f, 1.0e-6f);
        return;
    }

    // A VST3 host asks the plug-in for every text, and for every typed value.
    auto& delay = parameter (*instance, 6);
    EXPECT_EQ (delay.getText (0.5f, 128), "150 ms") << "a real time before the host prepares the plug-in";

    const float values[] = { 0.0f, 0.1f, 0.25f, 0.5f, 0.51f, 0.75f, 1.0f };
    auto everyTextReadsBack = [&] (const char* when)
    {
        for (int i = 0; i < 16; ++i)
        {
            auto& p = parameter (*instance, i);
            for (const auto v : values)
            {
                const auto text = p.getText (v, 128);
                EXPECT_EQ (p.getText (p.getValueForText (text), 128), text)
                    << when << ": " << parameterNames[i] << " at " << v;
            }
        }
    };

    everyTextReadsBack ("before prepare");
    prepare (*instance);
    EXPECT_TRUE (processesSanely (*instance, 1));
    everyTextReadsBack ("after prepare");

    EXPECT_NE (delay.getText (0.2f, 128), delay.getText (0.8f, 128)) << "each value shows its own time";
    EXPECT_EQ (delay.getText (delay.getValueForText ("250 ms"), 128), "250 ms");
    EXPECT_EQ (delay.getText (delay.getValueForText ("0.25 s"), 128), "250 ms");
    EXPECT_NEAR (parameter (*instance, 4).getValueForText ("40"), 0.4f, 1.0e-6f);
    EXPECT_NEAR (parameter (*instance, 13).getValueForText ("-6 dB"), 0.375f, 1.0e-6f);
    EXPECT_EQ (parameter (*instance, 1).getValueForText ("On"), 1.0f);
    EXPECT_EQ (parameter (*instance, 3).getValueForText ("Chorus"), 1.0f);

    // With Tempo Sync on, the Delay shows and takes note divisions.
    parameter (*instance, 8).setValueNotifyingHost (1.0f);
    EXPECT_EQ (delay.getText (1.0f, 128), "1/1");
    EXPECT_EQ (delay.getText (delay.getValueForText ("1/8 D"), 128), "1/8d");

    // Nonsense changes nothing: the host gets the current value back.
    auto& blend = parameter (*instance, 4);
    blend.setValueNotifyingHost (0.3f);
    EXPECT_NEAR (blend.getValueForText ("loud"), 0.3f, 1.0e-6f);
}

TEST_P (HostedPlugin, TheLv2BundleGivesItsMaintainersRealAddress)
{
    if (GetParam() != Format::lv2)
        GTEST_SKIP() << "the LV2 bundle's description";

    const auto ttl = shippedBundle (HOLLOWTIDE_LV2_BUNDLE, "lv2/Hollowtide.lv2").getChildFile ("dsp.ttl").loadFileAsString();
    EXPECT_FALSE (ttl.contains ("foaf:mbox <>")) << "an empty address reads as the bundle's own folder";
    EXPECT_TRUE (ttl.contains ("foaf:mbox <mailto:support@orvalis.com>"));
}

TEST_P (HostedPlugin, StateRoundTripThroughTheHost)
{
    auto first = createInstance();
    ASSERT_NE (first, nullptr);
    prepare (*first);

    const float values[] = { 0, 1, 1, 1, 0.25f, 0.6f, 0.125f, 0.3f, 0, 1, 0.8f, 0.4f, 1, 0.1f, 0.9f, 0.65f };
    for (int i = 0; i < 16; ++i)
        parameter (*first, i).setValueNotifyingHost (values[i]);

    settle (*first);
    juce::MemoryBlock state;
    first->getStateInformation (state);
    ASSERT_GT (state.getSize(), 0u);

    auto second = createInstance();
    ASSERT_NE (second, nullptr);
    prepare (*second);
    second->setStateInformation (state.getData(), (int) state.getSize());

    const auto restored = valuesOf (*second);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR (restored[(size_t) i], values[i], 1.0e-6f) << parameterNames[i];
}

TEST_P (HostedPlugin, FirstUsePutsTheFactoryBankIntoTheUsersLibrary)
{
    const auto factory = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                             .getChildFile ("Documents/Orvalis/Presets/Hollowtide/Factory");
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);

    const auto shipped = juce::File (HOLLOWTIDE_FACTORY_PRESETS).findChildFiles (juce::File::findFiles, false, "*.ovp");
    EXPECT_EQ (factory.findChildFiles (juce::File::findFiles, false, "*.ovp").size(), shipped.size())
        << "a packaged install needs no script to fill the preset library";
}

TEST_P (HostedPlugin, FactoryBankIsInTheHostsOwnPresetList)
{
    if (GetParam() != Format::lv2)
        GTEST_SKIP() << "the VST3 bundle carries no preset list of its own";

    auto files = juce::File (HOLLOWTIDE_FACTORY_PRESETS).findChildFiles (juce::File::findFiles, false, "*.ovp");
    files.sort();
    ASSERT_GT (files.size(), 20);

    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    prepare (*instance);
    ASSERT_EQ (instance->getNumPrograms(), files.size());

    // The host lists the presets by their names, and applying one gives that preset's sound.
    juce::StringArray names;
    for (int i = 0; i < instance->getNumPrograms(); ++i)
        names.add (instance->getProgramName (i));

    for (const auto* presetName : { "07 Canyon", "14 Lush Chorus", "19 Ducked Vocal Echo" })
    {
        SCOPED_TRACE (presetName);
        const auto program = names.indexOf (presetName);
        ASSERT_GE (program, 0) << names.joinIntoString (", ");

        instance->setCurrentProgram (program);
        settle (*instance);
        const auto preset = juce::parseXML (juce::File (HOLLOWTIDE_FACTORY_PRESETS).getChildFile (juce::String (presetName) + ".ovp"));
        ASSERT_NE (preset, nullptr);

        const auto values = valuesOf (*instance);
        for (int i = 1; i < 16; ++i)
        {
            const auto attribute = juce::String (parameterNames[i]).removeCharacters (" ");
            ASSERT_TRUE (preset->hasAttribute (attribute)) << attribute;
            EXPECT_NEAR (values[(size_t) i], preset->getDoubleAttribute (attribute), 1.0e-6) << attribute;
        }
    }
}

TEST_P (HostedPlugin, AudioGoesThrough)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    parameter (*instance, 15).setValueNotifyingHost (0.0f); // Mix 0: the dry input alone
    prepare (*instance);
    // JUCE's LV2 host makes a new instance when it prepares, from the old one's state, in
    // which the plug-in never saw the port's value (it had not run): the host sets it again.
    if (GetParam() == Format::lv2)
        parameter (*instance, 15).setValueNotifyingHost (0.0f);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    for (int block = 0; block < 8; ++block)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int n = 0; n < 512; ++n)
                buffer.setSample (ch, n, 0.25f * std::sin (0.01f * (float) (block * 512 + n) * (float) (ch + 1)));
        const juce::AudioBuffer<float> input (buffer);
        instance->processBlock (buffer, midi);

        for (int ch = 0; ch < 2; ++ch)
            for (int n = 0; n < 512; ++n)
                // (1 - p) x + p x during the power glide after preparation is x to within
                // rounding.
                ASSERT_NEAR (buffer.getSample (ch, n), input.getSample (ch, n), 1.0e-6f) << "block " << block << " ch " << ch << " n " << n;
    }

    parameter (*instance, 15).setValueNotifyingHost (1.0f);
    EXPECT_TRUE (processesSanely (*instance, 20));
}

TEST_P (HostedPlugin, HostileStateBlocksNeverHurt)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    prepare (*instance);

    for (int i = 0; i < 16; ++i)
        parameter (*instance, i).setValueNotifyingHost (i == 0 ? 0.0f : 0.3f);
    const auto before = valuesOf (*instance);
    juce::MemoryBlock beforeState;
    instance->getStateInformation (beforeState);

    juce::Random random (4242);
    const juce::String good = "<Hollowtide_Preset presetName=\"Fuzz\" Power=\"1\" Feedback=\"0.5\" Delay=\"0.25\" Mix=\"0.75\"/>";

    const auto mangle = [&random] (juce::String text)
    {
        switch (random.nextInt (5))
        {
            case 0:  return text.substring (0, random.nextInt (text.length()));                        // truncated
            case 1:  return text.replaceSection (random.nextInt (text.length()), 1, juce::String::charToString ((juce::juce_wchar) (1 + random.nextInt (126))));
            case 2:  return text.replace ("\"", random.nextBool() ? "'" : "");                          // quotes gone
            case 3:  return text.replace ("/>", random.nextBool() ? ">" : "");                          // unclosed
            default: return text.substring (random.nextInt (text.length()));                            // head cut off
        }
    };

    constexpr int hostileBlocks = 1500;
    for (int round = 0; round < hostileBlocks; ++round)
    {
        juce::MemoryBlock block;
        const auto kind = round % 4;

        if (kind == 0)
        {
            // Random bytes, sometimes with the right magic in front.
            const auto size = (size_t) random.nextInt (64);
            if (random.nextBool())
                block.append ("VC2!", 4);
            for (size_t b = 0; b < size; ++b)
            {
                const auto byte = (char) random.nextInt (256);
                block.append (&byte, 1);
            }
        }
        else if (kind == 1)
        {
            // The right magic with a count that lies.
            block = pluginBlock (good);
            const juce::int32 lies[] = { -1, 0, std::numeric_limits<juce::int32>::min(), std::numeric_limits<juce::int32>::max(),
                                         (juce::int32) random.nextInt (8), (juce::int32) (good.length() + 1 + random.nextInt (1000)) };
            const auto count = juce::ByteOrder::swapIfBigEndian ((juce::uint32) lies[random.nextInt (6)]);
            std::memcpy (static_cast<char*> (block.getData()) + 4, &count, 4);
            if (random.nextBool())
                block.setSize (8 + (size_t) random.nextInt ((int) block.getSize() - 7));
        }
        else
        {
            // A mangled document.
            block = pluginBlock (mangle (mangle (good)));
        }

        const auto wrapped = hostStateAround (*instance, block);
        instance->setStateInformation (wrapped.getData(), (int) wrapped.getSize());

        const auto after = valuesOf (*instance);
        const bool unchanged = after == before;
        const bool appliedGood = std::abs (after[5] - 0.5f) < 1.0e-6f && std::abs (after[15] - 0.75f) < 1.0e-6f;

        // A mangled document that still parses as a whole document may apply; nothing else may.
        if (kind != 2 && kind != 3)
            ASSERT_TRUE (unchanged || (kind == 1 && appliedGood)) << "round " << round << ": "
                << [&] { juce::String d; for (int i = 0; i < 16; ++i) if (after[(size_t) i] != before[(size_t) i]) d << parameterNames[i] << " " << before[(size_t) i] << " -> " << after[(size_t) i] << "; "; return d; }();

        if (! unchanged) // the host reopens the project
            instance->setStateInformation (beforeState.getData(), (int) beforeState.getSize());

        if (round % 100 == 0)
            ASSERT_TRUE (processesSanely (*instance, 1)) << "round " << round;
    }

    // A well-formed document still applies afterwards.
    const auto wrapped = hostStateAround (*instance, pluginBlock (good));
    instance->setStateInformation (wrapped.getData(), (int) wrapped.getSize());
    const auto after = valuesOf (*instance);
    EXPECT_NEAR (after[5], 0.5f, 1.0e-6f);
    EXPECT_NEAR (after[6], 0.25f, 1.0e-6f);
    EXPECT_NEAR (after[15], 0.75f, 1.0e-6f);
    EXPECT_NEAR (after[2], 0.0f, 1.0e-6f) << "attributes the document lacks return to their defaults";
    EXPECT_TRUE (processesSanely (*instance));
}

TEST_P (HostedPlugin, OutsideStateDocumentsOnlyApplyWhenWholeAndReasonable)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    prepare (*instance);

    const juce::String attributes = "presetName=\"Outside\" Power=\"1\" Feedback=\"0.625\" Delay=\"0.25\" Mix=\"0.75\"";
    using OutsideDocuments::Kind;

    // The valid one last: before it, every document must leave the instance as it was.
    for (auto kind : { Kind::deeplyNested, Kind::oversized, Kind::truncated, Kind::valid })
    {
        SCOPED_TRACE (OutsideDocuments::nameOf (kind));
        for (int i = 0; i < 16; ++i)
            parameter (*instance, i).setValueNotifyingHost (i == 0 ? 0.0f : 0.3f);
        const auto before = valuesOf (*instance);

        const auto block = pluginBlock (OutsideDocuments::xml (kind, "Hollowtide_Preset", attributes));
        const auto wrapped = hostStateAround (*instance, block);
        instance->setStateInformation (wrapped.getData(), (int) wrapped.getSize());
        const auto after = valuesOf (*instance);

        if (kind == Kind::valid)
        {
            EXPECT_NEAR (after[5], 0.625f, 1.0e-6f);
            EXPECT_NEAR (after[15], 0.75f, 1.0e-6f);
        }
        else
        {
            EXPECT_EQ (after, before);
        }
        EXPECT_TRUE (processesSanely (*instance, 1));
    }
}

/** An LV2 host keeps the plug-in's state as "<byte count>.<base64>". A count that is
    negative, beyond 32 bits or beyond any number, or one the characters do not match, is a
    damaged project: the host goes on, and the instance keeps what it held. */
TEST_P (HostedPlugin, ADamagedLv2StateStringNeverTakesTheHostDown)
{
    if (GetParam() != Format::lv2)
        GTEST_SKIP() << "the LV2 state string";

    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    prepare (*instance);
    for (int i = 1; i < 16; ++i)
        parameter (*instance, i).setValueNotifyingHost (0.3f);
    const auto before = valuesOf (*instance);

    const auto good = pluginBlock ("<Hollowtide_Preset presetName=\"Lies\" Power=\"1\" Feedback=\"0.5\"/>").toBase64Encoding();
    const auto rest = good.fromFirstOccurrenceOf (".", true, false);
    const auto count = good.upToFirstOccurrenceOf (".", false, false);

    const juce::String damaged[] = {
        "-1" + rest, "4294967295" + rest, "99999999999999999999" + rest, "18446744073709551615" + rest,
        "2147483648" + rest, "1048577000" + rest, juce::String (count.getIntValue() + 1) + rest,
        juce::String (count.getIntValue() - 1) + rest, "+" + good, " " + good, "0x20" + rest, rest,
        count + "." + rest.substring (1, rest.length() - 1), count + rest + "*", count, count + ".", "",
    };

    for (const auto& text : damaged)
    {
        SCOPED_TRACE (text.substring (0, 40));
        const auto state = lv2StateWithString (*instance, text);
        instance->setStateInformation (state.getData(), (int) state.getSize());
        EXPECT_EQ (valuesOf (*instance), before);
        EXPECT_TRUE (processesSanely (*instance, 1));
    }

    // The string the plug-in wrote still applies.
    const auto state = lv2StateWithString (*instance, good);
    instance->setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_NEAR (valuesOf (*instance)[5], 0.5f, 1.0e-6f);
}

/** Values a project holds that no control has: each is brought into its range when read (a
    value that is not a number gives the parameter's default), so the project the host saves
    back is sane. Sizes no window could have become sizes the editor can take. */
TEST_P (HostedPlugin, ValuesOutOfRangeAreMadeSaneBeforeTheyAreKept)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    prepare (*instance);

    struct Case
    {
        const char* attributes;
        std::map<juce::String, double> expected; // saved back
    };
    const Case cases[] = {
        { R"(Power="1e308" EchoMode="NaN" Feedback="-inf" Delay="-5" InputGain="9999" Mix="nan" newCurrentWidth="700" newCurrentHeight="99999999999" isHQ="7")",
          { { "Power", 1.0 }, { "EchoMode", 0.0 }, { "Feedback", 0.0 }, { "Delay", 0.0 }, { "InputGain", 1.0 }, { "Mix", 1.0 }, { "isHQ", 1.0 } } },
        { R"(Blend="inf" Boost="0x1" StereoSpread="1e-400" Ducking=" 0.25 " OutputGain="0.5.5" isHQ="-1" newCurrentWidth="2000000" newCurrentHeight="600")",
          { { "Blend", 0.5 }, { "Boost", 0.0 }, { "StereoSpread", 0.0 }, { "Ducking", 0.25 }, { "OutputGain", 0.5 }, { "isHQ", 0.0 } } },
        { R"(Delay="0.75" newCurrentWidth="100000" newCurrentHeight="100000")", { { "Delay", 0.75 } } },
        { R"(Delay="0.5" newCurrentWidth="2147483647" newCurrentHeight="2147483647")", { { "Delay", 0.5 } } },
        { R"(Delay="1" newCurrentWidth="1" newCurrentHeight="1")", { { "Delay", 1.0 } } },
        { R"(Delay="0.1" newCurrentWidth="-700" newCurrentHeight="1e300")", { { "Delay", 0.1 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.attributes);
        const auto wrapped = hostStateAround (*instance, pluginBlock (juce::String ("<Hollowtide_Preset presetName=\"Odd\" ") + c.attributes + "/>"));
        instance->setStateInformation (wrapped.getData(), (int) wrapped.getSize());
        EXPECT_TRUE (processesSanely (*instance, 1));

        const auto saved = savedDocument (*instance);
        ASSERT_NE (saved, nullptr);
        for (int i = 0; i < saved->getNumAttributes(); ++i)
        {
            const auto name = saved->getAttributeName (i);
            if (name == "presetName")
                continue;
            const auto text = saved->getAttributeValue (i);
            const auto value = text.getDoubleValue();
            EXPECT_TRUE (text.containsOnly ("0123456789.-") && std::isfinite (value)) << name << "=" << text;
            if (name != "newCurrentWidth" && name != "newCurrentHeight" && ! name.endsWith ("Version"))
                EXPECT_TRUE (value >= 0.0 && value <= 1.0) << name << "=" << text;
        }
        for (const auto& [name, value] : c.expected)
            EXPECT_NEAR (saved->getDoubleAttribute (name, -1.0), value, 1.0e-6) << name;

        // The size kept is one the editor can open at: inside its limits, at 7:6.
        const auto width = saved->getIntAttribute ("newCurrentWidth"), height = saved->getIntAttribute ("newCurrentHeight");
        EXPECT_TRUE (width >= 466 && width <= 1050 && std::abs (7 * height - 6 * width) < 7) << width << " x " << height;
    }
}

/** Hosts that save a project they restored but have not prepared yet (JUCE's LV2 host makes
    a fresh instance from the old one's state when it prepares; any host may save right after
    opening): the state they save carries HQ and the editor size the instance holds. */
TEST_P (HostedPlugin, AProjectSavedBeforePreparingKeepsHqAndTheEditorSize)
{
    const auto document = "<Hollowtide_Preset presetName=\"Kept\" Power=\"1\" Feedback=\"0.5\" "
                          "newCurrentWidth=\"933\" newCurrentHeight=\"800\" isHQ=\"1\"/>";
    juce::MemoryBlock project;
    {
        auto first = createInstance();
        ASSERT_NE (first, nullptr);
        prepare (*first);
        project = hostStateAround (*first, pluginBlock (document));
    }

    auto reopened = createInstance();
    ASSERT_NE (reopened, nullptr);
    reopened->setStateInformation (project.getData(), (int) project.getSize());

    juce::MemoryBlock beforePreparing;
    reopened->getStateInformation (beforePreparing);
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE (round == 0 ? "saved before preparing" : "saved again after preparing");
        const auto saved = savedDocument (*reopened);
        ASSERT_NE (saved, nullptr);
        EXPECT_EQ (saved->getStringAttribute ("isHQ"), "1.0");
        EXPECT_EQ (saved->getStringAttribute ("newCurrentWidth"), "933");
        EXPECT_EQ (saved->getStringAttribute ("newCurrentHeight"), "800");
        prepare (*reopened);
    }

    // And a host that reopens what it saved before preparing finds HQ on.
    auto again = createInstance();
    ASSERT_NE (again, nullptr);
    again->setStateInformation (beforePreparing.getData(), (int) beforePreparing.getSize());
    prepare (*again);
    EXPECT_EQ (valuesOf (*again)[0], 1.0f);
}

/** The factory bank installed where tools/run.sh puts it, for the test's lifetime: the
    plug-in then loads its "00 - INIT" preset in every new instance, as it does for users. */
class InstalledFactoryBank
{
public:
    InstalledFactoryBank()
    {
        EXPECT_TRUE (juce::File (HOLLOWTIDE_FACTORY_PRESETS).copyDirectoryTo (folder));
        EXPECT_TRUE (folder.getChildFile ("00 - INIT.ovp").existsAsFile());
    }
    ~InstalledFactoryBank() { folder.deleteRecursively(); }

private:
    const juce::File folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                                  .getChildFile ("Documents/Orvalis/Presets/Hollowtide/Factory");
};

TEST_P (HostedPlugin, ProjectKeepsHqAndItsLatencyWithTheFactoryBankInstalled)
{
    InstalledFactoryBank bank;

    const auto latencyAfterRunning = [this] (juce::AudioPluginInstance& instance)
    {
        EXPECT_TRUE (processesSanely (instance, 2));
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        settle (instance);
        return instance.getLatencySamples();
    };

    auto first = createInstance();
    ASSERT_NE (first, nullptr);
    prepare (*first);
    parameter (*first, 0).setValueNotifyingHost (1.0f);
    const auto latency = latencyAfterRunning (*first);
    ASSERT_GT (latency, 0) << "HQ on announces the oversampler's latency";

    juce::MemoryBlock project;
    first->getStateInformation (project);
    first = nullptr;

    // Reopened twice, the way each format's hosts do it (a VST3 host restores before it
    // activates the plug-in; an LV2 plug-in is running from its instantiation on), and
    // saved again in between: HQ stays on and the latency is reported again.
    for (int reopening = 1; reopening <= 2; ++reopening)
    {
        SCOPED_TRACE ("reopening " + std::to_string (reopening));
        auto reopened = createInstance();
        ASSERT_NE (reopened, nullptr);
        reopened->setStateInformation (project.getData(), (int) project.getSize());
        prepare (*reopened);

        EXPECT_EQ (valuesOf (*reopened)[0], 1.0f) << "the host sees HQ on";
        EXPECT_EQ (latencyAfterRunning (*reopened), latency);

        project.reset();
        reopened->getStateInformation (project);
    }
}

/** A project saved with the version before this one, whose LV2 plug-in kept its values in
    its state alone (it had no control ports for them): the state as JUCE's LV2 host saved
    it then. Every value, HQ and the editor's size come back, and the ports the project knew
    nothing of (the host gives them their defaults) change none of them. */
TEST_P (HostedPlugin, AProjectSavedByTheEarlierLv2OpensAsItWas)
{
    if (GetParam() != Format::lv2)
        GTEST_SKIP() << "an LV2 project";

    const auto project = juce::File (HOLLOWTIDE_HOSTING_FIXTURES).getChildFile ("earlier-lv2-state.ttl").loadFileAsString();
    ASSERT_TRUE (project.contains ("StateString"));

    for (const auto restoreFirst : { true, false })
    {
        SCOPED_TRACE (restoreFirst ? "restored before preparing" : "restored while running");
        auto instance = createInstance();
        ASSERT_NE (instance, nullptr);
        if (restoreFirst)
            instance->setStateInformation (project.toRawUTF8(), (int) project.getNumBytesAsUTF8());
        prepare (*instance);
        settle (*instance);
        if (! restoreFirst)
            instance->setStateInformation (project.toRawUTF8(), (int) project.getNumBytesAsUTF8());
        for (int i = 0; i < 3; ++i)
            settle (*instance);

        // The document the fixture holds: HQ, Boost, Stereo Mode and Delay Extension on.
        // JUCE's LV2 host prepares by making a new instance from the old one's saved state,
        // so HQ and the size also come back when the project is restored before preparing.
        const float expected[] = { 1, 1, 1, 0, 0.62f, 0.47f, 0.31f, 0.22f, 0, 1, 0.35f, 0.18f, 1, 0.4375f, 0.5625f, 0.8f };
        const auto values = valuesOf (*instance);
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR (values[(size_t) i], expected[i], 1.0e-6f) << parameterNames[i];
        EXPECT_GT (instance->getLatencySamples(), 0) << "HQ on reports the oversampler's latency";

        juce::MemoryBlock saved;
        instance->getStateInformation (saved);
        const auto turtle = saved.toString();
        const auto open = turtle.indexOfChar (turtle.indexOf ("StateString>"), '"');
        juce::MemoryBlock block;
        ASSERT_TRUE (block.fromBase64Encoding (turtle.substring (open + 1, turtle.indexOfChar (open + 1, '"'))));
        const auto text = juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) block.getSize() - 9);
        EXPECT_TRUE (text.contains ("newCurrentWidth=\"910\"") && text.contains ("newCurrentHeight=\"780\"")) << text;
        EXPECT_TRUE (text.contains ("presetName=\"Night Drive\"")) << text;
    }
}

/** A DAW's pattern, over and over: load the plug-in, restore a project's state, run the
    audio with block sizes that change from call to call up to the announced maximum, save
    the project from another thread while the audio runs, unload. Heap or thread faults in
    any of these show up here, and under the sanitizer builds as a report with a stack. */
TEST_P (HostedPlugin, SurvivesTheDawPatternManyTimes)
{
    juce::MemoryBlock project;
    {
        auto first = createInstance();
        ASSERT_NE (first, nullptr);
        prepare (*first);
        const float values[] = { 1, 1, 1, 0, 0.7f, 0.55f, 0.3f, 0.4f, 0, 1, 0.6f, 0.2f, 1, 0.45f, 0.55f, 0.8f };
        for (int i = 0; i < 16; ++i)
            parameter (*first, i).setValueNotifyingHost (values[i]);
        settle (*first);
        first->getStateInformation (project);
        ASSERT_GT (project.getSize(), 0u);
    }

    constexpr int rounds = 200;
    const int announcedMaxima[] = { 64, 256, 512, 1024, 4096 };
    juce::Random random (90210);

    for (int round = 0; round < rounds; ++round)
    {
        const auto maxBlock = announcedMaxima[round % 5];
        const auto rate = round % 3 == 0 ? 44100.0 : 48000.0;
        auto instance = createInstance (rate, maxBlock);
        ASSERT_NE (instance, nullptr) << "round " << round;
        instance->setStateInformation (project.getData(), (int) project.getSize());
        prepare (*instance, rate, maxBlock);

        // The audio runs on a thread of its own, as in a DAW, while the host's message
        // thread (this one) saves the project.
        std::atomic<bool> audioDone { false };
        bool sane = true;
        std::thread audio ([&, seed = random.nextInt()]
        {
            juce::Random sizes (seed);
            juce::AudioBuffer<float> buffer (2, maxBlock);
            juce::MidiBuffer midi;
            for (int block = 0; block < 24; ++block)
            {
                // Full blocks, single samples, odd sizes: whatever the host's cycle gives.
                const int choices[] = { maxBlock, 1, 1 + sizes.nextInt (maxBlock), maxBlock - 1 };
                const auto samples = juce::jmax (1, choices[sizes.nextInt (4)]);
                buffer.setSize (2, samples, false, false, true);
                for (int ch = 0; ch < 2; ++ch)
                    for (int n = 0; n < samples; ++n)
                        buffer.setSample (ch, n, 0.5f * std::sin (0.03f * (float) (block * 97 + n)));
                instance->processBlock (buffer, midi);
                for (int ch = 0; ch < 2; ++ch)
                    for (int n = 0; n < samples; ++n)
                        sane = sane && std::isfinite (buffer.getSample (ch, n)) && std::abs (buffer.getSample (ch, n)) < 8.0f;
            }
            audioDone = true;
        });

        std::vector<juce::MemoryBlock> saved;
        do
        {
            juce::MemoryBlock state;
            instance->getStateInformation (state);
            saved.push_back (std::move (state));
        }
        while (! audioDone.load() && saved.size() < 4);
        audio.join();

        ASSERT_TRUE (sane) << "round " << round << ", maximum block " << maxBlock;
        ASSERT_FALSE (saved.empty());
        for (const auto& state : saved)
            ASSERT_TRUE (state == saved.front()) << "round " << round << ": a save during the audio differs from another";

        if (round % 50 == 0)
        {
            const auto restored = valuesOf (*instance);
            EXPECT_NEAR (restored[5], 0.55f, 1.0e-6f) << "round " << round << ": the project's Feedback";
            EXPECT_NEAR (restored[15], 0.8f, 1.0e-6f) << "round " << round << ": the project's Mix";
        }

        instance->releaseResources();
        instance.reset();
    }
}

/** Silence in, and the plug-in adds nothing but its noise floor: not when it starts (its
    delay lines and the stages after them start where silence leaves them), and not when
    any of its switches (HQ, Power, Boost, Echo/Chorus, Tempo Sync, Stereo, Delay
    Extension) switches while it runs. Every case runs 600 blocks of 512; the
    settled floor is the peak of the second half of the same setting without switches, and
    the peak of the whole run, from the first sample, stays within 6 dB of it. */
TEST_P (HostedPlugin, SilenceInGivesOnlyTheNoiseFloorFromTheFirstSample)
{
    constexpr int block = 512, blocks = 600, switchEvery = 100;
    enum Index { hq = 0, power = 1, boost = 2, mode = 3, sync = 8, stereo = 9, extension = 12 };

    struct Setting
    {
        const char* name;
        std::vector<int> on;     // parameters set to 1 before the start
        int switched = -1;       // parameter toggled every switchEvery blocks, or -1
        const char* other = "";  // a switched setting's other state, run before it
    };
    const Setting settings[] = { { "default", {} },
                                 { "HQ", { hq } },
                                 { "Delay Extension", { extension } },
                                 { "Chorus", { mode } },
                                 { "Boost", { boost } },
                                 { "Tempo Sync", { sync } },
                                 { "Stereo", { stereo } },
                                 { "HQ switched", {}, hq, "HQ" },
                                 { "Delay Extension switched", {}, extension, "Delay Extension" },
                                 { "Chorus switched", {}, mode, "Chorus" },
                                 { "Boost switched", {}, boost, "Boost" },
                                 { "Tempo Sync switched", {}, sync, "Tempo Sync" },
                                 { "Stereo switched", {}, stereo, "Stereo" },
                                 { "Power switched", {}, power, "default" } }; // power off is only the dry silence

    const auto decibels = [] (float peak) { return 20.0f * std::log10 (juce::jmax (peak, 1.0e-12f)); };

    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        std::map<std::string, float> floors;

        for (const auto& setting : settings)
        {
            SCOPED_TRACE (std::string (setting.name) + " at " + std::to_string ((int) rate) + " Hz");
            auto instance = createInstance (rate, block);
            ASSERT_NE (instance, nullptr);
            for (const auto index : setting.on)
                parameter (*instance, index).setValueNotifyingHost (1.0f);
            prepare (*instance, rate, block);
            if (GetParam() == Format::lv2) // JUCE's LV2 host forgets them when it prepares (see AudioGoesThrough)
                for (const auto index : setting.on)
                    parameter (*instance, index).setValueNotifyingHost (1.0f);

            juce::AudioBuffer<float> buffer (2, block);
            juce::MidiBuffer midi;
            float peak = 0.0f, settledPeak = 0.0f;
            int peakBlock = 0;
            bool on = false;

            for (int b = 0; b < blocks; ++b)
            {
                if (setting.switched >= 0 && b > 0 && b % switchEvery == 0)
                {
                    on = ! on;
                    parameter (*instance, setting.switched).setValueNotifyingHost (on ? 1.0f : 0.0f);
                }

                buffer.clear();
                instance->processBlock (buffer, midi);
                const auto blockPeak = juce::jmax (buffer.getMagnitude (0, 0, block), buffer.getMagnitude (1, 0, block));
                if (blockPeak > peak)
                {
                    peak = blockPeak;
                    peakBlock = b;
                }
                if (b >= blocks / 2)
                    settledPeak = juce::jmax (settledPeak, blockPeak);
            }

            // A switched setting runs in both of its states: its floor is the higher one.
            float floor = settledPeak;
            if (setting.switched >= 0)
                floor = juce::jmax (floors["default"], floors[setting.other]);
            else
                floors[setting.name] = settledPeak;

            std::cout << "    " << formatName ({ GetParam(), 0 }) << " " << (int) rate << " Hz, " << setting.name
                      << ": peak " << decibels (peak) << " dBFS at " << (double) peakBlock * block / rate
                      << " s, settled floor " << decibels (floor) << " dBFS" << std::endl;

            EXPECT_LT (floor, 1.0e-3f) << "the settled floor is the chip's noise: about -80 dBFS, -67 with the extension chip";
            EXPECT_LE (decibels (peak), decibels (floor) + 6.0f)
                << "peak " << decibels (peak) << " dBFS at block " << peakBlock << ", floor " << decibels (floor) << " dBFS";
        }
    }
}

/** A 220 Hz sine at -12 dBFS while HQ switches every 100 blocks: the switch does not
    click. Measured as the largest step from one output sample to the next within 230 ms
    of each switch (a click is a step; the window takes in the first echo), against the
    sine's own largest step as the plug-in plays it when settled (some 2 dB louder than
    the input with the default settings): at most 5 % more, which the fades between two
    sines of different phase can add. A click is many times more (before the switch
    faded: 20 times). */
TEST_P (HostedPlugin, HqSwitchWithASineMakesNoStep)
{
    constexpr double rate = 48000.0;
    constexpr int block = 512, blocks = 500, switchEvery = 100;
    const float amplitude = std::pow (10.0f, -12.0f / 20.0f);
    const double omega = 2.0 * juce::MathConstants<double>::pi * 220.0 / rate;
    const float sineStep = (float) (2.0 * amplitude * std::sin (omega / 2.0));

    auto instance = createInstance (rate, block);
    ASSERT_NE (instance, nullptr);
    prepare (*instance, rate, block);

    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    float last[2] = { 0.0f, 0.0f };
    float largestAtSwitches = 0.0f, largestSettled = 0.0f;
    int worstBlock = 0;
    bool on = false;
    long long t = 0;

    for (int b = 0; b < blocks; ++b)
    {
        if (b > 0 && b % switchEvery == 0)
        {
            on = ! on;
            parameter (*instance, 0).setValueNotifyingHost (on ? 1.0f : 0.0f);
        }

        for (int n = 0; n < block; ++n, ++t)
            for (int ch = 0; ch < 2; ++ch)
                buffer.setSample (ch, n, (float) (amplitude * std::sin (omega * (double) t)));
        instance->processBlock (buffer, midi);

        // The blocks from just before a switch to some 230 ms after it (the switch, and the
        // first echo of what the restarted engine recorded), and for comparison the settled
        // blocks in the middle between two switches.
        const int sinceSwitch = b % switchEvery;
        const bool atSwitch = b >= switchEvery - 1 && (sinceSwitch <= 20 || sinceSwitch == switchEvery - 1);
        const bool settled = b >= 20 && sinceSwitch >= 40 && sinceSwitch < 60;

        for (int ch = 0; ch < 2; ++ch)
            for (int n = 0; n < block; ++n)
            {
                const float x = buffer.getSample (ch, n);
                const float step = std::abs (x - last[ch]);
                last[ch] = x;
                if (atSwitch && step > largestAtSwitches)
                {
                    largestAtSwitches = step;
                    worstBlock = b;
                }
                if (settled)
                    largestSettled = juce::jmax (largestSettled, step);
            }
    }

    std::cout << "    " << formatName ({ GetParam(), 0 }) << ": largest step at the HQ switches " << largestAtSwitches
              << ", settled " << largestSettled << ", the input sine's " << sineStep << std::endl;
    EXPECT_GT (largestSettled, sineStep) << "the settled output plays the sine";
    EXPECT_LT (largestSettled, sineStep * 1.5f) << "the settled output plays the sine";
    EXPECT_LE (largestAtSwitches, largestSettled * 1.05f) << "at block " << worstBlock;
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedPlugin, ::testing::Values (Format::vst3, Format::lv2), formatName);

/** The shipped binary's editor, opened by the host in a window of its own: it comes up at
    its default size with its artwork and closes cleanly, twice. */
class HostedEditor : public HostedPlugin {};

TEST_P (HostedEditor, OpensAndClosesInAHostWindow)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs an X server (tools/test.sh starts Xvfb)";

    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    prepare (*instance);

    for (int round = 0; round < 2; ++round)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        editor->addToDesktop (0);
        editor->setVisible (true);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (400);

        EXPECT_EQ (editor->getWidth(), 700);
        EXPECT_EQ (editor->getHeight(), 600);
        EXPECT_TRUE (processesSanely (*instance, 2)) << "audio keeps running while the editor is open";

        // JUCE's LV2 host embeds the view in an XEmbedComponent, which answers a
        // ConfigureNotify from the plug-in's window with a message holding a plain pointer to
        // itself; a host that destroys the view before that message runs reads freed memory
        // (AddressSanitizer caught it here, in one run of several). That is the host's fault,
        // not the plug-in's: this host lets such messages run while the view still exists.
        editor->setVisible (false);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
        editor = nullptr;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    }
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedEditor, ::testing::Values (Format::vst3, Format::lv2), formatName);

/** The host's own controls show what the plug-in holds: a state restored behind the host's
    back (a project, a preset from the plug-in's own bar) reaches them while the editor is
    open, through the editor's side of the format (the LV2 UI writes the ports). */
TEST_P (HostedEditor, TheHostsControlsFollowThePlugInWhileTheEditorIsOpen)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs an X server (tools/test.sh starts Xvfb)";

    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    prepare (*instance);
    settle (*instance);

    std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    editor->addToDesktop (0);
    editor->setVisible (true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);

    const juce::String document = "<Hollowtide_Preset presetName=\"Behind The Host\" Power=\"1\" Boost=\"1\" Feedback=\"0.47\" "
                                  "Delay=\"0.31\" InputGain=\"0.4375\" Mix=\"0.8\" EchoMode=\"1\"/>";
    const auto wrapped = hostStateAround (*instance, pluginBlock (document));
    instance->setStateInformation (wrapped.getData(), (int) wrapped.getSize());

    const std::map<int, float> expected { { 2, 1.0f }, { 3, 1.0f }, { 5, 0.47f }, { 6, 0.31f }, { 13, 0.4375f }, { 15, 0.8f }, { 4, 0.5f } };
    auto follows = [&]
    {
        for (const auto& [index, value] : expected)
            if (std::abs (parameter (*instance, index).getValue() - value) > 1.0e-5f)
                return false;
        return true;
    };
    for (int tries = 0; tries < 40 && ! follows(); ++tries)
    {
        settle (*instance);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    }
    for (const auto& [index, value] : expected)
        EXPECT_NEAR (parameter (*instance, index).getValue(), value, 1.0e-5f) << parameterNames[index];

    // And what the host sets then still reaches the plug-in.
    parameter (*instance, 5).setValueNotifyingHost (0.25f);
    settle (*instance);
    EXPECT_NEAR (valuesOf (*instance)[5], 0.25f, 1.0e-6f);

    editor->setVisible (false);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    editor = nullptr;
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
}
