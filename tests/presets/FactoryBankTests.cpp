// The factory bank compiled into the plug-in and its first-use installation into the
// user's library: all of it on a fresh machine, and never a file the user deleted or owns.
#include "presets/FactoryBank.h"

#include "ScopedTmpfs.h"
#include "TempHome.h"
#include "shell/HollowtideAudioProcessor.h"

#include <gtest/gtest.h>

namespace
{
using orvalis::FactoryBank;

// Non-recursive and limited to *.ovp. The list is sorted so that counts and per-file comparisons
// do not depend on directory order.
juce::Array<juce::File> shippedFactoryFiles()
{
    auto files = juce::File (HOLLOWTIDE_FACTORY_PRESETS).findChildFiles (juce::File::findFiles, false, "*.ovp");
    files.sort();
    return files;
}

// Compares an installed preset with the shipped file of the same name, byte for byte, and puts the
// file name in the failure message.
void expectTheShippedBytes (const juce::File& factory, const juce::String& fileName)
{
    juce::MemoryBlock expected, installed;
    juce::File (HOLLOWTIDE_FACTORY_PRESETS).getChildFile (fileName).loadFileAsData (expected);
    factory.getChildFile (fileName).loadFileAsData (installed);
    EXPECT_EQ (installed, expected) << fileName;
}

// A fresh home with the two places install works on: the Factory folder and the record file under
// Settings. Neither exists yet.
struct Library
{
    TempHome home;
    juce::File factory = home.folder().getChildFile ("Presets/Factory");
    // The record lists the names already installed, one per line, which is how later tests read
    // and edit it.
    juce::File record = home.folder().getChildFile ("Settings").getChildFile (FactoryBank::recordFileName);
};

TEST (FactoryBank, AFreshLibraryGetsTheWholeBankByteForByte)
{
    Library library;
    const auto shipped = shippedFactoryFiles();
    // The compiled-in bank must match the shipped folder in count before any contents are
    // compared.
    ASSERT_EQ (FactoryBank::size(), shipped.size());

    // On an empty library every preset counts as added, and nothing fails.
    const auto result = FactoryBank::install (library.factory, library.record);
    EXPECT_EQ (result.added, shipped.size());
    EXPECT_TRUE (result.failed.isEmpty()) << result.failed.joinIntoString (", ");

    for (const auto& file : shipped)
    {
        juce::MemoryBlock expected, installed;
        file.loadFileAsData (expected);
        library.factory.getChildFile (file.getFileName()).loadFileAsData (installed);
        EXPECT_EQ (installed, expected) << file.getFileName();
    }
    // This counts every file, not only *.ovp, so it shows that the record is kept outside this
    // folder.
    EXPECT_EQ (library.factory.findChildFiles (juce::File::findFiles, false, "*").size(), shipped.size())
        << "nothing but the presets lands in the folder";
}

TEST (FactoryBank, TheUsersFilesAndDeletionsAreRespected)
{
    Library library;
    const auto shipped = shippedFactoryFiles();
    // Three presets used below: one the user already owns, and two the user deletes.
    const auto canyon = library.factory.getChildFile ("07 Canyon.ovp");
    const auto chorus = library.factory.getChildFile ("14 Lush Chorus.ovp");
    const auto vibrato = library.factory.getChildFile ("17 Vibrato.ovp");

    // The user already has an edited Canyon (copied by an older install, then changed).
    ASSERT_TRUE (library.factory.createDirectory());
    // Written before the first install, so install meets a file it did not write.
    ASSERT_TRUE (canyon.replaceWithText ("<Hollowtide_Preset presetName=\"mine\"/>"));

    // The existing file counts as kept and is left as it is. Every other preset is added.
    auto result = FactoryBank::install (library.factory, library.record);
    EXPECT_EQ (result.added, shipped.size() - 1);
    EXPECT_EQ (result.kept, 1);
    EXPECT_EQ (canyon.loadFileAsString(), "<Hollowtide_Preset presetName=\"mine\"/>");

    // The user deletes two presets; later runs never bring them back.
    ASSERT_TRUE (chorus.deleteFile());
    ASSERT_TRUE (vibrato.deleteFile());
    // Both names are in the record now, so install treats their absence as the user's choice and
    // adds nothing.
    result = FactoryBank::install (library.factory, library.record);
    EXPECT_EQ (result.added, 0);
    EXPECT_FALSE (chorus.exists());
    EXPECT_FALSE (vibrato.exists());

    // A newer version that adds a preset installs just that one: here, a name the record
    // lost stands for it.
    auto names = juce::StringArray::fromLines (library.record.loadFileAsString());
    names.removeString ("17 Vibrato.ovp");
    ASSERT_TRUE (library.record.replaceWithText (names.joinIntoString ("\n")));
    // Only the dropped name is added. Lush Chorus is still recorded and stays deleted, and Canyon
    // keeps the user's content.
    result = FactoryBank::install (library.factory, library.record);
    EXPECT_EQ (result.added, 1);
    EXPECT_TRUE (vibrato.existsAsFile());
    EXPECT_FALSE (chorus.exists());
    EXPECT_EQ (canyon.loadFileAsString(), "<Hollowtide_Preset presetName=\"mine\"/>");
}

TEST (FactoryBank, AFolderThatCannotBeMadeIsReportedNotFatal)
{
    Library library;
    // A file stands where the Factory folder should go.
    ASSERT_TRUE (library.factory.getParentDirectory().createDirectory());
    ASSERT_TRUE (library.factory.replaceWithText ("not a folder"));

    // Install reports the failure in its result instead of stopping. It leaves the file alone and
    // writes no record, so a later start still sees every preset as new.
    const auto result = FactoryBank::install (library.factory, library.record);
    EXPECT_EQ (result.added, 0);
    EXPECT_FALSE (result.failed.isEmpty());
    EXPECT_EQ (library.factory.loadFileAsString(), "not a folder");
    EXPECT_FALSE (library.record.exists());
}

TEST (FactoryBank, AFullDiskAtTheFirstStartLeavesNoEmptyPresetAndIsRepairedOnceThereIsRoom)
{
    // The home is set up by hand because its Documents folder has to be a mount of its own.
    TempHome home;
    const auto documents = home.folder().getChildFile ("Documents");
    ScopedTmpfs disk (documents, 512);
    // Mounting can fail where the test runs; the test is then skipped, with the reason.
    if (! disk.isMounted())
        GTEST_SKIP() << disk.whyNot();
    // The mount is filled before anything is installed.
    disk.fill();

    // The first start, as a host makes it, on a full disk.
    std::make_unique<HollowtideAudioProcessor> (HollowtideAudioProcessor::Origin::pluginWrapper).reset();

    // These are the places the processor uses, built from the home's presets and settings folders.
    const auto factory = home.presetsFolder().getChildFile (FactoryBank::folderName);
    const auto record = home.settingsFolder().getChildFile (FactoryBank::recordFileName);
    // Any file at all in this folder fails the test, so an empty or half-written preset left by a
    // failed write is reported with its name and size.
    for (const auto& file : factory.findChildFiles (juce::File::findFiles, false, "*"))
        ADD_FAILURE() << "left in the Factory folder: " << file.getFileName() << " (" << file.getSize() << " bytes)";
    // An empty or missing record means every preset is still due on the next start.
    EXPECT_TRUE (record.loadFileAsString().trim().isEmpty()) << "nothing was written, so nothing is recorded";

    // Room again: the next start puts the whole bank in place.
    ASSERT_TRUE (documents.getChildFile ("filler").deleteFile());
    const auto result = FactoryBank::install (factory, record);
    // written() covers every preset put in place by this call, which must be the whole bank.
    EXPECT_EQ (result.written(), FactoryBank::size()) << result.failed.joinIntoString ("\n");
    for (const auto& file : shippedFactoryFiles())
        expectTheShippedBytes (factory, file.getFileName());
}

TEST (FactoryBank, PresetsLeftEmptyOrCutShortAreRepairedAtStartDeletedOnesStayDeleted)
{
    Library library;
    // A complete first install, which records every preset.
    ASSERT_EQ (FactoryBank::install (library.factory, library.record).added, FactoryBank::size());

    // What a full disk or a crash of an older version left: recorded, but no preset inside.
    const auto empty = library.factory.getChildFile ("07 Canyon.ovp");
    const auto cutShort = library.factory.getChildFile ("00 - INIT.ovp");
    const auto deleted = library.factory.getChildFile ("14 Lush Chorus.ovp");
    const auto mine = library.factory.getChildFile ("17 Vibrato.ovp");
    // An empty file and a file cut to its first 120 characters stand for presets that were
    // recorded but never fully written.
    ASSERT_TRUE (empty.replaceWithText (""));
    ASSERT_TRUE (cutShort.replaceWithText (cutShort.loadFileAsString().substring (0, 120)));
    ASSERT_TRUE (deleted.deleteFile());
    // A whole preset of the user's own, different from the shipped one.
    ASSERT_TRUE (mine.replaceWithText ("<Hollowtide_Preset presetName=\"mine\"/>"));

    // The two broken files count as repaired, not added. The deleted preset is not brought back,
    // and the user's file is kept even though it differs from the bank.
    const auto result = FactoryBank::install (library.factory, library.record);
    EXPECT_EQ (result.repaired, 2);
    EXPECT_EQ (result.added, 0);
    EXPECT_TRUE (result.failed.isEmpty()) << result.failed.joinIntoString ("\n");
    expectTheShippedBytes (library.factory, "07 Canyon.ovp");
    expectTheShippedBytes (library.factory, "00 - INIT.ovp");
    EXPECT_FALSE (deleted.exists()) << "deleted on purpose";
    EXPECT_EQ (mine.loadFileAsString(), "<Hollowtide_Preset presetName=\"mine\"/>") << "the user's own sound";
}

TEST (FactoryBank, EachPresetsFolderGetsTheBankWithARecordOfItsOwn)
{
    TempHome home;
    // Paths are passed as strings, the form that installOnFirstUse and recordFor take.
    const auto settings = home.settingsFolder().getFullPathName();
    const auto defaultLibrary = home.presetsFolder().getFullPathName();
    const auto chosen = home.folder().getChildFile ("Music/My Presets").getFullPathName();

    // The first argument is the library to fill, the second the default library and the third the
    // settings folder. Here the library to fill is the default one.
    FactoryBank::installOnFirstUse (defaultLibrary, defaultLibrary, settings);
    const auto defaultRecord = FactoryBank::recordFor (defaultLibrary, defaultLibrary, settings);
    // For the default library, the record is the plain record file in the settings folder, and it
    // lists one line per preset.
    EXPECT_EQ (defaultRecord, home.settingsFolder().getChildFile (FactoryBank::recordFileName));
    EXPECT_EQ (juce::StringArray::fromLines (defaultRecord.loadFileAsString().trim()).size(), FactoryBank::size());

    // The user chose another, empty folder in the settings window and started again.
    FactoryBank::installOnFirstUse (chosen, defaultLibrary, settings);
    const auto chosenFactory = juce::File (chosen).getChildFile (FactoryBank::folderName);
    EXPECT_EQ (chosenFactory.findChildFiles (juce::File::findFiles, false, "*.ovp").size(), FactoryBank::size());
    EXPECT_TRUE (juce::File (chosen).getChildFile (FactoryBank::userFolderName).isDirectory());

    // This library's record is a different file, still in the settings folder, so deletions in one
    // library never reach the other library's record.
    const auto chosenRecord = FactoryBank::recordFor (chosen, defaultLibrary, settings);
    EXPECT_NE (chosenRecord, defaultRecord);
    EXPECT_EQ (chosenRecord.getParentDirectory(), home.settingsFolder());

    // A preset deleted from one folder stays deleted there and stays in the other.
    ASSERT_TRUE (chosenFactory.getChildFile ("07 Canyon.ovp").deleteFile());
    // Installing with the chosen library's own record keeps the deletion there, while the default
    // library's copy stays in place.
    FactoryBank::install (chosenFactory, chosenRecord);
    EXPECT_FALSE (chosenFactory.getChildFile ("07 Canyon.ovp").exists());
    EXPECT_TRUE (home.presetsFolder().getChildFile ("Factory/07 Canyon.ovp").existsAsFile());
}

TEST (FactoryBank, RestoreBringsBackWhatIsMissingOrDamagedAndReplacesTheUsersSoundsOnlyWhenAsked)
{
    Library library;
    // A complete install to start from.
    FactoryBank::install (library.factory, library.record);

    const auto init = library.factory.getChildFile ("00 - INIT.ovp");
    const auto canyon = library.factory.getChildFile ("07 Canyon.ovp");
    const auto chorus = library.factory.getChildFile ("14 Lush Chorus.ovp");
    const juce::String edited = "<Hollowtide_Preset presetName=\"14 Lush Chorus\" Feedback=\"0.9\"/>";
    // One preset is missing, one is cut off mid-tag, and one is a valid document with changed
    // content.
    ASSERT_TRUE (init.deleteFile());
    ASSERT_TRUE (canyon.replaceWithText ("<Hollowtide_Pre"));
    ASSERT_TRUE (chorus.replaceWithText (edited));

    // inspect sorts them into three lists: the deleted file is missing, the cut-off one is damaged
    // and the edited one is differing.
    const auto found = FactoryBank::inspect (library.factory);
    EXPECT_EQ (found.missing, juce::StringArray ("00 - INIT.ovp"));
    EXPECT_EQ (found.damaged, juce::StringArray ("07 Canyon.ovp"));
    EXPECT_EQ (found.differing, juce::StringArray ("14 Lush Chorus.ovp"));

    // "No": what is missing or damaged comes back, the user's sound stays.
    auto result = FactoryBank::restore (library.factory, library.record, false);
    EXPECT_EQ (result.written(), 2);
    expectTheShippedBytes (library.factory, "00 - INIT.ovp");
    expectTheShippedBytes (library.factory, "07 Canyon.ovp");
    EXPECT_EQ (chorus.loadFileAsString(), edited);

    // "Yes": that one too.
    result = FactoryBank::restore (library.factory, library.record, true);
    EXPECT_EQ (result.replaced, 1);
    EXPECT_EQ (result.written(), 1);
    expectTheShippedBytes (library.factory, "14 Lush Chorus.ovp");

    // Afterwards nothing is missing, damaged or differing, and a further restore has nothing to
    // write.
    const auto clean = FactoryBank::inspect (library.factory);
    EXPECT_TRUE (clean.missing.isEmpty() && clean.damaged.isEmpty() && clean.differing.isEmpty());
    EXPECT_EQ (FactoryBank::restore (library.factory, library.record, true).written(), 0);
}
} // namespace
