// The settings window's "Save", without the window: what it writes and where.
#include "TempHome.h"

#include "settings/KP_SettingsChoices.h"

#include <gtest/gtest.h>

using orvalis::KP_PluginSettings;
using orvalis::KP_SettingsChoices;

namespace
{
class SettingsChoicesTest : public ::testing::Test
{
protected:
    TempHome home;
    KP_PluginSettings settings { "Hollowtide.ovs" };

    void SetUp() override { settings.loadSettings(); }

    // juce::parseXML returns null for a missing or unparsable file, so each caller asserts
    // non-null before it reads attributes.
    static std::unique_ptr<juce::XmlElement> read (const juce::File& file) { return juce::parseXML (file); }
};
} // namespace

TEST_F (SettingsChoicesTest, OpensWithTheCurrentValues)
{
    // These are set only in memory and never saved, so the expectations below show that
    // fromSettings copies the object's current fields rather than rereading the file.
    settings.newsfeedDisabled = true;
    settings.guiSizeSaved = true;
    settings.irFilesPath = "/ir/";

    const auto choices = KP_SettingsChoices::fromSettings (settings);

    EXPECT_EQ (choices.settingsPath, settings.settingsPath);
    EXPECT_EQ (choices.presetsPath, settings.presetsPath);
    EXPECT_EQ (choices.samplesPath, settings.samplesPath);
    EXPECT_EQ (choices.irFilesPath, "/ir/");
    EXPECT_TRUE (choices.newsfeedDisabled);
    EXPECT_TRUE (choices.guiSizeSaved);
    // This field is left untouched, so false is the value loading gave it.
    EXPECT_FALSE (choices.usingLegacyParameters);
}

TEST_F (SettingsChoicesTest, ChosenFolderGetsATrailingSeparator)
{
    // A trailing separator is appended to the chosen folder's full path, so ".../My Presets"
    // becomes ".../My Presets/"; the root "/" already ends in one and is not doubled.
    EXPECT_EQ (KP_SettingsChoices::pathForChosenFolder (home.folder().getChildFile ("My Presets")),
               home.folder().getFullPathName() + "/My Presets/");
    EXPECT_EQ (KP_SettingsChoices::pathForChosenFolder (juce::File ("/")), "/");
}

TEST_F (SettingsChoicesTest, SaveWritesEditedPathsAndSwitches)
{
    // Captured here so the check at 62 can show that editing the choices alone leaves the file
    // unchanged.
    const auto before = home.settingsFile().loadFileAsString();

    auto choices = KP_SettingsChoices::fromSettings (settings);
    choices.presetsPath = KP_SettingsChoices::pathForChosenFolder (home.folder().getChildFile ("New Presets"));
    choices.samplesPath = "/samples/";
    choices.irFilesPath = "/irs/";
    choices.usingLegacyParameters = true;
    choices.newsfeedDisabled = true;
    choices.guiSizeSaved = false;

    EXPECT_EQ (home.settingsFile().loadFileAsString(), before) << "nothing is written before Save";

    settings.midiMapsPath = "/midi/";
    settings.savedWidth = 1000;
    choices.saveTo (settings);

    EXPECT_EQ (settings.presetsPath, home.folder().getFullPathName() + "/New Presets/");
    EXPECT_TRUE (settings.usingLegacyParameters);
    EXPECT_TRUE (settings.newsfeedDisabled);

    const auto file = read (home.settingsFile());
    ASSERT_NE (file, nullptr);
    EXPECT_EQ (file->getStringAttribute ("presetsPath"), home.folder().getFullPathName() + "/New Presets/");
    EXPECT_EQ (file->getStringAttribute ("samplesPath"), "/samples/");
    EXPECT_EQ (file->getStringAttribute ("irFilesPath"), "/irs/");
    // The settings path was not edited, so after loading it equals the default path.
    EXPECT_EQ (file->getStringAttribute ("settingsPath"), settings.defaultSettingsPath);
    // Booleans are written as "1" and "0", not as words.
    EXPECT_EQ (file->getStringAttribute ("usingLegacyParameters"), "1");
    EXPECT_EQ (file->getStringAttribute ("newsfeedDisabled"), "1");
    EXPECT_EQ (file->getStringAttribute ("guiSizeSaved"), "0");
    // Values the window does not edit are written as they stand.
    EXPECT_EQ (file->getStringAttribute ("midiMapsPath"), "/midi/");
    EXPECT_EQ (file->getStringAttribute ("savedWidth"), "1000");

    // The next start reads what was saved.
    KP_PluginSettings next ("Hollowtide.ovs");
    // A second object loading from disk shows that the file itself, not just the first object,
    // holds the edits.
    next.loadSettings();
    EXPECT_EQ (next.presetsPath, settings.presetsPath);
    EXPECT_TRUE (next.newsfeedDisabled);
}

TEST_F (SettingsChoicesTest, NewSettingsFolderReceivesTheFile)
{
    // The default location is captured before the move because it must still exist afterwards and
    // point to the new folder.
    const auto defaultFile = home.settingsFile();
    const auto moved = home.folder().getChildFile ("Moved Settings");
    ASSERT_TRUE (moved.createDirectory());

    auto choices = KP_SettingsChoices::fromSettings (settings);
    // Choosing another settings folder sends the full file there on save; the default file keeps
    // only the pointer checked below.
    choices.settingsPath = KP_SettingsChoices::pathForChosenFolder (moved);
    choices.guiSizeSaved = true;
    choices.saveTo (settings);

    const auto file = read (moved.getChildFile ("Hollowtide.ovs"));
    ASSERT_NE (file, nullptr);
    EXPECT_EQ (file->getStringAttribute ("settingsPath"), moved.getFullPathName() + "/");
    EXPECT_EQ (file->getStringAttribute ("guiSizeSaved"), "1");

    // The default file only records where the settings now live.
    const auto pointer = read (defaultFile);
    ASSERT_NE (pointer, nullptr);
    EXPECT_EQ (pointer->getStringAttribute ("settingsPath"), moved.getFullPathName() + "/");
    // guiSizeSaved stays "0" in the default file although the choice was true, which shows that
    // the default file does not get a copy of the saved values.
    EXPECT_EQ (pointer->getStringAttribute ("guiSizeSaved"), "0");

    KP_PluginSettings next ("Hollowtide.ovs");
    next.loadSettings();
    // A fresh start reads the pointer, follows it and takes guiSizeSaved from the moved file.
    EXPECT_EQ (next.settingsPath, moved.getFullPathName() + "/");
    EXPECT_TRUE (next.guiSizeSaved);
}
