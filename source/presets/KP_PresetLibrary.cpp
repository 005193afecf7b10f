#include "presets/KP_PresetLibrary.h"

#include "shell/HollowtideAudioProcessor.h"

namespace orvalis
{

KP_PresetLibrary::KP_PresetLibrary (HollowtideAudioProcessor& processorToUse, KP_PresetList& listToUse)
    : processor (processorToUse), list (listToUse)
{
}

KP_PresetTree KP_PresetLibrary::refreshList()
{
    return list.refresh (processor.settings->presetsPath);
}

bool KP_PresetLibrary::loadSelectedPreset()
{
    const auto position = list.currentIndex;

    if (processor.currentPresetIndex == (float) position)
        return false;

    // A vanished or foreign file changes no parameter, but the list still moves on to it.
    processor.loadPresetFile (list.getFile (position));
    loadedPresetName = processor.presetName;
    processor.currentPresetIndex = (float) position;
    return true;
}

juce::File KP_PresetLibrary::getSaveDialogStartFile() const
{
    const auto& presetsPath = processor.settings->presetsPath;
    if (! juce::File::isAbsolutePath (presetsPath))
        return {};

    const auto userFolder = juce::File (presetsPath).getChildFile (userFolderName);
    const auto current = list.getFile (list.currentIndex);

    return current == juce::File() ? userFolder : userFolder.getChildFile (current.getFileName());
}

bool KP_PresetLibrary::writePresetFile (HollowtideAudioProcessor& processor, const juce::File& file)
{
    processor.presetName = file.getFileNameWithoutExtension();

    juce::XmlElement document (HollowtideAudioProcessor::stateTag);
    processor.savingPresetFile = true;
    processor.writeStateToXml (document);
    processor.savingPresetFile = false;

    return document.writeTo (file, juce::XmlElement::TextFormat());
}

int KP_PresetLibrary::savePreset (const juce::File& file)
{
    if (file == juce::File())
        return -1;

    // A file that cannot be written is not reported; the list is rebuilt all the same.
    writePresetFile (processor, file);
    processor.settings->presetModified = false;
    refreshList();

    const auto found = list.findName (processor.presetName);
    const auto position = found >= 0 ? found : 1;
    list.select (position);
    return position;
}

bool KP_PresetLibrary::isDeletionForbidden (const juce::File& file)
{
    return file.getFileName().contains ("00. INIT");
}

juce::String KP_PresetLibrary::getDeleteQuestion (const juce::File& file)
{
    return "Do you want to permanently delete " + file.getFileNameWithoutExtension() + "?";
}

int KP_PresetLibrary::deletePreset (const juce::File& file)
{
    // JUCE counts a file that is already gone as deleted; here that is a failed delete.
    if (! file.existsAsFile() || isDeletionForbidden (file) || ! file.deleteFile())
        return -1;

    const auto oldPosition = list.currentIndex;
    refreshList();

    // The positions behind the deleted file have moved up by one, so the processor's
    // position no longer names the preset it holds. Forgetting it makes the selection
    // below load its preset even when it lands on the old number (deleting the first
    // of two presets selects position 0 again, now a different file).
    processor.currentPresetIndex = -1.0f;

    const auto n = list.getNumPresets();
    const auto position = oldPosition > n ? 0 : (oldPosition <= 0 ? n - 1 : oldPosition - 1);

    if (position >= 0)
        list.select (position);

    return position;
}

void KP_PresetLibrary::reloadPreset()
{
    processor.loadPresetFile (list.getFile (list.currentIndex));
    processor.settings->presetModified = false;
}

KP_PresetLibrary::CurrentPreset KP_PresetLibrary::selectCurrentPreset()
{
    const bool justStarted = processor.currentPresetIndex == 0.0f && processor.presetName.isEmpty();
    const auto name = justStarted ? juce::String (initPresetName) : processor.presetName;
    loadedPresetName = name;

    const auto found = list.findName (name);
    const auto position = found >= 0 ? found : 1;

    processor.currentPresetIndex = (float) position;
    list.select (position);

    return { position, ! justStarted };
}

} // namespace orvalis
