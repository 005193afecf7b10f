#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace orvalis
{

/** The settings every instance on this machine shares: the maker's folder tree, a
    remembered editor size and three switches, kept in one XML file per product.

    All calls run on the message thread. Several instances each hold their own object
    and share the file; every write replaces the whole file, so the last writer wins. */
class KP_PluginSettings
{
public:
    struct CustomSetting
    {
        juce::String name;
        double value = 0.0;
        int position = 0;
    };

    explicit KP_PluginSettings (const juce::String& settingsFileNameToUse);

    /** Computes the folders, reads the settings file and rewrites it when it is missing,
        unreadable or older than this version. */
    void loadSettings();
    /** Writes the settings file into settingsPath. Failures are silent. */
    void saveSettings();

    /** The folder the maker's tree hangs from. On Linux the system-wide documents folder
        is /opt, which ordinary users cannot write, so the user's documents folder is used. */
    static juce::File getRootFolder();

    static constexpr const char* makerFolderName = "Orvalis";
    static constexpr const char* productFolderName = "Hollowtide";
    static constexpr const char* productNumber = "1416705143";
    static juce::String rootTag()       { return juce::String ("ORVPLG_") + productNumber + "_Plugin_Settings"; }
    static juce::String legacyRootTag() { return juce::String (productNumber) + "_Plugin_Settings"; }

    juce::String presetsPath, samplesPath, settingsPath, irFilesPath, midiMapsPath;
    juce::String defaultSettingsPath, defaultPresetsPath, defaultSamplesPath,
                 defaultIrFilesPath, defaultMidiMapsPath;

    juce::String settingsFileName;
    int currentSettingsVersion = 3;
    int settingsVersion = 0;

    int savedWidth = 960, savedHeight = 540;
    bool newsfeedDisabled = false;
    bool guiSizeSaved = false;
    bool usingLegacyParameters = false;
    std::vector<CustomSetting> customSettings;

    // Run-time values, never written to the file.
    juce::String initPresetPath;
    bool presetModified = false;

private:
    void computeDefaultFolders();
    void readFrom (const juce::XmlElement& root);
};

} // namespace orvalis
