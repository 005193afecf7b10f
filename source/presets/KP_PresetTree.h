#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace orvalis
{

/** What the preset popup shows: the library's folder tree in list order. The menu turns
    each folder into a sub-menu named after it and each preset into an item whose id is
    the preset's list position + 1; after the tree come a separator and the item
    "Open presets folder". A plain description, so the walk can be checked without a UI. */
struct KP_PresetTree
{
    struct Item
    {
        /** The preset's name (file name without extension) or the folder's name. */
        juce::String name;
        /** List position + 1 for a preset; 0 for a folder. */
        int itemId = 0;
        /** A folder's presets and sub-folders, in list order. */
        std::vector<Item> subItems;

        bool isFolder() const noexcept { return itemId == 0; }
    };

    std::vector<Item> items;

    /** The id of the "Open presets folder" item that follows the tree. */
    static constexpr int openPresetsFolderItemId = -1;
    static constexpr const char* openPresetsFolderText = "Open presets folder";
    static constexpr int restoreFactoryItemId = -2;
    static constexpr const char* restoreFactoryText = "Restore factory presets";
};

} // namespace orvalis
