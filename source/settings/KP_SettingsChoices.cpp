/*
 * Copies the settings window's values to and from KP_PluginSettings through the one member list in
 * forEachChoice, so fromSettings and saveTo always move the same seven values and leave the MIDI
 * folder and the saved size alone.
 */
#include "settings/KP_SettingsChoices.h"

namespace orvalis
{

KP_SettingsChoices KP_SettingsChoices::fromSettings (const KP_PluginSettings& settings)
{
    KP_SettingsChoices choices;
    forEachChoice ([&] (auto mine, auto theirs) { choices.*mine = settings.*theirs; });
    return choices;
}

juce::String KP_SettingsChoices::pathForChosenFolder (const juce::File& folder)
{
    // The root folder is "/" already; appending another would give "//".
    return juce::File::addTrailingSeparator (folder.getFullPathName());
}

juce::Result KP_SettingsChoices::saveTo (KP_PluginSettings& settings) const
{
    forEachChoice ([&] (auto mine, auto theirs) { settings.*theirs = this->*mine; });

    // saveSettings writes into the settingsPath just copied in, so a newly chosen settings folder
    // takes effect on this save.
    return settings.saveSettings();
}

} // namespace orvalis
