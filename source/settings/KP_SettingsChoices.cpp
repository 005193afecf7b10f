#include "settings/KP_SettingsChoices.h"

namespace orvalis
{

KP_SettingsChoices KP_SettingsChoices::fromSettings (const KP_PluginSettings& settings)
{
    KP_SettingsChoices choices;
    choices.settingsPath = settings.settingsPath;
    choices.presetsPath = settings.presetsPath;
    choices.samplesPath = settings.samplesPath;
    choices.irFilesPath = settings.irFilesPath;
    choices.usingLegacyParameters = settings.usingLegacyParameters;
    choices.newsfeedDisabled = settings.newsfeedDisabled;
    choices.guiSizeSaved = settings.guiSizeSaved;
    return choices;
}

juce::String KP_SettingsChoices::pathForChosenFolder (const juce::File& folder)
{
    // The root folder is "/" already; appending another would give "//".
    return juce::File::addTrailingSeparator (folder.getFullPathName());
}

juce::Result KP_SettingsChoices::saveTo (KP_PluginSettings& settings) const
{
    settings.settingsPath = settingsPath;
    settings.presetsPath = presetsPath;
    settings.samplesPath = samplesPath;
    settings.irFilesPath = irFilesPath;

    settings.newsfeedDisabled = newsfeedDisabled;
    settings.usingLegacyParameters = usingLegacyParameters;
    settings.guiSizeSaved = guiSizeSaved;

    return settings.saveSettings();
}

} // namespace orvalis
