// tools/install_presets.sh installs the factory bank where the plug-in will look for it.
#include "TempHome.h"

#include "settings/KP_PluginSettings.h"

#include <gtest/gtest.h>

namespace
{
class InstallPresetsTest : public ::testing::Test
{
protected:
    TempHome home;
    // HOLLOWTIDE_FACTORY_PRESETS is a path fixed at build time; install() finds the script two
    // folders above it, in tools/.
    const juce::File factoryBank { HOLLOWTIDE_FACTORY_PRESETS };

    juce::String install()
    {
        const auto script = factoryBank.getParentDirectory().getParentDirectory().getChildFile ("tools/install_presets.sh");
        juce::ChildProcess process;
        if (! process.start (juce::StringArray { "bash", script.getFullPathName() },
                             juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
            return "could not start";
        // Reading all output first drains the pipes; the wait after it only settles the exit code,
        // giving up after 60 s.
        const auto output = process.readAllProcessOutput();
        process.waitForProcessToFinish (60000);
        // An empty string means success, so a failing EXPECT_EQ (install(), "") prints what the
        // script wrote.
        return process.getExitCode() == 0 ? juce::String() : output;
    }

    int installedIn (const juce::File& presetsFolder) const
    {
        // Counts only .ovp files directly inside Factory, the same filter bankSize uses, so the
        // two numbers compare.
        return presetsFolder.getChildFile ("Factory").findChildFiles (juce::File::findFiles, false, "*.ovp").size();
    }
};
} // namespace

TEST_F (InstallPresetsTest, InstallsWhereTheSettingsPoint)
{
    const auto bankSize = factoryBank.findChildFiles (juce::File::findFiles, false, "*.ovp").size();
    // With an empty bank, the equal counts below would pass with nothing installed.
    ASSERT_GT (bankSize, 0);

    // Presets moved to a library of the user's own, with the settings moved as well.
    const auto library = home.folder().getChildFile ("Music/My Library");
    const auto settingsFolder = home.folder().getChildFile ("Sync/Settings");
    library.createDirectory();
    settingsFolder.createDirectory();
    {
        // Scoped so that settings is destroyed before the script runs and reads the file.
        orvalis::KP_PluginSettings settings ("Hollowtide.ovs");
        settings.loadSettings();
        // Both paths are stored with a trailing slash.
        settings.presetsPath = library.getFullPathName() + "/";
        settings.settingsPath = settingsFolder.getFullPathName() + "/";
        ASSERT_TRUE (settings.saveSettings().wasOk());
    }

    EXPECT_EQ (install(), "");
    EXPECT_EQ (installedIn (library), bankSize);
    // The preset folder named in the settings must be the only place the script writes.
    EXPECT_FALSE (home.presetsFolder().exists()) << "nothing in the default folder";

    // A damaged settings file means the default folder, as in the plug-in.
    home.settingsFile().replaceWithText ("<ORVPLG_1416705143_Plugin_Settings presetsPath=\"/a & b/\"/>");
    // The second run must ignore the unreadable settings and fill the default folder with the
    // whole bank.
    EXPECT_EQ (install(), "");
    EXPECT_EQ (installedIn (home.presetsFolder()), bankSize);
}
