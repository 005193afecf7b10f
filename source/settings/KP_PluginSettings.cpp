#include "settings/KP_PluginSettings.h"

#include "shell/documents/DocumentBounds.h"
#include "shell/documents/XmlFileWriting.h"

#include <type_traits>

#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

namespace orvalis
{

namespace
{
    // A path typed into the settings window may be empty or relative; resolving it would
    // mean writing into whatever the host's working folder happens to be.
    juce::File absoluteFileOrNone (const juce::String& path)
    {
        return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
    }

    void createFolderIfMissing (const juce::String& path)
    {
        const auto folder = absoluteFileOrNone (path);
        if (folder != juce::File() && ! folder.exists() && ! folder.isDirectory())
            folder.createDirectory();
    }

    /** "/a/b/" and "/a/b" name one folder; relative or empty texts only match themselves. */
    bool sameFolder (const juce::String& a, const juce::String& b)
    {
        const auto fa = absoluteFileOrNone (a), fb = absoluteFileOrNone (b);
        return fa != juce::File() && fb != juce::File() ? fa == fb : a == b;
    }

    bool canBeOpened (const juce::File& file)
    {
        juce::FileInputStream in (file);
        return in.openedOk();
    }

    /** This instance's value when it changed it since its last read or write, else the
        value on disk, which another instance may have changed meanwhile. */
    template <typename T>
    T merged (const T& base, const T& mine, const T& onDisk)
    {
        return mine == base ? onDisk : mine;
    }

    /** Holds an exclusive lock on the lock file beside the settings while it lives, so
        that two instances never re-read and write the settings at the same time. The
        wait is bounded: a lock that cannot be had within two seconds (or a folder where
        no lock file can be made) does not stop the save. Message thread only. */
    class ScopedSettingsLock
    {
    public:
        explicit ScopedSettingsLock (const juce::File& lockFile)
        {
            if (lockFile == juce::File())
                return;

            descriptor = ::open (lockFile.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
            if (descriptor < 0)
                return;

            const auto deadline = juce::Time::getMillisecondCounter() + 2000u;
            while (::flock (descriptor, LOCK_EX | LOCK_NB) != 0)
            {
                if ((juce::int32) (deadline - juce::Time::getMillisecondCounter()) <= 0)
                    return;
                juce::Thread::sleep (5);
            }
            locked = true;
        }

        ~ScopedSettingsLock()
        {
            if (locked)
                ::flock (descriptor, LOCK_UN);
            if (descriptor >= 0)
                ::close (descriptor);
        }

    private:
        int descriptor = -1;
        bool locked = false;

        JUCE_DECLARE_NON_COPYABLE (ScopedSettingsLock)
    };
}

KP_PluginSettings::KP_PluginSettings (const juce::String& settingsFileNameToUse)
    : settingsFileName (settingsFileNameToUse)
{
}

juce::File KP_PluginSettings::getRootFolder()
{
   #if JUCE_LINUX || JUCE_BSD
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
   #else
    return juce::File::getSpecialLocation (juce::File::commonDocumentsDirectory);
   #endif
}

void KP_PluginSettings::computeDefaultFolders()
{
    const auto root = getRootFolder().getFullPathName() + "/" + makerFolderName;
    const juce::String product (productFolderName);

    defaultSettingsPath = root + "/Settings/";
    defaultPresetsPath  = root + "/Presets/" + product + "/";
    defaultSamplesPath  = root + "/Samples/" + product + "/";
    defaultIrFilesPath  = root + "/IRs/" + product + "/";
    defaultMidiMapsPath = root + "/MIDI/" + product + "/";
}

juce::File KP_PluginSettings::defaultFile() const
{
    return absoluteFileOrNone (defaultSettingsPath + settingsFileName);
}

juce::File KP_PluginSettings::getLockFile() const
{
    return absoluteFileOrNone (defaultSettingsPath + settingsFileName + ".lock");
}

juce::String KP_PluginSettings::getDamagedFileName (juce::Time when) const
{
    return settingsFileName + ".damaged-" + when.formatted ("%Y-%m-%d");
}

template <typename Visit>
void KP_PluginSettings::forEachStoredValue (Visit&& visit) const
{
    visit ("presetsPath",           &KP_PluginSettings::presetsPath,           &Stored::presetsPath,           defaultPresetsPath);
    visit ("samplesPath",           &KP_PluginSettings::samplesPath,           &Stored::samplesPath,           defaultSamplesPath);
    visit ("settingsPath",          &KP_PluginSettings::settingsPath,          &Stored::settingsPath,          defaultSettingsPath);
    visit ("irFilesPath",           &KP_PluginSettings::irFilesPath,           &Stored::irFilesPath,           defaultIrFilesPath);
    visit ("midiMapsPath",          &KP_PluginSettings::midiMapsPath,          &Stored::midiMapsPath,          defaultMidiMapsPath);
    visit ("newsfeedDisabled",      &KP_PluginSettings::newsfeedDisabled,      &Stored::newsfeedDisabled,      false);
    visit ("usingLegacyParameters", &KP_PluginSettings::usingLegacyParameters, &Stored::usingLegacyParameters, false);
    visit ("guiSizeSaved",          &KP_PluginSettings::guiSizeSaved,          &Stored::guiSizeSaved,          false);
    visit ("savedWidth",            &KP_PluginSettings::savedWidth,            &Stored::savedWidth,            960);
    visit ("savedHeight",           &KP_PluginSettings::savedHeight,           &Stored::savedHeight,           540);
}

namespace
{
    template <typename T>
    constexpr bool isPath = std::is_same_v<T, juce::String>;
}

void KP_PluginSettings::loadSettings()
{
    computeDefaultFolders();

    // The folders start at their defaults; sizes and switches keep what they hold.
    forEachStoredValue ([this] (const char*, auto member, auto, const auto& fallback)
    {
        if constexpr (isPath<std::decay_t<decltype (fallback)>>)
            this->*member = fallback;
    });
    settingsVersion = currentSettingsVersion;
    readProblem = {};
    choicesUnreadable = false;

    createFolderIfMissing (settingsPath);
    createFolderIfMissing (midiMapsPath);

    // The file in the default folder is read first; it names the settings folder in use.
    const auto file = absoluteFileOrNone (settingsPath + settingsFileName);

    if (file == juce::File() || ! file.existsAsFile())
    {
        baseline = capture();
        saveSettings();
        return;
    }

    const auto found = findRecord();

    switch (found.state)
    {
        case Record::State::missing:
        case Record::State::foreign:
            // Another product's file, or another root tag: nothing is read, nothing written.
            break;

        case Record::State::legacy:
            // A file of the older layout is replaced by one with the defaults.
            if (file.deleteFile())
            {
                loadSettings();
                return;
            }
            break;

        case Record::State::unreadable:
            readProblem = "The settings file \"" + found.file.getFullPathName() + "\" could not be opened, so the "
                          "default settings are in use and the news feed stays off. Nothing was changed on disk.";
            choicesUnreadable = true;
            break;

        case Record::State::damaged:
        {
            juce::File backup;
            const bool kept = keepDamagedFile (found.file, backup);
            useDefaultsForDamagedFile (found.file, backup, kept);

            // A damaged file in a chosen settings folder: the folder itself stays in use.
            const auto folder = found.file.getParentDirectory().getFullPathName();
            if (! sameFolder (folder, defaultSettingsPath))
                settingsPath = juce::File::addTrailingSeparator (folder);

            baseline = capture();
            if (kept)
                writeSettings (false);
            return;
        }

        case Record::State::read:
            apply (found.values);
            settingsVersion = found.version;

            if (found.unreachableFolder.isNotEmpty())
            {
                readProblem = "The settings folder \"" + found.unreachableFolder + "\" could not be found, so the "
                              "settings in \"" + defaultSettingsPath + "\" are in use and the news feed stays off. "
                              "Connect the drive that holds it and restart, or choose a settings folder and save.";
                choicesUnreadable = true;
            }
            break;
    }

    baseline = capture();

    if (settingsVersion < currentSettingsVersion)
        saveSettings();
}

KP_PluginSettings::Record KP_PluginSettings::readRecord (const juce::File& file) const
{
    Record record;
    record.file = file;
    record.values = capture();

    if (file == juce::File() || ! file.existsAsFile())
        return record;

    if (! canBeOpened (file))
    {
        record.state = Record::State::unreadable;
        return record;
    }

    const auto root = DocumentBounds::parseXml (file);

    // Not well-formed (a raw "&", cut short, not text): the user's values are in there
    // but cannot be read.
    if (root == nullptr)
    {
        record.state = Record::State::damaged;
        return record;
    }

    if (root->hasTagName (legacyRootTag()))
    {
        record.state = Record::State::legacy;
        return record;
    }

    if (! root->hasTagName (rootTag()) || root->getStringAttribute ("pluginName") != productFolderName)
    {
        record.state = Record::State::foreign;
        return record;
    }

    // Missing attributes read as the defaults, as at the first start.
    readInto (*root, record.values, record.version);
    record.state = Record::State::read;
    return record;
}

KP_PluginSettings::Record KP_PluginSettings::findRecord() const
{
    auto record = readRecord (defaultFile());
    if (record.state != Record::State::read)
        return record;

    const auto chosen = record.values.settingsPath;
    if (sameFolder (chosen, defaultSettingsPath))
        return record;

    // The user chose another settings folder: its file holds the settings.
    const auto folder = absoluteFileOrNone (chosen);
    if (folder == juce::File() || ! folder.isDirectory())
    {
        record.unreachableFolder = chosen;
        record.values.settingsPath = defaultSettingsPath;
        return record;
    }

    auto moved = readRecord (absoluteFileOrNone (chosen + settingsFileName));

    switch (moved.state)
    {
        case Record::State::missing:
            // Nothing saved there yet: the default file's values hold, and the next save
            // writes the file there.
            return record;

        case Record::State::read:
            moved.values.settingsPath = chosen;
            return moved;

        case Record::State::damaged:
            return moved;

        case Record::State::unreadable:
        case Record::State::legacy:
        case Record::State::foreign:
            // Not ours to read or write: the default folder stays in use.
            record.unreachableFolder = chosen;
            record.values.settingsPath = defaultSettingsPath;
            return record;
    }

    return record;
}

bool KP_PluginSettings::keepDamagedFile (const juce::File& file, juce::File& backup) const
{
    const auto name = getDamagedFileName (juce::Time::getCurrentTime());
    backup = file.getSiblingFile (name);

    // An earlier backup of the same day is never replaced.
    for (int i = 2; backup.exists(); ++i)
        backup = file.getSiblingFile (name + "-" + juce::String (i));

    return file.moveFileTo (backup);
}

void KP_PluginSettings::useDefaultsForDamagedFile (const juce::File& damaged, const juce::File& backup, bool kept)
{
    forEachStoredValue ([this] (const char*, auto member, auto, const auto& fallback) { this->*member = fallback; });
    customSettings.clear();
    settingsVersion = currentSettingsVersion;

    // Whether the user turned the news off could not be read: it stays off until the
    // user turns it on in the settings window.
    newsfeedDisabled = true;
    choicesUnreadable = true;

    readProblem = kept ? "The settings file \"" + damaged.getFullPathName() + "\" was damaged and is kept as \""
                             + backup.getFileName() + "\". The default settings are in use and the news feed "
                             "stays off until you turn it on again."
                       : "The settings file \"" + damaged.getFullPathName() + "\" is damaged and could not be "
                             "renamed, so it was left as it is. The default settings are in use and the news "
                             "feed stays off.";
}

KP_PluginSettings::Stored KP_PluginSettings::capture() const
{
    Stored s;
    forEachStoredValue ([this, &s] (const char*, auto member, auto stored, const auto&) { s.*stored = this->*member; });
    s.customSettings = customSettings;
    return s;
}

void KP_PluginSettings::apply (const Stored& s)
{
    forEachStoredValue ([this, &s] (const char*, auto member, auto stored, const auto&) { this->*member = s.*stored; });
    customSettings = s.customSettings;
}

void KP_PluginSettings::readInto (const juce::XmlElement& root, Stored& values, int& version) const
{
    version = root.hasAttribute ("settingsVersion")
                  ? std::atoi (root.getStringAttribute ("settingsVersion").toRawUTF8())
                  : 0;

    // A missing attribute reads as its default.
    forEachStoredValue ([&root, &values] (const char* attribute, auto, auto stored, const auto& fallback)
    {
        using T = std::decay_t<decltype (fallback)>;
        auto& value = values.*stored;

        if constexpr (std::is_same_v<T, bool>)
            value = root.getBoolAttribute (attribute, fallback);
        else if constexpr (std::is_same_v<T, int>)
            value = root.hasAttribute (attribute) ? std::atoi (root.getStringAttribute (attribute).toRawUTF8()) : fallback;
        else
            value = root.hasAttribute (attribute) ? root.getStringAttribute (attribute) : fallback;
    });

    for (auto* child : root.getChildIterator())
    {
        if (! child->hasTagName ("CUSTOM_SETTINGS"))
            continue;

        values.customSettings.clear();

        for (int i = 0; i < child->getNumAttributes(); ++i)
            values.customSettings.push_back ({ child->getAttributeName (i),
                                               child->getAttributeValue (i).getDoubleValue(),
                                               i });
        break;
    }
}

std::unique_ptr<juce::XmlElement> KP_PluginSettings::createElement (const Stored& values) const
{
    auto root = std::make_unique<juce::XmlElement> (rootTag());

    root->setAttribute ("pluginName", productFolderName);
    root->setAttribute ("settingsVersion", juce::String (currentSettingsVersion));
    forEachStoredValue ([&root, &values] (const char* attribute, auto, auto stored, const auto& fallback)
    {
        if constexpr (std::is_same_v<std::decay_t<decltype (fallback)>, bool>)
            root->setAttribute (attribute, values.*stored ? 1 : 0);
        else
            root->setAttribute (attribute, values.*stored);
    });

    if (! values.customSettings.empty())
    {
        auto* custom = root->createNewChildElement ("CUSTOM_SETTINGS");
        for (const auto& entry : values.customSettings)
            custom->setAttribute (entry.name, juce::String (entry.value));
    }

    return root;
}

juce::Result KP_PluginSettings::saveSettings()
{
    return writeSettings (true);
}

juce::Result KP_PluginSettings::writeSettings (bool mergeWithDisk)
{
    const ScopedSettingsLock lock (getLockFile());

    const auto mine = capture();
    auto values = mine;
    auto record = findRecord();

    if (! mergeWithDisk && record.state == Record::State::read)
        record.state = Record::State::missing;

    switch (record.state)
    {
        case Record::State::read:
            // Each value: this instance's change wins, else what is on disk now.
            forEachStoredValue ([&] (const char*, auto, auto stored, const auto&)
            {
                values.*stored = merged (baseline.*stored, mine.*stored, record.values.*stored);
            });
            values.customSettings = merged (baseline.customSettings, mine.customSettings,
                                            record.values.customSettings);
            break;

        case Record::State::damaged:
        {
            // Damaged since it was read: kept as a backup, then this instance's values are written.
            juce::File backup;
            if (! keepDamagedFile (record.file, backup))
                return juce::Result::fail ("the settings file " + record.file.getFullPathName()
                                           + " is damaged and could not be kept as a backup");
            break;
        }

        case Record::State::unreadable:
            return juce::Result::fail ("the settings file " + record.file.getFullPathName() + " could not be opened");

        case Record::State::missing:
        case Record::State::legacy:
        case Record::State::foreign:
            break;
    }

    const auto target = absoluteFileOrNone (values.settingsPath + settingsFileName);
    if (target == juce::File())
        return juce::Result::fail ("the settings folder \"" + values.settingsPath + "\" is not a full path");

    auto element = createElement (values);

    // A chosen folder that cannot be reached stays chosen, unless this instance chose
    // another one: the default file keeps naming it.
    const bool keepUnreachable = record.unreachableFolder.isNotEmpty() && mine.settingsPath == baseline.settingsPath
                                 && target == defaultFile();
    if (keepUnreachable)
        element->setAttribute ("settingsPath", record.unreachableFolder);

    if (const auto written = writeXmlFile (*element, target); written.failed())
        return written;

    // The default file records where the settings live, so the next start finds them.
    if (target != defaultFile() && defaultFile() != juce::File())
    {
        auto pointer = readRecord (defaultFile());
        std::unique_ptr<juce::XmlElement> defaultElement;

        if (pointer.state == Record::State::read)
        {
            defaultElement = createElement (pointer.values);
        }
        else if (pointer.state == Record::State::missing || pointer.state == Record::State::damaged)
        {
            juce::File backup;
            if (pointer.state == Record::State::missing || keepDamagedFile (defaultFile(), backup))
                defaultElement = createElement (values);
        }

        if (defaultElement != nullptr)
        {
            defaultElement->setAttribute ("settingsPath", values.settingsPath);
            if (const auto written = writeXmlFile (*defaultElement, defaultFile()); written.failed())
                return juce::Result::fail ("the settings were saved in " + target.getFullPathName()
                                           + ", but the default settings file could not record that folder: "
                                           + written.getErrorMessage());
        }
    }

    apply (values);
    baseline = values;
    return juce::Result::ok();
}

} // namespace orvalis
