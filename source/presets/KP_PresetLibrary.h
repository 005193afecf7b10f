#pragma once

#include "presets/KP_PresetList.h"

class HollowtideAudioProcessor;

namespace orvalis
{

/** The preset operations of the editor's preset bar, without any of its dialogs: the
    editor asks its questions (save dialog, delete confirmation, reset confirmation) and
    hands the answers to these calls.

    Selecting a position follows one route everywhere: an operation sets the list's
    `currentIndex` and returns the position; the menu then shows `list.getName (position)`
    with an asynchronous notification, and its change callback calls loadSelectedPreset().
    A returned position of -1 means: select nothing.

    Message thread only. The processor and the list must outlive this object. */
class KP_PresetLibrary
{
public:
    KP_PresetLibrary (HollowtideAudioProcessor& processorToUse, KP_PresetList& listToUse);

    /** Rebuilds the list from the settings' presets folder. */
    KP_PresetTree refreshList();

    /** The menu reported a change: loads the preset at the list's current position unless
        the processor holds that position already. Returns true when it loaded. */
    bool loadSelectedPreset();

    /** Where the save dialog starts: the current preset's file name inside the "User"
        folder, or the "User" folder itself when no preset is shown. */
    juce::File getSaveDialogStartFile() const;

    /** Writes the current state to file (the answer of the save dialog) under the file's
        name, clears the modified mark, rebuilds the list and selects the first preset of
        that name, or position 1 when there is none. An empty file (cancelled) does nothing
        and returns -1. */
    int savePreset (const juce::File& file);

    /** Names the processor's preset after file (its name without extension) and writes the
        state there as a preset document: no editor size, no HQ. Returns the write's result. */
    static bool writePresetFile (HollowtideAudioProcessor& processor, const juce::File& file);

    /** Files whose name contains "00. INIT" are never deleted. */
    static bool isDeletionForbidden (const juce::File& file);
    /** The delete confirmation's message for file. */
    static juce::String getDeleteQuestion (const juce::File& file);

    /** The user confirmed the deletion of file: deletes it, rebuilds the list and returns
        the position to select (the preset before the deleted one, wrapping to the last),
        or -1 when the file may not be deleted, the deletion failed or the list is empty. */
    int deletePreset (const juce::File& file);

    /** The user confirmed "Reset Preset": loads the current list entry's file again and
        clears the modified mark; the menu then shows the plain name. */
    void reloadPreset();

    struct CurrentPreset
    {
        /** The position now selected (possibly outside the list). */
        int position = 1;
        /** When true, the menu shows the settings' modified mark again (the "*"). */
        bool showModifiedMark = false;
    };

    /** Points the menu at the processor's current preset: "00 - INIT" right after
        start-up, otherwise the processor's preset name; position 1 when the name is not
        listed. The processor's position is set to match, so nothing is loaded. */
    CurrentPreset selectCurrentPreset();

    /** The name of the preset last loaded through the list. */
    juce::String loadedPresetName;

    static constexpr const char* initPresetName = "00 - INIT";
    static constexpr const char* userFolderName = "User";
    static constexpr const char* forbiddenTitle = "FORBIDDEN";
    static constexpr const char* forbiddenMessage = "Init preset cannot be deleted.";
    static constexpr const char* deleteTitle = "Delete preset";
    static constexpr const char* saveDialogTitle = "Save Preset";
    static constexpr const char* saveDialogFilter = "*.ovp";

private:
    HollowtideAudioProcessor& processor;
    KP_PresetList& list;
};

} // namespace orvalis
