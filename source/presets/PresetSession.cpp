/*
 * Guards the preset name with a spin lock so host threads saving or restoring state never see it
 * half-written; file and position stay unlocked.
 */
#include "presets/PresetSession.h"

namespace orvalis
{

juce::String PresetSession::getName() const
{
    const juce::SpinLock::ScopedLockType lock (nameLock);
    return name;
}

void PresetSession::setName (const juce::String& newName)
{
    const juce::SpinLock::ScopedLockType lock (nameLock);
    name = newName;
}

void PresetSession::setCurrent (const juce::File& newFile, int listPosition)
{
    file = newFile;
    position = listPosition;
}

} // namespace orvalis
