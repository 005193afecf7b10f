#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <vector>

namespace orvalis
{

/** The settings every instance on this machine shares: the maker's folder tree, a
    remembered editor size and three switches, kept in one XML file per product.

    The file in the default settings folder is read first; when the user chose another
    settings folder, that file names it ("settingsPath") and the file there holds the
    settings. A damaged file is kept beside itself as a backup, never overwritten.

    All calls run on the message thread. Several instances each hold their own object
    and share the file: a save re-reads it under a lock file beside the default file and
    changes only the values this instance changed since it last read or wrote them, so
    instances never undo each other's choices. */
class KP_PluginSettings
{
public:
    struct CustomSetting
    {
        juce::String name;
        double value = 0.0;
        int position = 0;

        bool operator== (const CustomSetting& other) const noexcept
        {
            return name == other.name && value == other.value && position == other.position;
        }
    };

    explicit KP_PluginSettings (const juce::String& settingsFileNameToUse);

    /** Computes the folders, reads the settings file (following the chosen settings
        folder) and writes it when it is missing, damaged or older than this version. */
    void loadSettings();
    /** Writes this instance's changes into the settings file in settingsPath, keeping what
        other instances wrote meanwhile, and records that folder in the default file.
        Returns why it failed; the values in memory stay in effect either way. */
    juce::Result saveSettings();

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

    // Run-time values, never written to the settings file.
    juce::String initPresetPath;
    /** The sound differs from the preset it was loaded from (the "*"). The host state
        carries it; a host may restore that state from a thread of its own. */
    struct SharedFlag
    {
        SharedFlag() = default;
        SharedFlag (const SharedFlag& other) : value (other.value.load()) {}
        SharedFlag& operator= (const SharedFlag& other) { value = other.value.load(); return *this; }
        SharedFlag& operator= (bool newValue) { value = newValue; return *this; }
        operator bool() const noexcept { return value.load(); }

        std::atomic<bool> value { false };
    };
    SharedFlag presetModified;

    /** What the settings window tells the user when the settings in use are not the ones
        the user chose: a damaged file, or a settings folder that cannot be reached.
        Empty when all is well. */
    juce::String readProblem;
    /** The user's choices could not be read: the news feed is not started. */
    bool choicesUnreadable = false;

    /** The lock file beside the default settings file that every instance holds while
        it re-reads and writes the settings. */
    juce::File getLockFile() const;
    /** The name a damaged settings file is kept under beside itself, for a given day:
        "Hollowtide.ovs.damaged-2024-05-17". */
    juce::String getDamagedFileName (juce::Time when) const;

private:
    /** The values kept in the file, as one comparable set. */
    struct Stored
    {
        juce::String presetsPath, samplesPath, settingsPath, irFilesPath, midiMapsPath;
        int savedWidth = 960, savedHeight = 540;
        bool newsfeedDisabled = false, guiSizeSaved = false, usingLegacyParameters = false;
        std::vector<CustomSetting> customSettings;
    };

    /** The settings as they stand on disk now, found the way loadSettings finds them. */
    struct Record
    {
        enum class State { missing, unreadable, damaged, legacy, foreign, read } state = State::missing;
        Stored values;
        int version = 0;
        /** The file the values came from (or the damaged or unreadable one). */
        juce::File file;
        /** A chosen settings folder that does not exist; the default file's values hold. */
        juce::String unreachableFolder;
    };

    /** The one list of the values the file keeps, in the file's order: calls
        visit (attribute, member of this object, member of Stored, default value) for each.
        Reading, writing, merging, capturing and the defaults all go through it. */
    template <typename Visit>
    void forEachStoredValue (Visit&& visit) const;

    void computeDefaultFolders();
    Stored capture() const;
    void apply (const Stored&);
    void readInto (const juce::XmlElement& root, Stored& values, int& version) const;
    std::unique_ptr<juce::XmlElement> createElement (const Stored& values) const;
    juce::File defaultFile() const;
    Record readRecord (const juce::File& file) const;
    Record findRecord() const;
    bool keepDamagedFile (const juce::File& file, juce::File& backup) const;
    void useDefaultsForDamagedFile (const juce::File& damaged, const juce::File& backup, bool kept);
    /** Writes the settings; mergeWithDisk false writes this instance's values as they are. */
    juce::Result writeSettings (bool mergeWithDisk);

    /** The values as this instance last read or wrote them: a save writes only what
        differs from these. */
    Stored baseline;
};

} // namespace orvalis
