#pragma once

#include "presets/KP_PresetTree.h"

#include <juce_core/juce_core.h>

namespace orvalis
{

/** The preset list behind the preset menu: every ".ovp" file under the presets folder, in
    the order of a depth-first walk where each folder's files and sub-folders are sorted
    together by their full paths in natural order (case ignored, digit runs by value).

    `presetNames` and `presetPaths` run in parallel. The preset the menu shows is tracked by
    its file: `currentIndex` is that file's position, found again whenever the list is read
    from disk, so files added or removed by other means never shift the selection onto
    another preset. Positions outside the list read as the empty name and path.
    Message thread only. */
class KP_PresetList
{
public:
    /** Rebuilds the list from the folder tree under folder, remembers the folder, and
        returns the popup tree of the same walk. A missing folder gives an empty list.
        The current file keeps its selection at its new position; when it is no longer
        listed, `currentIndex` becomes -1 and the current file stays what it was. */
    KP_PresetTree refresh (const juce::String& folder);

    /** Walks the remembered folder again; the popup does this every time it opens, so it
        always follows the disk. */
    KP_PresetTree rescan() { return refresh (presetFolder); }

    int getNumPresets() const noexcept { return presetNames.size(); }
    /** The name at a list position; empty outside the list. */
    juce::String getName (int position) const { return presetNames[position]; }
    /** The full path at a list position; empty outside the list. */
    juce::String getPath (int position) const { return presetPaths[position]; }
    /** The file at a list position; juce::File() outside the list. */
    juce::File getFile (int position) const;
    /** The first position whose name equals name exactly (case-sensitive), or -1. */
    int findName (const juce::String& name) const;
    /** The position of file (the same path, or a link to the same file), or -1. */
    int findFile (const juce::File& file) const;

    /** Makes position the shown one, and its file the current file (none outside the
        list). The menu then shows getName (position). */
    void select (int position);
    /** Makes file the current file, listed or not (a preset saved outside the library). */
    void selectFile (const juce::File& file);

    /** The file of the preset the menu shows; juce::File() when none. */
    const juce::File& getCurrentFile() const noexcept { return currentFile; }
    /** The name the menu shows: the current file's name without extension, or the name
        at `currentIndex` when there is no current file. */
    juce::String getCurrentName() const;

    /** "Previous Preset": the position before the current one, wrapping from the first
        to the last; -1 (nothing to select) when the list is empty. */
    int getPreviousPosition() const noexcept;
    /** "Next Preset": the position after the current one, wrapping from the last to the
        first; 0 when the list is empty (which selects the empty name). */
    int getNextPosition() const noexcept;

    /** True for a file whose extension is ".ovp", in any case. */
    static bool isPresetFile (const juce::File& file);
    /** The order of entries within one folder: natural order of the full paths ignoring
        case; names that differ only in case keep a fixed order among themselves. */
    static int compareEntries (const juce::File& first, const juce::File& second);

    juce::StringArray presetNames, presetPaths;
    int currentIndex = 1;
    juce::String presetFolder;

private:
    juce::File currentFile;

    void scanPresetFolder (const juce::File& folder, std::vector<KP_PresetTree::Item>& items,
                           juce::StringArray& foldersOnPath);
};

} // namespace orvalis
