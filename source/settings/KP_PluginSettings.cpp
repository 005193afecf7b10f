#include "settings/KP_PluginSettings.h"

#include "shell/DocumentBounds.h"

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

void KP_PluginSettings::loadSettings()
{
    computeDefaultFolders();

    presetsPath  = defaultPresetsPath;
    samplesPath  = defaultSamplesPath;
    settingsPath = defaultSettingsPath;
    irFilesPath  = defaultIrFilesPath;
    midiMapsPath = defaultMidiMapsPath;
    settingsVersion = currentSettingsVersion;

    createFolderIfMissing (settingsPath);
    createFolderIfMissing (midiMapsPath);

    // Always read from the default folder: a moved settingsPath only redirects writes.
    const auto file = absoluteFileOrNone (settingsPath + settingsFileName);

    if (file == juce::File() || ! file.existsAsFile())
    {
        saveSettings();
        return;
    }

    const auto root = DocumentBounds::parseXml (file);

    // Empty, truncated or binary: nothing could be read, so nothing is lost by
    // treating it like a missing file and writing a fresh one.
    if (root == nullptr)
    {
        saveSettings();
        return;
    }

    if (root->hasTagName (rootTag()))
    {
        if (root->getStringAttribute ("pluginName") == productFolderName)
            readFrom (*root);
    }
    else if (root->hasTagName (legacyRootTag()))
    {
        if (file.deleteFile())
        {
            loadSettings();
            return;
        }
    }

    if (settingsVersion < currentSettingsVersion)
        saveSettings();
}

void KP_PluginSettings::readFrom (const juce::XmlElement& root)
{
    settingsVersion = root.hasAttribute ("settingsVersion")
                          ? std::atoi (root.getStringAttribute ("settingsVersion").toRawUTF8())
                          : 0;

    const auto readPath = [&root] (const char* attribute, juce::String& member, const juce::String& fallback)
    {
        member = root.hasAttribute (attribute) ? root.getStringAttribute (attribute) : fallback;
    };

    readPath ("presetsPath",  presetsPath,  defaultPresetsPath);
    readPath ("samplesPath",  samplesPath,  defaultSamplesPath);
    readPath ("settingsPath", settingsPath, defaultSettingsPath);
    readPath ("irFilesPath",  irFilesPath,  defaultIrFilesPath);
    readPath ("midiMapsPath", midiMapsPath, defaultMidiMapsPath);

    const auto readInt = [&root] (const char* attribute, int fallback)
    {
        return root.hasAttribute (attribute) ? std::atoi (root.getStringAttribute (attribute).toRawUTF8())
                                             : fallback;
    };

    savedWidth  = readInt ("savedWidth", 960);
    savedHeight = readInt ("savedHeight", 540);

    newsfeedDisabled      = root.getBoolAttribute ("newsfeedDisabled", false);
    guiSizeSaved          = root.getBoolAttribute ("guiSizeSaved", false);
    usingLegacyParameters = root.getBoolAttribute ("usingLegacyParameters", false);

    for (auto* child : root.getChildIterator())
    {
        if (! child->hasTagName ("CUSTOM_SETTINGS"))
            continue;

        customSettings.clear();

        for (int i = 0; i < child->getNumAttributes(); ++i)
            customSettings.push_back ({ child->getAttributeName (i),
                                        child->getAttributeValue (i).getDoubleValue(),
                                        i });
        break;
    }
}

void KP_PluginSettings::saveSettings()
{
    juce::XmlElement root (rootTag());

    root.setAttribute ("pluginName", productFolderName);
    root.setAttribute ("settingsVersion", juce::String (currentSettingsVersion));
    root.setAttribute ("presetsPath", presetsPath);
    root.setAttribute ("samplesPath", samplesPath);
    root.setAttribute ("settingsPath", settingsPath);
    root.setAttribute ("irFilesPath", irFilesPath);
    root.setAttribute ("midiMapsPath", midiMapsPath);
    root.setAttribute ("newsfeedDisabled", newsfeedDisabled ? 1 : 0);
    root.setAttribute ("usingLegacyParameters", usingLegacyParameters ? 1 : 0);
    root.setAttribute ("guiSizeSaved", guiSizeSaved ? 1 : 0);
    root.setAttribute ("savedWidth", savedWidth);
    root.setAttribute ("savedHeight", savedHeight);

    if (! customSettings.empty())
    {
        auto* custom = root.createNewChildElement ("CUSTOM_SETTINGS");
        for (const auto& entry : customSettings)
            custom->setAttribute (entry.name, juce::String (entry.value));
    }

    const auto file = absoluteFileOrNone (settingsPath + settingsFileName);
    if (file != juce::File())
        root.writeTo (file, juce::XmlElement::TextFormat());
}

} // namespace orvalis
