/*
 * Carries out the panel's preset actions by joining three objects. The host loads and saves preset
 * files and holds the settings; the session remembers the current file, position, name and
 * modified flag; the list holds the preset files and the current index. Each action that changes
 * files ends by refreshing the list and putting session and list back on the same file. Saving
 * checks the name, then the place, then replacement, before anything is written. Deletion, restore
 * and start-up selection each choose where the list lands.
 */
#include "presets/KP_PresetLibrary.h"

#include "presets/FactoryBank.h"

#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace orvalis
{

KP_PresetLibrary::KP_PresetLibrary (PresetHost& hostToUse, KP_PresetList& listToUse)
    : host (hostToUse), session (hostToUse.getPresetSession()), list (listToUse)
{
}

KP_PresetTree KP_PresetLibrary::refreshList()
{
    return list.refresh (host.getSettings().presetsPath);
}

// Returns true only when the host was asked to load a file; when the session already holds the
// selected file, only its position is updated and no parameter changes.
bool KP_PresetLibrary::loadSelectedPreset()
{
    const auto position = list.currentIndex;
    const auto& file = list.getCurrentFile();

    // The preset is known by its file: after files were added or removed elsewhere the
    // same position may name another preset, and the same preset another position.
    const bool alreadyHeld = file != juce::File() ? file == session.getFile()
                                                  : session.getPosition() == position;
    if (alreadyHeld)
    {
        session.setPosition (position);
        return false;
    }

    // A vanished or foreign file changes no parameter, but the list still moves on to it.
    host.loadPresetFile (file);
    session.setLoadedName (session.getName());
    session.setCurrent (file, position);
    return true;
}

// Empty when the presets path is not absolute. Otherwise it is the library's userFolderName
// folder, plus the current preset's file name when there is one: a current ".../Factory/Pad.ovp"
// gives ".../User/Pad.ovp" style paths.
juce::File KP_PresetLibrary::getSaveDialogStartFile() const
{
    const auto& presetsPath = host.getSettings().presetsPath;
    if (! juce::File::isAbsolutePath (presetsPath))
        return {};

    const auto userFolder = juce::File (presetsPath).getChildFile (userFolderName);
    const auto& current = list.getCurrentFile();

    return current == juce::File() ? userFolder : userFolder.getChildFile (current.getFileName());
}

juce::String KP_PresetLibrary::checkPresetName (const juce::String& name)
{
    // Path separators, a leading ".." and a lone "." are refused, so the name cannot leave the
    // chosen folder.
    if (name.containsAnyOf ("/\\") || name.startsWith ("..") || name == ".")
        return "A preset name cannot contain \"/\" or \"\\\" or begin with \"..\": \"" + name
               + "\" was not saved. Choose the folder in the dialog and type only the name.";

    // Prefixing "/" lets isPresetFile judge the bare name as a file. A name that is only the
    // extension, or spaces before it, is then empty and refused.
    const auto withoutExtension = KP_PresetList::isPresetFile (juce::File ("/" + name))
                                      ? name.dropLastCharacters ((int) std::strlen (presetExtension))
                                      : name;
    if (withoutExtension.trim().isEmpty())
        return "Please type a name for the preset.";

    return {};
}

juce::File KP_PresetLibrary::withPresetExtension (const juce::File& chosen)
{
    if (chosen == juce::File() || KP_PresetList::isPresetFile (chosen))
        return chosen;

    // Example: "Pad" becomes its sibling "Pad" plus presetExtension; an empty file, or one that
    // already has the extension, comes back unchanged.
    return chosen.getSiblingFile (chosen.getFileName() + presetExtension);
}

juce::File KP_PresetLibrary::getLibraryFolder() const
{
    const auto& presetsPath = host.getSettings().presetsPath;
    return juce::File::isAbsolutePath (presetsPath) ? juce::File (presetsPath) : juce::File();
}

// The file's parent folder must lie inside the library, not be the library itself:
// "<library>/User/Pad" passes, while "<library>/Pad" is refused.
juce::String KP_PresetLibrary::checkSaveLocation (const juce::File& file, const juce::File& library)
{
    if (library == juce::File())
        return "No presets folder is set, so the preset was not saved. Choose one under Settings.";

    // juce::File resolves "." and ".." steps, so a name typed as "../x" arrives here as the
    // place it really points to.
    if (! file.getParentDirectory().isAChildOf (library))
        return "Presets are kept in the folders of the preset library, \"" + library.getFullPathName() + "\". \""
               + file.getFullPathName() + "\" is not in one of them, so nothing was saved. Type only a name, "
               "or choose a folder inside the library such as \"" + userFolderName + "\".";

    const auto factory = library.getChildFile (FactoryBank::folderName);
    // Anything at any depth under the factory folder is refused.
    if (file.isAChildOf (factory))
        return "The \"" + juce::String (FactoryBank::folderName) + "\" folder holds the factory presets, so nothing "
               "was saved there. Save your own presets in \"" + userFolderName + "\" or another folder of the library.";

    return {};
}

KP_PresetLibrary::SaveResult KP_PresetLibrary::savePreset (const juce::File& chosen, bool replaceConfirmed)
{
    using Outcome = SaveResult::Outcome;

    SaveResult result;
    if (chosen == juce::File())
        return result;

    result.file = withPresetExtension (chosen);

    // The name is checked as typed, before the extension was added.
    if (const auto problem = checkPresetName (chosen.getFileName()); problem.isNotEmpty())
    {
        result.outcome = Outcome::refused;
        result.message = problem;
        return result;
    }

    if (const auto problem = checkSaveLocation (result.file, getLibraryFolder()); problem.isNotEmpty())
    {
        result.outcome = Outcome::refused;
        result.message = problem;
        return result;
    }

    // A folder of the library that is not there yet ("User" on a first start, or one the
    // user typed before the name) is made.
    const auto folder = result.file.getParentDirectory();
    if (! folder.isDirectory())
    {
        const auto made = folder.createDirectory();
        if (made.failed() || ! folder.isDirectory())
        {
            result.outcome = Outcome::failed;
            result.message = "The folder \"" + folder.getFullPathName() + "\" could not be created: "
                             + (made.failed() ? made.getErrorMessage() : juce::String ("a file of that name is in the way"))
                             + ". The preset was not saved; your changes are kept.";
            return result;
        }
    }

    // The dialog asked about the file it was given; the one with ".ovp" added it never saw.
    if (result.file.exists() && result.file != chosen && ! replaceConfirmed)
    {
        // The caller must confirm and call again with replaceConfirmed set.
        result.outcome = Outcome::needsReplacing;
        result.message = "\"" + result.file.getFileName() + "\" already exists in \"" + folder.getFullPathName()
                         + "\". Do you want to replace it?";
        return result;
    }

    if (const auto written = host.savePresetFile (result.file); written.failed())
    {
        result.outcome = Outcome::failed;
        result.message = "The preset could not be saved as \"" + result.file.getFullPathName() + "\": "
                         + written.getErrorMessage() + ". Your changes are kept.";
        return result;
    }

    // Order matters: the list is rebuilt and pointed at the new file before the session takes the
    // list's index for it.
    session.setModified (false);
    refreshList();
    list.selectFile (result.file);

    session.setCurrent (result.file, list.currentIndex);
    session.setLoadedName (session.getName());

    result.outcome = Outcome::saved;
    result.position = list.currentIndex;
    return result;
}

FactoryBank::Inspection KP_PresetLibrary::inspectFactoryPresets() const
{
    const auto library = getLibraryFolder();
    // No library gives an empty inspection.
    if (library == juce::File())
        return {};
    return FactoryBank::inspect (library.getChildFile (FactoryBank::folderName));
}

juce::String KP_PresetLibrary::restoreFactoryPresets (bool replaceDiffering)
{
    const auto library = getLibraryFolder();
    if (library == juce::File())
        return "No presets folder is set, so no factory preset was restored. Choose one under Settings.";

    const auto& settings = host.getSettings();
    // The record is found from the settings paths, with the default settings path as its folder.
    const auto result = FactoryBank::restore (library.getChildFile (FactoryBank::folderName),
                                              FactoryBank::recordFor (settings.presetsPath, settings.defaultPresetsPath,
                                                                      settings.defaultSettingsPath),
                                              replaceDiffering);

    // The files may have moved in the list; the selection stays on its file.
    const auto current = list.getCurrentFile();
    refreshList();
    if (current != juce::File())
        list.selectFile (current);

    const auto written = result.written();
    juce::String message;
    // Example: one preset written gives "Restored 1 factory preset.", and nothing written with no
    // failures gives the "All N ... in place" line; failures are listed after either message.
    if (written == 0 && result.failed.isEmpty())
        message = "All " + juce::String (FactoryBank::size()) + " factory presets are in place; nothing needed restoring.";
    else
        message = "Restored " + juce::String (written) + (written == 1 ? " factory preset." : " factory presets.");

    if (! result.failed.isEmpty())
        message << "\n\nNot restored:\n" << result.failed.joinIntoString ("\n");

    return message;
}

bool KP_PresetLibrary::isDeletionForbidden (const juce::File& file)
{
    // Any file whose name contains "00. INIT" anywhere is protected.
    return file.getFileName().contains ("00. INIT");
}

juce::String KP_PresetLibrary::getDeleteQuestion (const juce::File& file)
{
    return "Do you want to permanently delete " + file.getFileNameWithoutExtension() + "?";
}

// Returns the position selected after deleting the current preset, otherwise -1. problem is filled
// only for a file that is missing, is a folder, or that unlink refused, not for an empty or
// protected file.
int KP_PresetLibrary::deletePreset (const juce::File& file, juce::String* problem)
{
    const auto fail = [&] (const juce::String& why)
    {
        if (problem != nullptr)
            *problem = "\"" + file.getFileNameWithoutExtension() + "\" could not be deleted from \""
                       + file.getParentDirectory().getFullPathName() + "\": " + why + ".";
        return -1;
    };

    if (file == juce::File() || isDeletionForbidden (file))
        return -1;

    // JUCE counts a file that is already gone as deleted; here that is a failed delete.
    if (! file.existsAsFile())
        return fail (file.exists() ? "it is a folder, not a preset file"
                                   : "it is no longer there (moved, renamed or deleted elsewhere)");

    const auto listed = list.findFile (file);
    // The deleted file counts as current when it is the list's current file or sits at the current
    // index.
    const bool wasCurrent = file == list.getCurrentFile() || (listed >= 0 && listed == list.currentIndex);
    const auto oldPosition = listed >= 0 ? listed : list.currentIndex;

    // unlink reports the system's reason through errno, which becomes the message.
    if (::unlink (file.getFullPathName().toRawUTF8()) != 0)
        return fail (std::strerror (errno));

    // The rebuilt list finds the current preset at its new position; the session no
    // longer holds a file when it held the deleted one.
    refreshList();
    if (session.getFile() == file)
        session.setCurrent (juce::File(), -1);

    if (! wasCurrent)
        return -1;

    const auto n = list.getNumPresets();
    // n is counted after the delete, and the old position minus one is chosen, with wrapping.
    // Deleting index 5 with 10 left gives 4; index 0 gives the last, n - 1; a position past n
    // gives 0. Index 0 with an empty list gives -1, which clears the selection.
    const auto position = oldPosition > n ? 0 : (oldPosition <= 0 ? n - 1 : oldPosition - 1);

    if (position >= 0)
        list.select (position);
    else
        list.selectFile (juce::File());

    return position;
}

juce::Result KP_PresetLibrary::reloadPreset()
{
    const auto file = list.getCurrentFile();
    // A missing file fails with nothing loaded and the session untouched.
    if (! file.existsAsFile())
        return juce::Result::fail ("\"" + list.getCurrentName() + "\" is no longer in the preset folder, so "
                                   "it cannot be reloaded. Your changes are kept.");

    host.loadPresetFile (file);
    // The session keeps its position and is marked unmodified after the reload.
    session.setCurrent (file, session.getPosition());
    session.setModified (false);
    return juce::Result::ok();
}

KP_PresetLibrary::CurrentPreset KP_PresetLibrary::selectCurrentPreset()
{
    // Position 0 with no name is taken as a fresh instance, which starts on initPresetName; the
    // returned flag is false only in that case.
    const bool justStarted = session.getPosition() == 0 && session.getName().isEmpty();
    const auto name = justStarted ? juce::String (initPresetName) : session.getName();
    session.setLoadedName (name);

    // The file the session holds, while it still goes by the name sought (a host
    // restore of a project names its own preset), listed or saved outside the library;
    // else the first preset of that name, else position 1.
    auto held = session.getFile();
    if (held.existsAsFile() && held.getFileNameWithoutExtension() == name)
    {
        list.selectFile (held);
    }
    else
    {
        const auto found = list.findName (name);
        // With no preset of that name, position 1 is selected.
        list.select (found >= 0 ? found : 1);
        held = list.getCurrentFile();
    }

    const auto position = list.currentIndex;
    session.setCurrent (held, position);

    return { position, ! justStarted };
}

} // namespace orvalis
