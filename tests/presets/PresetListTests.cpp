// The preset list and popup tree built from real folders.
#include "TempHome.h"

#include "presets/KP_PresetList.h"

#include <gtest/gtest.h>

#include <unistd.h>

using orvalis::KP_PresetList;
using orvalis::KP_PresetTree;

namespace
{
// Fixture giving each test a temporary home with a Library folder path beneath it and a default
// KP_PresetList. Helpers write preset files there and turn the list's contents into strings that
// expectations can compare.
class PresetListTest : public ::testing::Test
{
protected:
    TempHome home;
    // Library is not created here. createFiles makes folders only as files are added beneath them.
    juce::File library = home.folder().getChildFile ("Library");
    KP_PresetList list;

    // Writes a small preset body at each path relative to Library, creating parent folders first.
    // An ASSERT inside this void helper only returns from the helper, so the calling test goes on
    // after a failure.
    void createFiles (std::initializer_list<const char*> relativePaths)
    {
        for (auto* path : relativePaths)
        {
            auto file = library.getChildFile (path);
            ASSERT_TRUE (file.getParentDirectory().createDirectory());
            ASSERT_TRUE (file.replaceWithText ("<Hollowtide_Preset/>"));
        }
    }

    juce::StringArray relativePaths() const
    {
        juce::StringArray paths;
        // presetPaths holds full paths. Making them relative to Library lets expectations read
        // like "Sub/c.ovp" wherever the temporary home sits.
        for (const auto& path : list.presetPaths)
            paths.add (juce::File (path).getRelativePathFrom (library));
        return paths;
    }

    /** The tree as one line: folders as "Name[...]", presets as "id:name". */
    static juce::String describe (const std::vector<KP_PresetTree::Item>& items)
    {
        juce::StringArray parts;
        // Recursion renders each folder's subItems inside brackets, so "Factory[1:00 - INIT 2:01
        // Warm]" is a folder holding two presets with ids 1 and 2.
        for (const auto& item : items)
            parts.add (item.isFolder() ? item.name + "[" + describe (item.subItems) + "]"
                                       : juce::String (item.itemId) + ":" + item.name);
        return parts.joinIntoString (" ");
    }
};
} // namespace

TEST_F (PresetListTest, WalkOrder)
{
    struct Case
    {
        const char* what;
        std::initializer_list<const char*> files;
        juce::StringArray expectedPaths;
    };

    // The cases expect case-blind ordering with digit runs compared as numbers: "2 Pads" comes
    // before "10 Leads". Names equal apart from case come upper case first, as in "01 Init" then
    // "01 init". Dot-prefixed files are listed, while "Mine", "z.ovp.bak" and "w.ovpx" are
    // skipped.
    const Case cases[] = {
        { "case ignored, folder sorted with the files, other files skipped",
          { "B.ovp", "a.ovp", "notes.txt", "Sub/c.ovp" },
          { "a.ovp", "B.ovp", "Sub/c.ovp" } },
        { "digit runs compared by value, in folder names too",
          { "10 Leads/x.ovp", "2 Pads/y.ovp", "1 Bass.ovp", "20.ovp", "3.ovp" },
          { "1 Bass.ovp", "2 Pads/y.ovp", "3.ovp", "10 Leads/x.ovp", "20.ovp" } },
        { "names that differ only in case sit together, in a fixed order",
          { "01 Jam.ovp", "01 init.ovp", "01 Init.ovp", "00 Zero.ovp" },
          { "00 Zero.ovp", "01 Init.ovp", "01 init.ovp", "01 Jam.ovp" } },
        { "the extension in any case; no extension, other extensions and hidden files",
          { "x.OVP", "y.Ovp", "Mine", "z.ovp.bak", "w.ovpx", ".hidden.ovp" },
          { ".hidden.ovp", "x.OVP", "y.Ovp" } },
        { "nested folders enter the list at their place, depth first",
          { "A/B/C/deep.ovp", "A/a1.ovp", "A/B/b1.ovp", "A/Z.ovp", "M.ovp", "A/B/C/D/deeper.ovp" },
          { "A/a1.ovp", "A/B/b1.ovp", "A/B/C/D/deeper.ovp", "A/B/C/deep.ovp", "A/Z.ovp", "M.ovp" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The same list object is reused across cases, so this passes only if refresh replaces its
        // contents rather than appending. Deleting Library keeps files from earlier cases out of
        // later ones.
        library.deleteRecursively();
        createFiles (c.files);

        list.refresh (library.getFullPathName());

        EXPECT_EQ (relativePaths(), c.expectedPaths);
        // Names and paths are parallel arrays: the name at index i is the file name, without
        // extension, of the path at index i.
        ASSERT_EQ (list.presetNames.size(), list.presetPaths.size());
        for (int i = 0; i < list.presetNames.size(); ++i)
            EXPECT_EQ (list.presetNames[i], juce::File (list.presetPaths[i]).getFileNameWithoutExtension());
    }
}

TEST_F (PresetListTest, NamesAndLookUp)
{
    createFiles ({ "Factory/01 Warm.ovp", "User/01 Warm.ovp", "User/x.OVP" });
    // The trailing separator on the folder path must not change the result.
    list.refresh (library.getFullPathName() + "/");

    EXPECT_EQ (list.presetNames, (juce::StringArray { "01 Warm", "01 Warm", "x" }));
    // With two presets both named "01 Warm", findName returns the lower index.
    EXPECT_EQ (list.findName ("01 Warm"), 0) << "the first of equal names";
    EXPECT_EQ (list.findName ("01 warm"), -1) << "names are compared exactly";
    EXPECT_EQ (list.findName ("x"), 2);

    // Indices outside the list, negative or past the end, give an empty string or a default File.
    EXPECT_EQ (list.getName (3), "");
    EXPECT_EQ (list.getPath (-1), "");
    EXPECT_EQ (list.getFile (7), juce::File());
    EXPECT_EQ (list.getFile (1), library.getChildFile ("User/01 Warm.ovp"));
}

TEST_F (PresetListTest, PopupTreeHasFolderSubMenusAndPositionIds)
{
    createFiles ({ "Factory/00 - INIT.ovp", "Factory/01 Warm.ovp", "User/Mine.ovp", "Empty/readme.txt", "Top.ovp" });

    const auto tree = list.refresh (library.getFullPathName());

    // Preset ids are positions in the flat list plus one. Top is the third preset walked, so its
    // id is 3. Empty holds no presets yet still appears as a folder with no items.
    EXPECT_EQ (describe (tree.items), "Empty[] Factory[1:00 - INIT 2:01 Warm] 3:Top User[4:Mine]");
    EXPECT_EQ (list.presetNames, (juce::StringArray { "00 - INIT", "01 Warm", "Top", "Mine" }));
    // Id -1 cannot clash with preset ids, which start at 1.
    EXPECT_EQ (KP_PresetTree::openPresetsFolderItemId, -1);
}

TEST_F (PresetListTest, MissingOrUnusableFolderGivesAnEmptyList)
{
    createFiles ({ "a.ovp" });
    list.refresh (library.getFullPathName());
    ASSERT_EQ (list.getNumPresets(), 1);

    // An empty string, a relative path and a path that does not exist each clear the list and the
    // tree, while presetFolder still keeps the string that was passed.
    for (const auto* folder : { "", "relative/folder", "/no/such/folder/anywhere" })
    {
        SCOPED_TRACE (folder);
        const auto tree = list.refresh (folder);
        EXPECT_EQ (list.getNumPresets(), 0);
        EXPECT_TRUE (list.presetPaths.isEmpty());
        EXPECT_TRUE (tree.items.empty());
        EXPECT_EQ (list.presetFolder, folder);
    }
}

TEST_F (PresetListTest, RescanFollowsTheDisk)
{
    createFiles ({ "a.ovp", "b.ovp", "c.ovp" });
    list.refresh (library.getFullPathName());
    ASSERT_EQ (list.getNumPresets(), 3);

    createFiles ({ "Sub/added by hand.ovp" });
    ASSERT_TRUE (library.getChildFile ("c.ovp").deleteFile());
    // rescan takes no folder argument. It must reuse the folder from the last refresh and pick up
    // the added and deleted files.
    list.rescan();

    // Nothing of the removed file stays behind at the end of the list.
    EXPECT_EQ (relativePaths(), (juce::StringArray { "a.ovp", "b.ovp", "Sub/added by hand.ovp" }));
    EXPECT_EQ (list.presetNames.size(), 3);
}

TEST_F (PresetListTest, LinkedFolderLoopEnds)
{
    createFiles ({ "Sub/a.ovp", "b.ovp" });
    // "Sub/back to top" points back at Library itself, forming a loop, while "Sub link" points at
    // Sub, a folder outside its own path.
    ASSERT_EQ (symlink (library.getFullPathName().toRawUTF8(),
                        library.getChildFile ("Sub/back to top").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (symlink (library.getChildFile ("Sub").getFullPathName().toRawUTF8(),
                        library.getChildFile ("Sub link").getFullPathName().toRawUTF8()), 0);

    const auto tree = list.refresh (library.getFullPathName());

    // A link to another place is followed; one back into the walk's own path is not.
    EXPECT_EQ (relativePaths(), (juce::StringArray { "b.ovp", "Sub/a.ovp", "Sub link/a.ovp" }));
    EXPECT_EQ (describe (tree.items), "1:b Sub[2:a] Sub link[3:a]");
}

TEST_F (PresetListTest, PreviousAndNextWrap)
{
    struct Case
    {
        // Number of presets, the current index, and the expected previous and next positions.
        int presets, current, previous, next;
    };

    const Case cases[] = {
        { 5, 0, 4, 1 },  // first: back to the last
        { 5, 2, 1, 3 },
        { 5, 4, 3, 0 },  // last: on to the first
        { 5, 5, 4, 0 },  // one past the end
        { 5, 9, 0, 0 },  // far outside
        { 5, -1, 4, 0 },
        { 1, 0, 0, 0 },
        { 0, 0, -1, 0 }, // empty: previous selects nothing, next the empty name
        { 0, 1, 0, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.presets) + " presets, at " + juce::String (c.current));
        list.presetNames.clear();
        list.presetPaths.clear();
        for (int i = 0; i < c.presets; ++i)
        {
            list.presetNames.add ("p" + juce::String (i));
            list.presetPaths.add ("/p" + juce::String (i) + ".ovp");
        }
        // currentIndex and both arrays are set by hand, so these cases read no files from disk.
        list.currentIndex = c.current;

        EXPECT_EQ (list.getPreviousPosition(), c.previous);
        EXPECT_EQ (list.getNextPosition(), c.next);
    }
}
