// The preset bar's operations on real folders: load, save, delete, reload and the
// selection of the current preset, with the dialogs' answers handed in directly.
#include "ScopedTmpfs.h"
#include "TempHome.h"

#include "presets/KP_PresetLibrary.h"
#include "shell/HollowtideAudioProcessor.h"

#include <gtest/gtest.h>

#include <vector>

using orvalis::KP_PresetLibrary;
using orvalis::KP_PresetList;
using Outcome = KP_PresetLibrary::SaveResult::Outcome;

namespace
{
// Each test gets a fresh home. start() builds the processor and the library from the folders as
// they are at that moment, and the tests drive the list and library the way the preset bar does.
class PresetLibraryTest : public ::testing::Test
{
protected:
    TempHome home;
    juce::File presets = home.presetsFolder();
    // The list is declared between processor and library. Members are destroyed in reverse order,
    // so library goes first, while the list and processor it was built on still exist.
    std::unique_ptr<HollowtideAudioProcessor> processor;
    KP_PresetList list;
    std::unique_ptr<KP_PresetLibrary> library;

    /** A preset whose Feedback tells which file was loaded. */
    juce::File writePreset (const juce::String& relativePath, float feedback, const char* presetName = nullptr)
    {
        // Parent folders are made as needed, so any relative path under the presets folder can be
        // used.
        auto file = presets.getChildFile (relativePath);
        file.getParentDirectory().createDirectory();

        juce::XmlElement document ("Hollowtide_Preset");
        // A null name stands for the file's own name. An empty string writes an empty presetName,
        // which one start-up case needs.
        document.setAttribute ("presetName", presetName != nullptr ? juce::String (presetName)
                                                                   : file.getFileNameWithoutExtension());
        // Each test gives its files different Feedback values, so the value after a load tells
        // which file was loaded.
        document.setAttribute ("Feedback", (double) feedback);
        document.setAttribute ("Delay", 0.25);
        // EXPECT, not ASSERT, so the file is returned even when the write failed.
        EXPECT_TRUE (document.writeTo (file));
        return file;
    }

    /** The plug-in starting up with the folders as they are now, and an editor opening. */
    void start()
    {
        // The library is dropped first because it was built on the processor. Replacing the
        // processor while the library still existed would leave the library holding a destroyed
        // processor.
        library.reset();
        processor = std::make_unique<HollowtideAudioProcessor>();
        library = std::make_unique<KP_PresetLibrary> (*processor, list);
        // Fills the list from the folders as they are now. Later changes on disk are picked up by
        // a rescan.
        library->refreshList();
    }

    /** What the menu does when a position is chosen: the change arrives and loads. */
    bool choose (int position)
    {
        // Returns what loadSelectedPreset reports. The tests expect true when the chosen position
        // differs from the processor's, and false when the processor already holds it.
        list.select (position);
        return library->loadSelectedPreset();
    }

    // EFBK is read and written as a normalised value. Setting it notifies the host, as a user's
    // change would.
    float feedback() const { return processor->getParameterByID ("EFBK")->getValue(); }
    void setFeedback (float v) { processor->getParameterByID ("EFBK")->setValueNotifyingHost (v); }

    static juce::StringArray attributeNames (const juce::XmlElement& element)
    {
        juce::StringArray names;
        // Attribute names are collected in document order, so a test can check both the set and
        // the order.
        for (int i = 0; i < element.getNumAttributes(); ++i)
            names.add (element.getAttributeName (i));
        return names;
    }
};
} // namespace

TEST_F (PresetLibraryTest, ChoosingAPresetLoadsItOnce)
{
    // Positions are 0 for the init preset, 1 for Warm and 2 for Mine, because the factory presets
    // are listed before User.
    writePreset ("Factory/00 - INIT.ovp", 0.1f);
    writePreset ("Factory/01 Warm.ovp", 0.2f);
    writePreset ("User/Mine.ovp", 0.3f);
    start();
    ASSERT_FLOAT_EQ (feedback(), 0.1f) << "the init preset is loaded at start-up";
    // Set by hand to show that choosing a preset leaves the mark alone.
    processor->getSettings().presetModified = true;

    EXPECT_TRUE (choose (1));
    EXPECT_FLOAT_EQ (feedback(), 0.2f);
    EXPECT_EQ (processor->getPresetSession().getLoadedName(), "01 Warm");
    EXPECT_EQ (processor->getPresetSession().getName(), "01 Warm");
    EXPECT_EQ (processor->getPresetSession().getPosition(), 1);
    EXPECT_TRUE (processor->getSettings().presetModified) << "only a save or a reload clears the mark";

    setFeedback (0.9f);
    // Position 1 is already the processor's, so the edit to 0.9 survives.
    EXPECT_FALSE (choose (1)) << "the processor holds that position already";
    EXPECT_FLOAT_EQ (feedback(), 0.9f);

    // A locked parameter keeps its value through a load.
    processor->getParameterByID ("EFBK")->setLocked (true);
    EXPECT_TRUE (choose (2));
    EXPECT_FLOAT_EQ (feedback(), 0.9f);
    EXPECT_EQ (processor->getPresetSession().getLoadedName(), "Mine");
    processor->getParameterByID ("EFBK")->setLocked (false);

    // A position outside the list, or a file gone since the list was read: nothing is
    // applied, but the list moves on.
    ASSERT_TRUE (presets.getChildFile ("Factory/01 Warm.ovp").deleteFile());
    // Position 7 lies past the three entries.
    for (const int position : { 1, 7 })
    {
        SCOPED_TRACE (position);
        setFeedback (0.5f);
        // The choice still counts and the session records the new position. The loaded name stays
        // Mine and the value stays 0.5.
        EXPECT_TRUE (choose (position));
        EXPECT_FLOAT_EQ (feedback(), 0.5f);
        EXPECT_EQ (processor->getPresetSession().getPosition(), position);
        EXPECT_EQ (processor->getPresetSession().getLoadedName(), "Mine");
    }
}

TEST_F (PresetLibraryTest, SaveDialogStartsInTheUserFolder)
{
    writePreset ("Factory/01 Warm.ovp", 0.2f);
    start();

    // Position 0 holds the only preset, so the dialog proposes its name inside the User folder.
    list.select (0);
    EXPECT_EQ (library->getSaveDialogStartFile(), presets.getChildFile ("User/01 Warm.ovp"));

    // Position 4 holds no preset, so the dialog starts in the User folder itself.
    list.select (4);
    EXPECT_EQ (library->getSaveDialogStartFile(), presets.getChildFile ("User"));
    EXPECT_FALSE (presets.getChildFile ("User").exists()) << "the plug-in does not create it";
}

TEST_F (PresetLibraryTest, SavingIntoTheUserFolder)
{
    writePreset ("Factory/00 - INIT.ovp", 0.1f);
    writePreset ("Factory/01 Warm.ovp", 0.2f);
    presets.getChildFile ("User").createDirectory();
    start();
    // Warm, at position 1, becomes the current preset before the edit.
    choose (1);

    setFeedback (0.65f);
    // HQ is changed too, to show that it stays out of the file.
    processor->getParameterByID ("HQ")->setValueNotifyingHost (1.0f);
    processor->getSettings().presetModified = true;

    const auto file = presets.getChildFile ("User/My Sound.ovp");
    // Saving clears the mark, rescans the list and makes the new file current.
    const auto saved = library->savePreset (file);
    ASSERT_EQ (saved.outcome, Outcome::saved) << saved.message;
    const auto position = saved.position;

    EXPECT_FALSE (processor->getSettings().presetModified);
    // The new file joins the list at position 2, after the two factory presets.
    EXPECT_EQ (list.presetNames, (juce::StringArray { "00 - INIT", "01 Warm", "My Sound" }));
    EXPECT_EQ (position, 2);
    EXPECT_EQ (list.currentIndex, 2);
    EXPECT_EQ (processor->getPresetSession().getName(), "My Sound");

    // The document as the plug-in writes preset files: 4 + 15 attributes, no editor size
    // and no HQ, XML header and CRLF line breaks.
    const auto text = file.loadFileAsString();
    // An empty line comes between the header and the root element, and every line break is CRLF.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Hollowtide_Preset "));
    const auto document = juce::parseXML (text);
    ASSERT_NE (document, nullptr);
    // Four header attributes come first, then the fifteen parameters, in exactly this order.
    EXPECT_EQ (attributeNames (*document),
               (juce::StringArray { "presetName", "majorVersion", "minorVersion", "revisionVersion", "Power", "Boost",
                                    "EchoMode", "Blend", "Feedback", "Delay", "ModulationAmount", "TempoSync",
                                    "StereoMode", "StereoSpread", "Ducking", "DelayExtension", "InputGain",
                                    "OutputGain", "Mix" }));
    EXPECT_EQ (document->getStringAttribute ("presetName"), "My Sound");
    EXPECT_FLOAT_EQ ((float) document->getDoubleAttribute ("Feedback"), 0.65f);

    // The processor holds the new file already: the selection loads nothing.
    EXPECT_EQ (processor->getPresetSession().getFile(), file);
    EXPECT_FALSE (library->loadSelectedPreset());
    EXPECT_FLOAT_EQ (feedback(), 0.65f);
    EXPECT_EQ (processor->getPresetSession().getLoadedName(), "My Sound");
}

TEST_F (PresetLibraryTest, OverwritingTheCurrentPresetReloadsNothing)
{
    writePreset ("Factory/00 - INIT.ovp", 0.1f);
    const auto warm = writePreset ("User/01 Warm.ovp", 0.2f);
    start();
    choose (1);

    setFeedback (0.4f);
    processor->getSettings().presetModified = true;

    // Saving over the current file keeps its position, 1.
    EXPECT_EQ (library->savePreset (warm).position, 1);
    EXPECT_FALSE (library->loadSelectedPreset());
    EXPECT_FLOAT_EQ (feedback(), 0.4f);
    // The mark is cleared and the file now holds 0.4, with no reload of the processor.
    EXPECT_FALSE (processor->getSettings().presetModified);
    EXPECT_FLOAT_EQ ((float) juce::parseXML (warm)->getDoubleAttribute ("Feedback"), 0.4f);
}

TEST_F (PresetLibraryTest, SavingWhereTheListCannotFindItKeepsTheSound)
{
    // One row per answer from the save dialog, with what must happen for it.
    struct Case
    {
        const char* what;
        int presetsInLibrary;
        juce::String target; // the dialog's answer, relative to HOME
        Outcome outcome;
        juce::String written; // relative to HOME; empty: nothing written
        bool listed;
    };

    const juce::String user = "Documents/Orvalis/Presets/Hollowtide/User/";
    // A target outside the library is refused whatever the library's size. A missing extension is
    // added, a sub-folder not made yet is created, and a bare extension is not a name and is
    // refused.
    const Case cases[] = {
        { "outside the library", 3, "Elsewhere/Outside.ovp", Outcome::refused, {}, false },
        { "outside, with a library of one", 1, "Elsewhere/Outside.ovp", Outcome::refused, {}, false },
        { "without the extension: added", 3, user + "No Extension", Outcome::saved, user + "No Extension.ovp", true },
        { "into a folder of the library not made yet (\"sub/name\")", 3, user + "sub/name.ovp", Outcome::saved,
          user + "sub/name.ovp", true },
        { "a name of nothing but the extension", 3, user + ".ovp", Outcome::refused, {}, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case starts from an empty library. Elsewhere exists, so an outside target could be
        // written and only the library's rule keeps it out.
        presets.deleteRecursively();
        home.folder().getChildFile ("Elsewhere").deleteRecursively();
        home.folder().getChildFile ("Elsewhere").createDirectory();
        for (int i = 0; i < c.presetsInLibrary; ++i)
            writePreset ("User/p" + juce::String (i) + ".ovp", 0.1f * (float) (i + 1));
        start();
        // p0 becomes the current preset; the refused cases expect its name to stay.
        choose (0);
        setFeedback (0.77f);
        processor->getSettings().presetModified = true;

        // Every case saves while the mark is set and EFBK is 0.77.
        const auto result = library->savePreset (home.folder().getChildFile (c.target));
        EXPECT_EQ (result.outcome, c.outcome) << result.message;

        if (c.written.isNotEmpty())
        {
            const auto written = home.folder().getChildFile (c.written);
            EXPECT_TRUE (written.existsAsFile());
            EXPECT_EQ (result.file, written);
            EXPECT_EQ (list.getCurrentFile(), written) << "the saved file is the current preset";
            EXPECT_EQ (processor->getPresetSession().getFile(), written);
            // A listed save adds exactly one entry to the list.
            EXPECT_EQ (list.getNumPresets(), c.presetsInLibrary + (c.listed ? 1 : 0));
            EXPECT_EQ (result.position, c.listed ? list.findFile (written) : -1);
            EXPECT_EQ (list.getCurrentName(), written.getFileNameWithoutExtension());
            EXPECT_FALSE (processor->getSettings().presetModified);
        }
        else
        {
            EXPECT_FALSE (result.message.isEmpty());
            EXPECT_EQ (list.getNumPresets(), c.presetsInLibrary);
            // A refused save leaves the selection on p0 and keeps the mark.
            EXPECT_EQ (list.getCurrentFile(), list.getFile (0)) << "the selection stays";
            EXPECT_TRUE (processor->getSettings().presetModified) << "the \"*\" stays";
            EXPECT_EQ (processor->getPresetSession().getName(), "p0");
        }

        // Whatever happened, the sound the user made is still playing.
        EXPECT_FALSE (library->loadSelectedPreset());
        EXPECT_FLOAT_EQ (feedback(), 0.77f);
    }

    EXPECT_EQ (library->savePreset (juce::File()).outcome, Outcome::cancelled) << "a cancelled dialog";
}

TEST_F (PresetLibraryTest, TheFirstSaveOnAFreshHomeMakesTheUserFolder)
{
    // Nothing under HOME yet: no presets folder, no "User".
    start();
    setFeedback (0.42f);
    processor->getSettings().presetModified = true;

    const auto file = presets.getChildFile ("User/First.ovp");
    // Neither the library folder nor the User folder exists yet, and the save creates both.
    const auto saved = library->savePreset (file);
    ASSERT_EQ (saved.outcome, Outcome::saved) << saved.message;
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_EQ (list.getCurrentFile(), file);
    EXPECT_FALSE (processor->getSettings().presetModified);
    EXPECT_FLOAT_EQ ((float) juce::parseXML (file)->getDoubleAttribute ("Feedback"), 0.42f);
}

TEST_F (PresetLibraryTest, NothingIsWrittenOutsideTheLibrarysFoldersOrIntoItsFactoryFolder)
{
    writePreset ("Factory/00 - INIT.ovp", 0.1f);
    writePreset ("User/Mine.ovp", 0.3f);
    start();

    // What the dialog hands back for a name typed into the "User" folder: juce::File
    // resolves the ".." steps, as the dialog does.
    const auto user = presets.getChildFile ("User");
    struct Case { const char* typed; bool saved; };
    const Case cases[] = {
        { "../evil", false },                   // the library's own top folder
        { "../Factory/name", false },           // the factory bank
        { "../Factory/Sub/name", false },
        { "../../../../../escape", false },     // up to HOME
        { "ABSOLUTE", false },                  // an absolute path outside the library
        { "../../Hollowtide Extra/x", false },  // a sibling whose name starts like the library's
        { "Live/Set 1", true },                 // a folder of the user's, made on the way
        { "../My Folder/Pad", true },           // another folder of the user's, next to "User"
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        // ABSOLUTE stands for a path outside the library; every other answer is relative to User.
        const auto answer = juce::String (c.typed) == "ABSOLUTE" ? home.folder().getChildFile ("Elsewhere/escape")
                                                                 : user.getChildFile (c.typed);
        // The file the save would write, with the extension added. The test checks that it exists
        // exactly when the save is allowed.
        const auto target = KP_PresetLibrary::withPresetExtension (answer);
        setFeedback (0.66f);
        processor->getSettings().presetModified = true;

        // A refused save must give a reason and keep the mark.
        const auto result = library->savePreset (answer);
        EXPECT_EQ (result.outcome, c.saved ? Outcome::saved : Outcome::refused) << result.message;
        EXPECT_EQ (target.existsAsFile(), c.saved) << target.getFullPathName();
        if (! c.saved)
        {
            EXPECT_TRUE (result.message.isNotEmpty());
            EXPECT_TRUE (processor->getSettings().presetModified) << "the \"*\" stays";
        }
    }

    // A refused save under Factory or above the library makes no folder on the way.
    EXPECT_FALSE (presets.getChildFile ("Factory/Sub").exists());
    EXPECT_FALSE (home.folder().getChildFile ("escape.ovp").exists());
    // The sibling folder is refused even though its path text begins with the library's path.
    EXPECT_FALSE (presets.getSiblingFile ("Hollowtide Extra").exists());
}

TEST_F (PresetLibraryTest, TypedNamesThatArePathsAreRefused)
{
    struct Case { const char* name; bool accepted; };
    // checkPresetName returns an empty string for an accepted name and a message otherwise.
    // Separators, dot-only names, blank or empty names and a bare extension are refused, while
    // dots inside a name are fine.
    const Case cases[] = {
        { "Mine", true }, { "Mine.ovp", true }, { "My Sound v2.OVP", true }, { "Dreamy...", true },
        { "../escape", false }, { "..", false }, { "..ovp", false }, { ".", false }, { "sub/name", false },
        { "a\\b", false }, { "/etc/passwd", false }, { "", false }, { "   ", false }, { ".ovp", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (KP_PresetLibrary::checkPresetName (c.name).isEmpty(), c.accepted) << c.name;

    // The extension is added when missing and kept in any letter case, so Mine.Ovp stays as it is.
    // In v1.2 the ".2" is not the preset extension, so .ovp is appended.
    EXPECT_EQ (KP_PresetLibrary::withPresetExtension (presets.getChildFile ("User/Mine")),
               presets.getChildFile ("User/Mine.ovp"));
    EXPECT_EQ (KP_PresetLibrary::withPresetExtension (presets.getChildFile ("User/Mine.Ovp")),
               presets.getChildFile ("User/Mine.Ovp"));
    EXPECT_EQ (KP_PresetLibrary::withPresetExtension (presets.getChildFile ("User/v1.2")),
               presets.getChildFile ("User/v1.2.ovp"));
}

TEST_F (PresetLibraryTest, AddingTheExtensionNeverReplacesAFileUnasked)
{
    // Positions are 0 for Mine and 1 for Other; Other becomes current.
    const auto mine = writePreset ("User/Mine.ovp", 0.3f);
    writePreset ("User/Other.ovp", 0.4f);
    start();
    choose (1);
    setFeedback (0.9f);
    processor->getSettings().presetModified = true;

    // "Mine" typed: the dialog saw no file of that name and asked nothing.
    const auto asked = library->savePreset (presets.getChildFile ("User/Mine"));
    EXPECT_EQ (asked.outcome, Outcome::needsReplacing);
    EXPECT_EQ (asked.file, mine);
    EXPECT_TRUE (asked.message.contains ("Mine.ovp")) << asked.message;
    EXPECT_FLOAT_EQ ((float) juce::parseXML (mine)->getDoubleAttribute ("Feedback"), 0.3f) << "untouched";
    EXPECT_TRUE (processor->getSettings().presetModified);
    EXPECT_EQ (list.getCurrentFile(), list.getFile (1));

    // The user agreed.
    const auto replaced = library->savePreset (presets.getChildFile ("User/Mine"), true);
    EXPECT_EQ (replaced.outcome, Outcome::saved);
    EXPECT_FLOAT_EQ ((float) juce::parseXML (mine)->getDoubleAttribute ("Feedback"), 0.9f);
    EXPECT_EQ (list.getCurrentFile(), mine);

    // "Mine.ovp" chosen in the dialog: the dialog asked about that very file itself.
    EXPECT_EQ (library->savePreset (mine).outcome, Outcome::saved);
}

TEST_F (PresetLibraryTest, FailedWritesAreToldAndChangeNothing)
{
    writePreset ("Factory/00 - INIT.ovp", 0.1f);
    writePreset ("Factory/01 Warm.ovp", 0.2f);
    writePreset ("User/Mine.ovp", 0.3f);

    // Locked is a mount of its own, made read-only. If mounting fails, the test is skipped.
    const auto locked = presets.getChildFile ("Locked");
    ScopedTmpfs readOnly (locked);
    if (! readOnly.isMounted())
        GTEST_SKIP() << readOnly.whyNot();
    ASSERT_TRUE (readOnly.makeReadOnly());

    const auto full = presets.getChildFile ("Full");
    // Full is a second mount, filled up before any save.
    ScopedTmpfs small (full, 16);
    small.fill();

    struct Case { const char* what; juce::File target; const char* reason; };
    // Each case expects the operating system's error text in the message.
    const Case cases[] = {
        { "a read-only folder", locked.getChildFile ("Mine.ovp"), "Read-only file system" },
        { "a full disk", full.getChildFile ("Mine.ovp"), "No space left on device" },
        { "a 300-character name", presets.getChildFile ("User/" + juce::String::repeatedString ("x", 300) + ".ovp"),
          "File name too long" },
    };

    start();
    // Positions are 0 for INIT, 1 for Warm and 2 for Mine; Mine becomes current.
    choose (2);
    // The list's paths before any failed save, to show that no failed save changes them.
    const auto listBefore = list.presetPaths;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        setFeedback (0.55f);
        processor->getSettings().presetModified = true;

        // Every case starts from the same state: EFBK at 0.55 and the mark set.
        const auto result = library->savePreset (c.target);

        EXPECT_EQ (result.outcome, Outcome::failed);
        EXPECT_TRUE (result.message.contains (c.reason)) << result.message;
        EXPECT_FALSE (c.target.existsAsFile());
        EXPECT_TRUE (processor->getSettings().presetModified) << "the \"*\" stays";
        EXPECT_EQ (processor->getPresetSession().getName(), "Mine");
        EXPECT_EQ (list.currentIndex, 2);
        EXPECT_EQ (list.presetPaths, listBefore);
        EXPECT_FALSE (library->loadSelectedPreset()) << "nothing is loaded over the sound";
        EXPECT_FLOAT_EQ (feedback(), 0.55f);
    }
}

TEST_F (PresetLibraryTest, TheCurrentPresetIsItsFileNotItsName)
{
    const auto factoryWarm = writePreset ("Factory/01 Warm.ovp", 0.2f);
    writePreset ("Factory/00 - INIT.ovp", 0.1f);
    presets.getChildFile ("User").createDirectory();
    start();
    // The factory Warm becomes current at position 1, after INIT at 0.
    choose (1);
    ASSERT_EQ (list.getCurrentFile(), factoryWarm);

    // An edited factory preset saved under the name the dialog offers.
    setFeedback (0.66f);
    // The proposed file has the same name but lies in User.
    const auto copy = library->getSaveDialogStartFile();
    EXPECT_EQ (copy, presets.getChildFile ("User/01 Warm.ovp"));
    const auto saved = library->savePreset (copy);
    ASSERT_EQ (saved.outcome, Outcome::saved);
    // Both files are called "01 Warm"; the list tells them apart by file.
    EXPECT_EQ (list.getCurrentFile(), copy) << "the copy in User, not the factory file of that name";
    EXPECT_EQ (list.getName (saved.position), "01 Warm");
    EXPECT_EQ (list.getFile (saved.position), copy);

    // Reset reloads the copy; an editor opened again still shows the copy.
    setFeedback (0.11f);
    // reloadPreset reads the copy, bringing back its 0.66.
    EXPECT_TRUE (library->reloadPreset().wasOk());
    EXPECT_FLOAT_EQ (feedback(), 0.66f);
    // Selecting again, as a reopened editor does, keeps the copy current.
    library->selectCurrentPreset();
    EXPECT_EQ (list.getCurrentFile(), copy);

    // Delete removes the copy and leaves the factory file.
    library->deletePreset (list.getCurrentFile());
    EXPECT_FALSE (copy.exists());
    EXPECT_TRUE (factoryWarm.existsAsFile());
}

TEST_F (PresetLibraryTest, FilesAddedOrRemovedElsewhereDoNotMoveTheSelection)
{
    writePreset ("User/b.ovp", 0.2f);
    writePreset ("User/d.ovp", 0.4f);
    const auto mine = writePreset ("User/m.ovp", 0.6f);
    start();
    // Positions are 0 for b, 1 for d and 2 for m; m is current.
    choose (2);
    ASSERT_EQ (list.getCurrentFile(), mine);

    // Two presets added before it and one removed, by hand, then the popup opens.
    writePreset ("User/a.ovp", 0.1f);
    writePreset ("User/c.ovp", 0.3f);
    ASSERT_TRUE (presets.getChildFile ("User/d.ovp").deleteFile());
    // After the rescan the list is a, b, c, m. The selection follows m to position 3 instead of
    // staying at 2.
    list.rescan();
    EXPECT_EQ (list.currentIndex, 3);
    EXPECT_EQ (list.getCurrentFile(), mine);

    // The preset now at the old position is another one and is loaded when chosen.
    EXPECT_TRUE (choose (2));
    EXPECT_FLOAT_EQ (feedback(), 0.3f);
    EXPECT_EQ (processor->getPresetSession().getLoadedName(), "c");

    // Choosing the current preset at its new position reloads nothing.
    setFeedback (0.35f);
    // c is current at position 2, so nothing loads.
    EXPECT_FALSE (choose (2));
    EXPECT_FLOAT_EQ (feedback(), 0.35f);

    // The current preset removed by hand: nothing is shown as current, and neither
    // Reset nor Delete can reach another file.
    ASSERT_TRUE (presets.getChildFile ("User/c.ovp").deleteFile());
    // With c gone, the list is a, b, m and no entry is current, although the name c is still
    // known.
    list.rescan();
    EXPECT_EQ (list.currentIndex, -1);
    EXPECT_EQ (list.getCurrentName(), "c");
    // Reload fails because the file is gone, so EFBK keeps 0.35. Delete returns -1 and the list
    // stays at three entries.
    EXPECT_TRUE (library->reloadPreset().failed());
    EXPECT_FLOAT_EQ (feedback(), 0.35f);
    EXPECT_EQ (library->deletePreset (list.getCurrentFile()), -1);
    EXPECT_EQ (list.getNumPresets(), 3);
}

TEST_F (PresetLibraryTest, DeletingSelectsThePresetBefore)
{
    // One row per deletion: the list size, the deleted position, the expected selection, and which
    // original file ends up selected.
    struct Case
    {
        const char* what;
        int presets, deleted, selected;
        int loadedFile; // the original number of the file now loaded
    };

    // Deleting p2 of five selects position 1, which is p1. Deleting p0 of five wraps to the new
    // last entry, position 3, now p4. Deleting p4 selects position 3, p3. Deleting p0 of two
    // leaves p1 at position 0. Deleting the only preset leaves nothing, so the result is -1.
    const Case cases[] = {
        { "the middle one of five", 5, 2, 1, 1 },
        { "the first of five: the new last", 5, 0, 3, 4 },
        { "the last of five", 5, 4, 3, 3 },
        { "the first of two: the other one, at the same position", 2, 0, 0, 1 },
        { "the only one", 1, 0, -1, -1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        presets.deleteRecursively();
        for (int i = 0; i < c.presets; ++i)
            writePreset ("User/p" + juce::String (i) + ".ovp", 0.1f * (float) (i + 1));
        start();
        // The preset to be deleted is current before the deletion.
        choose (c.deleted);

        const auto file = list.getFile (c.deleted);
        // The question names the file without its extension.
        EXPECT_EQ (KP_PresetLibrary::getDeleteQuestion (file),
                   "Do you want to permanently delete p" + juce::String (c.deleted) + "?");

        // Returns the position selected after the deletion, or -1 when nothing is left.
        const auto position = library->deletePreset (file);

        EXPECT_FALSE (file.exists());
        EXPECT_EQ (list.getNumPresets(), c.presets - 1);
        EXPECT_EQ (position, c.selected);

        if (position >= 0)
        {
            EXPECT_EQ (list.currentIndex, position);
            EXPECT_EQ (list.getName (position), "p" + juce::String (c.loadedFile));
            // The selection moved to another file, so loading it applies that file's Feedback, 0.1
            // × (number + 1).
            EXPECT_TRUE (library->loadSelectedPreset());
            EXPECT_FLOAT_EQ (feedback(), 0.1f * (float) (c.loadedFile + 1));
            EXPECT_EQ (processor->getPresetSession().getLoadedName(), "p" + juce::String (c.loadedFile));
        }
    }
}

TEST_F (PresetLibraryTest, InitPresetRuleAndFailedDeletes)
{
    // Names containing "00. INIT" in exactly this letter case may not be deleted. The dashed name
    // and the lower-case one can be deleted.
    const auto dotted = writePreset ("Factory/00. INIT.ovp", 0.1f);
    const auto dashed = writePreset ("Factory/00 - INIT.ovp", 0.2f);
    const auto copy = writePreset ("User/My 00. INIT copy.ovp", 0.3f);
    const auto lower = writePreset ("User/00. init.ovp", 0.4f);
    start();
    ASSERT_EQ (list.getNumPresets(), 4);

    EXPECT_TRUE (KP_PresetLibrary::isDeletionForbidden (dotted));
    EXPECT_TRUE (KP_PresetLibrary::isDeletionForbidden (copy));
    EXPECT_FALSE (KP_PresetLibrary::isDeletionForbidden (dashed));
    EXPECT_FALSE (KP_PresetLibrary::isDeletionForbidden (lower)) << "the rule is case-sensitive";

    list.select (0);
    // A forbidden delete returns -1 and leaves the file in place.
    EXPECT_EQ (library->deletePreset (dotted), -1);
    EXPECT_EQ (library->deletePreset (copy), -1);
    EXPECT_TRUE (dotted.existsAsFile());
    EXPECT_TRUE (copy.existsAsFile());

    // A file already gone: nothing more happens, the list is not rebuilt.
    ASSERT_TRUE (lower.deleteFile());
    // A file that is already gone returns -1 without a rebuild, so the list still counts 4. An
    // empty File also returns -1.
    EXPECT_EQ (library->deletePreset (lower), -1);
    EXPECT_EQ (list.getNumPresets(), 4);
    EXPECT_EQ (library->deletePreset (juce::File()), -1);

    // The dashed init preset is selected and can be deleted.
    list.select (list.findFile (dashed));
    EXPECT_GE (library->deletePreset (dashed), 0);
    EXPECT_FALSE (dashed.exists());
}

TEST_F (PresetLibraryTest, ReloadRestoresTheFileAndClearsTheMark)
{
    writePreset ("Factory/00 - INIT.ovp", 0.1f);
    writePreset ("Factory/01 Warm.ovp", 0.2f);
    start();
    choose (1);

    // Everything a reload might touch is changed first: EFBK, a locked DUCK, the mark, the
    // session's position and its loaded name.
    setFeedback (0.8f);
    processor->getParameterByID ("DUCK")->setValueNotifyingHost (0.6f);
    processor->getParameterByID ("DUCK")->setLocked (true);
    processor->getSettings().presetModified = true;
    processor->getPresetSession().setPosition (5);
    processor->getPresetSession().setLoadedName ("something else");

    library->reloadPreset();

    // EFBK returns to the file's 0.2 and the locked DUCK keeps 0.6. The mark is cleared, while
    // position and loaded name stay as they were set.
    EXPECT_FLOAT_EQ (feedback(), 0.2f);
    EXPECT_FLOAT_EQ (processor->getParameterByID ("DUCK")->getValue(), 0.6f) << "locked";
    EXPECT_FALSE (processor->getSettings().presetModified);
    EXPECT_EQ (processor->getPresetSession().getPosition(), 5) << "untouched";
    EXPECT_EQ (processor->getPresetSession().getLoadedName(), "something else") << "untouched";
}

TEST_F (PresetLibraryTest, SelectingTheCurrentPresetAfterStartUp)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<const char*, const char*>> files; // path, name in the document
        int position;
        bool showsModifiedMark;
        juce::String loadedName;
    };

    // A First sorts before Factory, so the init preset sits at position 1 in the first two cases.
    // The third case has no init preset, and position 1 is still chosen.
    const Case cases[] = {
        { "init preset loaded from its sub-folder",
          { { "Factory/00 - INIT.ovp", "00 - INIT" }, { "A First/Alpha.ovp", "Alpha" } },
          1, true, "00 - INIT" },
        { "init preset whose document has no name: the start-up case",
          { { "Factory/00 - INIT.ovp", "" }, { "A First/Alpha.ovp", "Alpha" } },
          1, false, "00 - INIT" },
        { "no init preset at all: position 1",
          { { "User/a.ovp", "a" }, { "User/b.ovp", "b" }, { "User/c.ovp", "c" } },
          1, false, "00 - INIT" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        presets.deleteRecursively();
        for (const auto& [path, name] : c.files)
            writePreset (path, 0.5f, name);
        start();
        // The mark is set before selecting, so showModifiedMark reveals whether the selection
        // keeps it.
        processor->getSettings().presetModified = true;

        // selectCurrentPreset points the list and the session at a position without loading
        // anything.
        const auto selected = library->selectCurrentPreset();

        EXPECT_EQ (selected.position, c.position);
        // With a named init document the mark is shown. An init document without a name counts as
        // the start-up load, and the mark is not shown.
        EXPECT_EQ (selected.showModifiedMark, c.showsModifiedMark);
        EXPECT_EQ (list.currentIndex, c.position);
        EXPECT_EQ (processor->getPresetSession().getPosition(), c.position);
        // The loaded name is "00 - INIT" in every case, even where no such file exists.
        EXPECT_EQ (processor->getPresetSession().getLoadedName(), c.loadedName);
        EXPECT_FALSE (library->loadSelectedPreset()) << "nothing is loaded by the selection";
    }
}

TEST_F (PresetLibraryTest, SelectingTheCurrentPresetAfterAHostRestore)
{
    writePreset ("Factory/00 - INIT.ovp", 0.1f);
    writePreset ("Factory/01 Warm.ovp", 0.2f);
    writePreset ("Factory/02 Cold.ovp", 0.3f);

    // A project saved with "02 Cold" playing, slightly changed.
    start();
    // 02 Cold is loaded at position 2, then edited to 0.35 before the state is taken.
    choose (2);
    setFeedback (0.35f);
    juce::MemoryBlock state;
    processor->getStateInformation (state);

    // A new instance: the init preset first, then the host restores the project.
    start();
    processor->setStateInformation (state.getData(), (int) state.getSize());
    ASSERT_EQ (processor->getPresetSession().getName(), "02 Cold");

    // The preset is found by the name in the restored state, at position 2, and the mark is shown.
    const auto selected = library->selectCurrentPreset();
    EXPECT_EQ (selected.position, 2);
    EXPECT_TRUE (selected.showModifiedMark);
    EXPECT_EQ (processor->getPresetSession().getPosition(), 2);
    EXPECT_FALSE (library->loadSelectedPreset());
    EXPECT_FLOAT_EQ (feedback(), 0.35f) << "the project's values stay";
}

TEST_F (PresetLibraryTest, PresetRenamedOutsideThePlugIn)
{
    writePreset ("User/00 - INIT.ovp", 0.1f);
    writePreset ("User/01 Bright.ovp", 0.2f);
    // The document keeps the old name 02 Warm while the file is named 03 Cold.
    writePreset ("User/03 Cold.ovp", 0.3f, "02 Warm"); // was "02 Warm.ovp"
    start();

    // Listed and loaded under its file name; the document keeps the name it was saved with.
    EXPECT_EQ (list.presetNames, (juce::StringArray { "00 - INIT", "01 Bright", "03 Cold" }));
    // The preset is listed and chosen by its file, but the session takes its name from the
    // document.
    EXPECT_TRUE (choose (2));
    EXPECT_FLOAT_EQ (feedback(), 0.3f);
    EXPECT_EQ (processor->getPresetSession().getName(), "02 Warm");

    // The editor opening again looks for that name, does not find it and falls back to
    // position 1.
    const auto selected = library->selectCurrentPreset();
    EXPECT_EQ (selected.position, 1);
    EXPECT_EQ (processor->getPresetSession().getPosition(), 1);

    // Saving it under its new name makes the two agree again.
    choose (2);
    // Saving over the file writes the file's name into the document, so the next selection finds
    // position 2 again.
    EXPECT_EQ (library->savePreset (list.getFile (2)).position, 2);
    EXPECT_EQ (library->selectCurrentPreset().position, 2);
}
