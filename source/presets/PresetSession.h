#pragma once

#include "settings/KP_PluginSettings.h"

#include <juce_core/juce_core.h>

namespace orvalis
{

/** The preset the sound came from, kept in one place for the whole plug-in: the name the
    sound carries, the file it was loaded from or last saved to (juce::File() when none),
    its position in the preset list (-1 when none, 0 until the editor first looks), the
    name last loaded through the list, and whether the sound was changed since (the "*").

    The processor owns it; the preset library, the preset bar and the state document
    read and write this one object. The name is read and written under a lock, because
    hosts save and restore state from threads of their own (never the audio thread); the
    modified mark is the settings' shared flag, atomic for the same reason. The rest
    belongs to the message thread. */
class PresetSession
{
public:
    explicit PresetSession (KP_PluginSettings::SharedFlag& modifiedFlag) noexcept : modified (modifiedFlag) {}

    juce::String getName() const;
    /** Names the sound without loading or saving anything (the name goes into the state). */
    void setName (const juce::String& name);

    const juce::File& getFile() const noexcept { return file; }
    int getPosition() const noexcept { return position; }
    void setCurrent (const juce::File& newFile, int listPosition);
    void setPosition (int listPosition) noexcept { position = listPosition; }

    /** The name of the preset last loaded through the list (or saved, or selected). */
    const juce::String& getLoadedName() const noexcept { return loadedName; }
    void setLoadedName (const juce::String& newName) { loadedName = newName; }

    bool isModified() const noexcept { return modified; }
    void setModified (bool isModifiedNow) noexcept { modified = isModifiedNow; }

private:
    mutable juce::SpinLock nameLock;
    juce::String name;
    juce::File file;
    int position = 0;
    juce::String loadedName;
    KP_PluginSettings::SharedFlag& modified;

    JUCE_DECLARE_NON_COPYABLE (PresetSession)
};

/** What the preset library needs of the plug-in that holds the sound: the session, the
    settings (the presets folder) and the preset document both ways. The processor is the
    one implementation; tests may bring their own. */
class PresetHost
{
public:
    virtual ~PresetHost() = default;

    virtual PresetSession& getPresetSession() noexcept = 0;
    virtual KP_PluginSettings& getSettings() noexcept = 0;
    /** Reads a ".ovp" file and applies it; anything unreadable changes nothing. */
    virtual void loadPresetFile (const juce::File& file) = 0;
    /** Writes the sound into a ".ovp" file; once written the sound takes the file's name,
        a failed write changes nothing and says why. */
    virtual juce::Result savePresetFile (const juce::File& file) = 0;
};

} // namespace orvalis
