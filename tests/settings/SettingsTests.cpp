#include "TempHome.h"

#include "settings/KP_PluginSettings.h"
#include "shell/HollowtideAudioProcessor.h"

#include <gtest/gtest.h>

using orvalis::KP_PluginSettings;

namespace
{
class SettingsTest : public ::testing::Test
{
protected:
    TempHome home;

    KP_PluginSettings load()
    {
        KP_PluginSettings settings ("Hollowtide.ovs");
        settings.loadSettings();
        return settings;
    }

    void writeSettingsFile (const juce::String& text)
    {
        home.settingsFolder().createDirectory();
        ASSERT_TRUE (home.settingsFile().replaceWithText (text, false, false, "\r\n"));
    }

    juce::String maker() const { return home.makerFolder().getFullPathName(); }

    /** The default file as JUCE's writer lays it out: header, CRLF line breaks and
        attributes wrapped at 60 columns, built here from literal names and values. */
    juce::String expectedDefaultFile() const
    {
        juce::XmlElement root ("ORVPLG_1416705143_Plugin_Settings");
        const std::pair<const char*, juce::String> attributes[] = {
            { "pluginName", "Hollowtide" },
            { "settingsVersion", "3" },
            { "presetsPath", maker() + "/Presets/Hollowtide/" },
            { "samplesPath", maker() + "/Samples/Hollowtide/" },
            { "settingsPath", maker() + "/Settings/" },
            { "irFilesPath", maker() + "/IRs/Hollowtide/" },
            { "midiMapsPath", maker() + "/MIDI/Hollowtide/" },
            { "newsfeedDisabled", "0" },
            { "usingLegacyParameters", "0" },
            { "guiSizeSaved", "0" },
            { "savedWidth", "960" },
            { "savedHeight", "540" },
        };
        for (const auto& [name, value] : attributes)
            root.setAttribute (name, value);
        return root.toString();
    }
};
} // namespace

TEST_F (SettingsTest, FirstStartCreatesTheTreeAndWritesDefaults)
{
    ASSERT_FALSE (home.makerFolder().exists());
    const auto settings = load();

    EXPECT_TRUE (home.settingsFolder().isDirectory());
    EXPECT_TRUE (home.makerFolder().getChildFile ("MIDI/Hollowtide").isDirectory());
    EXPECT_FALSE (home.presetsFolder().exists());
    EXPECT_FALSE (home.makerFolder().getChildFile ("Samples").exists());
    EXPECT_FALSE (home.makerFolder().getChildFile ("IRs").exists());

    const auto text = home.settingsFile().loadFileAsString();
    EXPECT_EQ (text, expectedDefaultFile());
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    EXPECT_EQ (text.replace ("\r\n", "").indexOfChar ('\n'), -1) << "every line break is CRLF";
    EXPECT_GT (juce::StringArray::fromLines (text).size(), 4) << "attributes are wrapped";

    EXPECT_EQ (settings.presetsPath, maker() + "/Presets/Hollowtide/");
    EXPECT_EQ (settings.settingsPath, maker() + "/Settings/");
    EXPECT_EQ (settings.settingsVersion, 3);
    EXPECT_EQ (settings.savedWidth, 960);
    EXPECT_EQ (settings.savedHeight, 540);
    EXPECT_FALSE (settings.newsfeedDisabled || settings.guiSizeSaved || settings.usingLegacyParameters);
}

TEST_F (SettingsTest, TheProcessorLoadsTheSettingsFile)
{
    HollowtideAudioProcessor processor;
    EXPECT_EQ (processor.settings->settingsFileName, "Hollowtide.ovs");
    EXPECT_EQ (home.settingsFile().loadFileAsString(), expectedDefaultFile());
}

TEST_F (SettingsTest, OlderVersionIsReadAndRewritten)
{
    writeSettingsFile ("<ORVPLG_1416705143_Plugin_Settings pluginName=\"Hollowtide\" settingsVersion=\"2\" presetsPath=\"/x/\" savedWidth=\"1000\"/>");
    const auto settings = load();

    EXPECT_EQ (settings.presetsPath, "/x/");
    EXPECT_EQ (settings.savedWidth, 1000);
    EXPECT_EQ (settings.savedHeight, 540);
    EXPECT_EQ (settings.settingsVersion, 2);

    const auto rewritten = juce::parseXML (home.settingsFile());
    ASSERT_NE (rewritten, nullptr);
    EXPECT_EQ (rewritten->getStringAttribute ("settingsVersion"), "3");
    EXPECT_EQ (rewritten->getStringAttribute ("presetsPath"), "/x/");
    EXPECT_EQ (rewritten->getStringAttribute ("savedHeight"), "540");
}

TEST_F (SettingsTest, MissingVersionCausesARewrite)
{
    writeSettingsFile ("<ORVPLG_1416705143_Plugin_Settings pluginName=\"Hollowtide\" samplesPath=\"/s\"/>");
    const auto settings = load();
    EXPECT_EQ (settings.samplesPath, "/s") << "paths are used as written";
    EXPECT_EQ (juce::parseXML (home.settingsFile())->getStringAttribute ("settingsVersion"), "3");
}

TEST_F (SettingsTest, FilesThatAreLeftAlone)
{
    struct Case { const char* description; const char* text; };
    const Case cases[] = {
        { "another product", "<ORVPLG_1416705143_Plugin_Settings pluginName=\"Other\" settingsVersion=\"1\" presetsPath=\"/x/\"/>" },
        { "pluginName in other case", "<ORVPLG_1416705143_Plugin_Settings pluginName=\"hollowtide\" settingsVersion=\"1\"/>" },
        { "another root tag", "<SomethingElse pluginName=\"Hollowtide\" settingsVersion=\"1\" presetsPath=\"/x/\"/>" },
        { "current version", "<ORVPLG_1416705143_Plugin_Settings pluginName=\"Hollowtide\" settingsVersion=\"3\" presetsPath=\"/p/\"/>" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        writeSettingsFile (c.text);
        const auto before = home.settingsFile().loadFileAsString();
        const auto settings = load();
        EXPECT_EQ (home.settingsFile().loadFileAsString(), before);
        EXPECT_EQ (settings.settingsVersion, 3);
    }

    EXPECT_EQ (load().presetsPath, "/p/");
}

TEST_F (SettingsTest, LegacyRootTagIsReplacedByDefaults)
{
    writeSettingsFile ("<1416705143_Plugin_Settings pluginName=\"Hollowtide\" settingsVersion=\"3\" presetsPath=\"/old/\"/>");
    const auto settings = load();
    EXPECT_EQ (settings.presetsPath, maker() + "/Presets/Hollowtide/");
    EXPECT_EQ (home.settingsFile().loadFileAsString(), expectedDefaultFile());
}

TEST_F (SettingsTest, NamesAndBooleansAsStored)
{
    writeSettingsFile ("<orvplg_1416705143_plugin_settings pluginName=\"Hollowtide\" settingsVersion=\"3\""
                       " PresetsPath=\"/wrong-case/\" newsfeedDisabled=\"yes\" guiSizeSaved=\" true\""
                       " usingLegacyParameters=\"no\" savedWidth=\"abc\"/>");
    const auto settings = load();
    EXPECT_EQ (settings.presetsPath, maker() + "/Presets/Hollowtide/");
    EXPECT_TRUE (settings.newsfeedDisabled);
    EXPECT_TRUE (settings.guiSizeSaved);
    EXPECT_FALSE (settings.usingLegacyParameters);
    EXPECT_EQ (settings.savedWidth, 0);

    struct Case { const char* text; bool on; };
    for (const auto& c : { Case { "1", true }, Case { "t", true }, Case { "Y", true }, Case { "0", false },
                           Case { "", false }, Case { "off", false } })
    {
        writeSettingsFile (juce::String ("<ORVPLG_1416705143_Plugin_Settings pluginName=\"Hollowtide\" settingsVersion=\"2\" newsfeedDisabled=\"")
                           + c.text + "\"/>");
        EXPECT_EQ (load().newsfeedDisabled, c.on) << c.text;
        EXPECT_EQ (juce::parseXML (home.settingsFile())->getStringAttribute ("newsfeedDisabled"), c.on ? "1" : "0");
    }
}

TEST_F (SettingsTest, CustomSettingsRoundTrip)
{
    writeSettingsFile ("<ORVPLG_1416705143_Plugin_Settings pluginName=\"Hollowtide\" settingsVersion=\"1\">"
                       "<other z=\"9\"/><custom_settings a=\"1.5\" b=\"x\"/><CUSTOM_SETTINGS c=\"2\"/>"
                       "</ORVPLG_1416705143_Plugin_Settings>");
    const auto settings = load();

    ASSERT_EQ (settings.customSettings.size(), 2u);
    EXPECT_EQ (settings.customSettings[0].name, "a");
    EXPECT_EQ (settings.customSettings[0].value, 1.5);
    EXPECT_EQ (settings.customSettings[1].name, "b");
    EXPECT_EQ (settings.customSettings[1].value, 0.0);
    EXPECT_EQ (settings.customSettings[1].position, 1);

    const auto written = juce::parseXML (home.settingsFile());
    ASSERT_NE (written, nullptr);
    ASSERT_EQ (written->getNumChildElements(), 1);
    const auto* custom = written->getChildElement (0);
    EXPECT_EQ (custom->getTagName(), "CUSTOM_SETTINGS");
    ASSERT_EQ (custom->getNumAttributes(), 2);
    EXPECT_EQ (custom->getAttributeName (0), "a");
    EXPECT_EQ (custom->getAttributeValue (0), "1.5");
    EXPECT_EQ (custom->getAttributeName (1), "b");
    EXPECT_EQ (custom->getAttributeValue (1), "0") << "written as juce::String (double) writes it";
}

TEST_F (SettingsTest, MovedSettingsFolderTakesLaterWrites)
{
    auto settings = load();
    const auto moved = home.folder().getChildFile ("y");
    moved.createDirectory();
    settings.settingsPath = moved.getFullPathName() + "/";
    settings.savedWidth = 1234;
    settings.saveSettings();

    EXPECT_TRUE (moved.getChildFile ("Hollowtide.ovs").existsAsFile());
    EXPECT_EQ (juce::parseXML (moved.getChildFile ("Hollowtide.ovs"))->getStringAttribute ("settingsPath"),
               moved.getFullPathName() + "/");

    // The default folder still holds the file that is read at the next start.
    const auto next = load();
    EXPECT_EQ (next.settingsPath, maker() + "/Settings/");
    EXPECT_EQ (next.savedWidth, 960);
}

TEST_F (SettingsTest, MalformedFileIsReplacedByDefaults)
{
    for (const auto* text : { "", "<ORVPLG_1416705143_Plugin_Settings pluginName=\"Hol", "\x01\x02\xff binary" })
    {
        writeSettingsFile (text);
        const auto settings = load();
        EXPECT_EQ (settings.savedWidth, 960);
        EXPECT_EQ (home.settingsFile().loadFileAsString(), expectedDefaultFile());
    }
}

TEST_F (SettingsTest, UnwritableOrRelativeFoldersFailSilently)
{
    auto settings = load();
    settings.settingsPath = "";
    settings.saveSettings();
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("Hollowtide.ovs").existsAsFile());

    settings.settingsPath = "/proc/hollowtide-not-writable/";
    settings.saveSettings(); // must not throw or crash
    SUCCEED();
}
