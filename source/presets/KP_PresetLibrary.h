#pragma once

#include "presets/FactoryBank.h"
#include "presets/KP_PresetList.h"
#include "presets/PresetSession.h"

namespace orvalis
{

/** The preset operations of the editor's preset bar, without any of its dialogs: the
    editor asks its questions (save dialog, delete confirmation, reset confirmation) and
    hands the answers to these calls.

    Selecting a position follows one route everywhere: an operation sets the list's
    `currentIndex` and returns the position; the menu then shows `list.getName (position)`
    with an asynchronous notification, and its change callback calls loadSelectedPreset().
    A returned position of -1 means: select nothing.

    The library keeps no state of its own: the preset the sound came from is the host's
    PresetSession, the selection is the list's.

    Message thread only. The host and the list must outlive this object. */
class KP_PresetLibrary
{
public:
    KP_PresetLibrary (PresetHost& hostToUse, KP_PresetList& listToUse);

    /** Rebuilds the list from the settings' presets folder. */
    KP_PresetTree refreshList();

    /** The menu reported a change: loads the current file of the list unless the
        session holds that file already. Returns true when it loaded. */
    bool loadSelectedPreset();

    /** Where the save dialog starts: the current preset's file name inside the "User"
        folder, or the "User" folder itself when no preset is shown. */
    juce::File getSaveDialogStartFile() const;

    /** What came of a save. */
    struct SaveResult
    {
        enum class Outcome
        {
            cancelled,      ///< the dialog was cancelled: nothing happened
            refused,        ///< the name cannot be used; `message` says why
            needsReplacing, ///< `file` exists and nobody agreed to replace it; ask, then save again
            failed,         ///< the file could not be written; `message` says why
            saved           ///< written; the list selects `file`
        };

        Outcome outcome = Outcome::cancelled;
        /** The file written or to be written: the dialog's answer with ".ovp" added when
            it was missing. */
        juce::File file;
        /** For saved: the new list position of file, -1 when it is not listed (saved
            outside the library). */
        int position = -1;
        /** For refused, needsReplacing and failed: the text to show the user. */
        juce::String message;
    };

    /** Saves the current state under the file the save dialog answered. ".ovp" is added
        when missing. Only a place inside the preset library is accepted, its "Factory"
        folder excepted (checkSaveLocation); a folder of the library that is missing is
        made. An existing file is replaced only when replaceConfirmed is set
        or the answer named it with its extension (the dialog asked about it then).
        On success: the session's name and file become the file's, the
        modified mark is cleared, the list is rebuilt and the file selected; nothing is
        loaded. On any failure nothing changes: name, sound, mark and selection stay. */
    SaveResult savePreset (const juce::File& chosen, bool replaceConfirmed = false);

    /** Why file cannot take a preset of the library rooted at library: outside it, in its
        "Factory" folder, or no library at all. Empty when it can. */
    static juce::String checkSaveLocation (const juce::File& file, const juce::File& library);
    /** The settings' presets folder; juce::File() when none is set. */
    juce::File getLibraryFolder() const;

    /** What "Restore factory presets" finds in the library's "Factory" folder. */
    FactoryBank::Inspection inspectFactoryPresets() const;
    /** Writes back every missing or damaged factory preset (and the differing ones when
        replaceDiffering), rebuilds the list keeping the selection on its file, and returns
        the sentence that tells the user what happened. */
    juce::String restoreFactoryPresets (bool replaceDiffering);

    /** Why name (a file name, as typed) cannot name a preset file; empty when it can. */
    static juce::String checkPresetName (const juce::String& name);
    /** The dialog's answer with ".ovp" added when it lacks that extension. */
    static juce::File withPresetExtension (const juce::File& chosen);

    /** Files whose name contains "00. INIT" are never deleted. */
    static bool isDeletionForbidden (const juce::File& file);
    /** The delete confirmation's message for file. */
    static juce::String getDeleteQuestion (const juce::File& file);

    /** The user confirmed the deletion of file: deletes it and rebuilds the list. When it
        was the current preset, returns the position to select (the preset before the
        deleted one, wrapping to the last); otherwise the selection stays on its file and
        -1 is returned. -1 also when the file may not be deleted, the deletion failed or
        the list is empty; a failed deletion puts its reason into problem ("Permission
        denied", the file gone, ...). */
    int deletePreset (const juce::File& file, juce::String* problem = nullptr);

    /** The user confirmed "Reset Preset": loads the current file again and clears the
        modified mark. Fails, changing nothing, when the file is gone or unreadable. */
    juce::Result reloadPreset();

    struct CurrentPreset
    {
        /** The position now selected (possibly outside the list). */
        int position = 1;
        /** When true, the menu shows the settings' modified mark again (the "*"). */
        bool showModifiedMark = false;
    };

    /** Points the menu at the session's preset: its current file when that is
        still listed under the name sought, else the first preset of that name: "00 - INIT"
        right after start-up, otherwise the session's name; position 1 when the
        name is not listed. The session's file and position are set to match, so
        nothing is loaded. */
    CurrentPreset selectCurrentPreset();

    static constexpr const char* initPresetName = "00 - INIT";
    static constexpr const char* userFolderName = "User";
    static constexpr const char* forbiddenTitle = "FORBIDDEN";
    static constexpr const char* forbiddenMessage = "Init preset cannot be deleted.";
    static constexpr const char* deleteTitle = "Delete preset";
    static constexpr const char* saveDialogTitle = "Save Preset";
    static constexpr const char* saveDialogFilter = "*.ovp";
    static constexpr const char* presetExtension = ".ovp";
    static constexpr const char* saveProblemTitle = "Save Preset";
    static constexpr const char* deleteProblemTitle = "Delete preset";
    static constexpr const char* resetProblemTitle = "Reset Preset";

private:
    PresetHost& host;
    PresetSession& session;
    KP_PresetList& list;
};

} // namespace orvalis
