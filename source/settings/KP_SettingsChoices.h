#pragma once

#include "settings/KP_PluginSettings.h"

namespace orvalis
{

/** What the settings window edits: four folders and three switches. The window shows a
    copy taken when it is built, changes it through its "..." buttons and toggles, and
    hands it to saveTo() when the user presses "Save"; "Cancel" just keeps the copy.
    Message thread only. */
struct KP_SettingsChoices
{
    juce::String settingsPath, presetsPath, samplesPath, irFilesPath;
    bool usingLegacyParameters = false;
    bool newsfeedDisabled = false;
    bool guiSizeSaved = false;

    /** The values the window opens with. */
    static KP_SettingsChoices fromSettings (const KP_PluginSettings& settings);

    /** The text a folder row keeps for a folder chosen with "...": its full path
        followed by a separator. */
    static juce::String pathForChosenFolder (const juce::File& folder);

    /** "Save": copies the four folders and three switches into settings and writes the
        settings file, into the settings folder just chosen. The window then hides and
        shows the restart message; when the write failed it stays open and tells why. */
    juce::Result saveTo (KP_PluginSettings& settings) const;

    static constexpr const char* restartMessageTitle = "Hollowtide";
    /** What Save tells the user in a host... */
    static constexpr const char* restartMessage = "Please, restart your DAW to apply the new saved settings.";
    /** ...and in the standalone app, where there is no DAW to restart. */
    static constexpr const char* restartAppMessage = "Please, restart Hollowtide to apply the new saved settings.";
    /** What the window says when the settings could not be written, before the reason. */
    static constexpr const char* saveFailedMessage = "The settings could not be saved: ";

private:
    /** The one list of what the window edits: visit (member here, member of the settings). */
    template <typename Visit>
    static void forEachChoice (Visit&& visit)
    {
        visit (&KP_SettingsChoices::settingsPath,          &KP_PluginSettings::settingsPath);
        visit (&KP_SettingsChoices::presetsPath,           &KP_PluginSettings::presetsPath);
        visit (&KP_SettingsChoices::samplesPath,           &KP_PluginSettings::samplesPath);
        visit (&KP_SettingsChoices::irFilesPath,           &KP_PluginSettings::irFilesPath);
        visit (&KP_SettingsChoices::usingLegacyParameters, &KP_PluginSettings::usingLegacyParameters);
        visit (&KP_SettingsChoices::newsfeedDisabled,      &KP_PluginSettings::newsfeedDisabled);
        visit (&KP_SettingsChoices::guiSizeSaved,          &KP_PluginSettings::guiSizeSaved);
    }
};

} // namespace orvalis
