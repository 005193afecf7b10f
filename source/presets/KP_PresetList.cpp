#include "presets/KP_PresetList.h"

#include <algorithm>
#include <filesystem>

namespace orvalis
{

namespace
{
    /** The folder's real path, links resolved; its plain path when that cannot be had. */
    juce::String realPathOf (const juce::File& folder)
    {
        std::error_code error;
        const auto real = std::filesystem::canonical (folder.getFullPathName().toStdString(), error);
        return error ? folder.getFullPathName() : juce::String (real.string());
    }
}

KP_PresetTree KP_PresetList::refresh (const juce::String& folder)
{
    presetNames.clear();
    presetPaths.clear();
    presetFolder = folder;

    KP_PresetTree tree;

    // A relative or empty path would mean whatever folder the host happens to run in.
    if (juce::File::isAbsolutePath (folder))
    {
        juce::StringArray foldersOnPath;
        scanPresetFolder (juce::File (juce::File::addTrailingSeparator (folder)), tree.items, foldersOnPath);
    }

    if (currentFile != juce::File())
        currentIndex = findFile (currentFile);

    return tree;
}

void KP_PresetList::scanPresetFolder (const juce::File& folder, std::vector<KP_PresetTree::Item>& items,
                                      juce::StringArray& foldersOnPath)
{
    const auto realPath = realPathOf (folder);
    foldersOnPath.add (realPath);

    auto entries = folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*");

    // A merge sort stays inside the array even if a pair of odd names compares inconsistently.
    std::stable_sort (entries.begin(), entries.end(),
                      [] (const juce::File& a, const juce::File& b) { return compareEntries (a, b) < 0; });

    for (const auto& entry : entries)
    {
        if (entry.isDirectory())
        {
            // A link back to a folder the walk is already inside would make it endless.
            if (foldersOnPath.contains (realPathOf (entry)))
                continue;

            KP_PresetTree::Item subMenu;
            subMenu.name = entry.getFileName();
            scanPresetFolder (entry, subMenu.subItems, foldersOnPath);
            items.push_back (std::move (subMenu));
        }
        else if (isPresetFile (entry))
        {
            const auto name = entry.getFileNameWithoutExtension();
            items.push_back ({ name, presetNames.size() + 1, {} });
            presetNames.add (name);
            presetPaths.add (entry.getFullPathName());
        }
    }

    foldersOnPath.remove (foldersOnPath.size() - 1);
}

juce::File KP_PresetList::getFile (int position) const
{
    const auto path = getPath (position);
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}

int KP_PresetList::findName (const juce::String& name) const
{
    for (int i = 0; i < presetNames.size(); ++i)
        if (presetNames[i] == name)
            return i;

    return -1;
}

int KP_PresetList::findFile (const juce::File& file) const
{
    if (file == juce::File())
        return -1;

    const auto path = file.getFullPathName();
    for (int i = 0; i < presetPaths.size(); ++i)
        if (presetPaths[i] == path)
            return i;

    // The same file reached through a link or another spelling of the folder.
    std::error_code error;
    for (int i = 0; i < presetPaths.size(); ++i)
        if (std::filesystem::equivalent (presetPaths[i].toStdString(), path.toStdString(), error))
            return i;

    return -1;
}

void KP_PresetList::select (int position)
{
    currentIndex = position;
    currentFile = getFile (position);
}

void KP_PresetList::selectFile (const juce::File& file)
{
    currentFile = file;
    currentIndex = findFile (file);
}

juce::String KP_PresetList::getCurrentName() const
{
    return currentFile != juce::File() ? currentFile.getFileNameWithoutExtension() : getName (currentIndex);
}

int KP_PresetList::getPreviousPosition() const noexcept
{
    const auto n = getNumPresets();

    if (currentIndex > n)
        return 0;

    return currentIndex < 1 ? n - 1 : currentIndex - 1;
}

int KP_PresetList::getNextPosition() const noexcept
{
    return currentIndex + 1 < getNumPresets() ? currentIndex + 1 : 0;
}

bool KP_PresetList::isPresetFile (const juce::File& file)
{
    return file.getFileExtension().equalsIgnoreCase (".ovp");
}

int KP_PresetList::compareEntries (const juce::File& first, const juce::File& second)
{
    // JUCE's NaturalFileComparator compares case-sensitively on Linux; the library
    // sorts the same way on every system, ignoring case.
    const auto& a = first.getFullPathName();
    const auto& b = second.getFullPathName();

    if (const auto order = a.compareNatural (b, false); order != 0)
        return order;

    return a.compareNatural (b, true);
}

} // namespace orvalis
